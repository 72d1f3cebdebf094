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

/// Encodes `data` and replaces `path` with it through engine::io::WriteFileAtomic: afterwards
/// `path` holds either its old bytes (on error) or the complete new save. Concurrent writers of one
/// path each go through their own temporary file, so the result is one of their saves, never a mix.
SaveStatus WriteSaveFile(const std::filesystem::path& path, const GameData& data);

/// Reads and decodes `path`. Errors (missing, not a regular file, unreadable, larger than
/// k_MaxSaveFileBytes, not a valid save) start with the path.
SaveResult<GameData> ReadSaveFile(const std::filesystem::path& path);

/// Renames a save that cannot be read to `<path>.corrupt-YYYYMMDDTHHMMSS` (UTC time `now`),
/// appending `-1`, `-2`, ... if that name is taken, so support can still look at it; returns
/// the new path.
SaveResult<std::filesystem::path>
MoveAside(const std::filesystem::path& path,
          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace game
