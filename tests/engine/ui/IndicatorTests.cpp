/*
 * Checks where a navigation marker lands on a 1280x720 screen for objects in view, out of view and
 * behind the camera, and which marker lies under a given point. The fixture sets the screen size
 * and tags its camera as the main one, because placement goes through the main camera's
 * projection. Placement and hit testing are then asked for directly, without stepping a frame.
 */
#include "TestRuntime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/NavigationIndicator.h"

#include <cmath>
#include <gtest/gtest.h>

using engine::math::Vector2;
using engine::math::Vector3;
using engine::ui::NavigationIndicator;

namespace {

// A camera at the origin looking along +Z over a 1280x720 screen, and markers placed by the
// runtime's projection of the main camera.
class Indicators : public ::testing::Test {
protected:
    Indicators() {
        engine::Screen::Set(1280, 720, 96.0f);
        engine::GameObject& cam = rt.World().CreateGameObject("Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<engine::render::Camera>();
    }
    NavigationIndicator& Marker(const Vector3& at) {
        engine::GameObject& go = rt.World().CreateGameObject("Ring");
        go.GetTransform().SetPosition(at);
        return *go.AddComponent<NavigationIndicator>();
    }
    test::TestRuntime rt{VELMORA_TEST_CONTENT};
};

TEST_F(Indicators, MarkerStandsOverVisibleObjectsAndIsClampedWithAnArrowOtherwise) {
    struct Case {
        const char* what;
        Vector3 at;
        bool onScreen;
        Vector2 expected; // position; for clamped cases only the edge coordinate is checked
        float arrowDegrees;
    };
    const float margin = 48.0f;
    // Angles run counterclockwise from the right, so 90 points up and -90 down. An object behind
    // and to the left must go to the left edge, although plain perspective division would mirror
    // it to the right. One straight behind has no side and goes to the bottom.
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true, {640, 360}, 0},
        {"far right", {100, 0, 10}, false, {1280 - margin, 360}, 0},
        {"far above", {0, 100, 10}, false, {640, 720 - margin}, 90},
        {"behind, to the left", {-5, 0, -10}, false, {margin, 360}, 180},
        {"straight behind", {0, 0, -10}, false, {640, margin}, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavigationIndicator& marker = Marker(c.at);
        marker.edgeMargin = margin;
        const auto placed = marker.Placement();
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(placed->onScreen, c.onScreen);
        EXPECT_NEAR(placed->position.x, c.expected.x, 1.0f);
        EXPECT_NEAR(placed->position.y, c.expected.y, 1.0f);
        // The angle is in radians and is converted first. Taking the remainder by 360 makes -180
        // and 180 count as the same direction.
        if (!c.onScreen)
            EXPECT_NEAR(std::remainder(placed->arrowAngle * 57.29578f - c.arrowDegrees, 360.0f), 0.0f, 1.0f);
        marker.SetEnabled(false);
    }
}

TEST_F(Indicators, HitTestFindsOnlyEnabledMarkersUnderThePoint) {
    NavigationIndicator& marker = Marker({0, 0, 10});
    // A size of 40 reaches 20 pixels from the centre at (640, 360), so (650, 365) hits and (700,
    // 360) misses.
    marker.size = 40.0f;
    EXPECT_EQ(NavigationIndicator::HitTest(Vector2(650, 365)), &marker);
    EXPECT_EQ(NavigationIndicator::HitTest(Vector2(700, 360)), nullptr);
    marker.SetEnabled(false);
    EXPECT_EQ(NavigationIndicator::HitTest(Vector2(640, 360)), nullptr);
}

} // namespace
