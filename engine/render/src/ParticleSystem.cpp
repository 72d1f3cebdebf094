/*
 * Simulates particles on the CPU, from birth to expiry, for the renderer to draw. Each frame
 * OnFrame passes the clock's delta to Simulate, which ages and moves the living particles, drops
 * the expired ones, then walks the emission cycle and creates new ones through EmitOne. Play and
 * Stop only switch that emission; Emit adds particles whether or not the system is playing.
 * Colour, size and world position are worked out on request from what a particle stored at birth.
 */
#include "engine/render/ParticleSystem.h"

#include "EnabledList.h"
#include "engine/core/Transform.h"
#include "engine/time/Clock.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

constexpr float k_Gravity = 9.81f; // units per second squared at gravityModifier 1

// A function-local static is built on first use, so the list does not depend on the initialisation
// order of other globals.
EnabledList<ParticleSystem>& Systems() {
    static EnabledList<ParticleSystem> list;
    return list;
}

} // namespace

float ParticleSystem::NextRandom() {
    // xorshift32: each system has its own stream, so particles never disturb (or depend on)
    // the game's random draws, and a system replays the same way from the same seed.
    m_rng ^= m_rng << 13;
    m_rng ^= m_rng >> 17;
    m_rng ^= m_rng << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Play() {
    if (m_playing)
        return;
    // Zero means not seeded yet; a system that is stopped and played again carries on its stream
    // instead of repeating it.
    if (m_rng == 0)
        m_rng = randomSeed * 2654435761u + 0x9E3779B9u;
    // Xorshift maps zero to zero, so a seed that mixes to zero is moved to 1.
    if (m_rng == 0)
        m_rng = 1;
    m_playing = true;
    m_time = 0.0f;
    m_emitDebt = 0.0f;
}

// Without clear, living particles keep moving and ageing, because Simulate consults m_playing only
// for emission.
void ParticleSystem::Stop(bool clear) {
    m_playing = false;
    if (clear)
        m_particles.clear();
}

void ParticleSystem::Emit(int count) {
    if (m_rng == 0)
        m_rng = randomSeed * 2654435761u + 0x9E3779B9u;
    for (int i = 0; i < count; ++i)
        EmitOne();
}

void ParticleSystem::EmitOne() {
    // At the cap a birth is dropped before any random draw, and Simulate has already taken it off
    // the debt, so it is not made up later.
    if (static_cast<int>(m_particles.size()) >= maxParticles)
        return;
    Vector3 position(0.0f);
    Vector3 direction(0.0f, 0.0f, 1.0f);
    switch (shape) {
    case ParticleShape::Point:
    case ParticleShape::Sphere: {
        // An even draw of z and of the angle around it spreads directions evenly over the sphere,
        // with no crowding at the poles.
        const float z = NextRandom() * 2.0f - 1.0f;
        const float phi = NextRandom() * 2.0f * math::k_Pi;
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        direction = Vector3(r * std::cos(phi), r * std::sin(phi), z);
        // The cube root fills the volume evenly: a draw of 0.125 gives half the radius, which
        // encloses an eighth of the ball.
        if (shape == ParticleShape::Sphere)
            position = direction * (shapeRadius * std::cbrt(NextRandom()));
        break;
    }
    case ParticleShape::Cone: {
        // shapeAngle is measured from the +z axis to the cone's side, so 30 opens the cone 60
        // degrees across.
        const float theta = NextRandom() * shapeAngle * math::k_Deg2Rad;
        const float phi = NextRandom() * 2.0f * math::k_Pi;
        direction =
            Vector3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        // The square root fills the base disc evenly: a draw of 0.25 gives half the radius, which
        // encloses a quarter of the area.
        const float r = shapeRadius * std::sqrt(NextRandom());
        const float psi = NextRandom() * 2.0f * math::k_Pi;
        position = Vector3(r * std::cos(psi), r * std::sin(psi), 0.0f);
        break;
    }
    }
    Particle p;
    p.position = position;
    p.velocity = direction * startSpeed;
    // World-space particles are converted once, at birth, so moving the transform later leaves
    // them behind. Local ones stay in the transform's frame and follow it.
    if (simulateInWorldSpace) {
        const Transform& t = GetTransform();
        p.position = t.TransformPoint(position);
        p.velocity = t.TransformDirection(p.velocity);
    }
    p.lifetime = startLifetime;
    p.startSize = startSize;
    p.startColor = startColor;
    m_particles.push_back(p);
}

void ParticleSystem::Simulate(float deltaTime) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(deltaTime > 0.0f))
        return;

    // Living particles move first, so that those born below start this frame at age 0.
    Vector3 gravity(0.0f, -k_Gravity * gravityModifier, 0.0f);
    // Gravity points down in the world, so local particles need it turned into their own frame.
    if (!simulateInWorldSpace)
        gravity = GetTransform().InverseTransformDirection(gravity);
    for (Particle& p : m_particles) {
        p.age += deltaTime;
        // Velocity changes before position, so a particle at rest already falls in its first step:
        // 0.1 s at modifier 1 gives -0.981 and moves it by -0.0981.
        p.velocity += gravity * deltaTime;
        p.position += p.velocity * deltaTime;
    }
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    float remaining = deltaTime;
    // One call may cross several cycles. With duration 1, m_time 0.75 and a delta of 0.5, a
    // looping system steps 0.25 to the end, wraps, and steps 0.25 into the next cycle.
    while (m_playing && remaining > 0.0f) {
        // The floor keeps a zero or negative duration from producing empty steps that would loop
        // forever.
        const float cycle = std::max(duration, 1e-3f);
        // The step that reaches the cycle's end lands on it exactly, so rounding can never
        // leave a sliver of cycle that a later step fails to cross.
        const bool reachesEnd = remaining >= cycle - m_time;
        const float step = reachesEnd ? cycle - m_time : remaining;
        const float from = m_time;
        const float to = reachesEnd ? cycle : m_time + step;
        // Bursts fire once in the half-open slice [from, to) of the cycle they fall into.
        for (const ParticleBurst& b : bursts)
            if (b.time >= from && b.time < to)
                Emit(b.count);
        // The fraction is carried over: at rate 10, a step of 0.25 owes 2.5, so two are born and
        // 0.5 waits; the next such step gives three.
        m_emitDebt += emissionRate * step;
        const int owed = static_cast<int>(m_emitDebt);
        m_emitDebt -= static_cast<float>(owed);
        for (int i = 0; i < owed; ++i)
            EmitOne();
        m_time = to;
        remaining = reachesEnd ? remaining - step : 0.0f;
        if (reachesEnd) {
            if (looping) {
                m_time = 0.0f;
            } else {
                m_time = cycle;
                // Ends the loop as well, discarding the rest of the delta.
                m_playing = false;
            }
        }
    }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    return p.startColor * colorOverLifetime.Evaluate(p.NormalizedAge());
}

