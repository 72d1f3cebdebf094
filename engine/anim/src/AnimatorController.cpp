/*
 * Weighs the clips of blend trees, finds states and parameters by name, and builds a controller
 * from JSON. FromJson hands the document to a ControllerReader, which reads the parameters, then
 * each layer: its states first, then its transitions. That order matters, because names are turned
 * into indices as they are met and can only refer to what has been read; the lists are only
 * appended to, so indices stay valid. Problems are collected and the faulty piece is dropped or
 * left at a default, so one run can report many and a controller can come back together with
 * errors.
 */
#include "engine/anim/AnimatorController.h"

#include "JsonCheck.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/reflect/TypeInfo.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace engine::anim {

using detail::Json;
using detail::Problems;

// --- Blend trees -------------------------------------------------------------------------------

void BlendTree::Weights(float x, float y, std::vector<float>& out) const {
    const size_t n = children.size();
    // One weight per child, in child order, replacing what `out` held. Unless there are no
    // children, the weights add up to 1.
    out.assign(n, 0.0f);
    if (n == 0)
        return;
    if (n == 1) {
        out[0] = 1.0f;
        return;
    }
    if (type == BlendTreeType::Simple1D) {
        // The thresholds must be ascending, which Tree ensures by sorting. Outside their range the
        // end child plays alone, and `y` is not used.
        if (x <= children.front().threshold) {
            out.front() = 1.0f;
            return;
        }
        if (x >= children.back().threshold) {
            out.back() = 1.0f;
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const float a = children[i].threshold;
            const float b = children[i + 1].threshold;
            // Thresholds 0, 2, 6 and x = 3 give the pair 2 and 6, t = 0.25 and weights 0, 0.75,
            // 0.25. Requiring b > a passes over children with equal thresholds, which would divide
            // by zero.
            if (x >= a && x <= b && b > a) {
                const float t = (x - a) / (b - a);
                out[i] = 1.0f - t;
                out[i + 1] = t;
                return;
            }
        }
        // With sorted thresholds only a NaN x gets here, since it fails each comparison above.
        out.back() = 1.0f;
        return;
    }
    // Gradient-band interpolation: each child's weight falls off linearly along the direction to
    // every other child, and the smallest of those falls is its influence.
    const math::Vector2 p(x, y);
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const math::Vector2 pi = children[i].position;
        // Starting at 1 caps the influence: moving past this child, away from the others, does not
        // raise it further.
        float influence = 1.0f;
        for (size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const math::Vector2 pij = children[j].position - pi;
            const float lengthSquared = math::Dot(pij, pij);
            // Children at the same position have no direction between them; skipping the pair
            // avoids a division by zero and leaves both with the same influence.
            if (lengthSquared <= 0.0f)
                continue;
            // The fall is 1 at this child, 0.5 halfway to child j and 0 at child j, measured along
            // the line between them. With children at (0, 0), (1, 0), (0, 1) and p = (0.5, 0.5),
            // each gets 0.5.
            influence = std::min(influence, 1.0f - math::Dot(p - pi, pij) / lengthSquared);
        }
        out[i] = std::max(influence, 0.0f);
        sum += out[i];
    }
    // The influences need not add up to 1: the three of 0.5 above sum to 1.5 and become 1/3 each.
    // The child nearest to p has at least 0.5, since p is on its side of the midpoint to each
    // other child, so ordinary input ends here.
    if (sum > 0.0f) {
        for (float& w : out)
            w /= sum;
        return;
    }
    // All influences were zero, so the nearest child takes the whole weight, the first one in a
    // tie.
    size_t nearest = 0;
    for (size_t i = 1; i < n; ++i)
        if (math::Distance(p, children[i].position) < math::Distance(p, children[nearest].position))
            nearest = i;
    out[nearest] = 1.0f;
}

// First match or -1. While a layer is being read this sees only the states added so far, which is
// how State detects a repeated name.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName)
            return static_cast<int>(i);
    return -1;
}

// The index is what conditions, blend trees and speed parameters store, so removing or reordering
// `parameters` afterwards would make them point at the wrong one.
int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName)
            return static_cast<int>(i);
    return -1;
}

