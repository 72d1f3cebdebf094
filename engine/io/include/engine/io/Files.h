#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::io {

// Errors are short descriptions of what failed ("cannot write: No space left on device"); they do
// not repeat the path, so callers name the file in their own message.

/// Replaces `file` with `bytes` so that a crash or failure leaves either the old contents or the new
/// ones, never a mix: the bytes go to a fresh temporary file in the same folder, which is flushed to
/// disk and renamed over `file`. On failure the temporary file is removed, `file` is untouched and
/// `error` (if given) says what failed. The folder must already exist.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);
/// As above, for raw bytes.
bool WriteFileAtomic(const std::filesystem::path& file, std::span<const std::byte> bytes,
                     std::string* error = nullptr);

/// Reads the whole of a regular file of at most `maxBytes` bytes. Returns nothing, with `error` (if
/// given) set, when the file is missing, is not a regular file, cannot be read or is larger than the cap.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::size_t maxBytes,
                                    std::string* error = nullptr);

/// Renames a file that cannot be used to `<name>.corrupt-<UTC YYYYMMDDTHHMMSS>` in the same folder
/// (adding `-2`, `-3`, ... when that name is taken; an existing file is never replaced) so it is kept
/// for inspection and its name is free. Returns the new path, or an empty path with `error` (if given)
/// set when the file could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace engine::io
