#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"

namespace game {

/// Destroys its object `seconds` of scaled game time after it was created (spawned effects,
/// broken pieces). Adding one to an object that already has one keeps the earlier deadline.
class TimedDestroy : public engine::Behaviour {
public:
    float seconds = 2.0f;

    /// Adds a TimedDestroy of `seconds` to `go` unless it already carries one.
    static void On(engine::GameObject& go, float seconds);
    static void Bind(engine::TypeBuilder<TimedDestroy>& t);

protected:
    void OnFirstFrame() override;

private:
    engine::Sequence Countdown();
};

} // namespace game
