#pragma once

#include "TestRuntime.h"
#include "game/GameTypes.h"

#include <filesystem>
#include <utility>

namespace test {

/// The test runtime started the way the game starts: the game's services and ad networks, the
/// runtime, then the game's types.
class GameRuntime : public TestRuntime {
public:
    explicit GameRuntime(std::filesystem::path contentDir, engine::RuntimeConfig config = {})
        : TestRuntime(std::move(contentDir), WithGameServices(std::move(config))) {
        game::RegisterGameTypes();
    }

private:
    static engine::RuntimeConfig WithGameServices(engine::RuntimeConfig config) {
        game::InstallGameServices(config);
        return config;
    }
};

} // namespace test
