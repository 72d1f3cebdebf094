/*
 * Runs the egg minigame: taps on the egg fill a slider, and a full slider hatches the egg. EggTap
 * turns touches and pad presses into AddProgress calls; the slider's change listener, installed by
 * StartHatching, then runs ProgressChecker, which starts the Hatch sequence. StartHatching has to
 * come first, because it fetches the slider that AddProgress and ProgressChecker work on. Hatch
 * sets IsHatched on the egg, and from then on EggTap::Tap returns at once.
 */
#include "game/minigames/EggHatch.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "game/core/GameManager.h"
#include "game/missions/SoundCues.h"

#include <algorithm>

namespace game {

void EggHatch::Bind(engine::TypeBuilder<EggHatch>& t) {
    t.Field("Progress", &EggHatch::Progress)
        .Field("MaxProgress", &EggHatch::MaxProgress)
        .Field("eggTap", &EggHatch::eggTap)
        .Field("Objects", &EggHatch::Objects)
        .Field("Flash", &EggHatch::Flash)
        .Field("ForEgg", &EggHatch::ForEgg)
        .Field("ForDragon", &EggHatch::ForDragon)
        .Field("BabyDragon", &EggHatch::BabyDragon)
        .Field("timelineController", &EggHatch::timelineController)
        .Field("OnComplete", &EggHatch::OnComplete)
        .Operation("StartHatching", &EggHatch::StartHatching)
        .Operation("AddProgress", &EggHatch::AddProgress)
        .Operation("ProgressChecker", &EggHatch::ProgressChecker);
}

void EggHatch::OnFirstFrame() {
    UI = EggHud::Instance();
    if (GameManager* hub = GameManager::Instance(); hub && hub->Player)
        hub->Player->GetGameObject().SetActive(false);
}

// Can run again for a new round: the bar goes back to zero and its listener is replaced. The HUD
// is looked up again here in case it did not exist yet on the first frame. Without a bar the panel
// still shows, but taps fill nothing.
void EggHatch::StartHatching() {
    if (!UI)
        UI = EggHud::Instance();
    EggHud* hud = UI.Get();
    if (!hud)
        return;
    ProgressSlider = hud->HatchProgressBar();
    engine::ui::Slider* bar = ProgressSlider.Get();
    if (bar)
        bar->SetValue(0.0f);
    hud->ShowEggPanel(true);
    if (!bar)
        return;
    bar->SetMaxValue(MaxProgress);
    // Without this a second start would stack listeners, and one change of the bar would run
    // ProgressChecker twice.
    bar->onValueChanged.RemoveAllListeners();
    // The bar belongs to the HUD and may outlive this component, so the listener holds a Ref and
    // does nothing once the component is gone.
    const engine::Ref<EggHatch> self(this);
    bar->onValueChanged.AddListener([self](float) {
        if (EggHatch* game = self.Get())
            game->ProgressChecker();
    });
}

void EggHatch::AddProgress() {
    // A tap before the bar is prepared has nothing to fill.
    if (engine::ui::Slider* bar = ProgressSlider.Get()) {
        // The shell cracks as the bar passes each third.
        const auto third = [&](float value) {
            // With MaxProgress 10, a value of 3 gives 0 and a value of 4 gives 1, so the step from
            // 3 to 4 cracks the shell. The lower bound avoids a division by zero.
            return static_cast<int>(3.0f * value / std::max(MaxProgress, 1e-6f));
        };
        const int before = third(bar->Value());
        bar->SetValue(bar->Value() + Progress);
        if (third(bar->Value()) > before)
            SoundCues::Play("crack", eggTap ? &eggTap->GetGameObject() : nullptr);
    }
}

void EggHatch::ProgressChecker() {
    const engine::ui::Slider* bar = ProgressSlider.Get();
    if (!bar || bar->Value() < MaxProgress)
        return;
    // OnComplete fires right after the sequence is started and does not wait for its three
    // seconds.
    engine::StartSequence(this, Hatch());
    OnComplete.Invoke();
    engine::io::LogInfo("Complete");
}

engine::Sequence EggHatch::Hatch() {
    SoundCues::Play("hatch", eggTap ? &eggTap->GetGameObject() : nullptr);
    if (EggHud* hud = UI.Get())
        hud->ShowEggPanel(false);
    if (Flash) {
        Flash->GetGameObject().SetActive(true);
        engine::tween::TweenAnimation::RestartById(Flash->GetGameObject(), "flash");
    }
    if (EggTap* egg = eggTap.Get()) {
        egg->IsHatched = true;
        if (auto* animator = egg->GetComponent<engine::anim::Animator>())
            animator->SetBool("Hatch", true);
    }
    if (engine::anim::Animator* baby = BabyDragon.Get()) {
        baby->GetGameObject().SetActive(true);
        baby->SetBool("Exit", true);
    }
    if (ForEgg)
        ForEgg->FocusEnd();
    if (ForDragon)
        ForDragon->Focus();
    // Leaves the hatching in view before Objects is hidden and the timeline takes over.
    co_await engine::Seconds{3.0f};
    if (Objects)
        Objects->SetActive(false);
    if (timelineController)
        timelineController->Play();
}

void EggTap::Bind(engine::TypeBuilder<EggTap>& t) {
    t.Field("eggHatch", &EggTap::eggHatch)
        .Field("IsHatched", &EggTap::IsHatched)
        .Operation("Tap", &EggTap::Tap);
}

void EggTap::OnFirstFrame() {
    EggTween = GetComponent<engine::tween::TweenAnimation>();
}

void EggTap::OnFrame() {
    const auto* input = engine::input::Input::Current();
    const auto* controls = engine::input::TouchControls::Current();
    const EggHatch* game = eggHatch.Get();
    const EggHud* hud = game ? game->UI.Get() : nullptr;
    if (!input || !controls || !controls->GamepadEnabled() || !input->PadConnected() || !hud ||
        !hud->EggPanelShown())
        return;
    const bool trigger = input->GetPadAxis(engine::input::PadAxis::RightTrigger) > 0.5f;
    const auto fire = controls->PadButtons().ButtonFor(engine::input::Action::Fire);
    // The trigger is an axis, so its press is found by comparing with the last frame: held at 0.8
    // for ten frames it counts as one tap.
    if ((fire && input->GetPadButtonDown(*fire)) || (trigger && !m_triggerHeld))
        Tap();
    m_triggerHeld = trigger;
}

void EggTap::Tap() {
    if (IsHatched)
        return;
    if (EggTween)
        EggTween->Restart();
    SoundCues::Play("tap", &GetGameObject());
    if (eggHatch)
        eggHatch->AddProgress();
}

} // namespace game