float ParticleSystem::SizeOf(const Particle& p) const {
    return p.startSize * sizeOverLifetime.Evaluate(p.NormalizedAge());
}

Vector3 ParticleSystem::WorldPositionOf(const Particle& p) const {
    return simulateInWorldSpace ? p.position : GetTransform().TransformPoint(p.position);
}

void ParticleSystem::OnEnabled() {
    Systems().Add(this, m_enabledIndex);
    // playOnAwake acts on the first enabling only; later ones leave the playing state as it was.
    if (!m_awoken) {
        m_awoken = true;
        if (playOnAwake)
            Play();
    }
}

void ParticleSystem::OnDisabled() {
    Systems().Remove(m_enabledIndex);
}
ParticleSystem::~ParticleSystem() {
    Systems().Remove(m_enabledIndex);
}
const std::vector<ParticleSystem*>& ParticleSystem::Enabled() {
    return Systems().Items();
}

void ParticleSystem::OnFrame() {
    Simulate(Time::DeltaTime());
}

void ParticleSystem::Bind(TypeBuilder<ParticleSystem>& t) {
    // The bound name Stop leads to StopEmitting, not to the Stop that takes a clear flag.
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("simulateInWorldSpace", &ParticleSystem::simulateInWorldSpace)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::StopEmitting)
        .Operation("Clear", &ParticleSystem::Clear)
        .Operation("Emit", &ParticleSystem::Emit);
}

} // namespace engine::render
