/*
 * Turns a JSON text of timed input events into a script and plays it back into Input and
 * TouchControls. The text is read twice, once to build the document and once to note members given
 * twice; then the events are checked in list order, their problems are collected, and a single
 * problem means no script. Frame-time events go to a list that FrameTimeAt reads, the others to a
 * list that Feed applies once their time has come. Both readers keep a cursor that moves forward
 * only, so they rely on the time order that parsing enforces and do not rewind for an earlier
 * time.
 */
#include "engine/input/InputScript.h"

#include "engine/input/TouchControls.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace engine::input {
namespace {

using Json = nlohmann::json;

// Inclusive limit for the id in a "touch" event: 99 is accepted, 100 is an error.
constexpr int k_MaxFingerId = 99;
/// Positions and wheel turns beyond this are no screen's: kept finite as floats.
constexpr double k_MaxCoordinate = 1e6;
/// Frame times are summed in floating point, so an event at 0.5 s must not wait a frame for 0.49999.
constexpr double k_TimeSlack = 1e-6;

// The position of a name is its kind number: it picks the row of `k_KindMembers` and the `case` in
// ParseAction, so all three must change together. "quit" is number 5 and has no case of its own;
// it lands in `default`, as would a new name added without a case.
constexpr std::array<std::string_view, 15> k_Kinds = {
    "key",          "axis",  "button",      "tap",   "touch", "quit", "pad", "padAxis",
    "padConnected", "mouse", "mouseButton", "wheel", "focus", "dt",   "app"};

/// Members allowed besides "t" for each kind, in the order of `k_Kinds`.
const std::array<std::vector<std::string_view>, 15> k_KindMembers = {{
    {"key", "down"},
    {"axis", "value"},
    {"button", "down"},
    {"tap"},
    {"touch", "phase", "x", "y"},
    {"quit"},
    {"pad", "down"},
    {"padAxis", "value"},
    {"padConnected"},
    {"mouse"},
    {"mouseButton", "down"},
    {"wheel"},
    {"focus"},
    {"dt"},
    {"app"},
}};

/// Widest window and largest dpi a "screen" member may name.
constexpr int k_MaxScreenSide = 16384;
constexpr double k_MaxDpi = 10000.0;

/// Where the key scan is inside the document, to find members given twice (which the JSON library
/// would otherwise quietly resolve to the last one).
struct Frame {
    // Tells an object from a list; Start needs it to recognise "events" as a member of the root
    // object.
    bool object = false;
    bool events = false;              ///< The root's "events" list.
    // Empty for the root and for whatever lies outside the events list; frames nested in an event
    // inherit its index.
    std::optional<std::size_t> event; ///< The event this frame lies in.
    // Names met so far in this object. It stays empty for a list.
    std::set<std::string> keys;
    // The member whose value is being read, which is how Start knows that a list belongs to
    // "events".
    std::string lastKey;
};

// What the scan hands to Parse. A repeat deep inside an event is filed under that event, but one
// nested in another root member is not recorded.
struct Duplicates {
    std::optional<std::string> root;
    // Keyed by position in the events list, the same index that the loop in Parse uses for its
    // lookup.
    std::map<std::size_t, std::string> events;
};

/// A pass over the text that only records members given twice. It is a separate pass from building
/// the document because the library's callback parser rescans the enclosing list at the end of every
/// element, which makes a long event list quadratic; both passes here are linear.
class DuplicateScan final : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference, so the result object has to outlive the scan.
    explicit DuplicateScan(Duplicates& duplicates) : m_duplicates(duplicates) {}

