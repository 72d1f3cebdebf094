/*
 * Runs a layered animation state machine for one object and writes the blended pose to the
 * transforms below it. Update binds clips to bones if needed, steps the layers in order, evaluates
 * one pose across them, then calls state behaviours, animation events and root motion receivers.
 * Stepping collects root motion and queues callouts in shared lists; user code runs once the pose
 * has been written. Play and the cross-fades leave a request that the layer's next step picks up,
 * and a controller set during callouts waits until they end. Runtime parameters and layers are
 * index-for-index copies of the controller's lists, so they are rebuilt together whenever the
 * controller changes.
 */
#include "engine/anim/Animator.h"

#include "Registry.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeInfo.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace engine::anim {

namespace {

constexpr float k_EmptyStateLength = 1.0f; // seconds; a state without motion still has a clock

// Bit flags, combined in Bone::channels to record which parts of a transform the bound clips key.
enum Channel : uint8_t { k_Position = 1, k_Rotation = 2, k_Scale = 4 };

// One clip of a state's motion with its blend weight. timeScale takes part in the length
// calculation and nowhere else: sampling uses normalized time, so a scaled child stays in step
// with its siblings.
struct Sampled {
    const AnimationClip* clip = nullptr;
    float weight = 0.0f;
    float timeScale = 1.0f;
};

// The clock of one state being played. Times are normalized to the state's length and are not
// wrapped, so 2.25 in a looping state means a quarter of the way through the third pass. The span
// from previousTime to normalizedTime is what exit times, events and root motion are tested
// against.
struct Playback {
    int state = -1;
    float normalizedTime = 0.0f;
    float previousTime = 0.0f;
    bool advanced = false; ///< times moved in this update
    bool entered = false;  ///< entered in this update
};

// A state change asked for through the public calls. It is stored on the layer and applied by
// ApplyRequest at the start of the next step, so a later request for the same layer replaces an
// earlier one.
struct Request {
    int state = -1;
    bool fade = false;
    float normalizedTime = 0.0f; ///< Play: start; fade: offset (seconds when `fixed`)
    // Leaves a state that is already playing alone instead of restarting it; if the state has to
    // be entered after all, it starts at its cycleOffset.
    bool keepIfCurrent = false;
    float duration = 0.0f;
    bool fixed = true;
};

// Runtime state of one controller layer. `next` has meaning only while inTransition is true; it is
// not cleared afterwards, so check the flag before reading it.
struct LayerRun {
    Playback current;
    Playback next;
    bool inTransition = false;
    // Measured in seconds when `fixed` is set, otherwise in normalized time of the current state.
    // It must use the same unit as duration, since Progress divides one by the other.
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool fixed = true;
    bool anyState = false;
    float weight = 1.0f;
    // False until the first step, which queues the Enter call for the default state.
    bool started = false;
    std::optional<Request> request;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours; ///< per state

    // Blend position from 0 (all current) to 1 (all next). With elapsed 0.1 and duration 0.4 it
    // gives 0.25. A transition without a positive duration counts as complete, which also avoids
    // the division by zero.
    float Progress() const {
        if (!inTransition)
            return 0.0f;
        return duration > 0.0f ? math::Clamp01(elapsed / duration) : 1.0f;
    }
};

// One slot holds the value for any parameter type. Bool and Trigger share `b`; the type check in
// Impl::Param keeps a call for one from reaching a parameter of the other.
struct Parameter {
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    float velocity = 0.0f; ///< SmoothDamp state of damped float writes
};

// An animated transform and the local values it had when it was bound. Those rest values are the
// base of each evaluated pose, so results do not pile up from update to update.
struct Bone {
    Ref<Transform> transform;
    Vector3 restPosition{0.0f};
    Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 restScale{1.0f};
    // Union of the Channel bits over the bound clips that key this bone; EvaluatePose writes back
    // just these channels.
    uint8_t channels = 0;
};

/// Weighted pose of one bone within a layer, per channel.
struct Accum {
    // Position and scale are weighted sums that need dividing by their weight. Rotation is already
    // a finished blend, because AddRotation renormalizes as it goes.
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{0.0f};
    float wPosition = 0.0f;
    float wRotation = 0.0f;
    float wScale = 0.0f;
};

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// The numeric order is the dispatch order within a layer: Update sorts queued calls by this value,
// so renumbering changes when behaviours are called. Move calls are gathered in a separate list
// after events.
enum class CallKind { Exit = 0, Enter = 1, Update = 2, Move = 3 };

// A queued behaviour callout. The info is taken when the call is queued, so an Exit call still
// describes the state as it was when it was left.
struct Call {
    CallKind kind;
    int layer;
    int state;
    AnimatorStateInfo info;
};

// Holds its own copies of the function name, argument and clip name, so a queued event does not
// depend on the clip's event list during dispatch.
struct FiredEvent {
    std::string function;
    Argument argument;
    std::string clip;
};

/// Weighted slerp accumulation: after adding weights w1..wn the result is their blend.
void AddRotation(Quaternion& acc, float& accWeight, const Quaternion& q, float w) {
    // The slerp factor is the new weight's share of the total so far. Three rotations of weight 1
    // use the first as it is, then factors 1/2 and 1/3. The first one replaces acc outright, so
    // the initial identity does not pull on the result.
    if (w <= 0.0f)
        return;
    if (accWeight <= 0.0f)
        acc = q;
    else
        acc = math::Slerp(acc, q, w / (accWeight + w));
    accWeight += w;
}

// Maps the value held by an event argument to the kind used for looking up operations; an argument
// with no value gives None.
ArgKind KindOf(const Argument& a) {
    if (std::holds_alternative<int32_t>(a))
        return ArgKind::Int;
    if (std::holds_alternative<float>(a))
        return ArgKind::Float;
    if (std::holds_alternative<std::string>(a))
        return ArgKind::String;
    return ArgKind::None;
}

} // namespace

