/*
 * Exercises sliders, on-screen touch controls and PNG loading. The widget tests build a canvas in
 * the headless UiTest world and feed it touches; each Pointer or Feed call is one frame, which
 * updates the UI's pointers first and the touch controls second, so an axis or button read
 * afterwards reflects the last frame fed. On the default 1280x720 screen one canvas unit is one
 * pixel, so touch positions can be worked out directly from the widget rectangles. The picture
 * tests need no world: they encode a small PNG themselves and check what loading and decoding give
 * back.
 */
#include "UiTestWorld.h"
#include "engine/io/Log.h"
#include "engine/ui/Picture.h"

#include <cmath>
#include <fstream>
#include <stb_image_write.h>

using engine::ui::RectTransform;
using engine::ui::Slider;

// --- Slider --------------------------------------------------------------------------------------

class Sliders : public test::UiTest {
protected:
    // Builds a new canvas with one slider on it, so a test calls this once and then changes the
    // range on the slider it got.
    Slider* MakeSlider(float min, float max, bool whole) {
        engine::GameObject& canvas = MakeCanvas("Canvas");
        // 400 wide, from x = 440 to 840, centred vertically.
        engine::GameObject& go = MakeRect(canvas, "Slider", {0.5f, 0.5f}, {0, 0}, {400, 40});
        auto* slider = go.AddComponent<Slider>();
        slider->SetMinValue(min);
        slider->SetMaxValue(max);
        slider->SetWholeNumbers(whole);
        // Connected last, so that setting up the range leaves nothing in `changes`.
        slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
        return slider;
    }
    // The values the slider announced, in order; silent changes do not show up here.
    std::vector<float> changes;
};

TEST_F(Sliders, ValuesAreClampedIntoTheRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // With whole numbers 3.6 rounds to 4 and 3.4 to 3. NaN ends at 0, which is both the minimum of
    // that range and the value the slider was reset to.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},  {0, 1, false, 7, 1},    {0, 10, true, 3.6f, 4},
        {0, 10, true, 3.4f, 3},      {0, 10, true, 12, 10}, {-5, 5, false, -9, -5}, {0, 1, false, NAN, 0},
    };
    Slider* slider = MakeSlider(0, 1, false);
    for (const Case& c : cases) {
        // Drops the previous case's value. Zero lies in every range of the table, so moving the
        // ends one at a time does not push it anywhere before the value under test is set.
        slider->SetValueWithoutNotify(0);
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->Value(), c.expected) << "set " << c.set << " in " << c.min << ".." << c.max;
    }
}

