#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine::ui {

/// An axis-aligned rectangle; on screen in pixels with the origin at the bottom-left, y up.
struct Rect {
    math::Vector2 min{0.0f};
    math::Vector2 max{0.0f};

    math::Vector2 Size() const { return max - min; }
    math::Vector2 Center() const { return (min + max) * 0.5f; }
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
    /// Edges included, so a point on the border of two widgets hits both (the topmost wins).
    bool Contains(math::Vector2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

enum class ScaleMode {
    ConstantPixelSize,   ///< one canvas unit is `scaleFactor` pixels on every screen
    ScaleWithScreenSize, ///< canvas units follow the reference resolution (see matchWidthOrHeight)
    FitReference,        ///< the reference rectangle shown whole, as large as the screen allows
};

/// The root of a tree of widgets drawn over the 3D scene and hit by pointers. The canvas covers
/// the whole screen, or with `safeArea` the part of it below a shown banner's strip; its children lay out in
/// canvas units that the scale mode turns into pixels. Canvases draw in rising sortingOrder (equal orders in
/// scene order), so pointers reach the highest order first. A canvas below another canvas is laid out as part
/// of its parent.
class Canvas : public Behaviour {
public:
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    /// The screen size the layout is designed for, in pixels.
    math::Vector2 referenceResolution{1280.0f, 720.0f};
    /// 0 scales with the screen width, 1 with the height; values between blend the two in
    /// log space, so a 0.5 canvas on a screen twice as wide and equally high scales by sqrt(2).
    float matchWidthOrHeight = 0.0f;
    /// Pixels per canvas unit with ConstantPixelSize.
    float scaleFactor = 1.0f;
    /// A banner's canvas: while one of its direct children reaches the top edge of the screen, the
    /// full-width strip down to that child's lower edge is the banner's.
    bool banner = false;
    /// Lays out in the safe area: the screen less the banner's strip while a banner is shown (see
    /// `banner`), so no widget of it sits under the banner. Full-screen covers clear it.
    bool safeArea = true;

    /// Pixels per canvas unit on a screen of `screen` pixels (always > 0).
    float ScaleFor(math::Vector2 screen) const;
    /// Pixels per canvas unit on engine::Screen.
    float CurrentScale() const;

    static void Bind(TypeBuilder<Canvas>& t);
};

/// The rectangle of a widget, next to its object's 3D Transform (whose position the UI ignores;
/// its local scale scales the widget and its children about the pivot).
///
/// Relative to the rectangle of the nearest ancestor that has a RectTransform (or the canvas):
/// the anchors are fractions of that rectangle; the pivot is a fraction of this one. With equal
/// anchors the widget has size `sizeDelta` and its pivot sits `anchoredPosition` away from the
/// anchor point; with spread anchors `sizeDelta` is added to the anchored area's size. All in
/// canvas units. An object under a canvas without a RectTransform fills its parent's rectangle.
class RectTransform : public Behaviour {
public:
    math::Vector2 anchorMin{0.5f, 0.5f};
    math::Vector2 anchorMax{0.5f, 0.5f};
    math::Vector2 pivot{0.5f, 0.5f};
    math::Vector2 anchoredPosition{0.0f, 0.0f};
    math::Vector2 sizeDelta{100.0f, 100.0f};

    /// The rectangle on engine::Screen in pixels, bottom-left origin, as laid out this moment.
    /// Outside any canvas the screen itself stands in for the canvas, at one pixel per unit.
    Rect ScreenRect() const;

    /// Anchors at the parent's corners, no offsets: the widget fills its parent.
    void StretchToParent();
    /// Moves the widget (by its anchored position) so that its pivot lands on the screen point,
    /// in pixels from the bottom-left corner, under the canvas's current scale.
    void SetScreenPosition(math::Vector2 screenPoint);

    static void Bind(TypeBuilder<RectTransform>& t);
};

/// The screen rectangle of any object under a canvas (its RectTransform's, or its nearest
/// ancestor's when it has none), on engine::Screen.
Rect ScreenRectOf(const GameObject& object);

} // namespace engine::ui
