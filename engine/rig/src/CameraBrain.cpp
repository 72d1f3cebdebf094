/*
 * Chooses which virtual camera a brain shows, blends from one to the next and writes the result to
 * the brain's Transform and the render camera on the same object. UpdateBrain drives this: it
 * advances the running blend, asks ChooseCamera for the winner, starts a blend or cuts when that
 * changes, applies the last override and passes the state to Write. It reads the states the
 * cameras computed earlier, so they must be updated first. The state kept by Write is where a
 * blend starts when there is no source camera to read.
 */
#include "engine/rig/CameraBrain.h"

#include "RigInternal.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraRigSystem.h"

namespace engine::rig {

// One end of a blend: a camera (whose state is read while it lives, and remembered for when it
// is gone), or a whole blend still under way, which keeps running inside the new one.
struct CameraBrain::Source {
    // While blend is set it takes precedence over camera, in Evaluate and Involves alike.
    Ref<VirtualCameraBase> camera;
    CameraState last;
    std::unique_ptr<Blend> blend;

    CameraState Evaluate();
    bool Involves(const VirtualCameraBase& c) const;
};

struct CameraBrain::Blend {
    Source from;
    Source to;
    BlendDefinition definition;
    float elapsed = 0.0f;

    // The division needs a duration above 0, which holds because UpdateBrain makes a blend only
    // from a definition that is not a cut.
    float Weight() const { return definition.Weight(elapsed / definition.duration); }
    // Written as a negated less-than so that a NaN elapsed time ends the blend instead of keeping
    // it running.
    bool Done() const { return !(elapsed < definition.duration); }

