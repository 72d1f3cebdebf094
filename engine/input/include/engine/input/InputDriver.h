#pragma once

namespace engine::input {

class Input;
class TouchControls;

/// Something that plays the game through the input layer, as a player would: the autopilot, test bots.
/// The runtime calls every installed driver once per frame, after the frame's device events and the
/// input script and before `TouchControls::Update`, so what a driver injects or sets is read in that
/// same frame exactly like device input.
class InputDriver {
public:
    virtual ~InputDriver();
    /// `unscaledTime`: seconds of unscaled time since the run started, as of this frame; it advances
    /// while the time scale is 0.
    virtual void Feed(Input& input, TouchControls& controls, double unscaledTime) = 0;
};

} // namespace engine::input
