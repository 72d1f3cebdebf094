/*
 * Turns a flat list of layer names, read two at a time, into ignored layer pairs in the current
 * physics world when the object is created; without a world nothing is applied.
 */
#include "engine/physics/LayerCollisionRules.h"

#include "engine/io/Log.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

void LayerCollisionRules::Bind(TypeBuilder<LayerCollisionRules>& t) {
    t.Field("ignore", &LayerCollisionRules::ignore);
}

void LayerCollisionRules::OnCreated() {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world)
        return;
    // Five names make two pairs and the fifth is left out. An unknown name skips only its own
    // pair.
    for (size_t i = 0; i + 1 < ignore.size(); i += 2) {
        const int a = LayerMask::NameToLayer(ignore[i]), b = LayerMask::NameToLayer(ignore[i + 1]);
        if (a < 0 || b < 0) {
            io::LogError("LayerCollisionRules on '" + GetName() + "': no layer called '" +
                         (a < 0 ? ignore[i] : ignore[i + 1]) + "'");
            continue;
        }
        world->IgnoreLayerCollision(a, b, true);
    }
}

} // namespace engine::physics
