/*
 * Keeps process-wide lists of cameras, brains and groups, and gives each virtual camera its shared
 * life cycle. Enabling lists the camera and seeds its state from its transform; each update then
 * runs ComputeState and writes the resulting pose back to the transform. Disabling or destroying
 * takes it off the list.
 */
#include "RigInternal.h"

namespace engine::rig {

namespace detail {

std::vector<Ref<VirtualCameraBase>>& Cameras() {
    static std::vector<Ref<VirtualCameraBase>> list;
    return list;
}
std::vector<Ref<CameraBrain>>& Brains() {
    static std::vector<Ref<CameraBrain>> list;
    return list;
}
std::vector<Ref<TargetGroup>>& Groups() {
    static std::vector<Ref<TargetGroup>> list;
    return list;
}
// Counts up from 1, so a later call gets a higher number than any before it.
uint64_t NextQueueOrder() {
    static uint64_t next = 0;
    return ++next;
}

} // namespace detail

VirtualCameraBase::~VirtualCameraBase() {
    detail::Remove(detail::Cameras(), this);
}

void VirtualCameraBase::MoveToTopOfPrioritySubqueue() {
    m_queueOrder = detail::NextQueueOrder();
}

void VirtualCameraBase::UpdateCameraState(const Vector3& worldUp, float deltaTime) {
    const Transform& t = GetTransform();
    CameraState state;
    state.position = t.Position();
    state.rotation = t.Rotation();
    state.lens = lens;
    // The last argument is false on the first update after enabling and for a negative deltaTime,
    // such as -1; a deltaTime of 0 still counts as continuing.
    ComputeState(state, worldUp, deltaTime, m_previousStateIsValid && deltaTime >= 0.0f);
    m_state = state;
    // The next update starts from this computed pose, not from the one the transform had before.
    GetTransform().SetPositionAndRotation(state.position, state.rotation);
    m_previousStateIsValid = true;
}

bool VirtualCameraBase::IsLive() const {
    for (const Ref<CameraBrain>& brain : detail::Brains())
        if (brain && brain->IsActiveAndEnabled() && brain->IsLive(*this))
            return true;
    return false;
}

void VirtualCameraBase::OnEnabled() {
    auto& cameras = detail::Cameras();
    // Removing first keeps a single entry per camera and moves it to the end.
    detail::Remove(cameras, this);
    cameras.push_back(Ref<VirtualCameraBase>(this));
    m_queueOrder = detail::NextQueueOrder();
    m_previousStateIsValid = false;
    m_smartTrackedValid = false;
    m_smartFixed = false;
    const Transform& t = GetTransform();
    // Gives m_state a usable pose and lens before the first update.
    m_state.position = t.Position();
    m_state.rotation = t.Rotation();
    m_state.lens = lens;
}

void VirtualCameraBase::OnDisabled() {
    detail::Remove(detail::Cameras(), this);
}

void VirtualCameraBase::Bind(TypeBuilder<VirtualCameraBase>& t) {
    t.Field("priority", &VirtualCameraBase::priority)
        .Field("follow", &VirtualCameraBase::follow)
        .Field("lookAt", &VirtualCameraBase::lookAt)
        .Field("lens", &VirtualCameraBase::lens)
        .Operation("SetPriority", &VirtualCameraBase::SetPriority)
        .Operation("SetFollow", &VirtualCameraBase::SetFollow)
        .Operation("SetLookAt", &VirtualCameraBase::SetLookAt)
        .Operation("MoveToTopOfPrioritySubqueue", &VirtualCameraBase::MoveToTopOfPrioritySubqueue);
}

} // namespace engine::rig
