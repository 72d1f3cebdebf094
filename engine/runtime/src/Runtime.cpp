#include "engine/runtime/Runtime.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Assert.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/services/DesktopPlatform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/NavigationIndicator.h"
#include "engine/ui/Widgets.h"

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
Runtime* g_runtime = nullptr;
RunStats* g_stats = nullptr;
Runtime::SummaryHook g_summaryHook;
Runtime::DigestHook g_digestHook;
Runtime::AppEventHook g_appEventHook;
// Catching up more than this many physics steps in one frame would only make a slow frame slower.
constexpr int k_MaxPhysicsStepsPerFrame = 8;
} // namespace

RunStats& RunStats::Current() {
    static RunStats fallback;
    return g_stats ? *g_stats : fallback;
}

Runtime* Runtime::CurrentOrNull() {
    return g_runtime;
}

Runtime::Runtime(RuntimeConfig config) : m_config(std::move(config)), m_previous(g_runtime) {
    g_runtime = this;
    m_previousStats = g_stats;
    g_stats = &m_stats;
    // Every engine component type, so that scene files, prefabs and the game's own types (which
    // build on these) find them before anything loads.
    RegisterEngineTypes();
    ui::RegisterUiTypes();
    tween::RegisterTweenTypes();
    render::RegisterRenderTypes();
    audio::RegisterAudioTypes();
    anim::RegisterAnimTypes();
    physics::RegisterPhysicsTypes();
    nav::RegisterNavTypes();
    rig::RegisterRigTypes();
    timeline::RegisterTimelineTypes();
    m_prefs = std::make_unique<io::Preferences>(m_config.dataDir / "prefs.json");
    m_world = std::make_unique<World>();
    m_physics = std::make_unique<physics::PhysicsWorld>();
    m_rig = std::make_unique<rig::CameraRigSystem>();
    m_world->SetDeactivatedHook([this](GameObject& go) { m_scheduler.StopAllOn(go); });
    m_world->SetComponentDestroyedHook([this](Component& c) { m_scheduler.Forget(c); });
    m_scenes = std::make_unique<SceneManager>(*m_world, m_config.contentDir, m_config.deterministic);
    m_resources = std::make_unique<Resources>(m_config.contentDir);
    m_ui = std::make_unique<ui::UiSystem>();
    m_services = std::make_unique<services::Services>();
    m_anim = std::make_unique<anim::AnimationSystem>(m_config.contentDir);
    m_timelines = std::make_unique<timeline::TimelineSystem>(m_config.contentDir);
    m_audio = std::make_unique<audio::AudioSystem>(m_config.sound ? audio::AudioSystem::Mode::Device
                                                                  : audio::AudioSystem::Mode::Silent,
                                                   m_config.contentDir, m_config.bakedDir);
    input::Input::SetCurrent(&m_input);
    input::TouchControls::SetCurrent(&m_controls);
    // HUD markers stand where the main camera shows their objects, with or without a window.
    ui::NavigationIndicator::SetProjector([](const math::Vector3& world) -> std::optional<math::Vector3> {
        const render::Camera* camera = render::Camera::Main();
        if (!camera)
            return std::nullopt;
        return camera->WorldToScreenPoint(world);
    });
}

Runtime::~Runtime() {
    // The services' last work (events still to send) while the web client is there to do it.
    m_services->FinishAtExit();
    // Services go before the objects: the ads the game's components hold then leave their
    // creatives to the world's own teardown.
    m_services.reset();
    // Objects go first: their OnDestroyed may still read preferences or stop sequences.
    m_resources.reset();
    m_scenes.reset();
    m_physics.reset(); // first, so tearing the world down sends no trigger exits
    m_world.reset();
    m_timelines.reset();
    m_anim.reset();
    m_ui.reset();
    m_audio.reset();
    m_web.reset();
    if (input::Input::Current() == &m_input)
        input::Input::SetCurrent(nullptr);
    if (input::TouchControls::Current() == &m_controls)
        input::TouchControls::SetCurrent(nullptr);
    m_prefs->Flush();
    if (io::Preferences::Current() == m_prefs.get())
        io::Preferences::SetCurrent(nullptr);
    if (io::Settings::Current() == &m_settings)
        io::Settings::SetCurrent(nullptr);
    g_stats = m_previousStats;
    if (g_runtime == this)
        g_runtime = m_previous;
}

