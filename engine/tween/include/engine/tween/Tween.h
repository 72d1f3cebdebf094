#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

namespace engine::tween {

/// What a tween animates on its own object.
enum class TweenKind {
    Scale, ///< the transform's local scale, from -> to
    Move,  ///< the transform's local position, from -> to
    Fade,  ///< the alpha of the object's canvas group, from.x -> to.x
    Slide, ///< the anchored position of the object's RectTransform (a widget), from.xy -> to.xy
};

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack };

/// A designer-set tween, restarted or completed by id. It runs on scaled time, so a paused game
/// holds it; it plays on its own first frame when `autoPlay` is set.
class TweenAnimation : public Behaviour {
public:
    std::string id; ///< restart/complete key, e.g. "lvl", "OnSelect"
    TweenKind kind = TweenKind::Scale;
    math::Vector3 from{0.0f};
    math::Vector3 to{1.0f};
    float duration = 0.5f; ///< seconds
    float delay = 0.0f;    ///< seconds before it moves
    Ease ease = Ease::OutQuad;
    int loops = 1;     ///< plays this often; -1 loops for ever
    bool yoyo = false; ///< every second loop runs backwards
    bool autoPlay = false;

    /// Jumps to the start and plays from there.
    void Restart();
    /// Jumps to the end and stops.
    void Complete();
    bool IsPlaying() const { return m_playing; }

    /// Restarts every tween with this id on `root` and its children; returns how many.
    static int RestartById(GameObject& root, std::string_view id);
    /// Completes every tween with this id on `root` and its children; returns how many.
    static int CompleteById(GameObject& root, std::string_view id);

    static float Evaluate(Ease ease, float t);
    static void Bind(TypeBuilder<TweenAnimation>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Apply(float t);
    bool m_playing = false;
    float m_elapsed = 0.0f;
};

void RegisterTweenTypes();

} // namespace engine::tween
