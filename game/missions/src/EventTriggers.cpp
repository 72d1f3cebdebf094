/*
 * Small behaviours that let a scene wire events together without code of its own. Some wait before
 * firing, one of them with a visible countdown; others arm a button for a single press, press a
 * button from an event, or turn a text sent by an animation into the event listed for it. The
 * delays run as sequences owned by the component, and the button code falls back on the HUD action
 * button of the mission UI when none is set.
 */
#include "game/missions/EventTriggers.h"

#include "engine/io/Log.h"
#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/core/Accessibility.h"
#include "game/missions/MissionUI.h"
#include "game/missions/SoundCues.h"

#include <cmath>
#include <cstdio>

namespace game {

void EventTriggers::Bind(engine::TypeBuilder<EventTriggers>& t) {
    t.Field("OnAwakeEvent", &EventTriggers::OnAwakeEvent)
        .Field("OnEnableEvent", &EventTriggers::OnEnableEvent)
        .Field("OnStartEvent", &EventTriggers::OnStartEvent)
        .Field("OnDisableEvents", &EventTriggers::OnDisableEvents);
}

void EventTriggersDelay::Bind(engine::TypeBuilder<EventTriggersDelay>& t) {
    t.Field("EnableDelay", &EventTriggersDelay::EnableDelay)
        .Field("OnEnableEvent", &EventTriggersDelay::OnEnableEvent);
}

// Each enabling starts a wait of its own, so the event can fire again every time the object is
// switched back on.
void EventTriggersDelay::OnEnabled() {
    engine::StartSequence(this, Delay());
}

engine::Sequence EventTriggersDelay::Delay() {
    co_await engine::Seconds(EnableDelay);
    OnEnableEvent.Invoke();
}

void DelayTriggerEvent::Bind(engine::TypeBuilder<DelayTriggerEvent>& t) {
    t.Field("Events", &DelayTriggerEvent::Events)
        .Field("TimerText", &DelayTriggerEvent::TimerText)
        .Operation("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
}

// An earlier countdown is not stopped here: a second call runs beside the first, and each fires
// Events when it ends.
void DelayTriggerEvent::TriggerEvent(float time) {
    engine::StartSequence(this, Countdown(time));
}

namespace {
/// The value with no decimals, rounded to the nearest whole number (halves away from zero).
std::string WholeSeconds(float seconds) {
    char buffer[32];
    // std::round comes first because "%.0f" alone normally rounds halves to the even number: 2.5
    // would print as 2, but is shown as 3.
    std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(std::round(seconds)));
    return buffer;
}
} // namespace

engine::Sequence DelayTriggerEvent::Countdown(float time) {
    // With no text assigned this is a plain wait, and neither the tolerance scale nor the game
    // speed is applied to it.
    if (!TimerText) {
        co_await engine::Seconds(time);
    } else {
        // A countdown the player sees is a mini-game's window: the assist lengthens it and the
        // game speed slows it.
        const Accessibility& access = Accessibility::Current();
        // The scale is applied once, at the start: 5 seconds at a scale of 1.5 counts down from
        // 7.5. The game speed is applied frame by frame below.
        float remaining = time * access.ToleranceScale();
        auto shown = static_cast<int>(std::round(remaining));
        // MoveTowards stops exactly at 0 instead of passing it, so the loop is sure to see the end
        // even after a long frame.
        while (!engine::math::Approximately(remaining, 0.0f)) {
            // Fetched again after every wait, since the text may be gone by then. In that case the
            // count ends early and Events fires at once.
            engine::ui::Text* text = TimerText.Get();
            if (!text)
                break;
            text->GetGameObject().SetActive(true);
            remaining =
                engine::math::MoveTowards(remaining, 0.0f, engine::Time::DeltaTime() * access.gameSpeed);
            text->text = WholeSeconds(remaining);
            // The last ten seconds tick away out loud.
            if (const auto now = static_cast<int>(std::round(remaining)); now != shown) {
                // Remembering the shown number gives one tick per change: going from 10.6 to 10.4
                // turns 11 into 10 and ticks, and later frames at 10 stay silent. Zero does not
                // tick.
                shown = now;
                if (now > 0 && now <= 10)
                    SoundCues::Play("tick");
            }
            co_await engine::NextFrame();
        }
    }
    if (engine::ui::Text* text = TimerText.Get())
        text->GetGameObject().SetActive(false);
    Events.Invoke();
}

void ConditionalTriggerEvents::Bind(engine::TypeBuilder<ConditionalTriggerEvents>& t) {
    t.Field("OnTriggerEvent", &ConditionalTriggerEvents::OnTriggerEvent)
        .Operation("OnEvent", &ConditionalTriggerEvents::OnEvent);
}

void ButtonEventsAssign::Bind(engine::TypeBuilder<ButtonEventsAssign>& t) {
    t.Field("Button", &ButtonEventsAssign::Button)
        .Field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
        .Field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents)
        .Operation("AssignEvents", &ButtonEventsAssign::AssignEvents)
        .Operation("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent)
        .Operation("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
}

void ButtonEventsAssign::AssignEvents() {
    // The HUD button is looked up only when none is set, and is then kept in Button, so OnClick
    // disarms the same one.
    if (!Button)
        if (MissionUI* ui = MissionUI::Instance())
            Button = ui->HudActionButton();
    engine::ui::Button* button = Button.Get();
    if (!button) {
        engine::io::LogError("'" + GetName() + "' has no button to arm and no HUD action button");
        return;
    }
    button->GetGameObject().SetActive(true);
    // Clearing first means arming twice still gives one call per press. It also drops what others
    // added, so on a shared HUD button the last component to arm it wins.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener<&ButtonEventsAssign::OnClick>(this);
}

void ButtonEventsAssign::OnClick() {
    OnButtonClick.Invoke();
    if (ConditionalTriggerEvents* events = ConditionalEvents.Get())
        events->OnEvent();
    if (engine::ui::Button* button = Button.Get()) {
        // The button is disarmed and hidden after its events have run, so it serves one press
        // until AssignEvents is called again.
        button->onClick.RemoveAllListeners();
        button->GetGameObject().SetActive(false);
    }
}

void ButtonInvoker::Bind(engine::TypeBuilder<ButtonInvoker>& t) {
    t.Field("Button", &ButtonInvoker::Button)
        .Operation("OnClickInvokeButtton", &ButtonInvoker::OnClickInvokeButtton);
}

// Runs the button's listeners directly; nothing here checks whether the button is visible or
// interactable.
void ButtonInvoker::OnClickInvokeButtton() {
    if (engine::ui::Button* button = Button.Get())
        button->onClick.Invoke();
}

void AnimationEventTriggers::Bind(engine::TypeBuilder<AnimationEventTriggers>& t) {
    t.Field("AnimationCallBacks", &AnimationEventTriggers::AnimationCallBacks)
        .Operation("EventTrigger", &AnimationEventTriggers::EventTrigger);
}

void AnimationEventTriggers::EventTrigger(const std::string& str) {
    // The first entry whose text matches exactly is fired and the search ends, so a second entry
    // with the same text is not reached. An unknown text does nothing.
    for (AnimationEvents& entry : AnimationCallBacks) {
        if (entry.EventCallBack != str)
            continue;
        entry.OnEventCallBack.Invoke();
        return;
    }
}

} // namespace game
