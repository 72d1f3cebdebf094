#include "CommandLine.h"

#include <charconv>
#include <limits>

namespace app {

namespace {

template <class T> bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseDouble(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0 && out < std::numeric_limits<double>::infinity();
    } catch (...) {
        return false;
    }
}

} // namespace

const char* Usage() {
    return "usage: velmora [options]\n"
           "       velmora --check-scenes [--content DIR]\n"
           "       velmora save show FILE | save copy IN OUT | save default OUT\n"
           "options:\n"
           "  --headless            no window, no GPU, no sound; fixed frame time\n"
           "  --offscreen           render without a window (EGL), for screenshots\n"
           "  --window WxH          window size (default 1280x720)\n"
           "  --fullscreen          fill the screen\n"
           "  --screenshot T:PATH   write a PNG of the frame at game time T (repeatable)\n"
           "  --input FILE          replay timed input from FILE\n"
           "  --autopilot           let the bot play the running mission\n"
           "  --scene NAME          start in scene NAME instead of the first scene of the build\n"
           "  --seconds T           quit after T seconds of game time\n"
           "  --frames N            quit after N frames\n"
           "  --fixed-dt S          frame time of headless runs (default 1/60)\n"
           "  --data-dir DIR        the per-app data folder\n"
           "  --content DIR         the content folder (scenes, resources, settings)\n"
           "  --pref KEY=INT        set a preference before start (repeatable)\n"
           "  --set NAME=VALUE      override a setting (repeatable)\n"
           "  --notification-data TEXT  start as if the notification carrying TEXT opened the game\n"
           "  --no-analytics        send and write no analytics at all\n"
           "  --log FILE            also write the log to FILE\n"
           "  --check-scenes        load every scene and resource, report what is broken\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    if (!args.empty() && args[0] == "save") {
        cl.mode = CommandLine::Mode::Save;
        cl.saveArgs.assign(args.begin() + 1, args.end());
        return cl;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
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
        } else if (flag == "--fullscreen") {
            cl.fullscreen = true;
        } else if (flag == "--autopilot") {
            cl.autopilot = true;
        } else if (flag == "--window") {
            if (!value(v))
                return std::nullopt;
            const size_t x = v.find('x');
            int32_t w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 160 || h < 120 || w > 16384 || h > 16384) {
                error = "--window takes WIDTHxHEIGHT (at least 160x120), not '" + v + "'";
                return std::nullopt;
            }
            cl.windowWidth = w;
            cl.windowHeight = h;
        } else if (flag == "--screenshot") {
            if (!value(v))
                return std::nullopt;
            const size_t colon = v.find(':');
            double t = 0;
            if (colon == std::string::npos || colon + 1 == v.size() || !ParseDouble(v.substr(0, colon), t)) {
                error = "--screenshot takes SECONDS:PATH, not '" + v + "'";
                return std::nullopt;
            }
            cl.screenshots.emplace_back(t, v.substr(colon + 1));
        } else if (flag == "--input") {
            if (!value(v))
                return std::nullopt;
            cl.inputFile = v;
        } else if (flag == "--check-scenes") {
            cl.mode = CommandLine::Mode::CheckScenes;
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
            if (!ParseNumber(v, n) || n < 0) {
                error = "--frames takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
            cl.frames = n;
        } else if (flag == "--fixed-dt") {
            double dt = 0;
            if (!value(v))
                return std::nullopt;
            if (!ParseDouble(v, dt) || dt <= 0 || dt > 1) {
                error = "--fixed-dt takes seconds between 0 and 1, not '" + v + "'";
                return std::nullopt;
            }
            cl.fixedDt = static_cast<float>(dt);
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
            cl.settings.emplace_back("notifications.openedData", v);
        } else if (flag == "--pref" || flag == "--set") {
            if (!value(v))
                return std::nullopt;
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
    if (cl.headless && cl.offscreen) {
        error = "--headless and --offscreen exclude each other";
        return std::nullopt;
    }
    if (cl.headless && !cl.screenshots.empty()) {
        error = "--screenshot needs a picture: use --offscreen or a window, not --headless";
        return std::nullopt;
    }
    return cl;
}

} // namespace app
