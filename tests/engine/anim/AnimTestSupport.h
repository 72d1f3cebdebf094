#pragma once

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeInfo.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace animtest {

using engine::GameObject;
using engine::Transform;
using engine::anim::AnimationClip;
using engine::anim::AnimationSystem;
using engine::anim::Animator;
using engine::anim::AnimatorController;
using engine::math::Quaternion;
using engine::math::Vector3;

/// Every behaviour and receiver call, as "label:call".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

/// A clip that holds `path` at local position `position` the whole time.
inline std::shared_ptr<AnimationClip> HoldClip(const std::string& name, const std::string& path,
                                               Vector3 position, float length = 1.0f, bool loop = true) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->Curve(path).position = {{0.0f, position}, {length, position}};
    return clip;
}

/// A bare world with an animation system over the test content folder; frames are stepped by
/// calling the animation step alone, as the runtime does after the per-frame calls.
class AnimFixture : public ::testing::Test {
protected:
    AnimFixture() {
        engine::io::SetLogToStderr(false);
        engine::RegisterEngineTypes();
        engine::anim::RegisterAnimTypes();
        Journal().clear();
    }
    ~AnimFixture() override { engine::io::SetLogToStderr(true); }

    /// A controller from inline JSON over the clips added so far; the test fails on any error line.
    std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
        std::vector<std::string> errors;
        auto clips = [this](const std::string& name, std::string& error) {
            auto clip = system.LoadClip(name);
            if (!clip)
                error = "missing";
            return clip;
        };
        auto c = AnimatorController::FromJson(nlohmann::json::parse(json), "Test", "test.controller.json",
                                              clips, errors);
        for (const std::string& e : errors)
            ADD_FAILURE() << e;
        return c;
    }

    /// "Dragon" with the bone chain "Hips/Leg" below it.
    Animator& MakeAnimator(std::shared_ptr<const AnimatorController> controller,
                           const std::string& name = "Dragon") {
        GameObject& go = world.CreateGameObject(name);
        GameObject& hips = world.CreateGameObject("Hips");
        hips.GetTransform().SetParent(&go.GetTransform(), false);
        GameObject& leg = world.CreateGameObject("Leg");
        leg.GetTransform().SetParent(&hips.GetTransform(), false);
        auto* animator = go.AddComponent<Animator>();
        animator->SetController(std::move(controller));
        return *animator;
    }

    Transform& Bone(Animator& a, const std::string& path) { return *a.GetTransform().Find(path); }

    void Step(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i)
            system.Update(world, dt);
    }

    engine::World world;
    AnimationSystem system{VELMORA_ANIM_TEST_CONTENT};
};

} // namespace animtest
