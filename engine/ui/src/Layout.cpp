/*
 * Turns the world's canvases and rectangles into pixel rectangles with a bottom-left origin.
 * BuildLayout picks and sorts the root canvases, measures the banner strip, then walks down each
 * tree, computing a node from its parent's with LayoutChild. ScreenRectOf takes the same steps for
 * one chain of ancestors, without building a tree. Both read the touch scale and raise set through
 * SetTouchControlLayout, and the banner strip, which only BuildLayout writes: a lookup made before
 * the first full layout works with a strip of 0.
 */
#include "engine/ui/Layout.h"

#include "LayoutTree.h"
#include "engine/core/ScratchStack.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

math::Vector2 ScreenSize() {
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Canvas::ScaleFor(math::Vector2 screen) const {
    float scale = scaleFactor;
    if (scaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0.0f &&
        referenceResolution.y > 0.0f && screen.x > 0.0f && screen.y > 0.0f) {
        // Blending in log space keeps the scale symmetric: a screen twice as wide and half as
        // high as the reference scales by 1 at a match of 0.5.
        const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        const float logWidth = std::log2(screen.x / referenceResolution.x);
        const float logHeight = std::log2(screen.y / referenceResolution.y);
        // A match of 0 follows the width alone and 1 the height alone. With a reference of
        // 1920x1080, a 3840x1080 screen has logs 1 and 0, so a match of 0.5 gives 2^0.5, about
        // 1.41 pixels per unit.
        scale = std::exp2(logWidth + (logHeight - logWidth) * match);
    }
    // The smaller ratio lets the whole reference area fit: 1920x1080 on a 1280x1080 screen scales
    // by 0.67, not 1.
    if (scaleMode == ScaleMode::FitReference && referenceResolution.x > 0.0f && referenceResolution.y > 0.0f)
        scale = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // LayoutCanvas divides by this scale, so it must stay above zero. The comparison is false for
    // NaN too, which therefore also ends at the floor.
    return scale > 1e-4f ? scale : 1e-4f;
}

float Canvas::CurrentScale() const {
    return ScaleFor(ScreenSize());
}

void Canvas::Bind(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("banner", &Canvas::banner)
        .Field("safeArea", &Canvas::safeArea);
}

// Moves the pivot to a screen point by adding the distance in pixels, turned into canvas units, to
// the anchored position. A point-anchored rectangle 100 units wide that shows 200 pixels wide has
// 2 pixels per unit, so a move of 50 pixels adds 25.
void RectTransform::SetScreenPosition(math::Vector2 screenPoint) {
    const Rect now = ScreenRect();
    const math::Vector2 pivotNow = now.min + now.Size() * pivot;
    // Canvas units per pixel from the laid-out size; one when the size says nothing.
    const float scale = sizeDelta.x > 0.0f && now.Width() > 0.0f ? now.Width() / sizeDelta.x : 1.0f;
    anchoredPosition += (screenPoint - pivotNow) / scale;
}

// With the anchors on the parent's corners, a zero sizeDelta means exactly the parent's size. The
// pivot can stay as it is, since it cancels out of the rectangle when the offset is zero.
void RectTransform::StretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

void RectTransform::Bind(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Operation("StretchToParent", &RectTransform::StretchToParent);
}

namespace {

// A negative scale swaps the corners, so they are sorted again on each axis: origin 100 and scale
// -1 map 10..30 to 90..70, returned as 70..90.
Rect MapRect(const LayoutNode& node, const Rect& local) {
    const math::Vector2 a = node.origin + node.scale * local.min;
    const math::Vector2 b = node.origin + node.scale * local.max;
    return Rect{glm::min(a, b), glm::max(a, b)};
}

// Combines the object's groups with what the node already holds, so the parent's values must be
// copied in first. Alphas multiply (0.5 inside 0.5 gives 0.25), while the flags can only be
// switched off: a group cannot make its widgets interactable again below one that forbids it.
void ApplyGroup(const GameObject& object, LayoutNode& node) {
    object.ForEachComponent<CanvasGroup>([&](const CanvasGroup* group) {
        if (!group->IsActiveAndEnabled())
            return;
        node.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        node.interactable = node.interactable && group->interactable;
        node.blocksRaycasts = node.blocksRaycasts && group->blocksRaycasts;
    });
}

// The first enabled canvas in component order stands for the object. Whether the object itself is
// active is not looked at here.
const Canvas* EnabledCanvas(const GameObject& object) {
    const Canvas* found = nullptr;
    object.ForEachComponent<Canvas>([&](const Canvas* canvas) {
        if (!found && canvas->IsEnabled())
            found = canvas;
    });
    return found;
}

} // namespace

namespace {

float g_touchScale = 1.0f;
float g_touchRaise = 0.0f;

} // namespace

void SetTouchControlLayout(float scale, float raise) {
    // std::clamp would let a NaN through into every touch rectangle, hence the test for finite
    // values first. The raise is in canvas units, not pixels, because LayoutChild adds it to the
    // anchored offset.
    g_touchScale = std::isfinite(scale) ? std::clamp(scale, 0.5f, 2.0f) : 1.0f;
    g_touchRaise = std::isfinite(raise) ? std::clamp(raise, 0.0f, 200.0f) : 0.0f;
}

float TouchControlScale() {
    return g_touchScale;
}

float TouchControlRaise() {
    return g_touchRaise;
}

namespace {

// Set by each full layout; ScreenRectOf, which lays out one chain alone, reads it.
float g_bannerStrip = 0.0f;

// The strip the shown banners take at the top: down to the lowest lower edge of a banner
// canvas's child that reaches the top edge. Never more than half the screen, so a broken banner
// cannot squeeze the game's screens away.
float BannerStrip(math::Vector2 screen, const std::vector<const Canvas*>& roots) {
    float strip = 0.0f;
    for (const Canvas* canvas : roots) {
        if (!canvas->banner)
            continue;
        LayoutNode root;
        LayoutCanvas(*canvas, screen, root);
        for (Transform* child : root.object->GetTransform().Children()) {
            const GameObject& object = child->GetGameObject();
            // A child without a RectTransform would take over the whole canvas rectangle and push
            // the strip to its upper limit.
            if (!object.ActiveSelf() || !object.GetComponent<RectTransform>())
                continue;
            LayoutNode node;
            LayoutChild(root, object, node);
            // Half a pixel of tolerance absorbs rounding at the top edge. On a screen 1080 high, a
            // banner from 980 to 1080 gives a strip of 100.
            if (node.screen.Height() > 0.0f && node.screen.max.y >= screen.y - 0.5f)
                strip = std::max(strip, screen.y - node.screen.min.y);
        }
    }
    return std::clamp(strip, 0.0f, screen.y * 0.5f);
}

} // namespace

float BannerStripHeight() {
    return g_bannerStrip;
}

// Expects a fresh `out`: its alpha and flags are not reset here, and ApplyGroup works on whatever
// they hold.
void LayoutCanvas(const Canvas& canvas, math::Vector2 screen, LayoutNode& out, float bannerStrip) {
    // The origin is at the bottom left, so shortening the height frees the top. With a strip of
    // 80, a 1920x1080 screen leaves 1920x1000, which at a scale of 2 is 960x500 canvas units.
    const math::Vector2 area{screen.x, canvas.safeArea && !canvas.banner ? screen.y - bannerStrip : screen.y};
    const float scale = canvas.ScaleFor(area);
    out.object = &canvas.GetGameObject();
    out.local = Rect{{0.0f, 0.0f}, area / scale};
    out.origin = {0.0f, 0.0f};
    out.scale = {scale, scale};
    out.screen = Rect{{0.0f, 0.0f}, area};
    ApplyGroup(*out.object, out);
}

// Copies the parent's state and mapping, places the rectangle in the parent's canvas units, then
// maps it to pixels. The node's parent index is left for the caller to set.
void LayoutChild(const LayoutNode& parent, const GameObject& object, LayoutNode& out) {
    out.object = const_cast<GameObject*>(&object);
    out.alpha = parent.alpha;
    out.interactable = parent.interactable;
    out.blocksRaycasts = parent.blocksRaycasts;
    const Button* button = object.GetComponent<Button>();
    out.touchWidget = parent.touchWidget || object.GetComponent<TouchJoystick>() ||
                      object.GetComponent<TouchPad>() || object.GetComponent<TouchButton>() ||
                      (button && button->touchOnly);
    out.origin = parent.origin;
    out.scale = parent.scale;
    const RectTransform* rt = object.GetComponent<RectTransform>();
    // An object without a RectTransform passes its parent's rectangle on to its children, and its
    // own local scale is not applied.
    if (!rt) {
        out.local = parent.local;
    } else {
        const Rect& p = parent.local;
        const math::Vector2 anchorLow = p.min + rt->anchorMin * p.Size();
        const math::Vector2 anchorHigh = p.min + rt->anchorMax * p.Size();
        math::Vector2 sizeDelta = rt->sizeDelta;
        math::Vector2 offset = rt->anchoredPosition;
        // Only point-anchored controls are resized, because between spread anchors sizeDelta is a
        // margin and not a size. Scaling the offset as well keeps the distance to the anchor in
        // proportion. The raise applies only at the bottom edge: an offset of 60 at scale 1.5 with
        // a raise of 20 becomes 110.
        if (rt->anchorMin == rt->anchorMax &&
            (object.GetComponent<TouchJoystick>() || object.GetComponent<TouchButton>())) {
            sizeDelta *= g_touchScale;
            offset *= g_touchScale;
            if (rt->anchorMin.y == 0.0f)
                offset.y += g_touchRaise;
        }
        // sizeDelta adds to the span between the anchors. In a parent 800 wide with anchors 0 and
        // 1, a sizeDelta of -40 and a pivot of 0.5 give a width of 760 around 400, so 20 to 780.
        const math::Vector2 size = (anchorHigh - anchorLow) + sizeDelta;
        const math::Vector2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rt->pivot + offset;
        out.local.min = pivotAt - size * rt->pivot;
        out.local.max = out.local.min + size;
        // The object's local scale scales this widget and everything below it about the pivot.
        const math::Vector3 s3 = object.GetTransform().LocalScale();
        const math::Vector2 s{s3.x, s3.y};
        if (s != math::Vector2{1.0f, 1.0f}) {
            // Shifts the origin so that the pivot keeps its place on screen. With a parent origin
            // of 0 and scale of 1, a pivot at 100 and s of 2 give an origin of -100: 100 still
            // maps to 100, and 110 maps to 120. The local rectangle stays unscaled, so children
            // anchor to it and grow through the mapping.
            out.origin = parent.origin + parent.scale * (pivotAt - s * pivotAt);
            out.scale = parent.scale * s;
        }
    }
    out.screen = MapRect(out, out.local);
    ApplyGroup(object, out);
}

namespace {

// Takes the parent as an index because push_back may move the nodes, which would leave a reference
// dangling in the recursion. The caller has already checked that the object is active.
void AddSubtree(LayoutTree& tree, int parentIndex, GameObject& object) {
    LayoutNode node;
    LayoutChild(tree.nodes[static_cast<size_t>(parentIndex)], object, node);
    node.parent = parentIndex;
    const int index = static_cast<int>(tree.nodes.size());
    tree.nodes.push_back(node);
    tree.index.emplace_back(&object, index);
    for (Transform* child : object.GetTransform().Children())
        if (child->GetGameObject().ActiveSelf())
            AddSubtree(tree, index, child->GetGameObject());
}

} // namespace

LayoutTree BuildLayout(math::Vector2 screen) {
    LayoutTree tree;
    BuildLayout(screen, tree);
    return tree;
}

// Clearing keeps the vectors' storage for the next frame. Without a world the tree stays empty and
// the banner strip keeps its last value.
void BuildLayout(math::Vector2 screen, LayoutTree& tree) {
    tree.nodes.clear();
    tree.index.clear();
    tree.roots.clear();
    World* world = World::CurrentOrNull();
    if (!world)
        return;
    std::vector<const Canvas*>& roots = tree.roots;
    world->FindObjectsOfType<Canvas>(tree.canvases);
    for (const Canvas* canvas : tree.canvases) {
        if (!canvas->IsActiveAndEnabled())
            continue;
        bool nested = false;
        // A canvas below another enabled canvas is not a root; AddSubtree lays it out there as an
        // ordinary widget.
        for (const Transform* t = canvas->GetTransform().Parent(); t && !nested; t = t->Parent())
            nested = EnabledCanvas(t->GetGameObject()) != nullptr;
        // The last test admits one canvas per object, so an object with two enabled canvases is
        // not laid out twice.
        if (!nested && std::find(roots.begin(), roots.end(), canvas) == roots.end() &&
            EnabledCanvas(canvas->GetGameObject()) == canvas)
            roots.push_back(canvas);
    }
    // By sorting order, keeping scene order among equals: an insertion sort, in place.
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t j = i; j > 0 && roots[j]->sortingOrder < roots[j - 1]->sortingOrder; --j)
            std::swap(roots[j], roots[j - 1]);
    // Has to be known before the roots are laid out, since safe-area canvases shrink by it.
    g_bannerStrip = BannerStrip(screen, roots);
    for (const Canvas* canvas : roots) {
        LayoutNode root;
        LayoutCanvas(*canvas, screen, root, g_bannerStrip);
        const int index = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(root);
        tree.index.emplace_back(root.object, index);
        for (Transform* child : root.object->GetTransform().Children())
            if (child->GetGameObject().ActiveSelf())
                AddSubtree(tree, index, child->GetGameObject());
    }
    // LayoutTree::Find searches by bisection, so it works only after this sort; the entries were
    // added in drawing order.
    std::sort(tree.index.begin(), tree.index.end());
}

