/*
 * Keeps frame and physics time, and makes the newest Clock the one that Current returns.
 * BeginFrame adds scaled time to an accumulator, and TakePhysicsSteps takes whole steps out of it.
 * What remains is the fraction PhysicsStepShare reports.
 */
#include "engine/time/Clock.h"

#include "engine/core/Assert.h"

namespace engine {

namespace {
Clock* g_clock = nullptr;
}

Clock::Clock() : m_previous(g_clock) {
    g_clock = this;
}

Clock::~Clock() {
    if (g_clock == this)
        g_clock = m_previous;
}

Clock& Clock::Current() {
    VEL_ASSERT(g_clock, "no Clock exists: the runtime or a test fixture owns one");
    return *g_clock;
}

void Clock::BeginFrame(float unscaledDelta) {
    ++m_frame;
    m_unscaledDelta = unscaledDelta;
    m_delta = unscaledDelta * m_timeScale;
    m_unscaledTime += unscaledDelta;
    m_time += m_delta;
    m_accumulator += m_delta;
}

int Clock::TakePhysicsSteps(int maxSteps) {
    int steps = 0;
    // A small tolerance keeps 0.02 s frames from drifting into a missing step by rounding.
    while (m_accumulator + 1e-7 >= m_fixedDelta && steps < maxSteps) {
        m_accumulator -= m_fixedDelta;
        ++steps;
    }
    // With maxSteps 3 and 0.1 s gathered, three steps leave about 0.04 s, more than one step, so
    // it is cleared; a rest of 0.01 s would carry over.
    if (steps == maxSteps && m_accumulator > m_fixedDelta)
        m_accumulator = 0.0; // too far behind: drop the backlog instead of spiralling
    return steps;
}

float Clock::PhysicsStepShare() const {
    const double share = m_accumulator / m_fixedDelta;
    return share <= 0.0 ? 0.0f : share >= 1.0 ? 1.0f : static_cast<float>(share);
}

void Clock::BeginPhysicsStep() {
    m_inPhysicsStep = true;
    m_fixedTime += m_fixedDelta;
}

void Clock::EndPhysicsStep() {
    m_inPhysicsStep = false;
}

} // namespace engine
