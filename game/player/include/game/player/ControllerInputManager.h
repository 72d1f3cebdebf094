#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

namespace AS {

/// The player's input reader. Player input is applied only while CanControl is true; the hub's
/// SetControlls switches it, and the camera reads it to decide whether it may be turned.
class ControllerInputManager : public engine::Behaviour {
public:
    bool CanControl = true; ///< starts true

    static void Bind(engine::TypeBuilder<ControllerInputManager>& t) {
        t.Field("CanControl", &ControllerInputManager::CanControl);
    }
};

} // namespace AS
