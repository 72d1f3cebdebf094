#pragma once

#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"
#include "game/core/Singletons.h"
#include "game/missions/MissionUI.h"

namespace game {

/// Fade direction; the value is also the target opacity.
enum class FadingMode { FadeOut = 0, FadeIn = 1 };

/// The full-screen black fader. At most one fade runs at a time; a new one starts over.
class Fading : public MissionFader {
public:
    static Fading* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::ui::CanvasGroup> Fader; ///< full-screen black overlay; its alpha is the fade
    bool FadeOutOnLoad = false;
    engine::Event<> OnFadeEnd;

    /// Stops the running fade, then: block input, jump to the start opacity, hold `wait`
    /// seconds, move to the target at `Speed` per second, unblock and fire OnFadeEnd.
    void DoFading(FadingMode Mode, float Speed, float wait);
    /// A fade-out from black with the default speed and hold.
    void DoFadingDo() override { DoFading(FadingMode::FadeOut, 1.0f, 1.0f); }
    void Init();

    static void Bind(engine::TypeBuilder<Fading>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    engine::Sequence Fade(FadingMode mode, float speed, float wait);
    engine::SequenceHandle m_fade;
    static inline LookedUpInstance<Fading> s_instance;
};

/// Lets designers trigger a fade on the scene's fader.
class FadeCall : public engine::Behaviour {
public:
    FadingMode Mode = FadingMode::FadeOut;
    float Speed = 1.0f;
    float wait = 1.0f;

    void Fade() {
        if (Fading* fading = Fading::Instance())
            fading->DoFading(Mode, Speed, wait);
    }

    static void Bind(engine::TypeBuilder<FadeCall>& t) {
        t.Field("Mode", &FadeCall::Mode)
            .Field("Speed", &FadeCall::Speed)
            .Field("wait", &FadeCall::wait)
            .Operation("Fade", &FadeCall::Fade);
    }
};

} // namespace game
