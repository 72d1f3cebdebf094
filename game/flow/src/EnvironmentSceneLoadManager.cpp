/*
 * Loads a gameplay scene on top of the running one while an optional overlay covers the wait. The
 * first frame stores the activity manager and starts the load as a sequence, which spreads its
 * waiting over frames instead of blocking. The overlay goes away, and the activity manager is
 * initialised, once the load has ended and a GameManager instance exists.
 */
#include "game/flow/EnvironmentSceneLoadManager.h"

#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "game/core/GameManager.h"

namespace game {

void EnvironmentSceneLoadManager::Bind(engine::TypeBuilder<EnvironmentSceneLoadManager>& t) {
    t.Field("SceneName", &EnvironmentSceneLoadManager::SceneName)
        .Field("Loading", &EnvironmentSceneLoadManager::Loading)
        .Operation("LoadScene", &EnvironmentSceneLoadManager::LoadScene)
        .Operation("InitActivityManager", &EnvironmentSceneLoadManager::InitActivityManager);
}

void EnvironmentSceneLoadManager::OnFirstFrame() {
    activityManager = ActivityManager::Instance();
    LoadScene(SceneName);
}

void EnvironmentSceneLoadManager::LoadScene(const std::string& str) {
    engine::StartSequence(this, LoadEnvironment(str));
}

void EnvironmentSceneLoadManager::InitActivityManager() {
    if (activityManager)
        activityManager->Init();
    else
        engine::io::LogError("'" + GetName() + "' has no ActivityManager to initialise");
}

// The name is taken by value because the sequence outlives the call that starts it. A reference
// could dangle after the first co_await.
engine::Sequence EnvironmentSceneLoadManager::LoadEnvironment(std::string scene) {
    engine::Time::SetTimeScale(1.0f);
    if (Loading)
        Loading->SetActive(true);
    operation = engine::SceneManager::Current().LoadSceneAsync(scene, engine::LoadSceneMode::Additive);
    while (operation && !operation->IsDone())
        co_await engine::NextFrame();
    // A gameplay scene always holds a hub; until one is found the overlay stays up.
    while (!GameManager::Instance())
        co_await engine::NextFrame();
    if (Loading)
        Loading->SetActive(false);
    InitActivityManager();
}

} // namespace game
