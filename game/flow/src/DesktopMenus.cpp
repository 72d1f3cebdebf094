/*
 * Runs the menus around play: pause, options, accessibility, help, key binding, quitting and the
 * strip of control hints. OnFirstFrame finds the panels and builds tables of rows, each with a
 * function that reads a setting and one that steps it; the full screen and the touch panel share
 * those functions. A change then goes through OptionsChanged, which saves, applies and redraws.
 * OnFrame routes input in a fixed order, with a running key capture ahead of pause and Back, and
 * Back closes one layer at a time. Pause and Resume must stay paired, since Resume restores what
 * Pause stored.
 */
#include "game/flow/DesktopMenus.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/HubServices.h"
#include "game/core/PrefKeys.h"
#include "game/flow/AudioManager.h"
#include "game/flow/GameOptions.h"
#include "game/flow/LevelSelection.h"
#include "game/flow/SceneDataHandler.h"
#include "game/flow/UIManager.h"
#include "game/flow/UiStrings.h"
#include "game/missions/Dialogue.h"
#include "game/player/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace game {

namespace {

using engine::GameObject;
using engine::ui::Button;
using engine::ui::Text;
using Key = engine::input::Key;
using PadButton = engine::input::PadButton;

void ButtonClick() {
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
}

// Null means either that the path leads nowhere or that the object there has no T, so callers test
// the result before using it.
template <class T> T* Part(GameObject& root, std::string_view path) {
    engine::Transform* t = root.GetTransform().Find(path);
    return t ? t->GetGameObject().GetComponent<T>() : nullptr;
}

GameObject* Panel(GameObject& root, std::string_view path) {
    engine::Transform* t = root.GetTransform().Find(path);
    return t ? &t->GetGameObject() : nullptr;
}

// Rounds to the nearest whole percent, so a float that lies a hair under its intended value still
// reads correctly: 0.75 gives "75%".
std::string Percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%";
}

// Steps through a list and wraps at both ends. Adding n before the second remainder keeps the
// index from going negative: in {0, 30, 60, 120, 144}, one step back from 0 gives (-1 % 5 + 5) % 5
// = 4, which is 144. A value not in the list counts as the first entry, so 90 stepped forward
// gives 30. The list must not be empty, because n is the divisor.
template <class T> T Cycle(const std::vector<T>& choices, const T& now, int step) {
    auto it = std::find(choices.begin(), choices.end(), now);
    const int n = static_cast<int>(choices.size());
    const int at = it == choices.end() ? 0 : static_cast<int>(it - choices.begin());
    return choices[static_cast<size_t>(((at + step) % n + n) % n)];
}

bool EscapePressed(const engine::input::Input& input) {
    return input.GetKeyDown(Key::Escape) || input.GetPadButtonDown(PadButton::B);
}

/// A panel in front with its own Close button (an offer, an ad): what Escape and B close first.
Button* CloseButton() {
    // Buttons are matched by the object name "Close" among those the interface reports as
    // reachable, so renaming such an object takes it out of reach of Escape and B.
    if (auto* ui = engine::ui::UiSystem::Current())
        for (const auto& placed : ui->ReachableButtons())
            if (placed.button->GetGameObject().GetName() == "Close")
                return placed.button;
    return nullptr;
}

// A missing hub or controller counts as no control, so callers that get true may use the
// GameManager instance without testing it again.
bool PlayerInControl() {
    GameManager* hub = GameManager::Instance();
    PlayerInput* controller = hub ? hub->Controller.Get() : nullptr;
    return controller && controller->CanControl;
}

// The fireball game is armed: its fire HUD shows and its Start button no longer does.
bool FireballArmed() {
    const UIManager* ui = UIManager::Instance();
    // Where no Start button is assigned, a visible fire HUD is enough to count as armed.
    const auto* start = ui ? ui->StartGame.Get() : nullptr;
    return ui && ui->FireUIHolder && ui->FireUIHolder->ActiveInHierarchy() &&
           !(start && start->GetGameObject().ActiveInHierarchy());
}

} // namespace

// Registers the screen choice and the operations under fixed strings. Those strings, not the C++
// names, are what anything that looks them up by name depends on, so renaming one breaks that
// link.
void DesktopMenus::Bind(engine::TypeBuilder<DesktopMenus>& t) {
    engine::EnumNames<Screen>::Set("DesktopMenus.Screen", {{"Splash", Screen::Splash},
                                                           {"MainMenu", Screen::MainMenu},
                                                           {"LevelPage", Screen::LevelPage},
                                                           {"Level", Screen::Level}});
    t.Field("screen", &DesktopMenus::screen)
        .Operation("Pause", &DesktopMenus::Pause)
        .Operation("Resume", &DesktopMenus::Resume)
        .Operation("RestartLevel", &DesktopMenus::RestartLevel)
        .Operation("MainMenu", &DesktopMenus::MainMenu)
        .Operation("Quit", &DesktopMenus::Quit)
        .Operation("AskQuit", &DesktopMenus::AskQuit)
        .Operation("CancelQuit", &DesktopMenus::CancelQuit)
        .Operation("OpenOptions", &DesktopMenus::OpenOptions)
        .Operation("CloseOptions", &DesktopMenus::CloseOptions)
        .Operation("OptionLess", &DesktopMenus::OptionLess)
        .Operation("OptionMore", &DesktopMenus::OptionMore)
        .Operation("OpenAccess", &DesktopMenus::OpenAccess)
        .Operation("CloseAccess", &DesktopMenus::CloseAccess)
        .Operation("AccessLess", &DesktopMenus::AccessLess)
        .Operation("AccessMore", &DesktopMenus::AccessMore)
        .Operation("OpenFeatures", &DesktopMenus::OpenFeatures)
        .Operation("CloseFeatures", &DesktopMenus::CloseFeatures)
        .Operation("OpenHelp", &DesktopMenus::OpenHelp)
        .Operation("CloseHelp", &DesktopMenus::CloseHelp)
        .Operation("TouchLess", &DesktopMenus::TouchLess)
        .Operation("TouchMore", &DesktopMenus::TouchMore)
        .Operation("TouchPage", &DesktopMenus::TouchPage)
        .Operation("BindKey", &DesktopMenus::BindKey)
        .Operation("BindPad", &DesktopMenus::BindPad)
        .Operation("ResetKeys", &DesktopMenus::ResetKeys)
        .Operation("Back", &DesktopMenus::Back);
}

