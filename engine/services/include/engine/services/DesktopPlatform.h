#pragma once

#include "engine/services/EventAnalytics.h"
#include "engine/services/HitAnalytics.h"
#include "engine/services/InstalledApps.h"
#include "engine/services/NativePopups.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::services {

class Services;

/// How the desktop event-analytics client keeps and uploads events.
struct EventLogOptions {
    /// Events are appended here as one JSON object a line: "name", "time" (UTC, ISO 8601) and,
    /// when given, "parameter" and "value". Empty: no file.
    std::filesystem::path file;
    /// When not empty, events are also POSTed here as {"events": [...]} in batches.
    std::string endpoint;
    std::size_t batchSize = 20;             ///< a batch goes as soon as this many wait
    double flushSeconds = 30.0;             ///< or when the oldest waiting one is this old (unscaled s)
    std::size_t maxPending = 1000;          ///< older events beyond this are dropped, with one line
    std::uintmax_t maxFileBytes = 1u << 20; ///< a longer file moves to FILE.1 (replacing it)
    bool enabled = true;                    ///< false: nothing is written or sent
};

/// Events appended to the file and uploaded in batches through the engine's web client; a
/// failed upload logs one line and keeps its events for the next batch.
std::unique_ptr<EventAnalytics> MakeDesktopEventAnalytics(EventLogOptions options);

/// Hits sent as GETs through the engine's web client (which an offline run keeps off the network).
std::unique_ptr<HitAnalytics> MakeDesktopHitAnalytics();

/// The popups as modal dialogs of the game's own UI: a full-screen backdrop takes every pointer,
/// the buttons answer to the mouse or a touch, and the keyboard works them too (Left, Right and
/// Tab move the focus, Return or Space presses the focused button, Escape closes the popup with
/// CLOSED). Links open through engine::io::OpenUrl.
std::unique_ptr<NativePopups> MakeDesktopPopups();

/// An app counts as installed when a desktop entry `<id>.desktop` exists in an `applications`
/// folder of the XDG data folders ($XDG_DATA_HOME, default ~/.local/share, then each folder of
/// $XDG_DATA_DIRS, default /usr/local/share:/usr/share). Ids are package ids: letters, digits,
/// '_', '-' and '.', not starting with '.', at most 255 characters.
std::unique_ptr<InstalledApps> MakeDesktopInstalledApps();
/// The XDG application folders searched, in order.
std::vector<std::filesystem::path> DesktopApplicationFolders();

/// Reachable while a network interface other than loopback is up and has an address, and always
/// in a run kept offline by choice (it has not lost the network).
std::unique_ptr<Reachability> MakeDesktopReachability();

/// Installs the desktop event client (file `events.jsonl` in `dataFolder`, endpoint and batching
/// from the settings `events.endpoint`, `events.batchSize`, `events.flushSeconds`,
/// `events.maxPending`; off when `analytics.enabled` is false), the hit client, the popups, the
/// installed-app query and the reachability.
void InstallDesktopPlatformServices(Services& services, const std::filesystem::path& dataFolder);

} // namespace engine::services
