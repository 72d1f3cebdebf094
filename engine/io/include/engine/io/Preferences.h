#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine::io {

/// A persistent store of named 32-bit signed integers, kept in memory and saved as one JSON object
/// (`{"key": int, ...}`, keys sorted) to a single file. Absent keys read 0. Main thread only.
class Preferences {
public:
    /// Largest preferences file that Load accepts, in bytes.
    static constexpr std::size_t k_MaxFileBytes = std::size_t{1} << 20;

    /// A store backed by `file` (normally `prefs.json` in the data folder). Starts empty and clean;
    /// nothing is read until Load and nothing is written until Flush.
    explicit Preferences(std::filesystem::path file);

    /// Replaces the contents with the file's and marks the store clean. No file: an empty store,
    /// silently. A file that cannot be used (unreadable, above k_MaxFileBytes, not JSON, not an
    /// object, a value that is not a 32-bit integer, a key given twice) is moved aside with
    /// MoveAside and reported in one error line, and the store starts empty.
    void Load();

    /// The stored value, or 0 when the key is absent.
    std::int32_t GetInt(std::string_view key) const;
    /// Stores `value` under `key`. Storing the value already held (for an absent key: storing 0
    /// counts as a change) does nothing at all, so it never causes a write.
    void SetInt(std::string_view key, std::int32_t value);
    /// True when `key` has been stored or loaded.
    bool HasKey(std::string_view key) const;

    /// True when some value changed since the last Load or successful Flush.
    bool Dirty() const { return m_dirty; }
    /// Writes the store to its file (WriteFileAtomic, creating the folder if missing) when dirty;
    /// does nothing when clean. Returns false when the write failed: the store stays dirty so the next
    /// Flush retries, and the first failure of a run of failures logs one error line.
    bool Flush();

    /// Every stored value, by key in sorted order.
    const std::map<std::string, std::int32_t, std::less<>>& Values() const { return m_values; }

    /// The file this store loads from and flushes to.
    const std::filesystem::path& File() const { return m_file; }
    /// How many times Flush has written the file; lets tests prove a write was skipped.
    std::uint64_t WriteCount() const { return m_writeCount; }

    /// The store game code reads and writes; null until the runtime (or a test) sets one.
    static Preferences* Current();
    /// Makes `store` the current store (null clears it). The caller keeps ownership.
    static void SetCurrent(Preferences* store);

private:
    std::filesystem::path m_file;
    std::map<std::string, std::int32_t, std::less<>> m_values;
    bool m_dirty = false;
    bool m_flushFailing = false;     ///< The last Flush failed and was reported.
    bool m_mustNotOverwrite = false; ///< A bad file that could not be moved aside is still at m_file.
    std::uint64_t m_writeCount = 0;
};

} // namespace engine::io
