/*
 * Collects input as timestamped events and turns them into a JSON input script. BeginFrame sets
 * the time that the On methods stamp on their events, so it comes before the frame's input. Script
 * writes the collected events in the order they were pushed, and Write saves that text to a file
 * if it is within the size an input script may have.
 */
#include "engine/input/InputRecorder.h"

#include "engine/input/InputScript.h"
#include "engine/io/Files.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace engine::input {
namespace {

/// The shortest text that reads back as the same value.
template <class T> void AppendNumber(std::string& out, T value) {
    // Room enough for an int or the shortest form of a float or double. to_chars adds no
    // terminator, so the end comes from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendName(std::string& out, std::string_view name) {
    // The JSON library adds the quotes and escapes, so names may contain quotes or backslashes. It
    // throws on text that is not valid UTF-8.
    out += nlohmann::json(std::string(name)).dump();
}

std::string_view PhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "Began";
    case TouchPhase::Moved:
        return "Moved";
    case TouchPhase::Ended:
        return "Ended";
    case TouchPhase::Canceled:
        return "Canceled";
    case TouchPhase::Stationary:
        break;
    }
    // Stationary has no name of its own in the script. Input does not pass it to OnTouch.
    return "Moved";
}

} // namespace

void InputRecorder::BeginFrame(double start, float frameTime, double now) {
    m_now = now;
    // A frame time is stored only when it differs from the last one: 0.016, 0.016, 0.033 adds
    // nothing for the second frame. The entry carries the frame's start, while input in the frame
    // carries now.
    if (m_lastFrameTime != frameTime) {
        Push(start, Kind::Dt).value.x = frameTime;
        m_lastFrameTime = frameTime;
    }
}

void InputRecorder::OnKey(Key key, bool down) {
    Push(m_now, Kind::Key, static_cast<int>(key), down);
}

void InputRecorder::OnMouseMove(glm::vec2 position) {
    Push(m_now, Kind::Mouse).value = position;
}

void InputRecorder::OnMouseButton(int button, bool down) {
    Push(m_now, Kind::MouseButton, button, down);
}

void InputRecorder::OnWheel(glm::vec2 delta) {
    Push(m_now, Kind::Wheel).value = delta;
}

void InputRecorder::OnTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
    // Push takes only the code and flag; the remaining fields are filled in through the reference
    // it returns, before anything else is pushed.
    Event& event = Push(m_now, Kind::Touch, fingerId);
    event.value = position;
    event.phase = phase;
}

void InputRecorder::OnPadButton(PadButton button, bool down) {
    Push(m_now, Kind::Pad, static_cast<int>(button), down);
}

void InputRecorder::OnPadAxis(PadAxis axis, float value) {
    Push(m_now, Kind::PadAxis, static_cast<int>(axis)).value.x = value;
}

void InputRecorder::OnPadConnected(bool connected) {
    Push(m_now, Kind::PadConnected, 0, connected);
}

void InputRecorder::OnFocus(bool focused) {
    Push(m_now, Kind::Focus, 0, focused);
}

void InputRecorder::OnAxis(std::string_view name, float value) {
    Event& event = Push(m_now, Kind::Axis);
    event.value.x = value;
    event.name = name;
}

void InputRecorder::OnButton(std::string_view name, bool down) {
    Push(m_now, Kind::Button, 0, down).name = name;
}

// Kept as ready JSON text, such as [1920, 1080, 96]. A later call replaces it, and without a call
// Script leaves the screen entry out.
void InputRecorder::SetScreen(int width, int height, float dpi) {
    std::string text = "[";
    AppendNumber(text, width);
    text += ", ";
    AppendNumber(text, height);
    text += ", ";
    AppendNumber(text, dpi);
    m_screen = text + "]";
}

// Builds the whole text by hand, one event per line, for example {"t": 1.5, "mouse": [10, 20]}. It
// changes nothing in the recorder, so it can be called again with a later end time.
std::string InputRecorder::Script(double endTime) const {
    std::string out = "{\"content\": ";
    AppendName(out, m_contentVersion);
    if (m_screen)
        out += ",\n \"screen\": " + *m_screen;
    out += ",\n \"events\": [\n";
    const auto boolean = [](bool value) { return value ? "true" : "false"; };
    for (const Event& e : m_events) {
        out += "  {\"t\": ";
        AppendNumber(out, e.time);
        switch (e.kind) {
        case Kind::Dt:
            out += ", \"dt\": ";
            AppendNumber(out, e.value.x);
            break;
        case Kind::Key:
            out += ", \"key\": ";
            // Keys, buttons and pad axes are written by name rather than by number, so a script
            // does not depend on enumerator values.
            AppendName(out, KeyName(static_cast<Key>(e.code)));
            out += std::string(", \"down\": ") + boolean(e.flag);
            break;
        case Kind::Mouse:
        case Kind::Wheel:
            out += e.kind == Kind::Mouse ? ", \"mouse\": [" : ", \"wheel\": [";
            AppendNumber(out, e.value.x);
            out += ", ";
            AppendNumber(out, e.value.y);
            out += "]";
            break;
        case Kind::MouseButton:
            out += ", \"mouseButton\": ";
            AppendName(out, MouseButtonName(e.code));
            out += std::string(", \"down\": ") + boolean(e.flag);
            break;
        case Kind::Touch:
            out += ", \"touch\": ";
            AppendNumber(out, e.code);
            out += ", \"phase\": ";
            AppendName(out, PhaseName(e.phase));
            out += ", \"x\": ";
            AppendNumber(out, e.value.x);
            out += ", \"y\": ";
            AppendNumber(out, e.value.y);
            break;
        case Kind::Pad:
            out += ", \"pad\": ";
            AppendName(out, PadButtonName(static_cast<PadButton>(e.code)));
            out += std::string(", \"down\": ") + boolean(e.flag);
            break;
        case Kind::PadAxis:
            out += ", \"padAxis\": ";
            AppendName(out, PadAxisName(static_cast<PadAxis>(e.code)));
            out += ", \"value\": ";
            AppendNumber(out, e.value.x);
            break;
        case Kind::PadConnected:
            out += std::string(", \"padConnected\": ") + boolean(e.flag);
            break;
        case Kind::Focus:
            out += std::string(", \"focus\": ") + boolean(e.flag);
            break;
        case Kind::Axis:
            out += ", \"axis\": ";
            AppendName(out, e.name);
            out += ", \"value\": ";
            AppendNumber(out, e.value.x);
            break;
        case Kind::Button:
            out += ", \"button\": ";
            AppendName(out, e.name);
            out += std::string(", \"down\": ") + boolean(e.flag);
            break;
        }
        // The trailing comma is valid because the quit entry below always follows, even when there
        // are no events.
        out += "},\n";
    }
    out += "  {\"t\": ";
    AppendNumber(out, endTime);
    out += ", \"quit\": true}\n]}\n";
    return out;
}

bool InputRecorder::Write(const std::filesystem::path& file, double endTime, std::string* error) const {
    const std::string text = Script(endTime);
    // Checked before the disk is touched, so a recording that is too long leaves an existing file
    // as it was. A text of exactly k_MaxBytes is still accepted.
    if (text.size() > InputScript::k_MaxBytes) {
        if (error)
            *error = "the replay would be " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(InputScript::k_MaxBytes) + " an input script may have";
        return false;
    }
    std::error_code ec;
    // A bare file name has no parent to create. With ec given, a failure to create the directories
    // does not throw, and the result returned is that of the write.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    return io::WriteFileAtomic(file, text, error);
}

} // namespace engine::input
