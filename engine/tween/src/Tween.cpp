/*
 * Animates one property of an object from `from` to `to` over time. Restart rewinds and starts the
 * clock, OnFrame turns elapsed time into a position within the current loop, and Apply eases that
 * position and writes the result to the target. Complete stops playback and writes the final pose.
 * The ById calls walk an object tree and run the same Restart or Complete on matching tweens.
 */
#include "engine/tween/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Clock.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

namespace {
template <class F> int ForEachWithId(GameObject& root, std::string_view id, F&& f) {
    int count = 0;
    // A lambda cannot name itself, so it receives itself as `self` to recurse. A parent's tweens
    // are handled before those of its children.
    auto visit = [&](auto& self, GameObject& go) -> void {
        for (TweenAnimation* tween : go.GetComponents<TweenAnimation>())
            if (tween->id == id) {
                f(*tween);
                ++count;
            }
        for (Transform* child : go.GetTransform().Children())
            self(self, child->GetGameObject());
    };
    visit(visit, root);
    return count;
}
} // namespace

void TweenAnimation::Bind(TypeBuilder<TweenAnimation>& t) {
    t.Field("id", &TweenAnimation::id)
        .Field("kind", &TweenAnimation::kind)
        .Field("from", &TweenAnimation::from)
        .Field("to", &TweenAnimation::to)
        .Field("duration", &TweenAnimation::duration)
        .Field("delay", &TweenAnimation::delay)
        .Field("ease", &TweenAnimation::ease)
        .Field("loops", &TweenAnimation::loops)
        .Field("yoyo", &TweenAnimation::yoyo)
        .Field("autoPlay", &TweenAnimation::autoPlay)
        .Operation("Restart", &TweenAnimation::Restart)
        .Operation("Complete", &TweenAnimation::Complete);
}

float TweenAnimation::Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad:
        // Both halves meet at 0.5 when t is 0.5, so the curve has no jump.
        return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::OutBack: {
        constexpr float c1 = 1.70158f;
        constexpr float c3 = c1 + 1.0f;
        const float u = t - 1.0f;
        // This overshoots before settling: at t = 0.5, u is -0.5 and the result is about 1.088; at
        // t = 1 it is exactly 1.
        return 1.0f + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

void TweenAnimation::OnFirstFrame() {
    if (autoPlay)
        Restart();
}

void TweenAnimation::Restart() {
    m_elapsed = 0.0f;
    m_playing = true;
    // The start pose is written at once, so the object already shows it during the delay.
    Apply(0.0f);
}

void TweenAnimation::Complete() {
    m_playing = false;
    // An even number of yoyo loops ends on a backward pass, so with loops = 2 the tween rests at
    // `from`. Endless tweens, with negative loops, complete at `to`.
    const bool backwards = yoyo && loops > 0 && loops % 2 == 0;
    Apply(backwards ? 0.0f : 1.0f);
}

void TweenAnimation::OnFrame() {
    if (!m_playing)
        return;
    m_elapsed += Time::DeltaTime();
    // The lower bound keeps a zero or negative duration from dividing by zero.
    const float span = std::max(duration, 1e-4f);
    const float running = m_elapsed - delay;
    if (running < 0.0f)
        return;
    const float cycles = running / span;
    // A loops value of 0 counts as one play; a negative one never ends here.
    if (loops >= 0 && cycles >= static_cast<float>(std::max(loops, 1))) {
        Complete();
        return;
    }
    // With duration 0.5, delay 0.2 and 0.8 seconds elapsed, cycles is 1.2: loop 1, t = 0.2. Loop 1
    // is odd, so yoyo turns t into 0.8.
    const float cycle = std::floor(cycles);
    float t = cycles - cycle;
    if (yoyo && static_cast<long>(cycle) % 2 == 1)
        t = 1.0f - t;
    Apply(t);
}

void TweenAnimation::Apply(float t) {
    // Easing comes after the yoyo flip, so a backward pass retraces the forward curve. k may
    // exceed 1 with OutBack, which is why the fade clamps its alpha while the other kinds
    // overshoot.
    const float k = Evaluate(ease, t);
    const math::Vector3 value = from + (to - from) * k;
    Transform& transform = GetTransform();
    switch (kind) {
    case TweenKind::Scale:
        transform.SetLocalScale(value);
        break;
    case TweenKind::Move:
        transform.SetLocalPosition(value);
        break;
    case TweenKind::Fade:
        // Without a CanvasGroup, or a RectTransform for Slide, the tween still runs its time but
        // changes nothing.
        if (auto* group = GetComponent<ui::CanvasGroup>())
            group->alpha = std::clamp(value.x, 0.0f, 1.0f);
        break;
    case TweenKind::Slide:
        if (auto* rect = GetComponent<ui::RectTransform>())
            rect->anchoredPosition = math::Vector2(value.x, value.y);
        break;
    }
}

int TweenAnimation::RestartById(GameObject& root, std::string_view id) {
    return ForEachWithId(root, id, [](TweenAnimation& t) { t.Restart(); });
}

int TweenAnimation::CompleteById(GameObject& root, std::string_view id) {
    return ForEachWithId(root, id, [](TweenAnimation& t) { t.Complete(); });
}

void RegisterTweenTypes() {
    EnumNames<TweenKind>::Set("TweenKind", {{"Scale", TweenKind::Scale},
                                            {"Move", TweenKind::Move},
                                            {"Fade", TweenKind::Fade},
                                            {"Slide", TweenKind::Slide}});
    EnumNames<Ease>::Set("Ease", {{"Linear", Ease::Linear},
                                  {"InQuad", Ease::InQuad},
                                  {"OutQuad", Ease::OutQuad},
                                  {"InOutQuad", Ease::InOutQuad},
                                  {"OutBack", Ease::OutBack}});
    RegisterType<TweenAnimation, Behaviour>("TweenAnimation");
}

} // namespace engine::tween
