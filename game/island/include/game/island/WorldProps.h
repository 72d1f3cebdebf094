#pragma once

// The island's static world props, components that scene files place.
// Where a prop goes: a static world prop that scene files place (torches, turntables, collider
// and mesh helpers) in game/island/WorldProps.h; a prop a mini-game builds in code in
// game/minigames/MiniGameProps.h; shapes and mesh baking both of them share in
// game/island/Props.h (building blocks, not props).

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

#include <string>

namespace game {

/// A flickering torch: its light drifts toward the flame and brightens with the flame's size,
/// and the torch's own material glows with it. The flame is the renderer on a child named
/// "fx_fire"; the torch material is the last one named "mat_torch_01..." before it.
class twinkle : public engine::Behaviour {
public:
    float baseIntensity = 0.0f;
    engine::Ref<engine::render::Light> torchLight;
    engine::Ref<engine::render::MeshRenderer> fire;
    /// The torch's material, as its renderer's own copy (so only this torch glows).
    engine::render::Material* fireSource = nullptr;

    static void Bind(engine::TypeBuilder<twinkle>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::Ref<engine::render::MeshRenderer> m_sourceRenderer;
};

/// A turntable: turns about the world up axis at 100 degrees per second of scaled time.
class Rotate : public engine::Behaviour {
public:
    engine::math::Vector3 angle{0.0f};

    static void Bind(engine::TypeBuilder<Rotate>& t);

protected:
    void OnFirstFrame() override { angle = GetTransform().EulerAngles(); }
    void OnFrame() override;
};

/// One-shot set-up tools: add a mesh collider to every renderer of the hierarchy that has no
/// collider, or remove every collider; either way the component then removes itself.
class GenerateColliders : public engine::Behaviour {
public:
    void GanerateColliders();
    void RemoveColliders();

    static void Bind(engine::TypeBuilder<GenerateColliders>& t);
};

/// A one-shot tool that freezes a posed figure (the mesh renderers below `skinmesh`, this
/// object when empty) into one static mesh on a new object "SkinMeshToMesh" at this object's
/// position and rotation, then removes itself.
class SkinMeshToMesh : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> skinmesh;
    engine::Ref<engine::render::MeshRenderer> mesh; ///< the renderer made, once converted

    void Convert();

    static void Bind(engine::TypeBuilder<SkinMeshToMesh>& t);
};

void RegisterWorldPropTypes();

} // namespace game

namespace AS {

/// Attaches its object smoothly to a bone of a character: after StartLerp(true) it catches up
/// softly and within a second follows the bone rigidly, offset in its own frame, turned like the
/// character plus RotationOffset.
class TransformPositionLerp : public engine::Behaviour {
public:
    bool IsPlayer = false;
    bool MakeChild = false;
    engine::Ref<engine::anim::Animator> m_Animator;
    /// Path of the followed bone below the animator's object ("Model/Hips/.../RightHand").
    std::string BoneToFollow;
    engine::math::Vector3 PositionOffset{0.0f};
    engine::math::Vector3 RotationOffset{0.0f};
    bool LerpPosition = false;
    float PositionLerpSpeed = 2.0f;
    float PositionLerpTimer = 0.0f;
    engine::Ref<engine::Transform> currentParent;
    float speed = 0.0f;

    void StartLerp(bool value);

    static void Bind(engine::TypeBuilder<TransformPositionLerp>& t);

protected:
    void OnFrame() override;
};

} // namespace AS
