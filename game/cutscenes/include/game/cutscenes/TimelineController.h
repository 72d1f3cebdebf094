#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/timeline/PlayableDirector.h"

namespace AS {

/// A play button for one cutscene: binds its "Player" and "Camera" tracks to the player's model
/// and the game camera's brain, then asks the manager to play it.
class TimelineController : public engine::Behaviour {
public:
    bool SetPlayer = true; ///< bind the "Player" and "Camera" tracks before playing
    engine::Ref<engine::timeline::PlayableDirector> playableDirector;

    void Play();

    static void Bind(engine::TypeBuilder<TimelineController>& t);
};

} // namespace AS
