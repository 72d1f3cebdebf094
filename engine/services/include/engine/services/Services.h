#pragma once

#include "engine/services/AdNetwork.h"
#include "engine/services/DeviceIdentity.h"
#include "engine/services/EventAnalytics.h"
#include "engine/services/HitAnalytics.h"
#include "engine/services/InstalledApps.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/NativeAdPlugin.h"
#include "engine/services/NativePopups.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::io {
class Settings;
}

namespace engine::services {

/// Something a service must do every frame (deliver load results, show due notifications).
class Polled {
public:
    virtual ~Polled() = default;
    /// `unscaledNow`: seconds of unscaled time since start; services work in it because a phone's
    /// SDKs go on while the game's time is paused.
    virtual void Poll(double unscaledNow) = 0;
};

/// Something a service must finish before the run ends (send what it still holds). Finishing
/// never waits longer than the service's own stated bound, whatever the network does.
class FinishedAtExit {
public:
    virtual ~FinishedAtExit() = default;
    virtual void FinishAtExit() = 0;
};

/// The one place the outside services are chosen: the runtime installs the desktop ones at
/// start-up, tests install doubles. Game code asks here and never knows which it has; a service
/// that is not installed reads as null.
///
/// What a mobile build must supply. The rest of the engine reaches the platform only through SDL
/// (the window with an OpenGL ES 3.0 context, as `--gles` runs it; touches; the app's lifecycle
/// events; sound) and the web client. Each service below has a desktop stand-in that a phone
/// cannot use as it is:
///  - AdNetwork, one per network the game names: the network's SDK (the desktop one simulates
///    its test mode); NativeAdPlugin where the store build uses the native banners.
///  - LocalNotifications: the system's local-notification scheduler, so that a reminder
///    scheduled when the app goes to the background shows while the app is suspended or gone
///    (the desktop one keeps it in the running process) and `OpenedNotificationData` reads the
///    data of the notification that launched the app.
///  - EventAnalytics: the platform's analytics SDK (the desktop one appends to a file in the data
///    folder and may post batches, which a phone may keep as it is).
///  - NativePopups: the system's dialogs (the desktop ones are drawn by the game's own UI and work
///    on a touch screen, so a build may keep them).
///  - InstalledApps: the package manager (is an app installed, launch it); the desktop one looks
///    for desktop entries.
///  - Reachability: the system's connectivity state; the desktop one reads network interfaces.
/// HitAnalytics needs nothing of its own: it sends through the engine's web client. Outside this
/// registry a mobile build also supplies two platform pieces of engine/io: the data folder
/// (`ResolveDataFolder`: the app's private storage path, as SDL_GetPrefPath gives it, instead of
/// the XDG folders) and the address opener (`OpenUrl`: the system's browser and store through
/// SDL_OpenURL or the platform's intent, instead of `xdg-open`).
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// The newest live registry, or null.
    static Services* Current();

    /// The client of the named network, or null.
    AdNetwork* Ads(std::string_view network) const;
    NativeAdPlugin* NativeAds() const { return m_native.get(); }
    LocalNotifications* Notifications() const { return m_notifications.get(); }
    EventAnalytics* Events() const { return m_events.get(); }
    HitAnalytics* Hits() const { return m_hits.get(); }
    NativePopups* Popups() const { return m_popups.get(); }
    InstalledApps* Apps() const { return m_apps.get(); }
    Reachability* Network() const { return m_reachability.get(); }
    DeviceIdentity* Identity() const { return m_identity.get(); }

    /// Installs a network client, replacing one of the same name.
    void Provide(std::unique_ptr<AdNetwork> network);
    void Provide(std::unique_ptr<NativeAdPlugin> plugin);
    void Provide(std::unique_ptr<LocalNotifications> notifications);
    void Provide(std::unique_ptr<EventAnalytics> events);
    void Provide(std::unique_ptr<HitAnalytics> hits);
    void Provide(std::unique_ptr<NativePopups> popups);
    void Provide(std::unique_ptr<InstalledApps> apps);
    void Provide(std::unique_ptr<Reachability> reachability);
    void Provide(std::unique_ptr<DeviceIdentity> identity);
    /// Drops every service.
    void Clear();

    /// The frame's service step: every installed service that polls, in installation order.
    void Poll(double unscaledNow);

    /// The run's last service step: every installed service that keeps work for the end of the run
    /// finishes it, each within its own stated bound. Called once, before the services go.
    void FinishAtExit();

    /// Changes whenever any registry installs or drops a service, so a caller that keeps objects
    /// made by a service can tell that the service it holds them from may be gone (an address
    /// alone can be reused by its successor).
    static uint64_t Generation() { return s_generation; }

private:
    void Track(void* service, Polled* polled);
    void Untrack(void* service);

    std::vector<std::unique_ptr<AdNetwork>> m_networks;
    std::unique_ptr<NativeAdPlugin> m_native;
    std::unique_ptr<LocalNotifications> m_notifications;
    std::unique_ptr<EventAnalytics> m_events;
    std::unique_ptr<HitAnalytics> m_hits;
    std::unique_ptr<NativePopups> m_popups;
    std::unique_ptr<InstalledApps> m_apps;
    std::unique_ptr<Reachability> m_reachability;
    std::unique_ptr<DeviceIdentity> m_identity;
    std::vector<std::pair<void*, Polled*>> m_polled;
    Services* m_previous = nullptr;
    static inline uint64_t s_generation = 0;
};

/// Installs the desktop implementations: every network of `ads` simulated as its test mode
/// behaves (in the order given), the simulated native plug-in when `ads` names one, and desktop
/// notifications. Fill policies and delays come from the settings (see DesktopAds.h).
void InstallDesktopServices(Services& services, const AdNetworkNames& ads);

/// Shorthands for game code over Services::Current(); null when no registry or no such service.
inline AdNetwork* Ads(std::string_view network) {
    Services* s = Services::Current();
    return s ? s->Ads(network) : nullptr;
}
inline NativeAdPlugin* NativeAds() {
    Services* s = Services::Current();
    return s ? s->NativeAds() : nullptr;
}
inline LocalNotifications* Notifications() {
    Services* s = Services::Current();
    return s ? s->Notifications() : nullptr;
}
inline EventAnalytics* Events() {
    Services* s = Services::Current();
    return s ? s->Events() : nullptr;
}
inline HitAnalytics* Hits() {
    Services* s = Services::Current();
    return s ? s->Hits() : nullptr;
}
inline NativePopups* Popups() {
    Services* s = Services::Current();
    return s ? s->Popups() : nullptr;
}
inline InstalledApps* Apps() {
    Services* s = Services::Current();
    return s ? s->Apps() : nullptr;
}
inline Reachability* Network() {
    Services* s = Services::Current();
    return s ? s->Network() : nullptr;
}
inline DeviceIdentity* Identity() {
    Services* s = Services::Current();
    return s ? s->Identity() : nullptr;
}

} // namespace engine::services
