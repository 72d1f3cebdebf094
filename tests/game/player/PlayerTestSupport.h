#pragma once

#include "GameTestSupport.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/input/TouchControls.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/Layers.h"
#include "game/player/CharacterController.h"
#include "game/player/ControllerInputManager.h"

#include <nlohmann/json.hpp>

namespace playertest {

using engine::GameObject;
using engine::Transform;
using engine::anim::Animator;
using engine::math::Quaternion;
using engine::math::Vector3;

inline constexpr float k_Dt = 1.0f / 60.0f;
/// Root-motion speeds of the test walk and run clips, units per second.
inline constexpr float k_WalkClipSpeed = 2.0f;
inline constexpr float k_RunClipSpeed = 5.0f;

/// A clip of `length` seconds whose root travels `speed` units per second along +Z.
inline std::shared_ptr<engine::anim::AnimationClip> RootClip(const std::string& name, float speed,
                                                             float length, bool loop) {
    auto clip = std::make_shared<engine::anim::AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->Curve("").position = {{0.0f, Vector3(0.0f)}, {length, Vector3(0.0f, 0.0f, speed * length)}};
    // A bone key so the clip poses something; the model pivot is left to the leaning.
    clip->Curve("Model/Body").position = {{0.0f, Vector3(0.0f, 0.8f, 0.0f)}};
    return clip;
}

/// The dragon's animator contract in its smallest form: locomotion blended on "Forward" with
/// root motion, a jump and a fall that hold "Jumping" with m_AnimatorSetBool, landings that clear
/// it with m_AnimatorExitBool, and flight on "IsFlying".
inline const char* k_ControllerJson = R"({
  "parameters": [
    {"name": "Forward", "type": "Float"}, {"name": "Turn", "type": "Float"},
    {"name": "FlyForward", "type": "Float"}, {"name": "JumpHeight", "type": "Float"},
    {"name": "JumpForward", "type": "Float"}, {"name": "AngleDeltaRad", "type": "Float"},
    {"name": "OnGround", "type": "Bool"}, {"name": "CanMove", "type": "Bool"},
    {"name": "IsFlying", "type": "Bool"}, {"name": "Jumping", "type": "Bool"},
    {"name": "Interacting", "type": "Bool"}, {"name": "FreezeRotation", "type": "Bool"}],
  "layers": [{"name": "Base", "defaultState": "Locomotion",
    "states": [
      {"name": "Locomotion", "blendTree": {"type": "1D", "parameter": "Forward", "children": [
         {"clip": "TestIdle", "threshold": 0}, {"clip": "TestWalk", "threshold": 0.5},
         {"clip": "TestRun", "threshold": 1}]}},
      {"name": "Jump", "clip": "TestJump", "behaviours": [{"type": "m_AnimatorSetBool", "fields":
         {"BoolString": "Jumping", "BoolEnterValue": true, "BoolUpdate": true, "BoolExitValue": true}}]},
      {"name": "Fall", "clip": "TestFall", "behaviours": [{"type": "m_AnimatorSetBool", "fields":
         {"BoolString": "Jumping", "BoolEnterValue": true, "BoolUpdate": true, "BoolExitValue": true}}]},
      {"name": "Land", "clip": "TestLand", "behaviours": [{"type": "m_AnimatorExitBool", "fields": {"BoolString": "Jumping"}}]},
      {"name": "RunLand", "clip": "TestLand", "behaviours": [{"type": "m_AnimatorExitBool", "fields": {"BoolString": "Jumping"}}]},
      {"name": "Fly", "clip": "TestFly"}],
    "transitions": [
      {"from": "Locomotion", "to": "Fall", "conditions": [{"parameter": "OnGround", "mode": "IfNot"}], "duration": 0.1},
      {"from": "Jump", "to": "Fall", "hasExitTime": true, "exitTime": 1, "duration": 0.1},
      {"from": "Land", "to": "Locomotion", "hasExitTime": true, "exitTime": 1, "duration": 0.1},
      {"from": "RunLand", "to": "Locomotion", "hasExitTime": true, "exitTime": 1, "duration": 0.1},
      {"from": "Any State", "to": "Fly", "conditions": [{"parameter": "IsFlying", "mode": "If"}],
       "duration": 0.1, "canTransitionToSelf": false},
      {"from": "Fly", "to": "Fall", "conditions": [{"parameter": "IsFlying", "mode": "IfNot"}], "duration": 0.1}]}]
})";

/// A flat ground, a level camera looking along +Z, a hub, and the player dragon with every
/// component the gameplay scene gives it (without the model: a "Model" pivot and one bone).
class PlayerWorld : public test::GameTest {
protected:
    PlayerWorld() {
        engine::anim::AnimationSystem& anim = rt->GetAnimation();
        anim.AddClip(RootClip("TestIdle", 0.0f, 1.0f, true));
        anim.AddClip(RootClip("TestWalk", k_WalkClipSpeed, 1.0f, true));
        anim.AddClip(RootClip("TestRun", k_RunClipSpeed, 1.0f, true));
        anim.AddClip(RootClip("TestJump", 0.0f, 0.3f, false));
        anim.AddClip(RootClip("TestFall", 0.0f, 1.0f, true));
        anim.AddClip(RootClip("TestLand", 0.0f, 0.3f, false));
        anim.AddClip(RootClip("TestFly", 0.0f, 1.0f, true));
        anim.AddController(ControllerFromJson(k_ControllerJson, "PlayerTest"));
    }

