/*
 * Moves a GameData tree between memory and disk and renames unreadable saves out of the way. The
 * encoding and decoding are left to EncodeSave and DecodeSave, and the shared file helpers do the
 * disk access. Failures come back as results whose message starts with the path.
 */
#include "game/core/SaveFile.h"

#include "engine/io/Files.h"
#include "game/core/SaveFormat.h"

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace game {

namespace fs = std::filesystem;

namespace {

SaveError Error(const fs::path& path, const std::string& what) {
    return SaveError{path.string() + ": " + what};
}

} // namespace

SaveStatus WriteSaveFile(const fs::path& path, const GameData& data) {
    const std::vector<std::uint8_t> bytes = EncodeSave(data);
    std::string error;
    if (!engine::io::WriteFileAtomic(path, std::as_bytes(std::span(bytes)), &error)) {
        return Error(path, "cannot save: " + error);
    }
    return {};
}

SaveResult<GameData> ReadSaveFile(const fs::path& path) {
    // The shared reader opens without blocking and takes regular files only, so a FIFO or a device
    // planted under the save's name cannot hang the game.
    std::string error;
    const std::optional<std::string> text = engine::io::ReadFile(path, k_MaxSaveFileBytes, &error);
    if (!text) {
        return Error(path, error);
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(text->data());
    SaveResult<GameData> decoded = DecodeSave(std::span<const std::uint8_t>(first, text->size()));
    if (!decoded) {
        // The decoder knows only bytes and offsets, so the path is added here.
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
    // Tries the plain name first, then "-1" up to "-1000", which makes 1001 candidates.
    for (int counter = 0; counter <= k_MaxCounter; ++counter) {
        const fs::path target =
            counter == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(counter));
        std::error_code ec;
        // The status of the name itself is examined without following links, so even a dangling
        // symbolic link counts as taken. Without this test the rename could replace an earlier
        // moved-aside file. A status that cannot be determined also skips the candidate.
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
