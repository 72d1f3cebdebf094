/*
 * Drives one world's rig through a single entry point that runs at both phases of a frame: the
 * clock and finished shakes first, then target groups, then virtual cameras, then brains. That
 * order matters because each stage reads what the one before it wrote. Groups, cameras and brains
 * come from lists shared by all worlds, so each walk filters by world and by enabled state. Shakes
 * live in the system itself: they are stamped with its clock when added, and their sum is worked
 * out afresh from that clock at each query, so a query changes nothing.
 */
#include "engine/rig/CameraRigSystem.h"

#include "RigInternal.h"
#include "engine/core/ScratchStack.h"
#include "engine/core/World.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/rig/ImpulseSource.h"

#include <algorithm>
#include <cmath>

namespace engine::rig {

namespace {

// Head of a chain linked through m_previous: a new system puts itself in front, and destroying the
// front one brings back the system before it.
CameraRigSystem* g_current = nullptr;

bool InWorld(const Component& c, const World& world) {
    return &c.GetGameObject().GetWorld() == &world;
}

// The brain whose update method decides when the virtual cameras update: the first enabled one.
CameraBrain* PrimaryBrain(const World& world) {
    for (const Ref<CameraBrain>& ref : detail::Brains())
        if (CameraBrain* b = ref.Get(); b && b->IsActiveAndEnabled() && InWorld(*b, world))
            return b;
    return nullptr;
}

// Lists copied before the calls that walk them (the calls may enable or disable others through
// their objects), kept for their storage.
thread_local ScratchStack<VirtualCameraBase*> t_cameraLists;
thread_local ScratchStack<Ref<TargetGroup>> t_groupLists;
thread_local ScratchStack<Ref<CameraBrain>> t_brainLists;

// Live cameras of `world` into `live`.
void LiveCameras(const World& world, std::vector<VirtualCameraBase*>& live) {
    // Entries whose object is gone are dropped from the shared list here. Results are appended, so
    // whatever `live` already holds stays in it.
    auto& cameras = detail::Cameras();
    std::erase_if(cameras, [](const Ref<VirtualCameraBase>& r) { return !r; });
    for (const Ref<VirtualCameraBase>& ref : cameras)
        if (VirtualCameraBase* c = ref.Get(); c && c->IsActiveAndEnabled() && InWorld(*c, world))
            live.push_back(c);
}

// The follow target wins over the look-at target; the result is null when neither is set.
const Transform* TrackedTarget(const VirtualCameraBase& c) {
    if (const Transform* t = c.follow.Get())
        return t;
    return c.lookAt.Get();
}

// Envelope of a shake: a smooth rise, a hold, a smooth fall to exactly 0.
float Envelope(const ImpulseEvent& e, float t) {
    // With the default times (attack 0, sustain 0.2, decay 0.7) a shake is at full strength until
    // 0.2 s; at 0.55 s u is 1 - 0.35 / 0.7 = 0.5, giving 0.25. A stage of length 0 is never
    // entered, so its division by zero cannot happen.
    if (t < 0.0f)
        return 0.0f;
    if (t < e.attackTime)
        return math::SmoothStep(0.0f, 1.0f, t / e.attackTime);
    t -= e.attackTime;
    if (t < e.sustainTime)
        return 1.0f;
    t -= e.sustainTime;
    if (t < e.decayTime) {
        const float u = 1.0f - t / e.decayTime;
        return u * u;
    }
    return 0.0f;
}

// The moment from which Envelope returns 0, so Update can drop a shake at this age without a
// visible jump.
float Duration(const ImpulseEvent& e) {
    return e.attackTime + e.sustainTime + e.decayTime;
}

// Share of a shake's strength left at `distance`: with radius 100 and dissipation 100, a listener
// at 150 is halfway through the fade and gets 0.5. Without a positive dissipation distance the
// radius is a hard edge, which also keeps the division below valid.
float Reach(const ImpulseEvent& e, float distance) {
    if (distance <= e.impactRadius)
        return 1.0f;
    if (!(e.dissipationDistance > 0.0f))
        return 0.0f;
    return 1.0f - math::SmoothStep(0.0f, 1.0f, (distance - e.impactRadius) / e.dissipationDistance);
}

} // namespace

namespace detail {

void UpdateAllCameras(const World& world, const Vector3& worldUp, float deltaTime) {
    const auto live = t_cameraLists.Borrow();
    LiveCameras(world, *live);
    // Enabled state is tested again because an earlier camera's update may have disabled a later
    // one since the list was gathered.
    for (VirtualCameraBase* c : *live)
        if (c->IsActiveAndEnabled())
            c->UpdateCameraState(worldUp, deltaTime);
}

} // namespace detail

CameraRigSystem::CameraRigSystem() : m_previous(g_current) {
    g_current = this;
}

CameraRigSystem::~CameraRigSystem() {
    if (g_current == this)
        g_current = m_previous;
}

CameraRigSystem* CameraRigSystem::CurrentOrNull() {
    return g_current;
}

void CameraRigSystem::Update(World& world, float deltaTime, UpdatePhase phase) {
    // The clock moves in this phase alone, so several physics steps in one frame do not speed
    // shakes up. A negative deltaTime cannot turn the clock back, though m_lastFrameDelta keeps
    // the value as given.
    if (phase == UpdatePhase::LateUpdate) {
        m_time += std::max(deltaTime, 0.0f);
        m_lastFrameDelta = deltaTime;
        std::erase_if(m_impulses,
                      [this](const ImpulseEvent& e) { return m_time - e.startTime >= Duration(e); });
    }

    // Groups first: the cameras that follow them read their centres.
    auto& groups = detail::Groups();
    std::erase_if(groups, [](const Ref<TargetGroup>& r) { return !r; });
    const auto groupList = t_groupLists.Borrow();
    groupList->assign(groups.begin(), groups.end());
    for (const Ref<TargetGroup>& ref : *groupList)
        if (TargetGroup* g = ref.Get(); g && g->IsActiveAndEnabled() && InWorld(*g, world))
            g->DoUpdate();

    // One brain sets the timing and the up vector for every camera of the world, even when other
    // brains use another method. With a FixedUpdate primary and a second LateUpdate brain, cameras
    // move after physics and the second brain still runs late.
    CameraBrain* primary = PrimaryBrain(world);
    const UpdateMethod method = primary ? primary->updateMethod : UpdateMethod::LateUpdate;
    const Vector3 up = primary ? primary->WorldUp() : k_DefaultWorldUp;
    const bool fixedPhase = phase == UpdatePhase::FixedUpdate;
    switch (method) {
    case UpdateMethod::FixedUpdate:
        if (fixedPhase)
            detail::UpdateAllCameras(world, up, deltaTime);
        break;
    case UpdateMethod::LateUpdate:
        if (!fixedPhase)
            detail::UpdateAllCameras(world, up, deltaTime);
        break;
    case UpdateMethod::SmartUpdate: {
        // A camera goes with its target: updated after the physics steps while the target moves
        // there (a body the simulation drives), else once per frame after animation.
        const auto live = t_cameraLists.Borrow();
        LiveCameras(world, *live);
        for (VirtualCameraBase* c : *live) {
            if (!c->IsActiveAndEnabled())
                continue;
            const Transform* target = TrackedTarget(*c);
            // A first look has no earlier position to compare with, so it counts as not moved.
            const bool moved = target && c->m_smartTrackedValid && target->Position() != c->m_smartTracked;
            // The baseline is renewed in both phases. If physics takes the target from x = 1.0 to
            // 1.2, the fixed phase sees the move and updates the camera; the late phase then finds
            // 1.2 unchanged and skips it, so one frame's move is not applied twice.
            if (target) {
                c->m_smartTracked = target->Position();
                c->m_smartTrackedValid = true;
            } else {
                c->m_smartTrackedValid = false;
            }
            if (fixedPhase) {
                if (moved)
                    c->m_smartFixed = true;
                if (c->m_smartFixed && moved)
                    c->UpdateCameraState(up, deltaTime);
            } else {
                // A move first seen here came after the physics steps, from animation for example,
                // so the camera returns to per-frame updates. A camera without a target has
                // nothing to follow in physics and belongs here too.
                if (moved || !target)
                    c->m_smartFixed = false;
                if (!c->m_smartFixed)
                    c->UpdateCameraState(up, deltaTime);
            }
        }
        break;
    }
    case UpdateMethod::ManualUpdate:
        break;
    }

    const auto brains = t_brainLists.Borrow();
    brains->assign(detail::Brains().begin(), detail::Brains().end());
    for (const Ref<CameraBrain>& ref : *brains) {
        CameraBrain* b = ref.Get();
        if (!b || !b->IsActiveAndEnabled() || !InWorld(*b, world))
            continue;
        // A ManualUpdate brain matches neither flag, so this loop passes it over in both phases.
        const bool runsFixed = b->updateMethod == UpdateMethod::FixedUpdate;
        const bool runsLate =
            b->updateMethod == UpdateMethod::LateUpdate || b->updateMethod == UpdateMethod::SmartUpdate;
        if ((fixedPhase && runsFixed) || (!fixedPhase && runsLate))
            b->UpdateBrain(deltaTime);
    }
}

void CameraRigSystem::UpdateManually(CameraBrain& brain, float deltaTime) {
    brain.ManualUpdate(deltaTime);
}

namespace {
// Shared by all rigs and read only when a shake is added, which is why later changes leave running
// shakes alone.
float g_shakeScale = 1.0f;
} // namespace

void CameraRigSystem::SetShakeScale(float scale) {
    // NaN or infinity falls back to full strength, since clamping would let NaN through into every
    // later shake.
    g_shakeScale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 1.0f) : 1.0f;
}

