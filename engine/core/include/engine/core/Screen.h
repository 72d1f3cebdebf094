#pragma once

namespace engine {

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

private:
    static inline int s_width = 1280;
    static inline int s_height = 720;
    static inline float s_dpi = 96.0f;
};

} // namespace engine
