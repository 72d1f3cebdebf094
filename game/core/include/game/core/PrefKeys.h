#pragma once

#include "engine/io/Preferences.h"

#include <cstdint>
#include <string_view>

namespace game {

/// Every key of the preferences store the game uses. Values are 32-bit integers; absent keys
/// read 0. Names are case-sensitive and part of what installed games have stored.
namespace PrefKeys {
// Game progress.
inline constexpr std::string_view Activity = "Activity";       ///< level being played, 0..9
inline constexpr std::string_view UnlockLevel = "UnlockLevel"; ///< highest unlocked level (may reach 10)
inline constexpr std::string_view Mode = "Mode";               ///< menu mode number; nothing reads it
// Advertising and store.
inline constexpr std::string_view AmazonAds = "AmazonAds";
inline constexpr std::string_view IsFamily = "IsFamily";
inline constexpr std::string_view Banner = "banner";
inline constexpr std::string_view Pop = "POP";
inline constexpr std::string_view Mgru = "MGRU";
inline constexpr std::string_view Pak = "PAK";
inline constexpr std::string_view ShowAds = "Show_Ads";
inline constexpr std::string_view TwoAds = "2ads";
inline constexpr std::string_view Refresh = "refresh";
inline constexpr std::string_view Disapleit = "disapleit";
inline constexpr std::string_view Update = "update";
// A cutscene's seen flag is stored under the name of its scene object.
} // namespace PrefKeys

/// The preferences store as game code uses it: read (0 when absent) and write.
namespace Prefs {
inline int32_t GetInt(std::string_view key) {
    const auto* store = engine::io::Preferences::Current();
    return store ? store->GetInt(key) : 0;
}
inline void SetInt(std::string_view key, int32_t value) {
    if (auto* store = engine::io::Preferences::Current())
        store->SetInt(key, value);
}
/// Levels of the campaign: Activity is 0..k_LevelCount - 1 and UnlockLevel 0..k_LevelCount.
inline constexpr int32_t k_LevelCount = 10;
/// Brings stored progress that lies outside its range (a hand-edited or damaged file) to the nearest
/// valid value and stores that, with one error line for each value changed. Call once after the
/// preferences are loaded, before anything reads them.
void ClampStoredProgress();
} // namespace Prefs

} // namespace game
