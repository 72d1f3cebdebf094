// The options file and what the options change in a running game.
#include "GameTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/io/Files.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "engine/ui/UiSystem.h"
#include "game/core/PrefKeys.h"
#include "game/flow/DesktopMenus.h"
#include "game/flow/GameOptions.h"
#include "game/flow/UIManager.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using engine::input::Action;
using engine::input::Key;
using game::GameOptions;

// Presses the key within the frame, as the window's events do.
struct PadPresser : engine::input::InputDriver {
    // The button to press in the next frame. A test sets it and steps once; left empty, the driver
    // feeds nothing, so it can stay registered through the rest of the test.
    std::optional<engine::input::PadButton> next;
    void Feed(engine::input::Input& input, engine::input::TouchControls&, double) override {
        if (next) {
            input.InjectPadButton(*next, true);
            input.InjectPadButton(*next, false);
        }
        // One request makes one press. Without the reset, a later Step would press the button
        // again.
        next.reset();
    }
};

// The keyboard counterpart of PadPresser: a test sets `next`, and the following Step delivers the
// press and the release together.
struct Presser : engine::input::InputDriver {
    std::optional<Key> next;
    void Feed(engine::input::Input& input, engine::input::TouchControls&, double) override {
        if (next) {
            input.InjectKey(*next, true);
            input.InjectKey(*next, false);
        }
        // Cleared after the frame that used it. Otherwise an Escape that pauses the game would be
        // pressed again in each following frame and toggle the menu back and forth.
        next.reset();
    }
};

// Fixture for tests that change the options. The options and the audio settings are reached
// through static functions, not through the runtime object, so what one test sets could carry over
// into the next unless it is put back.
class Options : public test::GameTest {
protected:
    // Runs after each test, also one stopped early by a failed ASSERT, and puts the shared state
    // back. Loading an empty path drops the values held in memory; the volumes and the effects
    // pause are set by hand because they belong to the audio system, and a test may end while the
    // game is still paused.
    ~Options() override {
        GameOptions::Load({});
        engine::audio::AudioSystem::SetGroupVolumes(1.0f, 1.0f);
        engine::audio::AudioSystem::SetEffectsPaused(false);
    }
    // Lies in the runtime's own data folder, the same folder FilesAside counts in.
    std::filesystem::path File() const { return rt.DataDir() / "options.json"; }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // Load on the next line reads the complete text.
    void Write(const std::string& text) { std::ofstream(File()) << text; }
    // Counts the refused option files by the prefix of their names. Each comparison adds 0 or 1,
    // and files set aside earlier in the same test are counted again, so callers compare with a
    // running total.
    int FilesAside() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(rt.DataDir()))
            n += e.path().filename().string().starts_with("options.json.corrupt-");
        return n;
    }
    /// Clicks the button at `path` under the desktop menus and steps one frame.
    void ClickDesktop(const std::string& path) {
        engine::GameObject* go = rt.World().Find("Desktop/" + path);
        auto* button = go ? go->GetComponent<engine::ui::Button>() : nullptr;
        // A fatal assertion ends just this helper, not the test that called it. It is here so that
        // the dereference in the next statement is not reached with a null button.
        ASSERT_NE(button, nullptr) << path;
        EXPECT_TRUE(rt->GetUi().Click(*button)) << path;
        // Callers read labels and panels right after a click, so one frame runs first to let the
        // interface catch up.
        rt.Step();
    }
    // A missing object or label gives a text that names the path, so a failed comparison shows
    // which path was wrong instead of crashing or printing an empty string.
    std::string DesktopText(const std::string& path) {
        engine::GameObject* go = rt.World().Find("Desktop/" + path);
        auto* label = go ? go->GetComponent<engine::ui::Text>() : nullptr;
        return label ? label->text : "(no label at " + path + ")";
    }
    // An object that does not exist counts as not shown, the same as one that is inactive itself
    // or sits under an inactive parent. A mistyped path therefore satisfies an EXPECT_FALSE.
    bool DesktopShown(const std::string& path) {
        engine::GameObject* go = rt.World().Find("Desktop/" + path);
        return go && go->ActiveInHierarchy();
    }
};

