/*
 * Drives scene objects from a timeline through six track kinds: animation, activation, transform,
 * camera, audio and signal. Each kind can check a clip's JSON without a scene, turns it into a
 * state object when the graph is built, and makes one mixer per track. The mixer gets that state
 * back as the untyped `behaviour` of its ClipInput, so the struct a kind creates and the one its
 * mixer casts to must stay the same. Transform and animation blend from a captured base pose,
 * while one-shot sounds and signals compare clip starts with the previous and current time.
 * Activation, camera and audio also have a stop step that settles what they left in the scene.
 */
#include "BuiltinTracks.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/math/Math.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCameraBase.h"
#include "engine/timeline/PlayableDirector.h"

#include <algorithm>
#include <cmath>

namespace engine::timeline {

namespace {

using Json = nlohmann::json;
using math::Quaternion;
using math::Vector3;

using ProblemFn = std::function<void(int, const std::string&)>;

// --- Keys ------------------------------------------------------------------------------------

struct Key {
    float time = 0.0f;
    Vector3 value{0.0f};
};

// Reads [[t, x, y, z], ...] in time order; false (with a problem) on anything else.
bool ReadKeys(const Json& clip, const char* name, std::vector<Key>& out, const ProblemFn& problem, int line) {
    // A missing list is fine and leaves `out` empty, which callers read as "this clip does not
    // drive that". After a problem, `out` keeps the keys read before the bad one.
    auto it = clip.find(name);
    if (it == clip.end())
        return true;
    if (!it->is_array()) {
        problem(line, std::string("\"") + name + "\" must be a list of [t, x, y, z] keys");
        return false;
    }
    for (const Json& key : *it) {
        if (!key.is_array() || key.size() != 4 ||
            !std::all_of(key.begin(), key.end(), [](const Json& v) { return v.is_number(); })) {
            problem(line, std::string("\"") + name + "\" keys must be [t, x, y, z] numbers");
            return false;
        }
        // Checked as a double before the value is narrowed to float. The bound applies to both
        // signs, so a key may lie before the clip's start.
        if (std::abs(key[0].get<double>()) > k_MaxTimelineSeconds) {
            problem(line, std::string("\"") + name + "\" key times must lie within " +
                              std::to_string(static_cast<int>(k_MaxTimelineSeconds)) +
                              " seconds of the clip's start");
            return false;
        }
        Key k{key[0].get<float>(), Vector3(key[1].get<float>(), key[2].get<float>(), key[3].get<float>())};
        // Only a step backwards is refused. Two keys at the same time are allowed and make the
        // sampled value jump there.
        if (!out.empty() && k.time < out.back().time) {
            problem(line, std::string("\"") + name + "\" keys must be in time order");
            return false;
        }
        out.push_back(k);
    }
    return true;
}

// Catmull-Rom through the keys (a smooth path for flights); holds the end keys outside.
Vector3 SampleSmooth(const std::vector<Key>& keys, float t) {
    // `keys` must not be empty, since `front()` is read at once; callers test `empty()` first.
    // Handling both ends here also guarantees at least two keys, and a `t` strictly between the
    // first and last, for the search below.
    if (keys.size() == 1 || t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Finds the segment with keys[i].time <= t < keys[i + 1].time. With keys at 0, 1 and 3 and t =
    // 1, `i` becomes 1, so a key's own moment belongs to the segment it starts. With equal times,
    // the last of those keys starts the segment.
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].time <= t)
        ++i;
    // The curve needs a neighbour on each side of the segment; at the ends of the list the end key
    // stands in for the missing one. With just two keys, 0 and 1, u = 0.25 gives about 0.203 and u
    // = 0.5 gives 0.5, so the motion starts and ends gently.
    const Vector3& p0 = keys[i > 0 ? i - 1 : i].value;
    const Vector3& p1 = keys[i].value;
    const Vector3& p2 = keys[i + 1].value;
    const Vector3& p3 = keys[i + 2 < keys.size() ? i + 2 : i + 1].value;
    const float span = keys[i + 1].time - keys[i].time;
    const float u = span > 0.0f ? (t - keys[i].time) / span : 1.0f;
    const float u2 = u * u, u3 = u2 * u;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3);
}

