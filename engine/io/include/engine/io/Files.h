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

/// Adds `bytes` to the end of `file`, creating it (0600) when missing. Refused, with `error` (if given)
/// set, when the name is a symbolic link or anything but a regular file (a FIFO is refused at once,
/// never waited on), so an append never writes outside the folder or hangs.
bool AppendToFile(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

/// Removes the temporary files WriteFileAtomic leaves when a write is interrupted (".NAME.tmp-PID-N"),
/// and write probes (".write-check-PID-N"), directly in `folder`: only regular files of exactly those
/// names. Call it while holding the folder, so no other writer's file is live. Returns how many went.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder);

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
