#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/FootGrounder.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

#include <memory>

namespace AS {

class TimelineManager;

/// Sits on every character that takes part in cutscenes, beside its animator: takes the
/// animator out of game control for a cutscene (the timeline drives it directly) and puts it
/// back, and keeps the character's root on the model that the timeline moves in world space.
class TimelineHandler : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> m_Character; ///< designer-set, optional: the model the timeline moves
    std::shared_ptr<const engine::anim::AnimatorController> AnimatorController; ///< saved at initialisation
    engine::Ref<engine::anim::Animator> m_Animator;
    engine::Ref<engine::anim::FootGrounder> m_Grounder;
    engine::Ref<TimelineManager> m_TimelineManager;
    bool isInit = false;

    /// Hands the character to the timeline (true) or back to the game (false).
    void IsTimeLine(bool timeline);
    /// Captures the animator, its controller, the grounder and the manager.
    void Init();

    static void Bind(engine::TypeBuilder<TimelineHandler>& t);

protected:
    void OnAfterAnimation() override;
};

} // namespace AS
