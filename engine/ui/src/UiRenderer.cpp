/*
 * Draws a frame of UI through Dear ImGui: laid-out widgets and then navigation markers go to the
 * background draw list, immediate-mode screens share one full-screen window, and the notice and
 * the timed message go to the foreground list. Draw starts the ImGui frame, refreshes the
 * pixel-to-ImGui scale that the helpers read, and ends by handing the draw data to the painter.
 * Fonts, cached textures and the painter sit in State and need a successful Init first; Init,
 * Draw, texture release and Shutdown need the GL context current. The functions in namespace gui
 * work while Draw runs the OnGui calls; at other times they do nothing.
 */
#include "engine/ui/UiRenderer.h"

#include "DrawListPainter.h"
#include "LayoutTree.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/ui/ImmediateScreen.h"
#include "engine/ui/NavigationIndicator.h"
#include "engine/ui/Picture.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/Widgets.h"

#include <SDL.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::ui {

namespace {

// Absolute system paths. If no regular size loads, Init adds ImGui's built-in font; if no bold
// size loads, PickFont serves bold text from the regular list.
constexpr const char* k_RegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* k_BoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Text is drawn with the nearest loaded size at or above the wanted one, scaled down, so these
// cover phone and tablet text without blurring large titles.
constexpr float k_FontSizes[] = {14.0f, 20.0f, 28.0f, 40.0f, 56.0f, 80.0f};
// Becomes ImGui's default font size, so immediate-mode screens, marker labels, the notice and the
// timed message use it. PickFont finds an exact match when the 20 entry above has loaded.
constexpr float k_GuiFontSize = 20.0f;

// True just between Begin and End of the overlay window in Draw. The gui functions test it because
// ImGui items need a current window.
bool g_guiOpen = false;
// Screen pixels to ImGui units (the window may be scaled for a high-density display).
ImVec2 g_pixelToGui{1.0f, 1.0f};

// One cached picture, keyed by sprite name in State::textures, which owns the GL texture.
struct Texture {
    // Stays 0 when there was no picture to upload. The entry is cached all the same, so DrawShape
    // fills a plain rectangle without trying the load in each frame.
    GLuint id = 0;
    int width = 0;
    int height = 0;
    uint64_t drawnIn = 0; ///< the Draw call that last drew it
};

// Packs a colour for ImGui, fading just its alpha: c.a 0.5 with a node alpha of 0.5 gives 0.25,
// stored as 64. Red is the lowest byte and alpha the highest, the order HighContrastBackdrop and
// the outline code take apart again.
ImU32 ToColor(const math::Color& c, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                                 std::clamp(c.b, 0.0f, 1.0f),
                                                 std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

// Works channel by channel, alpha included, so a white opaque tint changes nothing and a tint with
// alpha 0.5 also halves the opacity.
math::Color Multiply(const math::Color& a, const math::Color& b) {
    return math::Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Screen points have y up from the bottom, ImGui has y down from the top. With a height of 1080
// and a scale of 0.5, y = 1000 becomes (1080 - 1000) * 0.5 = 40.
ImVec2 ToGui(math::Vector2 p) {
    return ImVec2(p.x * g_pixelToGui.x, (static_cast<float>(Screen::Height()) - p.y) * g_pixelToGui.y);
}

/// A screen rectangle as ImGui's top-left and bottom-right corners.
std::pair<ImVec2, ImVec2> ToGui(const Rect& r) {
    // The flip of y turns the rectangle's highest edge into the smaller ImGui y, so max.y goes
    // with the first corner. The drawing code below counts on a being top-left and b bottom-right.
    return {ToGui({r.min.x, r.max.y}), ToGui({r.max.x, r.min.y})};
}

// Fills the ellipse inscribed in the rectangle from a to b.
void AddEllipse(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 color) {
    const ImVec2 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    const float rx = (b.x - a.x) * 0.5f;
    const float ry = (b.y - a.y) * 0.5f;
    // Radii less than half a unit apart count as a circle, where a segment count of 0 lets ImGui
    // choose one to suit the radius.
    if (std::abs(rx - ry) < 0.5f) {
        list.AddCircleFilled(centre, rx, color, 0);
        return;
    }
    constexpr int k_Segments = 48;
    ImVec2 points[k_Segments];
    for (int i = 0; i < k_Segments; ++i) {
        // A full turn split in 48; i stops at 47 because the fill closes the shape itself. With y
        // running down, growing t goes clockwise on screen, the winding ImGui's anti-aliased fill
        // expects.
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(k_Segments);
        points[i] = ImVec2(centre.x + rx * std::cos(t), centre.y + ry * std::sin(t));
    }
    list.AddConvexPolyFilled(points, k_Segments, color);
}

// An open ring whose stroke is an eighth of its size, so the middle stays see-through; `locked`
// adds four ticks pointing at the centre and a dot there: a shape that differs from the open
// ring without its colour.
void AddRing(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 color, bool locked) {
    const ImVec2 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    // The shorter side decides, so the ring stays a circle in an oblong rectangle.
    const float size = std::min(b.x - a.x, b.y - a.y);
    const float stroke = std::max(2.0f, size / 8.0f);
    // AddCircle centres its stroke on the radius, so half the stroke is taken off to stay inside
    // the rectangle. Size 64 gives stroke 8 and radius 28, with the outer edge at 32.
    const float radius = size * 0.5f - stroke * 0.5f;
    list.AddCircle(centre, radius, color, 0, stroke);
    if (!locked)
        return;
    // Ticks stop at 35% of the radius: for radius 28 they run from 28 in to 9.8, just short of the
    // dot of radius 8 drawn last.
    const float inner = radius * 0.35f;
    const ImVec2 dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const ImVec2& d : dirs)
        list.AddLine(ImVec2(centre.x + d.x * radius, centre.y + d.y * radius),
                     ImVec2(centre.x + d.x * inner, centre.y + d.y * inner), color, stroke);
    list.AddCircleFilled(centre, stroke, color, 0);
}

// HUD navigation markers: a ring with a bright core over the object, or at the screen edge
// with an arrow toward it.
void DrawIndicators(ImDrawList& list) {
    World* world = World::CurrentOrNull();
    if (!world)
        return;
    for (NavigationIndicator* marker : world->FindObjectsOfType<NavigationIndicator>()) {
        if (!marker->IsActiveAndEnabled())
            continue;
        const float alpha = marker->Alpha();
        // Empty when the marker has no place to be shown, and it is then skipped.
        const std::optional<IndicatorPlacement> at = marker->Placement();
        if (!at || alpha <= 0.0f)
            continue;
        const ImVec2 c = ToGui(at->position);
        // Size is a diameter in screen pixels. The horizontal scale alone is used, which keeps the
        // marker round even if the two scales differ.
        const float r = marker->size * 0.5f * g_pixelToGui.x;
        // A dark disc lies under the ring and core so that they stand out from the scene. For r =
        // 20 the ring is centred at 17 with stroke 3.6, reaching 18.8, and the core has radius
        // 6.4.
        list.AddCircleFilled(c, r, ToColor(math::Color{0.0f, 0.0f, 0.0f, 0.35f}, alpha), 0);
        list.AddCircle(c, r * 0.85f, ToColor(marker->color, alpha), 0, std::max(2.0f, r * 0.18f));
        list.AddCircleFilled(c, r * 0.32f, ToColor(marker->color, alpha), 0);
        if (!at->onScreen) {
            // Screen angles are y-up; ImGui's y runs down.
            const float a = at->arrowAngle;
            const ImVec2 dir(std::cos(a), -std::sin(a));
            // Perpendicular to dir, to spread the arrow's base. For angle 0 the tip lies 1.6 r to
            // the right of the centre and the base corners 0.95 r to the right, half an r above
            // and below.
            const ImVec2 side(-dir.y, dir.x);
            const ImVec2 tip(c.x + dir.x * r * 1.6f, c.y + dir.y * r * 1.6f);
            const ImVec2 b1(c.x + dir.x * r * 0.95f + side.x * r * 0.5f,
                            c.y + dir.y * r * 0.95f + side.y * r * 0.5f);
            const ImVec2 b2(c.x + dir.x * r * 0.95f - side.x * r * 0.5f,
                            c.y + dir.y * r * 0.95f - side.y * r * 0.5f);
            list.AddTriangleFilled(tip, b1, b2, ToColor(marker->color, alpha));
        }
        if (!marker->label.empty()) {
            // Measured in the default font, the same one AddText uses here, so the label sits
            // centred 4 units below the disc.
            const ImVec2 size = ImGui::CalcTextSize(marker->label.c_str());
            list.AddText(ImVec2(c.x - size.x * 0.5f, c.y + r + 4.0f), ToColor(math::Color::k_White, alpha),
                         marker->label.c_str());
        }
    }
}

} // namespace

// What lives behind the renderer's header. It exists as long as the renderer does, while its ImGui
// and GL contents exist just while ready is true.
struct UiRenderer::State {
    std::filesystem::path contentDir;
    // Size and font in ascending size, the order Init loads them in and PickFont's search relies
    // on. ImGui's font atlas owns the fonts, so both lists must be emptied when the context is
    // destroyed.
    std::vector<std::pair<float, ImFont*>> regular;
    std::vector<std::pair<float, ImFont*>> bold;
    // Filled on first use by TextureFor. Erasing an entry with a non-zero id without
    // glDeleteTextures would leak the GL texture.
    std::unordered_map<std::string, Texture> textures;
    uint64_t frame = 0; ///< counts Draw calls
    std::string notice;
    std::string message;
    // In SDL_GetTicks64 milliseconds; the message is drawn while the clock is below this.
    Uint64 messageUntil = 0;
    DrawListPainter painter;
    // Set as Init's last step and cleared as Shutdown's. Draw and Shutdown return at once without
    // it.
    bool ready = false;

