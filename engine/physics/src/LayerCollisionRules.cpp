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
    for (size_t i = 0; i + 1 < ignore.size(); i += 2) {
        const int a = ignore[i], b = ignore[i + 1];
        if (a < 0 || a >= k_LayerCount || b < 0 || b >= k_LayerCount) {
            io::LogError("LayerCollisionRules on '" + GetName() + "': no layer pair " + std::to_string(a) +
                         ", " + std::to_string(b));
            continue;
        }
        world->IgnoreLayerCollision(a, b, true);
    }
}

} // namespace engine::physics