// Key values are Euler angles, each turned into a quaternion before blending, so the turn runs
// between orientations and not angle by angle. Unlike SampleSmooth, it looks at the two
// surrounding keys alone, with progress eased inside each segment. It needs a non-empty list too.
Quaternion SampleRotation(const std::vector<Key>& keys, float t) {
    if (keys.size() == 1 || t <= keys.front().time)
        return math::Euler(keys.front().value);
    if (t >= keys.back().time)
        return math::Euler(keys.back().value);
    size_t i = 0;
    while (i + 2 < keys.size() && keys[i + 1].time <= t)
        ++i;
    const float span = keys[i + 1].time - keys[i].time;
    const float u = span > 0.0f ? (t - keys[i].time) / span : 1.0f;
    return math::Slerp(math::Euler(keys[i].value), math::Euler(keys[i + 1].value),
                       math::SmoothStep(0.0f, 1.0f, u));
}

// --- Activation ------------------------------------------------------------------------------

class ActivationMixer final : public TrackMixer {
public:
    explicit ActivationMixer(std::string post) : m_post(std::move(post)) {}

    // Remembers the object's own active state before the first evaluation can change it, because
    // "revert" has to bring it back.
    void OnGraphStart(Object* binding, std::span<ClipInput>) override {
        if (auto* go = dynamic_cast<GameObject*>(binding)) {
            m_target = go;
            m_wasActive = go->ActiveSelf();
        }
    }
    void ProcessFrame(const FrameInfo&, Object* binding, std::span<ClipInput> inputs) override {
        auto* go = dynamic_cast<GameObject*>(binding);
        if (!go)
            return;
        // The binding can change while the graph lives, or may have been null at the start. The
        // new object's state is captured before it is touched, and from then on the stop step acts
        // on this object.
        if (m_target.Get() != go) {
            m_target = go;
            m_wasActive = go->ActiveSelf();
        }
        // Uses `active` and not `weight`, so a clip at the very start of its ease-in, with weight
        // 0, already switches the object on. With no clip covering the moment, the object is
        // switched off.
        const bool active =
            std::any_of(inputs.begin(), inputs.end(), [](const ClipInput& in) { return in.active; });
        if (go->ActiveSelf() != active)
            go->SetActive(active);
    }
    void OnGraphStop(Object*, std::span<ClipInput>) override {
        // Works on the object last driven, not on the binding passed in, and does nothing when
        // there is none.
        GameObject* go = m_target.Get();
        if (!go)
            return;
        // Any other value of `post` leaves the object as the last evaluation set it.
        if (m_post == "active")
            go->SetActive(true);
        else if (m_post == "inactive")
            go->SetActive(false);
        else if (m_post == "revert")
            go->SetActive(m_wasActive);
    }

private:
    std::string m_post;
    Ref<GameObject> m_target;
    bool m_wasActive = false;
};

// The inherited defaults suffice here: the binding is the GameObject itself, and clips need no
// state because the mixer reads nothing but `active`. "post" is a setting of the whole track, not
// of a clip.
class ActivationKind final : public TrackKind {
public:
    const char* Name() const override { return "activation"; }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset& track) const override {
        return std::make_unique<ActivationMixer>(track.data.value("post", std::string("revert")));
    }
};

// --- Transform -------------------------------------------------------------------------------

struct TransformClip {
    // In the space of Transform::Position. An empty list keeps the position blended so far.
    std::vector<Key> position;
    std::vector<Key> rotation;
    std::vector<Key> look; ///< points looked at; when present they set the rotation
};