// Of the four SetValue calls only two change the stored value, to 4 and then to 10; the comparison
// is made after clamping, so 30 following 20 is no change.
TEST_F(Sliders, ValueChangedFiresOnlyForRealChanges) {
    Slider* slider = MakeSlider(0, 10, false);
    slider->SetValue(4);
    slider->SetValue(4);
    slider->SetValue(20);
    slider->SetValue(30); // clamps to the same 10
    slider->SetValueWithoutNotify(2);
    EXPECT_EQ(changes, (std::vector<float>{4, 10}));
    EXPECT_FLOAT_EQ(slider->Value(), 2);

    // The value 2 no longer fits and drops to 1, yet the listener still has only its two earlier
    // entries.
    slider->SetMaxValue(1); // re-clamps silently
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(Sliders, DraggingSetsTheValueAlongTheBar) {
    // The bar spans x 440 to 840, so x = 540 gives (540 - 440) / 400 * 4 = 1, and x = 560 gives
    // 1.2, which rounds to 1. Neither the repeated 1 nor the height of the finger adds a
    // notification.
    Slider* slider = MakeSlider(0, 4, true);
    Pointer(0, {540, 360}, Phase::Began); // a quarter of the way
    Pointer(0, {540, 360}, Phase::Stationary);
    Pointer(0, {560, 400}, Phase::Moved);  // 0.3 of the way: still rounds to 1
    Pointer(0, {1200, 100}, Phase::Moved); // beyond the end, outside the bar
    Pointer(0, {1200, 100}, Phase::Ended);
    EXPECT_EQ(changes, (std::vector<float>{1, 4}));

    // A press at x = 440, the left end, would set 0 if it were accepted, so an unchanged 4 shows
    // that it was not.
    slider->interactable = false;
    Pointer(0, {440, 360}, Phase::Began);
    Pointer(0, {440, 360}, Phase::Ended);
    EXPECT_FLOAT_EQ(slider->Value(), 4) << "a non-interactable slider ignores drags";
}

TEST_F(Sliders, FillAndHandleFollowTheValue) {
    Slider* slider = MakeSlider(0, 10, false);
    // The fill starts with no size at all, so whatever extent it has later comes from the slider.
    auto& fill = MakeRect(slider->GetGameObject(), "Fill", {0, 0}, {0, 0}, {0, 0});
    auto& handle = MakeRect(slider->GetGameObject(), "Handle", {0, 0}, {0, 0}, {20, 0});
    // MakeRect puts the pivot on the anchor, here the lower left corner; a centred pivot makes the
    // 20 wide handle straddle its position.
    handle.GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    slider->fillRect = fill.GetComponent<RectTransform>();
    slider->handleRect = handle.GetComponent<RectTransform>();
    // Set after both parts are assigned. 2.5 out of 10 on a bar 400 wide is 100 pixels from its
    // left end.
    slider->SetValue(2.5f);
    const engine::ui::Rect bar = slider->GetComponent<RectTransform>()->ScreenRect();
    const engine::ui::Rect f = fill.GetComponent<RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(f.min.x, bar.min.x);
    EXPECT_FLOAT_EQ(f.max.x, bar.min.x + 100.0f);
    EXPECT_FLOAT_EQ(f.Height(), bar.Height());
    EXPECT_FLOAT_EQ(handle.GetComponent<RectTransform>()->ScreenRect().Center().x, bar.min.x + 100.0f);
}

TEST_F(Sliders, SceneFieldsAreClampedAndWiredCallsGetTheValue) {
    // Asserted because the lookups below are dereferenced unchecked. The scene can contain a
    // ClickCounter because the fixture's constructor registers that type.
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Menu"));
    auto* slider = rt.World().Find("Canvas/MainMenu/Volume")->GetComponent<Slider>();
    auto* counter = rt.World().Find("Counter")->GetComponent<test::ClickCounter>();
    EXPECT_FLOAT_EQ(slider->Value(), 10) << "12 was clamped into 0..10 when the scene loaded";
    EXPECT_TRUE(counter->taken.empty()) << "loading does not notify";
    // The scene's slider uses whole numbers, so the wired Take call receives the rounded 3 and not
    // 3.2.
    slider->SetValue(3.2f);
    EXPECT_EQ(counter->taken, std::vector<float>{3});
}

// --- Touch controls --------------------------------------------------------------------------------

class TouchControlsFeed : public test::UiTest {
protected:
    // The stick covers 120 to 280 on both axes. Jump hangs from the bottom right corner and covers
    // x 1120 to 1240 and y 40 to 160, so its centre is (1180, 100), the point the tests press.
    engine::GameObject& Controls() {
        engine::GameObject& canvas = MakeCanvas("Canvas");
        // Stick centred at (200, 200) canvas units from the bottom-left, radius 80.
        engine::GameObject& stick = MakeRect(canvas, "Stick", {0, 0}, {120, 120}, {160, 160});
        stick.AddComponent<engine::ui::TouchJoystick>();
        engine::GameObject& jump = MakeRect(canvas, "Jump", {1, 0}, {-40, 40}, {120, 120});
        jump.AddComponent<engine::ui::TouchButton>()->buttonName = "Jump";
        // The camera pad fills the screen behind the other controls.
        engine::GameObject& pad = MakeRect(canvas, "Pad", {0, 0}, {0, 0}, {0, 0});
        pad.GetComponent<RectTransform>()->StretchToParent();
        pad.AddComponent<engine::ui::TouchPad>();
        // The pad is created last and would otherwise lie on top and take the touches meant for
        // the stick and the button.
        pad.GetTransform().SetSiblingIndex(0);
        return canvas;
    }
    float H() const { return controls.GetAxis("Horizontal"); }
    float V() const { return controls.GetAxis("Vertical"); }
};

// Offsets are measured from the stick's centre as a share of its radius. The first tenth is dead,
// and the rest is stretched so that the output starts at 0 there and still reaches 1 at the rim.
TEST_F(TouchControlsFeed, JoystickWritesItsAxesWithDeadZoneAndLimit) {
    Controls();
    const Vec centre{200, 200};
    Pointer(1, centre + Vec{40, 0}, Phase::Began); // half the radius: (0.5 - 0.1) / 0.9
    EXPECT_NEAR(H(), 0.4f / 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(V(), 0.0f);
    Pointer(1, centre + Vec{0, -300}, Phase::Moved); // far past the rim
    EXPECT_NEAR(H(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(V(), -1.0f);
    // The offset is about 5.8 long, 0.07 of the radius and so below the 0.1 limit.
    Pointer(1, centre + Vec{5, 3}, Phase::Moved); // inside the dead zone
    EXPECT_FLOAT_EQ(H(), 0.0f);
    EXPECT_FLOAT_EQ(V(), 0.0f);
    // The diagonal is about 113 long, past the radius of 80, so the vector is cut to length 1 and
    // not each axis on its own: 0.707 on both.
    Pointer(1, centre + Vec{80, 80}, Phase::Moved);
    EXPECT_NEAR(H(), 0.70710678f, 1e-5f);
    EXPECT_NEAR(V(), 0.70710678f, 1e-5f);
    // The offset is now (700, 400), which at length 1 has a horizontal part of about 0.87.
    Pointer(1, {900, 600}, Phase::Stationary); // wandered off the stick: still held
    EXPECT_GT(H(), 0.7f);
    Pointer(1, {900, 600}, Phase::Ended);
    EXPECT_FLOAT_EQ(H(), 0.0f);
    EXPECT_FLOAT_EQ(V(), 0.0f);
}

TEST_F(TouchControlsFeed, JoystickScalesWithTheScreen) {
    Controls();
    // Changed after the widgets were built, so their layout has to follow the new size. The
    // fixture's destructor puts the screen back.
    engine::Screen::Set(2400, 1080, 0.0f);
    // The canvas matches width and height equally, which gives the geometric mean of both ratios
    // to 1280x720: sqrt(1.875 * 1.5). A finger 40 * s from the centre is again at half the radius.
    const float s = 1.6770510f;
    Pointer(1, Vec{200, 200} * s + Vec{0, 40 * s}, Phase::Began);
    EXPECT_NEAR(V(), 0.4f / 0.9f, 1e-4f);
}

// The player's size and height for the controls: the stick is 1.25 times as large, as far again
// from its corner and 40 units higher, and its radius grows with it.
TEST_F(TouchControlsFeed, TheChosenSizeAndHeightMoveAndGrowTheStick) {
    Controls();
    engine::ui::SetTouchControlLayout(1.25f, 40.0f);
    // 200 * 1.25 = 250 across and 200 * 1.25 + 40 = 290 up; the radius grows from 80 to 100.
    const Vec centre{250, 290};
    Pointer(1, centre + Vec{50, 0}, Phase::Began); // half the grown radius
    EXPECT_NEAR(H(), 0.4f / 0.9f, 1e-4f);
    Pointer(1, centre + Vec{50, 0}, Phase::Ended);
    // This layout is not part of the fixture and would carry over into later tests. The same touch
    // at (300, 290) now misses the stick, which ends at 280 on both axes.
    engine::ui::SetTouchControlLayout(1.0f, 0.0f);
    Pointer(1, centre + Vec{50, 0}, Phase::Began);
    EXPECT_FLOAT_EQ(H(), 0.0f) << "back as designed, the stick is not there";
    Pointer(1, centre, Phase::Ended);
}

// The camera drag turns by the look sensitivity, as the mouse does, and the inverted look
// reaches it.
TEST_F(TouchControlsFeed, TheCameraDragFollowsTheLookSensitivityAndTheInvertedLook) {
    Controls();
    // One complete drag, 20 to the right and 10 down. The axes are read before the finger lifts,
    // because they hold the movement of the latest frame only.
    const auto drag = [&] {
        Pointer(3, {640, 400}, Phase::Began);
        Pointer(3, {660, 390}, Phase::Moved);
        const Vec look{controls.GetAxis("Mouse X"), controls.GetAxis("Mouse Y")};
        Pointer(3, {660, 390}, Phase::Ended);
        return look;
    };
    const Vec designed = drag();
    // Both parts must be non-zero, or doubling and inverting them below would compare 0 with 0.
    ASSERT_GT(designed.x, 0.0f);
    ASSERT_LT(designed.y, 0.0f);
    controls.SetLookSensitivity(engine::input::TouchControls::k_DefaultLookSensitivity * 2.0f);
    controls.SetInvertLookY(true);
    // At the default sensitivity the drag gives (2, -1), so twice that with y inverted is (4, 2).
    const Vec changed = drag();
    EXPECT_NEAR(changed.x, designed.x * 2.0f, 1e-4f);
    EXPECT_NEAR(changed.y, -designed.y * 2.0f, 1e-4f);
}

TEST_F(TouchControlsFeed, ButtonAndPadWorkWithTwoFingersAtOnce) {
    Controls();
    const Vec jump{1280 - 100, 100};
    Pointer(2, jump, Phase::Began);
    EXPECT_TRUE(controls.GetButton("Jump"));

    const engine::input::Touch both[] = {
        {2, jump, {0, 0}, Phase::Stationary},
        {4, {640, 400}, {0, 0}, Phase::Began},
    };
    // Both fingers go into one Feed call because a call stands for the whole frame; a finger left
    // out of it counts as gone.
    Feed(both);
    // The Jump finger is now at (1480, 400), off the button and even off the screen, while the
    // pad's finger moves by (20, -10), which reads as 2 and -1. The touches' own delta stays zero,
    // so the movement is taken from successive positions.
    const engine::input::Touch drag[] = {
        {2, jump + Vec{300, 300}, {0, 0}, Phase::Moved},
        {4, {660, 390}, {0, 0}, Phase::Moved},
    };
    Feed(drag);
    EXPECT_TRUE(controls.GetButton("Jump")) << "held until the finger comes up, wherever it is";
    EXPECT_FLOAT_EQ(controls.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(controls.GetAxis("Mouse Y"), -1.0f);
    const engine::input::Touch still[] = {
        {2, jump, {0, 0}, Phase::Ended},
        {4, {660, 390}, {0, 0}, Phase::Stationary},
    };
    Feed(still);
    EXPECT_FALSE(controls.GetButton("Jump"));
    EXPECT_FLOAT_EQ(controls.GetAxis("Mouse X"), 0.0f) << "no movement this frame";
    NoPointers(); // the pad's finger vanished without coming up
    EXPECT_FLOAT_EQ(controls.GetAxis("Mouse Y"), 0.0f);
    NoPointers();
    EXPECT_FALSE(ui.IsPointerTaken(4));
}

// A switched off rig claims nothing, not even for the pad that fills the screen, so the pointer
// stays free for whatever else wants it.
TEST_F(TouchControlsFeed, RigSwitchedOffLetsPointersThrough) {
    Controls();
    controls.SetRigEnabled(false);
    Pointer(1, {200, 240}, Phase::Began);
    EXPECT_FALSE(ui.IsPointerTaken(1));
    EXPECT_FLOAT_EQ(V(), 0.0f);
    Pointer(1, {200, 240}, Phase::Ended);

    controls.SetRigEnabled(true);
    Pointer(1, {200, 240}, Phase::Began);
    EXPECT_GT(V(), 0.0f);
    controls.SetRigEnabled(false); // switched off mid-press: the stick lets go
    Pointer(1, {200, 240}, Phase::Stationary);
    EXPECT_FLOAT_EQ(V(), 0.0f);
}

// A finger that lands while the screen fader covers the controls is not lost: it acts from the
// frame the fader lets pointers through, as if it had landed then.
TEST_F(TouchControlsFeed, FingersHeldUnderTheFaderActOnceItLetsPointersThrough) {
    engine::GameObject& canvas = Controls();
    // Made after the controls and therefore in front of them; the image gives it something to hit,
    // and its group decides whether hits are blocked.
    engine::GameObject& fade = MakeRect(canvas, "Fader", {0, 0}, {0, 0}, {0, 0});
    fade.GetComponent<RectTransform>()->StretchToParent();
    fade.AddComponent<engine::ui::Image>();
    auto* fader = fade.AddComponent<engine::ui::CanvasGroup>();
    const Vec jump{1280 - 100, 100};
    const Vec stick{200, 240};
    const Vec bare{640, 700};         // on the camera pad only
    const Vec tapped{1280 - 80, 100}; // on Jump, lifted while the fader still covers it
    const engine::input::Touch land[] = {
        {1, stick, {0, 0}, Phase::Began}, {2, jump, {0, 0}, Phase::Began}, {3, tapped, {0, 0}, Phase::Began}};
    Feed(land);
    const engine::input::Touch covered[] = {{1, stick, {0, 0}, Phase::Stationary},
                                            {2, jump, {0, 0}, Phase::Stationary},
                                            {3, tapped, {0, 0}, Phase::Ended}};
    Feed(covered);
    EXPECT_FLOAT_EQ(V(), 0.0f) << "covered: nothing acts";
    EXPECT_FALSE(controls.GetButton("Jump"));
    EXPECT_TRUE(ui.IsPointerTaken(1)) << "the fader holds what lands on it";

    fader->blocksRaycasts = false;
    // Still Stationary, with no new Began, so the controls must pick up fingers that landed in an
    // earlier frame.
    const engine::input::Touch held[] = {{1, stick, {0, 0}, Phase::Stationary},
                                         {2, jump, {0, 0}, Phase::Stationary}};
    Feed(held);
    // The finger is 40 above the stick's centre, half the radius, as in the dead zone test: the
    // stick measures from its centre and not from where the finger was when it took over.
    EXPECT_NEAR(V(), 0.4f / 0.9f, 1e-5f) << "the stick takes the finger still on it";
    EXPECT_TRUE(controls.GetButtonDown("Jump")) << "a fresh press of the held button";
    const engine::input::Touch moved[] = {{1, stick + Vec{0, -300}, {0, 0}, Phase::Moved},
                                          {2, jump, {0, 0}, Phase::Ended}};
    Feed(moved);
    EXPECT_FLOAT_EQ(V(), -1.0f) << "and follows it from there";
    EXPECT_FALSE(controls.GetButton("Jump"));

    // A finger on the camera pad under the fader waits too; a finger lifted while covered never acts.
    fader->blocksRaycasts = true;
    // Finger 1 was never lifted; an empty frame clears it before the next part.
    NoPointers();
    Pointer(5, bare, Phase::Began);
    fader->blocksRaycasts = false;
    // The first frame without the cover only starts the drag, at x = 650. The next one moves to
    // 670, and those 20 units read as 2.
    Pointer(5, bare + Vec{10, 0}, Phase::Moved);
    Pointer(5, bare + Vec{30, 0}, Phase::Moved);
    EXPECT_FLOAT_EQ(controls.GetAxis("Mouse X"), 2.0f);
    Pointer(5, bare, Phase::Ended);
    EXPECT_EQ(controls.GetButton("Jump"), false);
}

// --- Pictures --------------------------------------------------------------------------------------

TEST(Pictures, PngsLoadWithinTheFolderAndTheCaps) {
    // The failures below are expected, so their error lines are kept off the console until the end
    // of the test.
    engine::io::SetLogToStderr(false);
    test::TempFolder content;
    // Two rows of three RGBA pixels. The second row has low alpha values, so a loader that
    // premultiplied or dropped alpha would not return the same bytes.
    const unsigned char pixels[2 * 3 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                             9,   9, 9, 9,   1, 2,   3, 4,   5, 6, 7,   8};
    std::filesystem::create_directories(content.Path() / "ui");
    ASSERT_TRUE(stbi_write_png((content.Path() / "ui/p.png").c_str(), 3, 2, 4, pixels, 3 * 4));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(content.Path() / "ui/bad.png") << "not a png";

    const auto picture = engine::ui::LoadPicture(content.Path(), "ui/p.png");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->rgba, std::vector<uint8_t>(std::begin(pixels), std::end(pixels)));

    // Starts after the successful load. The four names and the capped load must each log exactly
    // one error, five in total.
    engine::io::LogCapture log;
    // The last two names leave the content folder, one through its parent and one by an absolute
    // path.
    for (const char* name : {"ui/missing.png", "ui/bad.png", "../p.png", "/etc/passwd"})
        EXPECT_FALSE(engine::ui::LoadPicture(content.Path(), name).has_value()) << name;
    EXPECT_FALSE(engine::ui::LoadPicture(content.Path(), "ui/p.png", 2).has_value())
        << "3 wide over a cap of 2";
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 5u);
    EXPECT_TRUE(engine::ui::IsBuiltInPicture("rounded"));
    EXPECT_FALSE(engine::ui::IsBuiltInPicture("ui/p.png"));
    engine::io::SetLogToStderr(true);
}

TEST(Pictures, DecodingReadsPngsOnlyAndHoldsTheCapsAtTheirLastValidValue) {
    const unsigned char pixels[2 * 3 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                             9,   9, 9, 9,   1, 2,   3, 4,   5, 6, 7,   8};
    std::vector<std::byte> png;
    // stb hands over the encoded bytes through a callback that may run more than once, so each
    // call appends. The lambda has to be a plain function pointer and cannot capture, which is why
    // the vector travels through the context argument.
    ASSERT_TRUE(stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            const auto* bytes = static_cast<const std::byte*>(data);
            static_cast<std::vector<std::byte>*>(out)->insert(
                static_cast<std::vector<std::byte>*>(out)->end(), bytes, bytes + size);
        },
        &png, 3, 2, 4, pixels, 3 * 4));
    // A literal passed here is measured up to its first zero byte, so bytes that contain zeros
    // need a view with an explicit length.
    const auto bytesOf = [](std::string_view text) {
        const auto* data = reinterpret_cast<const std::byte*>(text.data());
        return std::vector<std::byte>(data, data + text.size());
    };
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
        int maxDimension;
        std::size_t maxBytes;
        const char* error; // null: decodes
    };
    const std::size_t size = png.size();
    // An image-data chunk of no bytes right after the header (signature 8 + header chunk 25 bytes).
    std::vector<std::byte> emptyChunk = png;
    // The length is given because the text begins with zero bytes and would otherwise count as
    // empty. A PNG chunk without data is 12 bytes: length, type and checksum.
    const std::string_view empty("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12);
    const std::vector<std::byte> chunk = bytesOf(empty);
    emptyChunk.insert(emptyChunk.begin() + 33, chunk.begin(), chunk.end());
    // The caps are inclusive: the same image passes at exactly 3 pixels and `size` bytes and fails
    // with either cap one lower. The case with the extra chunk raises the byte cap by 12, or it
    // would be refused for its size before the chunk was looked at.
    const Case cases[] = {
        {"a PNG at both caps", png, 3, size, nullptr},
        {"one byte over the byte cap", png, 3, size - 1, "bytes is over the limit"},
        {"one pixel over the side cap", png, 2, size, "3x2 is larger than the limit of 2"},
        {"a 15-byte PGM", bytesOf("P5\n1 1\n255\n\x01\x02\x03"), 4096, size, "not a PNG image"},
        {"a bitmap header", bytesOf("BM\x36\x01\x01\x01\x01\x01\x01\x01"), 4096, size, "not a PNG image"},
        {"the signature alone", std::vector<std::byte>(png.begin(), png.begin() + 8), 4096, size,
         "not a readable PNG image"},
        {"a PNG cut in half", std::vector<std::byte>(png.begin(), png.begin() + png.size() / 2), 4096, size,
         "a chunk runs past the end of the file"},
        {"no bytes", {}, 4096, size, "no data"},
        {"an empty image data chunk", emptyChunk, 4096, size + 12, "an empty image data chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto picture = engine::ui::DecodePicture(c.bytes, c.maxDimension, c.maxBytes, &error);
        if (!c.error) {
            ASSERT_TRUE(picture.has_value()) << c.what << ": " << error;
            EXPECT_EQ(picture->rgba, std::vector<uint8_t>(std::begin(pixels), std::end(pixels))) << c.what;
            continue;
        }
        EXPECT_FALSE(picture.has_value()) << c.what;
        // Only a part of the message is matched, so the text around these phrases may change but
        // the phrases themselves may not.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}
