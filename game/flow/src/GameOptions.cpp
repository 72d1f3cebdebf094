/*
 * Keeps the player's options in one shared object, stores them as JSON and pushes them into the
 * engine. Load remembers the file path and fills the shared object through FromJson, falling back
 * to defaults when the file is absent or unusable; Save writes that same object back through
 * ToJson. Reading is all or nothing: a single bad entry rejects the whole text, while numbers out
 * of range are pulled to the nearest limit. Load only stores values, so they take effect in the
 * engine through Apply or one of its narrower parts.
 */
#include "game/flow/GameOptions.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Log.h"
#include "engine/rig/CameraRigSystem.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TouchWidgets.h"
#include "game/core/ControlOptions.h"
#include "game/flow/Menus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace game {

namespace {

// The one instance that Current hands out by reference, Load replaces and Save writes. Changes
// made to another GameOptions object are not saved unless they are copied here.
GameOptions g_options;
// Empty until Load sets it, and Save refuses to write while it is empty.
std::filesystem::path g_file;
// 64 * 1024 = 65536 bytes, the limit Load passes when it reads the file.
constexpr std::size_t k_MaxFileBytes = 64 * 1024;

using Json = nlohmann::json;

// Written as the player set it (0.9, not 0.899999976).
double Tidy(float v) {
    // Widening 0.9f to double gives 0.899999976; times 1000 that is 899.999976, which rounds to
    // 900 and divides back to 0.9. Anything finer than three decimals is lost on saving.
    return std::round(static_cast<double>(v) * 1000.0) / 1000.0;
}
using Mode = engine::DisplaySettings::Mode;

// These texts must match the choices FromJson lists for "displayMode", otherwise a saved file
// would be rejected on the next load. Window leaves the switch and shares the final return, which
// also covers a value outside the enum.
const char* ModeName(Mode mode) {
    switch (mode) {
    case Mode::Fullscreen:
        return "fullscreen";
    case Mode::Borderless:
        return "borderless";
    case Mode::Window:
        break;
    }
    return "window";
}

// Same pairing as ModeName, here with the "touchControlsHeight" choices in FromJson.
const char* HeightName(GameOptions::TouchHeight height) {
    switch (height) {
    case GameOptions::TouchHeight::Middle:
        return "middle";
    case GameOptions::TouchHeight::High:
        return "high";
    case GameOptions::TouchHeight::Low:
        break;
    }
    return "low";
}

// Same pairing again, with the "touchControls" choices; a value outside the enum is written as
// "auto".
const char* TouchName(GameOptions::TouchMode mode) {
    switch (mode) {
    case GameOptions::TouchMode::On:
        return "on";
    case GameOptions::TouchMode::Off:
        return "off";
    case GameOptions::TouchMode::Auto:
        break;
    }
    return "auto";
}

// Each reader leaves the value alone when the member is absent and fails on a wrong type.
struct Reader {
    // Only a reference, so the parsed JSON has to outlive the Reader.
    const Json& object;
    // Empty means no failure so far. Reading goes on after a failure, so the caller must check
    // this at the end.
    std::string error;

