#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

/// What the command line asks for. Parsing never exits; the caller prints the usage on error.
struct CommandLine {
    enum class Mode { Play, CheckScenes, FormatScenes, Save, Help, Version };
    Mode mode = Mode::Play;
    bool headless = false;
    bool offscreen = false;
    /// `--gles`: draw on an OpenGL ES 3.0 context, as a phone does (a window or offscreen).
    bool gles = false;
    bool fullscreen = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    /// `--window` or `--fullscreen` was given: it wins over the stored display options.
    bool windowGiven = false;
    std::optional<std::string> inputFile;
    /// `--record FILE`: write the run's input, as a script that replays it, to FILE at the end.
    std::optional<std::string> recordFile;
    /// `--digest`: print the run digest line at the end.
    bool digest = false;
    bool autopilot = false;
    bool checkOnly = false; ///< `--format-scenes --check`: report, do not rewrite
    /// `--screenshot T:PATH`: game time in seconds and the PNG to write.
    std::vector<std::pair<double, std::string>> screenshots;
    /// `--screenshot-unscaled T:PATH`: the same at T seconds of unscaled time (time that goes on
    /// while game time is paused, as under a full-screen ad).
    std::vector<std::pair<double, std::string>> unscaledScreenshots;
    std::string scene;
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    float fixedDt = 1.0f / 60.0f;
    /// `--fixed-dt` was given: it wins over the frame times an input script recorded.
    bool fixedDtGiven = false;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    std::optional<std::string> logFile;
    std::vector<std::pair<std::string, int32_t>> prefs;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> saveArgs; ///< what follows "save"
};

/// Parses argv[1..]; an error message on bad input.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

/// The usage text: printed by `--help`, and after the error for bad flags. The manual page is made
/// from it: the lines up to "options:" are the synopsis, each option line after it is the option, two
/// or more spaces, and what it does.
const char* Usage();

} // namespace app