// One behaviour serves the splash, the main menu, the level page and the levels, so a missing
// panel is normal and is tested for wherever it is used. Only a level without a pause panel is
// reported, because Pause does nothing without it.
void DesktopMenus::OnFirstFrame() {
    GameObject& self = GetGameObject();
    m_quitPanel = Panel(self, "QuitConfirm");
    m_pausePanel = Panel(self, "Pause");
    m_optionsPanel = Panel(self, "Options");
    m_hints = Part<Text>(self, "Hints/Text");
    // Restarting needs the scene table, so the button is disabled without one. RestartLevel tests
    // the same condition again.
    if (Button* restart = Part<Button>(self, "Pause/Box/Restart"))
        restart->interactable = UIManager::Instance() && UIManager::Instance()->dataHandler;
    if (screen == Screen::Level && !m_pausePanel)
        engine::io::LogError("DesktopMenus: a level's menus have no \"Pause\" panel");
    m_helpPanel = Panel(self, "Pause/HelpPanel");
    // The rows of the options and accessibility pages are filled here, and the touch panel later
    // borrows their functions. When that panel is absent or incomplete, m_touchBound does not
    // become true and OpenOptions keeps to the full screen.
    if (m_optionsPanel)
        BindOptions(*m_optionsPanel);
    if (m_optionsPanel)
        if (GameObject* page = Panel(*m_optionsPanel, "Access"))
            BindAccess(*page);
    if (m_optionsPanel)
        if (GameObject* touch = Panel(*m_optionsPanel, "Touch"))
            m_touchBound = m_touchPage.Bind(*touch);
    // The scene's following cameras come with the designed lens.
    if (screen == Screen::Level)
        GameOptions::Current().ApplyFieldOfView();
}

// Builds the accessibility rows. A row's position in the table is also its number in the
// "Box/RowN" path and the number AccessLess and AccessMore receive, so a row inserted in the
// middle shifts all that follow. The functions hold a reference to the shared options rather than
// a copy, so each read shows the current value and each step changes it directly.
void DesktopMenus::BindAccess(GameObject& page) {
    using A = Accessibility;
    GameOptions& o = GameOptions::Current();
    A& a = o.access;
    const auto onOff = [](bool v) { return UiString(v ? "on" : "off"); };
    // Steps that stop at the ends, for values with a size.
    const auto stepped = [](float& value, float step, float low, float high, int s) {
        // Counts in whole steps and then scales back, so repeated steps stay on the grid. With a
        // step of 0.25 and a range of 1 to 2, 1.0 stepped up gives round(4 + 1) * 0.25 = 1.25, an
        // odd 1.1 also gives round(4.4 + 1) * 0.25 = 1.25, and 2.0 stays at 2.0 through the clamp.
        value = std::clamp(std::round(value / step + static_cast<float>(s)) * step, low, high);
    };
    m_accessPage = &page;
    m_featuresPanel = Panel(page, "Features");
    if (Text* list = Part<Text>(page, "Features/Box/List"))
        list->text = UiString("access_features");
    // In the order of the page's rows, Row0 first.
    m_accessRows = {
        {[&a] { return Percent(a.textScale); },
         [&a, stepped](int s) { stepped(a.textScale, 0.25f, 1.0f, 2.0f, s); },
         {}},
        {[&a] {
             return UiString(a.palette == A::Palette::Deuteranopia ? "deuteranopia"
                             : a.palette == A::Palette::Protanopia ? "protanopia"
                             : a.palette == A::Palette::Tritanopia ? "tritanopia"
                                                                   : "standard");
         },
         [&a](int s) {
             a.palette = Cycle({A::Palette::Standard, A::Palette::Deuteranopia, A::Palette::Protanopia,
                                A::Palette::Tritanopia},
                               a.palette, s);
         },
         {}},
        {[&a, onOff] { return onOff(a.highContrast); }, [&a](int) { a.highContrast = !a.highContrast; }, {}},
        {[&a] {
             return UiString(a.typing == A::TypingSpeed::Slow      ? "slow"
                             : a.typing == A::TypingSpeed::Fast    ? "fast"
                             : a.typing == A::TypingSpeed::Instant ? "instant"
                                                                   : "normal");
         },
         [&a](int s) {
             a.typing = Cycle({A::TypingSpeed::Slow, A::TypingSpeed::Normal, A::TypingSpeed::Fast,
                               A::TypingSpeed::Instant},
                              a.typing, s);
         },
         {}},
        {[&a, onOff] { return onOff(a.autoAdvance); }, [&a](int) { a.autoAdvance = !a.autoAdvance; }, {}},
        {[&a] {
             // The label goes by range while the step goes by exact value, so a stored 0.3 reads
             // as reduced although the arrows never produce it.
             return UiString(a.shake <= 0.0f ? "off" : a.shake < 1.0f ? "reduced" : "full");
         },
         [&a](int s) {
             // A strength outside these three counts as the first: 0.3 stepped up gives 0.5, and
             // stepped down wraps round to 1.0.
             a.shake = Cycle({0.0f, 0.5f, 1.0f}, a.shake, s);
         },
         {}},
        {[&a, onOff] { return onOff(a.dashOverlay); }, [&a](int) { a.dashOverlay = !a.dashOverlay; }, {}},
        {[&a] { return std::to_string(static_cast<int>(std::lround(a.fieldOfView))) + "\u00b0"; },
         [&a, stepped](int s) { stepped(a.fieldOfView, 5.0f, A::k_MinFieldOfView, A::k_MaxFieldOfView, s); },
         {}},
        {[&a] { return Percent(a.gameSpeed); },
         [&a, stepped](int s) { stepped(a.gameSpeed, 0.1f, A::k_MinGameSpeed, 1.0f, s); },
         {}},
        {[&a] { return UiString(a.assist == A::Assist::Relaxed ? "relaxed" : "standard"); },
         [&a](int s) {
             a.assist = Cycle({A::Assist::Standard, A::Assist::Relaxed}, a.assist, s);
         },
         {}},
        {[&a, onOff] { return onOff(a.simpleControls); },
         [&a](int) { a.simpleControls = !a.simpleControls; },
         {}},
        {[&a] { return UiString(a.holdRun ? "hold" : "toggle"); }, [&a](int) { a.holdRun = !a.holdRun; }, {}},
        {[&a] {
             return UiString(a.fire == A::FireMode::Hold     ? "hold"
                             : a.fire == A::FireMode::Toggle ? "toggle"
                                                             : "press");
         },
         [&a](int s) {
             a.fire = Cycle({A::FireMode::Press, A::FireMode::Hold, A::FireMode::Toggle}, a.fire, s);
         },
         {}},
        {[&a, onOff] { return onOff(a.aimAssist); }, [&a](int) { a.aimAssist = !a.aimAssist; }, {}},
    };
    for (size_t i = 0; i < m_accessRows.size(); ++i) {
        // A missing text is logged but the row stays in the table. Its step still works, and the
        // touch panel can still show it, because that panel uses only the row's functions and its
        // caption.
        m_accessRows[i].shown = Part<Text>(page, "Box/Row" + std::to_string(i) + "/Value");
        if (!m_accessRows[i].shown)
            engine::io::LogError("DesktopMenus: the accessibility page has no Box/Row" + std::to_string(i) +
                                 "/Value");
    }
    // Fills the texts just found with the current values, so the page does not open on whatever
    // the scene had written there.
    RefreshOptions();
}