    // Takes the smallest loaded size that is large enough: 24 picks 28. With no fonts loaded it
    // asks ImGui for the current font, which needs a started frame; Init calls it just when the
    // regular list is filled.
    ImFont* PickFont(bool wantBold, float size) const {
        const auto& fonts = wantBold && !bold.empty() ? bold : regular;
        if (fonts.empty())
            return ImGui::GetFont();
        for (const auto& [loaded, font] : fonts)
            if (loaded >= size)
                return font;
        // Beyond the largest loaded size the glyphs are scaled up: 100 is drawn from the 80 font.
        return fonts.back().second;
    }

    // Returns the cached texture, or loads and uploads it on first use. The result may have id 0,
    // which callers must test before drawing with it.
    const Texture& TextureFor(const std::string& name) {
        auto it = textures.find(name);
        if (it != textures.end()) {
            // Each use renews the stamp; without it ReleaseUndrawnTextures would delete pictures
            // that are still on screen.
            it->second.drawnIn = frame;
            return it->second;
        }
        Texture texture;
        texture.drawnIn = frame;
        // A picture that cannot be loaded is reported once and drawn as a plain rectangle;
        // pictures made at run time come from memory, and a released one draws plain too.
        std::optional<Picture> picture;
        if (name.starts_with("runtime:")) {
            if (const Picture* kept = FindRuntimePicture(name))
                picture = *kept;
        } else {
            picture = LoadPicture(contentDir, name);
        }
        if (picture) {
            glGenTextures(1, &texture.id);
            glBindTexture(GL_TEXTURE_2D, texture.id);
            // No mipmaps are uploaded, and GL's default minifying filter wants them; without this
            // setting the texture would be incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Clamping stops linear filtering from blending an edge with the opposite side of the
            // picture.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, picture->rgba.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            texture.width = picture->width;
            texture.height = picture->height;
        }
        // Inserting into an unordered_map moves no existing element, so the returned reference
        // stays valid until its own entry is erased.
        return textures.emplace(name, texture).first->second;
    }