bool Runtime::Init() {
    bool ok = true;
    std::string error;
    const auto settingsFile = m_config.contentDir / "settings.json";
    // A content folder this user may not enter is one error line, not an exception.
    std::error_code ec;
    const bool settingsPresent = std::filesystem::exists(settingsFile, ec);
    if (ec) {
        io::LogError(settingsFile.string() + ": cannot open: " + ec.message());
        ok = false;
    } else if (settingsPresent && !m_settings.LoadFile(settingsFile, &error)) {
        io::LogError(error);
        ok = false;
    }
    // Runs without a network never start programs either: addresses are logged, not opened.
    if (m_config.offline)
        m_settings.Set("url.open", "log");
    for (const auto& [name, value] : m_config.settings)
        if (!m_settings.Set(name, value, &error)) {
            io::LogError("--set " + name + ": " + error);
            ok = false;
        }
    io::Settings::SetCurrent(&m_settings);

    io::WebLimits limits;
    limits.connectTimeoutMs =
        m_settings.GetInt("web.connectTimeoutMs", static_cast<int>(limits.connectTimeoutMs));
    limits.totalTimeoutMs = m_settings.GetInt("web.totalTimeoutMs", static_cast<int>(limits.totalTimeoutMs));
    limits.maxBodyBytes = static_cast<size_t>(
        m_settings.GetFloat("web.maxBodyBytes", static_cast<double>(limits.maxBodyBytes)));
    m_web = std::make_unique<io::WebClient>(limits);
    // A run that is offline by its mode (headless, offscreen, tests) goes online only when told
    // so on its own command line; a windowed run follows the setting.
    bool offline = m_config.offline || m_settings.GetBool("web.offline");
    for (const auto& [name, value] : m_config.settings)
        if (name == "web.offline")
            offline = m_settings.GetBool("web.offline", offline);
    m_web->SetOffline(offline);
    io::WebClient::SetCurrent(m_web.get());

    if (!io::EnsureFolder(m_config.dataDir, &error)) {
        io::LogError("Data folder " + m_config.dataDir.string() + " is not usable: " + error);
        ok = false;
    } else if (!io::CanWriteIn(m_config.dataDir, &error)) {
        // The game still plays; the player must know before playing that nothing will be kept.
        m_storageWarning = "Progress cannot be saved: the data folder " + m_config.dataDir.string() +
                           " takes no new files (" + error + "). Nothing of this game will be kept.";
        io::LogError(m_storageWarning);
    }
    m_prefs->Load();
    for (const auto& [key, value] : m_config.prefs)
        m_prefs->SetInt(key, value);
    io::Preferences::SetCurrent(m_prefs.get());
    services::InstallDesktopServices(*m_services, m_config.adNetworks);
    services::InstallDesktopPlatformServices(*m_services, m_config.dataDir);
    return ok;
}

bool Runtime::Start(const std::string& scene) {
    const std::string first =
        scene.empty() && !m_scenes->BuildScenes().empty() ? m_scenes->BuildScenes().front() : scene;
    if (first.empty()) {
        io::LogError("No scene to start: the build's scene list is empty");
        return false;
    }
    return m_scenes->LoadSceneNow(first);
}