// --- Controller files --------------------------------------------------------------------------

namespace {

const char* TypeName(ParameterType t) {
    switch (t) {
    case ParameterType::Float:
        return "Float";
    case ParameterType::Int:
        return "Int";
    case ParameterType::Bool:
        return "Bool";
    case ParameterType::Trigger:
        return "Trigger";
    }
    return "?";
}

// Fills one controller. Parameters must run before the first Layer, since layers look parameters
// up by name. Only references are held, so the controller, the problems and the clip source must
// outlive the reader.
class ControllerReader {
public:
    ControllerReader(AnimatorController& c, Problems& p, const AnimatorController::ClipSource& clips)
        : m_controller(c), m_problems(p), m_clips(clips) {}

    void Parameters(const Json& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& spec = list[i];
            const std::string where = "parameters[" + std::to_string(i) + "]";
            // The order of the tests matters: reading a missing key of a const object or
            // converting a non-string is not allowed, so each test guards the next. A bad entry is
            // skipped and the rest are still read.
            if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string() ||
                spec["name"].get<std::string>().empty()) {
                m_problems.Add(where, "a parameter is an object with a \"name\"");
                continue;
            }
            ParameterDef def;
            def.name = spec["name"].get<std::string>();
            const std::string at = "parameter '" + def.name + "'";
            detail::UnknownKeys(spec, {"name", "type", "default"}, m_problems, at);
            std::string type = "Float";
            detail::ReadString(spec, "type", type, m_problems, at);
            if (type == "Float")
                def.type = ParameterType::Float;
            else if (type == "Int")
                def.type = ParameterType::Int;
            else if (type == "Bool")
                def.type = ParameterType::Bool;
            else if (type == "Trigger")
                def.type = ParameterType::Trigger;
            else {
                m_problems.Add(at, "\"type\" must be Float, Int, Bool or Trigger, not '" + type + "'");
                continue;
            }
            if (auto d = spec.find("default"); d != spec.end()) {
                // A Trigger matches none of these, so a default for one is reported. An Int takes
                // 1 but not 1.0; a Float takes both.
                const bool ok = (def.type == ParameterType::Float && d->is_number()) ||
                                (def.type == ParameterType::Int && d->is_number_integer()) ||
                                (def.type == ParameterType::Bool && d->is_boolean());
                if (!ok) {
                    // The parameter is kept with its built-in default, so that conditions and
                    // trees naming it do not fail as well.
                    m_problems.Add(at, std::string("\"default\" does not suit a ") + TypeName(def.type) +
                                           " parameter");
                } else if (def.type == ParameterType::Float) {
                    def.defaultFloat = d->get<float>();
                } else if (def.type == ParameterType::Int) {
                    const int64_t v = d->get<int64_t>();
                    // Read as 64 bits and clamped: 3000000000 becomes 2147483647 instead of
                    // wrapping to a negative value.
                    def.defaultInt = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
                } else {
                    def.defaultBool = d->get<bool>();
                }
            }
            if (m_controller.FindParameter(def.name) >= 0) {
                m_problems.Add(at, "the name is used twice");
                continue;
            }
            m_controller.parameters.push_back(std::move(def));
        }
    }

    /// Float parameter by name; -1 after reporting a problem.
    int FloatParameter(const std::string& name, const std::string& where) {
        const int index = m_controller.FindParameter(name);
        if (index < 0) {
            m_problems.Add(where, "no parameter '" + name + "'");
            return -1;
        }
        // Blend trees and speed parameters take Floats only; an Int is refused, not converted.
        if (m_controller.parameters[index].type != ParameterType::Float) {
            m_problems.Add(where, "parameter '" + name + "' is not a Float");
            return -1;
        }
        return index;
    }

    std::shared_ptr<const AnimationClip> Clip(const std::string& name, const std::string& where) {
        std::string error;
        // An empty clip source makes each clip "not found". The null is passed on: the state or
        // blend child that wanted the clip is kept without it.
        auto clip = m_clips ? m_clips(name, error) : nullptr;
        if (!clip)
            m_problems.Add(where, "clip '" + name + "': " + (error.empty() ? "not found" : error));
        return clip;
    }

    std::shared_ptr<const BlendTree> Tree(const Json& spec, const std::string& where) {
        if (!spec.is_object()) {
            m_problems.Add(where, "\"blendTree\" must be an object");
            return nullptr;
        }
        detail::UnknownKeys(spec, {"type", "parameter", "parameters", "children"}, m_problems, where);
        auto tree = std::make_shared<BlendTree>();
        std::string type = "1D";
        detail::ReadString(spec, "type", type, m_problems, where);
        if (type == "1D") {
            std::string parameter;
            detail::ReadString(spec, "parameter", parameter, m_problems, where);
            tree->type = BlendTreeType::Simple1D;
            tree->parameterX = FloatParameter(parameter, where);
        } else if (type == "2D") {
            tree->type = BlendTreeType::FreeformCartesian2D;
            auto it = spec.find("parameters");
            if (it == spec.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_string() ||
                !(*it)[1].is_string()) {
                m_problems.Add(where, "a 2D blend tree needs \"parameters\": [\"X\", \"Y\"]");
                return nullptr;
            }
            tree->parameterX = FloatParameter((*it)[0].get<std::string>(), where);
            tree->parameterY = tree->parameterX < 0 ? -1 : FloatParameter((*it)[1].get<std::string>(), where);
        } else {
            m_problems.Add(where, "blend tree \"type\" must be 1D or 2D, not '" + type + "'");
            return nullptr;
        }
        if (tree->parameterX < 0 ||
            (tree->type == BlendTreeType::FreeformCartesian2D && tree->parameterY < 0))
            return nullptr;
        const Json* children = detail::ReadList(spec, "children", m_problems, where);
        if (!children)
            return nullptr;
        for (size_t i = 0; i < children->size(); ++i) {
            const Json& c = (*children)[i];
            const std::string at = where + ".children[" + std::to_string(i) + "]";
            // A bad child is dropped and the others stay. The index in `at` is the place in the
            // file, which can differ from the place in tree->children.
            if (!c.is_object() || !c.contains("clip") || !c["clip"].is_string()) {
                m_problems.Add(at, "a child is an object with a \"clip\" name");
                continue;
            }
            const bool is2D = tree->type == BlendTreeType::FreeformCartesian2D;
            // Separate key lists, so a "threshold" in a 2D tree or a "position" in a 1D tree is
            // reported as unknown.
            if (is2D)
                detail::UnknownKeys(c, {"clip", "position", "timeScale"}, m_problems, at);
            else
                detail::UnknownKeys(c, {"clip", "threshold", "timeScale"}, m_problems, at);
            BlendChild child;
            if (!detail::ReadNumber(c, "threshold", child.threshold, m_problems, at) ||
                !detail::ReadNumber(c, "timeScale", child.timeScale, m_problems, at))
                continue;
            // Written as a negation so that NaN is refused too.
            if (!(child.timeScale > 0.0f)) {
                m_problems.Add(at, "\"timeScale\" must be positive");
                continue;
            }
            if (is2D) {
                std::string error;
                auto p = c.find("position");
                // Writes two floats starting at position.x, which relies on y lying directly
                // behind x in Vector2.
                if (p == c.end() || !ReadFloats(&child.position.x, 2, *p, error)) {
                    m_problems.Add(at, "a 2D child needs \"position\": [x, y]");
                    continue;
                }
            }
            child.clip = Clip(c["clip"].get<std::string>(), at);
            tree->children.push_back(std::move(child));
        }
        // Also met when children were listed but all of them were dropped above.
        if (tree->children.empty()) {
            m_problems.Add(where, "a blend tree needs at least one child");
            return nullptr;
        }
        // Weights walks neighbouring pairs and needs ascending thresholds. The stable sort keeps
        // file order among equal ones; 2D children stay as listed.
        if (tree->type == BlendTreeType::Simple1D)
            std::stable_sort(
                tree->children.begin(), tree->children.end(),
                [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
        return tree;
    }

    void Behaviours(const Json& list, AnimatorState& state, const std::string& where) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& spec = list[i];
            const std::string at = where + ".behaviours[" + std::to_string(i) + "]";
            if (!spec.is_object() || !spec.contains("type") || !spec["type"].is_string()) {
                m_problems.Add(at, "a behaviour is an object with a \"type\"");
                continue;
            }
            detail::UnknownKeys(spec, {"type", "fields"}, m_problems, at);
            const std::string typeName = spec["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            // The registry knows other types too, such as components, so being found is not
            // enough. The behaviour has to be registered before the file is read.
            if (!type || !IsStateBehaviourType(*type)) {
                m_problems.Add(at, "unknown state behaviour type '" + typeName + "'");
                continue;
            }
            BehaviourSpec b;
            b.type = type;
            b.fields = Json::object();
            if (auto f = spec.find("fields"); f != spec.end()) {
                if (!f->is_object()) {
                    m_problems.Add(at, "\"fields\" must be an object");
                    continue;
                }
                b.fields = *f;
            }
            // Made once here so that bad fields are reported with the file; animators later
            // make their own instances from the same values.
            std::vector<std::string> fieldErrors;
            CreateStateBehaviour(*type, b.fields, typeName, &fieldErrors);
            for (const std::string& e : fieldErrors)
                m_problems.Add(at, e);
            // Added even when fields were bad: those are left at their defaults.
            state.behaviours.push_back(std::move(b));
        }
    }

    void State(const Json& spec, AnimatorLayer& layer, const std::string& where) {
        if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string() ||
            spec["name"].get<std::string>().empty()) {
            m_problems.Add(where, "a state is an object with a \"name\"");
            return;
        }
        AnimatorState state;
        state.name = spec["name"].get<std::string>();
        const std::string at = where + " '" + state.name + "'";
        // The first state keeps the name; the later one is dropped whole, with its clip and
        // behaviours unread.
        if (layer.FindState(state.name) >= 0) {
            m_problems.Add(at, "the name is used twice in the layer");
            return;
        }
        detail::UnknownKeys(
            spec,
            {"name", "tag", "clip", "blendTree", "speed", "speedParameter", "cycleOffset", "behaviours"},
            m_problems, at);
        // The results are ignored here: a bad optional value is reported, but the state is kept so
        // that transitions to it still resolve.
        detail::ReadString(spec, "tag", state.tag, m_problems, at);
        detail::ReadNumber(spec, "speed", state.speed, m_problems, at);
        detail::ReadTime(spec, "cycleOffset", state.cycleOffset, m_problems, at);
        std::string speedParameter;
        if (detail::ReadString(spec, "speedParameter", speedParameter, m_problems, at) &&
            !speedParameter.empty())
            state.speedParameter = FloatParameter(speedParameter, at);
        // With both keys, neither is read. With neither key, the state is accepted without a
        // motion and nothing is reported.
        if (spec.contains("clip") && spec.contains("blendTree")) {
            m_problems.Add(at, "a state has a \"clip\" or a \"blendTree\", not both");
        } else if (spec.contains("clip")) {
            std::string clip;
            if (detail::ReadString(spec, "clip", clip, m_problems, at))
                state.clip = Clip(clip, at);
        } else if (spec.contains("blendTree")) {
            state.tree = Tree(spec["blendTree"], at + ".blendTree");
        }
        if (const Json* behaviours = detail::ReadList(spec, "behaviours", m_problems, at))
            Behaviours(*behaviours, state, at);
        layer.states.push_back(std::move(state));
    }

    // Adds the transition only if all of it is valid, apart from unknown keys, which are reported
    // and ignored. A transition kept with a part missing could start at the wrong moment.
    void TransitionSpec(const Json& spec, AnimatorLayer& layer, const std::string& where) {
        if (!spec.is_object() || !spec.contains("from") || !spec["from"].is_string() ||
            !spec.contains("to") || !spec["to"].is_string()) {
            m_problems.Add(where, "a transition is an object with \"from\" and \"to\" state names");
            return;
        }
        const std::string from = spec["from"].get<std::string>();
        const std::string to = spec["to"].get<std::string>();
        const std::string at = where + " " + from + " -> " + to;
        detail::UnknownKeys(spec,
                            {"from", "to", "conditions", "hasExitTime", "exitTime", "fixedDuration",
                             "duration", "offset", "canTransitionToSelf"},
                            m_problems, at);
        Transition t;
        // "Any State" is reserved as a source: a state of that name cannot be the "from" of a
        // transition. Its source of -1 is therefore no error.
        t.fromAnyState = from == "Any State";
        const int source = t.fromAnyState ? -1 : layer.FindState(from);
        t.destination = layer.FindState(to);
        if (!t.fromAnyState && source < 0) {
            m_problems.Add(at, "no state '" + from + "' in the layer");
            return;
        }
        if (t.destination < 0) {
            m_problems.Add(at, "no state '" + to + "' in the layer");
            return;
        }
        // The chain stops at the first bad field, so one is reported at a time.
        if (!detail::ReadBool(spec, "hasExitTime", t.hasExitTime, m_problems, at) ||
            !detail::ReadTime(spec, "exitTime", t.exitTime, m_problems, at) ||
            !detail::ReadBool(spec, "fixedDuration", t.fixedDuration, m_problems, at) ||
            !detail::ReadTime(spec, "duration", t.duration, m_problems, at) ||
            !detail::ReadTime(spec, "offset", t.offset, m_problems, at) ||
            !detail::ReadBool(spec, "canTransitionToSelf", t.canTransitionToSelf, m_problems, at))
            return;
        if (t.duration < 0.0f || t.exitTime < 0.0f) {
            m_problems.Add(at, "\"duration\" and \"exitTime\" must not be negative");
            return;
        }
        const Json* conditions = detail::ReadList(spec, "conditions", m_problems, at);
        if (!conditions)
            return;
        for (size_t i = 0; i < conditions->size(); ++i) {
            const Json& c = (*conditions)[i];
            const std::string cat = at + ": conditions[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("parameter") || !c["parameter"].is_string() ||
                !c.contains("mode") || !c["mode"].is_string()) {
                m_problems.Add(cat, "a condition is an object with \"parameter\" and \"mode\"");
                return;
            }
            detail::UnknownKeys(c, {"parameter", "mode", "threshold"}, m_problems, cat);
            Condition cond;
            const std::string parameter = c["parameter"].get<std::string>();
            cond.parameter = m_controller.FindParameter(parameter);
            if (cond.parameter < 0) {
                m_problems.Add(cat, "no parameter '" + parameter + "'");
                return;
            }
            const std::string mode = c["mode"].get<std::string>();
            static const std::pair<const char*, ConditionMode> k_Modes[] = {
                {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less},
                {"Equals", ConditionMode::Equals},   {"NotEqual", ConditionMode::NotEqual},
                {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot}};
            bool known = false;
            for (auto& [n, m] : k_Modes)
                if (mode == n) {
                    cond.mode = m;
                    known = true;
                }
            if (!known) {
                m_problems.Add(cat, "\"mode\" must be Greater, Less, Equals, NotEqual, If or IfNot, not '" +
                                        mode + "'");
                return;
            }
            if (!detail::ReadNumber(c, "threshold", cond.threshold, m_problems, cat))
                return;
            const ParameterType type = m_controller.parameters[cond.parameter].type;
            const bool numeric = type == ParameterType::Float || type == ParameterType::Int;
            // Greater and Less take Float or Int, Equals and NotEqual take Int alone, If and IfNot
            // take Bool or Trigger. So Equals on a Float is reported, as is If on an Int.
            const bool fits = (cond.mode == ConditionMode::Greater || cond.mode == ConditionMode::Less)
                                  ? numeric
                              : (cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEqual)
                                  ? type == ParameterType::Int
                                  : !numeric;
            if (!fits) {
                m_problems.Add(cat, "mode " + mode + " does not apply to the " + TypeName(type) +
                                        " parameter '" + parameter + "'");
                return;
            }
            t.conditions.push_back(cond);
        }
        if (t.conditions.empty() && !t.hasExitTime) {
            m_problems.Add(at, "a transition needs conditions or an exit time");
            return;
        }
        // Any-state transitions belong to the layer, others to their source state; file order is
        // kept within each list. `source` is a valid index in the second case, as only the
        // any-state case passes the check above with -1.
        if (t.fromAnyState)
            layer.anyStateTransitions.push_back(std::move(t));
        else
            layer.states[static_cast<size_t>(source)].transitions.push_back(std::move(t));
    }

    void Layer(const Json& spec, size_t index) {
        const std::string where = "layers[" + std::to_string(index) + "]";
        if (!spec.is_object()) {
            m_problems.Add(where, "a layer is an object with \"states\"");
            return;
        }
        AnimatorLayer layer;
        // Names used when the file gives none: "Base Layer", then "Layer 1", "Layer 2" and so on.
        layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
        detail::ReadString(spec, "name", layer.name, m_problems, where);
        const std::string at = "layer '" + layer.name + "'";
        detail::UnknownKeys(spec, {"name", "weight", "defaultState", "states", "transitions"}, m_problems,
                            at);
        detail::ReadNumber(spec, "weight", layer.defaultWeight, m_problems, at);
        // The first layer has full weight whatever the file says; for others 1.5 becomes 1 and
        // -0.2 becomes 0.
        layer.defaultWeight = index == 0 ? 1.0f : math::Clamp01(layer.defaultWeight);
        // States come before the default state and the transitions, which both find them by name.
        if (const Json* states = detail::ReadList(spec, "states", m_problems, at))
            for (size_t i = 0; i < states->size(); ++i)
                State((*states)[i], layer, at + ": states[" + std::to_string(i) + "]");
        std::string defaultState;
        if (detail::ReadString(spec, "defaultState", defaultState, m_problems, at) && !defaultState.empty()) {
            layer.defaultState = layer.FindState(defaultState);
            if (layer.defaultState < 0) {
                m_problems.Add(at, "no default state '" + defaultState + "'");
                // Index 0, the first state, stands in for a name that was not found.
                layer.defaultState = 0;
            }
        }
        if (const Json* transitions = detail::ReadList(spec, "transitions", m_problems, at))
            for (size_t i = 0; i < transitions->size(); ++i)
                TransitionSpec((*transitions)[i], layer, at + ": transitions[" + std::to_string(i) + "]");
        // The layer is added even if parts of it were dropped; only an entry that is not an object
        // is left out.
        m_controller.layers.push_back(std::move(layer));
    }