TEST_F(Options, WhatIsSavedIsWhatTheNextStartReads) {
    // Besides reading, Load settles which file is in use: Save takes no path and writes to the
    // file loaded last. That is why the test loads a file that does not exist yet.
    GameOptions::Load(File());
    EXPECT_EQ(GameOptions::Current(), GameOptions{}); // no file: the defaults
    // A desktop player starts with mouse-look without a button and the camera recentring.
    EXPECT_TRUE(GameOptions::Current().mouseLookWithoutButton);
    EXPECT_TRUE(GameOptions::Current().cameraRecentre);
    // A reference to the live options, so each assignment below changes what Save will write.
    // Every numeric accessibility value is chosen inside its allowed range, because a clamped
    // value would not come back equal.
    GameOptions& o = GameOptions::Current();
    o.display.mode = engine::DisplaySettings::Mode::Borderless;
    o.display.frameCap = 60;
    o.musicVolume = 0.3f;
    o.invertY = true;
    o.mouseLookWithoutButton = false;
    o.cameraRecentre = false;
    // The array is indexed by the action's number. The keys chosen here must not belong to another
    // action, since a file that binds two actions to one key is refused on loading.
    o.keys.keys[static_cast<size_t>(Action::Jump)] = Key::J;
    o.keys.keys[static_cast<size_t>(Action::Descend)] = Key::LeftControl;
    o.touchControls = GameOptions::TouchMode::Off;
    o.touchSize = 1.25f;
    o.touchHeight = GameOptions::TouchHeight::High;
    o.access.textScale = 1.75f;
    o.access.palette = game::Accessibility::Palette::Tritanopia;
    o.access.highContrast = true;
    o.access.typing = game::Accessibility::TypingSpeed::Instant;
    o.access.autoAdvance = true;
    o.access.shake = 0.5f;
    o.access.dashOverlay = false;
    o.access.fieldOfView = 85.0f;
    o.access.gameSpeed = 0.6f;
    o.access.assist = game::Accessibility::Assist::Relaxed;
    o.access.simpleControls = true;
    o.access.holdRun = true;
    o.access.fire = game::Accessibility::FireMode::Toggle;
    o.access.aimAssist = true;
    // Jump and Fire swap their default buttons, A and B. Changing just one of them would leave two
    // actions on the same button, and the file would be refused.
    o.padButtons.buttons[static_cast<size_t>(Action::Jump)] = engine::input::PadButton::B;
    o.padButtons.buttons[static_cast<size_t>(Action::Fire)] = engine::input::PadButton::A;
    // A copy, not a reference: the loads below replace the live options, and comparing those with
    // themselves would prove nothing.
    const GameOptions saved = o;
    ASSERT_TRUE(GameOptions::Save());
    // Wipes the values in memory first, so that the comparison can succeed just through what was
    // written to the file.
    GameOptions::Load({});
    GameOptions::Load(File());
    EXPECT_EQ(GameOptions::Current(), saved);
}

TEST_F(Options, AFileThatCannotBeUsedIsMovedAsideWithOneLineAndTheDefaultsApply) {
    // Each pair holds the text of the file and a part of the error line it must cause. The clashes
    // are with default bindings: W already walks forward and Space already jumps. Descend gets no
    // free key here, because the file names its key itself; stepping aside is for actions the file
    // leaves out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage{", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"musicVolume": 0.5, "musicVolume": 0.9})", "the key \"musicVolume\" appears twice"},
        {R"({"musicVolume": 9e999})", "field \"/musicVolume\" (line 1): the number is out of range"},
        {R"({"musicVolume": "loud"})", "'musicVolume' must be a number"},
        {R"({"displayMode": "tiny"})", "'displayMode' is not one of the choices"},
        {R"({"keys": {"Jump": "W"}})", "'keys' binds two actions to W"},
        {R"({"keys": {"Jump": "Escape"}})", "'keys' has a bad entry 'Jump'"},
        {R"({"keys": {"Descend": "Space"}})", "'keys' binds two actions to Space"},
        {R"({"accessibility": 2})", "'accessibility' must be an object"},
        {R"({"accessibility": {"palette": "pink"}})", "accessibility: 'palette' is not one of the choices"},
        {R"({"accessibility": {"textScale": "big"}})", "accessibility: 'textScale' must be a number"},
        {R"({"accessibility": {"fire": "rapid"}})", "accessibility: 'fire' is not one of the choices"},
        {R"({"padButtons": {"Jump": "X"}})", "'padButtons' binds two actions to X"},
        {R"({"padButtons": {"Fly": "Start"}})", "'padButtons' has a bad entry 'Fly'"},
        {R"({"padButtons": {"MoveForward": "A"}})", "'padButtons' has a bad entry 'MoveForward'"},
        {R"({"padButtons": []})", "'padButtons' must be an object"},
    };
    // Running total of files set aside. The folder is not emptied between cases, so after the
    // third case three files must be there; a repeated name that overwrote an earlier file would
    // leave the count short.
    int aside = 0;
    for (const auto& [text, why] : cases) {
        Write(text);
        // Without this the errors of the earlier cases would still be in the log and the check for
        // exactly one error line would fail from the second case on.
        log.Clear();
        GameOptions::Load(File());
        EXPECT_EQ(GameOptions::Current(), GameOptions{}) << text;
        EXPECT_EQ(FilesAside(), ++aside) << text;
        // The file is moved, not copied: nothing is left under the original name for the next
        // start to trip over.
        EXPECT_FALSE(std::filesystem::exists(File())) << text;
        std::vector<std::string> errors;
        for (const auto& line : log.Lines())
            if (line.level == engine::io::LogLevel::Error)
                errors.push_back(line.text);
        // Fatal, because the lines below read errors[0], which does not exist when nothing was
        // logged.
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_NE(errors[0].find(why), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("started with the default options"), std::string::npos) << errors[0];
    }
}