    /// A controller parsed from `json` over the clips registered so far; each problem fails the test.
    std::shared_ptr<const engine::anim::AnimatorController> ControllerFromJson(const std::string& json,
                                                                               const std::string& name) {
        engine::anim::AnimationSystem& anim = rt->GetAnimation();
        std::vector<std::string> errors;
        auto built = engine::anim::AnimatorController::FromJson(
            nlohmann::json::parse(json), name, name + ".controller.json",
            [&anim](const std::string& clipName, std::string& error) {
                auto clip = anim.LoadClip(clipName);
                if (!clip)
                    error = "missing";
                return clip;
            },
            errors);
        for (const std::string& e : errors)
            ADD_FAILURE() << e;
        return built;
    }

    /// Flat ground at y = 0, 400 units across. A height field: rays against it are exact, where
    /// rays against a box that large land up to a few centimetres off its face.
    GameObject& MakeGround() {
        GameObject& ground = rt.World().CreateGameObject("Ground");
        ground.SetLayer(game::layers::k_Ground);
        ground.GetTransform().SetPosition(Vector3(-200.0f, 0.0f, -200.0f));
        auto* terrain = ground.AddComponent<engine::TerrainCollider>();
        terrain->SetSize(Vector3(400.0f, 1.0f, 400.0f));
        terrain->SetHeights(2, 2, {0.0f, 0.0f, 0.0f, 0.0f});
        return ground;
    }

    engine::render::Camera& MakeCamera(const Vector3& euler = Vector3(0.0f)) {
        GameObject& go = rt.World().CreateGameObject("Camera");
        go.SetTag("MainCamera");
        go.GetTransform().SetPositionAndRotation(Vector3(0.0f, 3.0f, -8.0f), engine::math::Euler(euler));
        return *go.AddComponent<engine::render::Camera>();
    }

    /// The whole set-up on flat ground at y = 0; the dragon stands at the origin facing +Z.
    void MakeWorld() {
        MakeGround();
        camera = &MakeCamera();
        hub = &MakeHubOnly();
        MakeDragon(Vector3(0.0f));
        hub->Player = &dragon->GetTransform();
    }

    game::GameManager& MakeHubOnly() {
        return *rt.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
    }

    void MakeDragon(const Vector3& at) {
        dragon = &rt.World().CreateGameObject("Player");
        dragon->SetLayer(game::layers::k_Player);
        dragon->GetTransform().SetPosition(at);
        GameObject& model = rt.World().CreateGameObject("Model");
        model.GetTransform().SetParent(&dragon->GetTransform(), false);
        rt.World().CreateGameObject("Body").GetTransform().SetParent(&model.GetTransform(), false);

        body = dragon->AddComponent<engine::Rigidbody>();
        body->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
        auto* capsule = dragon->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.6f);
        // The capsule floats 0.1 above the pivot: on the ground the probe, not contacts, holds the
        // height, and gentle slopes never touch the capsule.
        capsule->SetCenter(Vector3(0.0f, 0.9f, 0.0f));
        animator = dragon->AddComponent<Animator>();
        animator->SetController(rt->GetAnimation().LoadController("PlayerTest"));
        controller = dragon->AddComponent<AS::CharacterController>();
        controller->m_Character = &model.GetTransform();
        auto grounder = std::make_shared<AS::Grounder>();
        grounder->GroundCheckOffset = {Vector3(0.0f, 0.0f, 0.4f), Vector3(0.0f, 0.0f, -0.4f),
                                       Vector3(0.3f, 0.0f, 0.0f), Vector3(-0.3f, 0.0f, 0.0f)};
        controller->m_Grounder = grounder;
        controller->GroundMask = engine::physics::LayerMask(game::layers::Bit(game::layers::k_Ground));
        input = dragon->AddComponent<AS::ControllerInputManager>();
    }

    engine::input::TouchControls& Controls() { return rt->GetTouchControls(); }
    void Stick(float h, float v) {
        Controls().SetAxis("Horizontal", h);
        Controls().SetAxis("Vertical", v);
    }
    /// Presses and releases an on-screen button over one frame.
    void Press(const char* button) {
        Controls().SetButton(button, true);
        rt.Step(1, frameTime);
        Controls().SetButton(button, false);
    }
    void Step(int frames) { rt.Step(frames, frameTime); }
    void StepSeconds(float seconds) { rt.StepSeconds(seconds, frameTime); }

    Vector3 Position() const { return dragon->GetTransform().Position(); }
    Vector3 HorizontalVelocity() const {
        const Vector3 v = body->Velocity();
        return Vector3(v.x, 0.0f, v.z);
    }
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }

    /// The frame time of Press, Step and StepSeconds.
    float frameTime = k_Dt;
    engine::render::Camera* camera = nullptr;
    game::GameManager* hub = nullptr;
    GameObject* dragon = nullptr;
    engine::Rigidbody* body = nullptr;
    Animator* animator = nullptr;
    AS::CharacterController* controller = nullptr;
    AS::ControllerInputManager* input = nullptr;
};

} // namespace playertest
