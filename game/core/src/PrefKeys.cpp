/*
 * Pulls two stored progress numbers back into range; an error is logged and the corrected value
 * written only when the stored one was outside.
 */
#include "game/core/PrefKeys.h"

#include "engine/io/Log.h"

#include <algorithm>
#include <string>

namespace game::Prefs {

void ClampStoredProgress() {
    const auto clamp = [](std::string_view key, int32_t highest) {
        const int32_t stored = GetInt(key);
        const int32_t valid = std::clamp(stored, 0, highest);
        if (valid == stored)
            return;
        engine::io::LogError("Preferences: " + std::string(key) + " " + std::to_string(stored) +
                             " is outside 0.." + std::to_string(highest) + "; " + std::to_string(valid) +
                             " is used");
        SetInt(key, valid);
    };
    // The ranges differ by one: with 10 levels, Activity may be 0..9 but UnlockLevel 0..10.
    clamp(PrefKeys::Activity, k_LevelCount - 1);
    clamp(PrefKeys::UnlockLevel, k_LevelCount);
}

} // namespace game::Prefs
