#pragma once

// Save files on disk. Writing never leaves a half-written file under the save's name: the
// new stream goes to a temporary file beside it, is flushed to the disk, and only then
// renamed over the old file, so a crash or a full disk at any point leaves either the old
// save or the new one.

#include "game/core/GameData.h"
#include "game/core/SaveResult.h"

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace game {

/// Largest file ReadSaveFile reads; a real save is a few kilobytes.
inline constexpr std::size_t k_MaxSaveFileBytes = 16u * 1024u * 1024u;

/// The temporary file a write of `path` goes through: `path` with ".tmp" appended.
std::filesystem::path SaveTempPath(const std::filesystem::path& path);

/// Encodes `data`, writes it to SaveTempPath(path) and flushes it to the disk; `path` itself is
/// not touched. On failure a temporary file this call created or truncated is removed; one it
/// could not open (say, a folder of that name) is left alone.
SaveStatus StageSaveFile(const std::filesystem::path& path, const GameData& data);

/// Renames a file staged by StageSaveFile over `path`, then flushes the folder (best effort: by
/// then the new save is in place). On failure the temporary file is removed and `path` is as
/// it was.
SaveStatus CommitSaveFile(const std::filesystem::path& path);

/// StageSaveFile then CommitSaveFile: afterwards `path` holds either its old bytes (on error)
/// or the complete new save.
SaveStatus WriteSaveFile(const std::filesystem::path& path, const GameData& data);

/// Reads and decodes `path`. Errors (missing, unreadable, larger than k_MaxSaveFileBytes,
/// not a valid save) start with the path.
SaveResult<GameData> ReadSaveFile(const std::filesystem::path& path);

/// Renames a save that cannot be read to `<path>.corrupt-YYYYMMDDTHHMMSS` (UTC time `now`),
/// appending `-1`, `-2`, ... if that name is taken, so support can still look at it; returns
/// the new path.
SaveResult<std::filesystem::path>
MoveAside(const std::filesystem::path& path,
          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace game
