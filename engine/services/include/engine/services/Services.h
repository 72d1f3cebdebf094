#pragma once

#include "engine/services/AdNetwork.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/NativeAdPlugin.h"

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

/// The one place the outside services are chosen: the runtime installs the desktop ones at
/// start-up, tests install doubles. Game code asks here and never knows which it has; a service
/// that is not installed reads as null.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// The newest live registry, or null.
    static Services* Current();

    /// The client of the named network (see `networks`), or null.
    AdNetwork* Ads(std::string_view network) const;
    NativeAdPlugin* NativeAds() const { return m_native.get(); }
    LocalNotifications* Notifications() const { return m_notifications.get(); }

    /// Installs a network client, replacing one of the same name.
    void Provide(std::unique_ptr<AdNetwork> network);
    void Provide(std::unique_ptr<NativeAdPlugin> plugin);
    void Provide(std::unique_ptr<LocalNotifications> notifications);
    /// Drops every service.
    void Clear();

    /// The frame's service step: every installed service that polls, in installation order.
    void Poll(double unscaledNow);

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
    std::vector<std::pair<void*, Polled*>> m_polled;
    Services* m_previous = nullptr;
    static inline uint64_t s_generation = 0;
};

/// Installs the desktop implementations: every network of `networks` simulated as its test mode
/// behaves, the simulated native plug-in and desktop notifications. Fill policies and delays
/// come from `settings` (see DesktopAds.h).
void InstallDesktopServices(Services& services);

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

} // namespace engine::services