// A file written before Fire, Climb and Descend existed keeps every key the player chose: a newer
// action whose default key the player already uses takes a free key instead of the file being
// refused; Jump and Climb may share a key, which no other pair may.
TEST_F(Options, AnOlderFileKeepsThePlayersKeysAndTheNewerActionsStepAside) {
    // Names two actions only. Jump gives up Space, so Climb can keep its default, while Descend
    // and Fire have to give way to the C and F that the player chose.
    Write(R"({"keys": {"Jump": "C", "Fly": "F"}})");
    GameOptions::Load(File());
    const auto& keys = GameOptions::Current().keys;
    EXPECT_EQ(keys.KeyFor(Action::Jump), Key::C);
    EXPECT_EQ(keys.KeyFor(Action::Fly), Key::F);
    EXPECT_EQ(keys.KeyFor(Action::Climb), Key::Space) << "its default is free";
    EXPECT_NE(keys.KeyFor(Action::Descend), Key::C);
    EXPECT_NE(keys.KeyFor(Action::Fire), Key::F);
    // Asks for each action whether its own key clashes with another action's. This covers the
    // replacement keys too, which the checks above pin down only by what they are not.
    for (size_t i = 0; i < keys.keys.size(); ++i)
        EXPECT_EQ(keys.ClashFor(static_cast<Action>(i), keys.keys[i]), std::nullopt) << i;
    EXPECT_EQ(FilesAside(), 0);

    // The one pair that may share a key, here spelled out in the file instead of arising from
    // defaults. Both actions must keep J and the file must not be set aside.
    Write(R"({"keys": {"Jump": "J", "Climb": "J"}})");
    GameOptions::Load(File());
    EXPECT_EQ(GameOptions::Current().keys.KeyFor(Action::Climb), Key::J);
    EXPECT_EQ(FilesAside(), 0);
}

TEST_F(Options, AReboundKeyDrivesTheDragonAndTheOldOneNoLongerDoes) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    // Half a minute of play is not needed, but some frames are: the game manager and its player
    // are read next, and the distances below are measured from where the dragon stands by then.
    rt.Step(30);
    game::GameManager* hub = game::GameManager::Instance();
    ASSERT_NE(hub, nullptr);
    engine::Transform& player = *hub->Player;
    GameOptions::Current().keys.keys[static_cast<size_t>(Action::MoveForward)] = Key::I;
    // The key was written straight into the options without going through the menu, so the change
    // is handed to the running game explicitly.
    GameOptions::Current().ApplyControlsAndSound();
    // Returns how far the dragon gets with `key` held for 90 frames. The key is injected again
    // after each step to keep it held, then released, and 30 more frames let the dragon come to
    // rest, so the distance includes the run-out.
    const auto walk = [&](Key key) {
        const engine::math::Vector3 from = player.Position();
        rt->GetInput().InjectKey(key, true);
        for (int i = 0; i < 90; ++i) {
            rt.Step();
            rt->GetInput().InjectKey(key, true);
        }
        rt->GetInput().InjectKey(key, false);
        rt.Step(30);
        return glm::length(player.Position() - from);
    };
    // A small tolerance instead of zero, since the body may settle a little without any input. The
    // old key goes first, so no movement from the new one can leak into its measurement.
    EXPECT_LT(walk(Key::W), 0.2f);
    EXPECT_GT(walk(Key::I), 1.0f);
}

TEST_F(Options, EachButtonOfThePausedOptionsScreenWorksItsOwnRowKeyOrPanel) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    // Short names for the fixture's helpers, which keep the long row paths below readable.
    const auto click = [&](const std::string& path) { ClickDesktop(path); };
    const auto text = [&](const std::string& path) { return DesktopText(path); };
    const auto shown = [&](const std::string& path) { return DesktopShown(path); };
    menus->Pause();
    rt.Step();
    click("Pause/Box/Options");
    ASSERT_TRUE(shown("Options"));
    // One step back changes the row's own value and one step on brings it back.
    const std::vector<std::string> values = {"Window", "1280 x 720", "On",   "None", "100%", "100%",
                                             "100%",   "On",         "0.10", "Off",  "On",   "Auto"};
    // Each row is put back before the next one is touched, so `values` stays the expected state of
    // the whole page throughout the loop.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string row = "Options/Box/Row" + std::to_string(i);
        EXPECT_EQ(text(row + "/Value"), values[i]) << row;
        click(row + "/Less");
        EXPECT_NE(text(row + "/Value"), values[i]) << row;
        // Compares the other eleven rows while row i is still changed. A button wired to a
        // neighbour's row would pass the checks on its own row's neighbours only by luck, and
        // shows up here with both row numbers.
        for (size_t k = 0; k < values.size(); ++k)
            if (k != i)
                EXPECT_EQ(text("Options/Box/Row" + std::to_string(k) + "/Value"), values[k])
                    << row << " changed row " << k;
        click(row + "/More");
        EXPECT_EQ(text(row + "/Value"), values[i]) << row;
    }
    Presser press;
    // The runtime gets a pointer and calls Feed during Step, so the presser has to stay alive for
    // the remaining steps of the test.
    rt->AddInputDriver(&press);
    // Starts a capture: the label turns into dots and the next key pressed becomes the binding
    // instead of acting on the menu.
    click("Options/Box/KeyJump/Bind");
    EXPECT_EQ(text("Options/Box/KeyJump/Bind/Label"), "...");
    EXPECT_EQ(text("Options/Box/Message"), "Press a key (Esc cancels)");
    press.next = Key::J;
    rt.Step();
    // Both the stored binding and the label are checked, since the label is separate text that
    // could stay on the dots after the capture ends.
    EXPECT_EQ(GameOptions::Current().keys.KeyFor(Action::Jump), Key::J);
    EXPECT_EQ(text("Options/Box/KeyJump/Bind/Label"), "J");
    EXPECT_EQ(text("Options/Box/KeyRun/Bind/Label"), "LeftShift");
    click("Options/Box/ResetKeys");
    EXPECT_EQ(GameOptions::Current().keys.KeyFor(Action::Jump), Key::Space);
    EXPECT_EQ(text("Options/Box/KeyJump/Bind/Label"), "Space");
    // Back leaves just the options. The game stays paused until Resume is clicked on the pause
    // menu beneath.
    click("Options/Box/Back");
    EXPECT_FALSE(shown("Options"));
    EXPECT_TRUE(menus->IsPaused());
    click("Pause/Box/Resume");
    EXPECT_FALSE(menus->IsPaused());
    EXPECT_FALSE(shown("Pause"));
}

