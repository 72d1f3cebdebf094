#pragma once

#include "GameRuntime.h"
#include "engine/io/Log.h"
#include "engine/rig/CameraRigSystem.h"
#include "engine/ui/TextLayout.h"
#include "game/GameTypes.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/player/ControllerInputManager.h"

#include <gtest/gtest.h>

namespace test {

/// A headless runtime over the game's real content with the game's types registered, plus
/// helpers to build small worlds by code.
class GameTest : public ::testing::Test {
protected:
    /// The accessibility choices are the run's: each test starts from and leaves the defaults.
    ~GameTest() override {
        game::Accessibility::Current() = {};
        engine::ui::SetTextScale(1.0f);
        engine::ui::SetHighContrastText(false);
        engine::rig::CameraRigSystem::SetShakeScale(1.0f);
    }

    /// A hub with a player that carries an input reader, as every gameplay scene has.
    game::GameManager& MakeHub() {
        engine::GameObject& player = rt.World().CreateGameObject("Player");
        player.AddComponent<AS::ControllerInputManager>();
        auto* hub = rt.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
        hub->Player = &player.GetTransform();
        return *hub;
    }

    /// Index of the first captured line equal to `text`, or -1.
    long IndexOf(const std::string& text) const {
        const auto lines = log.Texts();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text)
                return static_cast<long>(i);
        return -1;
    }

    engine::io::LogCapture log;
    GameRuntime rt{VELMORA_CONTENT};
};

} // namespace test
