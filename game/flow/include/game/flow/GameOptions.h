#pragma once

#include "engine/core/Screen.h"
#include "engine/input/TouchControls.h"
#include "game/core/Accessibility.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace game {

/// The player's options, kept in `options.json` in the data folder: display, sound, camera,
/// keys, game controller, touch controls and accessibility. Read once at start-up; written (atomically) on
/// every change, so a crash never leaves half a file.
struct GameOptions {
    enum class TouchMode { Auto, On, Off };

    engine::DisplaySettings display;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    /// The main menu's sound toggle: off silences everything (the master volume).
    bool soundOn = true;
    /// Mouse-look speed: the camera turns by its designed degrees per pixel times this over the
    /// default (0.1); also scales the pad's look stick.
    float mouseSensitivity = engine::input::TouchControls::k_DefaultLookSensitivity;
    bool invertY = false;
    /// In a level the pointer is captured and plain mouse movement turns the camera; off: only a
    /// drag with a button held does.
    bool mouseLookWithoutButton = true;
    /// The camera swings back behind a dragon that is walked about once left alone for a moment.
    bool cameraRecentre = true;
    engine::input::KeyBindings keys;
    /// The game controller's button for each action that has one.
    engine::input::PadBindings padButtons;
    bool gamepad = true;
    /// Auto: the on-screen controls show only with a touch screen or on the phone layout.
    TouchMode touchControls = TouchMode::Auto;
    /// The on-screen stick and buttons: their size (0.75..1.25 times as designed, in quarters) and
    /// how high above the bottom edge they sit.
    enum class TouchHeight { Low, Middle, High };
    float touchSize = 1.0f;
    TouchHeight touchHeight = TouchHeight::Low;
    /// Text size, colours, reading pace, motion and the mini-games' assists.
    Accessibility access;

    static constexpr float k_MinSensitivity = 0.02f;
    static constexpr float k_MaxSensitivity = 0.5f;
    static constexpr float k_MinTouchSize = 0.75f;
    static constexpr float k_MaxTouchSize = 1.25f;
    /// Canvas units the on-screen controls sit above their designed place at each height.
    static float RaiseFor(TouchHeight height);

    /// The run's options (defaults until Load).
    static GameOptions& Current();
    /// Reads `file` into Current(). A missing file leaves the defaults; a file that cannot be used
    /// is moved aside with one error line and the defaults are used. The file is remembered for Save.
    static void Load(const std::filesystem::path& file);
    /// Writes Current() to the remembered file; false (with one error line) when it cannot.
    static bool Save();

    /// The JSON text of these options, and back; nothing (with `error` set) for text that is not
    /// an options file. Unknown members are ignored, missing ones keep their defaults.
    std::string ToJson() const;
    static std::optional<GameOptions> FromJson(std::string_view text, std::string* error);

    /// Hands the options to the input layer, the sound and the window.
    void Apply() const;
    /// The same without the window (its size came from elsewhere).
    void ApplyControlsAndSound() const;
    /// Hands the accessibility choices to the game modules, the interface and the camera rig.
    void ApplyAccessibility() const;
    /// The following cameras of the current scene take the chosen field of view (a scene calls
    /// this as it starts: its cameras come with the designed one).
    void ApplyFieldOfView() const;
    /// Whether the on-screen controls should show now.
    bool TouchControlsShown() const;
    /// Whether the player plays by touch (a touch screen or the phone layout): the options
    /// screen then shows what a finger uses, in rows a finger can hit.
    static bool TouchLayout();

    bool operator==(const GameOptions&) const = default;
};

} // namespace game