// On the touch panel the accessibility choices replace the rows in place; otherwise they have a
// page of their own, which is refreshed before it is shown so that no old value appears.
void DesktopMenus::OpenAccess() {
    if (TouchOptionsShown()) {
        ButtonClick();
        ShowTouchAccess();
        return;
    }
    if (GameObject* page = m_accessPage.Get()) {
        ButtonClick();
        RefreshOptions();
        page->SetActive(true);
    }
}

// Closes the feature list first, or it would still be open the next time the page is shown. No
// click is played here for the page itself; Back adds its own.
void DesktopMenus::CloseAccess() {
    if (GameObject* page = m_accessPage.Get()) {
        CloseFeatures();
        page->SetActive(false);
    }
}

// A row number outside the table is ignored. On and off rows disregard the direction, so for them
// less and more both flip the value.
void DesktopMenus::AccessLess(int row) {
    if (row >= 0 && static_cast<size_t>(row) < m_accessRows.size()) {
        m_accessRows[static_cast<size_t>(row)].step(-1);
        OptionsChanged();
    }
}

void DesktopMenus::AccessMore(int row) {
    if (row >= 0 && static_cast<size_t>(row) < m_accessRows.size()) {
        m_accessRows[static_cast<size_t>(row)].step(1);
        OptionsChanged();
    }
}

void DesktopMenus::OpenFeatures() {
    if (GameObject* panel = m_featuresPanel.Get()) {
        ButtonClick();
        panel->SetActive(true);
    }
}

// Does nothing when the list is already closed, which lets CloseAccess call it every time without
// an extra click sound.
void DesktopMenus::CloseFeatures() {
    if (GameObject* panel = m_featuresPanel.Get(); panel && panel->ActiveSelf()) {
        panel->SetActive(false);
        ButtonClick();
    }
}

void DesktopMenus::OpenHelp() {
    GameObject* panel = m_helpPanel.Get();
    if (!panel)
        return;
    ButtonClick();
    // The text is composed once, on opening, for the device used last and the bindings in force at
    // that moment. Without an input system it falls back to keyboard and mouse.
    const engine::input::Input* input = engine::input::Input::Current();
    const auto device = input ? input->LastDevice() : engine::input::InputDevice::KeyboardMouse;
    if (Text* text = Part<Text>(*panel, "Box/Text"))
        // Free roaming has no scene table and no level: its help names no level's goal.
        text->text = HelpText(SceneDataHandler::Instance() ? Prefs::GetInt(PrefKeys::Activity) : -1, device,
                              GameOptions::Current().keys, GameOptions::Current().padButtons);
    panel->SetActive(true);
}

// Silent when the help is not open, so the click sounds only for a real close.
void DesktopMenus::CloseHelp() {
    if (GameObject* panel = m_helpPanel.Get(); panel && panel->ActiveSelf()) {
        panel->SetActive(false);
        ButtonClick();
    }
}

// Sticks, shoulders and the D-pad get short labels, and the other buttons keep the engine's name.
// The binding rows, the help and the hint strip all take their labels from here, so a button reads
// the same in each of them.
std::string_view DesktopMenus::PadLabel(engine::input::PadButton button) {
    using B = engine::input::PadButton;
    switch (button) {
    case B::LeftStick:
        return "LS";
    case B::RightStick:
        return "RS";
    case B::LeftShoulder:
        return "LB";
    case B::RightShoulder:
        return "RB";
    case B::DpadUp:
        return "D-pad up";
    case B::DpadDown:
        return "D-pad down";
    case B::DpadLeft:
        return "D-pad left";
    case B::DpadRight:
        return "D-pad right";
    default:
        return engine::input::PadButtonName(button);
    }
}

// Works from its arguments and the string table alone, so it needs no scene or live input. The
// controls for the device come first, then a blank line, then the goal of the level.
std::string DesktopMenus::HelpText(int activity, engine::input::InputDevice device,
                                   const engine::input::KeyBindings& keys,
                                   const engine::input::PadBindings& pad) {
    using A = engine::input::Action;
    using Device = engine::input::InputDevice;
    const auto key = [&keys](A action) { return std::string(engine::input::KeyName(keys.KeyFor(action))); };
    const auto button = [&pad](A action) {
        // An action may have no pad button; it then shows as "-" instead of an empty gap.
        const auto b = pad.ButtonFor(action);
        return b ? std::string(PadLabel(*b)) : std::string("-");
    };
    std::string controls;
    switch (device) {
    case Device::Gamepad:
        controls = UiString("help_pad_move") + "    " + button(A::Jump) + ": " + UiString("hint_jump") +
                   "    " + button(A::Run) + ": " + UiString("hint_run") + "    " + button(A::Fly) + ": " +
                   UiString("help_fly") + "\n" + button(A::Fire) + " " + UiString("help_pad_fire") + "    " +
                   button(A::Climb) + ": " + UiString("hint_climb") + "    " + button(A::Descend) + ": " +
                   UiString("hint_descend") + "    Start: " + UiString("hint_pause");
        break;
    case Device::Touch:
        controls = UiString("help_touch");
        break;
    case Device::KeyboardMouse:
        controls = key(A::MoveForward) + " " + key(A::MoveLeft) + " " + key(A::MoveBack) + " " +
                   key(A::MoveRight) + ": " + UiString("hint_move") + "    " + key(A::Run) + ": " +
                   UiString("hint_run") + "    " + key(A::Jump) + ": " + UiString("hint_jump") + "    " +
                   key(A::Fly) + ": " + UiString("hint_fly") + "\n" + UiString("help_keys");
        break;
    }
    const std::string level = "help_level_" + std::to_string(activity);
    // An unknown key reads as itself, and that is the test for a missing entry. If "help_level_-1"
    // has no text of its own, UiString hands the key back, the two compare equal and the general
    // "help_level" text is used.
    return controls + "\n\n" + UiString(level == UiString(level) ? "help_level" : level);
}

