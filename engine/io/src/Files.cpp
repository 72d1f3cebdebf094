#include "engine/io/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::io {
namespace {

namespace fs = std::filesystem;

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::string Errno(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes a descriptor on every path out of a function.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    /// Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A name no other writer in this or another process is using at the same time; O_EXCL settles ties.
fs::path TemporaryName(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)));
}

// Makes a completed rename survive a power cut. Best effort: the data itself is already synced.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteBytes(const fs::path& file, const char* data, std::size_t size, std::string* error) {
    if (file.filename().empty()) {
        SetError(error, "no file name in the path");
        return false;
    }
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryName(file);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        SetError(error, Errno("cannot create a temporary file"));
        return false;
    }
    Fd out(fd);
    std::string failure;
    if (!WriteAll(out.Get(), data, size)) {
        failure = Errno("cannot write");
    } else if (::fsync(out.Get()) != 0) {
        failure = Errno("cannot flush to disk");
    } else if (!out.Close()) {
        failure = Errno("cannot close");
    } else if (::rename(temp.c_str(), file.c_str()) != 0) {
        failure = Errno("cannot replace the old file");
    }
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        SetError(error, std::move(failure));
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return std::string(text, n);
}

// Renames without ever replacing `to`. Returns 0, or an errno value (EEXIST when `to` is taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot rename without replacing: check first; the gap is harmless because
    // only this process creates names of this form.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

bool WriteFileAtomic(const fs::path& file, std::string_view bytes, std::string* error) {
    return WriteBytes(file, bytes.data(), bytes.size(), error);
}

bool WriteFileAtomic(const fs::path& file, std::span<const std::byte> bytes, std::string* error) {
    return WriteBytes(file, reinterpret_cast<const char*>(bytes.data()), bytes.size(), error);
}

std::optional<std::string> ReadFile(const fs::path& file, std::size_t maxBytes, std::string* error) {
    // O_NONBLOCK: a FIFO planted under the file's name must not hang the game; it is then rejected
    // as not a regular file. It has no effect on regular files.
    Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0) {
        SetError(error, Errno("cannot open"));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) {
        SetError(error, Errno("cannot inspect"));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, "not a regular file");
        return std::nullopt;
    }
    const auto tooBig = [&](std::size_t size) {
        SetError(error, "too large: " + std::to_string(size) + " bytes, more than the " +
                            std::to_string(maxBytes) + " allowed");
        return std::nullopt;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        return tooBig(static_cast<std::size_t>(st.st_size));
    }
    // Read up to one byte past the cap so a file that grew since fstat is still caught.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) {
                return tooBig(bytes.size());
            }
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t n = ::read(in.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetError(error, Errno("cannot read"));
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        return tooBig(got);
    }
    bytes.resize(got);
    return bytes;
}

bool AppendToFile(const fs::path& file, std::string_view bytes, std::string* error) {
    // O_NOFOLLOW: a link planted under the name is refused, not followed; O_NONBLOCK: opening a FIFO
    // with no reader fails at once instead of waiting for one.
    Fd out(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        SetError(error, Errno("cannot open"));
        return false;
    }
    struct stat st {};
    if (::fstat(out.Get(), &st) != 0) {
        SetError(error, Errno("cannot inspect"));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, "not a regular file");
        return false;
    }
    if (!WriteAll(out.Get(), bytes.data(), bytes.size())) {
        SetError(error, Errno("cannot write"));
        return false;
    }
    if (!out.Close()) {
        SetError(error, Errno("cannot close"));
        return false;
    }
    return true;
}

namespace {
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "PID-N", both decimal.
bool IsPidAndCounter(std::string_view text) {
    const std::size_t dash = text.find('-');
    return dash != std::string_view::npos && AllDigits(text.substr(0, dash)) &&
           AllDigits(text.substr(dash + 1));
}

// The names TemporaryName and CanWriteIn make: ".NAME.tmp-PID-N" and ".write-check-PID-N".
bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view k_Probe = ".write-check-";
    if (name.starts_with(k_Probe)) {
        return IsPidAndCounter(name.substr(k_Probe.size()));
    }
    constexpr std::string_view k_Tmp = ".tmp-";
    const std::size_t tmp = name.rfind(k_Tmp);
    // A dot, a name of at least one character, then ".tmp-".
    return name.size() > 1 && name[0] == '.' && tmp != std::string_view::npos && tmp >= 2 &&
           IsPidAndCounter(name.substr(tmp + k_Tmp.size()));
}
} // namespace

std::size_t RemoveStaleTemporaries(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (IsTemporaryName(name) && it->symlink_status(typeError).type() == fs::file_type::regular &&
            ::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

fs::path MoveAside(const fs::path& file, std::string* error) {
    const std::string base = file.string() + ".corrupt-" + UtcStamp();
    for (int n = 1; n <= 1000; ++n) {
        const fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        const int result = RenameNoReplace(file, target);
        if (result == 0) {
            return target;
        }
        if (result != EEXIST) {
            SetError(error, std::string("cannot rename: ") + std::strerror(result));
            return {};
        }
    }
    SetError(error, "cannot rename: every free name is taken");
    return {};
}

} // namespace engine::io
