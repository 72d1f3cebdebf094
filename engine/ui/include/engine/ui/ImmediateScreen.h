#pragma once

#include "engine/core/Component.h"

#include <string_view>

namespace engine::ui {

/// A developer test screen drawn with the immediate-mode interface: derive from it and draw
/// with the `gui` calls below in OnGui. The renderer calls OnGui once per drawn frame on every
/// active and enabled screen, after the canvases, in the order the world lists them. Headless
/// runs draw nothing, so OnGui is never called there: keep game state changes that matter to
/// a run out of it, or reach them through operations a scene or test can call.
class ImmediateScreen : public Behaviour {
public:
    virtual void OnGui() {}
};

/// Immediate-mode widgets, valid only inside ImmediateScreen::OnGui. Rectangles are in
/// pixels from the top-left corner of the screen: x, y, width, height.
namespace gui {

/// Draws a button; true on the frame it was clicked.
bool Button(float x, float y, float width, float height, std::string_view label);
/// Draws a line of text with its top-left corner at (x, y).
void Label(float x, float y, std::string_view text);
/// A window of its own, movable and titled; its contents go between BeginWindow and EndWindow
/// (call EndWindow even when BeginWindow returns false, as for an ImGui window).
bool BeginWindow(std::string_view title, float x, float y, float width, float height);
void EndWindow();
/// True while an immediate-mode frame is open (inside OnGui of a drawn frame).
bool IsDrawing();

} // namespace gui

} // namespace engine::ui
