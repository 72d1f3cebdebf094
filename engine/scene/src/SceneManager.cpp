/*
 * Loads scenes and resources from the content directory and puts them into the World. Scene
 * requests go into a queue that Step empties in order; reading may happen on a worker thread,
 * while building and activating happen inside Step or LoadSceneNow. Prefabs are expanded right
 * after a file is read, so the loader receives a finished document. Resources keeps expanded
 * documents in a cache and builds a new object from them per Instantiate call. CheckContent runs
 * the same reading, expanding and building over the content folders to gather their errors without
 * activating anything.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Assert.h"
#include "engine/io/Log.h"
#include "engine/scene/SceneLoader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
SceneManager* g_sceneManager = nullptr;
Resources* g_resources = nullptr;

void LogErrors(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        io::LogError(e);
}
} // namespace

// m_prefabs is built from the member m_contentDir, since the parameter has been moved from;
// m_contentDir must therefore be declared before it in the class. Entries of "scenes" that aren't
// strings are skipped. If build.json can't be read or lists nothing, the scene list stays empty
// and Exists turns down every name.
SceneManager::SceneManager(World& world, std::filesystem::path contentDir, bool deterministic)
    : m_world(world), m_contentDir(std::move(contentDir)), m_deterministic(deterministic),
      m_prefabs(m_contentDir) {
    g_sceneManager = this;
    std::string error;
    if (auto build = SceneLoader::ReadJson(m_contentDir / "build.json", error)) {
        if (build->is_object() && build->contains("scenes") && (*build)["scenes"].is_array())
            for (const auto& s : (*build)["scenes"])
                if (s.is_string())
                    m_buildScenes.push_back(s.get<std::string>());
        if (m_buildScenes.empty())
            io::LogError((m_contentDir / "build.json").string() + ": expected {\"scenes\": [names...]}");
    } else {
        io::LogError(error);
    }
}

SceneManager::~SceneManager() {
    // The readers use this object and their Pending entry, and destroying a std::thread that is
    // still joinable terminates the process, so they are joined before the members go.
    for (auto& p : m_pending)
        if (p->reader.joinable())
            p->reader.join();
    // A manager created later may have taken over the global; it is left in place then.
    if (g_sceneManager == this)
        g_sceneManager = nullptr;
}

SceneManager& SceneManager::Current() {
    VEL_ASSERT(g_sceneManager, "no SceneManager exists: the runtime owns one");
    return *g_sceneManager;
}

std::filesystem::path SceneManager::ScenePath(const std::string& name) const {
    return m_contentDir / "scenes" / (name + ".scene.json");
}

// Short form for messages, with forward slashes on each platform: a content directory
// "/work/demo/content" and the name "Level1" give "content/scenes/Level1.scene.json".
std::string SceneManager::DisplayPath(const std::string& name) const {
    return (m_contentDir.filename() / "scenes" / (name + ".scene.json")).generic_string();
}

// The name must be in the build list and its file must exist; a file that is merely present in the
// folder can't be loaded.
bool SceneManager::Exists(const std::string& name) const {
    return std::find(m_buildScenes.begin(), m_buildScenes.end(), name) != m_buildScenes.end() &&
           std::filesystem::is_regular_file(ScenePath(name));
}

Scene* SceneManager::ActiveScene() const {
    return &m_world.ActiveScene();
}

// Reads the file at once on the calling thread but leaves the activation to Step, so the current
// scene isn't replaced in the middle of the caller's work. A failed read is queued too, and Step
// logs its error when its turn comes.
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    if (!Exists(name)) {
        io::LogError("Scene '" + name + "' couldn't be loaded because it is not in the build's scene list");
        return;
    }
    auto pending = std::make_unique<Pending>();
    pending->name = name;
    pending->mode = mode;
    pending->document = ReadScene(name, pending->error, pending->problems);
    pending->readDone = true;
    m_pending.push_back(std::move(pending));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto operation = std::make_shared<AsyncOperation>();
    if (!Exists(name)) {
        io::LogError("Scene '" + name + "' couldn't be loaded because it is not in the build's scene list");
        // The operation is returned already finished and failed, so a caller waiting for it to be
        // done doesn't wait forever.
        operation->m_failed = true;
        operation->m_done = true;
        return operation;
    }
    auto pending = std::make_unique<Pending>();
    pending->name = name;
    pending->mode = mode;
    pending->operation = operation;
    // The thread keeps a plain pointer to the Pending. That stays valid when the unique_ptr moves
    // into the queue, because the object itself doesn't move.
    StartRead(*pending);
    m_pending.push_back(std::move(pending));
    return operation;
}

void SceneManager::StartRead(Pending& pending) {
    Pending* p = &pending;
    pending.reader = std::thread([this, p] {
        p->operation->m_progress = 0.1f;
        p->document = ReadScene(p->name, p->error, p->problems);
        p->operation->m_progress = 0.9f;
        // Set last: Step takes it as the sign that document, error and problems are complete.
        p->readDone = true;
    });
}

// Reads and activates within the call, ahead of anything waiting in the queue. True means the
// scene was activated; problems inside the file are logged and don't make it fail.
bool SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    if (!Exists(name)) {
        io::LogError("Scene '" + name + "' couldn't be loaded because it is not in the build's scene list");
        return false;
    }
    std::string error;
    std::vector<std::string> problems;
    auto document = ReadScene(name, error, problems);
    if (!document) {
        io::LogError(error);
        return false;
    }
    Activate(name, mode, *document, problems);
    return true;
}

void SceneManager::UnloadScene(const std::string& name) {
    if (Scene* scene = m_world.FindScene(name))
        m_world.UnloadScene(*scene);
}

void SceneManager::Step() {
    // Loads activate in request order; a load still reading holds back the ones behind it.
    while (!m_pending.empty()) {
        Pending& p = *m_pending.front();
        // Without this wait, the frame in which a scene appears would depend on how fast the disk
        // and the thread were. After the join readDone is true, as it is the reader's last write.
        if (!p.readDone && m_deterministic && p.reader.joinable())
            p.reader.join(); // reproducible runs: the read always ends within the next frame
        if (!p.readDone)
            return;
        // readDone can be seen just before the thread function returns, so the thread still has to
        // be joined before its Pending is destroyed.
        if (p.reader.joinable())
            p.reader.join();
        // An async load reports its finished read (0.9) for one whole frame before it activates,
        // so a loading bar shows it full; the activation comes at the start of the next frame.
        if (p.operation && p.document && !p.readSeen) {
            p.readSeen = true;
            p.operation->m_progress = 0.9f;
            return;
        }
        // Taken out of the queue before activation, because the loaded hook may request further
        // loads and so change m_pending. A LoadScene call made there is handled by this same loop.
        auto owned = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        if (!owned->document) {
            io::LogError(owned->error);
            if (owned->operation) {
                owned->operation->m_failed = true;
                owned->operation->m_done = true;
            }
            continue;
        }
        Activate(owned->name, owned->mode, *owned->document, owned->problems);
        if (owned->operation) {
            owned->operation->m_progress = 1.0f;
            owned->operation->m_done = true;
        }
    }
}

// Shared by the three ways to load, and run on the reader thread for async ones; it therefore
// leaves the World alone and hands messages back instead of logging them. error explains a null
// result, while problems lists prefab faults that don't stop the load.
std::shared_ptr<nlohmann::json> SceneManager::ReadScene(const std::string& name, std::string& error,
                                                        std::vector<std::string>& problems) const {
    std::string text;
    auto document = SceneLoader::ReadJson(ScenePath(name), error, &text);
    if (document &&
        !(document->is_object() && document->contains("objects") && (*document)["objects"].is_array())) {
        // Not a scene at all: the load fails rather than playing an empty scene.
        error = DisplayPath(name) + ": a scene file is an object with an \"objects\" list";
        return nullptr;
    }
    if (document)
        m_prefabs.ExpandScene(*document, DisplayPath(name), text, problems);
    return document;
}

// Builds the scene while its objects are dormant, then brings it to life. The errors from reading
// and from building are logged together and don't prevent activation.
void SceneManager::Activate(const std::string& name, LoadSceneMode mode, const nlohmann::json& document,
                            const std::vector<std::string>& problems) {
    if (mode == LoadSceneMode::Single) {
        // The scenes are collected first so that unloading doesn't change the list being walked.
        // The survivor scene is left out and stays loaded across a Single load.
        std::vector<Scene*> old;
        for (const auto& s : m_world.Scenes())
            if (s.get() != &m_world.SurvivorScene())
                old.push_back(s.get());
        for (Scene* s : old)
            m_world.UnloadScene(*s);
#if defined(__GLIBC__)
        // The scene that went gave back its memory; hand the free pages to the system before the
        // next one is built, so the process's footprint follows the scene it shows.
        malloc_trim(0);
#endif
    }
    Scene& scene = m_world.CreateScene(name);
    std::vector<std::string> errors = problems;
    SceneLoader::BuildScene(m_world, scene, document, DisplayPath(name), errors);
    LogErrors(errors);
    // Done before ActivateScene, so whatever runs during activation already finds the new scene as
    // the active one. An additive load leaves the active scene alone.
    if (mode == LoadSceneMode::Single)
        m_world.SetActiveScene(scene);
    m_visited.push_back(name);
    m_world.ActivateScene(scene);
    // Called last, when the scene is built and activated.
    if (m_loadedHook)
        m_loadedHook(scene);
}

// --- Resources ---------------------------------------------------------------------------------

namespace {
// Path for messages, starting at the content directory's own name: "/work/demo/content" with
// "/work/demo/content/prefabs/a.prefab.json" gives "content/prefabs/a.prefab.json".
std::string Display(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
    return (contentDir.filename() / std::filesystem::relative(file, contentDir)).generic_string();
}
} // namespace

// Remembers the instance that was current, and the destructor restores it. Nested instances must
// therefore be destroyed in reverse order of creation, or the global may point at one that is
// gone.
Resources::Resources(std::filesystem::path contentDir)
    : m_previous(g_resources), m_dir(contentDir / "resources"), m_prefabs(contentDir) {
    g_resources = this;
}

Resources::~Resources() {
    if (g_resources == this)
        g_resources = m_previous;
}

Resources& Resources::Current() {
    VEL_ASSERT(g_resources, "no Resources exists: the runtime owns one");
    return *g_resources;
}

Resources* Resources::CurrentOrNull() {
    return g_resources;
}

bool Resources::Exists(const std::string& name) const {
    return std::filesystem::is_regular_file(m_dir / (name + ".json"));
}

// Sorted, because directory iteration has no defined order. With the error code overload, a folder
// that can't be opened gives an empty list instead of an exception.
std::vector<std::string> Resources::Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A use count of 1 means that the cache holds the last reference. Documents still held elsewhere
// stay; the return value is the number dropped.
size_t Resources::UnloadUnused() {
    return std::erase_if(m_cache, [](const auto& entry) { return entry.second.use_count() == 1; });
}

// Returns the cached document or reads, expands and caches it. Prefab problems are logged on that
// first load only, and the document is used despite them. Failures aren't cached, so a later call
// tries the file again.
std::shared_ptr<const nlohmann::json> Resources::Load(const std::string& name) {
    for (auto& [n, doc] : m_cache)
        if (n == name)
            return doc;
    if (!Exists(name)) {
        io::LogError("Resource '" + name + "' not found in " + m_dir.string());
        return nullptr;
    }
    std::string error;
    std::string text;
    auto document = SceneLoader::ReadJson(m_dir / (name + ".json"), error, &text);
    if (!document) {
        io::LogError(error);
        return nullptr;
    }
    std::vector<std::string> problems;
    m_prefabs.ExpandObject(*document, Display(m_dir.parent_path(), m_dir / (name + ".json")), text, problems);
    LogErrors(problems);
    m_cache.emplace_back(name, document);
    return document;
}

// Builds a fresh object from the shared document, in the parent's scene or else in the active one.
// Errors in the data are logged and the object is still returned; null means that the document
// couldn't be loaded or isn't a JSON object.
GameObject* Resources::Instantiate(const std::string& name, Transform* parent) {
    auto document = Load(name);
    if (!document)
        return nullptr;
    World& world = World::Current();
    Scene& scene = parent ? *parent->GetGameObject().GetScene() : world.ActiveScene();
    std::vector<std::string> errors;
    GameObject* root = SceneLoader::BuildObject(
        world, scene, *document, Display(m_dir.parent_path(), m_dir / (name + ".json")), errors, parent);
    LogErrors(errors);
    if (!root)
        return nullptr;
    // Renaming has to wait until the build is over, because paths in the fields are matched
    // against the root's name. With a root "Bullet", the path "Bullet/Trail" would no longer
    // resolve once the root had another name. Activation follows, so the object comes to life
    // under its final name.
    root->SetName(name + "(Clone)");
    world.ActivateDormant(*root);
    return root;
}

// --- Content check -----------------------------------------------------------------------------

std::vector<std::string> CheckContent(World& world, const std::filesystem::path& contentDir) {
    enum class Kind { Scene, Prefab, Resource };
    struct Folder {
        const char* name;
        const char* suffix;
        Kind kind;
    };
    const Folder folders[] = {{"scenes", ".scene.json", Kind::Scene},
                              {"prefabs", ".prefab.json", Kind::Prefab},
                              {"resources", ".json", Kind::Resource}};
    const Prefabs prefabs(contentDir);
    std::vector<std::string> errors;
    for (const Folder& folder : folders) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(contentDir / folder.name, ec))
            if (entry.path().filename().string().ends_with(folder.suffix))
                files.push_back(entry.path());
        // Keeps the order of the messages the same from run to run.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::string error;
            std::string text;
            auto document = SceneLoader::ReadJson(path, error, &text);
            if (!document) {
                errors.push_back(error);
                continue;
            }
            const std::string display = Display(contentDir, path);
            // Settings assets are plain data, not object trees.
            if (folder.kind == Kind::Resource && document->is_object() && document->contains("asset"))
                continue;
            if (folder.kind == Kind::Scene)
                prefabs.ExpandScene(*document, display, text, errors);
            else
                prefabs.ExpandObject(*document, display, text, errors);
            // A prefab's references name objects of the scenes that instance it.
            if (folder.kind == Kind::Prefab)
                continue;
            // Building is what finds unknown types, bad fields and unresolved paths. The scene is
            // never activated and is unloaded after its file, so objects of one file can't be seen
            // by the next.
            Scene& scratch = world.CreateScene("(check)");
            if (folder.kind == Kind::Scene)
                SceneLoader::BuildScene(world, scratch, *document, display, errors);
            else
                SceneLoader::BuildObject(world, scratch, *document, display, errors);
            world.UnloadScene(scratch);
        }
    }
    // A problem inside a prefab shows once, however many scenes instance it.
    std::vector<std::string> unique;
    // Keeps the first occurrence and the order. Only identical strings count as duplicates, so the
    // same fault reported under two file names appears twice.
    for (std::string& e : errors)
        if (std::find(unique.begin(), unique.end(), e) == unique.end())
            unique.push_back(std::move(e));
    return unique;
}

} // namespace engine
