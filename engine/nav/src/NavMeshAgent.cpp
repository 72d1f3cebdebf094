#include "engine/nav/NavMeshAgent.h"

#include "NavMeshImpl.h"
#include "engine/core/GameObject.h"
#include "engine/core/ScratchStack.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/math/Quaternion.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>
#include <algorithm>
#include <cmath>

namespace engine::nav {

namespace {

/// Corners looked at per update: enough to measure the remaining distance of any route on the
/// island exactly; beyond them the straight line to the end is added.
constexpr int k_MaxCorners = 256;
/// A destination closer than this to the one already planned for keeps the route.
constexpr float k_SameDestination = 1e-3f;

// A function-local static exists from its first use, whatever order static objects start in. It
// has no lock, so enabling, disabling and updating must not overlap across threads.
std::vector<Ref<NavMeshAgent>>& Agents() {
    static std::vector<Ref<NavMeshAgent>> agents;
    return agents;
}

Vector3 Horizontal(const Vector3& v) {
    return Vector3(v.x, 0.0f, v.z);
}

} // namespace

struct NavMeshAgent::State {
    dtPathCorridor corridor;
    uint64_t meshSerial = 0; ///< the mesh the corridor refers to; 0 = not placed
    bool planned = false;    ///< a route to plannedDestination is in the corridor
    Vector3 plannedDestination{0.0f};
    float planAge = 0.0f; ///< seconds of updates since the route was searched for
    // Three floats per corner, so corner 2 starts at index 6. Each measure() call in Steer
    // overwrites these arrays.
    float cornerVerts[k_MaxCorners * 3] = {};
    unsigned char cornerFlags[k_MaxCorners] = {};
    dtPolyRef cornerPolys[k_MaxCorners] = {};
    int cornerCount = 0;