    // A member that is present but null is still found, so the readers below treat it as a wrong
    // type and not as absent.
    const Json* Member(const char* name) const {
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    }
    void Fail(const std::string& what) {
        // Keeps the first failure only; later ones would hide the problem nearest the start of the
        // checks.
        if (error.empty())
            error = what;
    }
    void Bool(const char* name, bool& out) {
        if (const Json* v = Member(name)) {
            if (v->is_boolean())
                out = v->get<bool>();
            else
                Fail(std::string("'") + name + "' must be true or false");
        }
    }
    void Number(const char* name, float& out, float low, float high) {
        if (const Json* v = Member(name)) {
            // The finite test comes before the clamp because clamping a NaN would hand it back
            // unchanged. A finite value out of range is no error: a musicVolume of 3.0 becomes
            // 1.0.
            if (v->is_number() && std::isfinite(v->get<double>()))
                out = std::clamp(static_cast<float>(v->get<double>()), low, high);
            else
                Fail(std::string("'") + name + "' must be a number");
        }
    }
    void Int(const char* name, int& out, int low, int high) {
        if (const Json* v = Member(name)) {
            // A number written with a fraction part fails, even 1920.0. The clamp runs in long
            // long before narrowing to int, so a width of 5000000000 ends at 16384 instead of
            // wrapping.
            if (v->is_number_integer())
                out = static_cast<int>(std::clamp<long long>(v->get<long long>(), low, high));
            else
                Fail(std::string("'") + name + "' must be a whole number");
        }
    }
    // Matches the text exactly, case included. A value that is not a string and a text that is not
    // listed both fall through to the same Fail.
    template <class E>
    void Choice(const char* name, E& out, std::initializer_list<std::pair<const char*, E>> choices) {
        const Json* v = Member(name);
        if (!v)
            return;
        if (v->is_string())
            for (const auto& [text, value] : choices)
                if (v->get<std::string>() == text) {
                    out = value;
                    return;
                }
        Fail(std::string("'") + name + "' is not one of the choices");
    }
};

using Access = Accessibility;
// Shared by NameOf when writing and Reader::Choice when reading, so both directions use the same
// texts. The first entry doubles as NameOf's fallback.
constexpr std::initializer_list<std::pair<const char*, Access::Palette>> k_Palettes = {
    {"standard", Access::Palette::Standard},
    {"deuteranopia", Access::Palette::Deuteranopia},
    {"protanopia", Access::Palette::Protanopia},
    {"tritanopia", Access::Palette::Tritanopia}};
constexpr std::initializer_list<std::pair<const char*, Access::TypingSpeed>> k_TypingSpeeds = {
    {"slow", Access::TypingSpeed::Slow},
    {"normal", Access::TypingSpeed::Normal},
    {"fast", Access::TypingSpeed::Fast},
    {"instant", Access::TypingSpeed::Instant}};
constexpr std::initializer_list<std::pair<const char*, Access::Assist>> k_Assists = {
    {"standard", Access::Assist::Standard}, {"relaxed", Access::Assist::Relaxed}};
constexpr std::initializer_list<std::pair<const char*, Access::FireMode>> k_FireModes = {
    {"press", Access::FireMode::Press},
    {"hold", Access::FireMode::Hold},
    {"toggle", Access::FireMode::Toggle}};

// The list must not be empty, since a value missing from it gets the first entry's text. For
// k_TypingSpeeds that would be "slow".
template <class E> const char* NameOf(std::initializer_list<std::pair<const char*, E>> choices, E value) {
    for (const auto& [text, v] : choices)
        if (v == value)
            return text;
    return choices.begin()->first;
}

Json AccessJson(const Access& a) {
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string; one element of another shape would turn the whole list into an array.
    return {
        {"textScale", Tidy(a.textScale)},      {"palette", NameOf(k_Palettes, a.palette)},
        {"highContrast", a.highContrast},      {"typingSpeed", NameOf(k_TypingSpeeds, a.typing)},
        {"autoAdvance", a.autoAdvance},        {"cameraShake", Tidy(a.shake)},
        {"dashOverlay", a.dashOverlay},        {"fieldOfView", Tidy(a.fieldOfView)},
        {"gameSpeed", Tidy(a.gameSpeed)},      {"assist", NameOf(k_Assists, a.assist)},
        {"simpleControls", a.simpleControls},  {"holdRun", a.holdRun},
        {"fire", NameOf(k_FireModes, a.fire)}, {"aimAssist", a.aimAssist},
    };
}

// Member names must stay the same as in AccessJson. The limits here apply on reading only;
// AccessJson writes whatever the struct holds.
void ReadAccess(Reader& r, Access& a) {
    r.Number("textScale", a.textScale, 1.0f, 2.0f);
    r.Choice("palette", a.palette, k_Palettes);
    r.Bool("highContrast", a.highContrast);
    r.Choice("typingSpeed", a.typing, k_TypingSpeeds);
    r.Bool("autoAdvance", a.autoAdvance);
    r.Number("cameraShake", a.shake, 0.0f, 1.0f);
    r.Bool("dashOverlay", a.dashOverlay);
    r.Number("fieldOfView", a.fieldOfView, Access::k_MinFieldOfView, Access::k_MaxFieldOfView);
    r.Number("gameSpeed", a.gameSpeed, Access::k_MinGameSpeed, 1.0f);
    r.Choice("assist", a.assist, k_Assists);
    r.Bool("simpleControls", a.simpleControls);
    r.Bool("holdRun", a.holdRun);
    r.Choice("fire", a.fire, k_FireModes);
    r.Bool("aimAssist", a.aimAssist);
}

} // namespace

GameOptions& GameOptions::Current() {
    return g_options;
}

