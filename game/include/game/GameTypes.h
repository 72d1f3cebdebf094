#pragma once

#include <memory>

namespace engine::anim {
class AnimationSystem;
}
namespace engine::input {
class InputDriver;
}

namespace game {

/// Registers the engine's and every game subsystem's component types for scene files. Safe to
/// call more than once.
void RegisterGameTypes();
/// Connects the core's hub to the ad layer, the analytics layer and the movement helpers, and
/// gives the run summary the game's counts. Called by RegisterGameTypes.
void InstallGameServices();

/// Registers the animation clips the game builds in code, so that content naming them checks.
void RegisterCodeClips(engine::anim::AnimationSystem& animation);
/// The bot that plays a level through the input layer (`--autopilot`).
std::unique_ptr<engine::input::InputDriver> MakeAutopilot();

} // namespace game
