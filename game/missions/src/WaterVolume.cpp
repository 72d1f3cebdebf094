/*
 * Reports a tagged visitor entering the water to the ActivityManager, together with the marker to
 * use for it.
 */
#include "game/missions/WaterVolume.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/missions/ActivityManager.h"

namespace game {

void WaterVolume::OnTriggerEnter(engine::Collider& other) {
    const engine::Rigidbody* body = other.GetGameObject().GetComponentInParent<engine::Rigidbody>();
    // The tag may sit on the body's object or on the touching collider's own; either one is
    // enough.
    const engine::GameObject& who = body ? body->GetGameObject() : other.GetGameObject();
    if (who.Tag() != Tag && other.GetGameObject().Tag() != Tag)
        return;
    ActivityManager* manager = ActivityManager::Instance();
    if (!manager)
        return;
    engine::Transform* marker = SafeMarker.Get();
    // SafeMarker wins; the current activity's start position is the fallback, and with neither
    // nothing is reported.
    if (!marker)
        if (const Activity* level = manager->currentActivity.Get())
            marker = level->PlayerInitPosition.Get();
    if (marker)
        manager->PlayerInWater(marker);
}

} // namespace game
