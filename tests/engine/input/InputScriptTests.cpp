/*
 * Pins down how a JSON input script is parsed, loaded from disk and played into Input and
 * TouchControls. The parse tests hand text to InputScript::Parse and compare its error lines word
 * for word; the load tests go through a temporary file and find the same kind of line in the log.
 * The feed tests run frames at chosen times, in the order Input::BeginFrame, InputScript::Feed,
 * TouchControls::Update, and then read the state of that frame. A single bad event refuses the
 * whole script at parsing, whereas a tap on a widget that is not there shows up during play and
 * does not stop it.
 */
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace engine::input {
namespace {

// A function that returns a value cannot use the ASSERT macros, which return from it without one.
// Errors are therefore reported with EXPECT, and callers check the result themselves before they
// dereference it.
std::optional<InputScript> ParseOk(std::string_view text) {
    std::vector<std::string> errors;
    std::optional<InputScript> script = InputScript::Parse(text, "s.json", errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    return script;
}

TEST(InputScriptParse, EachProblemIsOneLineNamingFileAndEvent) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The error texts leave out the "input script 's.json': " prefix, which the loop below adds.
    // Some texts stand for more than one fault: a wheel value of 1e7 is a number, but it lies
    // beyond the limit of 1000000 and gets the same line as a value of the wrong type. A member
    // given twice is an error of its own and is not settled by letting the last one win. Values
    // are not converted either: true is no time, and 1 is no truth value.
    const std::vector<Case> cases = {
        {R"([])", "the file must be an object with an \"events\" list"},
        {R"({"events":{}})", "the file must be an object with an \"events\" list"},
        {R"({"events":[],"speed":2})", "unknown member 'speed'"},
        {R"({"events":[],"events":[]})", "member 'events' is given twice"},
        {R"({"events":[5]})", "event 0: an event must be an object"},
        {R"({"events":[{"key":"Space","down":true}]})", "event 0: needs a time 't'"},
        {R"({"events":[{"t":"1","key":"Space","down":true}]})", "event 0: 't' must be a number of seconds"},
        {R"({"events":[{"t":true,"quit":true}]})", "event 0: 't' must be a number of seconds"},
        {R"({"events":[{"t":-0.1,"quit":true}]})", "event 0: 't' is negative"},
        {R"({"events":[{"t":1,"quit":true},{"t":0.5,"quit":true}]})",
         "event 1: 't' goes back in time (0.5 after 1.0)"},
        {R"({"events":[{"t":1,"t":2,"quit":true}]})", "event 0: member 't' is given twice"},
        {R"({"events":[{"t":1}]})",
         "event 0: says nothing to do: it needs one of 'key', 'axis', 'button', 'tap', 'touch', 'quit', "
         "'pad', 'padAxis', 'padConnected', 'mouse', 'mouseButton', 'wheel', 'focus', 'dt', 'app'"},
        {R"({"events":[{"t":1,"mouse":[1]}]})", "event 0: 'mouse' must be [x, y], two numbers"},
        {R"({"events":[{"t":1,"mouse":[1,"2"]}]})", "event 0: 'mouse' must be [x, y], two numbers"},
        {R"({"events":[{"t":1,"wheel":[0,1e7]}]})", "event 0: 'wheel' must be [x, y], two numbers"},
        {R"({"events":[{"t":1,"mouseButton":"Fourth","down":true}]})",
         "event 0: unknown mouse button 'Fourth' (Left, Right, Middle, Back or Forward)"},
        {R"({"events":[{"t":1,"mouseButton":"Left"}]})", "event 0: a 'mouseButton' event needs 'down'"},
        {R"({"events":[{"t":1,"focus":1}]})", "event 0: 'focus' must be true or false"},
        {R"({"events":[{"t":1,"padConnected":"yes"}]})", "event 0: 'padConnected' must be true or false"},
        {R"({"events":[{"t":1,"dt":1.0001}]})", "event 0: 'dt' must be seconds from 0 to 1"},
        {R"({"events":[{"t":1,"dt":-0.01}]})", "event 0: 'dt' must be seconds from 0 to 1"},
        {R"({"events":[{"t":1,"dt":0.02,"key":"E"}]})",
         "event 0: has both 'key' and 'dt'; an event does one thing"},
        {R"({"content":7,"events":[]})", "'content' must be a content version (a short string)"},
        {R"({"screen":[0,600,96],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 to "
                                                 "16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"screen":[800,600],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 to "
                                                "16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"screen":[800,600,-1],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 to "
                                                   "16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"events":[{"t":1,"app":"suspend"}]})",
         "event 0: unknown app event 'suspend': it must be 'background', 'foreground', 'lowMemory' or "
         "'terminating'"},
        {R"({"events":[{"t":1,"pad":"Z","down":true}]})", "event 0: unknown pad button 'Z'"},
        {R"({"events":[{"t":1,"padAxis":"LeftX","value":2}]})",
         "event 0: 'value' of a pad axis must be within -1..1"},
        {R"({"events":[{"t":1,"key":"Space","down":true,"axis":"Vertical"}]})",
         "event 0: has both 'key' and 'axis'; an event does one thing"},
        {R"({"events":[{"t":1,"key":"Space","down":true,"shift":true}]})",
         "event 0: unknown member 'shift' in a 'key' event"},
        {R"({"events":[{"t":1,"tap":"A/B","x":3}]})", "event 0: unknown member 'x' in a 'tap' event"},
        {R"({"events":[{"t":1,"key":"Spcae","down":true}]})", "event 0: unknown key name 'Spcae'"},
        {R"({"events":[{"t":1,"key":"space","down":true}]})", "event 0: unknown key name 'space'"},
        {R"({"events":[{"t":1,"key":"Space"}]})", "event 0: a 'key' event needs 'down'"},
        {R"({"events":[{"t":1,"key":"Space","down":1}]})", "event 0: 'down' must be true or false"},
        {R"({"events":[{"t":1,"key":5,"down":true}]})", "event 0: 'key' must be a non-empty string"},
        {R"({"events":[{"t":1,"axis":"Sideways","value":1}]})", "event 0: unknown axis 'Sideways'"},
        {R"({"events":[{"t":1,"axis":"Vertical","value":"1"}]})", "event 0: 'value' must be a number"},
        {R"({"events":[{"t":1,"axis":"Horizontal","value":1.5}]})",
         "event 0: 'value' of 'Horizontal' must be within -1..1"},
        {R"({"events":[{"t":1,"button":"Fire","down":true}]})", "event 0: unknown button 'Fire'"},
        {R"({"events":[{"t":1,"tap":""}]})", "event 0: 'tap' must be a non-empty string"},
        {R"({"events":[{"t":1,"touch":-1,"phase":"Began","x":1,"y":1}]})",
         "event 0: 'touch' must be a finger id from 0 to 99"},
        {R"({"events":[{"t":1,"touch":1.5,"phase":"Began","x":1,"y":1}]})",
         "event 0: 'touch' must be a finger id from 0 to 99"},
        {R"({"events":[{"t":1,"touch":0,"phase":"Stationary","x":1,"y":1}]})",
         "event 0: 'phase' must be \"Began\", \"Moved\", \"Ended\" or \"Canceled\""},
        {R"({"events":[{"t":1,"touch":0,"phase":"Began","x":1}]})", "event 0: a 'touch' event needs 'y'"},
        {R"({"events":[{"t":1,"touch":0,"phase":"Began","x":1,"y":null}]})", "event 0: 'y' must be a number"},
        {R"({"events":[{"t":1,"quit":false}]})", "event 0: 'quit' must be true"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(InputScript::Parse(c.json, "s.json", errors).has_value()) << c.json;
        // Comparing the whole list checks the wording and also that one fault gives a single line.
        EXPECT_EQ(errors, std::vector<std::string>{std::string("input script 's.json': ") + c.error})
            << c.json;
    }

    std::vector<std::string> errors;
    EXPECT_FALSE(InputScript::Parse(R"({"events":[)", "s.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    // Just the start is compared; the details after the bracket may change without breaking this
    // test.
    EXPECT_TRUE(errors[0].starts_with("input script 's.json': not valid JSON (")) << errors[0];
}

TEST(InputScriptParse, EveryBadEventGetsItsOwnLineWithItsIndex) {
    // Indices count list elements of any kind; a bad event's time still orders the next ones.
    std::vector<std::string> errors;
    EXPECT_FALSE(InputScript::Parse(R"({"events":[
        {"t":0,"quit":true},
        [1],
        {"t":2,"key":"Nope","down":true},
        {"t":3,"quit":true},
        {"t":2.5,"quit":true,"x":1}
    ]})",
                                    "s.json", errors));
    // Event 4 has two faults, a time before 3.0 and the unknown member 'x', but gives one line,
    // for the time. A list element that is no object still takes up an index, so the bad key is
    // event 2.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "input script 's.json': event 1: an event must be an object",
                          "input script 's.json': event 2: unknown key name 'Nope'",
                          "input script 's.json': event 4: 't' goes back in time (2.5 after 3.0)",
                      }));
}

