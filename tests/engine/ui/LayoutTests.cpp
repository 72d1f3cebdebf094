/*
 * Checks where UI rectangles land in screen pixels and which graphics are listed for drawing. Each
 * test builds a canvas and widgets through the UiTest fixture, changes the screen, canvas or
 * transforms, and compares ScreenRect with values worked out by hand. Coordinates are in pixels
 * from the bottom-left corner with y going up. The last test looks at VisibleGraphics instead, for
 * order, alpha and what is left out.
 */
#include "UiTestWorld.h"

#include <cmath>

using engine::ui::Rect;
using engine::ui::RectTransform;

namespace {

struct ScreenCase {
    const char* name;
    int width;
    int height;
    float match;
    float scale; ///< expected pixels per canvas unit, worked out by hand
};

// 1280x720 is the reference. The phone is 1.875x wider and 1.5x higher than it, the tablet
// 1.6x wider and 2.133x higher: matching the width, the height, or halfway in log space.
const ScreenCase k_Screens[] = {
    {"reference", 1280, 720, 0.5f, 1.0f},        {"phone by width", 2400, 1080, 0.0f, 1.875f},
    {"phone by height", 2400, 1080, 1.0f, 1.5f}, {"phone halfway", 2400, 1080, 0.5f, 1.6770510f},
    {"tablet by width", 2048, 1536, 0.0f, 1.6f}, {"tablet halfway", 2048, 1536, 0.5f, 1.8475209f},
};

// Compares bottom-left and top-right corners to a hundredth of a pixel, which leaves room for
// float rounding in the scaled products. The label tells which widget failed.
void ExpectNear(const Rect& actual, engine::math::Vector2 min, engine::math::Vector2 max, const char* what) {
    EXPECT_NEAR(actual.min.x, min.x, 0.01f) << what;
    EXPECT_NEAR(actual.min.y, min.y, 0.01f) << what;
    EXPECT_NEAR(actual.max.x, max.x, 0.01f) << what;
    EXPECT_NEAR(actual.max.y, max.y, 0.01f) << what;
}

} // namespace

class Layout : public test::UiTest {};

TEST_F(Layout, AnchoredWidgetsKeepTheirPlacesOnEveryScreen) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    // The arguments after the name are anchor, offset and size in canvas units. The expected
    // rectangles also need the pivot to sit at the anchor: offset -20 and width 100 put this panel
    // from 120 to 20 units left of the screen's right edge.
    auto& topRight = MakeRect(canvas, "TopRight", {1, 1}, {-20, -30}, {100, 50});
    auto& bottomLeft = MakeRect(canvas, "BottomLeft", {0, 0}, {20, 30}, {100, 50});
    auto& centred = MakeRect(canvas, "Centred", {0.5f, 0.5f}, {0, 100}, {300, 80});
    // Once the anchors span the whole parent, the size is added to the parent's size: -40 leaves
    // the widget 40 units smaller, which is 20 on each side.
    auto& inset = MakeRect(canvas, "Inset", {0.5f, 0.5f}, {0, 0}, {-40, -40});
    inset.GetComponent<RectTransform>()->anchorMin = {0, 0};
    inset.GetComponent<RectTransform>()->anchorMax = {1, 1};
    // Nested: anchored to the top-right panel's bottom-left corner.
    auto& badge = MakeRect(topRight, "Badge", {0, 0}, {10, 5}, {20, 10});

    for (const ScreenCase& sc : k_Screens) {
        SCOPED_TRACE(sc.name);
        // The widgets are built once and only the screen and match value change, so every pass
        // also checks that rectangles follow the new values without a step in between.
        engine::Screen::Set(sc.width, sc.height, 0.0f);
        canvas.GetComponent<engine::ui::Canvas>()->matchWidthOrHeight = sc.match;
        const float w = static_cast<float>(sc.width), h = static_cast<float>(sc.height), s = sc.scale;
        EXPECT_NEAR(canvas.GetComponent<engine::ui::Canvas>()->CurrentScale(), s, 1e-4f);

        ExpectNear(topRight.GetComponent<RectTransform>()->ScreenRect(), {w - 120 * s, h - 80 * s},
                   {w - 20 * s, h - 30 * s}, "top-right corner");
        ExpectNear(bottomLeft.GetComponent<RectTransform>()->ScreenRect(), {20 * s, 30 * s},
                   {120 * s, 80 * s}, "bottom-left corner");
        ExpectNear(centred.GetComponent<RectTransform>()->ScreenRect(), {w / 2 - 150 * s, h / 2 + 60 * s},
                   {w / 2 + 150 * s, h / 2 + 140 * s}, "centred");
        ExpectNear(inset.GetComponent<RectTransform>()->ScreenRect(), {20 * s, 20 * s},
                   {w - 20 * s, h - 20 * s}, "stretched with an inset");
        ExpectNear(badge.GetComponent<RectTransform>()->ScreenRect(),
                   {w - 120 * s + 10 * s, h - 80 * s + 5 * s}, {w - 120 * s + 30 * s, h - 80 * s + 15 * s},
                   "nested in the corner panel");
    }
}

