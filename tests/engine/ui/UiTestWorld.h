#pragma once

#include "TestRuntime.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>
#include <vector>

namespace test {

/// Counts the calls designers wire to it.
class ClickCounter : public engine::Behaviour {
public:
    int hits = 0;
    std::vector<float> taken;

    void Hit() { ++hits; }
    void Take(float v) { taken.push_back(v); }
    static void Bind(engine::TypeBuilder<ClickCounter>& t) {
        t.Operation("Hit", &ClickCounter::Hit).Operation("Take", &ClickCounter::Take);
    }
};

/// A headless world with a UiSystem, touch controls and helpers that build widgets and drive
/// pointers frame by frame.
class UiTest : public ::testing::Test {
protected:
    using Vec = engine::math::Vector2;
    using Phase = engine::input::TouchPhase;

    UiTest() {
        engine::ui::RegisterUiTypes();
        engine::RegisterType<ClickCounter, engine::Behaviour>("ClickCounter");
        engine::Screen::Set(1280, 720, 96.0f);
        engine::input::TouchControls::SetCurrent(&controls);
    }
    ~UiTest() override {
        engine::input::TouchControls::SetCurrent(nullptr);
        engine::Screen::Set(1280, 720, 96.0f);
    }

    engine::GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0, float match = 0.5f) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        auto* canvas = go.AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = sortingOrder;
        canvas->matchWidthOrHeight = match;
        return go;
    }

    /// A child with a RectTransform: anchors both at `anchor`, pivot there too.
    engine::GameObject& MakeRect(engine::GameObject& parent, const std::string& name, Vec anchor,
                                 Vec position, Vec size) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        go.GetTransform().SetParent(&parent.GetTransform(), false);
        auto* rect = go.AddComponent<engine::ui::RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
        rect->anchoredPosition = position;
        rect->sizeDelta = size;
        return go;
    }

    /// A button with an image, counting its clicks in `clicks[name]`-style via the returned count.
    engine::ui::Button* MakeButton(engine::GameObject& parent, const std::string& name, Vec position = {0, 0},
                                   Vec size = {200, 100}) {
        engine::GameObject& go = MakeRect(parent, name, {0.5f, 0.5f}, position, size);
        go.AddComponent<engine::ui::Image>();
        auto* button = go.AddComponent<engine::ui::Button>();
        button->onClick.AddListener([this, name] { clicked.push_back(name); });
        return button;
    }

    void Pointer(int finger, Vec at, Phase phase) {
        const engine::input::Touch touch{finger, at, {0.0f, 0.0f}, phase};
        Feed(std::span<const engine::input::Touch>(&touch, 1));
    }
    /// One frame of pointers, then the touch controls' own update (buttons change only there).
    void Feed(std::span<const engine::input::Touch> touches) {
        ui.UpdatePointers(touches);
        controls.Update(input);
    }
    void NoPointers() { Feed({}); }
    void Tap(Vec at) {
        Pointer(0, at, Phase::Began);
        Pointer(0, at, Phase::Ended);
    }
    static Vec Centre() { return {640.0f, 360.0f}; }

    TestRuntime rt{VELMORA_TEST_CONTENT};
    engine::input::Input input;
    engine::input::TouchControls controls;
    engine::ui::UiSystem ui;
    std::vector<std::string> clicked;
};

} // namespace test
