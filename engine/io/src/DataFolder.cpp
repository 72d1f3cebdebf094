#include "engine/io/DataFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine::io {
namespace {

namespace fs = std::filesystem;

// An empty result covers unset, empty and relative values alike, so callers only need to test
// empty().
fs::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    fs::path path(value);
    return path.is_absolute() ? path : fs::path{};
}

fs::path HomeFolder() {
    if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    // getpwuid_r puts the strings of the entry in this buffer, so it has to live until pw_dir has
    // been copied into a path.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return value of 0 with found still null, hence both tests.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        fs::path home(found->pw_dir);
        if (home.is_absolute()) {
            return home;
        }
    }
    // No home anywhere (a stripped-down container): the working folder is the only place left.
    return {};
}

} // namespace

fs::path ResolveDataFolder(const std::optional<fs::path>& override) {
    if (override && !override->empty()) {
        return *override;
    }
    // The XDG base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (fs::path xdg = AbsoluteFromEnvironment("XDG_DATA_HOME"); !xdg.empty()) {
        return xdg / "velmora";
    }
    // HOME=/home/u gives /home/u/.local/share/velmora; with no home at all the path is relative to
    // the working folder.
    return HomeFolder() / ".local" / "share" / "velmora";
}

bool EnsureFolder(const fs::path& folder, std::string* error) {
    const auto fail = [&](std::string text) {
        if (error != nullptr) {
            *error = std::move(text);
        }
        return false;
    };
    if (folder.empty()) {
        return fail("empty path");
    }
    // Each missing folder is made 0700, as the XDG base-directory rules ask of the folders they name:
    // saves and preferences are the player's alone. Folders that exist keep their permissions.
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return fail(std::string("cannot create: ") + std::strerror(errno));
        }
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return fail("exists and is not a folder");
    }
    return true;
}

bool CanWriteIn(const fs::path& folder, std::string* error) {
    static std::atomic<unsigned> counter{0};
    const fs::path probe =
        folder / (".write-check-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error != nullptr) {
            *error = std::strerror(errno);
        }
        return false;
    }
    // One byte, so a disk with no room left is found too, not only a folder that refuses new names.
    const char byte = 0;
    const bool written = ::write(fd, &byte, 1) == 1;
    // Saved at once because close and unlink may overwrite errno.
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written && error != nullptr) {
        *error = std::strerror(writeError);
    }
    return written;
}

DataFolderLock::~DataFolderLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

DataFolderLock::Outcome DataFolderLock::Take(const fs::path& folder, std::string* error) {
    const auto fail = [&](Outcome outcome, std::string text) {
        if (error != nullptr) {
            *error = std::move(text);
        }
        return outcome;
    };
    if (m_fd >= 0) {
        return Outcome::Held;
    }
    // O_NONBLOCK: a FIFO under the name must not hang the start; it is refused below.
    const int fd = ::open((folder / "velmora.lock").c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        // A folder (EISDIR) or a symbolic link (ELOOP) in the lock's place would let a second game in.
        if (openError == EISDIR || openError == ELOOP) {
            return fail(Outcome::NotAFile, "velmora.lock in it is not a plain file (" +
                                               std::string(std::strerror(openError)) + "); remove it");
        }
        return fail(Outcome::Unavailable,
                    std::string("cannot open the lock file: ") + std::strerror(openError));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Outcome::NotAFile, "velmora.lock in it is not a plain file; remove it");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError == EWOULDBLOCK) {
            return fail(Outcome::InUse, "another running game is using it");
        }
        return fail(Outcome::Unavailable, std::string("cannot lock: ") + std::strerror(lockError));
    }
    m_fd = fd;
    return Outcome::Held;
}

} // namespace engine::io
