/*
 * Runs the fireball shooting game, from its panel and lever to the moving aim point and the
 * closing fade. Event or VikingLeverMove starts Drop, which brings in a group of targets and ends
 * in StartTask; from then on OnFrame sweeps TargetPoint between P1 and P2. The dragon's shots, the
 * player's gaze and the crosshair all follow that one transform. CompleteTask stops the sweep and
 * reports the activity as complete after a pause.
 */
#include "game/minigames/FireballShooting.h"

#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Scalar.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/time/Clock.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/minigames/FireDragon.h"
#include "game/missions/ActivityManager.h"
#include "game/missions/MissionUI.h"

#include <algorithm>
#include <cmath>

namespace game {

void FireballShooting::Bind(engine::TypeBuilder<FireballShooting>& t) {
    t.Field("Targets1", &FireballShooting::Targets1)
        .Field("Targets2", &FireballShooting::Targets2)
        .Field("cameraFocus", &FireballShooting::cameraFocus)
        .Field("Viking", &FireballShooting::Viking)
        .Field("TargetPoint", &FireballShooting::TargetPoint)
        .Field("layerMask", &FireballShooting::layerMask)
        .Field("P1", &FireballShooting::P1)
        .Field("P2", &FireballShooting::P2)
        .Field("MoveSpeed", &FireballShooting::MoveSpeed)
        .Field("StartMove", &FireballShooting::StartMove)
        .Field("waitTime", &FireballShooting::waitTime)
        .Operation("StartGame", &FireballShooting::StartGame)
        .Operation("Event", &FireballShooting::Event)
        .Operation("VikingLeverMove", &FireballShooting::VikingLeverMove)
        .Operation("StartTask", &FireballShooting::StartTask)
        .Operation("CompleteTask", &FireballShooting::CompleteTask);
}

// The sprite changes along with the colour, so the lock can also be read from the shape.
CrosshairLook CrosshairLook::For(bool onTarget) {
    // The colours are the player's palette (standard: green on target, red off it).
    return {onTarget ? "ring-locked" : "ring", Accessibility::Current().CrosshairColour(onTarget)};
}

namespace {
/// Calls `visit(const Targets&)` for every target in the subtree of `t`, inactive ones too, in
/// the order GetComponentsInChildren lists them; a walk that allocates nothing, for every frame.
template <class F> void ForEachTarget(const engine::Transform& t, F& visit) {
    // Visits the object itself before its children. The visitor goes down by reference, so the
    // whole recursion adds to one counter.
    t.GetGameObject().ForEachComponent<Targets>([&](const Targets* target) { visit(*target); });
    for (const engine::Transform* child : t.Children())
        ForEachTarget(*child, visit);
}
} // namespace

// Targets of a group that has not been dropped yet count as left, because inactive objects are
// visited too.
int FireballShooting::TargetsLeft() const {
    int left = 0;
    auto count = [&](const Targets& target) { left += target.broken ? 0 : 1; };
    for (const engine::Ref<engine::tween::TweenAnimation>& group : {Targets1, Targets2})
        if (group)
            ForEachTarget(group->GetTransform(), count);
    return left;
}

// Counts the targets that exist now, broken ones included, so the result shrinks as broken ones
// are cleared away.
int FireballShooting::TargetsTotal() const {
    int total = 0;
    auto count = [&](const Targets&) { ++total; };
    for (const engine::Ref<engine::tween::TweenAnimation>& group : {Targets1, Targets2})
        if (group)
            ForEachTarget(group->GetTransform(), count);
    return total;
}

// Turns time into a smooth swing between 0 and 1 that starts in the middle. With moveSpeed 1 it is
// 0.5 at 0 s, 1 at about 1.57 s and 0 at about 4.71 s. A full swing takes 2 pi / moveSpeed
// seconds.
float FireballShooting::SweepFraction(float moveSpeed, float seconds) {
    return std::clamp((std::sin(moveSpeed * seconds) + 1.0f) * 0.5f, 0.0f, 1.0f);
}

// Hands TargetPoint to the dragon and to the look-at, so moving that transform later steers both
// without further calls. A missing player or HUD just skips its part.
void FireballShooting::OnFirstFrame() {
    gameManager = GameManager::Instance();
    UI = FireballHud::Instance();
    engine::Transform* player = gameManager && gameManager->Player ? gameManager->Player.Get() : nullptr;
    if (player) {
        // From now on every fireball of the player flies at the aim point.
        if (FireDragon* dragon = player->GetGameObject().GetComponentInChildren<FireDragon>())
            dragon->target = TargetPoint;
        PlayerLookAt = player->GetGameObject().GetComponentInChildren<engine::anim::LookAtIK>();
        if (PlayerLookAt)
            PlayerLookAt->target = TargetPoint;
    }
    if (FireballHud* hud = UI.Get()) {
        Crosshair = hud->FireballCrosshair();
        if (engine::ui::Button* start = hud->FireballStartButton()) {
            // Listeners left on the shared HUD button would start something else as well, so Event
            // becomes the only one.
            start->onClick.RemoveAllListeners();
            start->onClick.AddListener<&FireballShooting::Event>(this);
        }
    }
}

void FireballShooting::ShowTargetsLeft() {
    // Broken targets are cleared away two seconds after their hit, so the game keeps the largest
    // count it has seen as the total; a game with no targets shows no counter.
    const int left = TargetsLeft();
    // With 8 targets, two of them hit and cleared away, both counts are 6; the kept maximum of 8
    // still gives "2 of 8 targets burnt".
    m_targetsTotal = std::max(m_targetsTotal, TargetsTotal());
    // Acting only on a change keeps the label and the activity report from being rewritten each
    // frame.
    if (m_targetsTotal > 0 && left != m_shownTargetsLeft) {
        if (FireballHud* hud = UI.Get())
            hud->SetTargetsLeft(left);
        m_shownTargetsLeft = left;
        ActivityManager::ReportAchieved(std::to_string(m_targetsTotal - left) + " of " +
                                        std::to_string(m_targetsTotal) + " targets burnt");
    }
}

void FireballShooting::OnFrame() {
    ShowTargetsLeft();
    engine::Transform* point = TargetPoint.Get();
    if (!point)
        return;
    if (StartMove && P1 && P2) {
        // Time adds up only while the sweep runs, so after a stop it goes on from the same place.
        // As waitTime is a bound field, its starting value sets where the sweep begins.
        waitTime += engine::Time::DeltaTime();
        const engine::math::Vector3 a = P1->Position();
        point->SetPosition(a + (P2->Position() - a) * SweepFraction(MoveSpeed, waitTime));
    }
    // The colour is that of the aim drawn in this frame: taken after the sweep has moved it, so
    // that a green crosshair never lags a frame behind (a lag of a whole frame time).
    engine::ui::Image* crosshair = Crosshair.Get();
    if (crosshair) {
        const bool onTarget =
            engine::physics::Raycast(point->Position(), point->Forward(), engine::math::k_Infinity, layerMask)
                .has_value();
        const CrosshairLook look = CrosshairLook::For(onTarget);
        crosshair->color = look.color;
        crosshair->sprite = look.sprite;
    }
    // The screen position is computed after the sweep as well, so the crosshair sits on the
    // point's place in this frame.
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (crosshair && camera)
        if (auto* rect = crosshair->GetGameObject().GetComponent<engine::ui::RectTransform>())
            rect->SetScreenPosition(engine::math::Vector2(camera->WorldToScreenPoint(point->Position())));
}

void FireballShooting::StartGame() {
    if (FireballHud* hud = UI.Get())
        hud->ShowFireballPanel(true);
    if (PlayerLookAt)
        PlayerLookAt->SetEnabled(true);
    if (cameraFocus)
        cameraFocus->Focus();
}

// The start button's handler: closes the tutorial and drops the first group.
void FireballShooting::Event() {
    if (FireballHud* hud = UI.Get())
        hud->HideFireballTutorial();
    engine::StartSequence(this, Drop(0));
}

void FireballShooting::VikingLeverMove(int i) {
    engine::StartSequence(this, Drop(i));
}

engine::Sequence FireballShooting::Drop(int i) {
    co_await engine::Seconds{1.0f};
    if (Viking)
        Viking->CrossFadeInFixedTime("Lever", 0.1f);
    co_await engine::Seconds{1.3f};
    const engine::Ref<engine::tween::TweenAnimation> group = i == 0 ? Targets1 : i == 1 ? Targets2 : nullptr;
    if (group) {
        group->GetGameObject().SetActive(true);
        // The tween id has to match the group: "Targets1" for index 0 and "Targets2" for index 1.
        engine::tween::TweenAnimation::RestartById(group->GetGameObject(), i == 0 ? "Targets1" : "Targets2");
    }
    co_await engine::Seconds{5.0f};
    StartTask();
}

// Runs at the end of each drop, so it has to stand being repeated; it only switches things on.
void FireballShooting::StartTask() {
    StartMove = true;
    if (FireballHud* hud = UI.Get())
        hud->ShowFireButton();
    if (Crosshair)
        Crosshair->GetGameObject().SetActive(true);
}

void FireballShooting::CompleteTask() {
    engine::StartSequence(this, Complete());
}

engine::Sequence FireballShooting::Complete() {
    // Set before the wait, so the aim point stops at once while the panel stays up for three more
    // seconds.
    StartMove = false;
    co_await engine::Seconds{3.0f};
    if (MissionFader* fader = MissionFader::Instance())
        fader->DoFadingDo();
    if (FireballHud* hud = UI.Get())
        hud->ShowFireballPanel(false);
    if (ActivityManager* manager = ActivityManager::Instance())
        manager->CurrentActivityComplete();
}

} // namespace game
