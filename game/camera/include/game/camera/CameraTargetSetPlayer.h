#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"

namespace AS {

/// Points the virtual camera on its own object at the player dragon's model once the scene's
/// hub exists; it does so each time it is enabled.
class CameraTargetSetPlayer : public engine::Behaviour {
public:
    bool SetFollow = true;
    bool SetLookAt = true;

    static void Bind(engine::TypeBuilder<CameraTargetSetPlayer>& t) {
        t.Field("SetFollow", &CameraTargetSetPlayer::SetFollow)
            .Field("SetLookAt", &CameraTargetSetPlayer::SetLookAt);
    }

protected:
    void OnEnabled() override;

private:
    engine::Sequence Point();
};

} // namespace AS
