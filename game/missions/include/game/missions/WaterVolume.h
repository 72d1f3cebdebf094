#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/Layers.h"

#include <string>

namespace game {

/// Water the player cannot go into: when a collider whose object (or body) is tagged `Tag` enters
/// this object's trigger volume, `ActivityManager.PlayerInWater` puts the player back on the safe
/// marker and the screen clears from black. The marker is `SafeMarker` when set, else the start
/// marker of the level being played; with neither nothing happens. It works across scenes: the
/// water lives with the island, the activities with the level.
class WaterVolume : public engine::Behaviour {
public:
    std::string Tag = layers::k_PlayerTag;
    engine::Ref<engine::Transform> SafeMarker;

    static void Bind(engine::TypeBuilder<WaterVolume>& t) {
        t.Field("Tag", &WaterVolume::Tag).Field("SafeMarker", &WaterVolume::SafeMarker);
    }

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace game