TEST(InputScriptParse, AcceptsEveryKindOfEvent) {
    // Several values sit at an edge of what is allowed: "Mouse X" goes beyond the -1..1 that holds
    // for "Horizontal", a touch may lie at a negative position, and 'dt' takes both 0 and 1. Equal
    // times are fine as well, since an event is refused only when its time goes back.
    const auto script = ParseOk(R"({"events":[
        {"t":0,"key":"LeftShift","down":true},
        {"t":0,"axis":"Mouse X","value":-4.5},
        {"t":0.25,"button":"Mouse0","down":false},
        {"t":1,"tap":"Canvas/MainMenu/Play"},
        {"t":1,"touch":3,"phase":"Canceled","x":-5,"y":1e3},
        {"t":2,"padConnected":true},
        {"t":2,"mouse":[3.5,-2]},
        {"t":2,"mouseButton":"Forward","down":true},
        {"t":2,"wheel":[0,-1]},
        {"t":2,"focus":false},
        {"t":2,"dt":0},
        {"t":2,"dt":1},
        {"t":5,"app":"background"},
        {"t":7,"quit":true}
    ]})");
    ASSERT_TRUE(script);
    // 14 elements less the two 'dt' ones. The quit event is counted.
    EXPECT_EQ(script->EventCount(), 12u) << "frame times are kept apart";
    EXPECT_FALSE(script->Finished());
}

