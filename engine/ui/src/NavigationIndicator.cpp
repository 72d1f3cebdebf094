/*
 * Places HUD markers for world positions and finds the marker under a screen point. Placement asks
 * one shared projector for the pixel position of the object plus its offset, and Place then keeps
 * that point or moves it to an inset border with an arrow angle. HitTest and the renderer both go
 * through Placement, so a marker is hit where it is drawn. Until SetProjector has supplied a
 * function, no marker has a place.
 */
#include "engine/ui/NavigationIndicator.h"

#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
NavigationIndicator::Projector& TheProjector() {
    static NavigationIndicator::Projector projector;
    return projector;
}
} // namespace

void NavigationIndicator::Bind(TypeBuilder<NavigationIndicator>& t) {
    t.Field("color", &NavigationIndicator::color)
        .Field("size", &NavigationIndicator::size)
        .Field("edgeMargin", &NavigationIndicator::edgeMargin)
        .Field("offset", &NavigationIndicator::offset)
        .Field("label", &NavigationIndicator::label)
        .Field("group", &NavigationIndicator::group);
}

void NavigationIndicator::SetProjector(Projector projector) {
    TheProjector() = std::move(projector);
}

// For an 800x600 screen and margin 40 the border lies 360 and 260 pixels from the centre (400,
// 300). A point at (1200, 300) in front of the camera gives d = (800, 0) and t = 0.45, so the
// marker lands at (760, 300) with angle 0.
IndicatorPlacement NavigationIndicator::Place(const math::Vector3& projected, math::Vector2 screen,
                                              float margin) {
    // The floor of 1 keeps the half extents positive when margin exceeds half the screen.
    const float halfW = std::max(screen.x * 0.5f - margin, 1.0f);
    const float halfH = std::max(screen.y * 0.5f - margin, 1.0f);
    const math::Vector2 centre = screen * 0.5f;
    math::Vector2 d(projected.x - centre.x, projected.y - centre.y);
    IndicatorPlacement placement;
    if (projected.z > 0.0f && std::abs(d.x) <= halfW && std::abs(d.y) <= halfH) {
        placement.onScreen = true;
        placement.position = math::Vector2(projected.x, projected.y);
        placement.arrowAngle = -0.5f * 3.14159265f;
        return placement;
    }
    // Behind the camera the projection is mirrored through the centre: turn it back, so the
    // arrow points the way the player has to turn.
    if (projected.z <= 0.0f)
        d = -d;
    // A point on the centre gives no direction to follow, so it is sent straight down.
    if (std::abs(d.x) < 1e-3f && std::abs(d.y) < 1e-3f)
        d = math::Vector2(0.0f, -1.0f);
    const float t = std::min(std::abs(d.x) > 1e-6f ? halfW / std::abs(d.x) : 1e30f,
                             std::abs(d.y) > 1e-6f ? halfH / std::abs(d.y) : 1e30f);
    placement.position = centre + d * t;
    placement.arrowAngle = std::atan2(d.y, d.x);
    return placement;
}

std::optional<IndicatorPlacement> NavigationIndicator::Placement() const {
    const Projector& projector = TheProjector();
    if (!projector)
        return std::nullopt;
    const std::optional<math::Vector3> projected = projector(GetTransform().Position() + offset);
    if (!projected)
        return std::nullopt;
    return Place(*projected,
                 math::Vector2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())),
                 edgeMargin);
}

float NavigationIndicator::Alpha() const {
    const CanvasGroup* g = group.Get();
    return color.a * (g ? g->alpha : 1.0f);
}

NavigationIndicator* NavigationIndicator::HitTest(math::Vector2 screenPoint) {
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    NavigationIndicator* hit = nullptr;
    for (NavigationIndicator* marker : world->FindObjectsOfType<NavigationIndicator>()) {
        if (!marker->IsActiveAndEnabled())
            continue;
        const std::optional<IndicatorPlacement> at = marker->Placement();
        if (!at)
            continue;
        const math::Vector2 d = screenPoint - at->position;
        // size is a diameter: 40 gives a radius of 20, compared as squares (400). A later hit
        // replaces an earlier one, as DrawIndicators paints later markers on top.
        if (d.x * d.x + d.y * d.y <= marker->size * marker->size * 0.25f)
            hit = marker;
    }
    return hit;
}

} // namespace engine::ui
