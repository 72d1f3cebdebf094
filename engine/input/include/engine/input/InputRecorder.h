#pragma once

#include "engine/input/Input.h"
#include "engine/input/Key.h"

#include <cstddef>
#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::input {

/// Writes down what reaches the input layer from outside the game's own code — the window's device
/// events, an input script, the autopilot and other drivers — as an input script (`InputScript`'s
/// format) that replays it: `--record FILE`, and the replay key of a window.
///
/// The runtime makes the recorder the listener of `Input` and `TouchControls` only during each
/// frame's input step, so a game component that injects input itself is not written down: it does
/// the same again in the replay. Every event is stamped with the unscaled time of the frame it
/// arrived in, and each frame time that differs from the one before is written as a "dt" event at
/// the frame's start, so a replay run at the recorded frame times applies every event in the very
/// frame it was recorded in and in the same order.
///
/// What is written: keys; mouse motion, buttons and wheel; touches (with the ids the input layer
/// gave them); pad buttons, axes and plugging; window focus; the on-screen axes and buttons a
/// driver sets (a write that changes nothing is left out). The mouse that SDL makes up from real
/// touches is not written: the touches are.
class InputRecorder {
public:
    /// A frame of `frameTime` seconds begins at unscaled time `start`; what arrives until the next
    /// call is stamped `start + frameTime` as the clock gives it (`now`).
    void BeginFrame(double start, float frameTime, double now);

    void OnKey(Key key, bool down);
    void OnMouseMove(glm::vec2 position);
    void OnMouseButton(int button, bool down);
    void OnWheel(glm::vec2 delta);
    void OnTouch(int fingerId, glm::vec2 position, TouchPhase phase);
    void OnPadButton(PadButton button, bool down);
    void OnPadAxis(PadAxis axis, float value);
    void OnPadConnected(bool connected);
    void OnFocus(bool focused);
    void OnAxis(std::string_view name, float value);
    void OnButton(std::string_view name, bool down);

    /// Written as the script's "content" member: the content version the run played.
    void SetContentVersion(std::string version) { m_contentVersion = std::move(version); }
    /// Written as the script's "screen" member: the screen the recorded positions are pixels of.
    void SetScreen(int width, int height, float dpi);

    /// The script of everything so far, ending with a "quit" at `endTime` so that a replay stops
    /// after the same frame. One event a line.
    std::string Script(double endTime) const;
    /// Writes `Script(endTime)` to `file` (folder made, old file replaced only once the new one is
    /// whole). False with the reason in `error` when it cannot be written, or when it would be
    /// larger than an input script may be, so that it could never be played back.
    bool Write(const std::filesystem::path& file, double endTime, std::string* error) const;

    std::size_t EventCount() const { return m_events.size(); }

private:
    enum class Kind {
        Dt,
        Key,
        Mouse,
        MouseButton,
        Wheel,
        Touch,
        Pad,
        PadAxis,
        PadConnected,
        Focus,
        Axis,
        Button
    };
    struct Event {
        double time = 0.0;
        Kind kind = Kind::Dt;
        int code = 0; ///< key, mouse button, finger, pad button or pad axis
        bool flag = false;
        glm::vec2 value{0.0f};
        std::string name; ///< on-screen axis or button
        TouchPhase phase = TouchPhase::Began;
    };
    Event& Push(double time, Kind kind, int code = 0, bool flag = false) {
        Event& event = m_events.emplace_back();
        event.time = time;
        event.kind = kind;
        event.code = code;
        event.flag = flag;
        return event;
    }

    std::vector<Event> m_events;
    double m_now = 0.0;
    std::optional<float> m_lastFrameTime;
    std::string m_contentVersion;
    std::optional<std::string> m_screen;
};

} // namespace engine::input
