#pragma once

#include "engine/anim/AnimationClip.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class TypeInfo;
}

namespace engine::anim {

enum class ParameterType { Float, Int, Bool, Trigger };

struct ParameterDef {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

/// Greater and Less take float and int parameters, Equals and NotEqual int parameters, If and
/// IfNot bool and trigger parameters.
enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct Condition {
    int parameter = -1; ///< index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct Transition {
    int destination = -1; ///< state index in the layer
    bool fromAnyState = false;
    std::vector<Condition> conditions; ///< all must hold
    /// With an exit time the transition may only start as the source state's normalised time
    /// reaches `exitTime`: each loop for values below 1, once past it for values from 1 up.
    bool hasExitTime = false;
    float exitTime = 0.75f;
    /// Duration in seconds when fixed, else in multiples of the source state's length.
    bool fixedDuration = true;
    float duration = 0.25f;
    float offset = 0.0f; ///< normalised time the destination starts at
    /// Any State transitions only: whether one may restart the state that is playing.
    bool canTransitionToSelf = true;
};

/// Simple 1D blends along one float parameter by thresholds; FreeformCartesian2D blends over two
/// float parameters by positions with gradient-band weights (any layout, several clips may share
/// a direction).
enum class BlendTreeType { Simple1D, FreeformCartesian2D };

struct BlendChild {
    std::shared_ptr<const AnimationClip> clip; ///< null when the clip could not be found
    float threshold = 0.0f;                    ///< 1D position
    math::Vector2 position{0.0f};              ///< 2D position
    float timeScale = 1.0f;                    ///< plays the clip this much faster
};

struct BlendTree {
    BlendTreeType type = BlendTreeType::Simple1D;
    int parameterX = -1;
    int parameterY = -1;              ///< 2D only
    std::vector<BlendChild> children; ///< 1D children are kept sorted by threshold

    /// Child weights (summing to 1) for parameter values x and y.
    void Weights(float x, float y, std::vector<float>& out) const;
};

/// One state machine behaviour attached to a state: its registered type and field values.
struct BehaviourSpec {
    const TypeInfo* type = nullptr;
    nlohmann::json fields; ///< object of field values, already checked when the file was read
};

struct AnimatorState {
    std::string name;
    std::string tag;
    std::shared_ptr<const AnimationClip> clip; ///< set for clip states
    std::shared_ptr<const BlendTree> tree;     ///< set for blend-tree states
    float speed = 1.0f;
    int speedParameter = -1;  ///< float parameter multiplying `speed`, or -1
    float cycleOffset = 0.0f; ///< normalised time the state starts at when entered without an offset
    std::vector<Transition> transitions; ///< checked in order after the Any State ones
    std::vector<BehaviourSpec> behaviours;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1.0f; ///< layer 0 always plays at full weight
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<Transition> anyStateTransitions;

    /// Index of the state called `name`, or -1.
    int FindState(std::string_view name) const;
};

/// Parameters and layered state machines, shared by every animator that uses them.
///
/// File format (`content/animators/NAME.controller.json`):
/// {"parameters": [{"name", "type": "Float"|"Int"|"Bool"|"Trigger", "default"}],
///  "layers": [{"name", "weight", "defaultState",
///    "states": [{"name", "tag", "clip": "ClipName" | "blendTree": {"type": "1D"|"2D",
///                 "parameter": "X" | "parameters": ["X", "Y"],
///                 "children": [{"clip", "threshold" | "position": [x, y], "timeScale"}]},
///                "speed", "speedParameter", "cycleOffset",
///                "behaviours": [{"type": "RegisteredName", "fields": {...}}]}],
///    "transitions": [{"from": "State" | "Any State", "to": "State",
///                     "conditions": [{"parameter", "mode", "threshold"}],
///                     "hasExitTime", "exitTime", "fixedDuration", "duration", "offset",
///                     "canTransitionToSelf"}]}]}
class AnimatorController {
public:
    std::string name;
    std::vector<ParameterDef> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view name) const;

    /// Finds a clip by name; null with `error` set when there is none.
    using ClipSource =
        std::function<std::shared_ptr<const AnimationClip>(const std::string& name, std::string& error)>;

    /// Reads a controller file's JSON. Each problem becomes one line "FILE: where: what" in
    /// `errors` and leaves out only the part it concerns (a transition, a behaviour, a clip);
    /// null only when no layer could be read.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& document,
                                                        std::string controllerName, const std::string& file,
                                                        const ClipSource& clips,
                                                        std::vector<std::string>& errors);
};

} // namespace engine::anim
