#pragma once

#include "engine/core/Transform.h"

namespace AS {

/// Movement helpers shared across the game.
class ASMethods {
public:
    /// Sets `target`'s world position and rotation to those of `AlighTo` in one step.
    static void Align(engine::Transform* target, const engine::Transform* AlighTo) {
        if (!target || !AlighTo)
            return;
        target->SetPositionAndRotation(AlighTo->Position(), AlighTo->Rotation());
    }
};

} // namespace AS
