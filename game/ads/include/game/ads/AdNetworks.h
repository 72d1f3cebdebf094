#pragma once

#include "engine/services/AdNetwork.h"

#include <string>
#include <string_view>

namespace game {

/// The ad networks the game uses, by their names in settings (`ads.NAME.KIND`) and log lines. A
/// new network gets its name here and its place in AdNetworks().
namespace networks {
inline constexpr std::string_view AdMob = "AdMob";
inline constexpr std::string_view AudienceNetwork = "AudienceNetwork";
inline constexpr std::string_view IronSource = "ironSource";
inline constexpr std::string_view AppLovin = "AppLovin";
/// The native ad plug-in of the Amazon build.
inline constexpr std::string_view AdmobNative = "AdmobNative";
} // namespace networks

/// The game's networks as the runtime's services install them: the clients in this order, then
/// the native plug-in.
inline engine::services::AdNetworkNames AdNetworks() {
    return {{std::string(networks::AdMob), std::string(networks::AudienceNetwork),
             std::string(networks::IronSource), std::string(networks::AppLovin)},
            std::string(networks::AdmobNative)};
}

} // namespace game
