/*
 * Builds the menus of one screen in code on the first frame, then polls input every frame to drive
 * them. The panels are created once, hidden, and later only switched on and off; which ones exist
 * depends on `screen`, and opening one that was not built does nothing. OnFrame offers input to a
 * running key capture first, then to the pause toggle, and last to Back, which closes whatever is
 * in front. Option changes meet in OptionsChanged, which saves, applies and redraws the shared
 * GameOptions. Pause records the time scale and whether it took the player's control, and Resume
 * relies on both.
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
#include "game/flow/AudioManager.h"
#include "game/flow/GameOptions.h"
#include "game/flow/LevelSelection.h"
#include "game/flow/UIManager.h"
#include "game/flow/UiStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace game {

namespace {

using engine::GameObject;
using engine::math::Color;
using engine::math::Vector2;
using engine::ui::Button;
using engine::ui::Image;
using engine::ui::RectTransform;
using engine::ui::Text;
using engine::ui::TextAnchor;
using Key = engine::input::Key;
using PadButton = engine::input::PadButton;

const Color k_Panel{0.10f, 0.12f, 0.20f, 1.0f};
const Color k_Dim{0.0f, 0.0f, 0.0f, 0.55f};
const Color k_ButtonFace{0.30f, 0.36f, 0.58f, 1.0f};
// Marks the button that is also its panel's default: Resume, No and the options' Back.
const Color k_MainFace{0.96f, 0.55f, 0.20f, 1.0f};
const Color k_Light{1.0f, 1.0f, 1.0f, 1.0f};
const Color k_Soft{0.85f, 0.88f, 0.95f, 1.0f};

// The layouts are designed in a 1280 x 720 box that always fits the screen whole.
constexpr float k_RefW = 1280.0f;
constexpr float k_RefH = 720.0f;

// Silent in a scene without an AudioManager, so the menus work there too.
void ButtonClick() {
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
}

// Both anchors and the pivot share one point, so `size` is the real size and `position` is the
// offset between that point on the parent and the same point on the node. With anchor {1, 1} and
// position {-20, -20} the node's top right corner sits 20 units inside the parent's.
GameObject& Node(GameObject& parent, const std::string& name, Vector2 anchor, Vector2 position,
                 Vector2 size) {
    GameObject& go = engine::World::Current().CreateGameObject(name, parent.GetScene());
    go.GetTransform().SetParent(&parent.GetTransform(), false);
    auto* rect = go.AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return go;
}

GameObject& Fill(GameObject& parent, const std::string& name, Color color) {
    GameObject& go = engine::World::Current().CreateGameObject(name, parent.GetScene());
    go.GetTransform().SetParent(&parent.GetTransform(), false);
    go.AddComponent<RectTransform>()->StretchToParent();
    auto* image = go.AddComponent<Image>();
    image->color = color;
    return go;
}

// Adds the text to `go` itself rather than to a child, so callers pass a node made for it.
Text* Label(GameObject& go, const std::string& text, int size, TextAnchor align, Color color = k_Light,
            bool bold = false) {
    auto* label = go.AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->alignment = align;
    label->color = color;
    label->bold = bold;
    return label;
}

// The face image sits on the button's own object and the caption on a child named "Label". That
// child has to stay the first one: BuildOptions reaches the caption of a key button through
// Children()[0].
Button* MakeButton(GameObject& parent, const std::string& name, const std::string& text, Vector2 position,
                   Vector2 size, std::function<void()> onClick, Color face = k_ButtonFace,
                   int fontSize = 26) {
    GameObject& go = Node(parent, name, {0.5f, 0.5f}, position, size);
    auto* image = go.AddComponent<Image>();
    image->sprite = "rounded";
    image->color = face;
    auto* button = go.AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    GameObject& label = Node(go, "Label", {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    Label(label, text, fontSize, TextAnchor::MiddleCenter, k_Light, true);
    return button;
}

/// A full-screen dimmer that keeps pointers off what lies behind, with a box in the middle.
GameObject& Modal(GameObject& canvas, const std::string& name, Vector2 box) {
    // The root starts hidden and is the object to switch on and off, but the box is what is
    // returned, so that callers can fill it. They get back to the root through the box's parent.
    GameObject& root = engine::World::Current().CreateGameObject(name, canvas.GetScene());
    root.GetTransform().SetParent(&canvas.GetTransform(), false);
    root.AddComponent<RectTransform>()->StretchToParent();
    root.AddComponent<Image>()->color = k_Dim;
    GameObject& panel = Node(root, "Box", {0.5f, 0.5f}, {0.0f, 0.0f}, box);
    auto* image = panel.AddComponent<Image>();
    // The built-in rounding grows with the box; a tall box looks better square.
    image->sprite = box.y > 300.0f ? "white" : "rounded";
    image->color = k_Panel;
    root.SetActive(false);
    return panel;
}

std::string Percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%";
}

// Steps through `choices` and wraps at both ends. The second modulo keeps a step back from going
// negative: with 3 choices at index 0, step -1 gives (-1 % 3 + 3) % 3 = 2, the last one. A current
// value that is not listed counts as index 0. `choices` must not be empty, as its size is the
// divisor.
template <class T> T Cycle(const std::vector<T>& choices, const T& now, int step) {
    auto it = std::find(choices.begin(), choices.end(), now);
    const int n = static_cast<int>(choices.size());
    const int at = it == choices.end() ? 0 : static_cast<int>(it - choices.begin());
    return choices[static_cast<size_t>(((at + step) % n + n) % n)];
}

bool EscapePressed(const engine::input::Input& input) {
    return input.GetKeyDown(Key::Escape) || input.GetPadButtonDown(PadButton::B);
}

// False as well when there is no hub or the hub has no controller, so a true result means
// GameManager::Instance() can be used directly.
bool PlayerInControl() {
    GameManager* hub = GameManager::Instance();
    PlayerInput* controller = hub ? hub->Controller.Get() : nullptr;
    return controller && controller->CanControl;
}

} // namespace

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
        .Operation("Back", &DesktopMenus::Back);
}

void DesktopMenus::OnFirstFrame() {
    Build();
}

void DesktopMenus::Build() {
    GameObject& self = GetGameObject();
    // A canvas already on the object is reused, but its order, reference size and scale mode are
    // overwritten.
    auto* canvas = self.GetComponent<engine::ui::Canvas>();
    if (!canvas)
        canvas = self.AddComponent<engine::ui::Canvas>();
    canvas->sortingOrder = 40;
    canvas->referenceResolution = {k_RefW, k_RefH};
    canvas->scaleMode = engine::ui::ScaleMode::FitReference;
    if (!self.GetComponent<RectTransform>())
        self.AddComponent<RectTransform>()->StretchToParent();
    m_canvas = &self;

    if (screen == Screen::MainMenu) {
        // The holder is 420 wide and its children are placed from its centre: Options covers -190
        // to 0 and Quit 20 to 210, which leaves a gap of 20 and puts Quit flush with the right
        // edge.
        GameObject& corner = Node(self, "Corner", {1.0f, 1.0f}, {-20.0f, -20.0f}, {420.0f, 70.0f});
        MakeButton(corner, "Options", UiString("options"), {-95.0f, 0.0f}, {190.0f, 60.0f},
                   [this] { OpenOptions(); });
        MakeButton(corner, "Quit", UiString("quit"), {115.0f, 0.0f}, {190.0f, 60.0f}, [this] { AskQuit(); });
        GameObject& box = Modal(self, "QuitConfirm", {520.0f, 260.0f});
        Label(Node(box, "Title", {0.5f, 0.5f}, {0.0f, 60.0f}, {480.0f, 60.0f}), UiString("quit_ask"), 36,
              TextAnchor::MiddleCenter, k_Light, true);
        MakeButton(box, "Yes", UiString("yes"), {-120.0f, -50.0f}, {200.0f, 70.0f}, [this] { Quit(); });
        MakeButton(
            box, "No", UiString("no"), {120.0f, -50.0f}, {200.0f, 70.0f}, [this] { CancelQuit(); },
            k_MainFace)
            ->isDefault = true;
        // Keeps the full-screen dimmer, the box's parent, so that hiding it also stops it from
        // catching pointers.
        m_quitPanel = box.GetTransform().Parent() ? &box.GetTransform().Parent()->GetGameObject() : nullptr;
    }
    if (screen == Screen::Level) {
        GameObject& box = Modal(self, "Pause", {460.0f, 560.0f});
        Label(Node(box, "Title", {0.5f, 0.5f}, {0.0f, 220.0f}, {420.0f, 70.0f}), UiString("paused"), 44,
              TextAnchor::MiddleCenter, k_Light, true);
        // Adds one button to the single column of the pause box. Centres are 85 apart and buttons
        // 70 high, so the gaps are 15; the last one, at -220, ends at -255, with the box's edge at
        // -280. A further row needs a taller box.
        const auto add = [&](const char* name, const char* key, float y, std::function<void()> fn,
                             bool main) {
            return MakeButton(box, name, UiString(key), {0.0f, y}, {340.0f, 70.0f}, std::move(fn),
                              main ? k_MainFace : k_ButtonFace);
        };
        add(
            "Resume", "resume", 120.0f, [this] { Resume(); }, true)
            ->isDefault = true;
        Button* restart = add(
            "Restart", "restart", 35.0f, [this] { RestartLevel(); }, false);
        add(
            "Options", "options", -50.0f, [this] { OpenOptions(); }, false);
        add(
            "MainMenu", "main_menu", -135.0f, [this] { MainMenu(); }, false);
        add(
            "Quit", "quit", -220.0f, [this] { Quit(); }, false);
        // Decided once, while building: without a UIManager and its scene table there is nothing
        // to restart from. RestartLevel makes the same check again for callers that do not come
        // through this button.
        restart->interactable = UIManager::Instance() && UIManager::Instance()->dataHandler;
        m_pausePanel = &box.GetTransform().Parent()->GetGameObject();

        GameObject& hints = Node(self, "Hints", {0.5f, 0.0f}, {0.0f, 10.0f}, {1240.0f, 34.0f});
        hints.AddComponent<Image>()->color = Color{0.0f, 0.0f, 0.0f, 0.45f};
        // Lets pointers through the strip to whatever lies under it.
        hints.GetComponent<Image>()->raycastTarget = false;
        // m_hints is the text inside the strip, so code that shows or hides the hints switches the
        // text's parent.
        m_hints = Label(Node(hints, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {1220.0f, 34.0f}), "", 20,
                        TextAnchor::MiddleCenter, k_Soft);
    }
    // The splash and the level page get no options panel; m_optionsPanel stays unset there and
    // OpenOptions returns at once.
    if (screen == Screen::MainMenu || screen == Screen::Level)
        BuildOptions(self);
}

void DesktopMenus::BuildOptions(GameObject& canvas) {
    // Nearly fills the 1280 x 720 design box: 20 units are left at each side, 10 above and below.
    GameObject& box = Modal(canvas, "Options", {1240.0f, 700.0f});
    m_optionsPanel = &box.GetTransform().Parent()->GetGameObject();
    Label(Node(box, "Title", {0.5f, 0.5f}, {0.0f, 310.0f}, {600.0f, 60.0f}), UiString("options"), 40,
          TextAnchor::MiddleCenter, k_Light, true);

    using Mode = engine::DisplaySettings::Mode;
    // The row closures keep this reference for as long as the panel lives, so Current() has to go
    // on returning the same object, with new values assigned into it.
    GameOptions& o = GameOptions::Current();
    const auto onOff = [](bool v) { return UiString(v ? "on" : "off"); };
    // Each row holds its label, a function that reads the value as text, one that changes it by a
    // step of -1 or 1, and the value's widget, which stays empty until the loop below creates it.
    // On/off rows ignore the step, so both arrows flip them.
    m_rows = {
        {UiString("display"),
         [&o] {
             return UiString(o.display.mode == Mode::Fullscreen   ? "fullscreen"
                             : o.display.mode == Mode::Borderless ? "borderless"
                                                                  : "window");
         },
         [&o](int s) {
             o.display.mode = Cycle({Mode::Window, Mode::Fullscreen, Mode::Borderless}, o.display.mode, s);
         },
         {}},
        {UiString("resolution"),
         [&o] { return std::to_string(o.display.width) + " x " + std::to_string(o.display.height); },
         [&o](int s) {
             std::vector<std::pair<int, int>> modes = engine::Screen::Modes();
             // Cycle cannot take an empty list, so fixed sizes stand in when the screen reports no
             // modes. With these, ">" at 1280 x 720 gives 1600 x 900.
             if (modes.empty())
                 modes = {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
             const auto next = Cycle(modes, std::pair{o.display.width, o.display.height}, s);
             o.display.width = next.first;
             o.display.height = next.second;
         },
         {}},
        {UiString("vsync"),
         [&o, onOff] { return onOff(o.display.vsync); },
         [&o](int) { o.display.vsync = !o.display.vsync; },
         {}},
        {UiString("frame_cap"),
         [&o] { return o.display.frameCap == 0 ? UiString("no_cap") : std::to_string(o.display.frameCap); },
         [&o](int s) {
             // 0 means no cap and is part of the cycle: "<" from 0 wraps to 144.
             o.display.frameCap = Cycle({0, 30, 60, 120, 144}, o.display.frameCap, s);
         },
         {}},
        {UiString("render_scale"),
         [&o] { return Percent(o.display.renderScale); },
         [&o](int s) {
             // Cycle compares floats exactly, which works because these three values have exact
             // binary forms. Any other scale counts as the first entry, so ">" from 0.6 gives
             // 0.75.
             o.display.renderScale = Cycle({0.5f, 0.75f, 1.0f}, o.display.renderScale, s);
         },
         {}},
        {UiString("music"),
         [&o] { return Percent(o.musicVolume); },
         [&o](int s) {
             // Works in whole tenths so that repeated steps do not gather rounding error: 0.7
             // becomes round(7 + 1) / 10 = 0.8. The clamp makes the ends stop instead of wrap: 1.0
             // plus a step is 1.1, cut back to 1.0.
             o.musicVolume = std::clamp(std::round(o.musicVolume * 10.0f + s) / 10.0f, 0.0f, 1.0f);
         },
         {}},
        {UiString("effects"),
         [&o] { return Percent(o.effectsVolume); },
         [&o](int s) {
             o.effectsVolume = std::clamp(std::round(o.effectsVolume * 10.0f + s) / 10.0f, 0.0f, 1.0f);
         },
         {}},
        {UiString("sound"),
         [&o, onOff] { return onOff(o.soundOn); },
         [&o](int) { o.soundOn = !o.soundOn; },
         {}},
        {UiString("sensitivity"),
         [&o] {
             char text[16];
             std::snprintf(text, sizeof text, "%.2f", o.mouseSensitivity);
             return std::string(text);
         },
         [&o](int s) {
             // One step is 0.02, a fiftieth: 0.10 becomes round(5 + 1) / 50 = 0.12. A step down
             // from 0.02 would give 0, which the clamp holds at k_MinSensitivity so that the mouse
             // keeps turning the view.
             o.mouseSensitivity = std::clamp(std::round(o.mouseSensitivity * 50.0f + s) / 50.0f,
                                             GameOptions::k_MinSensitivity, GameOptions::k_MaxSensitivity);
         },
         {}},
        {UiString("invert_y"),
         [&o, onOff] { return onOff(o.invertY); },
         [&o](int) { o.invertY = !o.invertY; },
         {}},
        {UiString("gamepad"),
         [&o, onOff] { return onOff(o.gamepad); },
         [&o](int) { o.gamepad = !o.gamepad; },
         {}},
        {UiString("touch"),
         [&o] {
             return UiString(o.touchControls == GameOptions::TouchMode::On    ? "on"
                             : o.touchControls == GameOptions::TouchMode::Off ? "off"
                                                                              : "auto");
         },
         [&o](int s) {
             using T = GameOptions::TouchMode;
             o.touchControls = Cycle({T::Auto, T::On, T::Off}, o.touchControls, s);
         },
         {}},
    };
    constexpr float k_Top = 240.0f;
    constexpr float k_Step = 42.0f;
    const Vector2 rowSize{560.0f, 38.0f};
    // The rows run down the left half, 42 apart. The twelfth is centred at 240 - 42 * 11 = -222; a
    // thirteenth, at -264, would bring its ">" button over Back, whose top edge is at -277.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const float y = k_Top - k_Step * static_cast<float>(i);
        GameObject& line = Node(box, "Row" + std::to_string(i), {0.5f, 0.5f}, {-310.0f, y}, rowSize);
        Label(Node(line, "Name", {0.0f, 0.5f}, {0.0f, 0.0f}, {270.0f, 38.0f}), row.label, 22,
              TextAnchor::MiddleLeft, k_Soft);
        // The closures hold the index and look the row up when clicked, so m_rows must keep its
        // order and size once the buttons exist.
        MakeButton(line, "Less", "<", {20.0f, 0.0f}, {48.0f, 36.0f}, [this, i] {
            m_rows[i].step(-1);
            OptionsChanged();
        });
        row.shown = Label(Node(line, "Value", {0.5f, 0.5f}, {130.0f, 0.0f}, {160.0f, 38.0f}), "", 22,
                          TextAnchor::MiddleCenter, k_Light, true);
        MakeButton(line, "More", ">", {240.0f, 0.0f}, {48.0f, 36.0f}, [this, i] {
            m_rows[i].step(1);
            OptionsChanged();
        });
    }
    Label(Node(box, "KeysTitle", {0.5f, 0.5f}, {310.0f, k_Top}, rowSize), UiString("keys"), 26,
          TextAnchor::MiddleCenter, k_Light, true);
    // Label i belongs to action i; RefreshOptions and CaptureKey index the bindings by the same
    // number.
    m_keyLabels.clear();
    for (size_t i = 0; i < engine::input::k_ActionCount; ++i) {
        const auto action = static_cast<engine::input::Action>(i);
        // The title takes the first line of this column, so the first action sits one step lower,
        // at 198.
        const float y = k_Top - k_Step * static_cast<float>(i + 1);
        GameObject& line = Node(box, "Key" + std::string(engine::input::ActionName(action)), {0.5f, 0.5f},
                                {310.0f, y}, rowSize);
        Label(Node(line, "Name", {0.0f, 0.5f}, {0.0f, 0.0f}, {270.0f, 38.0f}),
              UiString(engine::input::ActionName(action)), 22, TextAnchor::MiddleLeft, k_Soft);
        Button* bind = MakeButton(line, "Bind", "", {130.0f, 0.0f}, {240.0f, 36.0f}, [this, i] {
            // Only marks the action as waiting. From then on OnFrame hands input to CaptureKey
            // until a key is accepted or the capture is dropped.
            m_capturing = static_cast<int>(i);
            if (m_optionsMessage)
                m_optionsMessage->text = UiString("press_key");
            RefreshOptions();
        });
        m_keyLabels.emplace_back(
            bind->GetGameObject().GetTransform().Children()[0]->GetGameObject().GetComponent<Text>());
    }
    // Centred at 240 - 42 * 8.5 = -117 with its top at -95, which clears a seventh action row,
    // whose lower edge is at -73. An eighth row would run into it.
    MakeButton(box, "ResetKeys", UiString("reset_keys"), {310.0f, k_Top - k_Step * 8.5f}, {300.0f, 44.0f},
               [this] {
                   GameOptions::Current().keys = engine::input::KeyBindings{};
                   // Dropped before the redraw in OptionsChanged, or the waiting action would
                   // still read "..." instead of its default key.
                   m_capturing.reset();
                   OptionsChanged();
               });
    m_optionsMessage =
        Label(Node(box, "Message", {0.5f, 0.5f}, {310.0f, k_Top - k_Step * 10.0f}, {560.0f, 60.0f}), "", 22,
              TextAnchor::MiddleCenter, Color{1.0f, 0.8f, 0.35f, 1.0f});
    MakeButton(
        box, "Back", UiString("back"), {0.0f, -305.0f}, {260.0f, 56.0f}, [this] { CloseOptions(); },
        k_MainFace)
        ->isDefault = true;
    // The value and key labels were created empty and get their first text here.
    RefreshOptions();
}

// Reads every value afresh from the options rather than tracking what changed, so it can be called
// after any change. The action waiting for a key shows "..." in place of its key.
void DesktopMenus::RefreshOptions() {
    for (Row& row : m_rows)
        if (Text* t = row.shown.Get())
            t->text = row.value();
    const auto& keys = GameOptions::Current().keys;
    for (size_t i = 0; i < m_keyLabels.size(); ++i)
        if (Text* t = m_keyLabels[i].Get())
            t->text = m_capturing && *m_capturing == static_cast<int>(i)
                          ? "..."
                          : std::string(engine::input::KeyName(keys.keys[i]));
}

// The common end of every change made on the panel. The result of Save is not used, so when the
// file cannot be written the change still holds for this run. The redraw comes last, to show the
// values now in force.
void DesktopMenus::OptionsChanged() {
    ButtonClick();
    GameOptions::Save();
    GameOptions::Current().Apply();
    RefreshOptions();
}

// Runs once a frame while an action waits for a key, and acts on the first key found going down. A
// refused key leaves the capture running, so the player can simply press another one.
void DesktopMenus::CaptureKey() {
    const engine::input::Input* input = engine::input::Input::Current();
    if (!input || !m_capturing)
        return;
    // Tested ahead of the key loop, so Escape cancels the capture and cannot be bound here.
    if (input->GetKeyDown(Key::Escape)) {
        m_capturing.reset();
        m_optionsMessage->text.clear();
        RefreshOptions();
        return;
    }
    for (size_t k = 0; k < engine::input::k_KeyCount; ++k) {
        const auto key = static_cast<Key>(k);
        if (!input->GetKeyDown(key))
            continue;
        auto& keys = GameOptions::Current().keys;
        const auto action = static_cast<engine::input::Action>(*m_capturing);
        if (engine::input::KeyBindings::Reserved(key)) {
            m_optionsMessage->text = UiString("key_reserved");
            return;
        }
        // A key that serves another action is refused, which keeps one key from driving two
        // actions. Pressing the key the action already has is accepted and just ends the capture.
        if (const auto other = keys.ActionOf(key); other && *other != action) {
            m_optionsMessage->text = std::string(engine::input::KeyName(key)) + " " + UiString("key_taken") +
                                     " " + UiString(engine::input::ActionName(*other));
            return;
        }
        keys.keys[static_cast<size_t>(action)] = key;
        // Cleared before OptionsChanged so that its redraw shows the new key's name and not "...".
        m_capturing.reset();
        m_optionsMessage->text.clear();
        OptionsChanged();
        return;
    }
}

// The order decides who gets a key press. The level's hints and touch controls are refreshed
// first, whatever else is open. A key capture then takes the whole frame, so its Escape does not
// also close the options.
void DesktopMenus::OnFrame() {
    const engine::input::Input* input = engine::input::Input::Current();
    if (!input)
        return;
    if (screen == Screen::Level)
        UpdateLevelHud();
    if (m_capturing) {
        CaptureKey();
        return;
    }
    // Start switches the pause directly, without going through Back, so it resumes the level even
    // with the options open on top. The return keeps an Escape in the same frame from switching it
    // back.
    if (screen == Screen::Level && input->GetPadButtonDown(PadButton::Start)) {
        m_paused ? Resume() : Pause();
        return;
    }
    // Beyond Escape and the pad's B, Start counts as Back on the splash only.
    if (EscapePressed(*input) ||
        (screen != Screen::Level && input->GetPadButtonDown(PadButton::Start) && screen == Screen::Splash))
        Back();
}

void DesktopMenus::UpdateLevelHud() {
    auto* controls = engine::input::TouchControls::Current();
    const engine::input::Input* input = engine::input::Input::Current();
    // In Auto mode a touch as the latest input brings the controls up even where
    // TouchControlsShown says no, and input from another device hides them again there.
    const bool touch = GameOptions::Current().TouchControlsShown() ||
                       (GameOptions::Current().touchControls == GameOptions::TouchMode::Auto && input &&
                        input->LastDevice() == engine::input::InputDevice::Touch);
    if (controls)
        controls->SetWidgetsShown(touch);
    // While the arrows walk the dragon they leave the buttons' focus alone.
    if (!m_paused && PlayerInControl())
        if (auto* ui = engine::ui::UiSystem::Current())
            ui->SuppressNavigationNextUpdate();
    if (Text* hints = m_hints.Get()) {
        // The hints need a player who can act on them: they go away with the touch controls up,
        // while paused, and whenever something else, such as focus mode, has taken control.
        const bool show = !touch && !m_paused && PlayerInControl();
        hints->GetTransform().Parent()->GetGameObject().SetActive(show);
        if (show) {
            const auto& k = GameOptions::Current().keys;
            // Composed every frame (keys may be rebound) into a buffer kept for its storage.
            std::string& text = m_hintText;
            text.clear();
            const auto add = [&](std::initializer_list<std::string_view> parts) {
                for (std::string_view part : parts)
                    text += part;
            };
            const auto name = [&](engine::input::Action a) { return engine::input::KeyName(k.KeyFor(a)); };
            using A = engine::input::Action;
            // The four movement keys are joined without spaces, so keys named W, A, S and D read
            // "WASD".
            add({name(A::MoveForward), name(A::MoveLeft), name(A::MoveBack), name(A::MoveRight), " ",
                 UiString("hint_move"), "   ", name(A::Run), " ", UiString("hint_run"), "   ", name(A::Jump),
                 " ", UiString("hint_jump"), "   ", name(A::Fly), " ", UiString("hint_fly")});
            UIManager* ui = UIManager::Instance();
            Button* action = ui ? ui->ActionButton.Get() : nullptr;
            // Tests the whole hierarchy, as the button may be hidden through a parent while still
            // active itself.
            if (action && action->GetGameObject().ActiveInHierarchy())
                add({"   Return ", UiString("hint_action")});
            add({"   Escape ", UiString("hint_pause")});
            // The widget is written only when the words differ, so an unchanged hint leaves it
            // alone.
            if (hints->text != text)
                hints->text = text;
            // Return works the mission's action button when it is up.
            if (action && action->GetGameObject().ActiveInHierarchy() && input &&
                input->GetKeyDown(Key::Return))
                if (auto* system = engine::ui::UiSystem::Current())
                    system->Click(*action);
        }
    }
}

// Closes one layer per call, front to back. With the options open over the pause menu, the first
// call closes the options, the second resumes the level and a third pauses it again.
void DesktopMenus::Back() {
    if (m_optionsPanel && m_optionsPanel->ActiveSelf()) {
        CloseOptions();
        return;
    }
    if (m_quitPanel && m_quitPanel->ActiveSelf()) {
        CancelQuit();
        return;
    }
    // A panel in front with its own Close button (an offer, an ad) is what Escape closes first.
    if (auto* ui = engine::ui::UiSystem::Current())
        for (const auto& placed : ui->ReachableButtons())
            if (placed.button->GetGameObject().GetName() == "Close") {
                // Clicks the button instead of hiding its panel, so that whatever the panel does
                // on closing still happens. Only the first match is clicked.
                ui->Click(*placed.button);
                return;
            }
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

void DesktopMenus::Pause() {
    // A second call while paused has to stop here: it would save the stopped scale 0 as
    // m_savedScale, and Resume would then leave the game frozen.
    if (m_paused || !m_pausePanel)
        return;
    m_paused = true;
    // Kept because the level may not be running at 1: a level slowed to 0.5 comes back at 0.5.
    m_savedScale = engine::Time::TimeScale();
    engine::Time::SetTimeScale(0.0f);
    engine::audio::AudioSystem::SetEffectsPaused(true);
    // Read before control is taken away. If a mission had already taken it, this is false and
    // Resume does not hand control back in the middle of that.
    m_tookControl = PlayerInControl();
    if (m_tookControl)
        GameManager::Instance()->SetControlls(false);
    m_pausePanel->SetActive(true);
    // Hidden here because UpdateLevelHud has already run this frame; from the next frame on it
    // keeps them hidden itself.
    if (Text* hints = m_hints.Get())
        hints->GetTransform().Parent()->GetGameObject().SetActive(false);
    // Takes the focus off any button of the scene that held it before the panel came up.
    if (auto* ui = engine::ui::UiSystem::Current())
        ui->SetFocus(nullptr);
    engine::io::LogInfo("Paused");
}

void DesktopMenus::Resume() {
    if (!m_paused)
        return;
    m_paused = false;
    // The options may still be open on top when Start resumes the level, so they are closed as
    // well.
    if (m_optionsPanel)
        m_optionsPanel->SetActive(false);
    m_pausePanel->SetActive(false);
    engine::Time::SetTimeScale(m_savedScale);
    engine::audio::AudioSystem::SetEffectsPaused(false);
    // The hub is looked up again, since it may have gone while the game was paused.
    if (m_tookControl && GameManager::Instance())
        GameManager::Instance()->SetControlls(true);
    m_tookControl = false;
    // Comes after the effects are running again, so the click is not caught by the pause.
    ButtonClick();
    engine::io::LogInfo("Resumed");
}

// Without the scene table this returns before the click and leaves the pause as it was. m_paused
// is not cleared, as this object is expected to go with its scene.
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
    // Set to 1 and not to m_savedScale: the menu should get neither the pause's 0 nor a slowed
    // level's scale.
    engine::Time::SetTimeScale(1.0f);
    // The UIManager leaves the level behind its loading overlay; without one the scene is loaded
    // directly.
    if (UIManager* ui = UIManager::Instance())
        ui->LoadScene("MainMenu");
    else
        engine::SceneManager::Current().LoadScene("MainMenu");
}

// Asks for the quit and returns, so the code after a call still runs. Without a runtime it only
// logs.
void DesktopMenus::Quit() {
    engine::io::LogInfo("Quit");
    if (engine::Runtime* runtime = engine::Runtime::CurrentOrNull())
        runtime->RequestQuit();
}

// The question is built for the main menu only; the pause menu's button calls Quit without asking.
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

void DesktopMenus::OpenOptions() {
    if (!m_optionsPanel)
        return;
    ButtonClick();
    // The panel opens with no capture or message left from last time.
    m_capturing.reset();
    if (m_optionsMessage)
        m_optionsMessage->text.clear();
    // Redrawn on each opening, since options can change outside this panel, as with the main
    // menu's sound toggle.
    RefreshOptions();
    m_optionsPanel->SetActive(true);
}

// There is nothing to save here, as each change was saved when it was made.
void DesktopMenus::CloseOptions() {
    if (!m_optionsPanel)
        return;
    // A capture left running would go on taking all input in OnFrame with no panel in view.
    m_capturing.reset();
    m_optionsPanel->SetActive(false);
    ButtonClick();
}

// Also reached after RestartLevel and MainMenu, which leave m_paused set; there the effects are
// already running and the call changes nothing.
void DesktopMenus::OnDestroyed() {
    // Leaving the scene while paused: the next one starts with its sounds.
    if (m_paused)
        engine::audio::AudioSystem::SetEffectsPaused(false);
}

} // namespace game