// Each cap of a script's values reads at its last valid value and is one line one past it.
TEST(InputScriptParse, CapsHoldAtTheirLastValidValueAndRefuseOnePast) {
    // The valid and the refused values stand side by side: finger 99 and 100, a screen side of
    // 16384 and 16385, a mouse position of 1000000 and 1000000.5. A dpi over 10000 gets the same
    // line as a side out of range.
    const struct {
        const char* json;
        const char* error; // null: reads
    } cases[] = {
        {R"({"events":[{"t":1,"touch":99,"phase":"Began","x":1,"y":1}]})", nullptr},
        {R"({"events":[{"t":1,"touch":100,"phase":"Began","x":1,"y":1}]})",
         "event 0: 'touch' must be a finger id from 0 to 99"},
        {R"({"events":[{"t":1,"touch":0,"phase":"Began","x":1,"y":1}]})", nullptr},
        {R"({"events":[{"t":1,"mouse":[-1000000,1000000]}]})", nullptr},
        {R"({"events":[{"t":1,"mouse":[1000000.5,0]}]})", "event 0: 'mouse' must be [x, y], two numbers"},
        {R"({"events":[{"t":1,"wheel":[0,-1000000.5]}]})", "event 0: 'wheel' must be [x, y], two numbers"},
        {R"({"screen":[16384,1,10000],"events":[]})", nullptr},
        {R"({"screen":[1,16384,0],"events":[]})", nullptr},
        {R"({"screen":[16385,600,96],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 to "
                                                     "16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"screen":[800,16385,96],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 to "
                                                     "16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"screen":[800,600,10000.5],"events":[]})", "'screen' must be [width, height, dpi]: sides from 1 "
                                                        "to 16384 pixels and a dpi of 0 (unknown) or more"},
        {R"({"events":[{"t":1,"padAxis":"LeftX","value":-1}]})", nullptr},
        {R"({"events":[{"t":1,"padAxis":"LeftX","value":-1.0001}]})",
         "event 0: 'value' of a pad axis must be within -1..1"},
        {R"({"events":[{"t":1,"axis":"Horizontal","value":1}]})", nullptr},
        {R"({"events":[{"t":1,"axis":"Horizontal","value":-1.0001}]})",
         "event 0: 'value' of 'Horizontal' must be within -1..1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const bool read = InputScript::Parse(c.json, "s.json", errors).has_value();
        // The error text doubles as the expected outcome: null means that the script must be read
        // without a single error line.
        if (!c.error) {
            EXPECT_TRUE(read && errors.empty()) << c.json << ": " << ::testing::PrintToString(errors);
            continue;
        }
        EXPECT_FALSE(read) << c.json;
        EXPECT_EQ(errors, std::vector<std::string>{std::string("input script 's.json': ") + c.error})
            << c.json;
    }
}

// A script file is read up to InputScript::k_MaxBytes (16 MiB): at the cap it loads, one byte more is
// one line and no script.
TEST(InputScriptLoad, FilesUpToTheByteCapLoadAndOneByteMoreIsRefused) {
    io::SetLogToStderr(false);
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("velmora-input-script-cap-" + std::to_string(::getpid()) + ".json");
    const std::string script = R"({"events":[{"t":1,"quit":true}]})";
    for (const std::size_t size : {InputScript::k_MaxBytes, InputScript::k_MaxBytes + 1}) {
        // Spaces after the closing brace are valid JSON, so both files hold the same script and
        // differ in size alone. The stream is a temporary that closes at the end of this
        // statement, which puts the bytes on disk before the size check and Load. Binary mode
        // keeps the byte count as written, and truncation replaces the file of the first round.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << script << std::string(size - script.size(), ' ');
        ASSERT_EQ(std::filesystem::file_size(file), size);
        // A new capture in each round, so the second one counts its own lines.
        io::LogCapture log;
        const bool loaded = InputScript::Load(file).has_value();
        if (size == InputScript::k_MaxBytes) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
        } else {
            EXPECT_FALSE(loaded);
            // Stops the test here if no line came, because the next check reads the first one.
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_NE(log.Lines()[0].text.find("too large: 16777217 bytes"), std::string::npos)
                << log.Lines()[0].text;
        }
    }
    std::filesystem::remove(file);
    io::SetLogToStderr(true);
}

