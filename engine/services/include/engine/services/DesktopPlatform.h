#pragma once

#include "engine/services/DeviceIdentity.h"
#include "engine/services/EventAnalytics.h"
#include "engine/services/HitAnalytics.h"
#include "engine/services/InstalledApps.h"
#include "engine/services/NativePopups.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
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
    double exitWaitSeconds = 2.0;           ///< longest wait for the uploads at the end of the run (s)
    bool enabled = true;                    ///< false: nothing is written or sent
};

/// Events appended to the file and uploaded from it in batches through the engine's web client.
/// The upload mark FILE.mark (written atomically beside the file) says how much of the file the
/// endpoint has accepted; at start the events after it, left by earlier runs, go first. A batch
/// counts as accepted exactly when the endpoint answers with a 2xx status, whatever its body,
/// and is never sent again; any other outcome logs one line and keeps the batch for the next
/// try. At the end of the run (FinishAtExit) what is left goes once more, waiting at most
/// `exitWaitSeconds`; what still has not gone waits in the file for the next run. A kill at any
/// moment loses no event: the mark only moves once the endpoint accepted.
std::unique_ptr<EventAnalytics> MakeDesktopEventAnalytics(EventLogOptions options);

/// The device identifier kept in `file` (the data folder's "device-id"): a random version-4 UUID
/// made on the first call and written atomically; a file that does not hold one is moved aside
/// (one error line) and replaced. Nothing is read or written before the first UniqueId call.
std::unique_ptr<DeviceIdentity> MakeDesktopDeviceIdentity(const std::filesystem::path& file);
/// A new random version-4 UUID in its lowercase text form (8-4-4-4-12 hexadecimal digits), from
/// the kernel's random source.
std::string MakeUuid();
/// Whether `text` is a UUID in that lowercase text form.
bool IsUuid(std::string_view text);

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
/// installed-app query, the reachability and the device identifier (file `device-id`).
void InstallDesktopPlatformServices(Services& services, const std::filesystem::path& dataFolder);

} // namespace engine::services
