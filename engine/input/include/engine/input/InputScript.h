#pragma once

#include "engine/input/Input.h"
#include "engine/input/Key.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::input {

class TouchControls;

/// Finds the centre of the screen rectangle (pixels, bottom-left origin) of the active widget at a scene
/// object path such as "Canvas/MainMenu/Play"; nothing when there is no such active widget.
using WidgetLocator = std::function<std::optional<glm::vec2>(const std::string& objectPath)>;

/// Timed input replayed from a file (`--input FILE`):
///
///     {"events":[{"t":0.5,"key":"Space","down":true},
///                {"t":1.0,"axis":"Horizontal","value":1},
///                {"t":2.0,"button":"Jump","down":true},
///                {"t":3.0,"tap":"Canvas/MainMenu/Play"},
///                {"t":4.0,"touch":0,"phase":"Began","x":100,"y":200},
///                {"t":5.0,"quit":true}]}
///
/// `t` is seconds of unscaled time since the run started, never negative and never smaller than the
/// time of the event before it. Each event has `t` and exactly one of:
///  - "key" (a key name as `KeyFromName` reads it) with "down" (bool): the key, as if pressed on the
///    keyboard;
///  - "axis" (a touch-controls axis) with "value" (number; within [-1, 1] for "Horizontal" and
///    "Vertical"): the axis' on-screen value, kept until the next write;
///  - "button" (a touch-controls button) with "down" (bool): the button's on-screen state;
///  - "tap" (an object path): a touch that begins at the centre of that widget and ends in the next frame;
///  - "touch" (finger id 0-99), "phase" ("Began", "Moved", "Ended" or "Canceled"), "x", "y" (pixels,
///    bottom-left origin): a raw touch event;
///  - "quit" (true): asks the run to end;
///  - "pad" (a pad button as `PadButtonFromName` reads it) with "down" (bool), or "padAxis" (a pad
///    axis name) with "value" (number within -1..1): a game controller, plugged in by the script's
///    first such event unless the script has "padConnected" events;
///  - "padConnected" (bool): a pad plugged in or pulled out;
///  - "mouse" ([x, y], pixels, bottom-left origin): the pointer moved there;
///  - "mouseButton" ("Left", "Right", "Middle", "Back" or "Forward") with "down" (bool);
///  - "wheel" ([x, y], notches; y > 0 away from the user);
///  - "focus" (bool): the window gained or lost the input focus (losing it releases everything held);
///  - "dt" (seconds from 0 to 1): the frame time of the frame that begins at `t` and of every later
///    one until the next "dt". A replay runs at these frame times unless the command line chooses
///    one; `FrameTimeAt` reads them. Here `t` is the unscaled time at the frame's start.
///  - "app" ("background", "foreground", "lowMemory" or "terminating"): what the operating system
///    tells a mobile app about its life, as `Input::InjectAppEvent` takes it.
/// Besides "events" the file may have "content" (a string: the content version it was recorded
/// with, see `io::ContentVersion`) and "screen" ([width, height, dpi]: the screen its positions are
/// pixels of; a dpi of 0 is a display that did not say). Anything else is an error.
/// `InputRecorder` writes this format.
class InputScript {
public:
    /// The largest file `Load` reads.
    static constexpr std::size_t k_MaxBytes = 16u * 1024u * 1024u;
    struct ScreenSize {
        int width;
        int height;
        float dpi;
    };

    /// Reads and parses `file`. Each problem is logged as one error line naming the file (and the event's
    /// index in "events", counting from 0, when it concerns an event); nothing is returned if there was any.
    static std::optional<InputScript> Load(const std::filesystem::path& file);
    /// Parses `text`, appending one line per problem to `errors` instead of logging. `fileName` is what
    /// the lines call the file. Nothing is returned if there was any problem.
    static std::optional<InputScript> Parse(std::string_view text, std::string_view fileName,
                                            std::vector<std::string>& errors);

    /// Once per frame, before `TouchControls::Update`: ends the taps begun by the previous call, then
    /// applies, in file order, every event not yet applied whose time is at most `unscaledTime` (with a
    /// microsecond's slack for accumulated frame times). A tap on a widget `locate` cannot find logs
    /// "input script: no widget at 'PATH'" and the script goes on.
    void Feed(Input& input, TouchControls& controls, double unscaledTime, const WidgetLocator& locate);

    /// Every event has been applied and every tap has ended.
    bool Finished() const { return m_next == m_events.size() && m_tapsToEnd.empty(); }
    /// A "quit" event has been applied.
    bool QuitRequested() const { return m_quit; }
    std::size_t EventCount() const { return m_events.size(); }

    /// The recorded frame time of the frame that begins at unscaled time `frameStart`: that of the
    /// last "dt" event at or before it (no slack: a replay at the recorded frame times reaches the
    /// recorded start times exactly), or nothing before the first one and in a script without any.
    /// Calls must come with `frameStart` never decreasing.
    std::optional<float> FrameTimeAt(double frameStart);
    bool HasFrameTimes() const { return !m_frameTimes.empty(); }
    /// The "content" member; empty when the file has none.
    const std::string& ContentVersion() const { return m_contentVersion; }
    const std::optional<ScreenSize>& Screen() const { return m_screen; }

private:
    struct KeyEvent {
        Key key;
        bool down;
    };
    struct AxisEvent {
        std::string name;
        float value;
    };
    struct ButtonEvent {
        std::string name;
        bool down;
    };
    struct TapEvent {
        std::string path;
    };
    struct TouchEvent {
        int fingerId;
        TouchPhase phase;
        glm::vec2 position;
    };
    struct QuitEvent {};
    struct PadButtonEvent {
        PadButton button;
        bool down;
    };
    struct PadAxisEvent {
        PadAxis axis;
        float value;
    };
    struct AppLifeEvent {
        AppEvent event;
    };
    struct PadConnectedEvent {
        bool connected;
    };
    struct MouseEvent {
        glm::vec2 position;
    };
    struct MouseButtonEvent {
        int button;
        bool down;
    };
    struct WheelEvent {
        glm::vec2 delta;
    };
    struct FocusEvent {
        bool focused;
    };
    struct FrameTimeEvent {
        float seconds;
    };
    using Action = std::variant<KeyEvent, AxisEvent, ButtonEvent, TapEvent, TouchEvent, QuitEvent,
                                PadButtonEvent, PadAxisEvent, PadConnectedEvent, MouseEvent, MouseButtonEvent,
                                WheelEvent, FocusEvent, FrameTimeEvent, AppLifeEvent>;
    struct Event {
        double time;
        Action action;
    };
    struct PendingTap {
        int fingerId;
        glm::vec2 position;
    };
    struct Parser;

    void ConnectPad(Input& input) {
        if (!m_padConnected && !m_plugsPads)
            input.InjectPadConnected(true);
        m_padConnected = true;
    }
    void Apply(const Action& action, Input& input, TouchControls& controls, const WidgetLocator& locate);

    std::vector<Event> m_events;
    std::size_t m_next = 0;
    std::vector<PendingTap> m_tapsToEnd;
    bool m_quit = false;
    bool m_padConnected = false;
    /// The script has "padConnected" events: it plugs its pads in itself.
    bool m_plugsPads = false;
    struct FrameTime {
        double start;
        float seconds;
    };
    std::vector<FrameTime> m_frameTimes;
    std::size_t m_nextFrameTime = 0;
    std::optional<float> m_frameTime;
    std::string m_contentVersion;
    std::optional<ScreenSize> m_screen;
};

} // namespace engine::input