struct Animator::Impl {
    Animator& self;
    std::vector<Parameter> parameters;
    std::vector<LayerRun> layers;
    // False means bones, clip maps and behaviours must be rebuilt by Bind before the next step.
    bool bound = false;
    // True while callouts run. SetController checks it, because replacing the layers then would
    // pull the behaviour lists out from under the dispatch loops.
    bool updating = false;
    // The outer optional tells "no change pending" apart from "change to no controller", which is
    // a pending null pointer.
    std::optional<std::shared_ptr<const AnimatorController>> deferredController;
    std::vector<Bone> bones;
    // Each list runs parallel to its clip's curves, so it also needs entries for curves that drive
    // no bone.
    std::unordered_map<const AnimationClip*, std::vector<int>> clipBones; ///< bone per curve, -1 for none
    // Keys already logged since the controller was last set. It is mutable because const getters
    // report bad names too.
    mutable std::unordered_set<std::string> reported;

    // Scratch reused from update to update.
    std::vector<Sampled> sampled;
    // Filled by BlendTree::Weights and read with the same index as the tree's children.
    std::vector<float> treeWeights;
    std::vector<Call> calls;
    std::vector<FiredEvent> events;
    // Storage handed back by the last update's dispatch, so a steady update allocates nothing.
    std::vector<Call> spareCalls;
    std::vector<FiredEvent> spareEvents;
    std::vector<Call> spareMoves;
    std::vector<Ref<Component>> spareReceivers;
    std::vector<Sampled> collected;
    std::vector<const AnimationEvent*> crossed;
    std::vector<Accum> accum;
    std::vector<Pose> pose;

    explicit Impl(Animator& a) : self(a) {}

    const AnimatorController* C() const { return self.m_controller.get(); }

    // Logs the text the first time a key is seen, which keeps a bad name used in each update from
    // flooding the log. SetController empties the set, so a new controller reports afresh.
    void ReportOnce(const std::string& key, const std::string& text) const {
        if (reported.insert(key).second)
            io::LogError("Animator on '" + self.GetGameObject().GetName() + "': " + text);
    }

    // --- Parameters ---------------------------------------------------------------------------

    int Param(std::string_view name, ParameterType type) const {
        // Resolves a name to an index that is valid for both the controller's definitions and the
        // runtime values, or -1 when the name is missing or has another type. Setters then do
        // nothing and getters return zero or false.
        const AnimatorController* c = C();
        // Without a controller (a cutscene has taken the animator over) there is nothing to
        // address, and nothing wrong with the names.
        if (!c)
            return -1;
        const int index = c->FindParameter(name);
        if (index >= 0 && c->parameters[index].type == type)
            return index;
        // Indexed by the numeric value of ParameterType, so the order here has to follow that
        // enum.
        static const char* const k_Names[] = {"Float", "Int", "Bool", "Trigger"};
        ReportOnce("parameter:" + std::string(name),
                   index < 0
                       ? "no parameter '" + std::string(name) + "'"
                       : "parameter '" + std::string(name) + "' is not a " + k_Names[static_cast<int>(type)]);
        return -1;
    }

    // Rebuilds the values from the controller's defaults in definition order, so that an index
    // from FindParameter addresses the matching value. Smoothing velocities start again at zero.
    void ResetParameters() {
        parameters.clear();
        if (!C())
            return;
        for (const ParameterDef& def : C()->parameters) {
            Parameter p;
            p.f = def.defaultFloat;
            p.i = def.defaultInt;
            p.b = def.defaultBool;
            parameters.push_back(p);
        }
    }

    // Puts each layer back at its default state, not yet started and without behaviours, and asks
    // for a new binding. A layer without states gets state -1, which the stepping code treats as
    // nothing to play.
    void ResetLayers() {
        layers.clear();
        bound = false;
        if (!C())
            return;
        for (const AnimatorLayer& layer : C()->layers) {
            LayerRun run;
            // `layers` is still empty when the first layer is built, so that one gets full weight
            // whatever its definition says.
            run.weight = layers.empty() ? 1.0f : layer.defaultWeight;
            run.current.state = layer.states.empty() ? -1 : layer.defaultState;
            if (run.current.state >= 0)
                run.current.normalizedTime = layer.states[static_cast<size_t>(run.current.state)].cycleOffset;
            layers.push_back(std::move(run));
        }
    }

    // --- Motions ------------------------------------------------------------------------------

    const AnimatorState* StateOf(int layer, int state) const {
        // Checks the layer index and the state index, so callers can pass -1 for "no state" and
        // test for null.
        if (!C() || layer < 0 || layer >= static_cast<int>(C()->layers.size()))
            return nullptr;
        const AnimatorLayer& l = C()->layers[static_cast<size_t>(layer)];
        if (state < 0 || state >= static_cast<int>(l.states.size()))
            return nullptr;
        return &l.states[static_cast<size_t>(state)];
    }

    /// The clips a state plays and their weights for the current parameter values.
    void Motions(const AnimatorState& state, std::vector<Sampled>& out) {
        // A clip takes priority over a blend tree. Tree children without a clip are left out, so
        // the output can be shorter than the child list and must not be indexed by child.
        out.clear();
        if (state.clip) {
            out.push_back(Sampled{state.clip.get(), 1.0f, 1.0f});
            return;
        }
        if (!state.tree)
            return;
        const BlendTree& tree = *state.tree;
        // An axis without a parameter reads as 0, which lets a tree with one axis use the same
        // path as one with two.
        const float x = tree.parameterX >= 0 ? parameters[static_cast<size_t>(tree.parameterX)].f : 0.0f;
        const float y = tree.parameterY >= 0 ? parameters[static_cast<size_t>(tree.parameterY)].f : 0.0f;
        tree.Weights(x, y, treeWeights);
        for (size_t i = 0; i < tree.children.size(); ++i)
            if (tree.children[i].clip)
                out.push_back(
                    Sampled{tree.children[i].clip.get(), treeWeights[i], tree.children[i].timeScale});
    }

