/*
 * Works out which content and baked folders a run uses, and says why a content folder cannot be
 * used. FindContentFolders probes two places relative to the executable's path, which
 * RunningBinary can supply. It does not look into a folder given by the caller; UnreadableContent
 * does that separately by opening everything below it. Problems come back as text, and nothing is
 * logged here.
 */
#include "ContentFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace app {

namespace {

// The error_code overload makes a missing or unreachable path plain false instead of an exception.
bool IsFile(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// The content folder a build folder's marker names, or nullopt when the marker cannot be read.
std::optional<std::filesystem::path> ReadMarker(const std::filesystem::path& baked) {
    std::ifstream in(baked / k_SourceContentMarker);
    std::string line;
    if (!in || !std::getline(in, line) || line.empty())
        return std::nullopt;
    // The line is relative to the folder that holds the marker: "../../src/content" in
    // "/b/content" becomes "/src/content". Normalising works on the text alone and does not touch
    // the disk.
    return (baked / line).lexically_normal();
}

// The first file or folder at or below `folder` that cannot be opened for reading.
std::optional<std::string> FirstUnreadable(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return folder.string() + ": cannot open: " + ec.message();
    for (const std::filesystem::directory_entry& entry : it) {
        // An entry whose type cannot be determined counts as no directory and goes on to the fopen
        // below.
        if (entry.is_directory(ec)) {
            if (auto problem = FirstUnreadable(entry.path()))
                return problem;
            continue;
        }
        std::FILE* file = std::fopen(entry.path().c_str(), "rb");
        if (!file)
            return entry.path().string() + ": cannot open: " + std::strerror(errno);
        std::fclose(file);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> UnreadableContent(const std::filesystem::path& content) {
    std::error_code ec;
    const auto status = std::filesystem::status(content, ec);
    // Tested before `ec`, because a missing path can set the error code as well and would then be
    // reported as "cannot open".
    if (status.type() == std::filesystem::file_type::not_found)
        return content.string() + ": there is no content folder here";
    if (ec)
        return content.string() + ": cannot open: " + ec.message();
    if (status.type() != std::filesystem::file_type::directory)
        return content.string() + ": there is no content folder here";
    if (auto problem = FirstUnreadable(content))
        return problem;
    // Both are read before the first scene; without them there is nothing to start.
    for (const char* name : {"build.json", "settings.json"})
        if (!std::filesystem::exists(content / name, ec))
            return (content / name).string() + ": no such file in the content folder";
    return std::nullopt;
}

std::optional<ContentFolders> FindContentFolders(const std::filesystem::path& exe,
                                                 const std::optional<std::filesystem::path>& given,
                                                 std::string& error) {
    const std::filesystem::path bin = exe.parent_path();
    const std::filesystem::path installed = (bin / VELMORA_DATA_FROM_BIN).lexically_normal();
    // For "/opt/v/bin/velmora" this is "/opt/v/content". The installed layout is tried first and
    // wins when both exist.
    const std::filesystem::path build = (bin / ".." / "content").lexically_normal();
    std::optional<ContentFolders> found;
    if (IsFile(installed / "build.json")) {
        found = ContentFolders{installed, installed};
    } else if (IsFile(build / k_SourceContentMarker)) {
        if (const auto source = ReadMarker(build))
            found = ContentFolders{*source, build};
        else
            error = (build / k_SourceContentMarker).string() +
                    ": cannot be read; give the content with --content DIR";
    } else {
        error = "no content folder found for " + exe.string() + " (neither " + installed.string() +
                " nor a build folder's " + (build / k_SourceContentMarker).string() +
                "); give one with --content DIR";
    }
    // A given folder replaces only the content; the baked folder found above is kept, or stays
    // empty. `error` may already be filled at this point, so success shows in the returned value
    // and not in an empty `error`.
    if (given)
        return ContentFolders{*given, found ? found->baked : std::filesystem::path()};
    return found;
}

std::filesystem::path RunningBinary(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty())
        return self;
    // Without /proc, a relative argv0 is resolved against the current folder, with no search
    // through PATH.
    return std::filesystem::absolute(argv0 ? argv0 : "velmora", ec);
}

} // namespace app