TEST(InputScriptLoad, LogsTheProblemsWithThePathAndRefusesTheFile) {
    io::SetLogToStderr(false);
    io::LogCapture log;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("velmora-input-script-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"events":[{"t":1,"key":"Spcae","down":true}]})";
    EXPECT_FALSE(InputScript::Load(file));
    // Load names the script by its path, where the Parse tests see the name they pass in. The rest
    // of the line is the same.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"input script '" + file.string() +
                                                    "': event 0: unknown key name 'Spcae'"});

    // Opening the file again replaces its content, so this is the same path with the key name
    // spelled right.
    std::ofstream(file) << R"({"events":[{"t":1,"key":"Space","down":true}]})";
    // Drops the line of the refused load; the check below is about the second load alone.
    log.Clear();
    EXPECT_TRUE(InputScript::Load(file));
    EXPECT_TRUE(log.Lines().empty());

    std::filesystem::remove(file);
    // A file that does not exist is refused in the same way, with one line that starts with its
    // path. What follows the path is left open.
    EXPECT_FALSE(InputScript::Load(file));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Lines()[0].text.starts_with("input script '" + file.string() + "': "));
    io::SetLogToStderr(true);
}

class InputScriptFeed : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Set(800, 600, 96.0f);
        io::SetLogToStderr(false);
    }
    void TearDown() override { io::SetLogToStderr(true); }

    /// One frame in runtime order at `time` seconds of unscaled time.
    void Frame(InputScript& script, double time) {
        input.BeginFrame();
        script.Feed(input, controls, time, locate);
        // Runs after Feed because it reads what the script has just put into the input: a Space
        // press shows as the Jump button in the same frame. The other way round, Jump would come a
        // frame late.
        controls.Update(input);
    }

    Input input;
    TouchControls controls;
    // The widget centres the locator knows, by path, in pixels. A path that is not in the map
    // counts as a missing widget.
    std::map<std::string, glm::vec2> widgets = {{"Canvas/MainMenu/Play", {100.0f, 200.0f}}};
    // Looks the path up when it is called, so a test may change the map between frames. An empty
    // result is how a locator says that there is no such widget.
    WidgetLocator locate = [this](const std::string& path) -> std::optional<glm::vec2> {
        const auto it = widgets.find(path);
        return it == widgets.end() ? std::nullopt : std::optional(it->second);
    };
    io::LogCapture log;
};