// Builds the main option rows and finds the binding labels. As on the accessibility page, the
// position in the table is the row number. ShowTouchOptions also picks rows from here by number,
// for instance 5 for the music volume, so reordering this table means changing that list as well.
void DesktopMenus::BindOptions(GameObject& panel) {
    using Mode = engine::DisplaySettings::Mode;
    GameOptions& o = GameOptions::Current();
    const auto onOff = [](bool v) { return UiString(v ? "on" : "off"); };
    // In the order of the screen's rows, Row0 first.
    m_rows = {
        {[&o] {
             return UiString(o.display.mode == Mode::Fullscreen   ? "fullscreen"
                             : o.display.mode == Mode::Borderless ? "borderless"
                                                                  : "window");
         },
         [&o](int s) {
             o.display.mode = Cycle({Mode::Window, Mode::Fullscreen, Mode::Borderless}, o.display.mode, s);
         },
         {}},
        {[&o] { return std::to_string(o.display.width) + " x " + std::to_string(o.display.height); },
         [&o](int s) {
             // The sizes come from the display. A fixed list takes over when it reports none,
             // because Cycle cannot work on an empty list. A current size that is not listed
             // counts as the first entry.
             std::vector<std::pair<int, int>> modes = engine::Screen::Modes();
             if (modes.empty())
                 modes = {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
             const auto next = Cycle(modes, std::pair{o.display.width, o.display.height}, s);
             o.display.width = next.first;
             o.display.height = next.second;
         },
         {}},
        {[&o, onOff] { return onOff(o.display.vsync); },
         [&o](int) { o.display.vsync = !o.display.vsync; },
         {}},
        {[&o] { return o.display.frameCap == 0 ? UiString("no_cap") : std::to_string(o.display.frameCap); },
         [&o](int s) {
             // 0 means no cap and is part of the cycle, so one step on from 144 returns to it.
             o.display.frameCap = Cycle({0, 30, 60, 120, 144}, o.display.frameCap, s);
         },
         {}},
        {[&o] { return Percent(o.display.renderScale); },
         [&o](int s) {
             o.display.renderScale = Cycle({0.5f, 0.75f, 1.0f}, o.display.renderScale, s);
         },
         {}},
        {[&o] { return Percent(o.musicVolume); },
         [&o](int s) {
             // Steps in tenths: 0.7 becomes round(7 + 1) / 10 = 0.8, and 1.0 stays at 1.0 through
             // the clamp. Rounding to whole tenths each time keeps small float errors from adding
             // up over many presses.
             o.musicVolume = std::clamp(std::round(o.musicVolume * 10.0f + s) / 10.0f, 0.0f, 1.0f);
         },
         {}},
        {[&o] { return Percent(o.effectsVolume); },
         [&o](int s) {
             o.effectsVolume = std::clamp(std::round(o.effectsVolume * 10.0f + s) / 10.0f, 0.0f, 1.0f);
         },
         {}},
        {[&o, onOff] { return onOff(o.soundOn); }, [&o](int) { o.soundOn = !o.soundOn; }, {}},
        {[&o] {
             char text[16];
             std::snprintf(text, sizeof text, "%.2f", o.mouseSensitivity);
             return std::string(text);
         },
         [&o](int s) {
             // Steps in fiftieths, that is 0.02 at a time: 0.10 becomes round(5 + 1) / 50 = 0.12.
             // The value text therefore needs two decimals to show each step.
             o.mouseSensitivity = std::clamp(std::round(o.mouseSensitivity * 50.0f + s) / 50.0f,
                                             GameOptions::k_MinSensitivity, GameOptions::k_MaxSensitivity);
         },
         {}},
        {[&o, onOff] { return onOff(o.invertY); }, [&o](int) { o.invertY = !o.invertY; }, {}},
        {[&o, onOff] { return onOff(o.gamepad); }, [&o](int) { o.gamepad = !o.gamepad; }, {}},
        {[&o] {
             return UiString(o.touchControls == GameOptions::TouchMode::On    ? "on"
                             : o.touchControls == GameOptions::TouchMode::Off ? "off"
                                                                              : "auto");
         },
         [&o](int s) {
             using T = GameOptions::TouchMode;
             o.touchControls = Cycle({T::Auto, T::On, T::Off}, o.touchControls, s);
         },
         {}},
        {[&o, onOff] { return onOff(o.mouseLookWithoutButton); },
         [&o](int) { o.mouseLookWithoutButton = !o.mouseLookWithoutButton; },
         {}},
        {[&o, onOff] { return onOff(o.cameraRecentre); },
         [&o](int) { o.cameraRecentre = !o.cameraRecentre; },
         {}},
    };
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].shown = Part<Text>(panel, "Box/Row" + std::to_string(i) + "/Value");
        // As on the accessibility page, a row without its text is reported but goes on working.
        if (!m_rows[i].shown)
            engine::io::LogError("DesktopMenus: the options screen has no Box/Row" + std::to_string(i) +
                                 "/Value");
    }
    // Label i belongs to action i. A label that is not found is still added, as null, because
    // skipping it would shift all later labels onto the wrong actions.
    m_keyLabels.clear();
    for (size_t i = 0; i < engine::input::k_ActionCount; ++i) {
        const std::string path =
            "Box/Key" + std::string(engine::input::ActionName(static_cast<engine::input::Action>(i))) +
            "/Bind/Label";
        m_keyLabels.emplace_back(Part<Text>(panel, path));
        if (!m_keyLabels.back())
            engine::io::LogError("DesktopMenus: the options screen has no " + path);
    }
    m_padLabels.clear();
    for (size_t i = 0; i < engine::input::k_ActionCount; ++i) {
        const auto action = static_cast<engine::input::Action>(i);
        const std::string path = "Box/Key" + std::string(engine::input::ActionName(action)) + "/Pad/Label";
        // Actions that cannot have a pad button hold their place with null and raise no error,
        // since no label is expected for them.
        m_padLabels.emplace_back(engine::input::PadBindings::Bindable(action) ? Part<Text>(panel, path)
                                                                              : nullptr);
        if (engine::input::PadBindings::Bindable(action) && !m_padLabels.back())
            engine::io::LogError("DesktopMenus: the options screen has no " + path);
    }
    m_optionsMessage = Part<Text>(panel, "Box/Message");
    RefreshOptions();
}

void DesktopMenus::OptionLess(int row) {
    StepOption(row, -1);
}

