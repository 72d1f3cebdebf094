#pragma once

#include "engine/services/AdNetwork.h"
#include "engine/services/NativeAdPlugin.h"
#include "engine/services/Services.h"

#include <memory>
#include <string>

namespace engine::services {

/// How a simulated network answers a load, per network and ad kind.
enum class FillPolicy {
    Fill,   ///< the load completes with an ad
    NoFill, ///< the load fails with "No fill"
    Error,  ///< every call on the ad object throws, as a broken SDK would
    Hang,   ///< the load never completes
};

/// The policy and load delay a simulated network uses for one ad kind, from the settings:
/// `ads.NETWORK.KIND` (KIND: interstitial, rewarded, banner), else `ads.NETWORK`, else
/// `ads.fill`, each "fill", "nofill", "error" or "hang" (default fill); the delay in seconds from
/// `ads.NETWORK.KIND.delay`, else `ads.NETWORK.delay`, else `ads.delay` (default 1). An unknown
/// policy word logs one error line and fills.
struct SimulatedPolicy {
    FillPolicy fill = FillPolicy::Fill;
    double delaySeconds = 1.0;
};
SimulatedPolicy PolicyFor(const std::string& network, AdKind kind);

/// Seconds after a simulated full-screen ad opens before its close button appears
/// (`ads.closeDelay`, default 3).
double CloseButtonDelay();

/// A network client that behaves like the network's test mode: a load completes after the
/// policy's delay and fills or fails; a shown full-screen ad is a creative over the whole screen
/// that names the network and unit ("Test ad — NETWORK interstitial UNIT"), pauses game time
/// while it is up and gets a button "Close" after CloseButtonDelay(); a banner is a strip of its
/// size at its position. The creatives are retained widgets under a root object "TestAd" (full
/// screen; the close button is "TestAd/Close") and "TestBanner NETWORK", so headless runs lay
/// them out and take taps on them without drawing anything.
std::unique_ptr<AdNetwork> MakeSimulatedNetwork(std::string name);

/// The native plug-in over the same simulation, as the network `name` (settings under
/// `ads.NAME`, its banners under "TestBanner NAME").
std::unique_ptr<NativeAdPlugin> MakeSimulatedNativePlugin(std::string name);

} // namespace engine::services