// Blends position and rotation clips onto one transform. It has no stop step, so the object stays
// where the last evaluation put it.
class TransformMixer final : public TrackMixer {
public:
    void ProcessFrame(const FrameInfo&, Object* binding, std::span<ClipInput> inputs) override {
        auto* transform = dynamic_cast<Transform*>(binding);
        if (!transform)
            return;
        // The pose blended from is the one the object had when the track first drove it, so any
        // moment evaluates the same however it was reached.
        if (m_captured.Get() != transform) {
            m_captured = transform;
            m_basePosition = transform->Position();
            m_baseRotation = transform->Rotation();
        }
        Vector3 position = m_basePosition;
        Quaternion rotation = m_baseRotation;
        bool any = false;
        // Each clip is mixed over the result of those before it, so clip order matters. From a
        // base of 0, a clip at 10 with weight 1 gives 10, and a following clip at 20 with weight
        // 0.25 then gives 12.5. A later clip at weight 1 hides the earlier ones.
        for (const ClipInput& in : inputs) {
            const auto* clip = static_cast<const TransformClip*>(in.behaviour);
            if (!clip || in.weight <= 0.0f)
                continue;
            any = true;
            const float t = static_cast<float>(in.localTime);
            Vector3 p = clip->position.empty() ? position : SampleSmooth(clip->position, t);
            Quaternion q = rotation;
            if (!clip->look.empty()) {
                // The direction runs from this clip's own unweighted position `p`, so the aim is
                // right for the clip by itself before the two poses are mixed.
                const Vector3 dir = SampleSmooth(clip->look, t) - p;
                // A look point almost on top of the object gives no usable direction, so the
                // rotation blended so far is kept. The clip's "rotation" keys are not consulted in
                // that case, because "look" takes precedence whenever it has keys.
                if (glm::length(dir) > 1e-4f)
                    q = math::LookRotation(dir);
            } else if (!clip->rotation.empty()) {
                q = SampleRotation(clip->rotation, t);
            }
            position = glm::mix(position, p, in.weight);
            rotation = math::Slerp(rotation, q, in.weight);
        }
        // In a gap between clips the transform is not written at all: it neither snaps back to the
        // base pose nor is held against other code that moves it.
        if (any)
            transform->SetPositionAndRotation(position, rotation);
    }

private:
    Ref<Transform> m_captured;
    Vector3 m_basePosition{0.0f};
    Quaternion m_baseRotation = math::k_Identity;
};

class TransformKind final : public TrackKind {
public:
    const char* Name() const override { return "transform"; }
    const char* BindingTypeName() const override { return "Transform"; }
    Object* BindingFrom(GameObject& go) const override { return &go.GetTransform(); }
    void CheckClip(const ClipAsset& clip, const ProblemFn& problem) const override {
        TransformClip keys;
        Read(clip, keys, problem);
    }
    std::shared_ptr<void> CreateBehaviour(const TimelineAsset&, const ClipAsset& clip, BindContext&,
                                          std::vector<std::string>&) const override {
        auto keys = std::make_shared<TransformClip>();
        // Problems are dropped because CheckClip reports the same ones through the same Read. The
        // state is returned even so, with whatever keys could be read.
        Read(clip, *keys, [](int, const std::string&) {});
        return keys;
    }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset&) const override {
        return std::make_unique<TransformMixer>();
    }

private:
    static void Read(const ClipAsset& clip, TransformClip& keys, const ProblemFn& problem) {
        bool ok = ReadKeys(clip.data, "position", keys.position, problem, clip.line);
        // ReadKeys stands to the left of `&& ok` so that it runs even after an earlier list
        // failed; swapping the operands would hide the problems of the later lists.
        ok = ReadKeys(clip.data, "rotation", keys.rotation, problem, clip.line) && ok;
        ok = ReadKeys(clip.data, "look", keys.look, problem, clip.line) && ok;
        // Asked only when all three lists were read well, so a malformed list does not also
        // produce the message about missing keys.
        if (ok && keys.position.empty() && keys.rotation.empty() && keys.look.empty())
            problem(clip.line, "a transform clip needs \"position\", \"rotation\" or \"look\" keys");
    }
};

// --- Animation -------------------------------------------------------------------------------

struct AnimationClipState {
    // Shared ownership matters beyond this struct: AnimationMixer keeps raw pointers to curves
    // inside this clip.
    std::shared_ptr<const anim::AnimationClip> clip;
    float speed = 1.0f;
};