    // Weighted mean of the clips' lengths after time scaling. Clips of 1 s and 2 s at equal weight
    // give 1.5 s; if the second has timeScale 2, both count as 1 s and the result is 1 s. With no
    // motion, weight or length the fallback applies, so callers can divide by the result.
    static float Length(const std::vector<Sampled>& motions) {
        float length = 0.0f;
        float weight = 0.0f;
        for (const Sampled& s : motions) {
            length += s.weight * s.clip->length / s.timeScale;
            weight += s.weight;
        }
        return weight > 0.0f && length > 0.0f ? length / weight : k_EmptyStateLength;
    }

    // Overwrites `sampled`, as Info does, so do not call either while iterating over that list.
    float StateLength(const AnimatorState& state) {
        Motions(state, sampled);
        return Length(sampled);
    }

    // Read from the live parameter value, so changing the parameter affects a state that is
    // already playing. A state without a speed parameter gets a neutral 1.
    float SpeedMultiplier(const AnimatorState& state) const {
        return state.speedParameter >= 0 ? parameters[static_cast<size_t>(state.speedParameter)].f : 1.0f;
    }

    // Describes a playback with the parameter values of this moment, since the length of a blend
    // tree depends on them. A playback without a valid state yields a default info.
    AnimatorStateInfo Info(int layer, const Playback& p) {
        AnimatorStateInfo info;
        const AnimatorState* state = StateOf(layer, p.state);
        if (!state)
            return info;
        info.name = state->name;
        info.layerName = C()->layers[static_cast<size_t>(layer)].name;
        info.tag = state->tag;
        info.normalizedTime = p.normalizedTime;
        Motions(*state, sampled);
        info.length = Length(sampled);
        // One looping clip is enough for the state to count as looping.
        info.loop =
            std::any_of(sampled.begin(), sampled.end(), [](const Sampled& s) { return s.clip->loop; });
        info.speed = state->speed;
        info.speedMultiplier = SpeedMultiplier(*state);
        return info;
    }

    // --- Binding ------------------------------------------------------------------------------

    void BindClip(const AnimationClip* clip) {
        // Clips shared between states or layers are mapped once.
        if (!clip || clipBones.contains(clip))
            return;
        // Every curve adds exactly one entry, -1 included; AccumulateClip looks bones up by curve
        // index and would move the wrong transform if one were skipped.
        std::vector<int>& map = clipBones[clip];
        Transform& root = self.GetTransform();
        for (const BoneCurve& curve : clip->curves) {
            // A curve with an empty path gets no bone, so it plays no part in the pose.
            if (curve.path.empty()) {
                map.push_back(-1);
                continue;
            }
            Transform* t = root.Find(curve.path);
            if (!t) {
                ReportOnce("bone:" + curve.path, "clip '" + clip->name + "' animates '" + curve.path +
                                                     "', which is not below the object");
                map.push_back(-1);
                continue;
            }
            // Several clips can animate the same transform. They share one Bone, so their values
            // blend, and the rest pose is captured on the first encounter.
            int index = -1;
            for (size_t i = 0; i < bones.size(); ++i)
                if (bones[i].transform.Get() == t)
                    index = static_cast<int>(i);
            if (index < 0) {
                Bone bone;
                bone.transform = Ref<Transform>(t);
                bone.restPosition = t->LocalPosition();
                bone.restRotation = t->LocalRotation();
                bone.restScale = t->LocalScale();
                bones.push_back(bone);
                index = static_cast<int>(bones.size() - 1);
            }
            Bone& bone = bones[static_cast<size_t>(index)];
            bone.channels = static_cast<uint8_t>(bone.channels | (curve.position.empty() ? 0 : k_Position) |
                                                 (curve.rotation.empty() ? 0 : k_Rotation) |
                                                 (curve.scale.empty() ? 0 : k_Scale));
            map.push_back(index);
        }
    }

    // Rebuilds bones, clip maps and behaviours for all layers. Rest values are read from the
    // transforms as they stand now, and behaviours are created anew, so anything a previous
    // instance had stored is gone.
    void Bind() {
        bones.clear();
        clipBones.clear();
        for (size_t l = 0; l < C()->layers.size(); ++l) {
            const AnimatorLayer& layer = C()->layers[l];
            LayerRun& run = layers[l];
            run.behaviours.clear();
            // One list per state, empty or not, because dispatch indexes it by state.
            run.behaviours.resize(layer.states.size());
            for (size_t s = 0; s < layer.states.size(); ++s) {
                const AnimatorState& state = layer.states[s];
                BindClip(state.clip.get());
                if (state.tree)
                    for (const BlendChild& child : state.tree->children)
                        BindClip(child.clip.get());
                for (const BehaviourSpec& spec : state.behaviours)
                    if (auto b = CreateStateBehaviour(*spec.type, spec.fields, spec.type->Name(), nullptr))
                        run.behaviours[s].push_back(std::move(b));
            }
        }
        bound = true;
    }

    // --- State machine ------------------------------------------------------------------------

    void Enter(int layer, Playback& p, int state, float normalizedTime) {
        // The reset wipes the whole playback. State and time are taken by value because StepLayer
        // passes fields of the very playback being reset here.
        p = Playback{};
        p.state = state;
        p.normalizedTime = normalizedTime;
        // Equal times give an empty span, so the starting offset is not mistaken for time that has
        // been played through.
        p.previousTime = normalizedTime;
        p.entered = true;
        calls.push_back(Call{CallKind::Enter, layer, state, Info(layer, p)});
    }