// On the phone layout the options are what a finger uses, a page at a time; the controls' size
// and height chosen there are saved and lay out the level's own touch buttons.
TEST_F(Options, OnThePhoneLayoutTheOptionsAreATouchPlayersAndTheControlsSizeAndHeightReachTheHud) {
    // The screen is set before the scene loads, so the menus and the level's controls are laid out
    // for it from the start.
    engine::Screen::Set(2400, 1080, 400.0f);
    // No file exists yet, so this gives the defaults; it also names the file that the menu's
    // changes are saved to, which is read back further down.
    GameOptions::Load(File());
    game::Prefs::SetInt(game::PrefKeys::Activity, 1);
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    rt.StepSeconds(4.0f);
    engine::GameObject* jump = rt.World().Find("Canvas/Controls/Jump");
    ASSERT_NE(jump, nullptr);
    // Looks the rectangle up afresh at each call, so the same lambda gives the designed area now
    // and the changed one at the end.
    const auto area = [&] { return rt->GetUi().LocateArea(*jump)->screen; };
    const engine::ui::Rect designed = area();
    engine::GameObject* menuButton = rt.World().Find("Canvas/Menu");
    ASSERT_NE(menuButton, nullptr);
    // Taken as a control sample: this button is on the same canvas but is not a touch control, so
    // it must not move when the size and height change.
    const engine::ui::Rect menuDesigned = rt->GetUi().LocateArea(*menuButton)->screen;
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    menus->Pause();
    rt.Step();
    ClickDesktop("Pause/Box/Options");
    ASSERT_TRUE(DesktopShown("Options/Touch"));
    EXPECT_FALSE(DesktopShown("Options/Box")) << "no keys, no window, no mouse";

    // Every page: five rows at most, none about the keyboard or the mouse.
    std::vector<std::string> names;
    // Walks forward through the pages and collects the visible row names in order. Next is clicked
    // after the first two pages only, so the loop ends on the third, where that button is hidden.
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(DesktopText("Options/Touch/Page"), std::to_string(page + 1) + "/3");
        EXPECT_EQ(DesktopShown("Options/Touch/Previous"), page > 0) << page;
        EXPECT_EQ(DesktopShown("Options/Touch/Next"), page < 2) << page;
        // A page need not fill its five rows; the hidden ones are skipped so that leftover text in
        // them does not get into the list.
        for (int row = 0; row < 5; ++row)
            if (DesktopShown("Options/Touch/Row" + std::to_string(row)))
                names.push_back(DesktopText("Options/Touch/Row" + std::to_string(row) + "/Name"));
        if (page < 2)
            ClickDesktop("Options/Touch/Next");
    }
    const std::vector<std::string> expected = {"Music volume",     "Effects volume",  "Sound",
                                               "Look sensitivity", "Invert camera Y", "Touch controls",
                                               "Controls size",    "Controls height", "Camera recentres",
                                               "Render scale",     "Frame cap"};
    EXPECT_EQ(names, expected);
    // Calls the menu directly, because the last page has no visible Next button to click. Going
    // one further must stay on page 3 and not wrap round to the first.
    menus->TouchPage(1);
    rt.Step();
    EXPECT_EQ(DesktopText("Options/Touch/Page"), "3/3") << "the last page is the last";

    // Size and height, on the second page: the largest size stops there.
    ClickDesktop("Options/Touch/Previous");
    ClickDesktop("Options/Touch/Row1/More");
    ClickDesktop("Options/Touch/Row1/More");
    EXPECT_EQ(DesktopText("Options/Touch/Row1/Value"), "125%");
    ClickDesktop("Options/Touch/Row2/More");
    EXPECT_EQ(DesktopText("Options/Touch/Row2/Value"), "Middle");
    // The test never calls Save itself, so finding the new values in the file shows that the menu
    // writes each change. A file that cannot be read becomes an empty string, and the searches
    // below then fail and print it.
    const std::string saved = engine::io::ReadFile(File(), 1 << 20).value_or("");
    EXPECT_NE(saved.find("\"touchControlsSize\": 1.25"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"touchControlsHeight\": \"middle\""), std::string::npos) << saved;

    // The accessibility choices come on the same panel, and Back goes back to the options.
    ClickDesktop("Options/Touch/Accessibility");
    EXPECT_EQ(DesktopText("Options/Touch/Title"), "Accessibility");
    EXPECT_EQ(DesktopText("Options/Touch/Row0/Name"), "Text size");
    // The accessibility page of the desktop layout must stay hidden; the same choices are shown in
    // the touch panel's rows.
    EXPECT_FALSE(DesktopShown("Options/Access"));
    ClickDesktop("Options/Touch/Back");
    EXPECT_EQ(DesktopText("Options/Touch/Title"), "Options");
    ClickDesktop("Options/Touch/Back");
    EXPECT_FALSE(DesktopShown("Options"));
    ClickDesktop("Pause/Box/Resume");
    rt.Step();

    // Anchored at the bottom right: 1.25 times as large, its offset from the corner scaled alike
    // and 40 canvas units higher.
    const engine::ui::Rect now = area();
    // Screen pixels per canvas unit, from the button's designed width of 140 units. The centre
    // lies 120 units in from the corner, so growing by a quarter moves it 120 * 0.25 = 30 units
    // left and 30 + 40 = 70 up. Drawn 280 pixels wide, a unit is 2 pixels and the shifts are 60
    // and 140 pixels.
    const float unit = designed.Width() / 140.0f;
    EXPECT_NEAR(now.Width(), designed.Width() * 1.25f, 0.5f);
    EXPECT_NEAR(now.Center().x, designed.Center().x - 30.0f * unit, 0.5f);
    EXPECT_NEAR(now.Center().y - designed.Center().y, (120.0f * 0.25f + 40.0f) * unit, 0.5f) << "up";
    const engine::ui::Rect menuNow = rt->GetUi().LocateArea(*menuButton)->screen;
    // Compared exactly, unlike the scaled button: nothing about this one should have been
    // recalculated.
    EXPECT_EQ(menuNow.min, menuDesigned.min) << "a button that is not a touch control stays as designed";
    EXPECT_EQ(menuNow.max, menuDesigned.max);
}