// Plays animation clips on the bones below the bound object. Every evaluation starts from the rest
// pose, layers the weighted clips in order, then writes each bone once.
class AnimationMixer final : public TrackMixer {
public:
    void ProcessFrame(const FrameInfo&, Object* binding, std::span<ClipInput> inputs) override {
        Transform* root = RootOf(binding);
        if (!root)
            return;
        bool any = false;
        // Without a contributing clip the mixer neither binds nor writes, which leaves the bones
        // to whatever else animates them.
        for (const ClipInput& in : inputs)
            any = any || (in.weight > 0.0f && in.behaviour);
        if (!any)
            return;
        // Bound when first played, so a character built on activation has its bones by then.
        if (m_root.Get() != root || m_bones.empty())
            Bind(*root, inputs);
        // Starting again from the rest pose keeps the result independent of the previous
        // evaluation; blending onto last frame's pose would make it depend on the frame rate.
        for (Bone& bone : m_bones) {
            bone.position = bone.restPosition;
            bone.rotation = bone.restRotation;
        }
        for (size_t c = 0; c < inputs.size(); ++c) {
            const ClipInput& in = inputs[c];
            const auto* state = static_cast<const AnimationClipState*>(in.behaviour);
            if (!state || in.weight <= 0.0f)
                continue;
            // Speed scales the time within the clip: 2 seconds in at speed 0.5 samples the
            // animation at 1 second.
            const float t = state->clip->LocalTime(static_cast<float>(in.localTime) * state->speed);
            for (const auto& [boneIndex, curve] : m_curves[c]) {
                Bone& bone = m_bones[boneIndex];
                const Vector3 p = anim::AnimationClip::Sample(curve->position, t, bone.position);
                const Quaternion q = anim::AnimationClip::Sample(curve->rotation, t, bone.rotation);
                bone.position = glm::mix(bone.position, p, in.weight);
                bone.rotation = math::Slerp(bone.rotation, q, in.weight);
            }
        }
        // Written after all clips are mixed, so intermediate poses never reach the scene. Bones
        // that no longer exist are skipped. The values are local, so the order of parents and
        // children does not matter.
        for (Bone& bone : m_bones)
            if (Transform* t = bone.transform.Get()) {
                t->SetLocalPosition(bone.position);
                t->SetLocalRotation(bone.rotation);
            }
    }

private:
    struct Bone {
        Ref<Transform> transform;
        Vector3 restPosition{0.0f}, position{0.0f};
        Quaternion restRotation = math::k_Identity, rotation = math::k_Identity;
    };

    // Reduces the accepted forms of binding to one transform. Comparing that transform with
    // `m_root` shows when the track must be bound again.
    static Transform* RootOf(Object* binding) {
        if (auto* t = dynamic_cast<Transform*>(binding))
            return t;
        if (auto* c = dynamic_cast<Component*>(binding))
            return &c->GetTransform();
        if (auto* go = dynamic_cast<GameObject*>(binding))
            return &go->GetTransform();
        return nullptr;
    }

    // Bone paths run from the animator's object; bound to the model below it (a path starting
    // with the model's own name), they run from the model. Curves of the bound object itself are
    // left to the tracks that move it.
    static Transform* BoneAt(Transform& root, const std::string& path) {
        if (path.empty())
            return nullptr;
        if (Transform* t = root.Find(path))
            return t;
        const std::string& own = root.GetGameObject().GetName();
        // For a root named "Hero", "Hero/Hips/Spine" is searched again as "Hips/Spine". The slash
        // test keeps "Heroine/Hips" from matching, and the size test that comes first keeps the
        // index within the path.
        if (path.size() > own.size() && path.compare(0, own.size(), own) == 0 && path[own.size()] == '/')
            return root.Find(std::string_view(path).substr(own.size() + 1));
        return nullptr;
    }

