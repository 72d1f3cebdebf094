/*
 * Samples keyed curves and gradients by linear interpolation between neighbouring keys, holding
 * the end values outside their range.
 */
#include "engine/render/Curves.h"

namespace engine::render {

namespace {

/// Index of the key segment holding `time` and how far along it `time` is; keys non-empty.
template <class Key> std::pair<size_t, float> Locate(const std::vector<Key>& keys, float time) {
    if (time <= keys.front().time)
        return {0, 0.0f};
    // Takes the first segment ending after `time`, so keys must be in ascending order. Keys at 0
    // and 2 with time 0.5 give {0, 0.25}.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (time < keys[i + 1].time) {
            const float span = keys[i + 1].time - keys[i].time;
            return {i, span > 0.0f ? (time - keys[i].time) / span : 0.0f};
        }
    return {keys.size() - 1, 0.0f};
}

} // namespace

float Curve::Evaluate(float time) const {
    // Without keys the result is 1, which leaves a multiplied value unchanged.
    if (keys.empty())
        return 1.0f;
    const auto [i, t] = Locate(keys, time);
    if (i + 1 >= keys.size())
        return keys[i].value;
    return math::LerpUnclamped(keys[i].value, keys[i + 1].value, t);
}

Color Gradient::Evaluate(float time) const {
    if (keys.empty())
        return Color::k_White;
    const auto [i, t] = Locate(keys, time);
    if (i + 1 >= keys.size())
        return keys[i].color;
    return math::LerpUnclamped(keys[i].color, keys[i + 1].color, t);
}

} // namespace engine::render