void DesktopMenus::OptionMore(int row) {
    StepOption(row, 1);
}

// Both arrows of the full screen end here. The row is checked before the step, so a wrong number
// neither changes nor saves anything.
void DesktopMenus::StepOption(int row, int step) {
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    m_rows[static_cast<size_t>(row)].step(step);
    OptionsChanged();
}

// Starts listening for a key; CaptureKey does the rest on later frames. Asking for another action
// while one is waiting simply replaces it, as there is a single capture for keys and pad together.
void DesktopMenus::BindKey(int action) {
    if (action < 0 || static_cast<size_t>(action) >= engine::input::k_ActionCount)
        return;
    m_capturing = action;
    m_capturingPad = false;
    // The frame is remembered because the press that clicked this button may be a key itself.
    // CaptureKey skips this frame, so Return, for example, is not bound at once by the click that
    // began the capture.
    m_captureFrame = engine::Time::FrameCount();
    SetMessage(UiString("press_key"));
    RefreshOptions();
}

// Like BindKey, but only for actions that may have a pad button, and it leaves a pad capture
// already waiting on the same action undisturbed.
void DesktopMenus::BindPad(int action) {
    if (action < 0 || static_cast<size_t>(action) >= engine::input::k_ActionCount ||
        !engine::input::PadBindings::Bindable(static_cast<engine::input::Action>(action)))
        return;
    // The pad's A clicks the focused button: pressed to be bound to this very action, it must
    // not start the capture over.
    if (m_capturing == action && m_capturingPad)
        return;
    m_capturing = action;
    m_capturingPad = true;
    m_captureFrame = engine::Time::FrameCount();
    SetMessage(UiString("press_pad"));
    RefreshOptions();
}

// Freshly constructed bindings carry the defaults. The capture is dropped before OptionsChanged
// redraws the labels, so none is left showing "...".
void DesktopMenus::ResetKeys() {
    GameOptions::Current().keys = engine::input::KeyBindings{};
    GameOptions::Current().padButtons = engine::input::PadBindings{};
    m_capturing.reset();
    OptionsChanged();
}

// Needs both a complete panel and a visible one: a panel whose rows were not all found does not
// count as shown.
bool DesktopMenus::TouchOptionsShown() const {
    const GameObject* panel = m_touchPage.Panel();
    return m_touchBound && panel && panel->ActiveInHierarchy();
}

// Offers a shorter list built from the same value and step functions as the full screen, so both
// layouts change the same settings. It also clears m_touchAccess, which marks the accessibility
// choices as the ones on the panel.
void DesktopMenus::ShowTouchOptions() {
    m_touchAccess = false;
    GameOptions& o = GameOptions::Current();
    const auto row = [this](size_t i, std::string name = {}) {
        TouchOptionsPage::Choice choice;
        // A number beyond the table yields a choice without a step function, which is removed from
        // the list further down.
        if (i >= m_rows.size())
            return choice;
        // The caption is read from the full screen's own row unless the caller gives one. Row 8,
        // the mouse sensitivity, is given its own because a touch player has no mouse.
        if (name.empty() && m_optionsPanel)
            if (const Text* shown = Part<Text>(*m_optionsPanel, "Box/Row" + std::to_string(i) + "/Name"))
                name = shown->text;
        choice.name = std::move(name);
        choice.value = m_rows[i].value;
        choice.step = m_rows[i].step;
        return choice;
    };
    // What a finger uses, most used first: no keys, no window, no mouse.
    std::vector<TouchOptionsPage::Choice> choices = {
        row(5),
        row(6),
        row(7),
        row(8, UiString("look_sensitivity")),
        row(9),
        row(11),
        {UiString("touch_size"), [&o] { return Percent(o.touchSize); },
         [&o](int s) {
             // Steps in quarters: 1.0 becomes round(4 + 1) / 4 = 1.25, then the result is held
             // between the smallest and largest size allowed.
             o.touchSize = std::clamp(std::round(o.touchSize * 4.0f + static_cast<float>(s)) / 4.0f,
                                      GameOptions::k_MinTouchSize, GameOptions::k_MaxTouchSize);
         }},
        {UiString("touch_height"),
         [&o] {
             return UiString(o.touchHeight == GameOptions::TouchHeight::High     ? "high"
                             : o.touchHeight == GameOptions::TouchHeight::Middle ? "middle"
                                                                                 : "low");
         },
         [&o](int s) {
             using H = GameOptions::TouchHeight;
             o.touchHeight = Cycle({H::Low, H::Middle, H::High}, o.touchHeight, s);
         }},
        row(13),
        row(4),
        row(3),
    };
    // Drops the choices that came back empty, so every row passed on has a step to call.
    std::erase_if(choices, [](const TouchOptionsPage::Choice& c) { return !c.step; });
    m_touchPage.Show(std::move(choices), UiString("options"), true);
}

// Puts all the accessibility rows on the touch panel in their table order. Setting m_touchAccess
// lets Back return to the options instead of closing the screen, and the last argument hides the
// button that leads here.
void DesktopMenus::ShowTouchAccess() {
    m_touchAccess = true;
    std::vector<TouchOptionsPage::Choice> choices;
    for (size_t i = 0; i < m_accessRows.size(); ++i) {
        TouchOptionsPage::Choice choice;
        if (m_accessPage)
            if (const Text* shown = Part<Text>(*m_accessPage, "Box/Row" + std::to_string(i) + "/Name"))
                choice.name = shown->text;
        choice.value = m_accessRows[i].value;
        choice.step = m_accessRows[i].step;
        choices.push_back(std::move(choice));
    }
    m_touchPage.Show(std::move(choices), UiString("accessibility"), false);
}

// The row counts from the top of the page shown, and the panel finds the choice behind it. An
// arrow on an empty row returns false, so nothing is saved and no click sounds.
void DesktopMenus::TouchLess(int row) {
    if (m_touchPage.Step(row, -1))
        OptionsChanged();
}

void DesktopMenus::TouchMore(int row) {
    if (m_touchPage.Step(row, 1))
        OptionsChanged();
}

void DesktopMenus::TouchPage(int pages) {
    ButtonClick();
    m_touchPage.Turn(pages);
}