float CameraRigSystem::ShakeScale() {
    return g_shakeScale;
}

void CameraRigSystem::AddImpulse(ImpulseEvent impulse) {
    // At scale 0 the shake is still stored and counted until its time is up, but ImpulseAt skips
    // it because its strength is 0.
    impulse.amplitudeGain *= g_shakeScale;
    impulse.startTime = m_time;
    // Each shake gets its own phase so that two at once do not move in lockstep.
    impulse.seed = static_cast<float>(++m_impulseCount) * 1.618034f;
    m_impulses.push_back(impulse);
}

bool CameraRigSystem::ImpulseAt(const math::Vector3& position, const math::Quaternion& rotation,
                                int channelMask, math::Vector3& displacement,
                                math::Vector3& turnDegrees) const {
    displacement = math::Vector3(0.0f);
    turnDegrees = math::Vector3(0.0f);
    bool any = false;
    for (const ImpulseEvent& e : m_impulses) {
        if ((e.channelMask & channelMask) == 0)
            continue;
        // The subtraction is done in double and only the small difference is narrowed, so shakes
        // stay smooth after the clock has run for hours.
        const float t = static_cast<float>(m_time - e.startTime);
        const float strength =
            Envelope(e, t) * Reach(e, math::Distance(position, e.origin)) * e.amplitudeGain;
        const float speed = math::Magnitude(e.velocity);
        // A zero velocity has no direction, and dividing by its length below would spread NaN into
        // the view.
        if (!(strength > 0.0f) || !(speed > 0.0f))
            continue;
        // Mostly along the velocity, with weaker sideways noise at other frequencies so the shake
        // does not read as a straight bounce.
        const math::Vector3 along = e.velocity / speed;
        // The cross product needs a helper axis that is not parallel to `along`, so a nearly
        // vertical velocity, such as the default straight down, uses the right axis instead of up.
        // `side` and `other` then complete a perpendicular unit frame.
        const math::Vector3 side =
            math::Normalized(math::Cross(along, std::fabs(along.y) < 0.9f ? math::k_Up : math::k_Right));
        const math::Vector3 other = math::Cross(along, side);
        // Turns oscillations per second into radians per second for the sines below.
        const float w = 2.0f * math::k_Pi * e.frequency;
        const float n0 = std::sin(w * t + e.seed);
        const float n1 = std::sin(w * 1.37f * t + e.seed * 2.0f);
        const float n2 = std::sin(w * 0.71f * t + e.seed * 3.0f);
        const math::Vector3 d =
            (along * n0 + side * (0.35f * n1) + other * (0.35f * n2)) * (speed * strength);
        displacement += d;
        // The displacement is brought into the listener's own axes so the turn matches what it
        // sees: sideways motion turns it about y, vertical motion about x, and there is no roll. A
        // local x displacement of 0.5 with rotationGain 2 adds 1 degree about y.
        const math::Vector3 local = math::Inverse(rotation) * d;
        turnDegrees += math::Vector3(-local.y, local.x, 0.0f) * e.rotationGain;
        // Set as soon as a shake reaches the listener, even at an instant when its sines happen to
        // cancel out.
        any = true;
    }
    return any;
}