    // Rebuilds the bone list and each clip's curve list. ProcessFrame calls this when the root
    // changes, and on each contributing evaluation while no bone has been found. The pose the
    // bones have at this moment becomes the rest pose.
    void Bind(Transform& root, std::span<ClipInput> inputs) {
        m_root = &root;
        m_bones.clear();
        // One curve list per input, under the same index; ProcessFrame relies on this when it
        // reads `m_curves[c]`, so the inputs must keep their number and order between evaluations.
        m_curves.assign(inputs.size(), {});
        for (size_t c = 0; c < inputs.size(); ++c) {
            const auto* state = static_cast<const AnimationClipState*>(inputs[c].behaviour);
            if (!state)
                continue;
            for (const anim::BoneCurve& curve : state->clip->curves) {
                Transform* bone = BoneAt(root, curve.path);
                if (!bone || bone == &root)
                    continue;
                // A bone driven by several clips gets a single entry, so their curves blend into
                // the same pose and its rest pose is captured once. Indices are stored rather than
                // pointers because `m_bones` may still grow and move.
                size_t index = 0;
                while (index < m_bones.size() && m_bones[index].transform.Get() != bone)
                    ++index;
                if (index == m_bones.size()) {
                    Bone b;
                    b.transform = bone;
                    b.restPosition = bone->LocalPosition();
                    b.restRotation = bone->LocalRotation();
                    m_bones.push_back(b);
                }
                // Points into the clip held by the AnimationClipState, so it is valid only while
                // that state lives.
                m_curves[c].emplace_back(index, &curve);
            }
        }
    }

    Ref<Transform> m_root;
    std::vector<Bone> m_bones;
    std::vector<std::vector<std::pair<size_t, const anim::BoneCurve*>>> m_curves;
};

class AnimationKind final : public TrackKind {
public:
    const char* Name() const override { return "animation"; }
    const char* BindingTypeName() const override { return "Transform"; }
    Object* BindingFrom(GameObject& go) const override { return &go.GetTransform(); }
    // Wider than BindingFrom, which yields a Transform: code may also bind the Animator or the
    // GameObject, and RootOf finds the transform from either.
    bool Accepts(Object& object) const override {
        return dynamic_cast<Transform*>(&object) || dynamic_cast<anim::Animator*>(&object) ||
               dynamic_cast<GameObject*>(&object);
    }
    void CheckClip(const ClipAsset& clip, const ProblemFn& problem) const override {
        if (!clip.data.contains("clip") || !clip.data["clip"].is_string())
            problem(clip.line, "an animation clip needs the \"clip\" it plays");
        if (clip.data.contains("speed") && !clip.data["speed"].is_number())
            problem(clip.line, "\"speed\" must be a number");
    }
    std::shared_ptr<void> CreateBehaviour(const TimelineAsset& asset, const ClipAsset& clip, BindContext&,
                                          std::vector<std::string>& errors) const override {
        auto* system = anim::AnimationSystem::CurrentOrNull();
        const std::string name = clip.data.value("clip", std::string());
        // With no animation system running, the clip counts as not found and gives the same error.
        // The null state returned then makes the mixer pass over this clip.
        auto found = system ? system->LoadClip(name) : nullptr;
        if (!found) {
            errors.push_back(Problem(asset, clip.line, "no animation clip '" + name + "'"));
            return nullptr;
        }
        auto state = std::make_shared<AnimationClipState>();
        state->clip = std::move(found);
        state->speed = clip.data.value("speed", 1.0f);
        return state;
    }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset&) const override {
        return std::make_unique<AnimationMixer>();
    }
};

// --- Virtual camera --------------------------------------------------------------------------

struct CameraClip {
    Ref<rig::VirtualCameraBase> camera;
};

