/*
 * Keeps timelines by name, advances the enabled directors of a world, and checks the timelines on
 * disk against the scenes that play them. Load keeps the outcome of its first read, whereas
 * CheckContent reads the files afresh and builds each scene temporarily to try its bindings.
 * Constructing a system makes it the current one, and destroying it brings back the one before.
 * RegisterTimelineTypes has to run before timelines are read, because parsing looks up the track
 * kinds.
 */
#include "engine/timeline/TimelineSystem.h"

#include "BuiltinTracks.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/Prefabs.h"
#include "engine/scene/SceneLoader.h"
#include "engine/timeline/PlayableDirector.h"

#include <algorithm>
#include <optional>

namespace engine::timeline {

namespace {
TimelineSystem* g_current = nullptr;

// Timeline files are small; anything bigger is not one.
constexpr std::size_t k_MaxFileBytes = 4u << 20;

std::shared_ptr<TimelineAsset> ReadAsset(const std::filesystem::path& path, const std::string& name,
                                         const std::string& display, std::vector<std::string>& errors) {
    std::string error;
    const std::optional<std::string> text = io::ReadFile(path, k_MaxFileBytes, &error);
    if (!text) {
        errors.push_back(display + ": " + error);
        return nullptr;
    }
    return TimelineAsset::Parse(*text, name, display, errors);
}

// Gives a path for messages that starts at the content folder's own name: with contentDir
// "game/content", the file "game/content/scenes/a.scene.json" becomes
// "content/scenes/a.scene.json".
std::string SceneDisplay(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
    return (contentDir.filename() / std::filesystem::relative(file, contentDir)).generic_string();
}
} // namespace

// Systems nest: each remembers the one that was current before it. Destroy them in reverse order
// of construction, since the remembered pointer does not own its system.
TimelineSystem::TimelineSystem(std::filesystem::path contentDir)
    : m_previous(g_current), m_contentDir(std::move(contentDir)) {
    g_current = this;
}

TimelineSystem::~TimelineSystem() {
    if (g_current == this)
        g_current = m_previous;
}

TimelineSystem* TimelineSystem::CurrentOrNull() {
    return g_current;
}

std::string TimelineSystem::DisplayPath(const std::string& name) const {
    return (m_contentDir.filename() / "timelines" / (name + ".timeline.json")).generic_string();
}

// Replaces any entry of the same name, including a failed one, and later Load calls return this
// asset without reading a file. The asset must not be null, as its name is the key.
void TimelineSystem::Add(std::shared_ptr<const TimelineAsset> asset) {
    m_assets[asset->name] = std::move(asset);
}

std::shared_ptr<const TimelineAsset> TimelineSystem::Load(const std::string& name) {
    if (auto it = m_assets.find(name); it != m_assets.end())
        return it->second;
    std::vector<std::string> errors;
    std::shared_ptr<const TimelineAsset> asset =
        ReadAsset(m_contentDir / "timelines" / (name + ".timeline.json"), name, DisplayPath(name), errors);
    for (const std::string& e : errors)
        io::LogError(e);
    // A null result is stored too, so a missing or broken file is read and logged once rather than
    // on each call. It stays null until Add replaces it.
    m_assets[name] = asset;
    return asset;
}

void TimelineSystem::Update(World& world, float deltaTime) {
    // A copy: evaluating may enable or disable directors (activation tracks, signals). It is
    // made in storage kept from the last frame, taken out for the walk so that an update from
    // inside one (never expected) would start from empty storage instead of this list.
    std::vector<Ref<PlayableDirector>> refs = std::move(m_advancing);
    refs.assign(PlayableDirector::Enabled().begin(), PlayableDirector::Enabled().end());
    for (const Ref<PlayableDirector>& ref : refs) {
        PlayableDirector* director = ref.Get();
        // Tested just before each Advance, because a director handled earlier in this walk may
        // have disabled this one. A director enabled during the walk is not in the copy and waits
        // for the next Update.
        if (!director || &director->GetGameObject().GetWorld() != &world || !director->IsActiveAndEnabled())
            continue;
        director->Advance(deltaTime);
    }
    // clear() drops the references but keeps the capacity, which the move then hands back for the
    // next frame.
    refs.clear();
    m_advancing = std::move(refs);
}

// Returns the problems instead of logging them, and reads through ReadAsset so that the results
// stay out of m_assets. A timeline played by several directors is checked for each, so a problem
// can appear more than once.
std::vector<std::string> TimelineSystem::CheckContent(World& world) {
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With ec given, a folder that cannot be opened yields an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_contentDir / "timelines", ec))
        if (entry.path().string().ends_with(".timeline.json"))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the problems come out in the same order each
    // run.
    std::sort(files.begin(), files.end());
    std::unordered_map<std::string, std::shared_ptr<TimelineAsset>> assets;
    for (const auto& path : files) {
        std::string name = path.filename().string();
        // Cuts the whole double suffix, which path::stem() would not: "intro.timeline.json"
        // becomes "intro".
        name.resize(name.size() - std::string(".timeline.json").size());
        assets[name] = ReadAsset(path, name, DisplayPath(name), errors);
    }

    // Bindings and the objects clips name are checked in each scene whose directors play them.
    std::vector<std::filesystem::path> scenes;
    for (const auto& entry : std::filesystem::directory_iterator(m_contentDir / "scenes", ec))
        if (entry.path().string().ends_with(".scene.json"))
            scenes.push_back(entry.path());
    std::sort(scenes.begin(), scenes.end());
    const Prefabs prefabs(m_contentDir);
    for (const auto& path : scenes) {
        std::string error, text;
        auto document = SceneLoader::ReadJson(path, error, &text);
        if (!document)
            continue; // the scene check reports it
        const std::string sceneFile = SceneDisplay(m_contentDir, path);
        std::vector<std::string> expandErrors; // the scene check reports these too
        prefabs.ExpandScene(*document, sceneFile, text, expandErrors);
        std::string sceneName = path.filename().string();
        sceneName.resize(sceneName.size() - std::string(".scene.json").size());
        // The scene is built in the caller's world, so it must be unloaded at the end of each
        // round. The directors and the bind context point into it and must not be used after that.
        Scene& scratch = world.CreateScene(sceneName);
        std::vector<std::string> ignored; // the scene check reports these
        SceneLoader::BuildScene(world, scratch, *document, sceneFile, ignored);
        std::vector<PlayableDirector*> directors;
        for (GameObject* root : scratch.Roots())
            for (PlayableDirector* d : root->GetComponentsInChildren<PlayableDirector>(true))
                directors.push_back(d);
        for (PlayableDirector* director : directors) {
            if (director->playableAsset.empty())
                continue;
            auto it = assets.find(director->playableAsset);
            if (it == assets.end()) {
                errors.push_back(sceneFile + ": " + director->GetTransform().Path() +
                                 ": PlayableDirector: no timeline '" + director->playableAsset + "' (" +
                                 DisplayPath(director->playableAsset) + ")");
                continue;
            }
            // The file exists but could not be parsed; ReadAsset has already added the reason,
            // unlike the missing name above.
            if (!it->second)
                continue;
            const TimelineAsset& asset = *it->second;
            BindContext context(&scratch);
            for (const TrackAsset& track : asset.tracks) {
                const TrackKind* kind = FindTrackKind(track.kind);
                if (!kind)
                    continue;
                if (!track.binding.empty()) {
                    GameObject* go = FindByPath(track.binding, &scratch);
                    const int line = track.bindingLine ? track.bindingLine : track.line;
                    if (!go)
                        errors.push_back(Problem(asset, line,
                                                 "track '" + track.stream + "': binding '" + track.binding +
                                                     "' names no object in " + sceneFile));
                    else if (!kind->BindingFrom(*go))
                        errors.push_back(Problem(asset, line,
                                                 "track '" + track.stream + "': '" + track.binding +
                                                     "' has no " + kind->BindingTypeName()));
                }
                // The behaviours made here are not kept; the calls are for the problems they add
                // to errors, such as objects a clip names that the scene lacks.
                for (const ClipAsset& clip : track.clips)
                    kind->CreateBehaviour(asset, clip, context, errors);
            }
        }
        world.UnloadScene(scratch);
    }
    return errors;
}

// Call this before the first Load: a track whose kind is not registered is dropped as unknown, and
// Load would keep the asset without it.
void RegisterTimelineTypes() {
    EnumNames<DirectorWrapMode>::Set("DirectorWrapMode", {{"Hold", DirectorWrapMode::Hold},
                                                          {"Loop", DirectorWrapMode::Loop},
                                                          {"None", DirectorWrapMode::None}});
    RegisterType<PlayableDirector, Behaviour>("PlayableDirector");
    RegisterBuiltinTrackKinds();
}

} // namespace engine::timeline
