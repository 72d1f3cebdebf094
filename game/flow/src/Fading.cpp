/*
 * Fades a canvas group towards a target alpha over several frames, then raises OnFadeEnd. Init
 * starts the opening fade either on the first frame or, with InitFromGameManager set, through the
 * hub's init. Raycasts are blocked from the start of a fade until it ends.
 */
#include "game/flow/Fading.h"

#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/core/UpdateOptimizer.h"

namespace game {

void Fading::Bind(engine::TypeBuilder<Fading>& t) {
    t.Field("InitFromGameManager", &Fading::InitFromGameManager)
        .Field("Fader", &Fading::Fader)
        .Field("FadeOutOnLoad", &Fading::FadeOutOnLoad)
        .Field("OnFadeEnd", &Fading::OnFadeEnd)
        .Operation("DoFadingDo", &Fading::DoFadingDo)
        .Operation("Init", &Fading::Init);
}

void Fading::OnCreated() {
    s_instance.Record(this);
    RecordMissionFader();
    if (InitFromGameManager)
        JoinHubInit(this);
}

void Fading::OnFirstFrame() {
    if (!InitFromGameManager)
        Init();
}

void Fading::Init() {
    if (FadeOutOnLoad)
        DoFading(FadingMode::FadeOut, 1.0f, 1.0f);
}

void Fading::DoFading(FadingMode Mode, float Speed, float wait) {
    // Stopping the earlier fade first keeps two sequences from pulling the same alpha in different
    // directions.
    engine::StopSequence(m_fade);
    m_fade = engine::StartSequence(this, Fade(Mode, Speed, wait));
}

engine::Sequence Fading::Fade(FadingMode mode, float speed, float wait) {
    // The numeric value of the enum is the target alpha, so renumbering FadingMode changes where
    // fades end.
    const float target = static_cast<float>(mode);
    if (engine::ui::CanvasGroup* fader = Fader.Get()) {
        fader->blocksRaycasts = true;
        fader->alpha = mode == FadingMode::FadeOut ? 1.0f : 0.0f;
        fader->GetGameObject().SetActive(true);
    }
    co_await engine::Seconds(wait);
    for (;;) {
        // The fader is fetched again after each suspension, since it may have gone in the
        // meantime.
        engine::ui::CanvasGroup* fader = Fader.Get();
        if (!fader || engine::math::Approximately(fader->alpha, target))
            break;
        fader->alpha = engine::math::MoveTowards(fader->alpha, target, speed * engine::Time::DeltaTime());
        co_await engine::NextFrame();
    }
    if (engine::ui::CanvasGroup* fader = Fader.Get()) {
        fader->alpha = target;
        fader->blocksRaycasts = false;
    }
    OnFadeEnd.Invoke();
}

} // namespace game
