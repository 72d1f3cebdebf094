#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace engine::math {

/// Smallest positive float (a denormal). Use it to tell a value from exact zero, not as a
/// tolerance: for "close enough" use Approximately.
inline constexpr float k_Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float k_Pi = 3.14159265358979323846f;
inline constexpr float k_Deg2Rad = k_Pi / 180.0f; ///< multiply degrees by this to get radians
inline constexpr float k_Rad2Deg = 180.0f / k_Pi; ///< multiply radians by this to get degrees
inline constexpr float k_Infinity = std::numeric_limits<float>::infinity();

/// True when a and b differ by less than a millionth of the larger magnitude (or by a few
/// denormals near zero), the tolerance float arithmetic can be expected to keep.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), k_Epsilon * 8.0f);
}

/// value limited to [minValue, maxValue]. The type follows `value`, so Clamp(x, 0, 1) works
/// for a float x. When minValue > maxValue, values below minValue give minValue and all
/// others give maxValue.
template <typename T>
requires std::is_arithmetic_v<T>
constexpr T Clamp(T value, std::type_identity_t<T> minValue, std::type_identity_t<T> maxValue) {
    if (value < minValue)
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}

/// value limited to [0, 1].
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

/// a + (b - a) * t with t taken as is, so t outside [0, 1] extrapolates.
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

/// a at t <= 0, b at t >= 1, linear in between.
constexpr float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

/// Where value lies between a and b, in [0, 1] (0 when a == b).
constexpr float InverseLerp(float a, float b, float value) {
    if (a != b)
        return Clamp01((value - a) / (b - a));
    return 0.0f;
}

/// t wrapped into [0, length]: Repeat(3.5, 3) == 0.5, Repeat(-0.5, 3) == 2.5.
/// A length that is not positive gives 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f))
        return 0.0f;
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

/// t bounced between 0 and length: rises from 0 to length, falls back to 0, and so on.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

/// Shortest signed turn in degrees from `current` to `target`, in (-180, 180]:
/// DeltaAngle(350, 10) == 20, DeltaAngle(10, 350) == -20.
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

/// Lerp between two angles in degrees along the shortest turn; t is clamped to [0, 1]. The
/// result is not wrapped: LerpAngle(350, 10, 0.5) == 360.
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

/// 1 for zero and positive values, -1 for negative ones.
constexpr float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

/// current moved towards target by at most maxDelta, never past it. A negative maxDelta
/// moves away from target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}

/// Like MoveTowards for angles in degrees: turns the short way round and returns exactly
/// `target` once within maxDelta of it.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta)
        return target;
    return MoveTowards(current, current + delta, maxDelta);
}

/// from at t <= 0, to at t >= 1, easing in and out (zero slope at both ends) in between.
constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

namespace detail {
/// Decay factor of a critically damped spring over deltaTime (a cheap approximation of
/// exp(-omega * deltaTime)).
constexpr float SpringDecay(float omega, float deltaTime) {
    const float x = omega * deltaTime;
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}
} // namespace detail

/// One step of a critically damped spring from current towards target: reaches the target
/// in roughly smoothTime seconds without overshooting it. `currentVelocity` (units per second)
/// carries the spring's state from call to call: keep it with the value and start it at 0.
/// maxSpeed (units per second, k_Infinity for none) caps how fast the value may move;
/// deltaTime is the step in seconds. smoothTime is at least 0.0001. A step that would pass
/// the target lands on it and zeroes the velocity.
inline float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = detail::SpringDecay(omega, deltaTime);
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float reachableTarget = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = reachableTarget + (change + temp) * decay;
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        currentVelocity = 0.0f;
    }
    return output;
}

/// SmoothDamp for an angle in degrees, taking the short way round. The result is not wrapped.
inline float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed,
                      deltaTime);
}

} // namespace engine::math
