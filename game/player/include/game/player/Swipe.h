#pragma once

#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine::render {
class Camera;
}

/// Turns a one-finger swipe, or a held W, S, D or A key (every frame it is held), into one of
/// four designer-wired events. A swipe counts when it travels more than dragDistance pixels on
/// either axis; the larger travel decides horizontal or vertical (a tie is vertical).
class Swipe : public engine::Behaviour {
public:
    engine::Ref<engine::render::Camera> camera; ///< empty: the main camera at start
    engine::math::Vector3 fp{0.0f};             ///< first touch point, pixels
    engine::math::Vector3 lp{0.0f};             ///< last touch point, pixels
    float dragDistance = 0.0f;                  ///< pixels; 15 % of the screen height at start
    engine::Event<> OnSwipeUp;
    engine::Event<> OnSwipeDown;
    engine::Event<> OnSwipeRight;
    engine::Event<> OnSwipeLeft;

    static void Bind(engine::TypeBuilder<Swipe>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};