TEST_F(Options, APadButtonIsCapturedOnTheKeysPageRefusingTheMenusButtonsAndTakenOnes) {
    using engine::input::PadButton;
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    const auto text = [&](const std::string& path) { return DesktopText(path); };
    menus->Pause();
    rt.Step();
    ClickDesktop("Pause/Box/Options");
    EXPECT_EQ(text("Options/Box/KeyJump/Pad/Label"), "A");
    EXPECT_EQ(text("Options/Box/KeyClimb/Pad/Label"), "RB");
    // Walking belongs to the stick and has no button of its own, which is also why a file giving
    // MoveForward a pad button is refused.
    EXPECT_EQ(text("Options/Box/KeyMoveForward/Pad/Label"), "Stick");
    PadPresser press;
    rt->AddInputDriver(&press);
    // Returns a copy of the bindings as they are at the time of the call, so each check sees the
    // current state.
    const auto pad = [] { return GameOptions::Current().padButtons; };
    ClickDesktop("Options/Box/KeyFire/Pad");
    EXPECT_EQ(text("Options/Box/KeyFire/Pad/Label"), "...");
    // A refused button does not end the capture. The two presses after this one go to the same
    // capture without another click on the row, and the third, the right stick, is accepted.
    press.next = PadButton::DpadUp;
    rt.Step();
    EXPECT_EQ(text("Options/Box/Message"), "That button belongs to the menus");
    press.next = PadButton::X;
    rt.Step();
    EXPECT_EQ(text("Options/Box/Message"), "X already used for Run");
    EXPECT_EQ(pad().ButtonFor(Action::Fire), PadButton::B) << "nothing bound yet";
    press.next = PadButton::RightStick;
    rt.Step();
    EXPECT_EQ(pad().ButtonFor(Action::Fire), PadButton::RightStick);
    EXPECT_EQ(text("Options/Box/KeyFire/Pad/Label"), "RS");
    // Turns the options into JSON and back in memory, so the new button is known to survive
    // storage without going through the file.
    EXPECT_EQ(GameOptions::FromJson(GameOptions::Current().ToJson(), nullptr)->padButtons, pad()) << "stored";
    // Start cancels a capture and keeps the binding.
    ClickDesktop("Options/Box/KeyJump/Pad");
    press.next = PadButton::Start;
    rt.Step();
    EXPECT_EQ(text("Options/Box/KeyJump/Pad/Label"), "A");
    // The rebound button drives the action; the old one no longer does.
    rt->GetInput().InjectPadConnected(true);
    auto& controls = rt->GetTouchControls();
    // The state is read straight after the single step that feeds the press, because a button-down
    // lasts for that frame only.
    press.next = PadButton::RightStick;
    rt.Step();
    EXPECT_TRUE(controls.GetButtonDown(engine::input::TouchControls::k_Pointer0));
    ClickDesktop("Options/Box/ResetKeys");
    // Resetting the keys resets the pad buttons as well; a default-constructed set of bindings is
    // the reference.
    EXPECT_EQ(pad(), engine::input::PadBindings{});
    EXPECT_EQ(text("Options/Box/KeyFire/Pad/Label"), "B");
    // The same press as before the reset, now expected to do nothing for Fire, which is back on B.
    press.next = PadButton::RightStick;
    rt.Step();
    EXPECT_FALSE(controls.GetButtonDown(engine::input::TouchControls::k_Pointer0)) << "reset: no longer Fire";
}