// Writes the current settings into every text found. OnFrame calls this each frame while the
// options are open, so the value rows compare first and assign only when the text differs.
void DesktopMenus::RefreshOptions() {
    m_touchPage.Refresh();
    for (Row& row : m_rows)
        if (Text* t = row.shown.Get())
            if (std::string value = row.value(); t->text != value)
                t->text = std::move(value);
    for (Row& row : m_accessRows)
        if (Text* t = row.shown.Get())
            if (std::string value = row.value(); t->text != value)
                t->text = std::move(value);
    const auto& keys = GameOptions::Current().keys;
    // The waiting action shows "..." in place of its key. Labels and bindings are both indexed by
    // action number, so the same i fits both.
    for (size_t i = 0; i < m_keyLabels.size(); ++i)
        if (Text* t = m_keyLabels[i].Get())
            t->text = m_capturing && !m_capturingPad && *m_capturing == static_cast<int>(i)
                          ? "..."
                          : std::string(engine::input::KeyName(keys.keys[i]));
    const auto& pad = GameOptions::Current().padButtons;
    for (size_t i = 0; i < m_padLabels.size(); ++i)
        if (Text* t = m_padLabels[i].Get()) {
            // The waiting mark belongs to the pad column only during a pad capture; the key column
            // makes the opposite test, so just one of the two labels changes.
            const auto button = pad.buttons[i];
            t->text = m_capturing && m_capturingPad && *m_capturing == static_cast<int>(i) ? "..."
                      : button ? std::string(PadLabel(*button))
                               : std::string("-");
        }
}

void DesktopMenus::SetMessage(const std::string& text) {
    if (Text* message = m_optionsMessage.Get())
        message->text = text;
}

// The common end of every change. The redraw comes last, so the rows show the values as they stand
// once they have been applied.
void DesktopMenus::OptionsChanged() {
    ButtonClick();
    GameOptions::Save();
    GameOptions::Current().Apply();
    RefreshOptions();
}

// Waits for the next key or button for the chosen action. Nothing is read on the frame the capture
// began. A refused key leaves the capture running, so the player can press another straight away.
void DesktopMenus::CaptureKey() {
    const engine::input::Input* input = engine::input::Input::Current();
    if (!input || !m_capturing || m_captureFrame == engine::Time::FrameCount())
        return;
    // Escape cancels either kind of capture, and Start cancels a pad capture. Both are tested
    // before anything is bound, so neither can become a binding in that case.
    if (input->GetKeyDown(Key::Escape) || (m_capturingPad && input->GetPadButtonDown(PadButton::Start))) {
        m_capturing.reset();
        SetMessage("");
        RefreshOptions();
        return;
    }
    if (m_capturingPad) {
        CapturePad(*input);
        return;
    }
    // Looks at keys pressed on this frame in the order of their numbers and acts on the first one
    // only, so two keys pressed together cannot both be bound.
    for (size_t k = 0; k < engine::input::k_KeyCount; ++k) {
        const auto key = static_cast<Key>(k);
        if (!input->GetKeyDown(key))
            continue;
        auto& keys = GameOptions::Current().keys;
        const auto action = static_cast<engine::input::Action>(*m_capturing);
        if (engine::input::KeyBindings::Reserved(key)) {
            SetMessage(UiString("key_reserved"));
            return;
        }
        // A key already used by a conflicting action is refused and that action is named in the
        // message. Nothing is swapped, so the other action keeps its key.
        if (const auto other = keys.ClashFor(action, key)) {
            SetMessage(std::string(engine::input::KeyName(key)) + " " + UiString("key_taken") + " " +
                       UiString(engine::input::ActionName(*other)));
            return;
        }
        keys.keys[static_cast<size_t>(action)] = key;
        // Ends the capture before OptionsChanged redraws, or the label would still read "..."
        // instead of the new key.
        m_capturing.reset();
        SetMessage("");
        OptionsChanged();
        return;
    }
}

// The pad's counterpart of the key search, with the same refusals and the same order at the end.
// The caller has already made sure that a capture is running, since the action is read from
// m_capturing without a test.
void DesktopMenus::CapturePad(const engine::input::Input& input) {
    using engine::input::PadBindings;
    for (size_t b = 0; b < engine::input::k_PadButtonCount; ++b) {
        const auto button = static_cast<PadButton>(b);
        if (!input.GetPadButtonDown(button))
            continue;
        auto& pad = GameOptions::Current().padButtons;
        const auto action = static_cast<engine::input::Action>(*m_capturing);
        if (PadBindings::Reserved(button)) {
            SetMessage(UiString("pad_reserved"));
            return;
        }
        if (const auto other = pad.ClashFor(action, button)) {
            SetMessage(std::string(PadLabel(button)) + " " + UiString("key_taken") + " " +
                       UiString(engine::input::ActionName(*other)));
            return;
        }
        pad.buttons[static_cast<size_t>(action)] = button;
        m_capturing.reset();
        SetMessage("");
        OptionsChanged();
        return;
    }
}

// The order of these tests decides who gets a press. A branch that handles the input returns, so
// one press of Start or Escape cannot also act on a later branch in the same frame.
void DesktopMenus::OnFrame() {
    const engine::input::Input* input = engine::input::Input::Current();
    if (!input)
        return;
    // Done before any early return, so the hints and touch controls stay up to date during a
    // capture as well.
    if (screen == Screen::Level)
        UpdateLevelHud();
    // A capture takes all the input: Escape then cancels the binding instead of closing the menu,
    // and Start does not resume the game.
    if (m_capturing) {
        CaptureKey();
        return;
    }
    // The app going to the background, or the window losing the focus, pauses the level: the
    // player comes back to the pause menu with the game where it was.
    if (screen == Screen::Level && input->FocusChanged() && !input->HasFocus()) {
        Pause();
        return;
    }
    // The screen shows what holds now, also after F11 or Alt+Enter switched the display mode.
    if (m_optionsPanel && m_optionsPanel->ActiveInHierarchy())
        RefreshOptions();
    // Start resumes from anywhere in the pause menu, even with the options or help open, because
    // Resume closes those too.
    if (screen == Screen::Level && input->GetPadButtonDown(PadButton::Start)) {
        m_paused ? Resume() : Pause();
        return;
    }
    // In play the pad's B fires: it goes back only from a panel, the pause menu or a Close offer,
    // and Start pauses.
    const bool playing = screen == Screen::Level && !m_paused;
    // Escape pressed on the same frame still gets through, so only a lone B is held back here.
    if (playing && input->GetPadButtonDown(PadButton::B) && !input->GetKeyDown(Key::Escape) && !CloseButton())
        return;
    // On the splash screen Start counts as well, because Back leads from there straight to the
    // main menu.
    if (EscapePressed(*input) ||
        (screen != Screen::Level && input->GetPadButtonDown(PadButton::Start) && screen == Screen::Splash))
        Back();
}

