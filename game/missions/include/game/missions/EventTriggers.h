#pragma once

#include "engine/core/Transform.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"

#include <string>
#include <vector>

namespace game {

/// Fires an event for each lifecycle step of its object: created, enabled, first frame,
/// disabled.
class EventTriggers : public engine::Behaviour {
public:
    engine::Event<> OnAwakeEvent;
    engine::Event<> OnEnableEvent;
    engine::Event<> OnStartEvent;
    engine::Event<> OnDisableEvents;

    static void Bind(engine::TypeBuilder<EventTriggers>& t);

protected:
    void OnCreated() override { OnAwakeEvent.Invoke(); }
    void OnEnabled() override { OnEnableEvent.Invoke(); }
    void OnFirstFrame() override { OnStartEvent.Invoke(); }
    void OnDisabled() override { OnDisableEvents.Invoke(); }
};

/// Fires OnEnableEvent EnableDelay seconds of scaled time after each enable. Switching the
/// object off drops the wait; the next enable starts a full one.
class EventTriggersDelay : public engine::Behaviour {
public:
    float EnableDelay = 0.0f;
    engine::Event<> OnEnableEvent;

    static void Bind(engine::TypeBuilder<EventTriggersDelay>& t);

protected:
    void OnEnabled() override;

private:
    engine::Sequence Delay();
};

/// A delay with an optional on-screen countdown. Each TriggerEvent call runs its own countdown
/// and fires Events once at its end.
class DelayTriggerEvent : public engine::Behaviour {
public:
    engine::Event<> Events;
    engine::Ref<engine::ui::Text> TimerText; ///< optional; shows the whole seconds left

    /// Counts `time` seconds of scaled time down; with a timer text it shows the remaining time
    /// rounded to whole seconds each frame (0 in the last half second), then hides it. Fires
    /// Events at the end. A countdown with a timer text is the player's window: the relaxed
    /// assist makes it 1.5 times as long and it runs at the chosen game speed.
    void TriggerEvent(float time);

    static void Bind(engine::TypeBuilder<DelayTriggerEvent>& t);

private:
    engine::Sequence Countdown(float time);
};

/// An event fired on request, handed to a ButtonEventsAssign as its extra reaction.
class ConditionalTriggerEvents : public engine::Behaviour {
public:
    engine::Event<> OnTriggerEvent;

    void OnEvent() { OnTriggerEvent.Invoke(); }

    static void Bind(engine::TypeBuilder<ConditionalTriggerEvents>& t);
};

/// A one-shot button: AssignEvents shows the button (the HUD's action button when none is set)
/// with this component's handler as its only listener; the first click fires OnButtonClick and
/// the conditional events, then clears the listeners and hides the button.
class ButtonEventsAssign : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> Button;
    engine::Event<> OnButtonClick;
    engine::Ref<ConditionalTriggerEvents> ConditionalEvents;

    void AssignEvents();
    void AddConditionalEvent(ConditionalTriggerEvents* events) { ConditionalEvents = events; }
    void RemoveConditionalEvent() { ConditionalEvents = nullptr; }

    static void Bind(engine::TypeBuilder<ButtonEventsAssign>& t);

private:
    void OnClick();
};

/// Fires a button's click event directly, whether the button is shown or interactable or not.
class ButtonInvoker : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Button> Button;

    void OnClickInvokeButtton();

    static void Bind(engine::TypeBuilder<ButtonInvoker>& t);
};

/// One named animation event and what it fires.
struct AnimationEvents {
    std::string EventCallBack;
    engine::Event<> OnEventCallBack;

    static void Bind(engine::FieldsBuilder<AnimationEvents>& b) {
        b.Field("EventCallBack", &AnimationEvents::EventCallBack)
            .Field("OnEventCallBack", &AnimationEvents::OnEventCallBack);
    }
};

/// Turns named animation events into designer-wired events.
class AnimationEventTriggers : public engine::Behaviour {
public:
    std::vector<AnimationEvents> AnimationCallBacks;

    /// Fires the first entry named exactly `str`, and only that one; no match does nothing.
    void EventTrigger(const std::string& str);

    static void Bind(engine::TypeBuilder<AnimationEventTriggers>& t);
};

} // namespace game
