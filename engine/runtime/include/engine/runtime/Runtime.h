#pragma once

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputDriver.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Digest.h"
#include "engine/io/Preferences.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/rig/CameraRigSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Clock.h"
#include "engine/time/Sequence.h"
#include "engine/timeline/TimelineSystem.h"
#include "engine/ui/UiSystem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct RuntimeConfig {
    std::filesystem::path contentDir;
    std::filesystem::path dataDir;
    /// Content made by the build rather than kept in the source tree (the baked navigation mesh).
    std::filesystem::path bakedDir;
    /// Reproducible runs: background scene reads always finish within the next frame.
    bool deterministic = true;
    /// Preferences set before start (`--pref KEY=INT`).
    std::vector<std::pair<std::string, int32_t>> prefs;
    /// No network at all: every web request fails at once with "offline". Headless runs and tests
    /// keep this on so a run never depends on, or talks to, the outside world, unless their
    /// own setting overrides say `web.offline=false`; the setting `web.offline` turns it on for
    /// windowed runs too.
    bool offline = true;
    /// Play through the sound device (falling back to SDL's dummy driver); otherwise sources keep
    /// their state and timing without any device.
    bool sound = false;
    /// Setting overrides (`--set NAME=VALUE`).
    std::vector<std::pair<std::string, std::string>> settings;
    /// The game's ad networks, which the desktop services simulate; none unless the game names them.
    services::AdNetworkNames adNetworks;
};

/// Named counters a run keeps for its summary line; the game names and reports them.
class RunStats {
public:
    static RunStats& Current();
    void Add(const std::string& name, int amount = 1) { m_counts[name] += amount; }
    int Get(const std::string& name) const {
        auto it = m_counts.find(name);
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    std::map<std::string, int> m_counts;
};

/// Owns the engine's parts for one run and runs frames in the one fixed order.
class Runtime {
public:
    explicit Runtime(RuntimeConfig config);
    ~Runtime();

    /// Reads settings and preferences; false with one error line per problem that stops the run.
    bool Init();
    /// After Init: empty, or the sentence telling the player that nothing of this run can be kept
    /// (the data folder takes no new files). Logged once by Init; a display shows it on screen.
    const std::string& StorageWarning() const { return m_storageWarning; }
    /// Loads the first scene (the build's first scene when `scene` is empty).
    bool Start(const std::string& scene);
    /// Runs one frame that took `unscaledDelta` seconds.
    void Frame(float unscaledDelta);

    World& GetWorld() { return *m_world; }
    Clock& GetClock() { return m_clock; }
    Scheduler& GetScheduler() { return m_scheduler; }
    SceneManager& GetSceneManager() { return *m_scenes; }
    Resources& GetResources() { return *m_resources; }
    io::Preferences& GetPreferences() { return *m_prefs; }
    io::Settings& GetSettings() { return m_settings; }
    io::WebClient& GetWeb() { return *m_web; }
    input::Input& GetInput() { return m_input; }
    input::TouchControls& GetTouchControls() { return m_controls; }
    ui::UiSystem& GetUi() { return *m_ui; }
    anim::AnimationSystem& GetAnimation() { return *m_anim; }
    physics::PhysicsWorld& GetPhysics() { return *m_physics; }
    rig::CameraRigSystem& GetRig() { return *m_rig; }
    /// The outside services (ads, notifications); the desktop ones from Init on, replaceable by tests.
    services::Services& GetServices() { return *m_services; }
    timeline::TimelineSystem& GetTimelines() { return *m_timelines; }
    RunStats& Stats() { return m_stats; }
    const RuntimeConfig& Config() const { return m_config; }

    /// Replays `script` into the input layer from the next frame on (`--input FILE`).
    void SetInputScript(input::InputScript script) { m_script = std::move(script); }
    /// The script being replayed, or null.
    input::InputScript* GetInputScript() { return m_script ? &*m_script : nullptr; }
    /// Feeds the input layer every frame, after the script (the autopilot). Not owned.
    void AddInputDriver(input::InputDriver* driver) { m_drivers.push_back(driver); }
    /// Writes down, from the next frame on, the frame times and everything the event source, the
    /// script and the drivers feed the input layer (`--record FILE`, the replay key). Not owned;
    /// null stops.
    void SetInputRecorder(input::InputRecorder* recorder) { m_recorder = recorder; }
    /// Called in the input step of every frame, after the input layer has started its frame:
    /// the window feeds its device events here.
    void SetEventSource(std::function<void(input::Input&)> source) { m_eventSource = std::move(source); }
    /// Called in the render step of every frame: the window draws the world and the widgets.
    void SetPresenter(std::function<void()> presenter) { m_presenter = std::move(presenter); }
    /// The display's part of low memory, run after the runtime has dropped its own caches: frees
    /// what the GPU holds that a later frame can make again, and says what went for the log line
    /// ("40 GPU mesh(es), 2 texture(s)").
    void SetGraphicsRelease(std::function<std::string()> release) { m_graphicsRelease = std::move(release); }