void Runtime::Frame(float unscaledDelta) {
    // Time first: every later step of the frame reads this frame's clock.
    const double frameStart = m_clock.UnscaledTime();
    m_clock.BeginFrame(unscaledDelta);

    // Input: device events, then scripted and bot input, then the widgets (which take the
    // pointers they are hit by), then the virtual axes and buttons that read all of it.
    m_input.BeginFrame();
    const double now = m_clock.UnscaledTime();
    // Only what comes from outside the game's code is written down: the game does the rest again.
    if (m_recorder) {
        m_recorder->BeginFrame(frameStart, unscaledDelta, now);
        m_input.SetRecorder(m_recorder);
        m_controls.SetRecorder(m_recorder);
    }
    if (m_eventSource)
        m_eventSource(m_input);
    if (m_script) {
        m_script->Feed(m_input, m_controls, now,
                       [this](const std::string& path) { return m_ui->LocateWidget(path); });
        if (m_script->QuitRequested())
            m_quit = true;
    }
    for (input::InputDriver* driver : m_drivers)
        driver->Feed(m_input, m_controls, now);
    m_input.SetRecorder(nullptr);
    m_controls.SetRecorder(nullptr);
    m_ui->Update(m_input);
    m_controls.Update(m_input);
    // A captured pointer belongs to the camera from the next device events on, not to the UI.
    m_input.SetPointerCaptured(m_controls.PointerCaptured());

    // Outside services deliver what finished since the last frame (ad loads, a closed test
    // creative tapped just above, due notifications) before any game code of this frame runs.
    m_services->Poll(now);

    // Scene loads requested last frame (or finished reading in the background) activate before
    // anything else runs, so the new scene's objects take part in this whole frame.
    m_scenes->Step();

    // First frames of everything enabled since the last frame, before any per-frame or
    // physics-step call reaches them.
    m_world->RunFirstFrames();

    // Presses on world objects reach them after their first frames and before any game logic
    // of this frame, like the rest of this frame's input.
    DispatchPointerDowns();

    // Physics steps in fixed 0.02 s slices of scaled time; time scale 0 holds them. Everything the
    // simulation decides (motion, contacts, trigger enters and exits) happens on these steps, so it
    // is the same at any frame time; a frame that runs no step moves no body.
    const int steps = m_clock.TakePhysicsSteps(k_MaxPhysicsStepsPerFrame);
    for (int i = 0; i < steps; ++i) {
        m_clock.BeginPhysicsStep();
        m_world->RunPhysicsStep();
        m_physics->Step(physics::PhysicsWorld::k_FixedStep);
        m_physics->DispatchTriggers();
        m_rig->Update(*m_world, m_clock.DeltaTime(), rig::UpdatePhase::FixedUpdate);
        m_clock.EndPhysicsStep();
    }
    // Interpolating bodies show where they are at this frame's time, one step behind the
    // simulation, so that what the game's logic, the bots and the screen see moves smoothly at any
    // frame time; the next step starts from the stepped poses again.
    m_physics->Interpolate(m_clock.PhysicsStepShare());

    // Per-frame calls: the game's logic and the hubs that fan out to their subscribers.
    m_world->RunFrame();

    // Timed sequences wake after the per-frame calls, seeing this frame's state.
    m_scheduler.Resume(m_clock);

    // Navigation agents move after the game's logic and sequences have set their destinations,
    // and before animation, IK and the camera read where they stand.
    nav::NavSystem::Update(*m_world, m_clock.DeltaTime());

    // Animators run after the game's logic and sequences have set their parameters: state
    // behaviours, root motion, animation events, IK.
    m_anim->Update(*m_world, m_clock.DeltaTime());

    // After-animation calls see the poses and root motion of this frame.
    m_world->RunAfterAnimation();

    // Timeline directors drive what cutscenes animate after the animators and the after-animation
    // calls, so their poses win over this frame's animation; the camera rig below then sees them.
    m_timelines->Update(*m_world, m_clock.DeltaTime());

    // The camera rig places the real camera from the poses of this frame.
    m_rig->Update(*m_world, m_clock.DeltaTime(), rig::UpdatePhase::LateUpdate);

    // Render and UI: only when something draws (a window or an offscreen surface).
    if (m_presenter)
        m_presenter();

    // End of frame: deferred destroys, then preferences changed during the frame go to disk.
    m_world->FlushDestroyed();
    m_prefs->Flush();
    HandleAppEvents();

    // Sound positions follow unscaled time, so a paused game's music and clicks go on; sources
    // destroyed this frame have already let go of their voices. The ears are where the view is.
    if (const render::Camera* camera = render::Camera::Main()) {
        const Transform& eyes = camera->GetTransform();
        m_audio->SetListener(eyes.Position(), eyes.Right());
    }
    m_audio->Update(unscaledDelta);

    // Web transfers move on without blocking; their callers see results from the next frame.
    if (m_web)
        m_web->Poll();
}

void Runtime::DispatchPointerDowns() {
    for (int i = 0; i < m_input.TouchCount(); ++i) {
        const input::Touch& touch = m_input.GetTouch(i);
        if (touch.phase != input::TouchPhase::Began || m_ui->IsPointerTaken(touch.fingerId))
            continue;
        const render::Camera* camera = render::Camera::Main();
        if (!camera)
            return;
        const render::Ray ray = camera->ScreenPointToRay(touch.position);
        const std::optional<physics::RaycastHit> hit =
            m_physics->Raycast(ray.origin, ray.direction, math::k_Infinity, physics::k_DefaultRaycastLayers,
                               physics::QueryTriggerInteraction::Collide);
        if (!hit || !hit->collider)
            continue;
        const Ref<GameObject> target(&hit->collider->GetGameObject());
        for (size_t c = 0; target && c < target->ComponentCount(); ++c)
            target->ComponentAt(c).OnPointerDown();
    }
}

void Runtime::SetDigestHook(DigestHook hook) {
    g_digestHook = std::move(hook);
}