// Shows the track's cameras through an override on the bound brain. `m_brain` and `m_id` belong
// together: the id means something only to the brain that returned it.
class CameraMixer final : public TrackMixer {
public:
    void ProcessFrame(const FrameInfo&, Object* binding, std::span<ClipInput> inputs) override {
        auto* brain = dynamic_cast<rig::CameraBrain*>(binding);
        // When the binding changes or becomes null, the old brain's override is released first;
        // otherwise that brain would stay overridden with nobody left to release it.
        if (m_brain.Get() && m_brain.Get() != brain)
            Release();
        if (!brain)
            return;
        const ClipInput* a = nullptr;
        const ClipInput* b = nullptr;
        // Takes the first two contributing clips in clip order and ignores any further ones. A
        // clip whose camera has gone counts as absent.
        for (const ClipInput& in : inputs) {
            const auto* clip = static_cast<const CameraClip*>(in.behaviour);
            if (in.weight <= 0.0f || !clip || !clip->camera)
                continue;
            if (!a)
                a = &in;
            else if (!b)
                b = &in;
        }
        // In a gap between clips the brain gets control back, and the next clip begins with a
        // fresh override.
        if (!a) {
            Release();
            return;
        }
        m_brain = brain;
        auto* camA = static_cast<const CameraClip*>(a->behaviour)->camera.Get();
        if (b) {
            auto* camB = static_cast<const CameraClip*>(b->behaviour)->camera.Get();
            // The override takes a single blend factor, so the second weight is expressed as a
            // share of both: 0.6 and 0.2 give 0.2 / 0.8 = 0.25. The small lower limit keeps the
            // divisor away from zero.
            const float weightB = b->weight / std::max(a->weight + b->weight, 1e-6f);
            m_id = brain->SetCameraOverride(m_id, camA, camB, weightB);
        } else {
            // Easing in or out of a lone clip mixes with what the brain itself would show.
            m_id = a->weight >= 1.0f ? brain->SetCameraOverride(m_id, camA, camA, 1.0f)
                                     : brain->SetCameraOverride(m_id, nullptr, camA, a->weight);
        }
    }
    void OnGraphStop(Object*, std::span<ClipInput>) override { Release(); }

private:
    void Release() {
        // May run repeatedly, as it does on each evaluation in a gap: after the first call the id
        // is -1 and the brain reference is empty, so nothing more is released.
        if (rig::CameraBrain* brain = m_brain.Get(); brain && m_id >= 0)
            brain->ReleaseCameraOverride(m_id);
        m_id = -1;
        m_brain.Reset();
    }

    Ref<rig::CameraBrain> m_brain;
    int m_id = -1;
};

class CameraKind final : public TrackKind {
public:
    const char* Name() const override { return "camera"; }
    const char* BindingTypeName() const override { return "CameraBrain"; }
    Object* BindingFrom(GameObject& go) const override { return go.GetComponent<rig::CameraBrain>(); }
    void CheckClip(const ClipAsset& clip, const ProblemFn& problem) const override {
        if (!clip.data.contains("camera") || !clip.data["camera"].is_string())
            problem(clip.line, "a camera clip needs the path of its \"camera\"");
    }
    // Resolves the camera's path once, while the graph is built. The message tells a path that
    // leads nowhere from an object without a virtual camera.
    std::shared_ptr<void> CreateBehaviour(const TimelineAsset& asset, const ClipAsset& clip,
                                          BindContext& context,
                                          std::vector<std::string>& errors) const override {
        const std::string path = clip.data.value("camera", std::string());
        std::string error;
        GameObject* go = context.ResolvePath(path, error);
        auto* camera = go ? go->GetComponent<rig::VirtualCameraBase>() : nullptr;
        if (!camera) {
            errors.push_back(Problem(asset, clip.line,
                                     go ? "'" + path + "' has no virtual camera"
                                        : "camera '" + path + "' names no object"));
            return nullptr;
        }
        auto state = std::make_shared<CameraClip>();
        state->camera = camera;
        return state;
    }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset&) const override {
        return std::make_unique<CameraMixer>();
    }
};

// --- Audio -----------------------------------------------------------------------------------

struct AudioClipState {
    std::string clip;
    bool loop = false;
    float volume = 1.0f;
};