void DesktopMenus::UpdateLevelHud() {
    auto* controls = engine::input::TouchControls::Current();
    const engine::input::Input* input = engine::input::Input::Current();
    // Touch controls show when the options say so, or in automatic mode once the last input was a
    // touch. In that mode, picking up another device can therefore hide them again.
    const bool touch = GameOptions::Current().TouchControlsShown() ||
                       (GameOptions::Current().touchControls == GameOptions::TouchMode::Auto && input &&
                        input->LastDevice() == engine::input::InputDevice::Touch);
    if (controls)
        controls->SetWidgetsShown(touch);
    // While the arrows walk the dragon, and while the fireball game takes Fire (which the pad may
    // have on A), they leave the buttons' focus alone and A clicks no focused button.
    if (!m_paused && (PlayerInControl() || FireballArmed()))
        if (auto* ui = engine::ui::UiSystem::Current())
            ui->SuppressNavigationNextUpdate();
    // The parent of the text is what gets switched, so whatever surrounds the hints disappears
    // with them. An empty line, a touch player or the pause menu hides the strip.
    if (Text* hints = m_hints.Get()) {
        ComposeHints();
        const bool show = !touch && !m_paused && !m_hintText.empty();
        hints->GetTransform().Parent()->GetGameObject().SetActive(show);
        if (show && hints->text != m_hintText)
            hints->text = m_hintText;
    }
}

void DesktopMenus::ComposeHints() {
    // Composed every frame (keys may be rebound) into a buffer kept for its storage: the keys of
    // what matters now, the player's own only while the player steers the dragon.
    std::string& text = m_hintText;
    text.clear();
    const auto& k = GameOptions::Current().keys;
    const auto& padButtons = GameOptions::Current().padButtons;
    using A = engine::input::Action;
    // With the pad in hand the strip names its bound buttons and its fixed ones.
    const engine::input::Input* input = engine::input::Input::Current();
    const bool pad = input && input->LastDevice() == engine::input::InputDevice::Gamepad;
    // Gives the bound key or pad button as a view, without building a string, which suits text
    // composed on every frame.
    const auto name = [&](A a) -> std::string_view {
        if (!pad)
            return engine::input::KeyName(k.KeyFor(a));
        const auto button = padButtons.ButtonFor(a);
        return button ? PadLabel(*button) : std::string_view("-");
    };
    const std::string_view confirm = pad ? "D-pad up" : "Return";
    // Adds one group of words, with three spaces before each group but the first. The parts are
    // copied into the text at once, so views that last only for the call are enough.
    const auto add = [&](std::initializer_list<std::string_view> parts) {
        if (!text.empty())
            text += "   ";
        for (std::string_view part : parts)
            text += part;
    };
    const auto shown = [](const auto& ref) {
        const auto* object = ref.Get();
        return object && object->GetGameObject().ActiveInHierarchy();
    };
    const AS::DialogueManager* dialogues = AS::DialogueManager::Instance();
    UIManager* ui = UIManager::Instance();
    // The mini-game's own Jump, when it shows, is named once, first.
    const bool gameJump = ui && shown(ui->JumpBtn);
    // A dialogue comes before the mini-game hints: while one runs, only the way to continue it is
    // named from this block.
    if (dialogues && dialogues->isDialoging) {
        if (pad)
            add({name(A::Jump), " / ", name(A::Fly), " ", UiString("hint_next")});
        else
            add({name(A::Jump), " / Return / ", name(A::Fly), " ", UiString("hint_next")});
    } else if (ui) {
        // Either mini-game's Start button brings up the same hint, and it disappears with the
        // button.
        if (shown(ui->StartBtn) || shown(ui->StartGame))
            add({confirm, " ", UiString("hint_start")});
        if (gameJump)
            add({name(A::Jump), " ", UiString("hint_jump")});
        if (FireballArmed())
            add({name(A::Fire), " / ",
                 pad ? std::string_view("RT") : std::string_view(UiString("hint_click")), " ",
                 UiString("hint_fire")});
    }
    if (PlayerInControl()) {
        GameManager* hub = GameManager::Instance();
        const auto* dragon = hub && hub->Player
                                 ? hub->Player->GetGameObject().GetComponent<AS::CharacterController>()
                                 : nullptr;
        if (pad)
            add({"Left stick ", UiString("hint_move"), "   ", name(A::Run), " ", UiString("hint_run")});
        else
            add({name(A::MoveForward), name(A::MoveLeft), name(A::MoveBack), name(A::MoveRight), " ",
                 UiString("hint_move"), "   ", name(A::Run), " ", UiString("hint_run")});
        // In flight the Fly key lands, so climb, descend and land are named. On the ground, Jump
        // is left out when the mini-game's own Jump has already been named above, which avoids
        // showing the same key twice.
        if (dragon && dragon->Fly())
            add({name(A::Climb), " ", UiString("hint_climb"), "   ", name(A::Descend), " ",
                 UiString("hint_descend"), "   ", name(A::Fly), " ", UiString("hint_land")});
        else if (gameJump)
            add({name(A::Fly), " ", UiString("hint_fly")});
        else
            add({name(A::Jump), " ", UiString("hint_jump"), "   ", name(A::Fly), " ", UiString("hint_fly")});
        Button* action = ui ? ui->ActionButton.Get() : nullptr;
        if (action && action->GetGameObject().ActiveInHierarchy())
            add({confirm, " ", UiString("hint_action")});
    }
    // The pause hint only follows other hints. With nothing else to say the text stays empty, and
    // UpdateLevelHud then hides the strip.
    if (!text.empty())
        add({pad ? "Start " : "Escape ", UiString("hint_pause")});
}

