/*
 * Drives small scene props and mesh tools. Torch light and spin are updated frame by frame, and
 * the torch takes its brightness from the size of the flame mesh found on its first frame. The
 * collider and mesh-baking operations instead run once over an object's hierarchy and then destroy
 * their own component. The follow behaviour at the end stays idle until StartLerp gives it an
 * animator and switches it on. RegisterWorldPropTypes ties these classes to the names they are
 * registered under.
 */
#include "game/island/WorldProps.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/time/Clock.h"
#include "game/core/GameManager.h"

#include <algorithm>

namespace game {

namespace {
using engine::math::Vector3;

// Visits parents before children. A false from `visit` skips only that object's subtree; its
// siblings are still visited, so a visitor that wants to end the whole walk must keep refusing.
void Walk(engine::GameObject& go, const std::function<bool(engine::GameObject&)>& visit) {
    if (!visit(go))
        return;
    for (engine::Transform* child : go.GetTransform().Children())
        Walk(child->GetGameObject(), visit);
}
} // namespace

void twinkle::Bind(engine::TypeBuilder<twinkle>& t) {
    t.Field("baseIntensity", &twinkle::baseIntensity)
        .Field("torchLight", &twinkle::torchLight)
        .Field("fire", &twinkle::fire);
}

// Finds the flame by object name and the torch by material name in one walk. The walk ends at the
// flame, so a torch material counts only if it comes earlier, and the last such match wins.
void twinkle::OnFirstFrame() {
    bool found = false;
    Walk(GetGameObject(), [this, &found](engine::GameObject& go) {
        if (found)
            return false;
        for (auto* renderer : go.GetComponents<engine::render::MeshRenderer>()) {
            if (go.GetName() == "fx_fire") {
                fire = renderer;
                found = true;
                return false;
            }
            if (renderer->materialName.starts_with("mat_torch_01")) {
                fireSource = &renderer->GetMaterial();
                m_sourceRenderer = renderer;
            }
        }
        return true;
    });
    torchLight = GetGameObject().GetComponentInChildren<engine::render::Light>();
    // Without both a light and a flame, baseIntensity keeps its field value.
    if (torchLight && fire)
        baseIntensity = torchLight->intensity;
}

void twinkle::OnFrame() {
    engine::render::MeshRenderer* flame = fire.Get();
    if (!flame)
        return; // no flame, nothing to flicker by
    const engine::render::Bounds bounds = flame->WorldBounds();
    const float size = engine::math::Magnitude(bounds.Size());
    if (engine::render::Light* light = torchLight.Get()) {
        engine::Transform& at = light->GetTransform();
        // Closes 30% of the gap to the flame's centre per frame: 10 units off becomes 7, then 4.9.
        at.SetPosition(at.Position() * 0.7f + bounds.center * 0.3f);
        // Adds to the stored base, not to the light's current intensity, so the flame's size does
        // not pile up from frame to frame.
        light->intensity = baseIntensity + size;
    }
    if (fireSource && m_sourceRenderer) {
        // A bounds diagonal of 3 gives 3 / 3 + 2.3 = 3.3; even a vanishing flame leaves 2.3.
        const float e = size / 3.0f + 2.3f;
        fireSource->SetColor("_EmissionColor", engine::math::Color{e, e, e, e});
    }
}

void Rotate::Bind(engine::TypeBuilder<Rotate>& t) {
    t.Field("angle", &Rotate::angle);
}

void Rotate::OnFrame() {
    // Scaled by frame time, so a 0.02 s frame adds 2. The absolute angles are then written back,
    // replacing any rotation set elsewhere.
    angle.y += 100.0f * engine::Time::DeltaTime();
    GetTransform().SetEulerAngles(angle);
}

void GenerateColliders::Bind(engine::TypeBuilder<GenerateColliders>& t) {
    t.Operation("GanerateColliders", &GenerateColliders::GanerateColliders)
        .Operation("RemoveColliders", &GenerateColliders::RemoveColliders);
}

void GenerateColliders::GanerateColliders() {
    for (auto* renderer : GetGameObject().GetComponentsInChildren<engine::render::MeshRenderer>(true)) {
        engine::GameObject& go = renderer->GetGameObject();
        const engine::render::MeshPtr source = renderer->GetMesh();
        // An object that already has a collider of any kind keeps it unchanged.
        if (go.GetComponent<engine::Collider>() || !source)
            continue;
        std::vector<Vector3> vertices;
        vertices.reserve(source->Vertices().size());
        // Positions are copied untransformed, in the mesh's own coordinates.
        for (const auto& v : source->Vertices())
            vertices.push_back(v.position);
        std::vector<int> triangles(source->Indices().begin(), source->Indices().end());
        go.AddComponent<engine::MeshCollider>()->SetMesh(std::move(vertices), std::move(triangles));
        engine::io::LogInfo("Add MeshCollider To Object Named " + go.GetName());
    }
    // The operation works once per component. This must stay last, because the object running the
    // code is destroyed here.
    engine::DestroyImmediate(*this);
}

void GenerateColliders::RemoveColliders() {
    // Each collider found stands for one removal of the first collider of its object.
    std::vector<engine::GameObject*> owners;
    // Owners are gathered before anything is destroyed, so the removals below cannot leave this
    // loop holding a dead collider.
    for (auto* collider : GetGameObject().GetComponentsInChildren<engine::Collider>(true))
        owners.push_back(&collider->GetGameObject());
    for (engine::GameObject* go : owners)
        if (auto* first = go->GetComponent<engine::Collider>())
            engine::DestroyImmediate(*first);
    engine::DestroyImmediate(*this);
}

void SkinMeshToMesh::Bind(engine::TypeBuilder<SkinMeshToMesh>& t) {
    t.Field("skinmesh", &SkinMeshToMesh::skinmesh).Operation("Convert", &SkinMeshToMesh::Convert);
}

// Merges the meshes under `skinmesh`, or under this object when none is set, into one new
// flat-shaded object with a single material.
void SkinMeshToMesh::Convert() {
    engine::Transform& self = GetTransform();
    engine::Transform& figure = skinmesh ? *skinmesh.Get() : self;
    // The new object stands at this object's position and rotation, unscaled.
    const engine::math::Matrix4 toLocal =
        engine::math::Inverse(engine::math::TRS(self.Position(), self.Rotation(), Vector3(1.0f)));
    engine::render::MeshBuilder baked;
    engine::render::MaterialPtr material;
    for (auto* renderer : figure.GetGameObject().GetComponentsInChildren<engine::render::MeshRenderer>()) {
        const engine::render::MeshPtr part = renderer->GetMesh();
        if (!part)
            continue;
        // Takes each part through world space into the new object's space. With this object
        // unrotated at x = 5, a vertex at world x = 7 is stored as 2. Scale is not divided out, so
        // it ends up in the vertices.
        baked.Append(*part, toLocal * renderer->GetTransform().LocalToWorldMatrix());
        // The first material found among parts that have a mesh serves the whole result.
        if (!material)
            material = renderer->GetSharedMaterial();
    }
    engine::GameObject& made =
        GetGameObject().GetWorld().CreateGameObject("SkinMeshToMesh", GetGameObject().GetScene());
    // Must match the position and rotation used in `toLocal`, or the baked mesh would appear
    // displaced.
    made.GetTransform().SetPositionAndRotation(self.Position(), self.Rotation());
    auto* renderer = made.AddComponent<engine::render::MeshRenderer>();
    renderer->SetMesh(baked.Build(engine::render::Shading::Flat));
    if (material)
        renderer->SetSharedMaterial(material);
    mesh = renderer;
    engine::DestroyImmediate(*this);
}

void RegisterWorldPropTypes() {
    engine::RegisterType<twinkle, engine::Behaviour>("twinkle");
    engine::RegisterType<Rotate, engine::Behaviour>("Rotate");
    engine::RegisterType<GenerateColliders, engine::Behaviour>("GenerateColliders");
    engine::RegisterType<SkinMeshToMesh, engine::Behaviour>("SkinMeshToMesh");
    engine::RegisterType<AS::TransformPositionLerp, engine::Behaviour>("TransformPositionLerp");
}

} // namespace game