    // Queues the callout but leaves the playback untouched. Call it before overwriting the
    // playback, since the info is read from it.
    void Exit(int layer, const Playback& p) {
        if (p.state >= 0)
            calls.push_back(Call{CallKind::Exit, layer, p.state, Info(layer, p)});
    }

    void ApplyRequest(int layerIndex, LayerRun& run, const Request& r) {
        const AnimatorState* target = StateOf(layerIndex, r.state);
        if (!target)
            return;
        // Plays without a fade, and fades of zero length, switch at once.
        if (!r.fade || r.duration <= 0.0f) {
            if (r.keepIfCurrent) {
                if (!run.inTransition && run.current.state == r.state)
                    return;
                // The wanted state is already fading in, so the transition is finished on the spot
                // and that state keeps its time instead of starting over.
                if (run.inTransition && run.next.state == r.state) {
                    Exit(layerIndex, run.current);
                    run.current = run.next;
                    run.inTransition = false;
                    return;
                }
            }
            float start = r.keepIfCurrent ? target->cycleOffset : r.normalizedTime;
            // A fixed offset is in seconds and has to be normalized: 0.5 s into a state 2 s long
            // is 0.25.
            if (r.fade && r.fixed)
                start = r.normalizedTime / StateLength(*target);
            Exit(layerIndex, run.current);
            // In a transition two states have been entered, so both need an Exit to pair with
            // their Enter.
            if (run.inTransition)
                Exit(layerIndex, run.next);
            run.inTransition = false;
            Enter(layerIndex, run.current, r.state, start);
            return;
        }
        // A fade needs a single play to start from, so a running transition is first reduced to
        // one. At progress 0.6 the current play weighs 0.4 and leaves, and the incoming one takes
        // its place; at 0.3 the incoming one leaves.
        if (run.inTransition) {
            // The lighter of the two plays is the one that fades out entirely.
            if (run.Progress() >= 0.5f) {
                Exit(layerIndex, run.current);
                run.current = run.next;
            } else {
                Exit(layerIndex, run.next);
            }
            run.inTransition = false;
        }
        const float offset = r.fixed ? r.normalizedTime / StateLength(*target) : r.normalizedTime;
        Enter(layerIndex, run.next, r.state, offset);
        run.inTransition = true;
        run.elapsed = 0.0f;
        run.duration = r.duration;
        run.fixed = r.fixed;
        run.anyState = false;
    }

    // Moves the clock by dt over the state's length, scaled by its speed: 0.5 s in a 2 s state at
    // speed 1 adds 0.25. The length is worked out again each time because a blend tree's
    // parameters may have changed.
    void Advance(int layerIndex, Playback& p, float dt) {
        const AnimatorState* state = StateOf(layerIndex, p.state);
        p.previousTime = p.normalizedTime;
        if (!state)
            return;
        const float length = StateLength(*state);
        p.normalizedTime += dt * state->speed * SpeedMultiplier(*state) / length;
        p.advanced = true;
    }

    // All conditions must hold, so an empty list is true and leaves the decision to the exit time.
    // Equals and NotEqual compare the integer value with the threshold rounded to the nearest
    // whole number.
    bool ConditionsHold(const Transition& t) const {
        for (const Condition& c : t.conditions) {
            const Parameter& p = parameters[static_cast<size_t>(c.parameter)];
            const ParameterType type = C()->parameters[static_cast<size_t>(c.parameter)].type;
            const float value = type == ParameterType::Int ? static_cast<float>(p.i) : p.f;
            bool holds = false;
            switch (c.mode) {
            case ConditionMode::Greater:
                holds = value > c.threshold;
                break;
            case ConditionMode::Less:
                holds = value < c.threshold;
                break;
            case ConditionMode::Equals:
                holds = p.i == static_cast<int32_t>(std::lround(c.threshold));
                break;
            case ConditionMode::NotEqual:
                holds = p.i != static_cast<int32_t>(std::lround(c.threshold));
                break;
            case ConditionMode::If:
                holds = p.b;
                break;
            case ConditionMode::IfNot:
                holds = !p.b;
                break;
            }
            if (!holds)
                return false;
        }
        return true;
    }

    static bool ExitTimeReached(const Transition& t, const Playback& p) {
        if (!t.hasExitTime)
            return true;
        // An exit time can only be reached by time moving forward in this update. A paused or
        // reversed state does not trigger it.
        if (!p.advanced || !(p.normalizedTime > p.previousTime))
            return false;
        // From 1 upwards the exit time is a single point counted from the start of the state: 2.5
        // is met halfway through the third pass and stays met after that.
        if (t.exitTime >= 1.0f)
            return p.normalizedTime >= t.exitTime;
        // Below 1 the exit time comes round once per loop.
        return std::floor(p.normalizedTime - t.exitTime) > std::floor(p.previousTime - t.exitTime);
    }

    // Clears the triggers named in the conditions, so one SetTrigger starts one transition;
    // triggers this transition does not mention stay set. Without a duration the states switch at
    // once, otherwise the destination begins as `next`.
    void StartTransition(int layerIndex, LayerRun& run, const Transition& t) {
        for (const Condition& c : t.conditions)
            if (C()->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Trigger)
                parameters[static_cast<size_t>(c.parameter)].b = false;
        if (t.duration <= 0.0f) {
            Exit(layerIndex, run.current);
            Enter(layerIndex, run.current, t.destination, t.offset);
            return;
        }
        Enter(layerIndex, run.next, t.destination, t.offset);
        run.inTransition = true;
        run.elapsed = 0.0f;
        run.duration = t.duration;
        run.fixed = t.fixedDuration;
        run.anyState = t.fromAnyState;
    }