    // Draws a sprite into the rectangle from a to b. A few names stand for shapes built from
    // geometry; another name is taken as a picture, tinted by color.
    void DrawShape(ImDrawList& list, const std::string& sprite, ImVec2 a, ImVec2 b, ImU32 color) {
        if (sprite.empty() || sprite == "white") {
            list.AddRectFilled(a, b, color);
        } else if (sprite == "rounded") {
            // The corner radius is a quarter of the shorter side: 10 for a 200 by 40 box. DrawNode
            // repeats this factor for the focus ring, so change both together.
            list.AddRectFilled(a, b, color, std::min(b.x - a.x, b.y - a.y) * 0.25f);
        } else if (sprite == "circle") {
            AddEllipse(list, a, b, color);
        } else if (sprite == "ring" || sprite == "ring-locked") {
            AddRing(list, a, b, color, sprite == "ring-locked");
        } else {
            const Texture& texture = TextureFor(sprite);
            if (texture.id)
                list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id)), a, b,
                              ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), color);
            else
                list.AddRectFilled(a, b, color);
        }
    }

    // A filled image draws its whole shape through a clip rectangle instead of a shrunken shape,
    // so rounded corners and pictures keep their proportions at partial fill.
    void DrawImage(ImDrawList& list, const Image& image, ImVec2 a, ImVec2 b, ImU32 color) {
        if (image.type != ImageType::Filled) {
            DrawShape(list, image.sprite, a, b, color);
            return;
        }
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        // Nothing is drawn at zero, which also spares pushing an empty clip rectangle.
        if (fill <= 0.0f)
            return;
        ImVec2 clipA = a, clipB = b;
        // Origin 0 fills from the left, another value from the right. From a.x = 100 to b.x = 300
        // a fill of 0.25 shows 100 to 150, or 250 to 300.
        if (image.fillMethod == FillMethod::Horizontal) {
            if (image.fillOrigin == 0)
                clipB.x = a.x + (b.x - a.x) * fill;
            else
                clipA.x = b.x - (b.x - a.x) * fill;
        } else {
            // b.y is the lower edge here, so origin 0 grows upward from the bottom and another
            // value downward from the top.
            if (image.fillOrigin == 0)
                clipA.y = b.y - (b.y - a.y) * fill;
            else
                clipB.y = a.y + (b.y - a.y) * fill;
        }
        // The last argument intersects with the clip rectangle already in force, so this one can
        // narrow the visible area but not widen it.
        list.PushClipRect(clipA, clipB, true);
        DrawShape(list, image.sprite, a, b, color);
        list.PopClipRect();
    }

    // Fits the text to the box, places the lines by the alignment, then paints for each line the
    // backdrop, the outline and the glyphs, in that order so that the glyphs end on top.
    void DrawText(ImDrawList& list, const Text& text, const LayoutNode& node, ImVec2 a, ImVec2 b,
                  ImU32 color) {
        if (text.text.empty())
            return;
        // ImGui units per layout unit. The absolute value keeps the font size positive under a
        // mirrored scale.
        const float unit = std::abs(node.scale.y) * g_pixelToGui.y;
        // Measures with the font PickFont would draw at that size, so line breaks are chosen from
        // the widths that later appear on screen.
        const MeasureText measure = [this, &text](const char* from, const char* to, float px) {
            return PickFont(text.bold, px)->CalcTextSizeA(px, FLT_MAX, 0.0f, from, to).x;
        };
        const FittedText fitted = FitWidgetText(text.text, text.fontSize, text.bestFit, text.minFontSize,
                                                b.x - a.x, b.y - a.y, unit, measure);
        const float size = fitted.size;
        ImFont* font = PickFont(text.bold, size);
        // Each fitted line is a pair of begin and end offsets into text.text. The pointers made
        // from them hold only while that string is unchanged.
        std::vector<std::pair<const char*, const char*>> lines;
        for (const TextLine& line : fitted.lines)
            lines.emplace_back(text.text.data() + line.first, text.text.data() + line.second);
        const float height = size * static_cast<float>(lines.size());
        // Alignment values run row by row, three to a row: 5 gives column 2 and row 1, the right
        // edge at middle height.
        const int column = static_cast<int>(text.alignment) % 3;
        const int row = static_cast<int>(text.alignment) / 3;
        // Lines taller than the box are not clipped: the middle row spills over equally above and
        // below, the bottom row upward.
        float y = row == 0 ? a.y : row == 1 ? (a.y + b.y - height) * 0.5f : b.y - height;
        const ImU32 backdrop = HighContrastBackdrop(color);
        // The outline's alpha is multiplied by the text's, read from the top byte of color, so
        // both fade together. Zero means no outline.
        const ImU32 outline = text.outline.a > 0.0f
                                  ? ToColor(text.outline, static_cast<float>((color >> 24) & 0xFF) / 255.0f)
                                  : 0;
        for (const auto& [from, to] : lines) {
            const float lineWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, from, to).x;
            const float x = column == 0   ? a.x
                            : column == 1 ? (a.x + b.x - lineWidth) * 0.5f
                                          : b.x - lineWidth;
            // Empty lines get no backdrop, otherwise the padding alone would show as a small box.
            if (backdrop && to > from) {
                const float pad = size * 0.2f;
                list.AddRectFilled(ImVec2(std::round(x - pad), std::round(y)),
                                   ImVec2(std::round(x + lineWidth + pad), std::round(y + size)), backdrop);
            }
            // Whole coordinates keep glyph edges crisp; centring would often land on a fraction.
            const ImVec2 at(std::round(x), std::round(y));
            if (outline)
                AddOutline(list, font, size, at, outline, from, to);
            list.AddText(font, size, at, color, from, to);
            y += size;
        }
    }

    /// The opaque backdrop for text of `color` in high-contrast mode (0 when off): black behind
    /// light text, white behind dark, at the text's own opacity.
    static ImU32 HighContrastBackdrop(ImU32 color) {
        if (!HighContrastText())
            return 0;
        // Unpacks the layout ToColor produced, red from the lowest byte.
        const float r = static_cast<float>(color & 0xFF) / 255.0f;
        const float g = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
        const float b = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
        const ImU32 alpha = color & 0xFF000000u;
        // Weighted by how bright each channel looks: pure green scores 0.7152 and counts as light,
        // pure red 0.2126 and counts as dark.
        const bool light = 0.2126f * r + 0.7152f * g + 0.0722f * b > 0.4f;
        // Fully transparent light text yields 0 here, the same value as off, and the caller then
        // skips the rectangle.
        return alpha | (light ? 0x000000u : 0xFFFFFFu);
    }

    /// The text drawn in `color` at eight offsets round `at`: an outline a twelfth of the size
    /// wide (at least one pixel).
    static void AddOutline(ImDrawList& list, ImFont* font, float size, ImVec2 at, ImU32 color,
                           const char* from, const char* to) {
        // Size 28 gives 2.33, rounded to 2; size 5 would round to 0 and is raised to 1.
        const float w = std::max(1.0f, std::round(size / 12.0f));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    list.AddText(font, size,
                                 ImVec2(at.x + static_cast<float>(dx) * w, at.y + static_cast<float>(dy) * w),
                                 color, from, to);
    }

    // Centres bold text at 30% of the rectangle's shorter side. It is neither shrunk nor clipped,
    // so a long label runs past the face.
    void DrawLabel(ImDrawList& list, const std::string& label, ImVec2 a, ImVec2 b, ImU32 color) {
        if (label.empty())
            return;
        const float size = std::min(b.x - a.x, b.y - a.y) * 0.3f;
        ImFont* font = PickFont(true, size);
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label.c_str());
        const ImVec2 at((a.x + b.x - extent.x) * 0.5f, (a.y + b.y - extent.y) * 0.5f);
        // A light outline keeps the dark label readable over a see-through face.
        AddOutline(list, font, size, at, (color & 0xFF000000u) | 0x00FFFFFFu, label.c_str(), nullptr);
        list.AddText(font, size, at, color, label.c_str());
    }

    // Draws the object's enabled components in component order, so a later one covers an earlier
    // one. With rigOn false the sticks, pads and touch buttons are left out.
    void DrawNode(ImDrawList& list, const LayoutNode& node, bool rigOn) {
        const GameObject& object = *node.object;
        const auto [a, b] = ToGui(node.screen);
        // Looked up once for the object: its tint colours the graphics beside it, and its focus
        // decides the ring at the end.
        const Button* button = object.GetComponent<Button>();
        for (size_t i = 0; i < object.ComponentCount(); ++i) {
            Component& c = object.ComponentAt(i);
            if (!c.IsActiveAndEnabled())
                continue;
            if (auto* slider = dynamic_cast<Slider*>(&c)) {
                if (slider->fillRect || slider->handleRect)
                    continue;
                // A slider built without fill and handle rectangles draws a plain bar.
                list.AddRectFilled(a, b, ToColor(slider->backgroundColor, node.alpha));
                // A temporary used just to carry fill settings into DrawImage; its sprite keeps
                // the default.
                Image fill;
                fill.type = ImageType::Filled;
                fill.fillAmount = slider->NormalizedValue();
                const bool vertical = slider->direction == SliderDirection::BottomToTop ||
                                      slider->direction == SliderDirection::TopToBottom;
                fill.fillMethod = vertical ? FillMethod::Vertical : FillMethod::Horizontal;
                // Matches DrawImage, where origin 0 is left or bottom; the two reversed directions
                // therefore need 1.
                fill.fillOrigin = slider->direction == SliderDirection::RightToLeft ||
                                          slider->direction == SliderDirection::TopToBottom
                                      ? 1
                                      : 0;
                DrawImage(list, fill, a, b, ToColor(slider->fillColor, node.alpha));
                continue;
            }
            auto* graphic = dynamic_cast<Graphic*>(&c);
            if (!graphic)
                continue;
            math::Color color = graphic->color;
            if (button && button->IsActiveAndEnabled())
                color = Multiply(color, button->CurrentTint());
            if (auto* stick = dynamic_cast<TouchJoystick*>(graphic)) {
                if (!rigOn)
                    continue;
                const ImVec2 centre((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
                const float radius = std::min(b.x - a.x, b.y - a.y) * 0.5f;
                list.AddCircleFilled(centre, radius, ToColor(color, node.alpha), 0);
                const math::Vector2 knob = stick->Knob();
                // The knob offset is in radii with y up, so y is subtracted: (0, 1) lands one full
                // radius above the centre.
                list.AddCircleFilled(ImVec2(centre.x + knob.x * radius, centre.y - knob.y * radius),
                                     radius * 0.45f, ToColor(stick->knobColor, node.alpha), 0);
            } else if (auto* touchButton = dynamic_cast<TouchButton*>(graphic)) {
                if (!rigOn)
                    continue;
                // While held, pressedColor replaces the colour outright, including a tint from a
                // Button on the same object.
                math::Color face = touchButton->IsHeld() ? touchButton->pressedColor : color;
                // An opaque face keeps the scene from showing through behind the label; node.alpha
                // can still fade it.
                if (HighContrastText())
                    face.a = 1.0f;
                AddEllipse(list, a, b, ToColor(face, node.alpha));
                DrawLabel(list, touchButton->label, a, b, ToColor(math::Color::k_Black, node.alpha));
            } else if (dynamic_cast<TouchPad*>(graphic)) {
                // A pad with alpha 0 draws nothing but still takes drags, since UiSystem's hit
                // test does not look at the colour.
                if (rigOn && color.a > 0.0f)
                    list.AddRectFilled(a, b, ToColor(color, node.alpha));
            } else if (auto* image = dynamic_cast<Image*>(graphic)) {
                DrawImage(list, *image, a, b, ToColor(color, node.alpha));
            } else if (auto* text = dynamic_cast<Text*>(graphic)) {
                DrawText(list, *text, node, a, b, ToColor(color, node.alpha));
            }
        }
        // Comes after the loop so the ring lies over the button's own graphics.
        if (button && button->IsActiveAndEnabled() && button->IsFocused()) {
            // The keyboard's and pad's place: a bright ring just outside the button.
            const float grow = 3.0f;
            const Image* face = object.GetComponent<Image>();
            const float rounding =
                face && face->sprite == "rounded" ? std::min(b.x - a.x, b.y - a.y) * 0.25f + grow : 0.0f;
            list.AddRect(ImVec2(a.x - grow, a.y - grow), ImVec2(b.x + grow, b.y + grow),
                         ToColor(math::Color{1.0f, 0.95f, 0.55f, 1.0f}, node.alpha), rounding, 0, 3.0f);
        }
    }
};

// State is created here, so m_state can be used before Init and after Shutdown.
UiRenderer::UiRenderer() : m_state(std::make_unique<State>()) {}

// Deletes GL textures if Init succeeded and Shutdown has not run, so the GL context must outlive
// the renderer or Shutdown be called first.
UiRenderer::~UiRenderer() {
    Shutdown();
}

bool UiRenderer::IsReady() const {
    return m_state->ready;
}

// Starts ImGui, loads the fonts, then starts the SDL backend and the painter. Once ready, another
// call returns true and ignores its arguments, keeping the first window and content directory.
bool UiRenderer::Init(SDL_Window* window, void* glContext, std::filesystem::path contentDir) {
    if (m_state->ready)
        return true;
    m_state->contentDir = std::move(contentDir);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files into the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    ImFontConfig config;
    // Without oversampling the atlas stays smaller, which counts with two faces at six sizes each.
    config.OversampleH = 1;
    config.OversampleV = 1;
    // Latin-1, the general punctuation (dashes, quotes, bullets, ellipsis) that texts use, and the
    // check mark of finished levels.
    static const ImWchar k_Ranges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2713, 0x2714, 0};
    // ImGui keeps just the pointer to k_Ranges until the atlas is built, hence its static storage.
    // The values are first and last pairs, ended by 0.
    for (const float size : k_FontSizes) {
        // A size that fails to load is left out, and PickFont works with those that remain.
        if (ImFont* font = io.Fonts->AddFontFromFileTTF(k_RegularFont, size, &config, k_Ranges))
            m_state->regular.emplace_back(size, font);
        if (ImFont* font = io.Fonts->AddFontFromFileTTF(k_BoldFont, size, &config, k_Ranges))
            m_state->bold.emplace_back(size, font);
    }
    if (m_state->regular.empty()) {
        io::LogError(std::string("UI font missing: ") + k_RegularFont + "; text uses the built-in font");
        io.Fonts->AddFontDefault();
    } else {
        io.FontDefault = m_state->PickFont(false, k_GuiFontSize);
    }

    std::string why;
    // The painter is not tried when the SDL backend fails; why is then empty and the log line goes
    // without a reason.
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !m_state->painter.Init(&why)) {
        io::LogError("UI: Dear ImGui could not start on this window" + (why.empty() ? "" : ": " + why));
        ImGui::DestroyContext();
        // These fonts went with the context. Clearing the lists also lets a later Init start from
        // empty ones.
        m_state->regular.clear();
        m_state->bold.clear();
        return false;
    }
    m_state->ready = true;
    return true;
}