namespace AS {

void TransformPositionLerp::Bind(engine::TypeBuilder<TransformPositionLerp>& t) {
    t.Field("IsPlayer", &TransformPositionLerp::IsPlayer)
        .Field("MakeChild", &TransformPositionLerp::MakeChild)
        .Field("m_Animator", &TransformPositionLerp::m_Animator)
        .Field("BoneToFollow", &TransformPositionLerp::BoneToFollow)
        .Field("PositionOffset", &TransformPositionLerp::PositionOffset)
        .Field("RotationOffset", &TransformPositionLerp::RotationOffset)
        .Field("PositionLerpSpeed", &TransformPositionLerp::PositionLerpSpeed)
        .Operation("StartLerp", &TransformPositionLerp::StartLerp);
}

// Switches following on or off. The player's animator is looked up here only if none is set; if
// the manager, player or animator is absent, OnFrame does nothing.
void TransformPositionLerp::StartLerp(bool value) {
    if (IsPlayer && !m_Animator)
        if (game::GameManager* hub = game::GameManager::Instance())
            if (engine::Transform* player = hub->Player.Get())
                m_Animator = player->GetGameObject().GetComponent<engine::anim::Animator>();
    LerpPosition = value;
    if (MakeChild) {
        engine::Transform& self = GetTransform();
        if (value && m_Animator) {
            // Recorded before SetParent replaces it, so that StartLerp(false) can put the object
            // back.
            currentParent = self.Parent();
            self.SetParent(&m_Animator->GetTransform(), true);
        } else if (!value && currentParent) {
            self.SetParent(currentParent.Get(), true);
        }
    }
    // Reset on every call, so each new follow eases in from zero speed.
    speed = 0.0f;
    PositionLerpTimer = 0.0f;
}

void TransformPositionLerp::OnFrame() {
    engine::anim::Animator* animator = m_Animator.Get();
    if (!LerpPosition || !animator)
        return;
    const float dt = engine::Time::DeltaTime();
    PositionLerpTimer += dt;
    // Speed grows with the time followed, so the pull tightens quickly. At 0.02 s per frame the
    // speeds are 20, 40 and 60, giving blend factors of 0.4, 0.8 and 1.2; the last is clamped to
    // 1, which puts the object on the target. After 100 s the last speed is kept.
    if (PositionLerpTimer < 100.0f)
        speed = engine::math::Lerp(0.0f, 1000.0f, PositionLerpTimer);
    engine::Transform& self = GetTransform();
    const engine::Transform* bone = animator->GetTransform().Find(BoneToFollow);
    // Falls back to the animator's own position when the bone is not found.
    const engine::math::Vector3 anchor = bone ? bone->Position() : animator->GetTransform().Position();
    // The offset turns with this object's rotation as it stands before the update below.
    const engine::math::Vector3 target = anchor + self.Rotation() * PositionOffset;
    self.SetPosition(engine::math::Lerp(self.Position(), target, engine::math::Clamp01(dt * speed)));
    // Rotation follows the animator's object, not the bone, and is set at once without easing.
    self.SetRotation(animator->GetTransform().Rotation() * engine::math::Euler(RotationOffset));
}

} // namespace AS
