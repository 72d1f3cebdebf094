/*
 * Turns held keys and single-finger drags into the four swipe events. OnFirstFrame sets the drag
 * threshold from the screen height, and OnFrame then polls the input: keys first, then the touch,
 * whose start is kept in fp and whose latest position is kept in lp until the finger lifts.
 */
#include "game/player/Swipe.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/io/Log.h"
#include "engine/render/Camera.h"

#include <cmath>

void Swipe::Bind(engine::TypeBuilder<Swipe>& t) {
    t.Field("camera", &Swipe::camera)
        .Field("dragDistance", &Swipe::dragDistance)
        .Field("OnSwipeUp", &Swipe::OnSwipeUp)
        .Field("OnSwipeDown", &Swipe::OnSwipeDown)
        .Field("OnSwipeRight", &Swipe::OnSwipeRight)
        .Field("OnSwipeLeft", &Swipe::OnSwipeLeft);
}

// Overwrites any dragDistance set through Bind, while a camera set there is kept. A height of 1334
// gives 20010 / 100 = 200 pixels.
void Swipe::OnFirstFrame() {
    // Whole pixels: 15 % of the height, truncated.
    dragDistance = static_cast<float>(engine::Screen::Height() * 15 / 100);
    if (!camera)
        camera = engine::render::Camera::Main();
}

void Swipe::OnFrame() {
    using engine::input::Key;
    using engine::input::TouchPhase;
    const engine::input::Input* input = engine::input::Input::Current();
    if (!input)
        return;

    // Held keys fire every frame, in this order.
    if (input->GetKey(Key::W)) {
        engine::io::LogInfo("Swipe Up");
        OnSwipeUp.Invoke();
    }
    if (input->GetKey(Key::S)) {
        engine::io::LogInfo("Swipe Down");
        OnSwipeDown.Invoke();
    }
    if (input->GetKey(Key::D)) {
        engine::io::LogInfo("Swipe Right");
        OnSwipeRight.Invoke();
    }
    if (input->GetKey(Key::A)) {
        engine::io::LogInfo("Swipe Left");
        OnSwipeLeft.Invoke();
    }

    // With no finger or several down, fp and lp keep their last values.
    if (input->TouchCount() != 1)
        return;
    const engine::input::Touch& touch = input->GetTouch(0);
    const engine::math::Vector3 at(touch.position.x, touch.position.y, 0.0f);
    switch (touch.phase) {
    case TouchPhase::Began:
        fp = at;
        lp = at;
        break;
    case TouchPhase::Moved:
        lp = at;
        break;
    case TouchPhase::Ended: {
        lp = at;
        const float dx = std::fabs(lp.x - fp.x);
        const float dy = std::fabs(lp.y - fp.y);
        if (!(dx > dragDistance) && !(dy > dragDistance))
            break; // a tap
        // The longer axis wins, and a tie counts as vertical. A drag from (100, 500) to (500, 600)
        // has dx 400 and dy 100, so with a threshold of 200 it is a right swipe.
        if (dx > dy) {
            if (lp.x > fp.x) {
                engine::io::LogInfo("Right Swipe");
                OnSwipeRight.Invoke();
            } else {
                engine::io::LogInfo("Left Swipe");
                OnSwipeLeft.Invoke();
            }
        } else if (lp.y > fp.y) {
            engine::io::LogInfo("Up Swipe");
            OnSwipeUp.Invoke();
        } else {
            engine::io::LogInfo("Down Swipe");
            OnSwipeDown.Invoke();
        }
        break;
    }
    case TouchPhase::Stationary:
    case TouchPhase::Canceled:
        break;
    }
}
