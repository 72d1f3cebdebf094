#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/LookAtIK.h"
#include "engine/physics/LayerMask.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
#include "game/camera/CameraFocus.h"
#include "game/missions/MiniGameHud.h"

#include <string_view>

namespace game {

class GameManager;

/// How the crosshair tells whether a target lies behind the aim: by its shape and by its colour,
/// so that neither alone carries it. Every look the crosshair takes comes from here.
struct CrosshairLook {
    std::string_view sprite; ///< a built-in image shape
    engine::math::Color color;

    static CrosshairLook For(bool onTarget);
};

/// The fireball-shooting game: stages the fire HUD and the focus shot, sweeps the aim point
/// between P1 and P2, colours and places the crosshair, drops the target groups after the
/// fisherman's lever and completes the current activity after a fade.
class FireballShooting : public engine::Behaviour {
public:
    engine::Ref<engine::tween::TweenAnimation> Targets1; ///< first group; its tweens "Targets1" drop it
    engine::Ref<engine::tween::TweenAnimation> Targets2; ///< second group; tweens "Targets2"
    engine::Ref<AS::CameraFocus> cameraFocus;
    engine::Ref<engine::anim::Animator> Viking; ///< the fisherman (state "Lever")
    engine::Ref<engine::Transform> TargetPoint; ///< the aim point
    engine::physics::LayerMask layerMask;       ///< layers that count as a target for the crosshair
    engine::Ref<engine::Transform> P1;
    engine::Ref<engine::Transform> P2;
    float MoveSpeed = 5.0f; ///< radians per second of the sweep's sine
    bool StartMove = false;
    float waitTime = 0.0f; ///< accumulated sweep seconds; never reset
    engine::Ref<GameManager> gameManager;
    engine::Ref<engine::anim::LookAtIK> PlayerLookAt;
    InterfaceRef<FireballHud> UI; ///< the HUD's fireball panel, taken on the first frame
    engine::Ref<engine::ui::Image> Crosshair;

    /// Shows the fire HUD, switches the player's look-at on and starts the focus shot.
    void StartGame();
    /// The Start button: hides it and the tutorial, then drops group 0.
    void Event();
    /// Drops target group `i` (0 or 1) after the lever; any other value drops nothing.
    void VikingLeverMove(int i);
    /// Arms the game: the aim point sweeps, the fire button and the crosshair show.
    void StartTask();
    /// Stops the sweep, waits 3 s, fades, hides the HUD and completes the current activity.
    void CompleteTask();

    /// Targets of both groups not yet broken, the hidden group's included.
    int TargetsLeft() const;
    /// Targets of both groups still in the scene, broken or not.
    int TargetsTotal() const;

    /// The sweep's fraction from P1 to P2 after `seconds` of accumulated sweep time.
    static float SweepFraction(float moveSpeed, float seconds);

    static void Bind(engine::TypeBuilder<FireballShooting>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Sequence Drop(int i);
    /// Tells the HUD and the mission the targets left whenever the count changes.
    void ShowTargetsLeft();
    int m_shownTargetsLeft = -1; ///< the count the HUD shows; -1 before the first frame
    int m_targetsTotal = 0;      ///< the most targets seen in the groups
    engine::Sequence Complete();
};

} // namespace game
