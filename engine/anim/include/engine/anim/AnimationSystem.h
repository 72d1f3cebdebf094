#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
}

namespace engine::anim {

/// The animation step of the frame and the store of clips and controllers. The runtime owns one
/// and calls Update once per frame, after the timed sequences resume and before the
/// after-animation calls. Main thread only.
class AnimationSystem {
public:
    explicit AnimationSystem(std::filesystem::path contentDir);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    /// The newest live system, or null.
    static AnimationSystem* CurrentOrNull();
    static AnimationSystem& Current();

    /// Makes a clip built by code available by its name (ahead of files of the same name); it is
    /// prepared (keys sorted, length fixed) on the way in. Register clips before the controllers
    /// that use them are loaded.
    void AddClip(std::shared_ptr<AnimationClip> clip);
    /// Makes a controller built by code available by its name.
    void AddController(std::shared_ptr<const AnimatorController> controller);

    /// A clip by name: registered by code, else `content/animations/NAME.anim.json`. Null when
    /// missing or unreadable; each problem is logged once, as one line naming the file.
    std::shared_ptr<const AnimationClip> LoadClip(const std::string& name);
    /// A controller by name: registered by code, else `content/animators/NAME.controller.json`.
    /// Null when missing or unreadable; each problem is logged once, as one line naming the file.
    std::shared_ptr<const AnimatorController> LoadController(const std::string& name);

    /// The frame's animation step: for every active and enabled animator of `world`, in the order
    /// they were enabled, Animator::Update(deltaTime) (states, poses, root motion, behaviours,
    /// events, root-moved callbacks), then the IK solvers below it; then the IK solvers that have
    /// no animator above them.
    void Update(World& world, float deltaTime);

    /// Reads every controller and clip file under the content folder afresh and returns every
    /// problem as an error line (empty when all is well). Logs nothing.
    std::vector<std::string> CheckContent();

    /// "content/animators/NAME.controller.json", as error lines show it.
    std::string ControllerDisplayPath(const std::string& name) const;
    std::string ClipDisplayPath(const std::string& name) const;

private:
    std::shared_ptr<const AnimationClip> ReadClip(const std::string& name, std::vector<std::string>& errors,
                                                  std::string& missing);
    std::shared_ptr<const AnimatorController> ReadController(const std::string& name,
                                                             const AnimatorController::ClipSource& clips,
                                                             std::vector<std::string>& errors);

    AnimationSystem* m_previous = nullptr;
    std::filesystem::path m_contentDir;
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> m_codeClips;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> m_codeControllers;
    /// Files read so far; null entries remember files that failed so they are reported once.
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> m_clips;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> m_controllers;
};

/// Registers the animator, the IK components and the StateMachineBehaviour base with the type
/// registry. Called once at start-up, after RegisterEngineTypes.
void RegisterAnimTypes();

} // namespace engine::anim