    void Advance(float deltaTime) {
        elapsed += std::max(deltaTime, 0.0f);
        if (from.blend) {
            from.blend->Advance(deltaTime);
            // A finished inner blend leaves just its target camera behind.
            if (from.blend->Done()) {
                // Both values are copied out before the reset, which destroys the inner blend
                // holding them.
                from.camera = from.blend->to.camera;
                from.last = from.blend->to.last;
                from.blend.reset();
            }
        }
    }
    CameraState Evaluate() {
        const CameraState a = from.Evaluate();
        const CameraState b = to.Evaluate();
        return CameraState::Lerp(a, b, Weight());
    }
};

CameraState CameraBrain::Source::Evaluate() {
    // Each successful read refreshes last. When the camera no longer resolves, neither branch runs
    // and the blend carries on from the pose remembered here.
    if (blend)
        last = blend->Evaluate();
    else if (const VirtualCameraBase* c = camera.Get())
        last = c->State();
    return last;
}

bool CameraBrain::Source::Involves(const VirtualCameraBase& c) const {
    // Recurses through nested blends, so a camera fading out two switches ago still counts as
    // involved.
    if (blend)
        return blend->from.Involves(c) || blend->to.Involves(c);
    return camera.Get() == &c;
}

CameraBrain::CameraBrain() = default;

CameraBrain::~CameraBrain() {
    detail::Remove(detail::Brains(), this);
}

VirtualCameraBase* CameraBrain::ActiveVirtualCamera() const {
    if (!m_overrides.empty()) {
        const Override& top = m_overrides.back();
        // At weightB 0.5 the view already counts as camB's; at 0.49 it is camA's. If the side
        // picked is empty, the brain's own choice is reported instead.
        VirtualCameraBase* shown = top.weightB >= 0.5f ? top.camB.Get() : top.camA.Get();
        if (shown)
            return shown;
    }
    return m_active.Get();
}

std::optional<BlendInfo> CameraBrain::ActiveBlend() const {
    if (!m_blend)
        return std::nullopt;
    BlendInfo info;
    // A blend that began in the middle of another has no single source camera, so from is null
    // then.
    info.from = m_blend->from.blend ? nullptr : m_blend->from.camera.Get();
    info.to = m_blend->to.camera.Get();
    info.definition = m_blend->definition;
    info.timeInBlend = m_blend->elapsed;
    info.weight = m_blend->Weight();
    return info;
}

bool CameraBrain::IsLive(const VirtualCameraBase& camera) const {
    // Looks at every override, not just the last one that is on show, and whatever its weight.
    for (const Override& o : m_overrides)
        if (o.camA.Get() == &camera || o.camB.Get() == &camera)
            return true;
    if (m_blend)
        return m_blend->from.Involves(camera) || m_blend->to.Involves(camera);
    return m_active.Get() == &camera;
}

Vector3 CameraBrain::WorldUp() const {
    if (const Transform* up = worldUpOverride.Get())
        return up->Up();
    return k_DefaultWorldUp;
}

render::Camera* CameraBrain::OutputCamera() const {
    return GetGameObject().GetComponent<render::Camera>();
}

void CameraBrain::ManualUpdate() {
    const CameraRigSystem* rig = CameraRigSystem::CurrentOrNull();
    ManualUpdate(rig ? rig->LastFrameDelta() : 0.0f);
}

void CameraBrain::ManualUpdate(float deltaTime) {
    // The cameras come first because UpdateBrain only reads their stored states; the other way
    // round the view would lag one update behind.
    detail::UpdateAllCameras(GetGameObject().GetWorld(), WorldUp(), deltaTime);
    UpdateBrain(deltaTime);
}

int CameraBrain::SetCameraOverride(int overrideId, VirtualCameraBase* camA, VirtualCameraBase* camB,
                                   float weightB) {
    if (overrideId < 0)
        overrideId = m_nextOverrideId++;
    auto it = std::find_if(m_overrides.begin(), m_overrides.end(),
                           [overrideId](const Override& o) { return o.id == overrideId; });
    if (it == m_overrides.end()) {
        m_overrides.push_back(Override{overrideId, {}, {}, 0.0f});
        // Kept in id order so that the last one is the one shown.
        std::sort(m_overrides.begin(), m_overrides.end(),
                  [](const Override& a, const Override& b) { return a.id < b.id; });
        // Both push_back and sort may have moved the entries, so the iterator has to be looked up
        // again.
        it = std::find_if(m_overrides.begin(), m_overrides.end(),
                          [overrideId](const Override& o) { return o.id == overrideId; });
    }
    it->camA = camA;
    it->camB = camB;
    it->weightB = math::Clamp01(weightB);
    return overrideId;
}

void CameraBrain::ReleaseCameraOverride(int overrideId) {
    std::erase_if(m_overrides, [overrideId](const Override& o) { return o.id == overrideId; });
}

VirtualCameraBase* CameraBrain::ChooseCamera() const {
    const World& world = GetGameObject().GetWorld();
    VirtualCameraBase* best = nullptr;
    for (const Ref<VirtualCameraBase>& ref : detail::Cameras()) {
        VirtualCameraBase* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled() || &c->GetGameObject().GetWorld() != &world)
            continue;
        // Strictly greater on both tests: priority decides first, and only equal priorities
        // compare the queue order, where the larger, more recent one wins.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->PriorityQueueOrder() > best->PriorityQueueOrder()))
            best = c;
    }
    return best;
}

