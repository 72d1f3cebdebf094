/*
 * Adapts the game's two ad clients to the engine's ad services, with one file-level state object
 * per client holding its ads. Each entry point fetches that state through an accessor, which first
 * checks that it still belongs to the installed network and drops the ads if it doesn't. With no
 * network installed, load calls return early, readiness queries give false and show calls do
 * nothing. An ad therefore has to be created by its load or init call before a show call has an
 * effect.
 */
#include "game/ads/OtherNetworks.h"

#include "engine/services/Services.h"
#include "game/ads/AdNetworks.h"

#include <cstdint>
#include <memory>

namespace game {

namespace {

using engine::services::AdNetwork;
using engine::services::BannerView;
using engine::services::FullScreenAd;

/// The objects one network client keeps for the game, dropped when the client is replaced (a
/// new run, a test that installs other services).
struct ClientState {
    AdNetwork* network = nullptr;
    uint64_t generation = 0;
    std::unique_ptr<FullScreenAd> interstitial;
    std::unique_ptr<FullScreenAd> rewarded;
    std::unique_ptr<BannerView> banner;
    // Not cleared when the client is replaced, so a key set earlier still serves a later
    // InitializeSdk.
    std::string key;
};

// The reference stays valid because the state objects live as long as the program; the ads inside
// it may be gone after the next call.
ClientState& State(ClientState& state, std::string_view name) {
    AdNetwork* current = engine::services::Ads(name);
    const uint64_t generation = engine::services::Services::Generation();
    // The pointer alone is not enough: a new client could sit at the address of the old one, and
    // then only the generation tells them apart.
    if (current != state.network || generation != state.generation) {
        state.interstitial.reset();
        state.rewarded.reset();
        state.banner.reset();
        state.network = current;
        state.generation = generation;
    }
    return state;
}

ClientState g_ironSource;
ClientState g_appLovin;

ClientState& Iron() {
    return State(g_ironSource, networks::IronSource);
}
ClientState& Lovin() {
    return State(g_appLovin, networks::AppLovin);
}

// False for an ad that was never created as well as for one that is not loaded.
bool Ready(const std::unique_ptr<FullScreenAd>& ad) {
    return ad && ad->IsLoaded();
}

} // namespace

void IronSource::Init(const std::string& appKey) {
    ClientState& s = Iron();
    if (!s.network)
        return;
    s.network->Initialize(appKey);
    // The rewarded video of this network loads by itself once the client starts, and again
    // after each show.
    s.rewarded = s.network->CreateRewarded("DefaultRewardedVideo");
    // The callback fetches the state anew instead of capturing `s`, so that after a change of
    // client it sees the current rewarded ad, or none, and not a dropped one.
    s.rewarded->callbacks.closed = [] {
        if (ClientState& now = Iron(); now.rewarded && !now.rewarded->IsShowing())
            now.rewarded->Load({});
    };
    s.rewarded->Load({});
}

void IronSource::LoadInterstitial() {
    ClientState& s = Iron();
    if (!s.network)
        return;
    // One interstitial object is created per client and loaded again on later calls; a call while
    // it is on screen leaves it alone.
    if (!s.interstitial)
        s.interstitial = s.network->CreateInterstitial("DefaultInterstitial");
    if (!s.interstitial->IsShowing())
        s.interstitial->Load({});
}

bool IronSource::IsInterstitialReady() {
    return Ready(Iron().interstitial);
}

void IronSource::ShowInterstitial() {
    if (ClientState& s = Iron(); s.interstitial)
        s.interstitial->Show();
}

bool IronSource::IsRewardedVideoAvailable() {
    return Ready(Iron().rewarded);
}

void IronSource::ShowRewardedVideo() {
    if (ClientState& s = Iron(); s.rewarded)
        s.rewarded->Show();
}

void IronSource::LoadBanner() {
    ClientState& s = Iron();
    if (!s.network)
        return;
    // Every call makes a new banner view and drops the previous one, so a banner already displayed
    // needs DisplayBanner again.
    s.banner = s.network->CreateBanner("DefaultBanner", {320, 50, false}, engine::services::AdPosition::Top);
    s.banner->Load({});
}

void IronSource::DisplayBanner() {
    if (ClientState& s = Iron(); s.banner)
        s.banner->Show();
}

void IronSource::HideBanner() {
    if (ClientState& s = Iron(); s.banner)
        s.banner->Hide();
}

// Only stores the key; it reaches the network in InitializeSdk, so it has to be set before that
// call.
void AppLovin::SetSdkKey(const std::string& key) {
    Lovin().key = key;
}

void AppLovin::InitializeSdk() {
    ClientState& s = Lovin();
    if (s.network)
        s.network->Initialize(s.key);
}

void AppLovin::PreloadInterstitial(const std::string& zone) {
    ClientState& s = Lovin();
    if (!s.network)
        return;
    // The zone is fixed when the ad is created, so each preload builds a new object where
    // IronSource reuses its own. An empty zone is passed on as the text "(no zone)".
    s.interstitial = s.network->CreateInterstitial(zone.empty() ? "(no zone)" : zone);
    s.interstitial->Load({});
}

bool AppLovin::HasPreloadedInterstitial() {
    return Ready(Lovin().interstitial);
}

void AppLovin::ShowInterstitial() {
    if (ClientState& s = Lovin(); s.interstitial)
        s.interstitial->Show();
}

void AppLovin::LoadIncentInterstitial(const std::string& zone) {
    ClientState& s = Lovin();
    if (!s.network)
        return;
    if (s.rewarded && s.rewarded->IsShowing()) {
        // The next one is asked for while this one is still up: it loads once this one closes.
        s.rewarded->callbacks.closed = [] { AppLovin::LoadIncentInterstitial(); };
        return;
    }
    s.rewarded = s.network->CreateRewarded(zone.empty() ? "(no zone)" : zone);
    s.rewarded->Load({});
}

bool AppLovin::IsIncentReady() {
    return Ready(Lovin().rewarded);
}

void AppLovin::ShowIncentInterstitial() {
    if (ClientState& s = Lovin(); s.rewarded)
        s.rewarded->Show();
}

} // namespace game
