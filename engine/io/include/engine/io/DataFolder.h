#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine::io {

/// The per-app data folder (save file, preferences, caches, logs): `override` when given and not
/// empty (`--data-dir`), else `$XDG_DATA_HOME/velmora` when XDG_DATA_HOME is an absolute path, else
/// `$HOME/.local/share/velmora` (the account's home from the user database when HOME is unset or
/// relative). Only computes the path; nothing is created.
std::filesystem::path ResolveDataFolder(const std::optional<std::filesystem::path>& override);

/// Makes sure `folder` exists as a directory, creating it and any missing parents (0700). Returns false with
/// `error` (if given) saying why, without the path, when it cannot, including when something else already has
/// that name.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

/// Whether a new file can be written in `folder` right now: creates, writes one byte to and removes
/// a uniquely named file. False with `error` (if given) saying why (a read-only folder, a full disk).
bool CanWriteIn(const std::filesystem::path& folder, std::string* error = nullptr);

/// One running game's exclusive hold on its data folder, so two games never write one save or one
/// preferences file in turn. It is an advisory lock (flock) on the file "velmora.lock" in the
/// folder; the system drops it when the process ends, however it ends, so a stale file never
/// blocks a later start.
class DataFolderLock {
public:
    enum class Outcome {
        Held,       ///< this object holds the folder until it is destroyed
        InUse,      ///< another running process holds it
        NotAFile,   ///< something other than a plain file (a folder, a link) has the lock file's name, so
                    ///< the folder cannot be held
        Unavailable ///< the lock file cannot be opened (a read-only folder, where nothing can be written
                    ///< anyway)
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Takes the hold on `folder`, which must exist. `error` (if given) says why when not Held.
    Outcome Take(const std::filesystem::path& folder, std::string* error = nullptr);

private:
    int m_fd = -1;
};

} // namespace engine::io
