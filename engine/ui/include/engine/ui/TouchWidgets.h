#pragma once

#include "engine/ui/Widgets.h"

#include <string>

namespace engine::ui {

/// The player's size and place for the on-screen stick and buttons: each TouchJoystick and
/// TouchButton anchored at a point is laid out `scale` (0.5..2) times its designed size, its
/// offset from its anchor scaled alike (so the gaps between them grow with them), and when
/// anchored at the bottom of its parent `raise` canvas units (0..200) higher. A stick's radius
/// grows with it. Outside values are clamped. Main thread only.
void SetTouchControlLayout(float scale, float raise);
float TouchControlScale();
float TouchControlRaise();

// On-screen controls that feed the named virtual axes and buttons of input::TouchControls.
// They are widgets like any other (laid out, drawn, hit in canvas order, faded and blocked by
// canvas groups), held by one pointer each, and are neither drawn nor hit while the
// touch-controls rig is switched off.

/// A thumb stick: while held, the pointer's offset from the widget's centre, divided by
/// `radius` and limited to length 1, is written to the two axes every frame; offsets inside the
/// dead zone read 0 and the rest is rescaled so the edge of the zone reads 0 and the rim 1.
/// Releasing writes 0 to both axes once.
class TouchJoystick : public Graphic {
public:
    TouchJoystick() { color = math::Color{1.0f, 1.0f, 1.0f, 0.35f}; }

    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 80.0f;  ///< canvas units
    float deadZone = 0.1f; ///< fraction of the radius
    math::Color knobColor{1.0f, 1.0f, 1.0f, 0.8f};

    /// The current stick value (after the dead zone), each axis -1..1; zero while not held.
    math::Vector2 Value() const { return m_value; }
    /// Where the knob is drawn: the pointer's offset in radii, length at most 1, before the
    /// dead zone; zero while not held.
    math::Vector2 Knob() const { return m_knob; }
    bool IsHeld() const { return m_held; }

    static void Bind(TypeBuilder<TouchJoystick>& t);

private:
    friend class UiSystem;
    /// Puts the knob at `offset` radii from the centre and works out the value.
    void Place(math::Vector2 offset);

    math::Vector2 m_value{0.0f};
    math::Vector2 m_knob{0.0f}; ///< offset of the knob in radii, before the dead zone
    bool m_held = false;
};

/// A camera-drag area: while held, each frame writes the pointer's movement since the last
/// frame (canvas units times `sensitivity`) to the two axes, 0 on frames without movement;
/// releasing writes 0 once. Transparent unless given a colour.
class TouchPad : public Graphic {
public:
    TouchPad() { color = math::Color{1.0f, 1.0f, 1.0f, 0.0f}; }

    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float sensitivity = 0.1f;

    bool IsHeld() const { return m_held; }

    static void Bind(TypeBuilder<TouchPad>& t);

private:
    friend class UiSystem;
    bool m_held = false;
};

/// Holds a virtual button ("Jump", "Run", "E", ...) down from the frame a pointer goes down on
/// it until the pointer comes up (wherever it is then). Drawn as a circle with a label.
class TouchButton : public Graphic {
public:
    TouchButton() { color = math::Color{1.0f, 1.0f, 1.0f, 0.5f}; }

    std::string buttonName = "Jump";
    std::string label;
    math::Color pressedColor{0.7f, 0.7f, 0.7f, 0.8f};

    bool IsHeld() const { return m_held; }

    static void Bind(TypeBuilder<TouchButton>& t);

private:
    friend class UiSystem;
    bool m_held = false;
};

} // namespace engine::ui