namespace {

void AddObject(io::Digest& digest, const GameObject& object) {
    digest.AddString(object.GetName());
    digest.AddValue(object.ActiveSelf());
    const Transform& transform = object.GetTransform();
    digest.AddValue(transform.LocalPosition());
    digest.AddValue(transform.LocalRotation());
    digest.AddValue(transform.LocalScale());
    object.ForEachComponent<anim::Animator>([&](const anim::Animator* animator) {
        digest.AddValue(animator->IsEnabled());
        for (int layer = 0; layer < animator->LayerCount(); ++layer) {
            for (const anim::AnimatorStateInfo& state :
                 {animator->GetCurrentAnimatorStateInfo(layer), animator->GetNextAnimatorStateInfo(layer)}) {
                digest.AddString(state.name);
                digest.AddValue(state.normalizedTime);
            }
            digest.AddValue(animator->GetAnimatorTransitionInfo(layer).normalizedTime);
        }
    });
    digest.AddValue(static_cast<std::uint64_t>(transform.ChildCount()));
    for (const Transform* child : transform.Children())
        AddObject(digest, child->GetGameObject());
}

} // namespace

std::uint64_t Runtime::StateDigest() const {
    io::Digest digest;
    for (const auto& scene : m_world->Scenes()) {
        digest.AddString(scene->Name());
        digest.AddValue(static_cast<std::uint64_t>(scene->Roots().size()));
        for (const GameObject* root : scene->Roots())
            AddObject(digest, *root);
    }
    for (const auto& [key, value] : m_prefs->Values()) {
        digest.AddString(key);
        digest.AddValue(value);
    }
    if (g_digestHook)
        g_digestHook(digest);
    return digest.Value();
}

std::string Runtime::DigestLine() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StateDigest()));
    return std::string("Run digest: ") + text;
}

void Runtime::SetAppEventHook(AppEventHook hook) {
    g_appEventHook = std::move(hook);
}

void Runtime::HandleAppEvents() {
    using input::AppEvent;
    if (m_input.FocusChanged())
        audio::AudioSystem::SetPaused(!m_input.HasFocus());
    const auto keep = [this](AppEvent event, const std::string& what) {
        if (g_appEventHook)
            g_appEventHook(event);
        const bool written = m_prefs->Flush();
        io::LogInfo("App: " + what +
                    (written ? "; preferences and save written" : "; the preferences could not be written"));
    };
    if (m_input.AppEventThisFrame(AppEvent::Background)) {
        const services::LocalNotifications* notifications = m_services->Notifications();
        const int pending = notifications ? notifications->PendingCount() : 0;
        keep(AppEvent::Background,
             "in the background, sounds held, " + std::to_string(pending) + " notification(s) scheduled");
    }
    if (m_input.AppEventThisFrame(AppEvent::Foreground))
        io::LogInfo("App: back in the foreground");
    if (m_input.AppEventThisFrame(AppEvent::LowMemory)) {
        if (g_appEventHook)
            g_appEventHook(AppEvent::LowMemory);
        // Resources first: a dropped template may have been the last holder of a mesh or a clip.
        const size_t resources = m_resources->UnloadUnused();
        const size_t meshes = render::ReleaseUnheldSharedMeshes();
        const size_t clips = audio::ClipLibrary::ReleaseUnheld();
        const std::string graphics = m_graphicsRelease ? m_graphicsRelease() : std::string();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        io::LogInfo("App: low memory; dropped " + std::to_string(resources) + " cached resource(s), " +
                    std::to_string(meshes) + " mesh(es), " + std::to_string(clips) + " sound(s)" +
                    (graphics.empty() ? "" : ", " + graphics));
    }
    if (m_input.AppEventThisFrame(AppEvent::Terminating)) {
        keep(AppEvent::Terminating, "terminating");
        m_quit = true;
    }
}

void Runtime::SetSummaryHook(SummaryHook hook) {
    g_summaryHook = std::move(hook);
}

std::string Runtime::SummaryLine() const {
    std::string scenes;
    for (const std::string& s : m_scenes->Visited())
        scenes += (scenes.empty() ? "" : ",") + s;
    std::string game = g_summaryHook ? g_summaryHook(m_stats) : std::string();
    if (!game.empty())
        game.insert(0, " ");
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, " frames=%lld game_time=%.2f",
                  static_cast<long long>(m_clock.FrameCount()), m_clock.Time());
    return "Run summary: scenes=" + (scenes.empty() ? std::string("-") : scenes) + game + buffer;
}

} // namespace engine