TEST_F(Options, ThePauseMenuIsAPanelScreenThatConsumesTheRefreshKeyOnlyOnceOpen) {
    // Set to 0 before the level loads, so that the check after loading would notice if the closed
    // menu had already raised it.
    rt->GetPreferences().SetInt(game::PrefKeys::Refresh, 0);
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(rt->GetPreferences().GetInt(game::PrefKeys::Refresh), 0);
    menus->Pause();
    rt.Step();
    EXPECT_EQ(rt->GetPreferences().GetInt(game::PrefKeys::Refresh), 1);
    // A level started without the splash has no in-house banner object: the panel ad is skipped
    // with one info line, however often the menu opens.
    menus->Resume();
    // The menu is closed and opened a second time, so the count of one info line below covers two
    // openings, not just the first.
    rt.Step();
    menus->Pause();
    rt.Step(3);
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u) << testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Count("GoAwayAtEscapeKey: no in-house panel ad to show"), 1u);
}

TEST_F(Options, PauseStopsGameTimeAndEffectsAndResumeGivesControlBack) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    auto* controller = game::GameManager::Instance()->Controller.Get();
    Presser press;
    rt->AddInputDriver(&press);
    // Goes through the input driver instead of calling Pause, so the Escape key itself is tested,
    // in both directions.
    press.next = Key::Escape;
    rt.Step();
    ASSERT_TRUE(menus->IsPaused());
    // Compared for exact equality after 60 frames: the paused clock must not advance at all, not
    // merely run slowly.
    const double frozen = rt->GetClock().Time();
    rt.Step(60);
    EXPECT_EQ(rt->GetClock().Time(), frozen);
    EXPECT_TRUE(engine::audio::AudioSystem::EffectsPaused());
    EXPECT_FALSE(controller->CanControl);
    press.next = Key::Escape;
    rt.Step();
    EXPECT_FALSE(menus->IsPaused());
    // Game time needs some frames after resuming to move past the frozen value.
    rt.Step(10);
    EXPECT_GT(rt->GetClock().Time(), frozen);
    EXPECT_FALSE(engine::audio::AudioSystem::EffectsPaused());
    EXPECT_TRUE(controller->CanControl);
}

} // namespace

namespace {

TEST_F(Options, AGameControllerStickWalksTheDragonUnlessTheControllerIsSwitchedOff) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(30);
    engine::Transform& player = *game::GameManager::Instance()->Player;
    // A controller whose stick is held at `forward`. It reports itself connected once, on its
    // first frame, and then feeds the axis in each frame, so setting `forward` back to 0 lets the
    // stick go.
    struct Stick : engine::input::InputDriver {
        float forward = 0.0f;
        void Feed(engine::input::Input& input, engine::input::TouchControls&, double) override {
            if (!input.PadConnected())
                input.InjectPadConnected(true);
            input.InjectPadAxis(engine::input::PadAxis::LeftY, forward);
        }
    } stick;
    rt->AddInputDriver(&stick);
    // Like `walk` in the keyboard test: 90 frames of stick, 30 frames to come to rest, then the
    // distance covered.
    const auto push = [&] {
        const engine::math::Vector3 from = player.Position();
        stick.forward = 1.0f;
        rt.Step(90);
        stick.forward = 0.0f;
        rt.Step(30);
        return glm::length(player.Position() - from);
    };
    // The controller stays connected and pushes the stick in both runs; the option is the one
    // thing that differs, so it alone explains the difference in distance.
    GameOptions::Current().gamepad = false;
    GameOptions::Current().ApplyControlsAndSound();
    EXPECT_LT(push(), 0.2f);
    GameOptions::Current().gamepad = true;
    GameOptions::Current().ApplyControlsAndSound();
    EXPECT_GT(push(), 1.0f);
}

} // namespace

