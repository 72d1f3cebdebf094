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

/// Makes sure `folder` exists as a directory, creating it and any missing parents. Returns false with
/// `error` (if given) saying why, without the path, when it cannot, including when something else already has
/// that name.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

} // namespace engine::io
