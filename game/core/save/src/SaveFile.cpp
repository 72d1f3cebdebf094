#include "game/core/SaveFile.h"

#include "game/core/SaveFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace game {

namespace fs = std::filesystem;

namespace {

SaveError Error(const fs::path& path, const std::string& what) {
    return SaveError{path.string() + ": " + what};
}

SaveError ErrnoError(const fs::path& path, const std::string& what, int error) {
    return Error(path, what + ": " + std::strerror(error));
}

/// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

    /// Closes now and reports close's own error, which for a written file can be a write error.
    int Close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, int& error) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        (void)::fsync(fd.Get());
    }
}

} // namespace

fs::path SaveTempPath(const fs::path& path) {
    fs::path temp = path;
    temp += ".tmp";
    return temp;
}

SaveStatus StageSaveFile(const fs::path& path, const GameData& data) {
    const std::vector<std::uint8_t> bytes = EncodeSave(data);
    const fs::path temp = SaveTempPath(path);

    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.Valid()) {
        return ErrnoError(temp, "cannot create the temporary save file", errno);
    }
    const auto fail = [&](const std::string& what, int error) {
        fd.Close();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ErrnoError(temp, what, error);
    };
    int error = 0;
    if (!WriteAll(fd.Get(), bytes, error)) {
        return fail("cannot write the temporary save file", error);
    }
    if (::fsync(fd.Get()) != 0) {
        return fail("cannot flush the temporary save file", errno);
    }
    if (fd.Close() != 0) {
        const int closeError = errno;
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ErrnoError(temp, "cannot close the temporary save file", closeError);
    }
    return {};
}

SaveStatus CommitSaveFile(const fs::path& path) {
    const fs::path temp = SaveTempPath(path);
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Error(path, "cannot replace the save file: " + ec.message());
    }
    SyncFolder(path);
    return {};
}

SaveStatus WriteSaveFile(const fs::path& path, const GameData& data) {
    if (SaveStatus staged = StageSaveFile(path, data); !staged) {
        return staged;
    }
    return CommitSaveFile(path);
}

SaveResult<GameData> ReadSaveFile(const fs::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return ErrnoError(path, "cannot open", errno);
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd.Get(), &info) == 0 && info.st_size > 0) {
        bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), k_MaxSaveFileBytes + 1));
    }
    // Read one byte past the cap so that a file of exactly the cap is told apart from a larger one.
    constexpr std::size_t k_Chunk = 64 * 1024;
    while (bytes.size() <= k_MaxSaveFileBytes) {
        const std::size_t old = bytes.size();
        const std::size_t want = std::min(k_Chunk, k_MaxSaveFileBytes + 1 - old);
        bytes.resize(old + want);
        const ssize_t n = ::read(fd.Get(), bytes.data() + old, want);
        if (n < 0) {
            if (errno == EINTR) {
                bytes.resize(old);
                continue;
            }
            return ErrnoError(path, "cannot read", errno);
        }
        bytes.resize(old + static_cast<std::size_t>(n));
        if (n == 0) {
            break;
        }
    }
    if (bytes.size() > k_MaxSaveFileBytes) {
        return Error(path, "larger than " + std::to_string(k_MaxSaveFileBytes / (1024 * 1024)) +
                               " MiB, too large to be a save file");
    }
    SaveResult<GameData> decoded = DecodeSave(bytes);
    if (!decoded) {
        return Error(path, decoded.error());
    }
    return decoded;
}

SaveResult<fs::path> MoveAside(const fs::path& path, std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    if (::gmtime_r(&seconds, &utc) == nullptr) {
        return Error(path, "cannot format the time for the moved-aside name");
    }
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);

    const std::string base = path.string() + ".corrupt-" + stamp;
    constexpr int k_MaxCounter = 1000;
    for (int counter = 0; counter <= k_MaxCounter; ++counter) {
        const fs::path target =
            counter == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(counter));
        std::error_code ec;
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
            continue;
        }
        fs::rename(path, target, ec);
        if (ec) {
            return Error(path, "cannot move aside: " + ec.message());
        }
        return target;
    }
    return Error(path, "cannot move aside: " + base + " and its numbered variants are all taken");
}

} // namespace game
