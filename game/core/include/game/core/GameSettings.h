#pragma once

#include "engine/io/Settings.h"

#include <string>
#include <string_view>
#include <utility>

namespace game {

/// The run's settings as game code reads them: the fallback when there are none or the name is
/// absent (tests that build worlds by code run without settings).
namespace GameSettings {
inline std::string String(std::string_view name, std::string fallback = {}) {
    const auto* settings = engine::io::Settings::Current();
    return settings ? settings->GetString(name, std::move(fallback)) : fallback;
}
inline int Int(std::string_view name, int fallback = 0) {
    const auto* settings = engine::io::Settings::Current();
    return settings ? settings->GetInt(name, fallback) : fallback;
}
inline bool Bool(std::string_view name, bool fallback = false) {
    const auto* settings = engine::io::Settings::Current();
    return settings ? settings->GetBool(name, fallback) : fallback;
}
} // namespace GameSettings

/// The product's own values where the account table leaves them unset; the ad layer's table and
/// the analytics read the same ones.
namespace ProductDefaults {
inline constexpr const char* k_AppName = "Velmora"; ///< product title, both builds
inline constexpr const char* k_Version = "1.0.1";   ///< version name, both builds
inline constexpr int k_Bundle = 2;                  ///< version code, both builds
} // namespace ProductDefaults

} // namespace game
