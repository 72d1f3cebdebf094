#pragma once

// The laid-out widget tree of one moment, shared by pointer handling, drawing and lookups.
// Built fresh whenever it is needed; its pointers are valid only until the world changes.

#include "engine/core/GameObject.h"
#include "engine/ui/Layout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine::ui {

class Canvas;

struct LayoutNode {
    GameObject* object = nullptr;
    int parent = -1;            ///< index of the parent node, -1 for a canvas root
    Rect local;                 ///< canvas units, in the space of the parent's rectangle
    math::Vector2 origin{0.0f}; ///< local -> screen: origin + scale * local
    math::Vector2 scale{1.0f};
    Rect screen;        ///< pixels, bottom-left origin
    float alpha = 1.0f; ///< product of the enclosing canvas groups' alpha
    bool blocksRaycasts = true;
    bool interactable = true; ///< every enclosing canvas group interactable
    /// On a touch stick, pad or button, or below one: hidden with the touch widgets.
    bool touchWidget = false;
};

/// Canvases in drawing order (rising sortingOrder, then scene order), each followed by its
/// active subtree depth first, parents before children, siblings in order.
struct LayoutTree {
    std::vector<LayoutNode> nodes;
    /// (object, node index) sorted by object, for Find.
    std::vector<std::pair<const GameObject*, int>> index;
    std::vector<Canvas*> canvases; ///< scratch of BuildLayout, kept for its storage
    std::vector<const Canvas*> roots;

    const LayoutNode* Find(const GameObject* object) const {
        auto it = std::lower_bound(index.begin(), index.end(), std::pair<const GameObject*, int>{object, -1});
        return it == index.end() || it->first != object ? nullptr : &nodes[static_cast<size_t>(it->second)];
    }
};

/// Lays out every active root canvas of the loaded scenes for a screen of `screen` pixels.
LayoutTree BuildLayout(math::Vector2 screen);
/// The same into `tree`, reusing its storage (a steady frame allocates nothing).
void BuildLayout(math::Vector2 screen, LayoutTree& tree);

/// One layout step: the node of `object` under a parent node (rectangle and mapping).
void LayoutChild(const LayoutNode& parent, const GameObject& object, LayoutNode& out);

/// The node for a canvas root on a screen of `screen` pixels whose top `bannerStrip` pixels a
/// banner takes (a safe-area canvas lays out below them, scaled for the space left).
void LayoutCanvas(const Canvas& canvas, math::Vector2 screen, LayoutNode& out, float bannerStrip = 0.0f);

/// The height in pixels of the top strip that shown banners took in the last layout, 0 with none.
float BannerStripHeight();

/// The engine::Screen size as a vector.
math::Vector2 ScreenSize();

} // namespace engine::ui
