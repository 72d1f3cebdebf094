#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
struct RuntimeConfig;
}
namespace engine::anim {
class AnimationSystem;
}
namespace engine::input {
class InputDriver;
}

namespace game {

/// The game's start-up, in this order: InstallGameServices on the configuration, then a runtime
/// made from it (which registers the engine's types), then RegisterGameTypes.
///
/// Connects the core's hub to the ad layer, the analytics layer and the movement helpers, gives
/// the run summary the game's counts, and names the game's ad networks in `config` for the
/// runtime's services. Safe to call more than once.
void InstallGameServices(engine::RuntimeConfig& config);
/// Registers every game subsystem's component types for scene files. The engine's types, which
/// they build on, must be there already: a runtime registers them when it is made. Safe to call
/// more than once.
void RegisterGameTypes();

/// Registers the animation clips the game builds in code, so that content naming them checks.
void RegisterCodeClips(engine::anim::AnimationSystem& animation);
/// The game's own content files beyond scenes, prefabs, animators and timelines (the more-apps
/// descriptor it ships), checked as a run would read them: one line "FILE: what" per problem.
std::vector<std::string> CheckGameContent(const std::filesystem::path& content);
/// The bot that plays a level through the input layer (`--autopilot`).
std::unique_ptr<engine::input::InputDriver> MakeAutopilot();

} // namespace game