private:
    AnimatorController& m_controller;
    Problems& m_problems;
    const AnimatorController::ClipSource& m_clips;
};

} // namespace

std::shared_ptr<AnimatorController>
AnimatorController::FromJson(const Json& document, std::string controllerName, const std::string& file,
                             const ClipSource& clips, std::vector<std::string>& errors) {
    Problems problems(file, errors);
    if (!document.is_object()) {
        problems.Add("", "a controller file is an object with \"layers\"");
        return nullptr;
    }
    detail::UnknownKeys(document, {"parameters", "layers"}, problems, "");
    auto controller = std::make_shared<AnimatorController>();
    controller->name = std::move(controllerName);
    ControllerReader reader(*controller, problems, clips);
    if (const Json* parameters = detail::ReadList(document, "parameters", problems, ""))
        reader.Parameters(*parameters);
    const Json* layers = detail::ReadList(document, "layers", problems, "");
    if (layers)
        for (size_t i = 0; i < layers->size(); ++i)
            reader.Layer((*layers)[i], i);
    if (controller->layers.empty()) {
        // Entries that were present but not objects have been reported by Layer, so only an empty
        // list needs a message here.
        if (layers && layers->empty())
            problems.Add("", "a controller needs at least one layer");
        return nullptr;
    }
    // Not null does not mean free of problems: callers have to look at `errors` as well.
    return controller;
}

} // namespace engine::anim
