/*
 * Owns the game's platform services and hands out the one current registry. Provide fills a slot
 * or replaces what was in it, and notes in a separate list which services want polling; Poll then
 * walks that list. Since the list holds raw pointers, a service must leave it before it is
 * destroyed, and each path that replaces or clears services keeps that order. A shared generation
 * counter goes up with every Provide and Clear.
 */
#include "engine/services/Services.h"

#include "engine/core/ScratchStack.h"
#include "engine/io/Settings.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/DesktopNotifications.h"

#include <algorithm>
#include <cstdio>

namespace engine::services {

namespace {
// The innermost living registry; each one remembers its predecessor in m_previous.
Services* g_current = nullptr;
}

const char* KindName(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::Rewarded:
        return "rewarded";
    case AdKind::Banner:
        return "banner";
    }
    return "ad";
}

// Pads with zeros, so 2001, 2, 3 becomes "2001-02-03".
AdRequestBuilder& AdRequestBuilder::SetBirthday(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    m_request.birthday = text;
    return *this;
}

// Registries nest like a stack: the newest is current, and destroying it brings back the one
// before. They have to go in the reverse order of their creation for that chain to hold.
Services::Services() : m_previous(g_current) {
    g_current = this;
}

Services::~Services() {
    // Runs while this registry is still current, so a service's destructor that asks for Current
    // still finds it.
    Clear();
    if (g_current == this)
        g_current = m_previous;
}

Services* Services::Current() {
    return g_current;
}

AdNetwork* Services::Ads(std::string_view network) const {
    for (const auto& n : m_networks)
        if (n->Name() == network)
            return n.get();
    return nullptr;
}

// The service pointer is the key for Untrack, and the Polled pointer is what gets called. They are
// stored apart because the two base classes of one object can have different addresses. A service
// that is not Polled is not listed.
void Services::Track(void* service, Polled* polled) {
    if (polled)
        m_polled.emplace_back(service, polled);
}

void Services::Untrack(void* service) {
    std::erase_if(m_polled, [service](const auto& entry) { return entry.first == service; });
}

// Networks are told apart by name. A null network removes nothing, unlike a null given to the
// single-slot overloads, which empties the slot.
void Services::Provide(std::unique_ptr<AdNetwork> network) {
    ++s_generation;
    if (!network)
        return;
    for (auto& n : m_networks)
        if (n->Name() == network->Name()) {
            // Must come before the assignment, which destroys the old network. The new one takes
            // over its place in m_networks but goes to the end of the poll list.
            Untrack(n.get());
            n = std::move(network);
            Track(n.get(), dynamic_cast<Polled*>(n.get()));
            return;
        }
    m_networks.push_back(std::move(network));
    Track(m_networks.back().get(), dynamic_cast<Polled*>(m_networks.back().get()));
}

void Services::Provide(std::unique_ptr<NativeAdPlugin> plugin) {
    ++s_generation;
    if (m_native)
        Untrack(m_native.get());
    m_native = std::move(plugin);
    if (m_native)
        Track(m_native.get(), dynamic_cast<Polled*>(m_native.get()));
}

void Services::Provide(std::unique_ptr<LocalNotifications> notifications) {
    ++s_generation;
    if (m_notifications)
        Untrack(m_notifications.get());
    m_notifications = std::move(notifications);
    if (m_notifications)
        Track(m_notifications.get(), dynamic_cast<Polled*>(m_notifications.get()));
}

namespace {
// Swaps the content of a slot: unlist the old service, destroy it by assignment, list the new one.
// The callbacks are passed in because this free function has no access to the registry's own Track
// and Untrack.
template <class T>
void Replace(std::unique_ptr<T>& slot, std::unique_ptr<T> next, const auto& untrack, const auto& track) {
    if (slot)
        untrack(slot.get());
    slot = std::move(next);
    if (slot)
        track(slot.get(), dynamic_cast<Polled*>(slot.get()));
}
} // namespace

void Services::Provide(std::unique_ptr<EventAnalytics> events) {
    Replace(
        m_events, std::move(events), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::Provide(std::unique_ptr<HitAnalytics> hits) {
    Replace(
        m_hits, std::move(hits), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::Provide(std::unique_ptr<NativePopups> popups) {
    Replace(
        m_popups, std::move(popups), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::Provide(std::unique_ptr<InstalledApps> apps) {
    Replace(
        m_apps, std::move(apps), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::Provide(std::unique_ptr<Reachability> reachability) {
    Replace(
        m_reachability, std::move(reachability), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::Provide(std::unique_ptr<DeviceIdentity> identity) {
    Replace(
        m_identity, std::move(identity), [this](void* s) { Untrack(s); },
        [this](void* s, Polled* p) { Track(s, p); });
}

void Services::FinishAtExit() {
    // Every service is asked; an event client is the one that holds work today.
    const auto finish = [](auto* service) {
        // A dynamic_cast of a null pointer gives null, so an empty slot is passed over like a
        // service without exit work.
        if (auto* f = dynamic_cast<FinishedAtExit*>(service))
            f->FinishAtExit();
    };
    finish(m_events.get());
    finish(m_hits.get());
    finish(m_notifications.get());
}

void Services::Clear() {
    ++s_generation;
    // Emptied first, so that no entry outlives its service during the resets below.
    m_polled.clear();
    m_identity.reset();
    m_events.reset();
    m_hits.reset();
    m_popups.reset();
    m_apps.reset();
    m_reachability.reset();
    m_networks.clear();
    m_native.reset();
    m_notifications.reset();
}

void Services::Poll(double unscaledNow) {
    // A service's callbacks may install or drop services; poll the list as it stood.
    thread_local ScratchStack<std::pair<void*, Polled*>> t_lists;
    const auto polled = t_lists.Borrow();
    polled->assign(m_polled.begin(), m_polled.end());
    for (const auto& entry : *polled) {
        Polled* const p = entry.second; // a plain name: clang 14 lambdas cannot capture structured bindings
        // An earlier service in this round may have caused this one to be dropped, leaving its
        // copied pointer dangling. It is only compared with the live list until found there.
        // Services added during the round wait for the next poll.
        if (std::any_of(m_polled.begin(), m_polled.end(), [p](const auto& e) { return e.second == p; }))
            p->Poll(unscaledNow);
    }
}

// Networks are provided in the order of the names. An empty plug-in name leaves the plug-in slot
// as it was.
void InstallDesktopServices(Services& services, const AdNetworkNames& ads) {
    for (const std::string& name : ads.networks)
        services.Provide(MakeSimulatedNetwork(name));
    if (!ads.nativePlugin.empty())
        services.Provide(MakeSimulatedNativePlugin(ads.nativePlugin));
    const io::Settings* settings = io::Settings::Current();
    services.Provide(
        MakeDesktopNotifications(settings ? settings->GetString("notifications.openedData") : std::string()));
}

} // namespace engine::services