// Treats its clips in two ways: a looping clip is a state that follows `active`, while a one-shot
// is an event fired when playback crosses its start.
class AudioMixer final : public TrackMixer {
public:
    void ProcessFrame(const FrameInfo& frame, Object* binding, std::span<ClipInput> inputs) override {
        auto* source = dynamic_cast<audio::AudioSource*>(binding);
        if (!source)
            return;
        const AudioClipState* loop = nullptr;
        float loopWeight = 0.0f;
        for (const ClipInput& in : inputs) {
            const auto* state = static_cast<const AudioClipState*>(in.behaviour);
            if (!state)
                continue;
            if (state->loop) {
                // The heaviest active loop wins, and a later clip wins a tie. Weight 0 is enough,
                // so a loop starts silently at the beginning of its ease-in.
                if (in.active && in.weight >= loopWeight) {
                    loop = state;
                    loopWeight = in.weight;
                }
                continue;
            }
            // One-shots start when playback reaches them, never on a skip over them.
            const double s = in.clip->start;
            // After a wrap from 9.5 to 0.5, starts at 9.8 and at 0.2 both count. On the first
            // evaluation the previous time equals the current one, so a 0.1 second window is used
            // instead: a sound at 0 plays when first evaluated at 0.016, but not when playback
            // starts at 5. Otherwise the previous time is excluded and the current one included,
            // so a start fires once per pass.
            const bool reached = frame.wrapped ? (s > frame.previousTime || s <= frame.time)
                                 : frame.first ? (s <= frame.time && frame.time - s < 0.1)
                                               : (s > frame.previousTime && s <= frame.time);
            if (reached && !frame.jumped)
                source->PlayOneShot(state->clip, state->volume);
        }
        if (loop) {
            // Starts the source only when it has another clip or has fallen silent; calling Play
            // on every evaluation would keep restarting the sound. The volume below is set each
            // time, since it follows the clip's weight.
            if (source->ClipName() != loop->clip || !source->IsPlaying()) {
                source->SetLoop(true);
                source->SetClip(std::string_view(loop->clip));
                source->Play();
            }
            source->SetVolume(loop->volume * loopWeight);
            // Marks that this track has a loop sounding. Without the mark, a gap between clips
            // would stop a source that something else had started.
            m_source = source;
        } else if (m_source) {
            source->Stop();
            m_source.Reset();
        }
    }
    void OnGraphStop(Object*, std::span<ClipInput>) override {
        if (audio::AudioSource* source = m_source.Get())
            source->Stop();
        m_source.Reset();
    }

private:
    Ref<audio::AudioSource> m_source;
};

class AudioKind final : public TrackKind {
public:
    const char* Name() const override { return "audio"; }
    const char* BindingTypeName() const override { return "AudioSource"; }
    Object* BindingFrom(GameObject& go) const override { return go.GetComponent<audio::AudioSource>(); }
    void CheckClip(const ClipAsset& clip, const ProblemFn& problem) const override {
        if (!clip.data.contains("clip") || !clip.data["clip"].is_string())
            problem(clip.line, "an audio clip needs the \"clip\" it plays");
    }
    // Copies names and settings without looking up the sound, so a clip name that matches nothing
    // is not reported here.
    std::shared_ptr<void> CreateBehaviour(const TimelineAsset&, const ClipAsset& clip, BindContext&,
                                          std::vector<std::string>&) const override {
        auto state = std::make_shared<AudioClipState>();
        state->clip = clip.data.value("clip", std::string());
        state->loop = clip.data.value("loop", false);
        state->volume = clip.data.value("volume", 1.0f);
        return state;
    }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset&) const override {
        return std::make_unique<AudioMixer>();
    }
};

// --- Signal ----------------------------------------------------------------------------------

struct SignalClip {
    const TypeInfo* type = nullptr; ///< null: an operation of the object itself
    const OperationInfo* operation = nullptr;
    Argument argument;
};

// Turns the JSON argument into a typed value and its kind. A missing or null argument is valid and
// means an operation that takes none; a list or an object is refused.
bool ArgumentFrom(const Json& clip, Argument& out, ArgKind& kind) {
    auto it = clip.find("argument");
    if (it == clip.end() || it->is_null()) {
        kind = ArgKind::None;
        return true;
    }
    if (it->is_boolean()) {
        out = it->get<bool>();
        // The integer test has to come before the general number test, which integers would pass
        // as well: 2 becomes an Int and 2.0 a Float.
        kind = ArgKind::Bool;
    } else if (it->is_number_integer()) {
        out = it->get<int32_t>();
        kind = ArgKind::Int;
    } else if (it->is_number()) {
        out = it->get<float>();
        kind = ArgKind::Float;
    } else if (it->is_string()) {
        out = it->get<std::string>();
        kind = ArgKind::String;
    } else {
        return false;
    }
    return true;
}

