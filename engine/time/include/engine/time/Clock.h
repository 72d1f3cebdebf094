#pragma once

#include <cstdint>

namespace engine {

/// Frame and physics-step clocks. Scaled time stops while the time scale is 0; unscaled and
/// real time always run. Main thread only.
class Clock {
public:
    Clock();
    ~Clock();

    static Clock& Current();

    /// Starts a frame that took `unscaledDelta` seconds of wall (or fixed) time.
    void BeginFrame(float unscaledDelta);
    /// Physics steps due this frame: whole 0.02 s slices of scaled time accumulated so far.
    int TakePhysicsSteps(int maxSteps);
    /// How far scaled time has gone past the last physics step, in steps (0 up to 1): the blend
    /// that interpolated bodies show in this frame.
    float PhysicsStepShare() const;
    void BeginPhysicsStep();
    void EndPhysicsStep();

    /// Scaled seconds of this frame (the physics step length inside a physics step).
    float DeltaTime() const { return m_inPhysicsStep ? m_fixedDelta : m_delta; }
    float UnscaledDeltaTime() const { return m_unscaledDelta; }
    /// Scaled seconds since start.
    double Time() const { return m_inPhysicsStep ? m_fixedTime : m_time; }
    double UnscaledTime() const { return m_unscaledTime; }
    float TimeScale() const { return m_timeScale; }
    /// Negative values are treated as 0.
    void SetTimeScale(float scale) { m_timeScale = scale < 0.0f ? 0.0f : scale; }
    float FixedDeltaTime() const { return m_fixedDelta; }
    int64_t FrameCount() const { return m_frame; }

private:
    Clock* m_previous = nullptr;
    float m_delta = 0.0f;
    float m_unscaledDelta = 0.0f;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    double m_fixedTime = 0.0;
    double m_accumulator = 0.0;
    float m_timeScale = 1.0f;
    float m_fixedDelta = 0.02f;
    int64_t m_frame = 0;
    bool m_inPhysicsStep = false;
};

/// Shorthands for game code over Clock::Current().
namespace Time {
inline float DeltaTime() {
    return Clock::Current().DeltaTime();
}
inline float UnscaledDeltaTime() {
    return Clock::Current().UnscaledDeltaTime();
}
inline float TimeSeconds() {
    return static_cast<float>(Clock::Current().Time());
}
inline float UnscaledTimeSeconds() {
    return static_cast<float>(Clock::Current().UnscaledTime());
}
inline float TimeScale() {
    return Clock::Current().TimeScale();
}
inline void SetTimeScale(float scale) {
    Clock::Current().SetTimeScale(scale);
}
inline float FixedDeltaTime() {
    return Clock::Current().FixedDeltaTime();
}
inline int64_t FrameCount() {
    return Clock::Current().FrameCount();
}
} // namespace Time

} // namespace engine
