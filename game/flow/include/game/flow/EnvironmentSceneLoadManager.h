#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "game/core/Singletons.h"
#include "game/missions/ActivityManager.h"

#include <memory>
#include <string>

namespace game {

/// Loads the level's environment (the world) additively behind the loading overlay, then
/// initialises the activity manager once a hub exists.
class EnvironmentSceneLoadManager : public engine::Behaviour {
public:
    static EnvironmentSceneLoadManager* Instance() { return s_instance.Get(); }

    std::string SceneName;
    engine::Ref<engine::GameObject> Loading;
    std::shared_ptr<engine::AsyncOperation> operation;
    engine::Ref<ActivityManager> activityManager;

    void LoadScene(const std::string& str);
    void InitActivityManager();

    static void Bind(engine::TypeBuilder<EnvironmentSceneLoadManager>& t);

protected:
    void OnCreated() override { s_instance.Record(this); }
    void OnFirstFrame() override;

private:
    engine::Sequence LoadEnvironment(std::string scene);
    static inline LookedUpInstance<EnvironmentSceneLoadManager> s_instance;
};

} // namespace game
