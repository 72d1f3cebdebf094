#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// Where a run reads its content (scenes, resources, settings) and the build's baked files (the
/// island's navigation mesh, the sound cache).
struct ContentFolders {
    std::filesystem::path content;
    /// Empty when neither an installed game nor a build folder stands next to the binary: the
    /// sounds are then synthesised and the island has no navigation mesh.
    std::filesystem::path baked;
};

/// The file a build folder's baked folder holds to name the source tree's content folder, as a
/// path relative to that baked folder.
inline constexpr const char* k_SourceContentMarker = "source-content";

/// Finds the folders for the binary at `exe`, looking from the folder it is in (BIN), in this order:
///   - an installed game: the install's data folder, `BIN/../share/games/velmora/` for the games
///     layout the install follows,
///     holding `build.json` (content and baked files side by side);
///   - a build folder: `BIN/../content/` holding the `source-content` marker (baked files there,
///     content where the marker points).
/// Nothing depends on where the game was built: an installed tree and a build folder may be moved.
/// `given` (`--content`) wins over the content found, and the baked folder found still serves it.
/// Without `given` and with neither layout found, nullopt and `error` says where it looked.
std::optional<ContentFolders> FindContentFolders(const std::filesystem::path& exe,
                                                 const std::optional<std::filesystem::path>& given,
                                                 std::string& error);

/// The first reason the game cannot start from `content`, as one line naming the file or folder
/// and the reason: the folder is missing, `build.json` or `settings.json` is missing, or some file
/// or folder below it cannot be read (a broken install, a checkout in a folder this user may not
/// enter). nullopt when every file can be read; what the files say is checked later.
std::optional<std::string> UnreadableContent(const std::filesystem::path& content);

/// The running binary's own path (`/proc/self/exe`); `argv0` when that cannot be read.
std::filesystem::path RunningBinary(const char* argv0);

} // namespace app
