#include "game/flow/UiStrings.h"

#include <map>

namespace game {

namespace {

const std::map<std::string, std::string, std::less<>>& Table() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"paused", "Paused"},
        {"resume", "Resume"},
        {"restart", "Restart"},
        {"options", "Options"},
        {"main_menu", "Main menu"},
        {"quit", "Quit"},
        {"quit_ask", "Quit the game?"},
        {"yes", "Yes"},
        {"no", "No"},
        {"back", "Back"},
        {"display", "Display"},
        {"window", "Window"},
        {"fullscreen", "Fullscreen"},
        {"borderless", "Borderless"},
        {"resolution", "Resolution"},
        {"vsync", "VSync"},
        {"frame_cap", "Frame cap"},
        {"no_cap", "None"},
        {"render_scale", "Render scale"},
        {"music", "Music volume"},
        {"effects", "Effects volume"},
        {"sound", "Sound"},
        {"sound_on", "Sound: on"},
        {"sound_off", "Sound: off"},
        {"sensitivity", "Mouse sensitivity"},
        {"invert_y", "Invert camera Y"},
        {"gamepad", "Game controller"},
        {"touch", "Touch controls"},
        {"auto", "Auto"},
        {"on", "On"},
        {"off", "Off"},
        {"keys", "Keys"},
        {"reset_keys", "Reset keys"},
        {"press_key", "Press a key (Esc cancels)"},
        {"key_reserved", "That key belongs to the menus"},
        {"key_taken", "already used for"},
        {"MoveForward", "Forward"},
        {"MoveBack", "Back"},
        {"MoveLeft", "Left"},
        {"MoveRight", "Right"},
        {"Jump", "Jump"},
        {"Run", "Run"},
        {"Fly", "Take off / land"},
        {"hint_move", "move"},
        {"hint_run", "run"},
        {"hint_jump", "jump"},
        {"hint_fly", "fly"},
        {"hint_action", "action"},
        {"hint_pause", "pause"},
        {"hint_land", "land"},
        {"hint_climb", "climb"},
        {"hint_descend", "descend"},
        {"hint_fire", "fire"},
        {"hint_click", "left click"},
        {"hint_next", "next"},
        {"hint_start", "start"},
        {"Fire", "Fire"},
        {"Climb", "Climb"},
        {"Descend", "Descend"},
        {"locked", "Finish level %d to unlock"},
        {"finished", "Finished"},
    };
    return table;
}

} // namespace

const std::string& UiString(std::string_view key) {
    static std::map<std::string, std::string, std::less<>> unknown;
    const auto& table = Table();
    if (const auto it = table.find(key); it != table.end())
        return it->second;
    return unknown.try_emplace(std::string(key), std::string(key)).first->second;
}

} // namespace game
