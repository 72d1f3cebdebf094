#pragma once

#include "engine/core/World.h"
#include "engine/scene/Prefabs.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class LoadSceneMode { Single, Additive };

/// Progress of an asynchronous scene load: 0..0.9 while the file is read and parsed in the
/// background, then done once the scene has been built and activated on the main thread.
class AsyncOperation {
public:
    float Progress() const { return m_progress.load(); }
    bool IsDone() const { return m_done.load(); }
    /// True when the load could not happen (unknown scene, unreadable file).
    bool Failed() const { return m_failed.load(); }

private:
    friend class SceneManager;
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_failed{false};
};

/// Loads scenes by name from `content/scenes/NAME.scene.json`, replacing the loaded ones or
/// additively. Loads requested during a frame take effect in the next frame's load step, so
/// no object is destroyed under the code that asked for the load.
class SceneManager {
public:
    SceneManager(World& world, std::filesystem::path contentDir, bool deterministic);
    ~SceneManager();
    static SceneManager& Current();

    /// Loads in the next load step, all at once.
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Reads in the background; activates on the main thread in a later load step.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    /// Loads right now (start-up and tests); false when the scene is unknown.
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(const std::string& name);

    /// The frame's load step: progress of background reads, then activation of finished loads.
    void Step();

    /// Scenes of the build in order (content/build.json), the first one is the start scene.
    const std::vector<std::string>& BuildScenes() const { return m_buildScenes; }
    bool Exists(const std::string& name) const;
    std::filesystem::path ScenePath(const std::string& name) const;
    /// The path error lines show: "content/scenes/NAME.scene.json".
    std::string DisplayPath(const std::string& name) const;
    const std::filesystem::path& ContentDir() const { return m_contentDir; }

    Scene* ActiveScene() const;
    /// Names of the scenes loaded so far, in order, for the run summary.
    const std::vector<std::string>& Visited() const { return m_visited; }
    /// Called after each scene has been activated.
    void SetLoadedHook(std::function<void(Scene&)> hook) { m_loadedHook = std::move(hook); }

private:
    struct Pending {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> operation; // null for LoadScene
        std::shared_ptr<nlohmann::json> document;
        std::string error;
        std::vector<std::string> problems; // prefab errors found while reading
        std::thread reader;
        std::atomic<bool> readDone{false};
        bool readSeen = false; // an async load has shown its read as finished for one frame
    };
    /// Reads a scene file and replaces its prefab instances; thread-safe.
    std::shared_ptr<nlohmann::json> ReadScene(const std::string& name, std::string& error,
                                              std::vector<std::string>& problems) const;
    void Activate(const std::string& name, LoadSceneMode mode, const nlohmann::json& document,
                  const std::vector<std::string>& problems);
    void StartRead(Pending& pending);

    World& m_world;
    std::filesystem::path m_contentDir;
    bool m_deterministic;
    Prefabs m_prefabs;
    std::vector<std::string> m_buildScenes;
    std::vector<std::unique_ptr<Pending>> m_pending;
    std::vector<std::string> m_visited;
    std::function<void(Scene&)> m_loadedHook;
};

/// Templates under content/resources/NAME.json, cloned into the active scene as "NAME(Clone)".
class Resources {
public:
    explicit Resources(std::filesystem::path contentDir);
    ~Resources();
    static Resources& Current();
    /// The runtime's resources, or null once the runtime has begun to shut down.
    static Resources* CurrentOrNull();

    /// A live clone of the resource, or null (one error line) when it does not exist or is broken.
    GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
    /// The raw JSON of a resource (settings assets), or null.
    std::shared_ptr<const nlohmann::json> Load(const std::string& name);
    bool Exists(const std::string& name) const;
    std::vector<std::string> Names() const;
    /// Drops cached resources nobody holds any more; returns how many went.
    size_t UnloadUnused();

private:
    Resources* m_previous = nullptr;
    std::filesystem::path m_dir;
    Prefabs m_prefabs;
    std::vector<std::pair<std::string, std::shared_ptr<nlohmann::json>>> m_cache;
};

/// Loads every scene, prefab and resource of `contentDir` into a scratch scene and reports every
/// problem once; returns the error lines (empty when all is well). Prefabs are checked for their
/// own instances and overrides; their references are checked in the scenes that instance them.
std::vector<std::string> CheckContent(World& world, const std::filesystem::path& contentDir);

} // namespace engine