    // Starts at most one transition. Any-state transitions are tried before the state's own, each
    // list in order, and the first match wins. Nothing is considered while a transition runs, so
    // only a request can interrupt one.
    void CheckTransitions(int layerIndex, LayerRun& run) {
        const AnimatorLayer& layer = C()->layers[static_cast<size_t>(layerIndex)];
        if (run.inTransition || run.current.state < 0)
            return;
        for (const Transition& t : layer.anyStateTransitions) {
            // Without this, a transition whose conditions stay true would keep restarting the
            // state it leads to.
            if (!t.canTransitionToSelf && t.destination == run.current.state)
                continue;
            if (ConditionsHold(t) && ExitTimeReached(t, run.current)) {
                StartTransition(layerIndex, run, t);
                return;
            }
        }
        for (const Transition& t : layer.states[static_cast<size_t>(run.current.state)].transitions)
            if (ConditionsHold(t) && ExitTimeReached(t, run.current)) {
                StartTransition(layerIndex, run, t);
                return;
            }
    }

    /// Root motion and events of one playback over this update, at weight `w`.
    void Collect(int layerIndex, const Playback& p, float w, Vector3& rootPosition, Quaternion& rootRotation,
                 float& rootWeight) {
        const AnimatorState* state = StateOf(layerIndex, p.state);
        // Playbacks that did not move, or that weigh nothing, produce neither events nor root
        // motion.
        if (!state || !p.advanced || w <= 0.0f)
            return;
        Motions(*state, sampled);
        collected.assign(sampled.begin(), sampled.end());
        for (const Sampled& s : collected) {
            const float mw = w * s.weight;
            if (mw <= 0.0f)
                continue;
            // Unwrapped clip times, so a span may run past the end of a loop: 0.9 to 1.1 in a clip
            // of 2 s becomes 1.8 to 2.2.
            const float from = p.previousTime * s.clip->length;
            const float to = p.normalizedTime * s.clip->length;
            // Root motion comes from the first layer alone; the layers above still fire their
            // events.
            if (layerIndex == 0 && s.clip->RootCurve()) {
                Vector3 dp;
                Quaternion dr;
                s.clip->RootMotion(from, to, dp, dr);
                rootPosition += mw * dp;
                AddRotation(rootRotation, rootWeight, dr, mw);
            }
            crossed.clear();
            s.clip->EventsCrossed(from, to, crossed);
            for (const AnimationEvent* e : crossed)
                events.push_back(FiredEvent{e->function, e->argument, s.clip->name});
        }
    }

    void StepLayer(int layerIndex, float dt, Vector3& rootPosition, Quaternion& rootRotation,
                   float& rootWeight) {
        LayerRun& run = layers[static_cast<size_t>(layerIndex)];
        // These flags describe a single update, so they are cleared before anything can set them.
        run.current.entered = false;
        run.next.entered = false;
        run.current.advanced = false;
        run.next.advanced = false;
        if (!run.started) {
            run.started = true;
            if (run.current.state >= 0)
                Enter(layerIndex, run.current, run.current.state, run.current.normalizedTime);
        }
        // Taken before the clocks move, so a requested state already advances in this update. The
        // request is copied and cleared first, which makes it apply once.
        if (run.request) {
            const Request r = *run.request;
            run.request.reset();
            ApplyRequest(layerIndex, run, r);
        }
        Advance(layerIndex, run.current, dt);
        if (run.inTransition) {
            Advance(layerIndex, run.next, dt);
            // A normalized duration is measured on the outgoing state: with duration 0.25 and a
            // current state 2 s long at speed 1, the transition takes 0.5 s.
            run.elapsed += run.fixed ? dt : run.current.normalizedTime - run.current.previousTime;
        }
        const float t = run.Progress();
        // Both plays are collected before a finished transition is folded up. At t = 1 the
        // outgoing play has weight 0 and adds nothing, while the incoming one counts in full.
        Collect(layerIndex, run.current, 1.0f - t, rootPosition, rootRotation, rootWeight);
        if (run.inTransition)
            Collect(layerIndex, run.next, t, rootPosition, rootRotation, rootWeight);
        if (run.inTransition && t >= 1.0f) {
            // Exit comes first because it reads the playback that the next line overwrites.
            Exit(layerIndex, run.current);
            run.current = run.next;
            run.inTransition = false;
        }
        // Done last, so conditions see the advanced time. A state entered here has not moved yet:
        // this update's pose shows it at its starting offset, and its clock starts with the next
        // step.
        CheckTransitions(layerIndex, run);
    }

    // --- Poses --------------------------------------------------------------------------------

    void AccumulateClip(const AnimationClip& clip, float clipTime, float w) {
        auto found = clipBones.find(&clip);
        if (found == clipBones.end())
            return;
        const float t = clip.LocalTime(clipTime);
        for (size_t c = 0; c < clip.curves.size(); ++c) {
            const int b = found->second[c];
            if (b < 0)
                continue;
            const BoneCurve& curve = clip.curves[c];
            Accum& a = accum[static_cast<size_t>(b)];
            if (!curve.position.empty()) {
                a.position += w * AnimationClip::Sample(curve.position, t, math::k_Zero);
                a.wPosition += w;
            }
            if (!curve.rotation.empty())
                AddRotation(a.rotation, a.wRotation,
                            AnimationClip::Sample(curve.rotation, t, math::k_Identity), w);
            if (!curve.scale.empty()) {
                a.scale += w * AnimationClip::Sample(curve.scale, t, math::k_One);
                a.wScale += w;
            }
        }
    }

    void AccumulatePlayback(int layerIndex, const Playback& p, float w) {
        const AnimatorState* state = StateOf(layerIndex, p.state);
        if (!state || w <= 0.0f)
            return;
        Motions(*state, sampled);
        for (const Sampled& s : sampled)
            if (s.weight > 0.0f)
                AccumulateClip(*s.clip, p.normalizedTime * s.clip->length, w * s.weight);
    }