// Undoes Init, with the context last because the SDL backend keeps its data in it. A second call
// does nothing, and the notice and message texts are kept.
void UiRenderer::Shutdown() {
    if (!m_state->ready)
        return;
    for (auto& [name, texture] : m_state->textures)
        if (texture.id)
            glDeleteTextures(1, &texture.id);
    m_state->textures.clear();
    m_state->painter.Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    m_state->regular.clear();
    m_state->bold.clear();
    m_state->ready = false;
}

// Counts cache entries, so pictures that failed to load are included.
size_t UiRenderer::TextureCount() const {
    return m_state->textures.size();
}

// Deletes textures the latest Draw did not use and returns how many. TextureFor loads such a
// picture again when it is next drawn.
size_t UiRenderer::ReleaseUndrawnTextures() {
    // Kept: what the last frame drew, pictures that failed (they hold nothing and are reported
    // once), and pictures made at run time that are no longer kept in memory to be made again.
    size_t released = 0;
    auto& textures = m_state->textures;
    for (auto it = textures.begin(); it != textures.end();) {
        Texture& texture = it->second;
        // The frame counter moves just at the start of Draw, so between draws it still names the
        // last one.
        if (!texture.id || texture.drawnIn == m_state->frame ||
            (it->first.starts_with("runtime:") && !FindRuntimePicture(it->first))) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &texture.id);
        // erase returns the next entry, so the loop advances by hand only for entries it keeps.
        it = textures.erase(it);
        ++released;
    }
    return released;
}