void RegisterRigTypes() {
    // These strings are the names scene files use, so changing one breaks files that hold it,
    // while the C++ enumerator beside it can be renamed freely.
    EnumNames<BlendStyle>::Set("BlendStyle", {{"Cut", BlendStyle::Cut},
                                              {"EaseInOut", BlendStyle::EaseInOut},
                                              {"EaseIn", BlendStyle::EaseIn},
                                              {"EaseOut", BlendStyle::EaseOut},
                                              {"Linear", BlendStyle::Linear},
                                              {"Custom", BlendStyle::Custom}});
    EnumNames<UpdateMethod>::Set("UpdateMethod", {{"FixedUpdate", UpdateMethod::FixedUpdate},
                                                  {"LateUpdate", UpdateMethod::LateUpdate},
                                                  {"SmartUpdate", UpdateMethod::SmartUpdate},
                                                  {"ManualUpdate", UpdateMethod::ManualUpdate}});
    EnumNames<BindingMode>::Set("BindingMode",
                                {{"LockToTargetWithWorldUp", BindingMode::LockToTargetWithWorldUp},
                                 {"LockToTarget", BindingMode::LockToTarget},
                                 {"WorldSpace", BindingMode::WorldSpace}});
    EnumNames<BodyMode>::Set("BodyMode", {{"DoNothing", BodyMode::DoNothing},
                                          {"Transposer", BodyMode::Transposer},
                                          {"HardLockToTarget", BodyMode::HardLockToTarget}});
    EnumNames<AimMode>::Set("AimMode", {{"DoNothing", AimMode::DoNothing},
                                        {"Composer", AimMode::Composer},
                                        {"HardLookAt", AimMode::HardLookAt}});
    EnumNames<OrbitStyle>::Set("OrbitStyle",
                               {{"ThreeRigs", OrbitStyle::ThreeRigs}, {"Sphere", OrbitStyle::Sphere}});
    EnumNames<TargetGroup::PositionMode>::Set("TargetGroupPositionMode",
                                              {{"GroupCenter", TargetGroup::PositionMode::GroupCenter},
                                               {"GroupAverage", TargetGroup::PositionMode::GroupAverage}});

    // The camera base is registered ahead of the two camera types that name it as their parent.
    RegisterType<VirtualCameraBase, Behaviour>("VirtualCameraBase");
    RegisterType<VirtualCamera, VirtualCameraBase>("VirtualCamera");
    RegisterType<FreeLookCamera, VirtualCameraBase>("FreeLookCamera");
    RegisterType<CameraBrain, Behaviour>("CameraBrain");
    RegisterType<TargetGroup, Behaviour>("TargetGroup");
    RegisterType<ImpulseSource, Behaviour>("ImpulseSource");
}

} // namespace engine::rig
