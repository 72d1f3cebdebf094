#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::io {

enum class OpenUrlStatus {
    Opened,  ///< The desktop opener was started with the address.
    Logged,  ///< The setting `url.open` is "log": the address was logged, nothing was started.
    Refused, ///< The address is not one the game may open; one error line was logged.
    Failed,  ///< The address was fine but the opener could not be started; one error line was logged.
};

struct OpenUrlResult {
    OpenUrlStatus status = OpenUrlStatus::Refused;
    /// Why the address was refused or the opener failed; empty otherwise.
    std::string error;
    /// Process id of the started opener (Opened only), else 0. The engine reaps it; never wait for it.
    int processId = 0;

    /// True when the address was opened or logged.
    bool Ok() const { return status == OpenUrlStatus::Opened || status == OpenUrlStatus::Logged; }
};

/// Why `url` may not be opened, or empty when it may: only `http`, `https` and the store schemes
/// `market` and `amzn` (any case), written `scheme://host...` with a non-empty host and an optional
/// numeric port, in printable ASCII without spaces, using only the characters addresses are made
/// of, with every `%` followed by two hex digits, at most k_MaxUrlLength characters.
std::string UrlProblem(std::string_view url);

/// Longest address OpenUrl accepts.
inline constexpr std::size_t k_MaxUrlLength = 4096;

/// Opens `url` in the desktop's browser or store, or logs it, as the setting `url.open` says
/// (read from Settings::Current()): "system" starts the opener (`xdg-open`) with the address as
/// its one argument, through posix_spawnp (no shell), without waiting for it; "log" (also when
/// there are no settings, the setting is absent or has another value) logs "Open URL: <address>".
/// A refused address logs one error line and opens nothing. Main thread.
OpenUrlResult OpenUrl(std::string_view url);

/// The last address OpenUrl opened or logged (refused ones are not recorded); empty if none yet.
std::string LastOpenedUrl();

/// The program started for "system" opens; `xdg-open` unless changed (tests use a stand-in).
/// Searched for on PATH when it holds no slash.
void SetUrlOpenerProgram(std::string program);

} // namespace engine::io
