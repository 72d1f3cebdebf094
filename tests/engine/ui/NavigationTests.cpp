/*
 * Checks how keys, pad buttons and the mouse choose a button without a press on it. Injected input
 * goes through the UI system's update, which moves one focus between reachable buttons and clicks
 * the focused or default one; the fixture's `clicked` list records the clicks in order. Hovering
 * is driven by a pointer position alone and shows in the button's tint.
 */
#include "UiTestWorld.h"

using engine::ui::Button;
using Dir = engine::ui::UiSystem::Direction;
using Strings = std::vector<std::string>;

class Navigation : public test::UiTest {
protected:
    // Presses and releases the key in two separate frames. BeginFrame comes before each injection
    // so that every call counts as a new press, even when the same key is sent twice in a row.
    void Key(engine::input::Key key) {
        input.BeginFrame();
        input.InjectKey(key, true);
        ui.Update(input);
        input.BeginFrame();
        input.InjectKey(key, false);
        ui.Update(input);
    }
};

TEST_F(Navigation, ArrowsMoveTheFocusAndEnterClicksItOrTheDefault) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* left = MakeButton(canvas, "left", {-300, 0});
    Button* middle = MakeButton(canvas, "middle", {0, 0});
    Button* right = MakeButton(canvas, "right", {300, 0});
    Button* below = MakeButton(canvas, "below", {280, -200});
    middle->isDefault = true;

    Key(engine::input::Key::Return); // nothing focused: the default clicks
    EXPECT_EQ(clicked, Strings{"middle"});
    Key(engine::input::Key::RightArrow); // first step focuses the default
    EXPECT_TRUE(middle->IsFocused());
    Key(engine::input::Key::RightArrow);
    EXPECT_TRUE(right->IsFocused());
    EXPECT_FALSE(middle->IsFocused());
    Key(engine::input::Key::RightArrow); // nothing further right: the focus stays
    EXPECT_EQ(ui.Focused(), right);
    Key(engine::input::Key::DownArrow);
    EXPECT_EQ(ui.Focused(), below);
    // Up leads back to `right`, and the two steps left then pass over `middle` to reach `left`.
    Key(engine::input::Key::UpArrow);
    Key(engine::input::Key::LeftArrow);
    Key(engine::input::Key::LeftArrow);
    EXPECT_EQ(ui.Focused(), left);
    Key(engine::input::Key::Return);
    EXPECT_EQ(clicked, (Strings{"middle", "left"}));

    // A pad does the same.
    input.BeginFrame();
    input.InjectPadConnected(true);
    // Both buttons go down in one frame, and the step is taken before the click: the focus moves
    // from `left` to `middle`, and A then clicks `middle`.
    input.InjectPadButton(engine::input::PadButton::DpadRight, true);
    input.InjectPadButton(engine::input::PadButton::A, true);
    ui.Update(input);
    EXPECT_EQ(clicked, (Strings{"middle", "left", "middle"}));
}

TEST_F(Navigation, CoveredDisabledAndOffScreenButtonsAreNotReachable) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* open = MakeButton(canvas, "open", {-400, 0});
    Button* off = MakeButton(canvas, "off", {-200, 0});
    off->interactable = false;
    MakeButton(canvas, "outside", {800, 0});
    MakeButton(canvas, "covered", {200, 0});
    // A blocker over the right half of the screen.
    MakeRect(canvas, "Blocker", {0.75f, 0.5f}, {0, 0}, {640, 720}).AddComponent<engine::ui::Image>();
    // The blocker's pivot is at 0.75 as well, so it spans x 480 to 1120 and hides "covered" at 740
    // to 940. "outside" starts at 1340, past the 1280 pixel screen, which leaves only "open".
    const auto reachable = ui.ReachableButtons();
    ASSERT_EQ(reachable.size(), 1u);
    EXPECT_EQ(reachable.front().button, open);

    // The focused button losing its reach gives the focus up.
    ui.SetFocus(open);
    open->interactable = false;
    // A frame without pointers is enough for the UI to notice the change and drop the focus. No
    // default button is set here, so Return then has nothing to click.
    NoPointers();
    EXPECT_EQ(ui.Focused(), nullptr);
    Key(engine::input::Key::Return);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(Navigation, TheMouseHighlightsTheButtonItRestsOn) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "b");
    // The second argument is where the mouse rests; with no touches passed, the button is hovered
    // but not pressed.
    ui.UpdatePointers({}, Centre());
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(button->CurrentTint(), button->highlightedColor);
    ui.UpdatePointers({}, Vec{5, 5});
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->CurrentTint(), button->normalColor);
}
