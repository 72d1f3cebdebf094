#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Curves.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace engine::render {

template <class T> class EnabledList;

/// A number of particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;

    static void Bind(FieldsBuilder<ParticleBurst>& b) {
        b.Field("time", &ParticleBurst::time).Field("count", &ParticleBurst::count);
    }
};

/// Where new particles start and which way they fly.
enum class ParticleShape {
    Point,  ///< from the origin, in random directions
    Sphere, ///< from inside a sphere of `shapeRadius`, outwards
    Cone    ///< from a disc of `shapeRadius`, along +Z spread by `shapeAngle`
};

struct Particle {
    Vector3 position{0.0f}; ///< world space (or local, see simulateInWorldSpace)
    Vector3 velocity{0.0f}; ///< units per second
    float age = 0.0f;       ///< seconds since emission
    float lifetime = 1.0f;  ///< seconds it lives
    float startSize = 1.0f;
    Color startColor = Color::k_White;

    /// 0 at emission, 1 at death.
    float NormalizedAge() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
};

/// Simple CPU particles: continuous emission and bursts over a cycle of `duration` seconds,
/// ballistic motion with gravity, colour and size over life. Simulation runs in the per-frame
/// call with the frame's scaled time, with or without a window; only drawing needs one.
class ParticleSystem : public Behaviour {
public:
    bool playOnAwake = true;    ///< starts playing when first enabled
    bool looping = true;        ///< restarts the cycle instead of stopping after `duration`
    float duration = 5.0f;      ///< seconds per cycle
    float emissionRate = 10.0f; ///< particles per second while the cycle runs
    std::vector<ParticleBurst> bursts;
    float startLifetime = 5.0f; ///< seconds
    float startSpeed = 5.0f;    ///< units per second
    float startSize = 1.0f;     ///< world units across
    Color startColor = Color::k_White;
    /// Multiplies startColor over life when it has keys (time = normalised age).
    Gradient colorOverLifetime;
    /// Multiplies startSize over life when it has keys.
    Curve sizeOverLifetime;
    float gravityModifier = 0.0f; ///< times 9.81 units/s^2 downwards
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0.0f;         ///< units
    float shapeAngle = 25.0f;         ///< degrees, Cone only
    bool simulateInWorldSpace = true; ///< false: particles move with the object
    int maxParticles = 1000;
    uint32_t randomSeed = 1;

    void Play();
    /// Stops emitting; living particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    /// Stop() without clearing, for wired events (which pass no argument).
    void StopEmitting() { Stop(false); }
    void Clear() { m_particles.clear(); }
    /// Emits `count` particles now, playing or not.
    void Emit(int count);
    /// True between Play and Stop (or the end of a non-looping cycle).
    bool IsPlaying() const { return m_playing; }
    /// Playing, or particles still alive.
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    /// Seconds into the current cycle.
    float CycleTime() const { return m_time; }

    /// Advances emission and motion by `deltaTime` seconds (the per-frame call does this).
    void Simulate(float deltaTime);

    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    /// Where `p` is in world space.
    Vector3 WorldPositionOf(const Particle& p) const;

    static void Bind(TypeBuilder<ParticleSystem>& t);
    static const std::vector<ParticleSystem*>& Enabled();
    ~ParticleSystem() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    float NextRandom(); // 0..1
    void EmitOne();

    std::vector<Particle> m_particles;
    float m_time = 0.0f;
    float m_emitDebt = 0.0f; // fractional particles owed by emissionRate
    uint32_t m_rng = 0;
    bool m_playing = false;
    bool m_awoken = false;
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

} // namespace engine::render
