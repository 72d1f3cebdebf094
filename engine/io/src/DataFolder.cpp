#include "engine/io/DataFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine::io {
namespace {

namespace fs = std::filesystem;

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
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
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
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return fail("cannot create: " + ec.message());
    }
    if (!fs::is_directory(folder, ec)) {
        return fail("exists and is not a folder");
    }
    return true;
}

} // namespace engine::io
