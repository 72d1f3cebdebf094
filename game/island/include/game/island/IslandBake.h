#pragma once

// The island's ground chunks and the forest's and rocks' plantings, baked by the build into one
// file of the baked-content folder, so that a fresh process loads the island instead of
// generating its meshes. The file carries the key of the code and build settings that made it,
// its payload's size and a checksum; the island it holds names its own settings and planting
// keys. A file that is missing, made under another key, short, or damaged anywhere is never used:
// the island is built as without it, giving the very same meshes.

#include <filesystem>
#include <string>
#include <string_view>

namespace game::island {

/// The bake's name in the baked folder.
inline constexpr std::string_view k_IslandBakeFile = "island.bake";

/// Identifies the sources and build settings that shape the baked island; the build writes it.
std::string_view IslandBakeKey();

/// Writes what this process has built of the island (ground, trees, rocks) to `file` under `key`,
/// replacing the file in one step. False with `error` set when nothing is built or it cannot be
/// written.
bool WriteIslandBake(const std::filesystem::path& file, std::string* error = nullptr,
                     std::string_view key = IslandBakeKey());
/// Holds what this process has built of the island so far for the bake, so that what a later scene
/// builds (another planting on the same island) adds to it instead of replacing it.
void HoldBuiltIsland();
/// Reads `file` (made under IslandBakeKey()) and keeps its island for the loads that ask for the
/// same one. False, keeping nothing, with `problem` set when the file cannot be trusted.
bool ReadIslandBake(const std::filesystem::path& file, std::string* problem = nullptr);
/// Forgets every island this process has built or read, so the next load builds (or reads) again.
void ForgetBuiltIsland();

} // namespace game::island