    /// Asked for by the game or the window; the run loop ends after the current frame.
    void RequestQuit() { m_quit = true; }
    bool QuitRequested() const { return m_quit; }
    static Runtime* CurrentOrNull();

    /// The one summary line printed at exit: the scenes visited, the game's part, the frames
    /// run and the game time.
    std::string SummaryLine() const;
    /// The game's part of the summary line ("name=value" words over the run's counters), set
    /// once by the game at start-up. Without one the line has no game part.
    using SummaryHook = std::function<std::string(const RunStats&)>;
    static void SetSummaryHook(SummaryHook hook);

    /// One hash of the world state as of now (`--digest`): for every live object, scene by scene in
    /// load order and depth first from each root in hierarchy order, its path, active flag and local
    /// position, rotation and scale, and for each of its animators every layer's current and next
    /// state, their normalised times and the transition's progress; then every preference; then the
    /// game's part (`SetDigestHook`). Two runs that reach the same state give the same digest; the
    /// bits of every number count, so any difference at all shows.
    std::uint64_t StateDigest() const;
    /// "Run digest: " and `StateDigest()` as sixteen hex digits.
    std::string DigestLine() const;
    /// Adds the game's own state to the digest (the save file, the activity), set once by the game
    /// at start-up.
    using DigestHook = std::function<void(io::Digest&)>;
    static void SetDigestHook(DigestHook hook);
    /// The game's part of an app event (see input::AppEvent), set once by the game at start-up:
    /// called at the end of the frame the event came in, after every game call of that frame,
    /// for Background and Terminating (write what must outlive the process: the save) and
    /// LowMemory (drop what the game can rebuild).
    ///
    /// The runtime's own part, at the same point: a lost focus holds every sound and music (a
    /// regained one lets them go on); Background and Terminating then write the preferences and
    /// log one "App: ..." line once everything is on disk, so a process killed after that line
    /// loses nothing; Terminating also ends the run; LowMemory drops the cached resources, generated
    /// meshes and sound clips nobody holds, then the display's GPU copies (SetGraphicsRelease), and
    /// gives the heap's free memory back to the system.
    using AppEventHook = std::function<void(input::AppEvent)>;
    static void SetAppEventHook(AppEventHook hook);

private:
    void DispatchPointerDowns();
    void HandleAppEvents();

    RuntimeConfig m_config;
    Runtime* m_previous = nullptr;
    RunStats m_stats;
    RunStats* m_previousStats = nullptr;
    io::Settings m_settings;
    std::unique_ptr<io::Preferences> m_prefs;
    Clock m_clock;
    Scheduler m_scheduler;
    std::unique_ptr<World> m_world;
    std::unique_ptr<SceneManager> m_scenes;
    std::unique_ptr<Resources> m_resources;
    std::unique_ptr<io::WebClient> m_web;
    input::Input m_input;
    input::TouchControls m_controls;
    std::unique_ptr<ui::UiSystem> m_ui;
    std::unique_ptr<audio::AudioSystem> m_audio;
    std::unique_ptr<anim::AnimationSystem> m_anim;
    std::unique_ptr<physics::PhysicsWorld> m_physics;
    std::unique_ptr<rig::CameraRigSystem> m_rig;
    std::unique_ptr<services::Services> m_services;
    std::unique_ptr<timeline::TimelineSystem> m_timelines;
    std::optional<input::InputScript> m_script;
    std::vector<input::InputDriver*> m_drivers;
    input::InputRecorder* m_recorder = nullptr;
    std::function<void(input::Input&)> m_eventSource;
    std::function<void()> m_presenter;
    std::function<std::string()> m_graphicsRelease;
    bool m_quit = false;
    std::string m_storageWarning;
};

} // namespace engine