TEST_F(Options, AccessibilityValuesOutsideTheirRangeAreClampedAndAnOldFileKeepsTheDefaults) {
    // The file has no accessibility object at all. That is accepted, and the missing choices take
    // their defaults.
    Write(R"({"musicVolume": 0.5})");
    GameOptions::Load(File());
    EXPECT_EQ(GameOptions::Current().access, game::Accessibility{}) << "a file from before the options";
    // Four numbers outside their ranges: 5 is cut to 2, 10 raised to 60, 0.1 raised to 0.5 and -1
    // raised to 0. A number out of range is corrected, whereas a value of the wrong type makes the
    // whole file unusable.
    Write(R"({"accessibility": {"textScale": 5, "fieldOfView": 10, "gameSpeed": 0.1, "cameraShake": -1}})");
    GameOptions::Load(File());
    const game::Accessibility& a = GameOptions::Current().access;
    EXPECT_FLOAT_EQ(a.textScale, 2.0f);
    EXPECT_FLOAT_EQ(a.fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(a.gameSpeed, 0.5f);
    EXPECT_FLOAT_EQ(a.shake, 0.0f);
}

TEST_F(Options, EachRowOfTheAccessibilityPageChangesItsOwnChoiceWhichIsSavedAndApplied) {
    // Also names the file that the page's changes are saved to; it is loaded again near the end of
    // the test.
    GameOptions::Load(File());
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    const auto click = [&](const std::string& path) { ClickDesktop(path); };
    const auto text = [&](const std::string& path) { return DesktopText(path); };
    const auto shown = [&](const std::string& path) { return DesktopShown(path); };
    menus->Pause();
    rt.Step();
    click("Pause/Box/Options");
    click("Options/Box/Accessibility");
    ASSERT_TRUE(shown("Options/Access"));
    using A = game::Accessibility;
    // One row of the page: its text before and after a click on More, and a test for the one field
    // that click must change.
    struct Row {
        std::string shown;     ///< as it starts (the defaults)
        std::string afterMore; ///< one step on
        std::function<bool(const A&)> changed;
    };
    const std::vector<Row> rows = {
        {"100%", "125%", [](const A& a) { return a.textScale == 1.25f; }},
        {"Standard", "Deuteranopia", [](const A& a) { return a.palette == A::Palette::Deuteranopia; }},
        {"Off", "On", [](const A& a) { return a.highContrast; }},
        {"Normal", "Fast", [](const A& a) { return a.typing == A::TypingSpeed::Fast; }},
        {"Off", "On", [](const A& a) { return a.autoAdvance; }},
        {"Full", "Off", [](const A& a) { return a.shake == 0.0f; }},
        {"On", "Off", [](const A& a) { return !a.dashOverlay; }},
        {"60\u00b0", "65\u00b0", [](const A& a) { return a.fieldOfView == 65.0f; }},
        {"100%", "100%", [](const A& a) { return a.gameSpeed == 1.0f; }}, // at the top already
        {"Standard", "Relaxed", [](const A& a) { return a.assist == A::Assist::Relaxed; }},
        {"Off", "On", [](const A& a) { return a.simpleControls; }},
        {"Toggle", "Hold", [](const A& a) { return a.holdRun; }},
        {"Press", "Hold", [](const A& a) { return a.fire == A::FireMode::Hold; }},
        {"Off", "On", [](const A& a) { return a.aimAssist; }},
    };
    // The position in `rows` is the row number on the page, so the order of the table must follow
    // the order of the screen.
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string row = "Options/Access/Box/Row" + std::to_string(i);
        EXPECT_EQ(text(row + "/Value"), rows[i].shown) << row;
        click(row + "/More");
        EXPECT_EQ(text(row + "/Value"), rows[i].afterMore) << row;
        EXPECT_TRUE(rows[i].changed(GameOptions::Current().access)) << row;
        // Asked twice with the same test: once of the stored options and once of the values the
        // game runs with, since a change could reach one and not the other.
        EXPECT_TRUE(rows[i].changed(A::Current())) << row << ": applied";
        click(row + "/Less");
        // Game speed starts at its top, so More leaves it at 100% and the Less above brings it
        // down to 90%. This extra More returns it to 100%; in the other rows Less has already
        // undone the change.
        if (rows[i].shown == rows[i].afterMore) // a value already at its top steps down from there
            click(row + "/More");
        // Compares the complete set of choices with the defaults, so a row that also altered a
        // neighbour's value is caught here.
        EXPECT_EQ(GameOptions::Current().access, A{}) << row << ": one step back restores the default";
    }
    // The rows are all back at their defaults, so a step down from 100% gives 0.9. This and the
    // two clicks below are left in place on purpose, to be looked for in the running game and in
    // the file.
    click("Options/Access/Box/Row8/Less");
    EXPECT_FLOAT_EQ(A::Current().gameSpeed, 0.9f);
    click("Options/Access/Box/Row0/More");
    EXPECT_FLOAT_EQ(engine::ui::TextScale(), 1.25f) << "the text scale reaches the interface";
    click("Options/Access/Box/Row7/More");
    auto* orbit = rt.World().FindObjectOfType<engine::rig::FreeLookCamera>(true);
    ASSERT_NE(orbit, nullptr);
    EXPECT_FLOAT_EQ(orbit->lens.fieldOfView, 65.0f) << "the field of view reaches the following camera";
    // Clears the values in memory, so the ones checked next can come just from the file.
    GameOptions::Load({});
    GameOptions::Load(File());
    EXPECT_FLOAT_EQ(GameOptions::Current().access.gameSpeed, 0.9f) << "saved on every change";
    EXPECT_FLOAT_EQ(GameOptions::Current().access.textScale, 1.25f);

    click("Options/Access/Box/Features");
    EXPECT_NE(text("Options/Access/Features/Box/List").find("Text size"), std::string::npos);
    // Each Back closes one level: first the feature list, then the accessibility page, and the
    // options remain.
    menus->Back();
    rt.Step();
    EXPECT_FALSE(shown("Options/Access/Features"));
    EXPECT_TRUE(shown("Options/Access"));
    menus->Back();
    rt.Step();
    EXPECT_FALSE(shown("Options/Access"));
    EXPECT_TRUE(shown("Options"));
}