    // Starts from the rest pose, lays the layers over it from first to last, then writes the
    // result to the transforms. Later layers blend over earlier ones, so layer order matters.
    void EvaluatePose() {
        pose.resize(bones.size());
        for (size_t b = 0; b < bones.size(); ++b)
            pose[b] = Pose{bones[b].restPosition, bones[b].restRotation, bones[b].restScale};
        for (size_t l = 0; l < layers.size(); ++l) {
            const LayerRun& run = layers[l];
            const float layerWeight = l == 0 ? 1.0f : run.weight;
            if (layerWeight <= 0.0f)
                continue;
            // Weights are gathered per layer, so one layer's keys do not dilute those of the next.
            accum.assign(bones.size(), Accum{});
            const float t = run.Progress();
            AccumulatePlayback(static_cast<int>(l), run.current, run.inTransition ? 1.0f - t : 1.0f);
            if (run.inTransition)
                AccumulatePlayback(static_cast<int>(l), run.next, t);
            // Where the layer's plays do not key a channel, the layer weighs less on it: the first
            // layer leaves the rest pose there, later layers leave what the layers below made.
            for (size_t b = 0; b < bones.size(); ++b) {
                const Accum& a = accum[b];
                Pose& out = pose[b];
                // Dividing by the weight gives the mean of the keyed values, and the weight then
                // sets how far to move towards it. If just the incoming play at 0.4 keys a
                // position on the first layer, the bone goes 40% of the way from rest to that
                // position.
                if (a.wPosition > 0.0f)
                    out.position = math::Lerp(out.position, a.position / a.wPosition,
                                              layerWeight * std::min(a.wPosition, 1.0f));
                if (a.wRotation > 0.0f)
                    out.rotation =
                        math::Slerp(out.rotation, a.rotation, layerWeight * std::min(a.wRotation, 1.0f));
                if (a.wScale > 0.0f)
                    out.scale =
                        math::Lerp(out.scale, a.scale / a.wScale, layerWeight * std::min(a.wScale, 1.0f));
            }
        }
        for (size_t b = 0; b < bones.size(); ++b) {
            Transform* t = bones[b].transform.Get();
            // The transform may have been destroyed since binding; its slot stays, so the indices
            // in clipBones remain valid.
            if (!t)
                continue;
            // Channels that no bound clip keys are left alone, so other code can drive them. A
            // channel that some clip does key is written even when the playing state does not use
            // it, and then gets the value of the layers below or the rest value.
            if (bones[b].channels & k_Position)
                t->SetLocalPosition(pose[b].position);
            if (bones[b].channels & k_Rotation)
                t->SetLocalRotation(pose[b].rotation);
            if (bones[b].channels & k_Scale)
                t->SetLocalScale(pose[b].scale);
        }
    }

    // --- Callouts -----------------------------------------------------------------------------

    void DispatchEvent(const FiredEvent& e, const Ref<Animator>& alive) {
        GameObject& go = self.GetGameObject();
        const ArgKind kind = KindOf(e.argument);
        bool received = false;
        for (size_t i = 0; i < go.ComponentCount(); ++i) {
            Component& c = go.ComponentAt(i);
            const TypeInfo* type = TypeRegistry::OfObject(c);
            if (!type)
                continue;
            const OperationInfo* op = type->FindOperation(e.function, kind);
            Argument argument = e.argument;
            if (!op && kind != ArgKind::None) {
                op = type->FindOperation(e.function, ArgKind::None);
                argument = std::monostate{};
            }
            if (!op)
                continue;
            received = true;
            // The call may destroy this component or the animator itself. After either, the loop
            // stops instead of going on with a component list that may have changed.
            const Ref<Component> target(&c);
            op->call(c, argument);
            if (!alive || !target)
                return;
        }
        if (!received)
            ReportOnce("event:" + e.function,
                       "animation event '" + e.function + "' of clip '" + e.clip + "' has no receiver");
    }
};

// --- Animator ----------------------------------------------------------------------------------

Animator::Animator() : m_impl(std::make_unique<Impl>(*this)) {}
Animator::~Animator() = default;

void Animator::Bind(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Operation("Play", &Animator::PlayState)
        .Operation("SetTrigger", &Animator::SetTriggerOp)
        .Operation("ResetTrigger", &Animator::ResetTriggerOp)
        .Operation("Rebind", &Animator::Rebind);
}

// A controller already set from code takes priority over the path in the field, which is then not
// loaded.
void Animator::OnCreated() {
    if (m_controller || controller.empty())
        return;
    if (AnimationSystem* system = AnimationSystem::CurrentOrNull())
        SetController(system->LoadController(controller));
    else
        io::LogError("Animator on '" + GetGameObject().GetName() +
                     "': no animation system to load controller '" + controller + "'");
}

void Animator::OnEnabled() {
    detail::AddAnimator(*this);
}
void Animator::OnDisabled() {
    detail::RemoveAnimator(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    // During callouts the new controller is parked, and Update's `finish` applies it. If several
    // are set, the last one counts.
    if (m_impl->updating) {
        m_impl->deferredController = std::move(c);
        return;
    }
    // Assigned first, because both resets read the definitions through the new pointer. A null
    // controller leaves no parameters or layers, and Update then does nothing beyond zeroing the
    // root motion.
    m_controller = std::move(c);
    m_impl->reported.clear();
    m_impl->ResetParameters();
    m_impl->ResetLayers();
}

// Defers the work to the next Update, so it can be called from a callout without destroying
// behaviours that are still being run. States, times and parameters are kept.
void Animator::Rebind() {
    m_impl->bound = false;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = m_impl->Param(name, ParameterType::Float);
    if (i >= 0)
        m_impl->parameters[static_cast<size_t>(i)].f = value;
}

// Moves the value part of the way to the target on each call, with the velocity kept in the
// parameter between calls. It therefore has to be called repeatedly to arrive.
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    const int i = m_impl->Param(name, ParameterType::Float);
    if (i < 0)
        return;
    Parameter& p = m_impl->parameters[static_cast<size_t>(i)];
    p.f = math::SmoothDamp(p.f, value, p.velocity, dampTime, math::k_Infinity, deltaTime);
}