Rect ScreenRectOf(const GameObject& object) {
    const math::Vector2 screen = ScreenSize();
    // The chain from the outermost canvas (or the outermost ancestor) down to the object, in a
    // list kept for its storage: widgets placed every frame ask for their rectangles.
    thread_local ScratchStack<const GameObject*> t_chains;
    const auto lease = t_chains.Borrow();
    std::vector<const GameObject*>& chain = *lease;
    size_t canvasAt = 0;
    const Canvas* canvas = nullptr;
    // Climbs to the top without stopping, so the last canvas found, the outermost, wins. Activity
    // is not checked: an inactive object gets a rectangle too.
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        chain.push_back(&t->GetGameObject());
        if (const Canvas* c = EnabledCanvas(t->GetGameObject())) {
            canvas = c;
            canvasAt = chain.size() - 1;
        }
    }
    LayoutNode node;
    size_t next = chain.size();
    if (canvas) {
        LayoutCanvas(*canvas, screen, node, g_bannerStrip);
        // The canvas itself is done, so the loop starts just below it: for a chain of button,
        // panel, canvas, canvasAt is 2 and the loop visits 1, then 0. Without a canvas it starts
        // at the outermost ancestor, at one pixel per unit.
        next = canvasAt;
    } else {
        node.local = Rect{{0.0f, 0.0f}, screen};
        node.screen = node.local;
    }
    while (next-- > 0) {
        // A separate node is needed because LayoutChild reads the parent while it writes the
        // result.
        LayoutNode child;
        LayoutChild(node, *chain[next], child);
        node = child;
    }
    return node.screen;
}

Rect RectTransform::ScreenRect() const {
    return ScreenRectOf(GetGameObject());
}

} // namespace engine::ui
