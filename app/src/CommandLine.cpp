/*
 * Reads the argument list in one left-to-right pass, then checks the combinations that no single
 * flag can judge. A first argument of "save" leaves before that pass, and the words after it go
 * unexamined into saveArgs. A flag that takes a value pulls the next argument through a small
 * lambda that moves the loop on. Each failure sets the caller's error string and returns nullopt,
 * so half-filled options never reach the caller.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace app {

namespace {

// Succeeds only when from_chars used up the whole text, so "", " 5" and "+5" fail, as does a
// number outside the range of T. "12px" stores 12 in `out` and still returns false, so `out` means
// something only after true. Negative numbers parse; a caller that wants none must check for
// itself.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// std::stod throws on text without a number and on overflow; the catch turns both into false. It
// also stops early at trailing text, which `used` reveals: "1.5s" uses 3 of 4 characters and is
// refused. stod accepts "nan" and "inf" as well: NaN fails `out >= 0` and infinity fails the last
// comparison, so a true result means a finite number that is not negative.
bool ParseDouble(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0 && out < std::numeric_limits<double>::infinity();
    } catch (...) {
        return false;
    }
}

// The usage text and the error message of --fixed-dt spell out the same 0.0001, so all three have
// to change together.
constexpr float k_MinFixedDt = 0.0001f;

} // namespace

// A single string literal, so the pointer stays valid for the whole run. The defaults it quotes
// (1280x720, 1/60) repeat the initialisers in CommandLine, and nothing but care keeps the two
// equal.
const char* Usage() {
    return "usage: velmora [options]\n"
           "       velmora --check-scenes [--content DIR]\n"
           "       velmora --format-scenes [--check] [--content DIR]\n"
           "       velmora save show FILE | save copy IN OUT | save default OUT\n"
           "       velmora --help | --version\n"
           "options:\n"
           "  --headless            no window, no GPU, no sound; fixed frame time\n"
           "  --offscreen           render without a window (EGL), for screenshots\n"
           "  --gles                draw on an OpenGL ES 3.0 context, as a phone does\n"
           "  --window WxH          window size (default 1280x720)\n"
           "  --fullscreen          fill the screen\n"
           "  --screenshot T:PATH   write a PNG of the frame at game time T (repeatable)\n"
           "  --screenshot-unscaled T:PATH  the same at T seconds of unscaled time\n"
           "  --input FILE          replay timed input from FILE (at its recorded frame times)\n"
           "  --record FILE         write everything this run's player did to FILE, as an input script\n"
           "  --digest              print one hash of the world state at the end of the run\n"
           "  --autopilot           let the bot play the running mission\n"
           "  --scene NAME          start in scene NAME instead of the first scene of the build\n"
           "  --seconds T           quit after T seconds of unscaled time (pauses and ads count)\n"
           "  --frames N            quit after N frames\n"
           "  --fixed-dt S          frame time of headless and offscreen runs, 0.0001 to 1 (default 1/60)\n"
           "  --data-dir DIR        the per-app data folder\n"
           "  --content DIR         the content folder (default: the installed game's, or the source tree's\n"
           "                        for a run from a build folder)\n"
           "  --pref KEY=INT        set a preference before start (repeatable)\n"
           "  --set NAME=VALUE      override a setting (repeatable)\n"
           "  --notification-data TEXT  start as if the notification carrying TEXT opened the game\n"
           "  --no-analytics        send and write no analytics at all\n"
           "  --log FILE            also write the log to FILE\n"
           "  --check-scenes        load every scene and resource, report what is broken\n"
           "  --format-scenes       write every content file in its canonical form\n"
           "  --check               with --format-scenes: list the files not in that form, change none\n"
           "  --help                print this text and exit\n"
           "  --version             print the version and the commit it was built from, and exit\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    // Only the first position counts: "--headless save" goes through the loop and ends as the
    // unknown option 'save'.
    if (!args.empty() && args[0] == "save") {
        cl.mode = CommandLine::Mode::Save;
        cl.saveArgs.assign(args.begin() + 1, args.end());
        return cl;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Captures `i` by reference, so `++i` moves the loop's own index and the value is not
        // parsed as a flag in the next round. The next argument is taken whatever it looks like:
        // "--log --digest" names a log file "--digest". `flag` refers to the element in args and
        // not to the index, so it still holds the flag's name afterwards.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (flag == "--headless") {
            cl.headless = true;
        } else if (flag == "--offscreen") {
            cl.offscreen = true;
        } else if (flag == "--gles") {
            cl.gles = true;
        } else if (flag == "--fullscreen") {
            cl.fullscreen = true;
            cl.windowGiven = true;
        } else if (flag == "--autopilot") {
            cl.autopilot = true;
        } else if (flag == "--window") {
            cl.windowGiven = true;
            if (!value(v))
                return std::nullopt;
            // "1920x1080" splits at index 4 into 1920 and 1080; "1x2x3" fails because "2x3" is not
            // a whole number. The npos test has to come first: npos + 1 wraps to 0, so a plain
            // "800" would otherwise be read twice and pass as 800x800.
            const size_t x = v.find('x');
            int32_t w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 160 || h < 120 || w > 16384 || h > 16384) {
                error = "--window takes WIDTHxHEIGHT (at least 160x120), not '" + v + "'";
                return std::nullopt;
            }
            cl.windowWidth = w;
            cl.windowHeight = h;
        } else if (flag == "--screenshot" || flag == "--screenshot-unscaled") {
            if (!value(v))
                return std::nullopt;
            // Splits at the first colon, so the path may hold more of them: "2.5:out/a:b.png"
            // gives 2.5 and "out/a:b.png". An empty path is caught by the `colon + 1` test, an
            // empty time by ParseDouble.
            const size_t colon = v.find(':');
            double t = 0;
            if (colon == std::string::npos || colon + 1 == v.size() || !ParseDouble(v.substr(0, colon), t)) {
                error = flag + " takes SECONDS:PATH, not '" + v + "'";
                return std::nullopt;
            }
            (flag == "--screenshot" ? cl.screenshots : cl.unscaledScreenshots)
                .emplace_back(t, v.substr(colon + 1));
        } else if (flag == "--input") {
            if (!value(v))
                return std::nullopt;
            cl.inputFile = v;
        } else if (flag == "--help" || flag == "-h") {
            // Parsing goes on after a mode flag, so a bad option later in the list is still an
            // error, and the last mode flag wins: "--help --version" ends as Version.
            cl.mode = CommandLine::Mode::Help;
        } else if (flag == "--version") {
            cl.mode = CommandLine::Mode::Version;
        } else if (flag == "--record") {
            if (!value(v))
                return std::nullopt;
            cl.recordFile = v;
        } else if (flag == "--digest") {
            cl.digest = true;
        } else if (flag == "--check-scenes") {
            cl.mode = CommandLine::Mode::CheckScenes;
        } else if (flag == "--format-scenes") {
            cl.mode = CommandLine::Mode::FormatScenes;
        } else if (flag == "--check") {
            cl.checkOnly = true;
        } else if (flag == "--scene") {
            if (!value(cl.scene))
                return std::nullopt;
        } else if (flag == "--seconds") {
            double s = 0;
            if (!value(v))
                return std::nullopt;
            if (!ParseDouble(v, s)) {
                error = "--seconds takes a number of seconds, not '" + v + "'";
                return std::nullopt;
            }
            cl.seconds = s;
        } else if (flag == "--frames") {
            int64_t n = 0;
            if (!value(v))
                return std::nullopt;
            // Zero passes. With --offscreen it puts the end of the run at 0 s, which leaves room
            // only for shots at time 0.
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
            cl.frames = n;
        } else if (flag == "--fixed-dt") {
            double dt = 0;
            if (!value(v))
                return std::nullopt;
            // Checked as the float the frames use: 1e-50 is a positive double but a zero float,
            // and a run of zero-length frames never reaches its end.
            const float step = ParseDouble(v, dt) ? static_cast<float>(dt) : 0.0f;
            // Text that is not a number has become 0 by now, so it fails the lower bound and
            // shares the range error.
            if (!(step >= k_MinFixedDt && step <= 1.0f)) {
                error = "--fixed-dt takes seconds from 0.0001 to 1, not '" + v + "'";
                return std::nullopt;
            }
            cl.fixedDt = step;
            cl.fixedDtGiven = true;
        } else if (flag == "--data-dir") {
            if (!value(v))
                return std::nullopt;
            cl.dataDir = v;
        } else if (flag == "--content") {
            if (!value(v))
                return std::nullopt;
            cl.contentDir = v;
        } else if (flag == "--log") {
            if (!value(v))
                return std::nullopt;
            cl.logFile = v;
        } else if (flag == "--no-analytics") {
            // The player's choice: no hit, no event, nothing written about them.
            cl.settings.emplace_back("analytics.enabled", "false");
        } else if (flag == "--notification-data") {
            // The game as the notification with this custom data opened it.
            if (!value(v))
                return std::nullopt;
            // This becomes an ordinary entry of `settings`, in argument order among those from
            // --set. Names are not made unique here, so whoever reads the list may meet the same
            // one twice.
            cl.settings.emplace_back("notifications.openedData", v);
        } else if (flag == "--pref" || flag == "--set") {
            if (!value(v))
                return std::nullopt;
            // The first '=' splits, so "a=b=c" is the name "a" with the value "b=c". An empty name
            // is refused for both flags. An empty value passes for --set but not for --pref, where
            // ParseNumber rejects it.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = flag + " takes NAME=VALUE, not '" + v + "'";
                return std::nullopt;
            }
            const std::string name = v.substr(0, eq), rest = v.substr(eq + 1);
            if (flag == "--set") {
                cl.settings.emplace_back(name, rest);
                continue;
            }
            int32_t n = 0;
            if (!ParseNumber(rest, n)) {
                error = "--pref " + name + " takes a 32-bit integer, not '" + rest + "'";
                return std::nullopt;
            }
            cl.prefs.emplace_back(name, n);
        } else {
            error = "unknown option '" + flag + "'";
            return std::nullopt;
        }
    }
    // These checks wait until the loop is done because they look at pairs of flags, which may come
    // in either order. They do not look at the mode, so they apply to --help and --version too.
    if (cl.headless && cl.offscreen) {
        error = "--headless and --offscreen exclude each other";
        return std::nullopt;
    }
    if (cl.headless && cl.gles) {
        error = "--gles chooses how to draw: use --offscreen or a window, not --headless";
        return std::nullopt;
    }
    if (cl.headless && !(cl.screenshots.empty() && cl.unscaledScreenshots.empty())) {
        error = "--screenshot needs a picture: use --offscreen or a window, not --headless";
        return std::nullopt;
    }
    // A shot after the run's end would silently never be written.
    std::optional<double> end = cl.seconds;
    // Offscreen frames have a length known beforehand, so a frame count can be turned into a time:
    // 90 frames of 1/60 s end at about 1.5 s. If --seconds is given as well, the earlier end
    // counts. For a run in a window, --frames says nothing about time and is left out.
    if (cl.frames && cl.offscreen) {
        const double framesEnd = static_cast<double>(*cl.frames) * cl.fixedDt;
        end = end ? std::min(*end, framesEnd) : framesEnd;
    }
    // With --seconds 3 a shot at 3 passes and one at 3.5 is refused. The slack of 1e-9 is the same
    // that Display::Present grants when it decides whether a shot is due. Without --seconds or an
    // offscreen frame count, `end` is empty and every shot passes.
    for (const auto* shots : {&cl.screenshots, &cl.unscaledScreenshots})
        for (const auto& [time, path] : *shots)
            if (end && time > *end + 1e-9) {
                // The buffer holds only fixed words and two short %g numbers; the path, whose
                // length is unknown, is joined outside it and cannot be cut off.
                char text[160];
                std::snprintf(text, sizeof text, " at %g s can never be taken: the run ends at %g s", time,
                              *end);
                error = (shots == &cl.screenshots ? "--screenshot " : "--screenshot-unscaled ") + path + text;
                return std::nullopt;
            }
    // Tested against the final mode, so --check may stand before --format-scenes, but another mode
    // flag after them makes this an error.
    if (cl.checkOnly && cl.mode != CommandLine::Mode::FormatScenes) {
        error = "--check goes with --format-scenes";
        return std::nullopt;
    }
    return cl;
}

} // namespace app
