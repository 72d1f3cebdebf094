/*
 * Hands a character over to a timeline and takes it back. IsTimeLine takes away the animator's
 * controller, turns off foot grounding and detaches the model; ending the cutscene reverses this.
 * OnAfterAnimation keeps the character's own transform on the detached model while a timeline
 * plays.
 */
#include "game/cutscenes/TimelineHandler.h"

#include "engine/core/Transform.h"
#include "game/cutscenes/TimelineManager.h"

namespace AS {

void TimelineHandler::Bind(engine::TypeBuilder<TimelineHandler>& t) {
    t.Field("m_Character", &TimelineHandler::m_Character)
        .Operation("IsTimeLine", &TimelineHandler::IsTimeLine)
        .Operation("Init", &TimelineHandler::Init);
}

void TimelineHandler::Init() {
    m_Animator = GetComponent<engine::anim::Animator>();
    // Stored only while still unset, so running Init during a cutscene, when the animator has no
    // controller, cannot overwrite the stored one with null.
    if (m_Animator && !AnimatorController)
        AnimatorController = m_Animator->SharedController();
    m_Grounder = GetComponent<engine::anim::FootGrounder>();
    m_TimelineManager = TimelineManager::Instance();
    isInit = true;
}

void TimelineHandler::IsTimeLine(bool timeline) {
    // Has to come before the controller is cleared below, since Init records the one to give back.
    if (!isInit)
        Init();
    if (m_Animator)
        m_Animator->SetController(timeline ? nullptr : AnimatorController);
    m_Grounder = GetGameObject().GetComponentInChildren<engine::anim::FootGrounder>(true);
    if (m_Grounder)
        m_Grounder->SetEnabled(!timeline);
    engine::Transform* model = m_Character.Get();
    if (!model)
        return;
    if (timeline && model->Parent()) {
        model->SetParent(nullptr, true);
        return;
    }
    // Hidden while the model moves back under it, so nothing of the character runs half-assembled.
    GetGameObject().SetActive(false);
    model->SetParent(&GetTransform(), true);
    GetGameObject().SetActive(true);
}

void TimelineHandler::OnAfterAnimation() {
    engine::Transform* model = m_Character.Get();
    if (!isInit || !model)
        return;
    TimelineManager* manager = TimelineManager::Instance();
    if (manager && manager->IsTimelinePlaying()) {
        // The model is no longer a child during a cutscene, so the character object has to copy
        // its pose to stay with it.
        GetTransform().SetPositionAndRotation(model->Position(), model->Rotation());
    } else if (model->Parent() != &GetTransform()) {
        model->SetLocalPosition(engine::math::Vector3(0.0f));
        const engine::math::Quaternion q = model->LocalRotation();
        model->SetLocalRotation(engine::math::Quaternion(q.w, q.x, 0.0f, q.z));
    }
}

} // namespace AS
