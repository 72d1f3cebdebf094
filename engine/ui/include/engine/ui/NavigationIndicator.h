#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"

#include <functional>
#include <optional>
#include <string>

namespace engine::ui {

/// Where a HUD marker stands on screen, in pixels from the bottom-left corner.
struct IndicatorPlacement {
    math::Vector2 position{0.0f};
    /// True when the object is in front of the camera and inside the screen's inner rectangle;
    /// false when the marker is clamped to the edge and shows an arrow.
    bool onScreen = false;
    /// Direction the edge arrow points, radians counter-clockwise from screen right.
    float arrowAngle = 0.0f;
};

/// A HUD navigation marker over the world object it sits on, switched on and off with its
/// enabled flag. While the object is on screen the marker stands over it; when it is off
/// screen or behind the camera the marker is clamped to the screen edge (inset by
/// `edgeMargin`) on the side the object lies and shows an arrow toward it. Placement and
/// hit-testing need no drawing, so they work headless; the widget renderer draws the markers
/// after the canvases.
class NavigationIndicator : public Behaviour {
public:
    /// World position to screen: x, y in pixels (bottom-left origin), z the depth in front of
    /// the camera (negative behind it). Null when no camera is there.
    using Projector = std::function<std::optional<math::Vector3>(const math::Vector3&)>;

    math::Color color{1.0f, 0.82f, 0.25f, 1.0f};
    float size = 44.0f;         ///< marker diameter, pixels
    float edgeMargin = 48.0f;   ///< distance of a clamped marker from the screen edge, pixels
    math::Vector3 offset{0.0f}; ///< added to the object's position, world units
    std::string label;          ///< short text under the marker (empty: none)
    /// Its alpha multiplies the marker's (the HUD group faded by focus mode); optional.
    Ref<CanvasGroup> group;

    /// Places a marker for a point already projected to the screen.
    static IndicatorPlacement Place(const math::Vector3& projected, math::Vector2 screen, float margin);
    /// Where this marker stands now; empty without a projector or camera.
    std::optional<IndicatorPlacement> Placement() const;
    /// The marker's opacity: its colour's alpha times its group's.
    float Alpha() const;

    /// Set once by the runtime (the main camera's projection); tests may set their own.
    static void SetProjector(Projector projector);
    /// The topmost enabled marker (the last one found) covering `screenPoint`, or null.
    static NavigationIndicator* HitTest(math::Vector2 screenPoint);

    static void Bind(TypeBuilder<NavigationIndicator>& t);
};

} // namespace engine::ui
