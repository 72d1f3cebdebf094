#pragma once

#include "engine/io/Log.h"

#include <exception>
#include <string>

namespace game::ads_detail {

/// Runs one ad source's calls; a client that throws is logged and counts as having nothing to
/// show, so the caller hands over to the next source.
template <class F> bool Guarded(F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        engine::io::LogError(std::string("Ads Error: ") + e.what());
    } catch (...) {
        engine::io::LogError("Ads Error: an ad client failed");
    }
    return false;
}

/// Steps 5 to 9 of the waterfall: ironSource rewarded video, ironSource interstitial, AppLovin
/// incentivised, AppLovin ordinary, the in-house panel. True when one of them showed.
bool Fallbacks();

/// The one line that says a source showed.
void LogShown(const std::string& source);
/// The one line that says why a request showed nothing.
void LogNothing(const std::string& why);

} // namespace game::ads_detail