void CameraBrain::UpdateBrain(float deltaTime) {
    if (m_blend) {
        // Advancing comes before the search for a switch, so a blend created below is first shown
        // at elapsed 0. Linear over 2 s in steps of 0.5 s gives weights 0, 0.25, 0.5 and 0.75; the
        // step that reaches 2 s drops the blend and shows the new camera alone.
        m_blend->Advance(deltaTime);
        if (m_blend->Done())
            m_blend.reset();
    }

    VirtualCameraBase* chosen = ChooseCamera();
    // Tests the stored id, not whether the camera still resolves. With no previous camera there is
    // nothing to blend from, and the switch is a cut.
    const bool wasShowing = m_active.Id() != ObjectId{};
    if (m_active.Id() != (chosen ? chosen->Id() : ObjectId{})) {
        // The blend is fixed now, from the default blend as it stands at this switch.
        if (chosen && wasShowing && m_hasOutput && !defaultBlend.IsCut()) {
            auto blend = std::make_unique<Blend>();
            if (m_blend) {
                // The running blend moves whole into the new one as its source and keeps advancing
                // there, so an interrupted blend neither jumps nor freezes.
                blend->from.blend = std::move(m_blend);
                blend->from.last = m_state;
            } else {
                blend->from.camera = m_active;
                // If the old camera is already gone, the last output stands in for its state.
                blend->from.last = m_active ? m_active->State() : m_state;
            }
            blend->to.camera = chosen;
            blend->to.last = chosen->State();
            blend->definition = defaultBlend;
            m_blend = std::move(blend);
        } else {
            m_blend.reset();
        }
        m_active = chosen;
    }

    // The end of an override hands the view back with the default blend, from what it showed.
    const bool overridden = !m_overrides.empty();
    if (!overridden && m_overrideShown) {
        m_overrideShown = false;
        if (chosen && m_hasOutput && !defaultBlend.IsCut()) {
            // The source has neither camera nor inner blend, so it holds still at the last output
            // while the new camera fades in. This runs after the switch above and replaces a blend
            // made there.
            auto blend = std::make_unique<Blend>();
            blend->from.last = m_state;
            blend->to.camera = chosen;
            blend->to.last = chosen->State();
            blend->definition = defaultBlend;
            m_blend = std::move(blend);
        }
    }

    // With no camera and no override, Write is skipped and the Transform and lens stay as they
    // were.
    if (!chosen && !overridden)
        return;
    CameraState state = m_blend ? m_blend->Evaluate() : (chosen ? chosen->State() : m_state);
    if (overridden) {
        const Override& top = m_overrides.back();
        // An empty side of the override falls back to the state the brain would show without it,
        // so an override with only camB fades between normal play and that camera.
        const CameraState a = top.camA ? top.camA->State() : state;
        const CameraState b = top.camB ? top.camB->State() : state;
        state = CameraState::Lerp(a, b, top.weightB);
        m_overrideShown = true;
    }
    Write(state);
}

void CameraBrain::Write(const CameraState& state) {
    // Stored before the shake is added. Otherwise a blend starting from m_state would carry the
    // displacement of that moment along as part of its pose.
    m_state = state;
    m_hasOutput = true;

    CameraState shown = state;
    const CameraRigSystem* rig = CameraRigSystem::CurrentOrNull();
    Vector3 displacement(0.0f);
    Vector3 turn(0.0f);
    if (impulseListener && rig &&
        rig->ImpulseAt(state.position, state.rotation, impulseChannelMask, displacement, turn)) {
        shown.position += displacement * impulseGain;
        // Multiplied on the right, so the turn is about the view's own axes, matching the local
        // frame in which ImpulseAt works it out.
        shown.rotation = math::Normalized(shown.rotation * math::Euler(turn * impulseGain));
    }

    GetTransform().SetPositionAndRotation(shown.position, shown.rotation);
    if (render::Camera* camera = OutputCamera()) {
        camera->fieldOfView = shown.lens.fieldOfView;
        camera->nearClipPlane = shown.lens.nearClipPlane;
        camera->farClipPlane = shown.lens.farClipPlane;
    }
}

void CameraBrain::OnEnabled() {
    auto& brains = detail::Brains();
    // Removing first keeps the brain from being listed twice, which would advance its blend twice
    // per update.
    detail::Remove(brains, this);
    brains.push_back(Ref<CameraBrain>(this));
    // A brain coming (back) on cuts to its first choice.
    m_active.Reset();
    m_blend.reset();
    m_overrideShown = false;
}

void CameraBrain::OnDisabled() {
    detail::Remove(detail::Brains(), this);
}

void CameraBrain::Bind(TypeBuilder<CameraBrain>& t) {
    t.Field("defaultBlend", &CameraBrain::defaultBlend)
        .Field("updateMethod", &CameraBrain::updateMethod)
        .Field("worldUpOverride", &CameraBrain::worldUpOverride)
        .Field("impulseListener", &CameraBrain::impulseListener)
        .Field("impulseGain", &CameraBrain::impulseGain)
        .Field("impulseChannelMask", &CameraBrain::impulseChannelMask)
        .Operation("ManualUpdate", NoArg(&CameraBrain::ManualUpdate));
}

} // namespace engine::rig
