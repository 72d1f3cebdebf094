/*
 * Checks which widget a pointer hits and when that becomes a click. The tests feed one pointer
 * phase per frame through the fixture, which updates the UI first and the touch controls after it,
 * and then read the `clicked` list, the button's state or whether the pointer is taken. A press
 * belongs to the button it began on until the finger ends, so the phases have to be fed in order,
 * starting with Began. The Menu scene supplies calls wired in content, for comparison with
 * listeners added by code.
 */
#include "UiTestWorld.h"

using engine::ui::Button;
using engine::ui::CanvasGroup;
using engine::ui::Image;
using engine::ui::RectTransform;
using Strings = std::vector<std::string>;

class Clicks : public test::UiTest {};

// Both buttons have the same size and place, so only the sorting order and then the sibling order
// decide which of them gets the tap.
TEST_F(Clicks, TopmostWidgetTakesThePointer) {
    engine::GameObject& low = MakeCanvas("Low", 0);
    engine::GameObject& high = MakeCanvas("High", 5);
    MakeButton(low, "low");
    engine::ui::Button* top = MakeButton(high, "high");
    Tap(Centre());
    EXPECT_EQ(clicked, Strings{"high"});

    // Lower the order: the other canvas is now on top.
    high.GetComponent<engine::ui::Canvas>()->sortingOrder = -1;
    Tap(Centre());
    EXPECT_EQ(clicked, (Strings{"high", "low"}));

    // Within a canvas later siblings lie above earlier ones; a miss clicks nothing.
    clicked.clear();
    // "later" joins the same canvas as "low" at the same spot, so creation order alone puts it on
    // top.
    MakeButton(low, "later");
    Tap(Centre());
    Tap({5, 5});
    EXPECT_EQ(clicked, Strings{"later"});
    (void)top;
}

TEST_F(Clicks, PressesGoToTheButtonThroughItsChildren) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "button");
    // A raycast-target icon over the button and a label: both press the button below them.
    engine::GameObject& icon = MakeRect(button->GetGameObject(), "Icon", {0.5f, 0.5f}, {0, 0}, {50, 50});
    icon.AddComponent<Image>();
    engine::GameObject& label = rt.World().CreateGameObject("Label");
    label.GetTransform().SetParent(&button->GetTransform(), false);
    label.AddComponent<engine::ui::Text>()->text = "OK";
    Tap(Centre());
    // 80 to the right of the centre lies outside the icon, which reaches only 25 from it, but
    // still inside the button, which reaches 100. The label has no RectTransform and so fills the
    // button.
    Tap(Centre() + Vec{80, 0});
    EXPECT_EQ(clicked, (Strings{"button", "button"}));
}

TEST_F(Clicks, CanvasGroupsDisableAndLetThrough) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "behind");
    engine::GameObject& panel = MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 400});
    auto* group = panel.AddComponent<CanvasGroup>();
    Button* front = MakeButton(panel, "front");

    // The flag is set on the panel, not on the button, so IsInteractable has to take the groups
    // above the button into account.
    group->interactable = false;
    EXPECT_FALSE(front->IsInteractable());
    Tap(Centre());
    EXPECT_TRUE(clicked.empty()) << "a non-interactable group still blocks what lies behind";

    // With raycasts let through, the panel's button no longer takes the pointer and the tap
    // reaches the one behind it.
    group->blocksRaycasts = false;
    Tap(Centre());
    EXPECT_EQ(clicked, Strings{"behind"});

    group->interactable = true;
    group->blocksRaycasts = true;
    Tap(Centre());
    EXPECT_EQ(clicked, (Strings{"behind", "front"}));
}

TEST_F(Clicks, DisabledHiddenAndBlockedButtonsDoNotClick) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "behind");
    Button* front = MakeButton(canvas, "front");

    // Disabled and inactive differ: a disabled button still covers what lies below it, an inactive
    // one leaves the way free. Click called from code refuses a disabled button too, and says so
    // by returning false.
    front->interactable = false;
    Tap(Centre());
    EXPECT_TRUE(clicked.empty()) << "a disabled button takes the pointer without clicking";
    EXPECT_FALSE(ui.Click(*front));

    front->interactable = true;
    front->GetGameObject().SetActive(false);
    Tap(Centre());
    EXPECT_EQ(clicked, Strings{"behind"}) << "an inactive button is not there at all";
    front->GetGameObject().SetActive(true);

    // A full-screen blocker on a higher canvas stops everything below it.
    engine::GameObject& overlay = MakeCanvas("Overlay", 10);
    engine::GameObject& blocker = MakeRect(overlay, "Blocker", {0, 0}, {0, 0}, {0, 0});
    // The blocker is created with no size, so without the stretch it would cover nothing.
    blocker.GetComponent<RectTransform>()->StretchToParent();
    auto* image = blocker.AddComponent<Image>();
    // Only raycastTarget decides whether the image stops pointers. It blocks even when fully
    // transparent, and lets them through once the flag is off.
    image->color = engine::math::Color::k_Clear;
    clicked.clear();
    Tap(Centre());
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(ui.Raycast(Centre()), &blocker);
    image->raycastTarget = false;
    Tap(Centre());
    EXPECT_EQ(clicked, Strings{"front"});
}

