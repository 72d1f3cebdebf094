#pragma once

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"
#include "game/flow/TouchOptionsPage.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game {

/// What a desktop player has on top of each screen: Escape (a pad's B or Start) skips the
/// splash, goes back from the level page, asks before quitting from the main menu and pauses a
/// level; the pause menu (Resume, Restart, Options, Help, Main menu, Quit) stops game time and
/// sound effects and gives control back on Resume; the options screen with its accessibility
/// page; in a level, the key hints that replace the touch controls when those are hidden. The
/// screens are content: prefabs the scene places as children of this component's object
/// ("Pause" with its "HelpPanel", "Options" with its "Access" page, "QuitConfirm", "Corner",
/// "Hints"), whose canvas draws above the scene's; their buttons call the operations below, and
/// this component fills in the option values, the bound keys, the help and the hints.
class DesktopMenus : public engine::Behaviour {
public:
    enum class Screen { Splash, MainMenu, LevelPage, Level };
    Screen screen = Screen::Level;

    void Pause();
    void Resume();
    void RestartLevel();
    void MainMenu();
    void Quit();
    void AskQuit();
    void CancelQuit();
    void OpenOptions();
    void CloseOptions();
    /// The options screen's row `row` (from 0, top first) one step back or on.
    void OptionLess(int row);
    void OptionMore(int row);
    /// The accessibility page of the options screen, its row `row` one step back or on, and
    /// the list of the game's accessibility features.
    void OpenAccess();
    void CloseAccess();
    void AccessLess(int row);
    void AccessMore(int row);
    void OpenFeatures();
    void CloseFeatures();
    /// On a touch layout the options screen is the "Touch" panel: row `row` of the page shown
    /// one step back or on, and `pages` pages on (back when negative).
    void TouchLess(int row);
    void TouchMore(int row);
    void TouchPage(int pages);
    /// The touch panel is what the options screen shows.
    bool TouchOptionsShown() const;
    /// The touch panel shows the accessibility choices.
    bool TouchAccessShown() const { return TouchOptionsShown() && m_touchAccess; }
    /// The pause menu's help: the controls of the device in use and what the level wants.
    void OpenHelp();
    void CloseHelp();
    /// The help text for the level of the campaign at `activity` (from 0; another number: no
    /// level, as when roaming free) and `device`.
    static std::string HelpText(int activity, engine::input::InputDevice device,
                                const engine::input::KeyBindings& keys,
                                const engine::input::PadBindings& pad = {});
    /// How the screen names a pad button ("A", "RB", "D-pad up").
    static std::string_view PadLabel(engine::input::PadButton button);
    /// Waits for the next key to bind to `action` (an `engine::input::Action`).
    void BindKey(int action);
    /// Waits for the next game-controller button to bind to `action` (one that takes a button).
    void BindPad(int action);
    void ResetKeys();
    bool IsPaused() const { return m_paused; }
    /// Escape, or the pad's B: closes what is open, else does the screen's own step.
    void Back();

    static void Bind(engine::TypeBuilder<DesktopMenus>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    struct Row {
        std::function<std::string()> value;
        std::function<void(int)> step;
        engine::Ref<engine::ui::Text> shown;
    };
    void BindOptions(engine::GameObject& panel);
    void BindAccess(engine::GameObject& page);
    void StepOption(int row, int step);
    void SetMessage(const std::string& text);
    void RefreshOptions();
    void OptionsChanged();
    void CaptureKey();
    /// The touch panel with the options a touch player uses, or the accessibility choices.
    void ShowTouchOptions();
    void ShowTouchAccess();
    void CapturePad(const engine::input::Input& input);
    void UpdateLevelHud();
    /// The key strip's text for this moment into m_hintText (empty: nothing to say).
    void ComposeHints();

    engine::Ref<engine::GameObject> m_pausePanel;
    engine::Ref<engine::GameObject> m_quitPanel;
    engine::Ref<engine::GameObject> m_optionsPanel;
    engine::Ref<engine::ui::Text> m_optionsMessage;
    engine::Ref<engine::ui::Text> m_hints;
    std::string m_hintText; ///< the key hints as last composed
    std::vector<Row> m_rows;
    std::vector<Row> m_accessRows;
    TouchOptionsPage m_touchPage;
    bool m_touchBound = false;
    bool m_touchAccess = false;
    engine::Ref<engine::GameObject> m_accessPage;
    engine::Ref<engine::GameObject> m_featuresPanel;
    engine::Ref<engine::GameObject> m_helpPanel;
    std::vector<engine::Ref<engine::ui::Text>> m_keyLabels;
    std::vector<engine::Ref<engine::ui::Text>> m_padLabels; ///< null for the actions on the stick
    std::optional<int> m_capturing;
    bool m_capturingPad = false; ///< m_capturing waits for a pad button, not a key
    /// The frame a capture started in: the press that started it (the pad's A on the focused
    /// button) is not bound.
    int64_t m_captureFrame = -1;
    bool m_paused = false;
    bool m_tookControl = false;
    float m_savedScale = 1.0f;
};

} // namespace game
