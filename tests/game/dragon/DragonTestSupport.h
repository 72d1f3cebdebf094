#pragma once

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/scene/SceneLoader.h"
#include "game/core/Layers.h"
#include "game/player/DragonModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dragontest {

using engine::GameObject;
using engine::anim::AnimationSystem;
using engine::anim::Animator;
using engine::anim::AnimatorStateInfo;
using engine::anim::StateMachineBehaviour;

/// Names of the attack calls made by the stand-in attack behaviour.
inline std::vector<std::string>& Attacks() {
    static std::vector<std::string> calls;
    return calls;
}

// Stand-ins for the game's state behaviours, registered under the names the controller file uses,
// with the same fields and the same effect on the animator's flags.

class SetBoolStandIn : public StateMachineBehaviour {
public:
    std::string BoolString = "StickToGround";
    bool BoolEnterValue = false;
    bool BoolUpdate = false;
    bool BoolExitValue = false;

    static void Bind(engine::TypeBuilder<SetBoolStandIn>& t) {
        t.Field("BoolString", &SetBoolStandIn::BoolString)
            .Field("BoolEnterValue", &SetBoolStandIn::BoolEnterValue)
            .Field("BoolUpdate", &SetBoolStandIn::BoolUpdate)
            .Field("BoolExitValue", &SetBoolStandIn::BoolExitValue);
    }
    void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
        a.SetBool(BoolString, BoolEnterValue);
    }
    void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
        a.SetBool(BoolString, BoolUpdate);
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
        a.SetBool(BoolString, BoolExitValue);
    }
};

class ExitBoolStandIn : public StateMachineBehaviour {
public:
    std::string BoolString;
    static void Bind(engine::TypeBuilder<ExitBoolStandIn>& t) {
        t.Field("BoolString", &ExitBoolStandIn::BoolString);
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override { a.SetBool(BoolString, false); }
};

class AttackStandIn : public StateMachineBehaviour {
public:
    void OnStateEnter(Animator& a, const AnimatorStateInfo& info, int) override {
        Attacks().push_back(a.GetGameObject().GetName() + ":" + info.name);
    }
};

/// A world with an animation system over the game's content folder and the dragon's behaviour
/// types registered. Frames are stepped through the animation step alone, at 60 frames a second.
class DragonFixture : public ::testing::Test {
protected:
    DragonFixture() {
        engine::io::SetLogToStderr(false);
        engine::RegisterEngineTypes();
        engine::anim::RegisterAnimTypes();
        engine::anim::RegisterStateBehaviour<SetBoolStandIn>("m_AnimatorSetBool");
        engine::anim::RegisterStateBehaviour<ExitBoolStandIn>("m_AnimatorExitBool");
        engine::anim::RegisterStateBehaviour<AttackStandIn>("AttackBehavior");
        engine::RegisterType<game::DragonModel, engine::Behaviour>("DragonModel");
        game::RegisterLayers();
        Attacks().clear();
    }
    ~DragonFixture() override { engine::io::SetLogToStderr(true); }

    /// Builds `objects` (the "objects" list of a scene file) as a scene and activates it, as a
    /// scene load does; scene errors fail the test.
    void LoadScene(const std::string& objects) {
        engine::Scene& scene = world.CreateScene("Test" + std::to_string(++m_scenes));
        std::vector<std::string> errors;
        engine::SceneLoader::BuildScene(world, scene, nlohmann::json::parse("{\"objects\": " + objects + "}"),
                                        "Test.scene.json", errors);
        for (const std::string& e : errors)
            ADD_FAILURE() << e;
        world.ActivateScene(scene);
    }

    /// "Player" as a scene lists it: DragonModel, then an Animator playing "Dragon".
    Animator& MakeDragon(const std::string& name = "Player") {
        LoadScene(R"([{"name": ")" + name + R"(", "components": [
            {"type": "DragonModel"}, {"type": "Animator", "fields": {"controller": "Dragon"}}]}])");
        GameObject* go = world.Find(name);
        EXPECT_NE(go, nullptr);
        return *go->GetComponent<Animator>();
    }

    void Step(float seconds, float dt = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i)
            system.Update(world, dt);
    }

    /// Steps until `animator` plays `state` (as its current state, transitions finished), at most
    /// `seconds`; true when it got there.
    bool StepUntil(Animator& animator, const std::string& state, float seconds = 3.0f) {
        const float dt = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += dt) {
            if (animator.GetCurrentAnimatorStateInfo(0).IsName(state) && !animator.IsInTransition(0))
                return true;
            system.Update(world, dt);
        }
        return animator.GetCurrentAnimatorStateInfo(0).IsName(state) && !animator.IsInTransition(0);
    }

    engine::io::LogCapture log;
    int m_scenes = 0;
    engine::World world;
    AnimationSystem system{VELMORA_DRAGON_CONTENT};
};

} // namespace dragontest
