#pragma once

#include "engine/events/Event.h"
#include "engine/math/Math.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine::anim {

using math::Quaternion;
using math::Vector3;

/// One key of a curve: a value at a time in seconds from the start of the clip.
template <class T> struct Keyframe {
    float time = 0.0f; ///< seconds
    T value{};
};

/// The keyed local pose of one bone. A channel (position, rotation, scale) that no clip of the
/// controller keys is never written; one keyed by other clips goes back to the bone's pose at
/// bind time wherever only clips without it play.
struct BoneCurve {
    /// Bone path below the animator's object ("Hips/Spine/Neck", child names as in
    /// Transform::Find). The empty path is the animator's object itself: its curves are never
    /// written to a bone, they are the clip's root motion.
    std::string path;
    std::vector<Keyframe<Vector3>> position;    ///< local position, linear between keys
    std::vector<Keyframe<Quaternion>> rotation; ///< local rotation, slerp between keys
    std::vector<Keyframe<Vector3>> scale;       ///< local scale, linear between keys
};

/// A named call made when playback crosses `time`: the bindable operation `function` of the
/// components on the animator's object, with `argument` (none, int, float or string).
struct AnimationEvent {
    float time = 0.0f; ///< seconds from the clip start, in [0, length]
    std::string function;
    Argument argument;
};

/// Keyframed bone motion with named events. Built by code (fill the curves, then Prepare) or
/// read from `content/animations/NAME.anim.json`.
///
/// File format: {"length": seconds (optional, defaults to the last key), "loop": bool,
///   "curves": [{"path": "Hips/Spine", "position": [[t, x, y, z], ...],
///               "rotation": [[t, x, y, z] (Euler degrees) or [t, x, y, z, w] (quaternion), ...],
///               "scale": [[t, x, y, z], ...]}],
///   "events": [{"time": t, "function": "Name", "int" | "float" | "string": value (optional)}]}
class AnimationClip {
public:
    std::string name;
    float length = 0.0f; ///< seconds; Prepare sets it from the keys when not positive
    bool loop = false;   ///< looping clips wrap; others hold their last pose
    std::vector<BoneCurve> curves;
    std::vector<AnimationEvent> events;

    /// The curve for `path`, added when missing (for clips built by code).
    BoneCurve& Curve(const std::string& path);
    /// The curve of the animator's own object (root motion), or null.
    const BoneCurve* RootCurve() const;

    /// Sorts keys and events by time and fixes the length (at least the last key's time, and
    /// 1/60 s when the clip has no keys at all). Call after building a clip by code.
    void Prepare();

    /// `time` in seconds mapped onto the clip: wrapped when looping, clamped otherwise.
    float LocalTime(float time) const;

    /// Curve values at clip time `t` (already local, see LocalTime). Empty curves give `fallback`.
    static Vector3 Sample(const std::vector<Keyframe<Vector3>>& keys, float t, const Vector3& fallback);
    static Quaternion Sample(const std::vector<Keyframe<Quaternion>>& keys, float t,
                             const Quaternion& fallback);

    /// Motion of the root between clip times `from` and `to` (seconds, not wrapped; `to` may be
    /// smaller than `from` when playing backwards), counting every loop in between. The position
    /// is expressed in the root's own frame at `from`, the rotation is the turn relative to it.
    void RootMotion(float from, float to, Vector3& deltaPosition, Quaternion& deltaRotation) const;

    /// Events crossed when playback goes from clip time `from` to `to` (seconds, not wrapped),
    /// counting loops: going forward, each event whose time lies in [from, to); going backwards,
    /// in (to, from]. An event is crossed once per pass, so once per loop of a looping clip.
    void EventsCrossed(float from, float to, std::vector<const AnimationEvent*>& out) const;

    /// Reads a clip file's JSON. Each problem becomes one line "FILE: where: what" in `errors`;
    /// the clip is still returned with the parts that were readable, or null when nothing was.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& document, std::string clipName,
                                                   const std::string& file, std::vector<std::string>& errors);
};

} // namespace engine::anim