// The operation a signal names, with an int argument also matching a float operation.
bool ResolveSignal(const Json& data, SignalClip& out, std::string& error) {
    const std::string typeName = data.value("component", std::string("GameObject"));
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
        error = "unknown component type '" + typeName + "'";
        return false;
    }
    ArgKind kind = ArgKind::None;
    if (!ArgumentFrom(data, out.argument, kind)) {
        error = "\"argument\" must be true, false, a number or a string";
        return false;
    }
    const std::string name = data.value("operation", std::string());
    const OperationInfo* op = type->FindOperation(name, kind);
    if (!op && kind == ArgKind::Int) {
        // Lets an author write 3 for an operation that takes 3.0, while an exact int operation
        // still wins. The stored argument is converted too, so that its type matches the operation
        // it will be passed to.
        op = type->FindOperation(name, ArgKind::Float);
        if (op)
            out.argument = static_cast<float>(std::get<int32_t>(out.argument));
    }
    if (!op) {
        error = typeName + " has no operation '" + name + "' taking " + ArgKindName(kind);
        return false;
    }
    // GameObject is stored as null so that the mixer calls the operation on the object itself
    // instead of looking for a component on it.
    out.type = typeName == "GameObject" ? nullptr : type;
    out.operation = op;
    return true;
}

class SignalMixer final : public TrackMixer {
public:
    void ProcessFrame(const FrameInfo& frame, Object* binding, std::span<ClipInput> inputs) override {
        auto* go = dynamic_cast<GameObject*>(binding);
        if (!go)
            return;
        // An operation may destroy the very object the track drives. `keep` is tested before each
        // send, so the remaining signals are skipped instead of using a dangling `go`.
        Ref<GameObject> keep = go;
        for (const ClipInput& in : inputs) {
            const auto* signal = static_cast<const SignalClip*>(in.behaviour);
            if (!signal)
                continue;
            // Sent when playback passes its moment, also when a skip jumps over it.
            const double s = in.clip->start;
            // The first evaluation has no window as audio has: starting at 5 seconds sends every
            // signal from the beginning up to 5. Going from 2 to 6 sends a signal at 6 but not one
            // at 2, which the earlier evaluation covered. Moving backwards sends nothing, and
            // playing over the stretch again sends its signals again.
            const bool reached = frame.wrapped ? (s > frame.previousTime || s <= frame.time)
                                 : frame.first ? s <= frame.time
                                               : (s > frame.previousTime && s <= frame.time);
            if (!reached || !keep)
                continue;
            // The component is looked up at the moment of sending, so one added after the graph
            // was built is found. If it is missing, the error is logged and the other signals
            // still go out.
            Object* target = signal->type ? signal->type->GetFrom(*go) : go;
            if (!target) {
                io::LogError("Timeline signal '" + signal->operation->name + "': " + go->GetName() +
                             " has no " + signal->type->Name());
                continue;
            }
            signal->operation->call(*target, signal->argument);
        }
    }
};

class SignalKind final : public TrackKind {
public:
    const char* Name() const override { return "signal"; }
    // Resolves the signal against the type registry alone, so a wrong component, operation or
    // argument type is found without a scene.
    void CheckClip(const ClipAsset& clip, const ProblemFn& problem) const override {
        SignalClip resolved;
        std::string error;
        if (!clip.data.contains("operation"))
            problem(clip.line, "a signal needs the \"operation\" it calls");
        else if (!ResolveSignal(clip.data, resolved, error))
            problem(clip.line, error);
    }
    std::shared_ptr<void> CreateBehaviour(const TimelineAsset& asset, const ClipAsset& clip, BindContext&,
                                          std::vector<std::string>& errors) const override {
        auto signal = std::make_shared<SignalClip>();
        std::string error;
        if (!ResolveSignal(clip.data, *signal, error)) {
            errors.push_back(Problem(asset, clip.line, error));
            return nullptr;
        }
        return signal;
    }
    std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset&) const override {
        return std::make_unique<SignalMixer>();
    }
};

} // namespace

// Hands each kind over to the registry. A second kind of the same name is dropped there, so
// whichever is registered first keeps the name.
void RegisterBuiltinTrackKinds() {
    RegisterTrackKind(std::make_unique<AnimationKind>());
    RegisterTrackKind(std::make_unique<ActivationKind>());
    RegisterTrackKind(std::make_unique<TransformKind>());
    RegisterTrackKind(std::make_unique<CameraKind>());
    RegisterTrackKind(std::make_unique<AudioKind>());
    RegisterTrackKind(std::make_unique<SignalKind>());
}

} // namespace engine::timeline