    State() { corridor.init(k_MaxPathPolys); }
};

NavMeshAgent::NavMeshAgent() : m_state(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::Bind(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("baseOffset", &NavMeshAgent::baseOffset)
        .Field("areaMask", &NavMeshAgent::areaMask)
        .Property<bool>("isStopped", [](NavMeshAgent& agent, bool stopped) { agent.SetStopped(stopped); })
        .Operation("Stop", &NavMeshAgent::Stop)
        .Operation("Resume", &NavMeshAgent::Resume)
        .Operation("ResetPath", &NavMeshAgent::ResetPath);
}

void RegisterNavTypes() {
    RegisterType<NavMeshAgent, Behaviour>("NavMeshAgent");
}

void NavMeshAgent::OnEnabled() {
    Agents().push_back(Ref<NavMeshAgent>(this));
    // Placed afresh where its Transform stands at the next update.
    m_state->meshSerial = 0;
}

void NavMeshAgent::OnDisabled() {
    auto& agents = Agents();
    // Also drops references whose object is gone. NavSystem::Update loops over a copy, so erasing
    // here during an update does not disturb it.
    std::erase_if(agents, [this](const Ref<NavMeshAgent>& a) { return a.Get() == this || !a; });
    ClearRoute();
    m_velocity = Vector3(0.0f);
    m_desiredVelocity = Vector3(0.0f);
}

bool NavMeshAgent::IsOnNavMesh() const {
    const NavMesh* mesh = NavMesh::Current();
    return mesh && m_state->meshSerial == mesh->Serial();
}

// Returns at once while the serial matches the current mesh; otherwise it searches for the nearest
// polygon within placeExtents. A failed search leaves the serial unmatched, so the next call
// searches again.
bool NavMeshAgent::EnsurePlaced() {
    NavMesh* mesh = NavMesh::Current();
    if (!mesh) {
        m_state->meshSerial = 0;
        return false;
    }
    if (m_state->meshSerial == mesh->Serial())
        return true;
    NavMesh::Impl& nav = mesh->GetImpl();
    const dtQueryFilter filter = MakeFilter(static_cast<uint32_t>(areaMask));
    const Vector3 pivot = GetTransform().Position();
    // The Transform stands baseOffset above the surface: a pivot at y 3 with an offset of 1
    // searches around y 2.
    const Vector3 feet = pivot - Vector3(0.0f, baseOffset, 0.0f);
    float nearest[3];
    const dtPolyRef ref = nav.Nearest(Ptr(feet), nav.placeExtents, filter, nearest);
    if (!ref) {
        // Update comes here each frame, so the flag limits the log to one line until a placement
        // succeeds.
        if (!m_warnedOffMesh)
            io::LogError("NavMeshAgent on '" + GetGameObject().GetName() + "' is not on the navigation mesh");
        m_warnedOffMesh = true;
        return false;
    }
    m_warnedOffMesh = false;
    m_state->corridor.reset(ref, nearest);
    m_state->meshSerial = mesh->Serial();
    m_state->planned = false;
    m_position = ToVector(nearest);
    // Recording the pivot keeps FollowTransform, later in the same update, from taking the snap to
    // the mesh for an outside move.
    m_lastTransformPosition = pivot;
    // A route planned on another mesh means nothing here: plan it again.
    if (m_hasPath)
        m_pathPending = true;
    return true;
}

// True means only that the agent is placed and the request stored. Whether the target can be
// reached shows in m_pathStatus once Plan has run.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!EnsurePlaced())
        return false;
    m_destination = target;
    m_pathPending = true;
    return true;
}

// Takes a point on the ground, not a pivot, and needs no earlier placement. When no polygon is
// near, it returns before changing the agent.
bool NavMeshAgent::Warp(const Vector3& position) {
    NavMesh* mesh = NavMesh::Current();
    if (!mesh)
        return false;
    NavMesh::Impl& nav = mesh->GetImpl();
    const dtQueryFilter filter = MakeFilter(static_cast<uint32_t>(areaMask));
    float nearest[3];
    const dtPolyRef ref = nav.Nearest(Ptr(position), nav.placeExtents, filter, nearest);
    if (!ref)
        return false;
    m_state->corridor.reset(ref, nearest);
    m_state->meshSerial = mesh->Serial();
    m_warnedOffMesh = false;
    ClearRoute();
    m_velocity = Vector3(0.0f);
    m_desiredVelocity = Vector3(0.0f);
    m_position = ToVector(nearest);
    Transform& transform = GetTransform();
    transform.SetPosition(m_position + Vector3(0.0f, baseOffset, 0.0f));
    // Read back instead of reusing the sum: FollowTransform compares exactly, so rounding inside
    // the Transform would look like a move.
    m_lastTransformPosition = transform.Position();
    return true;
}

void NavMeshAgent::ResetPath() {
    ClearRoute();
}

// Gives up the route but not the place: the corridor shrinks to its first polygon at the same
// position, and is left alone if it has none yet. Velocity stays, so after ResetPath Steer slows
// the agent down: from 3 at acceleration 6 it takes half a second.
void NavMeshAgent::ClearRoute() {
    m_hasPath = false;
    m_pathPending = false;
    m_pathStatus = PathStatus::Invalid;
    m_remainingDistance = math::k_Infinity;
    m_corners.clear();
    m_state->planned = false;
    m_state->cornerCount = 0;
    if (const dtPolyRef first = m_state->corridor.getFirstPoly())
        m_state->corridor.reset(first, m_state->corridor.getPos());
}

// Needs a successful EnsurePlaced first, since the current mesh is used without a null check.
void NavMeshAgent::FollowTransform() {
    const Vector3 pivot = GetTransform().Position();
    if (pivot == m_lastTransformPosition)
        return;
    m_lastTransformPosition = pivot;
    NavMesh::Impl& nav = NavMesh::Current()->GetImpl();
    const dtQueryFilter filter = MakeFilter(static_cast<uint32_t>(areaMask));
    const Vector3 wanted = pivot - Vector3(0.0f, baseOffset, 0.0f);
    m_state->corridor.movePosition(Ptr(wanted), nav.query.get(), &filter);
    Vector3 reached = ToVector(m_state->corridor.getPos());
    // Sliding along the surface stops at walls and after a short search: a Transform put far
    // away or beyond a wall is a jump, and the agent re-places itself there.
    const float tolerance = std::max(nav.info.agentRadius, 2.0f * nav.info.cellSize);
    // With radius 0.5 and cell size 0.3 the tolerance is 0.6: a Transform pushed 0.4 into a wall
    // stays where the slide ended, one 2 units off triggers a new search. Height is ignored.
    if (math::Distance(Horizontal(reached), Horizontal(wanted)) > tolerance) {
        float nearest[3];
        // With no polygon near the wanted point, the agent keeps the place where the slide ended.
        if (const dtPolyRef ref = nav.Nearest(Ptr(wanted), nav.placeExtents, filter, nearest)) {
            m_state->corridor.reset(ref, nearest);
            reached = ToVector(nearest);
            m_state->planned = false;
            if (m_hasPath)
                m_pathPending = true;
        }
    }
    m_position = reached;
}

void NavMeshAgent::Plan() {
    if (!m_pathPending)
        return;
    m_pathPending = false;
    NavMesh::Impl& nav = NavMesh::Current()->GetImpl();
    const dtQueryFilter filter = MakeFilter(static_cast<uint32_t>(areaMask));
    // A destination set again every step to the same point keeps its route: the corridor
    // already follows the agent, and replanning an unreachable target is the costly case.
    if (m_state->planned && m_hasPath &&
        m_state->corridor.isValid(k_MaxPathPolys, nav.query.get(), &filter)) {
        const float moved = math::Distance(m_state->plannedDestination, m_destination);
        if (moved < k_SameDestination)
            return;
        // A target that walks along (the one a follower follows) moves the end of the route over
        // the mesh, a short move inside the corridor's last polygons; a search again only once it
        // went far or the route has aged, so the route never drifts far from the best one.
        if (moved < k_ReplanDistance && m_state->planAge < k_StaleSeconds &&
            m_pathStatus == PathStatus::Complete &&
            m_state->corridor.moveTargetPosition(Ptr(m_destination), nav.query.get(), &filter))
            return;
    }

    thread_local std::vector<dtPolyRef> t_polys; // kept for its storage
    std::vector<dtPolyRef>& polys = t_polys;
    float start[3], end[3];
    ++m_routesSearched;
    m_state->planAge = 0.0f;
    const PathStatus status = nav.PlanRoute(Ptr(m_position), Ptr(m_destination), filter, polys, start, end);
    if (status == PathStatus::Invalid) {
        ClearRoute();
        return;
    }
    m_state->corridor.reset(polys.front(), start);
    m_state->corridor.setCorridor(end, polys.data(), static_cast<int>(polys.size()));
    m_state->planned = true;
    m_state->plannedDestination = m_destination;
    m_position = ToVector(start);
    m_hasPath = true;
    m_pathStatus = status;
}

void NavMeshAgent::Steer(float deltaTime) {
    NavMesh::Impl& nav = NavMesh::Current()->GetImpl();
    const dtQueryFilter filter = MakeFilter(static_cast<uint32_t>(areaMask));
    State& s = *m_state;

    // Corners from the agent's position to the end, and the distance along them.
    const auto measure = [&] {
        s.cornerCount = s.corridor.findCorners(s.cornerVerts, s.cornerFlags, s.cornerPolys, k_MaxCorners,
                                               nav.query.get(), &filter);
        Vector3 at = m_position;
        float length = 0.0f;
        // Entry 0 is the agent itself, so m_corners[1] matches corner 0 in the State arrays.
        m_corners.assign(1, m_position);
        for (int i = 0; i < s.cornerCount; ++i) {
            const Vector3 corner = ToVector(&s.cornerVerts[i * 3]);
            length += math::Distance(at, corner);
            m_corners.push_back(corner);
            at = corner;
        }
        // When the last corner is not the route's end, the straight line to the target is added:
        // corners totalling 40 with the target 5 further give 45. With no corners at all the
        // target becomes the one to steer for.
        if (s.cornerCount == 0 || !(s.cornerFlags[s.cornerCount - 1] & DT_STRAIGHTPATH_END)) {
            const Vector3 target = ToVector(s.corridor.getTarget());
            length += math::Distance(at, target);
            if (s.cornerCount == 0 && math::Distance(at, target) > 0.0f)
                m_corners.push_back(target);
        }
        return length;
    };

    float remaining = math::k_Infinity;
    Vector3 desired(0.0f);
    if (m_hasPath) {
        remaining = measure();
        if (s.cornerCount > 0) {
            // Cut the corner after next when it is in plain sight (after a push off the route,
            // for one); the corners then follow the shorter corridor.
            s.corridor.optimizePathVisibility(&s.cornerVerts[std::min(1, s.cornerCount - 1) * 3],
                                              30.0f * std::max(nav.info.agentRadius, nav.info.cellSize),
                                              nav.query.get(), &filter);
            remaining = measure();
        }
        if (!m_isStopped && remaining > stoppingDistance && m_corners.size() > 1) {
            Vector3 heading = Horizontal(m_corners[1] - m_position);
            // A corner right above, below or under the agent gives no horizontal direction, so the
            // one after it is used.
            if (math::Magnitude(heading) < 1e-4f && m_corners.size() > 2)
                heading = Horizontal(m_corners[2] - m_position);
            // Braking caps the speed at sqrt(2 * acceleration * distance), the fastest from which
            // the agent can still halt in time. At acceleration 8, with 1.5 remaining and a
            // stopping distance of 0.5, that is sqrt(16) = 4.
            float wanted = speed;
            if (autoBraking)
                wanted = std::min(
                    wanted, std::sqrt(2.0f * acceleration * std::max(0.0f, remaining - stoppingDistance)));
            desired = math::Normalized(heading) * wanted;
        }
    }
    m_desiredVelocity = desired;
    // Without elapsed time there is nothing to move, and the velocity below would divide by zero.
    if (deltaTime <= 0.0f) {
        m_remainingDistance = remaining;
        return;
    }

    Vector3 velocity = math::MoveTowards(Horizontal(m_velocity), desired, acceleration * deltaTime);
    Vector3 step = velocity * deltaTime;
    // Never run past the end of the route.
    if (m_hasPath && s.cornerCount > 0 && (s.cornerFlags[0] & DT_STRAIGHTPATH_END)) {
        // Applies only when the next corner is the end. With 0.1 left and a step of 0.25 the step
        // is scaled by 0.4, and length is above zero whenever the division runs.
        const float toEnd = math::Magnitude(Horizontal(m_corners[1] - m_position));
        const float length = math::Magnitude(step);
        if (length > toEnd)
            step *= toEnd / length;
    }
    const Vector3 from = m_position;
    if (math::Magnitude(step) > 0.0f) {
        s.corridor.movePosition(Ptr(from + step), nav.query.get(), &filter);
        m_position = ToVector(s.corridor.getPos());
    }
    // Taken from the distance really covered, so an agent held by a wall loses its speed and
    // accelerates again from there. The corridor may have changed height, which is why the next
    // step flattens this value first.
    m_velocity = (m_position - from) / deltaTime;
    m_remainingDistance = m_hasPath ? measure() : math::k_Infinity;

    // Facing follows the intended velocity, not the achieved one, so the agent keeps turning while
    // blocked. Near standstill there is no direction to face.
    if (updateRotation && math::Magnitude(velocity) > 1e-3f) {
        Transform& transform = GetTransform();
        const Quaternion facing = math::LookRotation(velocity);
        transform.SetRotation(math::RotateTowards(transform.Rotation(), facing, angularSpeed * deltaTime));
    }
}

void NavMeshAgent::Update(float deltaTime) {
    if (!EnsurePlaced()) {
        m_velocity = Vector3(0.0f);
        m_desiredVelocity = Vector3(0.0f);
        return;
    }
    FollowTransform();
    m_state->planAge += std::max(deltaTime, 0.0f);
    Plan();
    Steer(deltaTime);
    Transform& transform = GetTransform();
    if (updatePosition)
        transform.SetPosition(m_position + Vector3(0.0f, baseOffset, 0.0f));
    m_lastTransformPosition = transform.Position();
}

void NavSystem::Update(World& world, float deltaTime) {
    auto& agents = Agents();
    std::erase_if(agents, [](const Ref<NavMeshAgent>& a) { return !a; });
    // A copy: an agent's update may enable or disable others through the Transform hooks.
    thread_local ScratchStack<Ref<NavMeshAgent>> t_running;
    const auto running = t_running.Borrow();
    running->assign(agents.begin(), agents.end());
    for (const Ref<NavMeshAgent>& ref : *running) {
        NavMeshAgent* agent = ref.Get();
        // Checked just before each update because an earlier agent may have disabled this one, and
        // because the list is shared between worlds. Agents enabled during the loop wait for the
        // next call.
        if (!agent || !agent->IsActiveAndEnabled() || &agent->GetGameObject().GetWorld() != &world)
            continue;
        agent->Update(deltaTime);
    }
}

} // namespace engine::nav
