/*
 * Updates the animators and IK solvers of a world by one time step, and finds clips and
 * controllers by name. Animators and solvers sit in two lists shared by all worlds, kept up to
 * date through the detail functions; Update works on copies of them and runs an animator's solvers
 * straight after the animator. A name is looked up among the objects added by code, then in the
 * cache, then in the content folder. A failed read is cached as null, so its errors are logged
 * once. CheckContent uses the same readers but returns the problems instead of logging or caching
 * them.
 */
#include "engine/anim/AnimationSystem.h"

#include "Registry.h"
#include "engine/anim/Animator.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/FootGrounder.h"
#include "engine/anim/HandPoser.h"
#include "engine/anim/LookAtIK.h"
#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Log.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine::anim {

namespace {

constexpr size_t k_MaxFileBytes = 16u * 1024u * 1024u;

// Innermost living system, null when there is none; m_previous links it to the one it took over
// from.
AnimationSystem* g_current = nullptr;

// Built on first use, so registration does not depend on the order in which globals are
// initialised. Holds animators of every world; Update picks out those of its own.
std::vector<Ref<Animator>>& Animators() {
    static std::vector<Ref<Animator>> list;
    return list;
}

std::vector<Ref<IkSolver>>& Solvers() {
    static std::vector<Ref<IkSolver>> list;
    return list;
}

/// Drops `item` and every entry whose object is gone (a world torn down without disabling them).
template <class T> void Remove(std::vector<Ref<T>>& list, T& item) {
    const ObjectId id = item.Id();
    std::erase_if(list, [id](const Ref<T>& r) { return r.Id() == id || !r; });
}

std::shared_ptr<const nlohmann::json> ReadJson(const std::filesystem::path& file, const std::string& display,
                                               std::vector<std::string>& errors) {
    std::string error;
    auto text = io::ReadFile(file, k_MaxFileBytes, &error);
    if (!text) {
        errors.push_back(display + ": " + error);
        return nullptr;
    }
    auto document = io::ParseJson(*text, &error);
    if (!document) {
        errors.push_back(display + ": " + error);
        return nullptr;
    }
    return std::make_shared<nlohmann::json>(std::move(*document));
}

void LogAll(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        io::LogError(e);
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder, const std::string& suffix) {
    std::vector<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, so a project without the folder has no names.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // The file name must be longer than the suffix: "walk.anim.json" gives "walk", while a
        // file called just ".anim.json" is skipped.
        if (file.size() > suffix.size() && file.ends_with(suffix))
            names.push_back(file.substr(0, file.size() - suffix.size()));
    }
    // Directory order is unspecified; sorting makes CheckContent list its problems in the same
    // order on each run.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

namespace detail {
void AddAnimator(Animator& animator) {
    // Removing first keeps one entry per animator when it is added twice, and moves it to the end
    // of the update order.
    Remove(Animators(), animator);
    Animators().emplace_back(&animator);
}
void RemoveAnimator(Animator& animator) {
    Remove(Animators(), animator);
}
void AddSolver(IkSolver& solver) {
    Remove(Solvers(), solver);
    Solvers().emplace_back(&solver);
}
void RemoveSolver(IkSolver& solver) {
    Remove(Solvers(), solver);
}
} // namespace detail

AnimationSystem::AnimationSystem(std::filesystem::path contentDir)
    : m_previous(g_current), m_contentDir(std::move(contentDir)) {
    g_current = this;
}

AnimationSystem::~AnimationSystem() {
    if (g_current == this)
        g_current = m_previous;
}

AnimationSystem* AnimationSystem::CurrentOrNull() {
    return g_current;
}

AnimationSystem& AnimationSystem::Current() {
    VEL_ASSERT(g_current, "no AnimationSystem exists: the runtime owns one");
    return *g_current;
}

void AnimationSystem::AddClip(std::shared_ptr<AnimationClip> clip) {
    VEL_ASSERT(clip && !clip->name.empty(), "a clip added by code needs a name");
    // Curves and events must be complete by now, since the clip is prepared here and handed out as
    // const afterwards.
    clip->Prepare();
    // std::move is only a cast, so the name can still be read for the key before the assignment
    // empties `clip`. A clip already added under that name is replaced.
    m_codeClips[clip->name] = std::move(clip);
}

void AnimationSystem::AddController(std::shared_ptr<const AnimatorController> controller) {
    VEL_ASSERT(controller && !controller->name.empty(), "a controller added by code needs a name");
    m_codeControllers[controller->name] = std::move(controller);
}

std::string AnimationSystem::ControllerDisplayPath(const std::string& name) const {
    return (m_contentDir.filename() / "animators" / (name + ".controller.json")).generic_string();
}

std::string AnimationSystem::ClipDisplayPath(const std::string& name) const {
    return (m_contentDir.filename() / "animations" / (name + ".anim.json")).generic_string();
}

// Null on failure, with the reason in `missing` for whoever asked for the clip. Only a file that
// exists but is bad adds to `errors`; an absent one sets `missing` alone.
std::shared_ptr<const AnimationClip>
AnimationSystem::ReadClip(const std::string& name, std::vector<std::string>& errors, std::string& missing) {
    const auto path = m_contentDir / "animations" / (name + ".anim.json");
    if (!std::filesystem::is_regular_file(path)) {
        missing = "no clip registered by code and no " + ClipDisplayPath(name);
        return nullptr;
    }
    auto document = ReadJson(path, ClipDisplayPath(name), errors);
    if (!document) {
        missing = "see the errors of " + ClipDisplayPath(name);
        return nullptr;
    }
    auto clip = AnimationClip::FromJson(*document, name, ClipDisplayPath(name), errors);
    if (!clip)
        missing = "see the errors of " + ClipDisplayPath(name);
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(const std::string& name) {
    if (auto it = m_codeClips.find(name); it != m_codeClips.end())
        return it->second;
    // A null entry counts as found: a clip that failed before is not read or logged again.
    if (auto it = m_clips.find(name); it != m_clips.end())
        return it->second;
    std::vector<std::string> errors;
    std::string missing;
    auto clip = ReadClip(name, errors, missing);
    LogAll(errors);
    m_clips[name] = clip;
    return clip;
}

std::shared_ptr<const AnimatorController>
AnimationSystem::ReadController(const std::string& name, const AnimatorController::ClipSource& clips,
                                std::vector<std::string>& errors) {
    const auto path = m_contentDir / "animators" / (name + ".controller.json");
    const std::string display = ControllerDisplayPath(name);
    if (!std::filesystem::is_regular_file(path)) {
        errors.push_back(display + ": no such controller file");
        return nullptr;
    }
    auto document = ReadJson(path, display, errors);
    if (!document)
        return nullptr;
    return AnimatorController::FromJson(*document, name, display, clips, errors);
}

std::shared_ptr<const AnimatorController> AnimationSystem::LoadController(const std::string& name) {
    if (auto it = m_codeControllers.find(name); it != m_codeControllers.end())
        return it->second;
    if (auto it = m_controllers.find(name); it != m_controllers.end())
        return it->second;
    std::vector<std::string> errors;
    // Shares m_clips with LoadClip, so a clip used by several controllers is read once. Its file
    // errors join those of the controller and are logged together.
    auto clips = [this, &errors](const std::string& clip,
                                 std::string& error) -> std::shared_ptr<const AnimationClip> {
        if (auto it = m_codeClips.find(clip); it != m_codeClips.end())
            return it->second;
        if (auto it = m_clips.find(clip); it != m_clips.end()) {
            if (!it->second)
                error = "see the errors of " + ClipDisplayPath(clip);
            return it->second;
        }
        auto found = ReadClip(clip, errors, error);
        m_clips[clip] = found;
        return found;
    };
    auto controller = ReadController(name, clips, errors);
    LogAll(errors);
    m_controllers[name] = controller;
    return controller;
}

std::vector<std::string> AnimationSystem::CheckContent() {
    std::vector<std::string> errors;
    // Local, so files are read afresh and m_clips stays as it was. Clips come first: each clip
    // file's problems are listed once, however many controllers use it.
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> read;
    for (const std::string& name : NamesIn(m_contentDir / "animations", ".anim.json")) {
        std::string missing;
        read[name] = ReadClip(name, errors, missing);
    }
    auto clips = [&](const std::string& clip, std::string& error) -> std::shared_ptr<const AnimationClip> {
        if (auto it = m_codeClips.find(clip); it != m_codeClips.end())
            return it->second;
        if (auto it = read.find(clip); it != read.end() && it->second)
            return it->second;
        error = "no clip registered by code and no readable " + ClipDisplayPath(clip);
        return nullptr;
    };
    for (const std::string& name : NamesIn(m_contentDir / "animators", ".controller.json"))
        ReadController(name, clips, errors);
    return errors;
}

namespace {
/// A solver with the animator above it (the null id when none) and its order.
struct OwnedSolver {
    ObjectId owner;
    int order;
    Ref<IkSolver> solver;
};
} // namespace

void AnimationSystem::Update(World& world, float deltaTime) {
    // Copies: animators and solvers may be enabled, disabled or destroyed by the calls below. Kept
    // from frame to frame for their storage (animation runs on the main thread, never nested).
    thread_local std::vector<Ref<Animator>> t_animators;
    thread_local std::vector<Ref<IkSolver>> t_solvers;
    thread_local std::vector<OwnedSolver> t_owned;
    thread_local std::vector<ObjectId> t_updated;
    const std::vector<Ref<Animator>>& animators = t_animators;
    t_animators.assign(Animators().begin(), Animators().end());
    t_solvers.assign(Solvers().begin(), Solvers().end());
    auto inWorld = [&world](const Component& c) { return &c.GetGameObject().GetWorld() == &world; };

    std::vector<OwnedSolver>& owned = t_owned;
    // Owners and orders are taken before anything runs. A solver added, or moved under another
    // animator, during this update is picked up by the next one.
    owned.clear();
    for (const Ref<IkSolver>& r : t_solvers)
        if (IkSolver* s = r.Get(); s && inWorld(*s)) {
            const Animator* above = s->GetGameObject().GetComponentInParent<Animator>();
            owned.push_back(OwnedSolver{above ? above->Id() : ObjectId{}, s->SolveOrder(), r});
        }
    // By order, keeping registration order among equals: an insertion sort, in place.
    for (size_t i = 1; i < owned.size(); ++i)
        for (size_t j = i; j > 0 && owned[j].order < owned[j - 1].order; --j)
            std::swap(owned[j], owned[j - 1]);

    auto solve = [](const Ref<IkSolver>& r) {
        // Tested again here because an earlier animator or solver may have destroyed or disabled
        // this one.
        if (IkSolver* s = r.Get(); s && s->IsActiveAndEnabled())
            s->Solve();
    };

    std::vector<ObjectId>& updated = t_updated;
    updated.clear();
    for (const Ref<Animator>& ref : animators) {
        Animator* animator = ref.Get();
        if (!animator || !animator->IsActiveAndEnabled() || !inWorld(*animator))
            continue;
        // Taken before Update, which may destroy the animator; after it only `ref` tells whether
        // the object still exists.
        const ObjectId id = animator->Id();
        animator->Update(deltaTime);
        if (!ref)
            continue;
        updated.push_back(id);
        // These run before the next animator updates, so order ranks solvers within one animator:
        // a solver of order 9 here still precedes one of order 1 under the next animator.
        for (const OwnedSolver& o : owned)
            if (o.owner == id)
                solve(o.solver);
    }
    // What is left, such as solvers with no animator above them and those whose animator was
    // inactive or was destroyed by its own update. They run after all animators, again by order.
    for (const OwnedSolver& o : owned)
        if (!o.owner || std::find(updated.begin(), updated.end(), o.owner) == updated.end())
            solve(o.solver);
}

// --- Registration ------------------------------------------------------------------------------

void RegisterAnimTypes() {
    detail::RegisterBehaviourBase();
    RegisterType<Animator, Behaviour>("Animator");
    // Goes ahead of the four solvers that name it as their base.
    RegisterType<IkSolver, Behaviour>("IkSolver");
    RegisterType<LookAtIK, IkSolver>("LookAtIK");
    RegisterType<BipedIK, IkSolver>("BipedIK");
    RegisterType<HandPoser, IkSolver>("HandPoser");
    RegisterType<FootGrounder, IkSolver>("FootGrounder");
}

} // namespace engine::anim
