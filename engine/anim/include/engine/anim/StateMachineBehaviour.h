#pragma once

#include "engine/reflect/TypeBuilder.h"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::anim {

class Animator;

/// What a layer is playing, as seen at the moment of the query (or of the callback).
struct AnimatorStateInfo {
    std::string name;      ///< state name; empty when the layer plays nothing
    std::string layerName; ///< for full paths "Layer.State"
    std::string tag;
    /// Playback position in lengths of the state: 1.0 is the end of the first play, 2.5 the middle
    /// of the third. Keeps growing past 1 for states that do not loop.
    float normalizedTime = 0.0f;
    float length = 0.0f;          ///< seconds of one play at speed 1 (blend trees: weighted)
    float speed = 1.0f;           ///< the state's own speed
    float speedMultiplier = 1.0f; ///< value of its speed parameter (1 without one)
    bool loop = false;

    /// True for the state's name or its full path "Layer.State".
    bool IsName(std::string_view stateName) const {
        if (name.empty())
            return false;
        if (stateName == name)
            return true;
        return stateName.size() == layerName.size() + 1 + name.size() && stateName.starts_with(layerName) &&
               stateName[layerName.size()] == '.' && stateName.ends_with(name);
    }
    bool IsTag(std::string_view t) const { return !tag.empty() && t == tag; }
};

/// Progress of a layer's transition.
struct AnimatorTransitionInfo {
    float normalizedTime = 0.0f; ///< 0 at the start, 1 at the end
    float duration = 0.0f;       ///< seconds when `fixedDuration`, else lengths of the source state
    bool fixedDuration = true;
    bool anyState = false;
};

/// Code attached to animator states in controller files. Each animator gets its own instance of
/// every behaviour of its controller, made when the controller is bound, so fields may keep
/// per-character state. Calls arrive during AnimationSystem::Update, per layer in this order:
/// OnStateExit of the states that stopped playing in this update, OnStateEnter of those that
/// started, OnStateUpdate of every other state still playing (both states of a transition), then
/// OnStateMove of every playing state when the animator processes root motion (applyRootMotion on
/// or a RootMotionReceiver on its object). A state gets no OnStateUpdate in the updates in which
/// it is entered or exited.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateMove(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

namespace detail {
using BehaviourMaker = std::function<std::pair<std::unique_ptr<StateMachineBehaviour>, void*>()>;
void RegisterBehaviourBase();
void AddBehaviourMaker(const TypeInfo* type, BehaviourMaker make);
} // namespace detail

/// Registers a behaviour type by the name controller files use, with the fields its static
/// Bind(TypeBuilder<T>&) declares (optional). Behaviour types derive from StateMachineBehaviour
/// (single inheritance) and are default-constructible. Registering a name twice keeps the first.
template <class T> const TypeInfo* RegisterStateBehaviour(std::string name) {
    static_assert(std::is_base_of_v<StateMachineBehaviour, T> && std::is_default_constructible_v<T>,
                  "state behaviours derive from StateMachineBehaviour and have a default constructor");
    detail::RegisterBehaviourBase();
    const TypeInfo* info = RegisterType<T, StateMachineBehaviour>(std::move(name));
    detail::AddBehaviourMaker(info, [] {
        auto made = std::make_unique<T>();
        void* fields = static_cast<void*>(made.get());
        return std::pair<std::unique_ptr<StateMachineBehaviour>, void*>(std::move(made), fields);
    });
    return info;
}

/// True when `type` was registered through RegisterStateBehaviour.
bool IsStateBehaviourType(const TypeInfo& type);

/// A new behaviour of a registered type with `fields` (a JSON object) set through the registry.
/// Every bad field adds one line "where: what" to `errors` (when given) and is left at its
/// default. Null when `type` is not a behaviour type.
std::unique_ptr<StateMachineBehaviour> CreateStateBehaviour(const TypeInfo& type,
                                                            const nlohmann::json& fields,
                                                            const std::string& where,
                                                            std::vector<std::string>* errors);

} // namespace engine::anim
