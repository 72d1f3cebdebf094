/*
 * Destroys the whole game object once a wait of `seconds`, begun on the component's first frame,
 * has run out.
 */
#include "game/minigames/TimedDestroy.h"

#include "engine/core/World.h"

namespace game {

void TimedDestroy::Bind(engine::TypeBuilder<TimedDestroy>& t) {
    t.Field("seconds", &TimedDestroy::seconds);
}

void TimedDestroy::On(engine::GameObject& go, float seconds) {
    // The first delay wins: On(go, 5) after On(go, 2) changes nothing.
    if (go.GetComponent<TimedDestroy>())
        return;
    go.AddComponent<TimedDestroy>()->seconds = seconds;
}

void TimedDestroy::OnFirstFrame() {
    engine::StartSequence(this, Countdown());
}

engine::Sequence TimedDestroy::Countdown() {
    co_await engine::Seconds{seconds};
    engine::Destroy(GetGameObject());
}

} // namespace game