    // A true result tells the library to go on. The scalar handlers all go through Value, because
    // a bare number or string in the events list takes up an index too.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Start(true); }
    bool start_array(std::size_t) override { return Start(false); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }
    // The library reports a key only inside an object, after start_object has pushed its frame, so
    // the stack has a top here.
    bool key(string_t& name) override {
        Frame& top = m_stack.back();
        top.lastKey = name;
        if (!top.keys.insert(name).second) {
            // Depth 1 is the root object. Anything deeper matters only if it lies in an event.
            if (m_stack.size() == 1) {
                // `value_or` keeps the first repeated name, so later ones do not replace it.
                m_duplicates.root = m_duplicates.root.value_or(name);
            } else if (top.event) {
                // `emplace` leaves an existing entry alone: an event is reported with its first
                // repeated member.
                m_duplicates.events.emplace(*top.event, name);
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false; // the document pass reports it
    }

private:
    // Works out the new frame from its parent, so it must finish before the push makes that frame
    // the top. For {"events": [{"t": 0}, 5, {"t": 1}]} the list is opened at depth 1 after the key
    // "events", the two objects get indices 0 and 2, and the 5 takes index 1 through Value.
    bool Start(bool object) {
        Frame frame;
        frame.object = object;
        // The depth test keeps a list called "events" inside an event from being taken for the
        // real one.
        frame.events =
            !object && m_stack.size() == 1 && m_stack.back().object && m_stack.back().lastKey == "events";
        if (!m_stack.empty() && m_stack.back().events) {
            frame.event = m_eventCount++;
        } else if (!m_stack.empty()) {
            // Passing the index down is what lets `key` file a repeat from any depth of an event.
            frame.event = m_stack.back().event;
        }
        m_stack.push_back(std::move(frame));
        return true;
    }
    bool End() {
        m_stack.pop_back();
        return true;
    }
    bool Value() {
        // Scalars deeper down, such as the 0 in {"t": 0}, have the event's own frame on top and
        // are not counted.
        if (!m_stack.empty() && m_stack.back().events) {
            ++m_eventCount; // a list element that is not an object still has an index
        }
        return true;
    }

    Duplicates& m_duplicates;
    // Open objects and lists, the root first. It is empty until the root opens and again after it
    // closes.
    std::vector<Frame> m_stack;
    // Index for the next element of the events list. It has to step once per element, whatever its
    // type, or duplicates would be blamed on the wrong event.
    std::size_t m_eventCount = 0;
};

// The document is built first because a syntax error throws there; the scan is then skipped,
// `duplicates` stays as it was and the library's message goes into `error`.
std::optional<Json> ParseJson(std::string_view text, Duplicates& duplicates, std::string& error) {
    try {
        Json document = Json::parse(text.begin(), text.end());
        DuplicateScan scan(duplicates);
        Json::sax_parse(text.begin(), text.end(), &scan);
        return document;
    } catch (const Json::exception& e) {
        error = std::string("not valid JSON (") + e.what() + ")";
        return std::nullopt;
    }
}

// The match is exact: "began" yields nothing, and ParseAction then rejects the event.
std::optional<TouchPhase> PhaseFromName(std::string_view name) {
    if (name == "Began") {
        return TouchPhase::Began;
    }
    if (name == "Moved") {
        return TouchPhase::Moved;
    }
    if (name == "Ended") {
        return TouchPhase::Ended;
    }
    if (name == "Canceled") {
        return TouchPhase::Canceled;
    }
    return std::nullopt;
}

// Accepts whole and fractional numbers alike, so 1 and 1.0 both give 1.0. Strings, booleans and
// values that are not finite yield nothing, which callers turn into their own message.
std::optional<double> Number(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

} // namespace

struct InputScript::Parser {
    /// The event in `spec`, or the one problem that makes it unusable in `error`.
    static std::optional<Action> ParseAction(const Json& spec, std::string& error) {
        // Tries the whole table rather than stopping at the first hit, to catch an event that asks
        // for two things. {"t": 1, "key": "A", "tap": "x"} sets the kind to 0 at "key" and fails
        // at "tap".
        std::optional<std::size_t> kind;
        for (std::size_t i = 0; i < k_Kinds.size(); ++i) {
            if (!spec.contains(k_Kinds[i])) {
                continue;
            }
            if (kind) {
                error = "has both " + Quoted(k_Kinds[*kind]) + " and " + Quoted(k_Kinds[i]) +
                        "; an event does one thing";
                return std::nullopt;
            }
            kind = i;
        }
        if (!kind) {
            error = "says nothing to do: it needs one of 'key', 'axis', 'button', 'tap', 'touch', 'quit', "
                    "'pad', 'padAxis', 'padConnected', 'mouse', 'mouseButton', 'wheel', 'focus', 'dt', 'app'";
            return std::nullopt;
        }
        // Misspelt members are refused instead of ignored. This runs before the check for missing
        // ones, so {"t": 0, "key": "A", "dwon": true} is reported for 'dwon' and not for the lack
        // of 'down'.
        for (auto it = spec.begin(); it != spec.end(); ++it) {
            const std::vector<std::string_view>& allowed = k_KindMembers[*kind];
            if (it.key() != "t" && std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
                error = "unknown member " + Quoted(it.key()) + " in a " + Quoted(k_Kinds[*kind]) + " event";
                return std::nullopt;
            }
        }
        // The readers below index a const object, which the library allows only for members that
        // exist. This loop guarantees that for each member in the kind's row.
        for (std::string_view member : k_KindMembers[*kind]) {
            if (!spec.contains(member)) {
                error = "a " + Quoted(k_Kinds[*kind]) + " event needs " + Quoted(member);
                return std::nullopt;
            }
        }
        // This and the next three readers follow one pattern: on a bad value they fill `error` and
        // return nothing, so a case only has to return nullopt. The `std::string` is there to
        // index by key.
        const auto boolean = [&](std::string_view member) -> std::optional<bool> {
            const Json& value = spec[std::string(member)];
            if (!value.is_boolean()) {
                error = Quoted(member) + " must be true or false";
                return std::nullopt;
            }
            return value.get<bool>();
        };
        const auto string = [&](std::string_view member) -> std::optional<std::string> {
            const Json& value = spec[std::string(member)];
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = Quoted(member) + " must be a non-empty string";
                return std::nullopt;
            }
            return value.get<std::string>();
        };
        const auto number = [&](std::string_view member) -> std::optional<double> {
            const std::optional<double> value = Number(spec[std::string(member)]);
            if (!value) {
                error = Quoted(member) + " must be a number";
            }
            return value;
        };
        // The loop stops at the first bad coordinate. [100, 2000000] fails on its second number,
        // which is above the limit of 1e6, and a list of three numbers fails before the loop
        // starts.
        const auto pair = [&](std::string_view member) -> std::optional<glm::vec2> {
            const Json& value = spec[std::string(member)];
            glm::vec2 result(0.0f);
            bool valid = value.is_array() && value.size() == 2;
            for (std::size_t i = 0; valid && i < 2; ++i) {
                const std::optional<double> coordinate = Number(value[i]);
                valid = coordinate && std::abs(*coordinate) <= k_MaxCoordinate;
                result[static_cast<glm::length_t>(i)] = valid ? static_cast<float>(*coordinate) : 0.0f;
            }
            if (!valid) {
                error = Quoted(member) + " must be [x, y], two numbers";
                return std::nullopt;
            }
            return result;
        };

        // The case numbers are positions in `k_Kinds`. Each case checks its members one after
        // another and returns at the first problem, so an event yields one message.
        switch (*kind) {
        case 0: {
            const auto name = string("key");
            if (!name) {
                return std::nullopt;
            }
            const std::optional<Key> key = KeyFromName(*name);
            if (!key) {
                error = "unknown key name " + Quoted(*name);
                return std::nullopt;
            }
            const auto down = boolean("down");
            if (!down) {
                return std::nullopt;
            }
            return KeyEvent{*key, *down};
        }
        case 1: {
            const auto name = string("axis");
            if (!name) {
                return std::nullopt;
            }
            // Looks in the same table that SetAxis uses during playback, so an accepted name will
            // be found there.
            if (!TouchControls::HasAxis(*name)) {
                error = "unknown axis " + Quoted(*name);
                return std::nullopt;
            }
            const auto value = number("value");
            if (!value) {
                return std::nullopt;
            }
            // SetAxis clamps these two axes without a word, so 1.5 would play as 1. Refusing it
            // here makes the mistake visible. The other axes take any finite value.
            const bool stick = *name == TouchControls::k_Horizontal || *name == TouchControls::k_Vertical;
            if (stick && (*value < -1.0 || *value > 1.0)) {
                error = "'value' of " + Quoted(*name) + " must be within -1..1";
                return std::nullopt;
            }
            return AxisEvent{*name, static_cast<float>(*value)};
        }
        case 2: {
            const auto name = string("button");
            if (!name) {
                return std::nullopt;
            }
            if (!TouchControls::HasButton(*name)) {
                error = "unknown button " + Quoted(*name);
                return std::nullopt;
            }
            const auto down = boolean("down");
            if (!down) {
                return std::nullopt;
            }
            return ButtonEvent{*name, *down};
        }
        case 3: {
            const auto path = string("tap");
            if (!path) {
                return std::nullopt;
            }
            // The path cannot be checked yet: it is looked up when the tap is played, and a path
            // without a widget is logged then.
            return TapEvent{*path};
        }
        case 4: {
            const Json& finger = spec["touch"];
            // The range is tested in 64 bits before `get<int>` narrows the value; otherwise
            // 4294967297 would pass as finger 1. A finger written as 1.0 is not an integer to the
            // library and is refused.
            if (!finger.is_number_integer() || finger.get<std::int64_t>() < 0 ||
                finger.get<std::int64_t>() > k_MaxFingerId) {
                error = "'touch' must be a finger id from 0 to " + std::to_string(k_MaxFingerId);
                return std::nullopt;
            }
            const Json& phaseName = spec["phase"];
            // The type is checked first because `get<std::string>` throws on anything but a
            // string.
            const std::optional<TouchPhase> phase =
                phaseName.is_string() ? PhaseFromName(phaseName.get<std::string>()) : std::nullopt;
            if (!phase) {
                error = "'phase' must be \"Began\", \"Moved\", \"Ended\" or \"Canceled\"";
                return std::nullopt;
            }
            const auto x = number("x");
            if (!x) {
                return std::nullopt;
            }
            const auto y = number("y");
            if (!y) {
                return std::nullopt;
            }
            return TouchEvent{finger.get<int>(), *phase,
                              glm::vec2(static_cast<float>(*x), static_cast<float>(*y))};
        }
        case 6: {
            const auto name = string("pad");
            if (!name) {
                return std::nullopt;
            }
            const std::optional<PadButton> button = PadButtonFromName(*name);
            if (!button) {
                error = "unknown pad button " + Quoted(*name);
                return std::nullopt;
            }
            const auto down = boolean("down");
            if (!down) {
                return std::nullopt;
            }
            return PadButtonEvent{*button, *down};
        }
        case 7: {
            const auto name = string("padAxis");
            if (!name) {
                return std::nullopt;
            }
            const std::optional<PadAxis> axis = PadAxisFromName(*name);
            if (!axis) {
                error = "unknown pad axis " + Quoted(*name);
                return std::nullopt;
            }
            const auto value = number("value");
            if (!value) {
                return std::nullopt;
            }
            // One range for all pad axes, both ends included.
            if (*value < -1.0 || *value > 1.0) {
                error = "'value' of a pad axis must be within -1..1";
                return std::nullopt;
            }
            return PadAxisEvent{*axis, static_cast<float>(*value)};
        }
        case 8: {
            const auto connected = boolean("padConnected");
            if (!connected) {
                return std::nullopt;
            }
            return PadConnectedEvent{*connected};
        }
        case 9: {
            const auto position = pair("mouse");
            if (!position) {
                return std::nullopt;
            }
            return MouseEvent{*position};
        }
        case 10: {
            const auto name = string("mouseButton");
            if (!name) {
                return std::nullopt;
            }
            const std::optional<int> button = MouseButtonFromName(*name);
            if (!button) {
                error = "unknown mouse button " + Quoted(*name) + " (Left, Right, Middle, Back or Forward)";
                return std::nullopt;
            }
            const auto down = boolean("down");
            if (!down) {
                return std::nullopt;
            }
            return MouseButtonEvent{*button, *down};
        }
        case 11: {
            const auto delta = pair("wheel");
            if (!delta) {
                return std::nullopt;
            }
            return WheelEvent{*delta};
        }
        case 12: {
            const auto focused = boolean("focus");
            if (!focused) {
                return std::nullopt;
            }
            return FocusEvent{*focused};
        }
        case 13: {
            const auto seconds = number("dt");
            if (!seconds) {
                return std::nullopt;
            }
            // Both ends are allowed, so a script can ask for frames of 0 seconds. Parse takes this
            // action out of the event stream and files it with the frame times.
            if (*seconds < 0.0 || *seconds > 1.0) {
                error = "'dt' must be seconds from 0 to 1";
                return std::nullopt;
            }
            return FrameTimeEvent{static_cast<float>(*seconds)};
        }
        case 14: {
            const auto name = string("app");
            if (!name) {
                return std::nullopt;
            }
            const std::optional<AppEvent> event = AppEventFromName(*name);
            if (!event) {
                error = "unknown app event " + Quoted(*name) +
                        ": it must be 'background', 'foreground', 'lowMemory' or 'terminating'";
                return std::nullopt;
            }
            return AppLifeEvent{*event};
        }
        // Reached by "quit", number 5. {"quit": false} is an error, since it would ask for
        // nothing.
        default: {
            const Json& quit = spec["quit"];
            if (!quit.is_boolean() || !quit.get<bool>()) {
                error = "'quit' must be true";
                return std::nullopt;
            }
            return QuitEvent{};
        }
        }
    }
};

// Appends to `errors` without clearing it. Broken JSON or a missing events list ends the work at
// once; later problems are collected, so one run shows them together.
std::optional<InputScript> InputScript::Parse(std::string_view text, std::string_view fileName,
                                              std::vector<std::string>& errors) {
    const std::string prefix = "input script " + Quoted(fileName) + ": ";
    // The caller's list may already hold lines; comparing sizes at the end tells whether this call
    // added one.
    const std::size_t errorsBefore = errors.size();
    Duplicates duplicates;
    std::string jsonError;
    const std::optional<Json> document = ParseJson(text, duplicates, jsonError);
    if (!document) {
        errors.push_back(prefix + jsonError);
        return std::nullopt;
    }
    if (!document->is_object() || !document->contains("events") || !(*document)["events"].is_array()) {
        errors.push_back(prefix + "the file must be an object with an \"events\" list");
        return std::nullopt;
    }
    InputScript script;
    for (auto it = document->begin(); it != document->end(); ++it) {
        if (it.key() == "content") {
            // The size is in bytes: 64 passes, 65 does not.
            if (!it.value().is_string() || it.value().get<std::string>().size() > 64) {
                errors.push_back(prefix + "'content' must be a content version (a short string)");
            } else {
                script.m_contentVersion = it.value().get<std::string>();
            }
        } else if (it.key() == "screen") {
            const Json& screen = it.value();
            // Guards the `get` calls below, which throw on a value of the wrong type. If the shape
            // is wrong, width stays 0 and fails the range test, so both kinds of mistake share one
            // message.
            const bool shape = screen.is_array() && screen.size() == 3 && screen[0].is_number_integer() &&
                               screen[1].is_number_integer();
            const std::int64_t width = shape ? screen[0].get<std::int64_t>() : 0;
            const std::int64_t height = shape ? screen[1].get<std::int64_t>() : 0;
            const std::optional<double> dpi = shape ? Number(screen[2]) : std::nullopt;
            if (width < 1 || width > k_MaxScreenSide || height < 1 || height > k_MaxScreenSide || !dpi ||
                *dpi < 0.0 || *dpi > k_MaxDpi) {
                errors.push_back(prefix + "'screen' must be [width, height, dpi]: sides from 1 to " +
                                 std::to_string(k_MaxScreenSide) +
                                 " pixels and a dpi of 0 (unknown) or more");
            } else {
                script.m_screen =
                    ScreenSize{static_cast<int>(width), static_cast<int>(height), static_cast<float>(*dpi)};
            }
        } else if (it.key() != "events") {
            errors.push_back(prefix + "unknown member " + Quoted(it.key()));
        }
    }
    // The document holds just one value for a repeated member, so this can be learnt from the scan
    // alone.
    if (duplicates.root) {
        errors.push_back(prefix + "member " + Quoted(*duplicates.root) + " is given twice");
    }

    // The latest valid time so far; empty until an event has given one, so the first event has
    // nothing to be compared with.
    std::optional<double> lastTime;
    const Json& events = (*document)["events"];
    for (std::size_t index = 0; index < events.size(); ++index) {
        const Json& spec = events[index];
        std::string error;
        std::optional<double> time;
        std::optional<Action> action;
        // The order of the tests matters, as each relies on the ones before: members can be looked
        // up only in an object, and "t" can be read only once it is known to exist. Equal times
        // are allowed, and such events play in list order.
        if (!spec.is_object()) {
            error = "an event must be an object";
        } else if (const auto duplicate = duplicates.events.find(index);
                   duplicate != duplicates.events.end()) {
            error = "member " + Quoted(duplicate->second) + " is given twice";
        } else if (!spec.contains("t")) {
            error = "needs a time 't'";
        } else if (time = Number(spec["t"]); !time) {
            error = "'t' must be a number of seconds";
        } else if (*time < 0.0) {
            error = "'t' is negative";
        } else if (lastTime && *time < *lastTime) {
            error = "'t' goes back in time (" + spec["t"].dump() + " after " + Json(*lastTime).dump() + ")";
        } else {
            action = Parser::ParseAction(spec, error);
        }
        // A bad event's time still orders the ones after it, so one slip gives one line, not a cascade.
        if (time && *time >= 0.0 && (!lastTime || *time >= *lastTime)) {
            // With times 0, 5, 3 and 6 the event at 3 is an error and the mark stays at 5, so the
            // one at 6 is accepted.
            lastTime = time;
        }
        if (!action) {
            // Every path that leaves `action` empty has filled `error`. The number counts from 0,
            // as in the list.
            errors.push_back(prefix + "event " + std::to_string(index) + ": " + error);
            continue;
        }
        if (const auto* frameTime = std::get_if<FrameTimeEvent>(&*action)) {
            // Kept out of `m_events`, so Feed never meets a frame time.
            script.m_frameTimes.push_back(FrameTime{*time, frameTime->seconds});
            continue;
        }
        if (std::holds_alternative<PadConnectedEvent>(*action)) {
            // Set for true and false alike: what counts is that the script has such an event.
            script.m_plugsPads = true;
        }
        script.m_events.push_back(Event{*time, std::move(*action)});
    }
    // A script with any bad event is dropped whole, rather than played with gaps.
    if (errors.size() != errorsBefore) {
        return std::nullopt;
    }
    return script;
}

// A file that cannot be read and a file that cannot be parsed end the same way: their problems are
// logged line by line and the result is empty. `k_MaxBytes` is handed to the reader as the size
// limit.
std::optional<InputScript> InputScript::Load(const std::filesystem::path& file) {
    std::vector<std::string> errors;
    std::string readError;
    std::optional<InputScript> script;
    if (const std::optional<std::string> text = io::ReadFile(file, k_MaxBytes, &readError)) {
        script = Parse(*text, file.string(), errors);
    } else {
        errors.push_back("input script " + Quoted(file.string()) + ": " + readError);
    }
    for (const std::string& line : errors) {
        io::LogError(line);
    }
    return script;
}

// Steps past each entry that has started and keeps the last, which stays in force until the next
// one. With 0.016 from time 0 and 0.033 from time 2, a frame starting at 1 gets 0.016 and those
// from 2 on get 0.033.
std::optional<float> InputScript::FrameTimeAt(double frameStart) {
    while (m_nextFrameTime < m_frameTimes.size() && m_frameTimes[m_nextFrameTime].start <= frameStart) {
        m_frameTime = m_frameTimes[m_nextFrameTime].seconds;
        ++m_nextFrameTime;
    }
    return m_frameTime;
}

void InputScript::Feed(Input& input, TouchControls& controls, double unscaledTime,
                       const WidgetLocator& locate) {
    // Taps begun by the previous call end here, so the press and the release of a tap fall into
    // different calls and a frame can see the finger down.
    for (const PendingTap& tap : m_tapsToEnd) {
        input.InjectTouch(tap.fingerId, tap.position, TouchPhase::Ended);
    }
    // Must come before the loop: Apply adds new taps to this same list, and clearing it later
    // would leave their fingers down.
    m_tapsToEnd.clear();
    // The events are in time order, so the first one still to come ends the loop. Several due
    // events play in one call. With the slack, an event at 0.5 is due at 0.4999995.
    while (m_next < m_events.size() && m_events[m_next].time <= unscaledTime + k_TimeSlack) {
        Apply(m_events[m_next].action, input, controls, locate);
        ++m_next;
    }
}

void InputScript::Apply(const Action& action, Input& input, TouchControls& controls,
                        const WidgetLocator& locate) {
    // A struct local to a member function may touch the private members of InputScript, as the
    // quit and tap handlers do. `std::visit` needs an overload for each kind of action, so a new
    // kind does not compile until it has one here.
    struct Visitor {
        InputScript& script;
        Input& input;
        TouchControls& controls;
        const WidgetLocator& locate;

        void operator()(const KeyEvent& e) const { input.InjectKey(e.key, e.down); }
        // Named axes and buttons go to the controls as if set on screen, while raw keys, touches,
        // mouse and pad go into Input.
        void operator()(const AxisEvent& e) const { controls.SetAxis(e.name, e.value); }
        void operator()(const ButtonEvent& e) const { controls.SetButton(e.name, e.down); }
        void operator()(const TouchEvent& e) const { input.InjectTouch(e.fingerId, e.position, e.phase); }
        // Sets a flag and no more; other events due in the same Feed are still applied.
        void operator()(const QuitEvent&) const { script.m_quit = true; }
        void operator()(const AppLifeEvent& e) const { input.InjectAppEvent(e.event); }
        void operator()(const PadButtonEvent& e) const {
            // ConnectPad runs ahead of each pad press and tilt; TouchControls::Update reads the
            // pad only while Input reports one as connected.
            script.ConnectPad(input);
            input.InjectPadButton(e.button, e.down);
        }
        void operator()(const PadAxisEvent& e) const {
            script.ConnectPad(input);
            input.InjectPadAxis(e.axis, e.value);
        }
        void operator()(const PadConnectedEvent& e) const { input.InjectPadConnected(e.connected); }
        void operator()(const MouseEvent& e) const { input.InjectMouseMove(e.position); }
        void operator()(const MouseButtonEvent& e) const { input.InjectMouseButton(e.button, e.down); }
        void operator()(const WheelEvent& e) const { input.InjectMouseWheel(e.delta); }
        void operator()(const FocusEvent& e) const {
            // As the window does: a lost focus means the releases of what is held never arrive.
            if (!e.focused)
                input.ReleaseAll();
            input.InjectFocus(e.focused);
        }
        // Does nothing, but `std::visit` would not compile without it.
        void operator()(const FrameTimeEvent&) const {}
        void operator()(const TapEvent& e) const {
            // An empty locator counts as no widget found. The tap is then logged and left out, and
            // the script plays on.
            const std::optional<glm::vec2> centre = locate ? locate(e.path) : std::nullopt;
            if (!centre) {
                io::LogError("input script: no widget at '" + e.path + "'");
                return;
            }
            // Asks for a free id so that a tap does not take over a finger that a "touch" event is
            // holding.
            const int fingerId = input.UnusedFingerId();
            input.InjectTouch(fingerId, *centre, TouchPhase::Began);
            // The position is kept so that the release lands where the press did, even if the
            // widget moves in between.
            script.m_tapsToEnd.push_back(PendingTap{fingerId, *centre});
        }
    };
    std::visit(Visitor{*this, input, controls, locate}, action);
}

} // namespace engine::input
