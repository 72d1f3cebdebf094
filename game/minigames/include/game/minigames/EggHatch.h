#pragma once

#include "engine/anim/Animator.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
#include "game/camera/CameraFocus.h"
#include "game/cutscenes/TimelineController.h"
#include "game/missions/MiniGameHud.h"

namespace game {

class EggTap;

/// The egg-hatching game: each tap on the egg adds `Progress` to the bar; when the bar reaches
/// `MaxProgress` the egg hatches (flash, hatch animation, the baby dragon, the camera from the
/// egg to the baby) and 3 seconds later the props go and the cutscene starts. No failure, no
/// time limit.
class EggHatch : public engine::Behaviour {
public:
    float Progress = 5.0f;
    float MaxProgress = 100.0f;
    engine::Ref<EggTap> eggTap;
    engine::Ref<engine::GameObject> Objects;
    engine::Ref<engine::tween::TweenAnimation> Flash; ///< tweens "flash" play at the hatch
    engine::Ref<AS::CameraFocus> ForEgg;
    engine::Ref<AS::CameraFocus> ForDragon;
    engine::Ref<engine::anim::Animator> BabyDragon;
    engine::Ref<AS::TimelineController> timelineController; ///< the cutscene after the hatch
    /// The HUD's egg panel, taken on the first frame.
    InterfaceRef<EggHud> UI;
    engine::Ref<engine::ui::Slider> ProgressSlider;
    engine::Event<> OnComplete;

    /// Prepares the bar and the HUD and switches the movement controls off.
    void StartHatching();
    /// Adds `Progress` to the bar (clamped to its maximum).
    void AddProgress();
    /// Hatches once the bar is full; listens to the bar's value.
    void ProgressChecker();

    static void Bind(engine::TypeBuilder<EggHatch>& t);

protected:
    void OnFirstFrame() override;

private:
    engine::Sequence Hatch();
};

/// The egg: a tap on its collider wobbles it and adds progress, until it has hatched.
class EggTap : public engine::Behaviour {
public:
    engine::Ref<EggHatch> eggHatch;
    bool IsHatched = false;
    engine::Ref<engine::tween::TweenAnimation> EggTween;

    /// What a tap does (also the engine's pointer-down on the egg's collider).
    void Tap();
    void OnPointerDown() override { Tap(); }

    static void Bind(engine::TypeBuilder<EggTap>& t);

protected:
    void OnFirstFrame() override;
    /// A game controller has no pointer: its Fire button (B, or the right trigger) taps the egg
    /// while the hatching bar is up.
    void OnFrame() override;

private:
    bool m_triggerHeld = false;
};

} // namespace game
