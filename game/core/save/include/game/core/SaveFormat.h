#pragma once

// The bytes of a save file: the binary object stream (MS-NRBF, the .NET BinaryFormatter
// format) that earlier builds of the game wrote and read, holding one GameData tree.

#include "game/core/GameData.h"
#include "game/core/SaveResult.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

namespace game {

/// Largest tree DecodeSave builds, counted as the bytes of its arrays and strings. Shared
/// objects are copied once per reference, so a small stream could otherwise describe a huge tree.
inline constexpr std::size_t k_MaxDecodedSaveBytes = 64u * 1024u * 1024u;

/// Deepest nesting of records written inline inside other records that DecodeSave follows.
inline constexpr int k_MaxSaveNesting = 32;

/// The stream an earlier build writes for `data`, byte for byte: header, the one library,
/// the root and then every referenced object in the order its reference was written, the
/// first object of each class with full member metadata and later ones pointing at it,
/// equal strings written once and referenced after that, null runs collapsed.
std::vector<std::uint8_t> EncodeSave(const GameData& data);

/// Reads a stream holding one GameData tree.
///
/// Accepts what any writer of the format may produce for these classes: nulls wherever a
/// reference may stand, references forward and back (a shared object is copied into every
/// place that refers to it), objects and strings written inline or as separate records,
/// members in any recorded order, untyped member metadata, and members the stream does not
/// record (they read as 0, false or null, as they did for the earlier builds, which never ran
/// constructors while loading). Bytes after the end record are ignored, as the earlier builds
/// ignored them.
///
/// Rejects with one error line, never a crash: another root class, a class, member or member
/// type that is not part of GameData, a library other than the game's, unknown or unsupported
/// records, undefined, duplicate or zero object ids, a reference cycle, lengths past the end of
/// the stream or past k_MaxDecodedSaveBytes, nesting past k_MaxSaveNesting, a truncated stream.
SaveResult<GameData> DecodeSave(std::span<const std::uint8_t> bytes);

/// The tree as JSON: each object `{"$type": class name, fields in declaration order...}`,
/// arrays as arrays, null references and slots as null.
nlohmann::ordered_json SaveToJson(const GameData& data);

/// SaveToJson indented by two spaces, with a final newline; text that is not UTF-8 is
/// replaced by U+FFFD rather than failing.
std::string SaveJsonText(const GameData& data);

} // namespace game