TEST_F(Options, ThePauseMenusHelpNamesTheControlsOfTheDeviceInUseAndWhatTheLevelWants) {
    using Device = engine::input::InputDevice;
    // HelpText receives the device and the bindings as arguments, so this part needs no level and
    // leaves the live options alone.
    engine::input::KeyBindings keys;
    keys.keys[static_cast<size_t>(Action::Jump)] = Key::J;
    const std::string keyboard = game::DesktopMenus::HelpText(3, Device::KeyboardMouse, keys);
    EXPECT_NE(keyboard.find("J: jump"), std::string::npos) << keyboard;
    EXPECT_NE(keyboard.find("Fire Practice"), std::string::npos) << keyboard;
    const std::string pad = game::DesktopMenus::HelpText(2, Device::Gamepad, keys);
    EXPECT_NE(pad.find("A: jump"), std::string::npos) << pad;
    // The first pad text was made without pad bindings and names the default button A. With Jump
    // moved, the new name must appear and the old one must be gone, so the text cannot simply list
    // both.
    engine::input::PadBindings rebound;
    rebound.buttons[static_cast<size_t>(Action::Jump)] = engine::input::PadButton::LeftStick;
    const std::string reboundPad = game::DesktopMenus::HelpText(2, Device::Gamepad, keys, rebound);
    EXPECT_NE(reboundPad.find("LS: jump"), std::string::npos) << reboundPad;
    EXPECT_EQ(reboundPad.find("A: jump"), std::string::npos) << reboundPad;
    EXPECT_NE(pad.find("Catch of the Day"), std::string::npos) << pad;
    EXPECT_NE(game::DesktopMenus::HelpText(0, Device::Touch, keys).find("Left stick: move"),
              std::string::npos);
    EXPECT_NE(game::DesktopMenus::HelpText(-1, Device::Touch, keys).find("Explore the island"),
              std::string::npos)
        << "no level";

    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(10);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    menus->Pause();
    rt.Step();
    // From here on the help is opened in a running game, where the text comes from the live
    // default bindings instead of the ones made above.
    engine::GameObject* help = rt.World().Find("Desktop/Pause/Box/Help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(rt->GetUi().Click(*help->GetComponent<engine::ui::Button>()));
    rt.Step();
    engine::GameObject* panel = rt.World().Find("Desktop/Pause/HelpPanel");
    // The && keeps a missing panel from being dereferenced, and the fatal assertion protects the
    // later use of `panel`.
    ASSERT_TRUE(panel && panel->ActiveInHierarchy());
    EXPECT_NE(rt.World()
                  .Find("Desktop/Pause/HelpPanel/Box/Text")
                  ->GetComponent<engine::ui::Text>()
                  ->text.find("W A S D: move"),
              std::string::npos);
    EXPECT_NE(rt.World()
                  .Find("Desktop/Pause/HelpPanel/Box/Text")
                  ->GetComponent<engine::ui::Text>()
                  ->text.find("Explore the island"),
              std::string::npos)
        << "free roaming has no level";
    // The first Back closes just the help panel and leaves the game paused.
    menus->Back();
    rt.Step();
    EXPECT_FALSE(panel->ActiveInHierarchy());
    EXPECT_TRUE(menus->IsPaused()) << "Escape closes the help, then the pause menu";
}

TEST_F(Options, TheKeyStripNamesEachKeyOnceAndHidesOnThePauseMenu) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.StepSeconds(3.0f);
    auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
    ASSERT_NE(menus, nullptr);
    // True when `part` occurs exactly once: it is found, and the first match from the front is
    // also the first from the back. With two occurrences the positions differ.
    const auto once = [](const std::string& strip, const std::string& part) {
        return strip.find(part) != std::string::npos && strip.find(part) == strip.rfind(part);
    };
    ASSERT_TRUE(DesktopShown("Hints"));
    EXPECT_TRUE(once(DesktopText("Hints/Text"), "Space jump")) << DesktopText("Hints/Text");
    // A mini-game's own Jump button names the key first; the walking keys then leave it out.
    game::UIManager* ui = game::UIManager::Instance();
    ASSERT_TRUE(ui && ui->JumpBtn);
    engine::GameObject& jump = ui->JumpBtn->GetGameObject();
    // Activating the button alone would not show it, since an inactive parent hides its children.
    // The loop climbs to the root and switches on each object on the way.
    for (engine::Transform* t = &jump.GetTransform(); t; t = t->Parent())
        t->GetGameObject().SetActive(true);
    rt.Step();
    const std::string strip = DesktopText("Hints/Text");
    EXPECT_TRUE(once(strip, "Space jump")) << strip;
    // The button's own hint comes before the walking keys, and together with the check above this
    // shows that those keys no longer repeat the jump.
    EXPECT_LT(strip.find("Space jump"), strip.find("move")) << strip;
    menus->Pause();
    rt.Step();
    EXPECT_FALSE(DesktopShown("Hints"));
}
