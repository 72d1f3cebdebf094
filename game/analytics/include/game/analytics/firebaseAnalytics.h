#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "game/core/Singletons.h"

#include <string>

namespace game {

/// Event logging through the event-analytics service: "Game Started" on each component's first
/// frame, and one event per screen named by the caller. Nothing is logged when there is no such
/// service or the player has switched analytics off.
class firebaseAnalytics : public engine::Behaviour {
public:
    /// The first live component of this type (a later one does not replace it).
    static firebaseAnalytics* instance() { return s_instance.Get(); }

    /// Logs the event `menuName` with the one parameter "percent" = 0.4 (the single-precision
    /// value, widened).
    void FireBaseScreenChecker(const std::string& menuName);

    static void Bind(engine::TypeBuilder<firebaseAnalytics>& t);

protected:
    void OnCreated() override { s_instance.Record(this); }
    void OnFirstFrame() override;

private:
    static inline RecordedInstance<firebaseAnalytics> s_instance;
};

} // namespace game