TEST_F(Clicks, AClickNeedsDownAndUpOverTheSameButton) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* left = MakeButton(canvas, "left", {-300, 0});
    MakeButton(canvas, "right", {300, 0});
    // The buttons span x 240 to 440 and 840 to 1040, so the screen centre at 640 is over neither
    // and serves as "outside".
    const Vec onLeft = Centre() + Vec{-300, 0}, onRight = Centre() + Vec{300, 0};

    // Each sequence below ends with Ended or Canceled, so the next Began is a new press. The list
    // is never cleared, so a stray click would also show up in the later checks.
    Pointer(0, onLeft, Phase::Began);
    EXPECT_TRUE(left->IsPressed());
    Pointer(0, Centre(), Phase::Moved);
    EXPECT_FALSE(left->IsPressed()) << "pressed shows only while over the button";
    Pointer(0, Centre(), Phase::Ended);
    EXPECT_TRUE(clicked.empty()) << "released outside";

    Pointer(0, onLeft, Phase::Began);
    Pointer(0, onRight, Phase::Moved);
    Pointer(0, onRight, Phase::Ended);
    EXPECT_TRUE(clicked.empty()) << "released over another button";

    Pointer(0, Centre(), Phase::Began);
    Pointer(0, onLeft, Phase::Moved);
    Pointer(0, onLeft, Phase::Ended);
    EXPECT_TRUE(clicked.empty()) << "went down outside";

    Pointer(0, onLeft, Phase::Began);
    Pointer(0, Centre(), Phase::Moved);
    Pointer(0, onLeft, Phase::Moved);
    Pointer(0, onLeft, Phase::Canceled);
    EXPECT_TRUE(clicked.empty()) << "canceled";

    // Leaving the button does not cancel the press: what counts is where the finger went down and
    // where it comes up.
    Pointer(0, onLeft, Phase::Began);
    Pointer(0, Centre(), Phase::Moved);
    Pointer(0, onLeft, Phase::Stationary);
    Pointer(0, onLeft, Phase::Ended);
    EXPECT_EQ(clicked, Strings{"left"}) << "came back before release";
    EXPECT_FALSE(left->IsPressed());
}

TEST_F(Clicks, PointersStayTakenUntilTheFrameAfterRelease) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "button");
    // Whether a pointer is taken is settled where it goes down, so this finger has to end before
    // the same id can start over the button.
    Pointer(3, {5, 5}, Phase::Began);
    EXPECT_FALSE(ui.IsPointerTaken(3)) << "nothing there";
    Pointer(3, {5, 5}, Phase::Ended);

    Pointer(3, Centre(), Phase::Began);
    EXPECT_TRUE(ui.IsPointerTaken(3));
    Pointer(3, {5, 5}, Phase::Moved);
    EXPECT_TRUE(ui.IsPointerTaken(3)) << "a taken pointer stays taken when it leaves the widget";
    Pointer(3, {5, 5}, Phase::Ended);
    EXPECT_TRUE(ui.IsPointerTaken(3)) << "the ended touch is still the UI's in its last frame";
    // The release is forgotten only by a further update, here one without any pointers.
    NoPointers();
    EXPECT_FALSE(ui.IsPointerTaken(3));
}

TEST_F(Clicks, ButtonGoneWhilePressedNeitherClicksNorCrashes) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "button");
    Pointer(0, Centre(), Phase::Began);
    // The button is freed while the UI still holds it as pressed, and `button` dangles from here
    // on. The next two frames must cope without touching it.
    rt.World().DestroyImmediate(button->GetGameObject());
    Pointer(0, Centre(), Phase::Moved);
    Pointer(0, Centre(), Phase::Ended);
    EXPECT_TRUE(clicked.empty());
    // The finger remains the UI's although its widget is gone, so the rest of the gesture does not
    // fall through to the game.
    EXPECT_TRUE(ui.IsPointerTaken(0));
}