TEST_F(Layout, PivotSizeAndScaleFollowTheUsualRules) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    auto& panel = MakeRect(canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    auto* rect = panel.GetComponent<RectTransform>();
    rect->pivot = {0, 1}; // the anchored position now places the top-left corner
    // The canvas centre is (640, 360). With the pivot at the top-left, the 400x200 panel extends
    // right to 1040 and down to 160.
    ExpectNear(rect->ScreenRect(), {640, 160}, {1040, 360}, "pivot at the top-left");

    rect->pivot = {0.5f, 0.5f};
    auto& child = MakeRect(panel, "Child", {1, 0.5f}, {0, 0}, {40, 40});
    panel.GetTransform().SetLocalScale({2, 2, 1});
    // Local scale doubles the panel and what it holds about its pivot (the screen centre).
    ExpectNear(rect->ScreenRect(), {240, 160}, {1040, 560}, "scaled panel");
    // Unscaled, the child covers 800 to 840 by 340 to 380 against the panel's right edge. Doubling
    // the distances from (640, 360) gives 960 to 1040 by 320 to 400.
    ExpectNear(child.GetComponent<RectTransform>()->ScreenRect(), {960, 320}, {1040, 400},
               "child of a scaled panel");

    // An object without a RectTransform fills its parent.
    engine::GameObject& plain = rt.World().CreateGameObject("Plain");
    plain.GetTransform().SetParent(&panel.GetTransform(), false);
    ExpectNear(engine::ui::ScreenRectOf(plain), {240, 160}, {1040, 560}, "plain object");
}

TEST_F(Layout, ConstantPixelSizeIgnoresTheScreen) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    auto* c = canvas.GetComponent<engine::ui::Canvas>();
    c->scaleMode = engine::ui::ScaleMode::ConstantPixelSize;
    c->scaleFactor = 2.0f;
    engine::Screen::Set(2400, 1080, 0.0f);
    auto& corner = MakeRect(canvas, "Corner", {1, 1}, {-10, -10}, {50, 50});
    // Factor 2 turns the offset of 10 into 20 pixels and the size of 50 into 100, so the far edges
    // lie 120 pixels from the screen's corner whatever the reference size is.
    ExpectNear(corner.GetComponent<RectTransform>()->ScreenRect(), {2400 - 120, 1080 - 120}, {2380, 1060},
               "corner");
}

TEST_F(Layout, VisibleGraphicsComeInDrawingOrderWithTheirGroupsAlphaAndNothingUnseen) {
    // The front canvas is created first on purpose of order: its widget must still come last,
    // because the canvas number decides and not the order of creation.
    engine::GameObject& front = MakeCanvas("FrontCanvas", 1);
    engine::GameObject& back = MakeCanvas("BackCanvas", 0);
    MakeRect(front, "Front", {0.5f, 0.5f}, {0, 0}, {100, 100}).AddComponent<engine::ui::Image>();
    engine::GameObject& panel = MakeRect(back, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 200});
    panel.AddComponent<engine::ui::Image>();
    MakeRect(panel, "Label", {0.5f, 0.5f}, {0, 0}, {200, 50}).AddComponent<engine::ui::Text>()->text = "Hi";
    // A colour with zero alpha draws nothing, so this image must be missing from the list below.
    MakeRect(back, "Clear", {0.5f, 0.5f}, {0, 0}, {50, 50}).AddComponent<engine::ui::Image>()->color.a = 0.0f;
    engine::GameObject& faded = MakeRect(back, "Faded", {0.5f, 0.5f}, {0, 0}, {50, 50});
    faded.AddComponent<engine::ui::CanvasGroup>()->alpha = 0.5f;
    faded.AddComponent<engine::ui::Image>();
    MakeRect(back, "Jump", {1, 0}, {-40, 40}, {120, 120})
        .AddComponent<engine::ui::TouchButton>()
        ->buttonName = "Jump";
    rt.Step();
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& placed : ui.VisibleGraphics())
            found.push_back(placed.graphic->GetGameObject().GetName() + "@" + std::to_string(placed.alpha));
        return found;
    };
    // Within a canvas a parent comes before its child and siblings follow in the order they were
    // made. std::to_string prints six decimals, hence "0.500000" for the group's half alpha.
    EXPECT_EQ(names(), (std::vector<std::string>{"Panel@1.000000", "Label@1.000000", "Faded@0.500000",
                                                 "Jump@1.000000", "Front@1.000000"}));
    controls.SetWidgetsShown(false);
    EXPECT_EQ(names(), (std::vector<std::string>{"Panel@1.000000", "Label@1.000000", "Faded@0.500000",
                                                 "Front@1.000000"}))
        << "a hidden touch control is not drawn";
}