// Keys and buttons are stored by name, not by enum number, so reordering the enums does not change
// what a file means.
std::string GameOptions::ToJson() const {
    Json keysJson = Json::object();
    for (std::size_t i = 0; i < engine::input::k_ActionCount; ++i)
        keysJson[std::string(engine::input::ActionName(static_cast<engine::input::Action>(i)))] =
            std::string(engine::input::KeyName(keys.keys[i]));
    Json padJson = Json::object();
    // An action may have no pad button, and then there is no name to write, so its entry is left
    // out.
    for (std::size_t i = 0; i < engine::input::k_ActionCount; ++i)
        if (const auto button = padButtons.buttons[i])
            padJson[std::string(engine::input::ActionName(static_cast<engine::input::Action>(i)))] =
                std::string(engine::input::PadButtonName(*button));
    // The default JSON object type sorts its members by name, so the order here does not decide
    // the order in the file.
    Json j = {
        {"displayMode", ModeName(display.mode)},
        {"width", display.width},
        {"height", display.height},
        {"vsync", display.vsync},
        {"frameCap", display.frameCap},
        {"renderScale", Tidy(display.renderScale)},
        {"musicVolume", Tidy(musicVolume)},
        {"effectsVolume", Tidy(effectsVolume)},
        {"sound", soundOn},
        {"mouseSensitivity", Tidy(mouseSensitivity)},
        {"invertY", invertY},
        {"mouseLook", mouseLookWithoutButton},
        {"cameraRecentre", cameraRecentre},
        {"keys", keysJson},
        {"padButtons", padJson},
        {"gamepad", gamepad},
        {"touchControls", TouchName(touchControls)},
        {"touchControlsSize", Tidy(touchSize)},
        {"touchControlsHeight", HeightName(touchHeight)},
        {"accessibility", AccessJson(access)},
    };
    return j.dump(2) + "\n";
}

