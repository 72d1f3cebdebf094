#pragma once

#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace AS {

class TimelineHandler;

/// Sits on a cutscene's object: showing the object runs the cutscene's start steps, hiding it the
/// end steps (unless `Manual`, when only OnActive and OnDeactive do). The start steps decide
/// whether the skip button shows: never on a cutscene's first viewing, which is stored in the
/// preferences under this object's name.
class TimelineEvents : public engine::Behaviour {
public:
    bool SkipAble = false; ///< the skip button may show, from the second viewing on
    bool Manual = false;   ///< showing and hiding the object do nothing
    std::vector<engine::Ref<engine::GameObject>> TimelineObjects; ///< shown for the cutscene, hidden after
    std::vector<engine::Ref<TimelineHandler>> OtherCharacters;    ///< animated besides the player
    engine::Event<> OnTimelineStart;
    engine::Event<> OnTimelineEnd;

    void OnActive();
    void OnDeactive();

    static void Bind(engine::TypeBuilder<TimelineEvents>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace AS