// Draws back to front: widgets, markers, immediate screens, notice, message. The steps before
// ImGui::NewFrame prepare the size and pointer that it reads.
void UiRenderer::Draw() {
    if (!m_state->ready)
        return;
    // Advanced before anything is drawn, so textures used from here on carry this frame's number.
    ++m_state->frame;
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // DisplaySize has just been set by the backend. A window 1280 units wide with 2560 pixels
    // gives 0.5. This must come before the first ToGui of the frame.
    g_pixelToGui = ImVec2(io.DisplaySize.x / static_cast<float>(Screen::Width()),
                          io.DisplaySize.y / static_cast<float>(Screen::Height()));

    // The immediate-mode screens see the same pointer as the game: the first touch, else the
    // mouse. Retained widgets never read ImGui's input; UiSystem hit-tests them.
    if (const input::Input* input = input::Input::Current()) {
        if (input->TouchCount() > 0) {
            const input::Touch& touch = input->GetTouch(0);
            // Replaces the pointer the SDL backend reported, with y flipped from the game's upward
            // axis.
            io.MousePos = ToGui(touch.position);
            // An ending touch still gives its position but with the button up, which is how ImGui
            // sees the release that completes a click.
            io.MouseDown[0] =
                touch.phase != input::TouchPhase::Ended && touch.phase != input::TouchPhase::Canceled;
        } else {
            io.MousePos = ToGui(input->MousePosition());
            io.MouseDown[0] = input->GetMouseButton(0);
        }
    }
    ImGui::NewFrame();

    const input::TouchControls* controls = input::TouchControls::Current();
    // Without TouchControls both flags are true. rigOn governs the stick, pad and touch button
    // components, touchShown whole nodes marked as touch widgets.
    const bool rigOn = !controls || (controls->RigEnabled() && controls->WidgetsShown());
    const LayoutTree tree = BuildLayout(ScreenSize());
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    const bool touchShown = !controls || controls->WidgetsShown();
    // Later nodes paint over earlier ones; HitNode in UiSystem walks the same order backwards so
    // that the visible top one is hit first.
    for (const LayoutNode& node : tree.nodes)
        if (node.alpha > 0.0f && (touchShown || !node.touchWidget))
            m_state->DrawNode(list, node, rigOn);
    DrawIndicators(list);

    // Held as Ref and checked again before each call, because one screen's OnGui may destroy or
    // disable another.
    std::vector<Ref<ImmediateScreen>> screens;
    if (World* world = World::CurrentOrNull())
        for (ImmediateScreen* screen : world->FindObjectsOfType<ImmediateScreen>())
            if (screen->IsActiveAndEnabled())
                screens.emplace_back(screen);
    if (!screens.empty()) {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        // Leaves the shared window invisible and fixed, and keeps it from rising above windows
        // opened through gui::BeginWindow when it is clicked.
        constexpr ImGuiWindowFlags k_Overlay =
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
        ImGui::Begin("##ImmediateScreens", nullptr, k_Overlay);
        g_guiOpen = true;
        for (const Ref<ImmediateScreen>& screen : screens)
            if (ImmediateScreen* live = screen.Get(); live && live->IsActiveAndEnabled())
                live->OnGui();
        g_guiOpen = false;
        ImGui::End();
    }

    if (!m_state->notice.empty()) {
        // White on dark red across the top, over the canvases and the test screens.
        ImDrawList& top = *ImGui::GetForegroundDrawList();
        const float margin = 8.0f;
        // The text wraps inside the margins and the bar grows with it: at width 800 it wraps at
        // 784, and a text 20 high gives a bar of 36.
        const ImVec2 size =
            ImGui::CalcTextSize(m_state->notice.c_str(), nullptr, false, io.DisplaySize.x - 2.0f * margin);
        top.AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(io.DisplaySize.x, size.y + 2.0f * margin),
                          IM_COL32(140, 20, 20, 235));
        top.AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(margin, margin), IM_COL32_WHITE,
                    m_state->notice.c_str(), nullptr, io.DisplaySize.x - 2.0f * margin);
    }

    // An expired message stays stored and is just no longer drawn. Coming after the notice, it
    // covers the notice where they overlap.
    if (!m_state->message.empty() && SDL_GetTicks64() < m_state->messageUntil) {
        ImDrawList& top = *ImGui::GetForegroundDrawList();
        const float margin = 10.0f;
        const ImVec2 size = ImGui::CalcTextSize(m_state->message.c_str());
        const float x = (io.DisplaySize.x - size.x) * 0.5f;
        const float y = io.DisplaySize.y * 0.08f;
        top.AddRectFilled(ImVec2(x - margin, y - margin), ImVec2(x + size.x + margin, y + size.y + margin),
                          IM_COL32(20, 24, 40, 220), 8.0f);
        top.AddText(ImVec2(x, y), IM_COL32_WHITE, m_state->message.c_str());
    }

    // Closes the frame's draw lists; GetDrawData is valid after this and until the next NewFrame.
    ImGui::Render();
    m_state->painter.Render(*ImGui::GetDrawData());
}

