#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// How the game asks the window to show it. Without a window (headless) requests are dropped.
struct DisplaySettings {
    enum class Mode { Window, Fullscreen, Borderless };
    Mode mode = Mode::Window;
    /// Window size, or the display mode's in Fullscreen (0: the desktop's).
    int width = 1280;
    int height = 720;
    bool vsync = true;
    /// Frames per second at most; 0 for no cap.
    int frameCap = 0;
    /// The 3-D scene is drawn at this fraction of the window and scaled up; widgets stay sharp.
    float renderScale = 1.0f;
    bool operator==(const DisplaySettings&) const = default;
};

/// Facts about the screen the game draws on, in pixels. Screen positions everywhere in the
/// engine (pointers, touches, widget rectangles, camera projections) have their origin at the
/// bottom-left corner with y going up. Headless runs have a screen too (from the settings), so
/// layouts and taps behave the same with and without a window.
class Screen {
public:
    static int Width() { return s_width; }
    static int Height() { return s_height; }
    /// Dots per inch; 0 when the display does not say.
    static float Dpi() { return s_dpi; }

    /// Set by the runtime from the window (or the settings) and on every resize.
    static void Set(int width, int height, float dpi) {
        s_width = width > 0 ? width : 1;
        s_height = height > 0 ? height : 1;
        s_dpi = dpi > 0.0f ? dpi : 0.0f;
    }

    /// Whether the display must never dim or sleep while the game runs; the window honours it.
    static bool NeverSleep() { return s_neverSleep; }
    static void SetNeverSleep(bool never) { s_neverSleep = never; }

    /// The graphics device and the graphics API drawing the game ("Null Device" / "Null" when
    /// nothing draws, as in headless runs).
    static const std::string& GraphicsDevice() { return s_device; }
    static const std::string& GraphicsApi() { return s_api; }
    static void SetGraphics(std::string device, std::string api) {
        s_device = std::move(device);
        s_api = std::move(api);
    }

    /// The display's sizes as the window reports them (largest first); empty without a window.
    static const std::vector<std::pair<int, int>>& Modes() { return s_modes; }
    static void SetModes(std::vector<std::pair<int, int>> modes) { s_modes = std::move(modes); }
    /// A touch screen is attached (the on-screen controls show by themselves then).
    static bool HasTouchScreen() { return s_touchScreen; }
    static void SetHasTouchScreen(bool has) { s_touchScreen = has; }

    /// The window installs the handler; the game asks through RequestDisplay.
    static void SetDisplayHandler(std::function<void(const DisplaySettings&)> handler) {
        s_displayHandler = std::move(handler);
    }
    static void RequestDisplay(const DisplaySettings& settings) {
        if (s_displayHandler)
            s_displayHandler(settings);
    }

private:
    static inline std::vector<std::pair<int, int>> s_modes;
    static inline bool s_touchScreen = false;
    static inline std::function<void(const DisplaySettings&)> s_displayHandler;
    static inline std::string s_device = "Null Device";
    static inline std::string s_api = "Null";
    static inline bool s_neverSleep = false;
    static inline int s_width = 1280;
    static inline int s_height = 720;
    static inline float s_dpi = 96.0f;
};

} // namespace engine