float Animator::GetFloat(std::string_view name) const {
    const int i = m_impl->Param(name, ParameterType::Float);
    return i >= 0 ? m_impl->parameters[static_cast<size_t>(i)].f : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = m_impl->Param(name, ParameterType::Int);
    if (i >= 0)
        m_impl->parameters[static_cast<size_t>(i)].i = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = m_impl->Param(name, ParameterType::Int);
    return i >= 0 ? m_impl->parameters[static_cast<size_t>(i)].i : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = m_impl->Param(name, ParameterType::Bool);
    if (i >= 0)
        m_impl->parameters[static_cast<size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = m_impl->Param(name, ParameterType::Bool);
    return i >= 0 && m_impl->parameters[static_cast<size_t>(i)].b;
}

// Stays set until a transition that lists it starts, or until ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
    const int i = m_impl->Param(name, ParameterType::Trigger);
    if (i >= 0)
        m_impl->parameters[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = m_impl->Param(name, ParameterType::Trigger);
    if (i >= 0)
        m_impl->parameters[static_cast<size_t>(i)].b = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = m_impl->Param(name, ParameterType::Trigger);
    return i >= 0 && m_impl->parameters[static_cast<size_t>(i)].b;
}

// Tests the name without regard to type and logs nothing, which suits checking for optional
// parameters.
bool Animator::HasParameter(std::string_view name) const {
    return m_controller && m_controller->FindParameter(name) >= 0;
}

// Looks the state up now but changes it in the next Update. Negative infinity as the time means
// "keep it if it is already playing"; any other value is the normalized start time.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0 || layer >= LayerCount()) {
        m_impl->ReportOnce("layer:" + std::to_string(layer), "no layer " + std::to_string(layer));
        return;
    }
    const int index = m_controller->layers[static_cast<size_t>(layer)].FindState(state);
    if (index < 0) {
        m_impl->ReportOnce("state:" + std::to_string(layer) + ":" + std::string(state),
                           "no state '" + std::string(state) + "' in layer " + std::to_string(layer));
        return;
    }
    Request r;
    r.state = index;
    r.keepIfCurrent = std::isinf(normalizedTime) && normalizedTime < 0.0f;
    r.normalizedTime = r.keepIfCurrent ? 0.0f : normalizedTime;
    m_impl->layers[static_cast<size_t>(layer)].request = r;
}

// Play does the lookup and the logging, and the request it leaves is then turned into a fade.
// Duration and offset are in seconds; a duration of zero or less becomes an immediate switch at
// the offset.
void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float timeOffset) {
    Play(state, layer, 0.0f);
    if (layer < 0 || layer >= LayerCount())
        return;
    auto& request = m_impl->layers[static_cast<size_t>(layer)].request;
    if (!request)
        return;
    request->fade = true;
    request->fixed = true;
    request->duration = seconds;
    request->normalizedTime = timeOffset;
}

// Same as the fixed-time version, but the duration is a fraction of the current state's length and
// the offset a fraction of the target's.
void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer,
                         float normalizedOffset) {
    Play(state, layer, 0.0f);
    if (layer < 0 || layer >= LayerCount())
        return;
    auto& request = m_impl->layers[static_cast<size_t>(layer)].request;
    if (!request)
        return;
    request->fade = true;
    request->fixed = false;
    request->duration = normalizedDuration;
    request->normalizedTime = normalizedOffset;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount())
        return {};
    return m_impl->Info(layer, m_impl->layers[static_cast<size_t>(layer)].current);
}

// Outside a transition `next` may still hold an old play, so an empty info is returned instead.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!IsInTransition(layer))
        return {};
    return m_impl->Info(layer, m_impl->layers[static_cast<size_t>(layer)].next);
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    if (!IsInTransition(layer))
        return {};
    const LayerRun& run = m_impl->layers[static_cast<size_t>(layer)];
    return AnimatorTransitionInfo{run.Progress(), run.duration, run.fixed, run.anyState};
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && m_impl->layers[static_cast<size_t>(layer)].inTransition;
}

int Animator::LayerCount() const {
    return static_cast<int>(m_impl->layers.size());
}

int Animator::GetLayerIndex(std::string_view name) const {
    if (!m_controller)
        return -1;
    for (size_t i = 0; i < m_controller->layers.size(); ++i)
        if (m_controller->layers[i].name == name)
            return static_cast<int>(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= LayerCount())
        return 0.0f;
    return m_impl->layers[static_cast<size_t>(layer)].weight;
}

// Ignores layer 0, which is evaluated at full weight. Other weights are clamped to 0..1.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer <= 0 || layer >= LayerCount())
        return;
    m_impl->layers[static_cast<size_t>(layer)].weight = math::Clamp01(weight);
}

