/*
 * Enters the flow module's classes in the engine's registries, in one function with no state of
 * its own. It first gives the FadingMode values their text names, then registers each class under
 * a string name, with engine::Behaviour as the second type argument.
 */
#include "game/flow/FlowTypes.h"

#include "game/flow/AudioManager.h"
#include "game/flow/CityActivator.h"
#include "game/flow/DesktopMenus.h"
#include "game/flow/EnvironmentSceneLoadManager.h"
#include "game/flow/Fading.h"
#include "game/flow/LevelSelection.h"
#include "game/flow/Menus.h"
#include "game/flow/SceneDataHandler.h"
#include "game/flow/UIManager.h"

namespace game {

void RegisterFlowTypes() {
    // Pairs each text with its enum value, so "FadeIn" stands for FadingMode::FadeIn. A value
    // added to the enum gets no name until it is listed here.
    engine::EnumNames<FadingMode>::Set("FadingMode",
                                       {{"FadeOut", FadingMode::FadeOut}, {"FadeIn", FadingMode::FadeIn}});
    // In this list the string repeats the class name exactly, lower-case ones such as "splash"
    // included. It is a separate literal, so renaming a class does not change its registered name.
    engine::RegisterType<UIManager, engine::Behaviour>("UIManager");
    engine::RegisterType<Fading, engine::Behaviour>("Fading");
    engine::RegisterType<FadeCall, engine::Behaviour>("FadeCall");
    engine::RegisterType<SceneDataHandler, engine::Behaviour>("SceneDataHandler");
    engine::RegisterType<EnvironmentSceneLoadManager, engine::Behaviour>("EnvironmentSceneLoadManager");
    engine::RegisterType<CityActivator, engine::Behaviour>("CityActivator");
    engine::RegisterType<splash, engine::Behaviour>("splash");
    engine::RegisterType<load, engine::Behaviour>("load");
    engine::RegisterType<disable_em, engine::Behaviour>("disable_em");
    engine::RegisterType<DeviceTypeUI, engine::Behaviour>("DeviceTypeUI");
    engine::RegisterType<DesktopMenus, engine::Behaviour>("DesktopMenus");
    engine::RegisterType<GoAwayAtEscapeKey, engine::Behaviour>("GoAwayAtEscapeKey");
    engine::RegisterType<MainMenu, engine::Behaviour>("MainMenu");
    engine::RegisterType<IslandFlyover, engine::Behaviour>("IslandFlyover");
    engine::RegisterType<LevelSelection, engine::Behaviour>("LevelSelection");
    engine::RegisterType<AudioManager, engine::Behaviour>("AudioManager");
    engine::RegisterType<AudioScript, engine::Behaviour>("AudioScript");
}

} // namespace game