// Closes one layer per call, innermost first. The feature list lies within the accessibility page
// and that page within the options panel, so testing the options first would close all three at
// once. Only when nothing is open does the screen itself decide what going back means.
void DesktopMenus::Back() {
    if (m_featuresPanel && m_featuresPanel->ActiveInHierarchy()) {
        CloseFeatures();
        return;
    }
    if (m_accessPage && m_accessPage->ActiveInHierarchy()) {
        CloseAccess();
        ButtonClick();
        return;
    }
    // The touch accessibility choices share their panel with the options, so going back swaps the
    // rows instead of hiding the panel.
    if (TouchAccessShown()) {
        ShowTouchOptions();
        ButtonClick();
        return;
    }
    if (m_helpPanel && m_helpPanel->ActiveInHierarchy()) {
        CloseHelp();
        return;
    }
    if (m_optionsPanel && m_optionsPanel->ActiveSelf()) {
        CloseOptions();
        return;
    }
    if (m_quitPanel && m_quitPanel->ActiveSelf()) {
        CancelQuit();
        return;
    }
    // A panel in front with its own Close button (an offer, an ad) is what Escape closes first.
    if (Button* close = CloseButton()) {
        // Clicks the button instead of hiding its panel, so whatever that button is set to do
        // still happens. The interface system needs no null test, because CloseButton has just
        // found the button through it.
        engine::ui::UiSystem::Current()->Click(*close);
        return;
    }
    // With no panel left to close, the splash goes on to the main menu, the level page uses its
    // own back button, the main menu asks before quitting, and a level switches between pause and
    // play.
    switch (screen) {
    case Screen::Splash:
        engine::SceneManager::Current().LoadScene("MainMenu");
        break;
    case Screen::LevelPage:
        if (auto* page = engine::FindObjectOfType<LevelSelection>())
            page->BackBtn();
        break;
    case Screen::MainMenu:
        AskQuit();
        break;
    case Screen::Level:
        m_paused ? Resume() : Pause();
        break;
    }
}

// Stops game time, effects and player control, and stores what Resume needs. A second call must do
// nothing: it would save the time scale 0 set by the first, and Resume would then leave the game
// frozen.
void DesktopMenus::Pause() {
    if (m_paused || !m_pausePanel)
        return;
    m_paused = true;
    m_savedScale = engine::Time::TimeScale();
    engine::Time::SetTimeScale(0.0f);
    engine::audio::AudioSystem::SetEffectsPaused(true);
    // Remembers whether the player had control at all. If something else, such as a scripted
    // moment, had already taken it, Resume must not hand it back early.
    m_tookControl = PlayerInControl();
    if (m_tookControl)
        GameManager::Instance()->SetControlls(false);
    m_pausePanel->SetActive(true);
    // OnFrame has already updated the hints for this frame, while the game still counted as
    // running, so they are hidden here instead of one frame late.
    if (Text* hints = m_hints.Get())
        hints->GetTransform().Parent()->GetGameObject().SetActive(false);
    // Clears the focus, so a button that was focused during play does not keep it behind the pause
    // menu.
    if (auto* ui = engine::ui::UiSystem::Current())
        ui->SetFocus(nullptr);
    engine::io::LogInfo("Paused");
}

// Undoes Pause and does nothing unless the game is paused, so the stored scale and control flag
// are used only after Pause has set them.
void DesktopMenus::Resume() {
    if (!m_paused)
        return;
    m_paused = false;
    // Resuming may come from Start while the options or help are still open, so both are closed
    // along with the pause menu.
    if (m_optionsPanel)
        m_optionsPanel->SetActive(false);
    if (GameObject* help = m_helpPanel.Get())
        help->SetActive(false);
    m_pausePanel->SetActive(false);
    // Restores the scale that was in force before the pause, not a fixed 1: a game running at 0.8
    // goes on at 0.8.
    engine::Time::SetTimeScale(m_savedScale);
    engine::audio::AudioSystem::SetEffectsPaused(false);
    if (m_tookControl && GameManager::Instance())
        GameManager::Instance()->SetControlls(true);
    m_tookControl = false;
    ButtonClick();
    engine::io::LogInfo("Resumed");
}

// Leaves everything as it is when there is no scene table. The effects are released before the
// reload, as their pause is a setting of the audio system and not of this scene.
void DesktopMenus::RestartLevel() {
    UIManager* ui = UIManager::Instance();
    if (!ui || !ui->dataHandler)
        return;
    ButtonClick();
    engine::audio::AudioSystem::SetEffectsPaused(false);
    ui->Restart();
}

void DesktopMenus::MainMenu() {
    ButtonClick();
    engine::audio::AudioSystem::SetEffectsPaused(false);
    // Pause leaves the time scale at 0, and anything timed in game time would stand still in the
    // main menu without this. Here the scale is set to 1 outright, because the level's own scale
    // no longer matters.
    engine::Time::SetTimeScale(1.0f);
    // A gameplay scene leaves through its UIManager; where there is none, the scene is loaded
    // directly.
    if (UIManager* ui = UIManager::Instance())
        ui->LoadScene("MainMenu");
    else
        engine::SceneManager::Current().LoadScene("MainMenu");
}

// Only asks the runtime to stop; the call returns and the current frame goes on. Without a runtime
// nothing happens beyond the log line.
void DesktopMenus::Quit() {
    engine::io::LogInfo("Quit");
    if (engine::Runtime* runtime = engine::Runtime::CurrentOrNull())
        runtime->RequestQuit();
}

// Opens the confirmation only. Without that panel nothing happens, and in particular the game does
// not quit unasked.
void DesktopMenus::AskQuit() {
    if (!m_quitPanel)
        return;
    ButtonClick();
    m_quitPanel->SetActive(true);
}

void DesktopMenus::CancelQuit() {
    if (m_quitPanel)
        m_quitPanel->SetActive(false);
    ButtonClick();
}

// Opens the options from a clean state: any waiting capture and its message are dropped. The
// layout is chosen anew each time, so a player who has changed device gets the fitting one, and
// the texts are refreshed before the panel appears.
void DesktopMenus::OpenOptions() {
    if (!m_optionsPanel)
        return;
    ButtonClick();
    m_capturing.reset();
    SetMessage("");
    // A touch player gets the panel of finger-sized rows; everyone else the full screen.
    const bool touch = m_touchBound && GameOptions::TouchLayout();
    // The two layouts share one parent panel and are switched in opposite directions, so they are
    // not both visible.
    if (GameObject* box = Panel(*m_optionsPanel, "Box"))
        box->SetActive(!touch);
    if (GameObject* panel = m_touchPage.Panel())
        panel->SetActive(touch);
    if (touch)
        ShowTouchOptions();
    RefreshOptions();
    m_optionsPanel->SetActive(true);
}

void DesktopMenus::CloseOptions() {
    if (!m_optionsPanel)
        return;
    // A capture left waiting would make OnFrame return early on every frame, and menu input would
    // stay blocked behind a hidden panel.
    m_capturing.reset();
    m_optionsPanel->SetActive(false);
    ButtonClick();
}

// The effects' pause is set through a static call and does not end with this object, so it has to
// be lifted here.
void DesktopMenus::OnDestroyed() {
    // Leaving the scene while paused: the next one starts with its sounds.
    if (m_paused)
        engine::audio::AudioSystem::SetEffectsPaused(false);
}

} // namespace game