void Animator::Update(float deltaTime) {
    Impl& im = *m_impl;
    // Cleared before the early return, so an animator without a controller reports no root motion
    // instead of the last update's.
    m_deltaPosition = math::k_Zero;
    m_deltaRotation = math::k_Identity;
    m_velocity = math::k_Zero;
    if (!m_controller || im.updating)
        return;
    // Keeps the controller alive until this function returns, even if a callout destroys the
    // animator or `finish` swaps the controller.
    const std::shared_ptr<const AnimatorController> keep = m_controller;
    if (!im.bound)
        im.Bind();
    const float dt = deltaTime * speed;
    im.calls.clear();
    im.events.clear();

    Vector3 rootPosition(0.0f);
    Quaternion rootRotation = math::k_Identity;
    float rootWeight = 0.0f;
    for (size_t l = 0; l < im.layers.size(); ++l) {
        // Marks where this layer's calls begin, so the sort below stays within the layer. If a
        // requested fade starts and completes in one step, Enter for the new state is queued
        // before Exit for the old one, and sorting puts Exit first.
        const size_t before = im.calls.size();
        im.StepLayer(static_cast<int>(l), dt, rootPosition, rootRotation, rootWeight);
        const LayerRun& run = im.layers[l];
        // A state entered in this update gets its Enter call now and its first Update call next
        // time.
        for (const Playback* p : {&run.current, run.inTransition ? &run.next : nullptr})
            if (p && p->state >= 0 && !p->entered)
                im.calls.push_back(
                    Call{CallKind::Update, static_cast<int>(l), p->state, im.Info(static_cast<int>(l), *p)});
        // By kind, keeping the order within a kind: an insertion sort, in place, of a few calls.
        for (size_t i = before + 1; i < im.calls.size(); ++i)
            for (size_t j = i; j > before && im.calls[j].kind < im.calls[j - 1].kind; --j)
                std::swap(im.calls[j], im.calls[j - 1]);
    }
    // The pose is written before any callout, so behaviours and events see this update's
    // transforms and may adjust them.
    im.EvaluatePose();

    Transform& transform = GetTransform();
    m_deltaPosition = transform.TransformVector(rootPosition);
    m_deltaRotation = rootWeight > 0.0f ? math::Normalized(rootRotation) : math::k_Identity;
    // Divides by the unscaled delta, so the animator's speed shows up in the velocity.
    m_velocity = deltaTime > 0.0f ? m_deltaPosition / deltaTime : math::k_Zero;

    // The callouts below may destroy this animator. `alive` then turns false, and `im` and the
    // members must not be touched, hence the check after every call into user code.
    const Ref<Animator> alive(this);
    im.updating = true;
    auto finish = [&] {
        if (!alive)
            return;
        // Must be cleared before SetController, which would otherwise park the controller again.
        im.updating = false;
        if (im.deferredController) {
            auto c = std::move(*im.deferredController);
            im.deferredController.reset();
            SetController(std::move(c));
        }
    };
    // Runs one queued call on each behaviour of its state and returns false once the animator is
    // gone. The layer and state indices stay valid during dispatch because SetController is
    // deferred and Rebind just sets a flag.
    auto callBehaviours = [&](const Call& call) {
        auto& list = im.layers[static_cast<size_t>(call.layer)].behaviours[static_cast<size_t>(call.state)];
        for (size_t i = 0; i < list.size(); ++i) {
            StateMachineBehaviour& b = *list[i];
            switch (call.kind) {
            case CallKind::Enter:
                b.OnStateEnter(*this, call.info, call.layer);
                break;
            case CallKind::Update:
                b.OnStateUpdate(*this, call.info, call.layer);
                break;
            case CallKind::Move:
                b.OnStateMove(*this, call.info, call.layer);
                break;
            case CallKind::Exit:
                b.OnStateExit(*this, call.info, call.layer);
                break;
            }
            if (!alive)
                return false;
        }
        return true;
    };

    // Behaviours and events may start another update of this animator: they dispatch from lists
    // of their own, whose storage comes back once they are done.
    std::vector<Call> calls = std::move(im.calls);
    im.calls = std::move(im.spareCalls);
    im.calls.clear();
    for (const Call& call : calls)
        if (!callBehaviours(call))
            return;
    if (alive)
        im.spareCalls = std::move(calls);

    std::vector<FiredEvent> events = std::move(im.events);
    im.events = std::move(im.spareEvents);
    im.events.clear();
    for (const FiredEvent& e : events) {
        im.DispatchEvent(e, alive);
        if (!alive)
            return;
    }
    im.spareEvents = std::move(events);

    GameObject& go = GetGameObject();
    // Receivers are gathered as references before any is called, so one that destroys another
    // leaves a null entry, which is skipped.
    std::vector<Ref<Component>> receivers = std::move(im.spareReceivers);
    receivers.clear();
    for (size_t i = 0; i < go.ComponentCount(); ++i) {
        Component& c = go.ComponentAt(i);
        if (c.IsActiveAndEnabled() && dynamic_cast<RootMotionReceiver*>(&c))
            receivers.emplace_back(&c);
    }
    // Move callouts are made when something will handle the root motion: a receiver, or the
    // animator through applyRootMotion.
    if (!receivers.empty() || applyRootMotion) {
        std::vector<Call> moves = std::move(im.spareMoves);
        moves.clear();
        for (size_t l = 0; l < im.layers.size(); ++l) {
            const LayerRun& run = im.layers[l];
            for (const Playback* p : {&run.current, run.inTransition ? &run.next : nullptr})
                if (p && p->state >= 0)
                    moves.push_back(Call{CallKind::Move, static_cast<int>(l), p->state,
                                         im.Info(static_cast<int>(l), *p)});
        }
        for (const Call& call : moves)
            if (!callBehaviours(call))
                return;
        im.spareMoves = std::move(moves);
    }
    // An active receiver takes over entirely: the animator then leaves the object where it is,
    // even with applyRootMotion set.
    if (!receivers.empty()) {
        for (const Ref<Component>& r : receivers) {
            if (Component* c = r.Get())
                c->OnRootMoved();
            if (!alive)
                return;
        }
    } else if (applyRootMotion && rootWeight > 0.0f) {
        // The position delta is added in world space, while the rotation delta is multiplied on
        // the right and so turns about the object's own axes. Normalizing keeps rounding errors
        // from building up over many updates.
        transform.SetPositionAndRotation(transform.Position() + m_deltaPosition,
                                         math::Normalized(transform.Rotation() * m_deltaRotation));
    }
    im.spareReceivers = std::move(receivers);
    // Ends the callout phase and applies a parked controller. It comes last because the code above
    // still uses the current layers.
    finish();
}

} // namespace engine::anim
