/*
 * Samples keyframed bone curves, measures root motion, collects the events passed in a stretch of
 * playback, and builds clips from parsed JSON. Loading fills the curves and events and ends in the
 * preparation step, which sorts them and settles the length; a clip filled by code needs that step
 * too, because sampling relies on time order and the looping code on a length above zero. Root
 * motion and event scans take unwrapped playback times, cut them into loops of the clip and run
 * backwards as well as forwards. File problems go into the caller's list while loading carries on
 * with whatever could be read.
 */
#include "engine/anim/AnimationClip.h"

#include "JsonCheck.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {

// A frame that spans more loops than this is a stall or a misuse; the rest of it is dropped
// rather than looping for a long time.
constexpr int k_MaxCyclesPerStep = 64;

// Index of the first key strictly later than `t`, by binary search, so the keys must be sorted. A
// key exactly at `t` counts as passed: for times 0, 1, 1, 2 and t = 1 the result is 3, and the
// later of the two keys at 1 is the one sampled.
template <class T> size_t KeyAfter(const std::vector<Keyframe<T>>& keys, float t) {
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const Keyframe<T>& key) { return time < key.time; });
    return static_cast<size_t>(it - keys.begin());
}

// Stable, because two keys at the same time make a jump and their given order decides which value
// holds before it and which after.
template <class T> void SortKeys(std::vector<Keyframe<T>>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

template <class T> float LastTime(const std::vector<Keyframe<T>>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

} // namespace

// Finds or adds the curve of a bone path. The reference points into `curves`, so do not hold it
// across a call that may add another curve.
BoneCurve& AnimationClip::Curve(const std::string& path) {
    for (BoneCurve& c : curves)
        if (c.path == path)
            return c;
    curves.push_back(BoneCurve{path, {}, {}, {}});
    return curves.back();
}

// The root's curve is the one with the empty path; null means the clip has no root motion.
const BoneCurve* AnimationClip::RootCurve() const {
    for (const BoneCurve& c : curves)
        if (c.path.empty())
            return &c;
    return nullptr;
}

// Run this again after changing keys or events. Repeating it does no harm, but the length never
// shrinks, even when late keys were removed.
void AnimationClip::Prepare() {
    float last = 0.0f;
    for (BoneCurve& c : curves) {
        SortKeys(c.position);
        SortKeys(c.rotation);
        SortKeys(c.scale);
        last = std::max({last, LastTime(c.position), LastTime(c.rotation), LastTime(c.scale)});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    if (!events.empty())
        last = std::max(last, events.back().time);
    // Written as a negation so that NaN counts as unset, like zero and negative lengths. A clip
    // whose keys all sit at time 0 gets a sixtieth of a second, which keeps later divisions by the
    // length valid.
    if (!(length > 0.0f))
        length = last > 0.0f ? last : 1.0f / 60.0f;
    // Extends a length that is too short: 1.0 with a last key at 1.5 becomes 1.5, so no key or
    // event lies beyond the end.
    length = std::max(length, last);
}

float AnimationClip::LocalTime(float time) const {
    if (loop)
        return math::Repeat(time, length);
    return math::Clamp(time, 0.0f, length);
}

namespace {
// The key pair around `t`, blended by `blend`; the first or last key outside them.
template <class T, class Blend>
T SampleKeys(const std::vector<Keyframe<T>>& keys, float t, const T& fallback, Blend blend) {
    // A channel without keys leaves the choice of value to the caller, for instance the bone's
    // rest value.
    if (keys.empty())
        return fallback;
    const size_t after = KeyAfter(keys, t);
    if (after == 0)
        return keys.front().value;
    if (after == keys.size())
        return keys.back().value;
    // With sorted keys a.time <= t < b.time holds here, so the span is positive. Keys at 1 and 3
    // sampled at 1.5 blend by 0.5 / 2 = 0.25.
    const auto& a = keys[after - 1];
    const auto& b = keys[after];
    const float span = b.time - a.time;
    return span > 0.0f ? blend(a.value, b.value, (t - a.time) / span) : b.value;
}
} // namespace

Vector3 AnimationClip::Sample(const std::vector<Keyframe<Vector3>>& keys, float t, const Vector3& fallback) {
    return SampleKeys(keys, t, fallback,
                      [](const Vector3& a, const Vector3& b, float k) { return math::Lerp(a, b, k); });
}

Quaternion AnimationClip::Sample(const std::vector<Keyframe<Quaternion>>& keys, float t,
                                 const Quaternion& fallback) {
    return SampleKeys(keys, t, fallback,
                      [](const Quaternion& a, const Quaternion& b, float k) { return math::Slerp(a, b, k); });
}

// Motion is expressed in the root's own frame at `from`. The outputs are reset first, so a clip
// without a root curve or a step of no time yields no motion rather than stale values.
void AnimationClip::RootMotion(float from, float to, Vector3& deltaPosition,
                               Quaternion& deltaRotation) const {
    deltaPosition = math::k_Zero;
    deltaRotation = math::k_Identity;
    const BoneCurve* root = RootCurve();
    if (!root || from == to || !(length > 0.0f))
        return;
    auto position = [&](float t) { return Sample(root->position, t, math::k_Zero); };
    auto rotation = [&](float t) { return Sample(root->rotation, t, math::k_Identity); };
    // Each piece of motion is measured in the root's frame at the start of that piece, then
    // turned by everything that came before it, so loops of a turning clip walk in a circle.
    auto segment = [&](float a, float b) {
        const Quaternion inverse = math::Inverse(rotation(a));
        // The position has to be added before the rotation is updated, since it needs the turn
        // gathered before this piece. If a loop walks 1 unit and turns 90 degrees, the second
        // loop's unit is added turned by 90 degrees.
        deltaPosition += deltaRotation * (inverse * (position(b) - position(a)));
        // Normalizing after every piece keeps rounding errors from building up over many loops.
        deltaRotation = math::Normalized(deltaRotation * inverse * rotation(b));
    };
    if (!loop) {
        // Time outside the clip adds no motion: with length 2, a step from 1.5 to 3 measures only
        // 1.5 to 2.
        segment(math::Clamp(from, 0.0f, length), math::Clamp(to, 0.0f, length));
        return;
    }
    // Double holds whole multiples of a float length exactly over any ordinary playback time, so
    // `a` lands right on a loop boundary and the next pass starts a new loop.
    const double len = length;
    double a = from;
    if (to > from) {
        // With length 2, a step from 1.5 to 4.5 gives the pieces 1.5 to 2, 0 to 2 and 0 to 0.5.
        // The jump from the last key back to the first is never measured as motion.
        for (int guard = 0; a < to && guard < k_MaxCyclesPerStep; ++guard) {
            const double start = std::floor(a / len) * len;
            const double b = std::min<double>(to, start + len);
            segment(static_cast<float>(a - start), static_cast<float>(b - start));
            a = b;
        }
    } else {
        for (int guard = 0; a > to && guard < k_MaxCyclesPerStep; ++guard) {
            // Rounding up and going one loop back makes a boundary count as the end of the earlier
            // loop; rounding down would give a piece of no length there and no progress. With
            // length 2, going from 2.5 to 1 gives 0.5 to 0, then 2 to 1.
            const double start = std::ceil(a / len) * len - len;
            const double b = std::max<double>(to, start);
            segment(static_cast<float>(a - start), static_cast<float>(b - start));
            a = b;
        }
    }
}

// Appends to `out` without clearing it. The pointers refer to the clip's own events, so they are
// good only while the clip lives and its events stay unchanged.
void AnimationClip::EventsCrossed(float from, float to, std::vector<const AnimationEvent*>& out) const {
    if (events.empty() || from == to || !(length > 0.0f))
        return;
    const bool forward = to > from;
    const double lo = forward ? from : to;
    const double hi = forward ? to : from;
    const double len = length;
    // A clip that does not loop keeps both cycles at 0, so event times are compared with the
    // playback time directly.
    double firstCycle = 0.0;
    double lastCycle = 0.0;
    if (loop) {
        firstCycle = std::floor(lo / len);
        lastCycle = std::min(std::floor(hi / len), firstCycle + k_MaxCyclesPerStep);
    }
    // The start of the step counts and its end does not, in either direction, so steps that follow
    // one another do not report an event twice. An event at 1.0 is left out by the step 0.5 to 1.0
    // and reported by 1.0 to 1.5.
    auto crossed = [&](double t) { return forward ? (lo <= t && t < hi) : (lo < t && t <= hi); };
    if (forward) {
        for (double k = firstCycle; k <= lastCycle; k += 1.0)
            for (const AnimationEvent& e : events)
                if (crossed(k * len + e.time))
                    out.push_back(&e);
    } else {
        // Loops and events are both walked in reverse, so `out` lists them in the order in which
        // backward playback meets them.
        for (double k = lastCycle; k >= firstCycle; k -= 1.0)
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (crossed(k * len + it->time))
                    out.push_back(&*it);
    }
}

// --- Clip files ------------------------------------------------------------------------------

namespace {

using detail::Json;
using detail::Problems;

/// Reads [[t, x, y, z], ...] (rotations also [t, x, y, z, w]); false after reporting a problem.
template <class T>
bool ReadKeys(const Json& list, std::vector<Keyframe<T>>& out, Problems& problems, const std::string& where) {
    if (!list.is_array()) {
        problems.Add(where, "expected a list of keys, got " + JsonTypeName(list));
        return false;
    }
    float previous = 0.0f;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& key = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        constexpr bool isRotation = std::is_same_v<T, Quaternion>;
        // Four numbers are a time and a vector or Euler angles; five are accepted for rotations
        // alone, as a time and a quaternion.
        const bool sizeOk = key.is_array() && (key.size() == 4 || (isRotation && key.size() == 5));
        if (!sizeOk || !std::all_of(key.begin(), key.end(), [](const Json& v) { return v.is_number(); })) {
            problems.Add(at, isRotation ? "a key is [time, x, y, z] in degrees or [time, x, y, z, w]"
                                        : "a key is [time, x, y, z]");
            return false;
        }
        float v[5] = {};
        for (size_t c = 0; c < key.size(); ++c)
            v[c] = key[c].get<float>();
        // Slots the key did not fill are still zero, so testing all five is harmless for the
        // shorter form.
        if (!std::all_of(std::begin(v), std::end(v), [](float f) { return std::isfinite(f); }) ||
            v[0] < 0.0f) {
            problems.Add(at, "key values must be finite and times not negative");
            return false;
        }
        // Equal times pass, since two keys at one time are how a curve jumps; only going back in
        // time is refused.
        if (i > 0 && v[0] < previous) {
            problems.Add(at, "keys must be in time order");
            return false;
        }
        previous = v[0];
        Keyframe<T> k;
        k.time = v[0];
        if constexpr (isRotation)
            k.value = key.size() == 5 ? math::Normalized(math::FromXYZW(v[1], v[2], v[3], v[4]))
                                      : math::Euler(v[1], v[2], v[3]);
        else
            k.value = Vector3(v[1], v[2], v[3]);
        out.push_back(k);
    }
    return true;
}

} // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& document, std::string clipName,
                                                       const std::string& file,
                                                       std::vector<std::string>& errors) {
    Problems problems(file, errors);
    if (!document.is_object()) {
        problems.Add("", "a clip file is an object with \"curves\"");
        return nullptr;
    }
    detail::UnknownKeys(document, {"length", "loop", "curves", "events"}, problems, "");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(clipName);
    // Zero stands for "not given". It is kept apart from the clip's length so that the checks at
    // the end compare with what the file said.
    float length = 0.0f;
    detail::ReadNumber(document, "length", length, problems, "");
    // A bad length is reported but does not stop loading; Prepare later replaces it with one taken
    // from the keys and events.
    if (document.contains("length") && !(length > 0.0f))
        problems.Add("", "\"length\" must be positive");
    detail::ReadBool(document, "loop", clip->loop, problems, "");

    if (const Json* curves = detail::ReadList(document, "curves", problems, "")) {
        for (size_t i = 0; i < curves->size(); ++i) {
            const Json& spec = (*curves)[i];
            std::string where = "curves[" + std::to_string(i) + "]";
            if (!spec.is_object() || !spec.contains("path") || !spec["path"].is_string()) {
                problems.Add(where, "a curve is an object with a \"path\" string");
                continue;
            }
            BoneCurve curve;
            curve.path = spec["path"].get<std::string>();
            where += " '" + curve.path + "'";
            detail::UnknownKeys(spec, {"path", "position", "rotation", "scale"}, problems, where);
            // The result is ignored on purpose of carrying on: the problem is already noted, and
            // keys read before the bad one stay in the curve.
            if (spec.contains("position"))
                ReadKeys(spec["position"], curve.position, problems, where + ".position");
            if (spec.contains("rotation"))
                ReadKeys(spec["rotation"], curve.rotation, problems, where + ".rotation");
            if (spec.contains("scale"))
                ReadKeys(spec["scale"], curve.scale, problems, where + ".scale");
            // The first curve of a path is kept. Lookups by path stop at the first match, so they
            // would never reach a second one.
            bool duplicate = false;
            for (const BoneCurve& c : clip->curves)
                duplicate = duplicate || c.path == curve.path;
            if (duplicate)
                problems.Add(where, "the path has a curve already");
            else
                clip->curves.push_back(std::move(curve));
        }
    }

    if (const Json* events = detail::ReadList(document, "events", problems, "")) {
        for (size_t i = 0; i < events->size(); ++i) {
            const Json& spec = (*events)[i];
            const std::string where = "events[" + std::to_string(i) + "]";
            if (!spec.is_object()) {
                problems.Add(where, "an event is an object with \"time\" and \"function\"");
                continue;
            }
            detail::UnknownKeys(spec, {"time", "function", "int", "float", "string"}, problems, where);
            AnimationEvent e;
            // Starts below zero so that a time left unset fails the range check below instead of
            // passing as 0.
            e.time = -1.0f;
            if (!detail::ReadNumber(spec, "time", e.time, problems, where) ||
                !detail::ReadString(spec, "function", e.function, problems, where))
                continue;
            if (e.time < 0.0f || e.function.empty()) {
                problems.Add(where, "an event needs a \"time\" of at least 0 and a \"function\" name");
                continue;
            }
            // Counts the argument fields present, including those of the wrong type, so giving two
            // is reported even when one is unusable.
            int arguments = 0;
            if (auto it = spec.find("int"); it != spec.end()) {
                ++arguments;
                // Compared at 64 bits, so 3000000000 is reported instead of wrapping to a negative
                // number.
                if (it->is_number_integer() && it->get<int64_t>() >= INT32_MIN &&
                    it->get<int64_t>() <= INT32_MAX)
                    e.argument = static_cast<int32_t>(it->get<int64_t>());
                else
                    problems.Add(where, "\"int\" must be a 32-bit integer");
            }
            if (auto it = spec.find("float"); it != spec.end()) {
                ++arguments;
                if (it->is_number())
                    e.argument = it->get<float>();
                else
                    problems.Add(where, "\"float\" must be a number");
            }
            if (auto it = spec.find("string"); it != spec.end()) {
                ++arguments;
                if (it->is_string())
                    e.argument = it->get<std::string>();
                else
                    problems.Add(where, "\"string\" must be a string");
            }
            if (arguments > 1) {
                problems.Add(where, "an event takes at most one of \"int\", \"float\" and \"string\"");
                // Without this the last field read would win. The event itself is kept and fires
                // without an argument.
                e.argument = std::monostate{};
            }
            clip->events.push_back(std::move(e));
        }
    }

    clip->length = length;
    float last = 0.0f;
    for (const BoneCurve& c : clip->curves)
        last = std::max({last, LastTime(c.position), LastTime(c.rotation), LastTime(c.scale)});
    // Must come before Prepare, which stretches the length over late keys and would hide the
    // mismatch. The small tolerance forgives rounding in written times.
    if (length > 0.0f && last > length + 1e-4f)
        problems.Add("", "keys run past the clip's \"length\"");
    for (const AnimationEvent& e : clip->events)
        if (length > 0.0f && e.time > length + 1e-4f)
            problems.Add("", "event '" + e.function + "' lies past the clip's \"length\"");
    clip->Prepare();
    return clip;
}

} // namespace engine::anim