TEST_F(Clicks, ListenersAddedByCodeGoWhileWiredCallsStay) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Menu"));
    auto* counter = rt.World().Find("Counter")->GetComponent<test::ClickCounter>();
    auto* play = rt.World().Find("Canvas/MainMenu/Play")->GetComponent<Button>();
    int codeCalls = 0;
    play->onClick.AddListener([&] { ++codeCalls; });
    // The scene already wires Hit to this button, so a single tap calls it twice: once from the
    // wired call and once from this listener.
    play->onClick.AddListener<&test::ClickCounter::Hit>(counter);

    const std::optional<Vec> at = ui.LocateWidget("Canvas/MainMenu/Play");
    ASSERT_TRUE(at.has_value());
    Tap(*at);
    EXPECT_EQ(counter->hits, 2) << "the wired call and the code listener";
    EXPECT_EQ(codeCalls, 1);

    // Drops both listeners added above but not the call that came with the scene, so the next
    // click raises `hits` by one and leaves codeCalls alone.
    play->onClick.RemoveAllListeners();
    EXPECT_TRUE(ui.Click(*play));
    EXPECT_EQ(counter->hits, 3) << "only the wired call is left";
    EXPECT_EQ(codeCalls, 1);
}

TEST_F(Clicks, LocateWidgetFindsActiveWidgetsUnderACanvas) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Menu"));
    engine::Screen::Set(2400, 1080, 0.0f);
    const float s = 1.6770510f; // halfway between width and height scaling
    const std::optional<Vec> play = ui.LocateWidget("Canvas/MainMenu/Play");
    ASSERT_TRUE(play.has_value());
    // Play sits 100 canvas units below the middle of the 2400x1080 screen. The offset is scaled
    // but the middle is not: y is 540 - 167.7 = 372.3.
    EXPECT_NEAR(play->x, 1200.0f, 0.01f);
    EXPECT_NEAR(play->y, 540.0f - 100.0f * s, 0.01f);
    const std::optional<Vec> volume = ui.LocateWidget("Canvas/MainMenu/Volume");
    ASSERT_TRUE(volume.has_value());
    // The point returned is the widget's centre: 40 units of margin plus half of 400 across, and
    // 40 plus half of 40 up, all scaled from the bottom-left corner.
    EXPECT_NEAR(volume->x, (40.0f + 200.0f) * s, 0.01f);
    EXPECT_NEAR(volume->y, (40.0f + 20.0f) * s, 0.01f);

    EXPECT_FALSE(ui.LocateWidget("Canvas/MainMenu/Hidden").has_value());
    EXPECT_FALSE(ui.LocateWidget("Canvas/MainMenu/Nope").has_value());
    EXPECT_FALSE(ui.LocateWidget("Counter").has_value()) << "not under a canvas";
    // Play itself stays active; switching off the canvas above it is enough to make it impossible
    // to locate.
    rt.World().Find("Canvas")->GetComponent<engine::ui::Canvas>()->SetEnabled(false);
    EXPECT_FALSE(ui.LocateWidget("Canvas/MainMenu/Play").has_value());
}

TEST_F(Clicks, MouseThroughInputClicksAndTellsTheTouchControls) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "button");
    // The UI has to update before the controls: the controls then see that the pointer is over a
    // widget and keep the press from reaching the game in the same frame.
    auto frame = [&](auto&& inject) {
        input.BeginFrame();
        inject();
        ui.Update(input);
        controls.Update(input);
    };
    frame([&] { input.InjectMouseMove({5, 5}); });
    EXPECT_FALSE(controls.PointerTakenByUi());
    frame([&] { input.InjectMouseMove(Centre()); });
    EXPECT_TRUE(controls.PointerTakenByUi()) << "resting over a widget, before any press";
    frame([&] { input.InjectMouseButton(0, true); });
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(controls.GetButton("Mouse0")) << "the press is the UI's, not the world's";
    frame([&] { input.InjectMouseButton(0, false); });
    EXPECT_EQ(clicked, Strings{"button"});
    // The release alone does not free the mouse, since it still rests on the button; it has to
    // move away.
    frame([&] { input.InjectMouseMove({5, 5}); });
    EXPECT_FALSE(controls.PointerTakenByUi());
}