// Returns a complete set of options or nothing. The error pointer may be null, and is written only
// on failure.
std::optional<GameOptions> GameOptions::FromJson(std::string_view text, std::string* error) {
    std::string why;
    const std::optional<Json> parsed = engine::io::ParseJson(text, &why);
    if (!parsed || !parsed->is_object()) {
        if (error)
            *error = parsed ? "not a JSON object" : why;
        return std::nullopt;
    }
    const Json& j = *parsed;
    // Starts from the defaults, and the readers skip absent members, so a file holding only
    // {"vsync": false} changes that one setting.
    GameOptions o;
    Reader r{j, {}};
    r.Choice("displayMode", o.display.mode,
             {{"window", Mode::Window}, {"fullscreen", Mode::Fullscreen}, {"borderless", Mode::Borderless}});
    r.Int("width", o.display.width, 320, 16384);
    r.Int("height", o.display.height, 240, 16384);
    r.Bool("vsync", o.display.vsync);
    r.Int("frameCap", o.display.frameCap, 0, 1000);
    r.Number("renderScale", o.display.renderScale, 0.25f, 1.0f);
    r.Number("musicVolume", o.musicVolume, 0.0f, 1.0f);
    r.Number("effectsVolume", o.effectsVolume, 0.0f, 1.0f);
    r.Bool("sound", o.soundOn);
    r.Number("mouseSensitivity", o.mouseSensitivity, k_MinSensitivity, k_MaxSensitivity);
    r.Bool("invertY", o.invertY);
    r.Bool("mouseLook", o.mouseLookWithoutButton);
    r.Bool("cameraRecentre", o.cameraRecentre);
    r.Bool("gamepad", o.gamepad);
    r.Choice("touchControls", o.touchControls,
             {{"auto", TouchMode::Auto}, {"on", TouchMode::On}, {"off", TouchMode::Off}});
    r.Number("touchControlsSize", o.touchSize, k_MinTouchSize, k_MaxTouchSize);
    r.Choice("touchControlsHeight", o.touchHeight,
             {{"low", TouchHeight::Low}, {"middle", TouchHeight::Middle}, {"high", TouchHeight::High}});
    if (const Json* access = r.Member("accessibility")) {
        if (!access->is_object()) {
            r.Fail("'accessibility' must be an object");
        } else {
            // A second Reader gives the nested object its own error, which is then prefixed: a
            // text for textScale reports "accessibility: 'textScale' must be a number".
            Reader inner{*access, {}};
            ReadAccess(inner, o.access);
            if (!inner.error.empty())
                r.Fail("accessibility: " + inner.error);
        }
    }
    if (const Json* keys = r.Member("keys")) {
        if (!keys->is_object()) {
            r.Fail("'keys' must be an object");
        } else {
            using engine::input::Action;
            // Work on a copy of the default bindings; entries in the file overwrite their own
            // action and the rest keep their default key.
            engine::input::KeyBindings bound = o.keys;
            // Tells a key the player chose from a default left in place, which the values in bound
            // alone cannot show.
            std::array<bool, engine::input::k_ActionCount> named{};
            for (const auto& [name, value] : keys->items()) {
                const auto action = engine::input::ActionFromName(name);
                const auto key =
                    value.is_string() ? engine::input::KeyFromName(value.get<std::string>()) : std::nullopt;
                // Unknown action, unknown key, non-text value and reserved key are all refused.
                // This must come before the optionals are dereferenced below.
                if (!action || !key || engine::input::KeyBindings::Reserved(*key)) {
                    r.Fail("'keys' has a bad entry '" + name + "'");
                    continue;
                }
                bound.keys[static_cast<std::size_t>(*action)] = *key;
                named[static_cast<std::size_t>(*action)] = true;
            }
            // Fire, Climb and Descend came after the first options files: one the file does not
            // name keeps its default key unless the player gave that key to another action; then
            // it takes the first free key, so the player's own choices stand.
            for (const Action action : {Action::Fire, Action::Climb, Action::Descend}) {
                const auto i = static_cast<std::size_t>(action);
                // A key the file names is never moved here, even if it clashes; the check further
                // down reports that.
                if (named[i] || !bound.ClashFor(action, bound.keys[i]))
                    continue;
                // Scans keys in enum order. The result goes into bound at once, so the next of the
                // three actions sees that key as taken. If no key is free, the clashing one stays
                // and the check below rejects the file.
                for (std::size_t k = 0; k < engine::input::k_KeyCount; ++k) {
                    const auto key = static_cast<engine::input::Key>(k);
                    if (!engine::input::KeyBindings::Reserved(key) && !bound.ActionOf(key)) {
                        bound.keys[i] = key;
                        break;
                    }
                }
            }
            // Two actions on one key would make one of them unreachable (unless they never act
            // at the same time).
            for (std::size_t i = 0; i < bound.keys.size(); ++i)
                if (const auto other = bound.ClashFor(static_cast<Action>(i), bound.keys[i]);
                    other && static_cast<std::size_t>(*other) > i)
                    r.Fail("'keys' binds two actions to " +
                           std::string(engine::input::KeyName(bound.keys[i])));
            o.keys = bound;
        }
    }
    // A file from before the pad could be remapped names no buttons: the pad's default layout.
    if (const Json* pad = r.Member("padButtons")) {
        if (!pad->is_object()) {
            r.Fail("'padButtons' must be an object");
        } else {
            using engine::input::Action;
            // As with the keys, actions the file does not name keep the default button.
            engine::input::PadBindings bound = o.padButtons;
            for (const auto& [name, value] : pad->items()) {
                const auto action = engine::input::ActionFromName(name);
                const auto button = value.is_string()
                                        ? engine::input::PadButtonFromName(value.get<std::string>())
                                        : std::nullopt;
                // Besides unknown names and reserved buttons, this refuses actions that may not be
                // bound to the pad at all.
                if (!action || !button || !engine::input::PadBindings::Bindable(*action) ||
                    engine::input::PadBindings::Reserved(*button)) {
                    r.Fail("'padButtons' has a bad entry '" + name + "'");
                    continue;
                }
                bound.buttons[static_cast<std::size_t>(*action)] = *button;
            }
            // Actions without a button are skipped. The index comparison reports a clash from its
            // lower side: if actions 2 and 5 share a button, it is raised at 2 when 5 is found,
            // and finding 2 from 5 is ignored.
            for (std::size_t i = 0; i < bound.buttons.size(); ++i)
                if (const auto button = bound.buttons[i])
                    if (const auto other = bound.ClashFor(static_cast<Action>(i), *button);
                        other && static_cast<std::size_t>(*other) > i)
                        r.Fail("'padButtons' binds two actions to " +
                               std::string(engine::input::PadButtonName(*button)));
            o.padButtons = bound;
        }
    }
    // Any failure recorded above discards o as a whole, so a caller never gets half-read options.
    if (!r.error.empty()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return o;
}

void GameOptions::Load(const std::filesystem::path& file) {
    // Set before anything can fail, so Save has a target even when the file is missing or
    // unusable.
    g_file = file;
    // Resets first, so each early exit below leaves the defaults and nothing from an earlier Load.
    g_options = GameOptions{};
    std::error_code ec;
    // With the error code this overload returns false instead of throwing when the check fails. A
    // missing file is the normal first start, so nothing is logged.
    if (!std::filesystem::exists(file, ec))
        return;
    std::string problem;
    // Both steps write their reason into problem, so the log below can name it whether reading or
    // parsing failed.
    if (const auto text = engine::io::ReadFile(file, k_MaxFileBytes, &problem)) {
        if (auto read = FromJson(*text, &problem)) {
            g_options = *read;
            return;
        }
    }
    std::string moveError;
    // Reached only when the file exists but could not be used. Moving it away keeps the player's
    // text from being overwritten by the next Save.
    const std::filesystem::path aside = engine::io::MoveAside(file, &moveError);
    if (aside.empty())
        engine::io::LogError("Options file \"" + file.string() + "\" is unusable: " + problem +
                             "; it could not be moved aside (" + moveError + "); using the default options");
    else
        engine::io::LogError("Options file \"" + file.string() + "\" is unusable: " + problem +
                             "; moved it to \"" + aside.string() + "\" and started with the default options");
}

// Writes the shared options, whichever object the caller has at hand. Returns false when Load has
// not set a path or when writing fails; only the second case is logged.
bool GameOptions::Save() {
    if (g_file.empty())
        return false;
    std::string error;
    if (!engine::io::WriteFileAtomic(g_file, g_options.ToJson(), &error)) {
        engine::io::LogError("Options file \"" + g_file.string() + "\" could not be written: " + error);
        return false;
    }
    return true;
}

// Gives the offset that ApplyControlsAndSound passes to the touch layout: 0 for Low, 40 for Middle
// and 80 for High.
float GameOptions::RaiseFor(TouchHeight height) {
    switch (height) {
    case TouchHeight::Middle:
        return 40.0f;
    case TouchHeight::High:
        return 80.0f;
    case TouchHeight::Low:
        break;
    }
    return 0.0f;
}

// Either sign is enough: a touch screen, or a device classed as a phone.
bool GameOptions::TouchLayout() {
    return engine::Screen::HasTouchScreen() || DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Phone;
}

// On and Off override the device, so On shows the controls even without a touch screen. Auto
// leaves the decision to TouchLayout.
bool GameOptions::TouchControlsShown() const {
    switch (touchControls) {
    case TouchMode::On:
        return true;
    case TouchMode::Off:
        return false;
    case TouchMode::Auto:
        break;
    }
    return TouchLayout();
}

// The full push, and the only one here that requests a display change; the narrower methods leave
// the window and its mode alone.
void GameOptions::Apply() const {
    ApplyControlsAndSound();
    engine::Screen::RequestDisplay(display);
}

void GameOptions::ApplyControlsAndSound() const {
    // There may be no controls object yet. This call then skips its settings but still applies
    // layout, sound and accessibility.
    if (auto* controls = engine::input::TouchControls::Current()) {
        controls->SetBindings(keys);
        controls->SetPadBindings(padButtons);
        controls->SetLookSensitivity(mouseSensitivity);
        controls->SetInvertLookY(invertY);
        controls->SetGamepadEnabled(gamepad);
        controls->SetLookWithoutButton(mouseLookWithoutButton);
    }
    engine::ui::SetTouchControlLayout(touchSize, RaiseFor(touchHeight));
    ControlOptions::Current().cameraRecentre = cameraRecentre;
    // Muting goes through the master volume, so the music and effects levels are kept and return
    // unchanged when sound is switched on again.
    engine::audio::AudioSystem::SetMasterVolume(soundOn ? 1.0f : 0.0f);
    engine::audio::AudioSystem::SetGroupVolumes(musicVolume, effectsVolume);
    ApplyAccessibility();
}

void GameOptions::ApplyAccessibility() const {
    // Replaces the whole shared struct, so a value changed only there is lost. Settings without a
    // call of their own below, such as gameSpeed and aimAssist, are passed on just by this copy.
    Accessibility::Current() = access;
    engine::ui::SetTextScale(access.textScale);
    engine::ui::SetHighContrastText(access.highContrast);
    engine::rig::CameraRigSystem::SetShakeScale(access.shake);
    ApplyFieldOfView();
}

// Writes to the cameras found at the time of the call, so one created later is not covered by it.
// Without a current world it does nothing.
void GameOptions::ApplyFieldOfView() const {
    if (engine::World* world = engine::World::CurrentOrNull())
        for (auto* camera : world->FindObjectsOfType<engine::rig::FreeLookCamera>(true))
            camera->lens.fieldOfView = access.fieldOfView;
}

} // namespace game