// The notice stays up in each Draw until it is replaced; an empty text removes it.
void UiRenderer::SetNotice(std::string text) {
    m_state->notice = std::move(text);
}

// Replaces the current message and restarts its time: 2.5 seconds gives 2500 ms. Zero or less
// shows nothing, since the end time is already reached.
void UiRenderer::ShowMessage(std::string text, float seconds) {
    m_state->message = std::move(text);
    m_state->messageUntil = SDL_GetTicks64() + static_cast<Uint64>(std::max(seconds, 0.0f) * 1000.0f);
}

namespace gui {

bool IsDrawing() {
    return g_guiOpen;
}

// Takes the top-left corner in screen pixels with y down, unlike widget rectangles. Returns true
// in the frame in which the click completes.
bool Button(float x, float y, float width, float height, std::string_view label) {
    if (!g_guiOpen)
        return false;
    // ImGui reads the label up to a terminating zero, which a string_view need not have.
    const std::string text(label);
    ImGui::SetCursorScreenPos(ImVec2(x * g_pixelToGui.x, y * g_pixelToGui.y));
    // Two buttons with the same label at different places are different buttons.
    // Mixed in unsigned arithmetic, where wrapping round is defined.
    const auto id = static_cast<unsigned>(static_cast<int>(x)) * 73856093u ^
                    static_cast<unsigned>(static_cast<int>(y)) * 19349663u;
    // The id comes from the position cut to whole pixels, so a button that moves while held
    // becomes another button and loses its press.
    ImGui::PushID(static_cast<int>(id));
    const bool clicked = ImGui::Button(text.c_str(), ImVec2(width * g_pixelToGui.x, height * g_pixelToGui.y));
    ImGui::PopID();
    return clicked;
}

void Label(float x, float y, std::string_view text) {
    if (!g_guiOpen)
        return;
    ImGui::SetCursorScreenPos(ImVec2(x * g_pixelToGui.x, y * g_pixelToGui.y));
    // Passing both ends needs no terminated copy, and a percent sign prints as it stands.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

// Position and size apply when ImGui first sees the title; afterwards the window stays where the
// user moved it. Returns false when its contents need not be drawn.
bool BeginWindow(std::string_view title, float x, float y, float width, float height) {
    if (!g_guiOpen)
        return false;
    const std::string name(title);
    ImGui::SetNextWindowPos(ImVec2(x * g_pixelToGui.x, y * g_pixelToGui.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width * g_pixelToGui.x, height * g_pixelToGui.y), ImGuiCond_FirstUseEver);
    return ImGui::Begin(name.c_str());
}

// Belongs to each BeginWindow made during OnGui, even one that returned false because the window
// is collapsed, since ImGui wants an End for each Begin.
void EndWindow() {
    if (g_guiOpen)
        ImGui::End();
}

} // namespace gui

} // namespace engine::ui
