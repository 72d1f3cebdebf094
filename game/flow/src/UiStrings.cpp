/*
 * Turns short keys into the English text shown on screen. UiString searches a fixed table first; a
 * key that is not in it comes back as its own text, kept in a second map. Both maps last as long
 * as the program, which is what lets the function return references instead of copies.
 */
#include "game/flow/UiStrings.h"

#include <map>

namespace game {

namespace {

// The std::less<> comparator lets find take a string_view directly, without building a std::string
// for each lookup. With the default comparator the call in UiString would not compile, because a
// string_view does not convert to a string implicitly.
const std::map<std::string, std::string, std::less<>>& Table() {
    // Built on the first call and constant afterwards, so it is ready even for a caller that runs
    // during static initialisation. Keys are case-sensitive and have to be unique: a repeated one
    // still compiles, but only one of its texts is kept. Long texts are adjacent literals that the
    // compiler joins without adding a space, so each piece carries its own space or \n at the
    // seam. A comma between two pieces would break the entry. The text under "locked" holds a %d
    // that the user of the string has to fill in.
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
        {"look_sensitivity", "Look sensitivity"},
        {"accessibility", "Accessibility"},
        {"touch_size", "Controls size"},
        {"touch_height", "Controls height"},
        {"low", "Low"},
        {"middle", "Middle"},
        {"high", "High"},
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
        {"press_pad", "Press a pad button (Start or Esc cancels)"},
        {"pad_reserved", "That button belongs to the menus"},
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
        {"standard", "Standard"},
        {"deuteranopia", "Deuteranopia"},
        {"protanopia", "Protanopia"},
        {"tritanopia", "Tritanopia"},
        {"slow", "Slow"},
        {"normal", "Normal"},
        {"fast", "Fast"},
        {"instant", "Instant"},
        {"reduced", "Reduced"},
        {"full", "Full"},
        {"relaxed", "Relaxed"},
        {"hold", "Hold"},
        {"toggle", "Toggle"},
        {"press", "Press"},
        {"help_keys", "Mouse: look around and aim, left button: fire. Return: the action button. "
                      "Escape: pause. The keys can be changed in Options."},
        {"help_pad_move", "Left stick: move    Right stick: look"},
        {"help_fly", "take off / land"},
        {"help_pad_fire", "or right trigger: fire"},
        {"help_touch", "Left stick: move    Drag the screen: look    Buttons on the right: jump, run, "
                       "take off / land and fire    Menu: pause"},
        {"help_level", "Explore the island: walk, run, take off and fly wherever you like."},
        {"help_level_0", "Wake Up: listen to the elder, then follow the guide path to the training field."},
        {"help_level_1", "First Flight: take off and fly through the 8 rings in order; the marked ring is "
                         "the next one."},
        {"help_level_2", "Catch of the Day: press Start, then jump as each fish flies past. Catch at least "
                         "5 of the 10 fish."},
        {"help_level_3", "Fire Practice: press Start; fire when the crosshair shows it is on a target. "
                         "Burn every target."},
        {"help_level_4", "The Egg: tap the egg (the action button) until it hatches."},
        {"help_level_5", "Little One: walk to the lake; the baby dragon follows you. Both must reach the "
                         "shore."},
        {"help_level_6", "Over the Peak: fly through the 14 rings before the countdown ends."},
        {"help_level_7", "Harbour Raiders: burn the targets on the boats and barrels."},
        {"help_level_8", "Big Catch: catch at least 8 of the 12 fish; they fly faster."},
        {"help_level_9", "Festival: talk to the elder and the fisherman, then ride the raft across the "
                         "harbour."},
        {"access_features",
         "Text size 100-200% for the HUD, dialogue, menus, key hints and result panels.\n"
         "Colour-blind palettes (deuteranopia, protanopia, tritanopia) for the fireball crosshair, the "
         "rings, the markers and the power bar: each pair of states differs in colour and in brightness.\n"
         "High-contrast HUD: an opaque backdrop behind every text, opaque on-screen buttons.\n"
         "Dialogue typing speed (slow, normal, fast, instant) and auto-advance after a reading time.\n"
         "Camera shake off, reduced or full; the ring dash's speed overlay can be switched off.\n"
         "Field of view 60-100 degrees.\n"
         "Game speed 50-100% for the mini-games' timing (the fish throws, the ring countdown).\n"
         "Mini-game windows: Relaxed gives a late jump for a fish 0.3 s more and lengthens the "
         "countdown. Simple controls: auto-run in flight.\n"
         "Run: toggled by one press (as designed) or held. Fire: one shot a press (as designed), "
         "shooting while held, or shooting from one press to the next.\n"
         "Aim assist (also part of simple controls): a fireball passing near a target breaks it.\n"
         "Every keyboard action and every pad button action can be rebound; keyboard, game "
         "controller and touch each play the whole game.\n"
         "Help in the pause menu: the controls of the device in use and what the level wants.\n"
         "All speech is written: each line is typed in the dialogue box under the speaker's name."},
    };
    // Handed out by reference, so lookups share the one map and the strings UiString returns stay
    // in place after the call.
    return table;
}

} // namespace

// "sound_on" gives "Sound: on", while a key the table lacks, say "volume", gives "volume". Nothing
// is logged or thrown in that case, so a misspelt key shows up as itself on the screen.
const std::string& UiString(std::string_view key) {
    // The view passed in may point at a temporary, so an unknown key needs a stored copy before a
    // reference to it can be returned. A std::map does not move its entries when others are added,
    // so references given out earlier stay valid; a vector would not promise that. Entries are not
    // removed, and each new unknown key adds one, so keys are better fixed names than text put
    // together at run time.
    static std::map<std::string, std::string, std::less<>> unknown;
    const auto& table = Table();
    // The fixed table is asked first, so an entry there wins and the second map grows only for
    // keys it does not have.
    if (const auto it = table.find(key); it != table.end())
        return it->second;
    // try_emplace adds the key with itself as the text, or leaves an existing entry untouched.
    // Either way first points at the entry, so asking twice for the same unknown key returns the
    // same string object.
    return unknown.try_emplace(std::string(key), std::string(key)).first->second;
}

} // namespace game
