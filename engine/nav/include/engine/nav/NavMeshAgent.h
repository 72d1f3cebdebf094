#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/nav/NavMesh.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class World;
}

namespace engine::nav {

/// Moves its object's Transform over NavMesh::Current() towards a destination: plans a route,
/// steers along its corners with limited acceleration and stops within `stoppingDistance` of the
/// end. The height comes from the mesh surface (plus `baseOffset`). It moves only in
/// NavSystem::Update; everything it reports is as of the last update unless said otherwise.
///
/// Someone else may move the Transform between updates (physics, a character controller): the
/// agent then carries on from there, sliding along the mesh to the new point, or re-placing
/// itself when the point is beyond a wall.
class NavMeshAgent : public Behaviour {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;                          ///< top speed, units per second
    float angularSpeed = 120.0f;                 ///< turning speed, degrees per second
    float acceleration = 8.0f;                   ///< units per second squared, speeding up and braking
    float stoppingDistance = 0.0f;               ///< stops when this close to the end of the route, units
    bool autoBraking = true;                     ///< brakes so as to come to rest at the stopping distance
    bool updatePosition = true;                  ///< writes its position to the Transform
    bool updateRotation = true;                  ///< turns the Transform (about Y) to face where it moves
    float baseOffset = 0.0f;                     ///< height of the Transform's pivot above the mesh, units
    int areaMask = static_cast<int>(k_AllAreas); ///< areas the routes may cross, one bit per area

    /// Asks for a route to `target`. True when the request was taken: the agent is on the
    /// current mesh. The route is planned in the next NavSystem::Update; until then
    /// PathPending() is true.
    bool SetDestination(const Vector3& target);
    /// Moves the agent (and its Transform) to the mesh point nearest `position` at once and
    /// drops its route and velocity. False, changing nothing, when no mesh is near `position`.
    bool Warp(const Vector3& position);
    /// Halts along the route (braking at `acceleration`); the route is kept.
    void Stop() { m_isStopped = true; }
    /// Moves on along the route after Stop.
    void Resume() { m_isStopped = false; }
    void SetStopped(bool stopped) { m_isStopped = stopped; }
    /// Drops the route; the agent brakes to a halt.
    void ResetPath();

    /// The destination last asked for, as given.
    Vector3 Destination() const { return m_destination; }
    /// The velocity the agent wants this frame along its route, units per second (zero when
    /// stopped, arrived or without a route). Meant for controllers that move the body themselves.
    Vector3 DesiredVelocity() const { return m_desiredVelocity; }
    /// How fast it actually moved in the last update, units per second.
    Vector3 Velocity() const { return m_velocity; }
    /// True from SetDestination until the route is planned in the next update.
    bool PathPending() const { return m_pathPending; }
    /// Routes searched for on the mesh so far. A destination that moved less than
    /// k_ReplanDistance from where the route was searched for, within k_StaleSeconds of that
    /// search, moves the end of the complete route along the mesh instead.
    uint64_t RoutesSearched() const { return m_routesSearched; }
    static constexpr float k_ReplanDistance = 0.5f; ///< units
    static constexpr float k_StaleSeconds = 1.0f;   ///< seconds of the updates' time
    bool HasPath() const { return m_hasPath; }
    /// Distance left along the route, units; infinite while no route is known (none yet, pending).
    float RemainingDistance() const { return m_remainingDistance; }
    /// Status of the current route; Invalid without one.
    PathStatus GetPathStatus() const { return m_pathStatus; }
    bool IsStopped() const { return m_isStopped; }
    /// True while the agent stands on the current mesh.
    bool IsOnNavMesh() const;
    /// Where the agent stands on the mesh (without baseOffset); equals the Transform's position
    /// while updatePosition is set.
    Vector3 NextPosition() const { return m_position; }
    /// The upcoming corners of the route, from the agent's position to the route end, as of the
    /// last update.
    const std::vector<Vector3>& Corners() const { return m_corners; }

    static void Bind(TypeBuilder<NavMeshAgent>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    uint64_t m_routesSearched = 0;
    friend class NavSystem;
    struct State;

    void Update(float deltaTime);
    bool EnsurePlaced();
    void FollowTransform();
    void Plan();
    void Steer(float deltaTime);
    void ClearRoute();

    std::unique_ptr<State> m_state;
    Vector3 m_destination{0.0f};
    Vector3 m_desiredVelocity{0.0f};
    Vector3 m_velocity{0.0f};
    Vector3 m_position{0.0f};
    Vector3 m_lastTransformPosition{0.0f};
    std::vector<Vector3> m_corners;
    float m_remainingDistance = math::k_Infinity;
    PathStatus m_pathStatus = PathStatus::Invalid;
    bool m_pathPending = false;
    bool m_hasPath = false;
    bool m_isStopped = false;
    bool m_warnedOffMesh = false;
};

/// Runs the agents. The runtime calls Update once per frame, after the timed sequences resume
/// and before the animators update, so that routes asked for anywhere in the frame's physics
/// steps, per-frame calls or sequences are planned the same frame, and animation, IK and the
/// camera see where the agents stand.
class NavSystem {
public:
    /// Plans pending routes and moves every enabled agent of `world` by `deltaTime` seconds of
    /// scaled time (0 plans but moves nothing).
    static void Update(World& world, float deltaTime);
};

/// Registers the module's component types for scene files.
void RegisterNavTypes();

} // namespace engine::nav