TEST_F(InputScriptFeed, EventsApplyInTheFirstFrameTheirTimeHasCome) {
    auto script = ParseOk(R"({"events":[
        {"t":0.5,"key":"Space","down":true},
        {"t":0.6,"key":"Space","down":false},
        {"t":1.0,"axis":"Horizontal","value":1},
        {"t":2.0,"button":"Run","down":true},
        {"t":5.0,"quit":true}
    ]})");
    ASSERT_TRUE(script);
    Frame(*script, 0.0);
    Frame(*script, 0.4);
    EXPECT_FALSE(input.GetKey(Key::Space));

    // 0.5 reached through summed frame times that fall a hair short.
    Frame(*script, 0.1 + 0.1 + 0.1 + 0.1 + 0.1 - 1e-9);
    // The time passed is 0.5 less a billionth of a second. A strict comparison would hold the
    // press back until the next frame.
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(controls.GetButtonDown("Jump"));

    // No event has the time 0.65; the release at 0.6 applies here because this is the first frame
    // past it. The axis event at 1.0 has to wait.
    Frame(*script, 0.65);
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_EQ(controls.GetAxis("Horizontal"), 0.0f);

    // One long frame passes two events: both apply, in order.
    Frame(*script, 2.5);
    EXPECT_EQ(controls.GetAxis("Horizontal"), 1.0f);
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    EXPECT_FALSE(script->QuitRequested());
    EXPECT_FALSE(script->Finished());

    // The quit event is the last one, so the script asks to quit and is finished in the same
    // frame.
    Frame(*script, 5.0);
    EXPECT_TRUE(script->QuitRequested());
    EXPECT_TRUE(script->Finished());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(InputScriptFeed, KeyPressAndReleaseInOneFrameIsStillATap) {
    auto script = ParseOk(R"({"events":[
        {"t":0.5,"key":"E","down":true},
        {"t":0.51,"key":"E","down":false}
    ]})");
    ASSERT_TRUE(script);
    // Both events are due in this frame. If the release cancelled the press at once, code that
    // polls once a frame would miss the key, so the press has to be seen here.
    Frame(*script, 1.0);
    EXPECT_TRUE(input.GetKeyDown(Key::E));
    EXPECT_TRUE(controls.GetKeyDown(Key::E));
    // No event falls into this frame, yet the release shows up now, one frame after the press,
    // which gives the key a down and an up frame.
    Frame(*script, 1.1);
    EXPECT_TRUE(input.GetKeyUp(Key::E));
}

TEST_F(InputScriptFeed, TapBeginsAtTheWidgetCentreAndEndsTheNextFrame) {
    auto script = ParseOk(R"({"events":[
        {"t":3.0,"tap":"Canvas/MainMenu/Play"},
        {"t":3.0,"touch":5,"phase":"Began","x":10,"y":20}
    ]})");
    ASSERT_TRUE(script);
    Frame(*script, 2.9);
    EXPECT_EQ(input.TouchCount(), 0);

    // Both events are due, and the touches come in script order: index 0 is the tap, placed where
    // the locator puts the widget, and index 1 is finger 5 at the pixel position from the script.
    Frame(*script, 3.0);
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 200.0f));
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(1).fingerId, 5);
    EXPECT_EQ(input.GetTouch(1).position, glm::vec2(10.0f, 20.0f));
    EXPECT_FALSE(script->Finished()); // the tap has not ended yet

    // The script has no event left, but Feed still ends the tap it began in the frame before, at
    // the same position. Finger 5 got nothing new and turns from Began to Stationary.
    Frame(*script, 3.1);
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 200.0f));
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
    EXPECT_TRUE(script->Finished());

    // An ended touch is reported for one frame and then dropped. Finger 5 remains, because the
    // script never lifts it.
    Frame(*script, 3.2);
    EXPECT_EQ(input.TouchCount(), 1);
}

TEST_F(InputScriptFeed, TapOnAMissingWidgetLogsOneLineAndTheScriptGoesOn) {
    auto script = ParseOk(R"({"events":[
        {"t":1,"tap":"Canvas/Gone"},
        {"t":1,"tap":"Canvas/MainMenu/Play"},
        {"t":2,"quit":true}
    ]})");
    ASSERT_TRUE(script);
    Frame(*script, 1.0);
    // The missing widget is found out during play, so the line names the path and not a file or an
    // event index.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"input script: no widget at 'Canvas/Gone'"});
    // The failed tap leaves no touch behind, and the tap after it still applies in the same frame.
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 200.0f));

    Frame(*script, 2.0);
    EXPECT_TRUE(script->QuitRequested());
    // Still the one line from the first frame: a tap that found no widget is not tried again.
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
} // namespace engine::input
