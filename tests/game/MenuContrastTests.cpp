// Every text of the main menu reads at 4.5:1 or more (the WCAG ratio) against what it is drawn
// over, measured on the widgets as laid out, not on pixels: the pictures and panels drawn before a
// text under it are blended in drawing order over the 3D view, which may be anything, so the
// ratio counts both a black and a white world behind them.
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/ads/InHouse.h"

#include <cmath>

namespace {

using engine::math::Color;

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float Luminance(const Color& c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float Ratio(const Color& a, const Color& b) {
    const float la = Luminance(a);
    const float lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Over(const Color& top, float alpha, const Color& below) {
    return Color{top.r * alpha + below.r * (1.0f - alpha), top.g * alpha + below.g * (1.0f - alpha),
                 top.b * alpha + below.b * (1.0f - alpha), 1.0f};
}

/// The part of a picture's rectangle that it paints: a circle's ellipse, a filled picture's share.
bool Paints(const engine::ui::Image& image, const engine::ui::Rect& r, engine::math::Vector2 p) {
    if (image.sprite == "ring" || image.sprite == "ring-locked")
        return false; // an outline: nothing of a text fits inside its stroke
    engine::ui::Rect area = r;
    if (image.type == engine::ui::ImageType::Filled) {
        const bool vertical = image.fillMethod == engine::ui::FillMethod::Vertical;
        const float length = (vertical ? r.Height() : r.Width()) * image.fillAmount;
        float& from = vertical ? area.min.y : area.min.x;
        float& to = vertical ? area.max.y : area.max.x;
        if (image.fillOrigin == 0)
            to = from + length;
        else
            from = to - length;
    }
    if (!area.Contains(p))
        return false;
    if (image.sprite == "circle") {
        const engine::math::Vector2 d = (p - r.Center()) / (r.Size() * 0.5f);
        return d.x * d.x + d.y * d.y <= 1.0f;
    }
    return true;
}

class MenuContrast : public test::GameTest {
protected:
    ~MenuContrast() override { engine::Screen::Set(1280, 720, 96.0f); }

    /// Each text shown now whose worst ratio, at the middle and the quarter points of its box, is
    /// below 4.5.
    std::vector<std::string> LowContrast(const std::string& at) {
        std::vector<std::string> found;
        const auto graphics = rt->GetUi().VisibleGraphics();
        for (size_t i = 0; i < graphics.size(); ++i) {
            const auto* text = dynamic_cast<const engine::ui::Text*>(graphics[i].graphic);
            if (!text || text->text.empty())
                continue;
            const engine::ui::Rect& box = graphics[i].screen;
            float worst = 1e9f;
            for (const float share : {0.25f, 0.5f, 0.75f}) {
                const engine::math::Vector2 p{box.min.x + box.Width() * share, box.Center().y};
                Color overBlack = Color::k_Black;
                Color overWhite = Color::k_White;
                for (size_t k = 0; k < i; ++k) {
                    const auto* image = dynamic_cast<const engine::ui::Image*>(graphics[k].graphic);
                    if (!image || !Paints(*image, graphics[k].screen, p))
                        continue;
                    Color face = image->color;
                    if (const auto* button = image->GetGameObject().GetComponent<engine::ui::Button>();
                        button && button->IsActiveAndEnabled()) {
                        const Color tint = button->CurrentTint();
                        face = Color{face.r * tint.r, face.g * tint.g, face.b * tint.b, face.a * tint.a};
                    }
                    const float alpha = face.a * graphics[k].alpha;
                    overBlack = Over(face, alpha, overBlack);
                    overWhite = Over(face, alpha, overWhite);
                }
                const float alpha = text->color.a * graphics[i].alpha;
                for (const Color& backdrop : {overBlack, overWhite})
                    worst = std::min(worst, Ratio(Over(text->color, alpha, backdrop), backdrop));
            }
            if (worst < 4.5f)
                found.push_back(at + text->GetGameObject().GetName() + " \"" + text->text + "\" reads at " +
                                std::to_string(worst) + ":1");
        }
        return found;
    }
};

TEST_F(MenuContrast, EveryMainMenuTextReadsAtFourAndAHalfToOneAtTheDesktopSizes) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {800, 600}, {1920, 1080}}) {
        engine::Screen::Set(w, h, 96.0f);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("MainMenu"));
        // Leaving the menu before showed the in-house full-screen ad; the player closed it.
        if (engine::GameObject* panel = game::InHouse::BigPanel())
            panel->SetActive(false);
        rt.Step(3);
        size_t texts = 0;
        for (const auto& g : rt->GetUi().VisibleGraphics())
            texts += dynamic_cast<const engine::ui::Text*>(g.graphic) ? 1u : 0u;
        EXPECT_GE(texts, 10u) << "the menu, its tiles and its corner buttons are shown";
        for (const std::string& p : LowContrast(std::to_string(w) + "x" + std::to_string(h) + ": "))
            ADD_FAILURE() << p;
    }
}

TEST(MenuContrastMeasure, TheRatioIsTheWcagOneAndAHalfCoveredBackdropBlendsWithTheWorld) {
    EXPECT_NEAR(Ratio(Color::k_White, Color::k_Black), 21.0f, 0.01f);
    EXPECT_NEAR(Ratio(Color::k_White, Color{0.96f, 0.55f, 0.2f, 1.0f}), 2.41f, 0.02f);
    // A half-transparent black panel over a white world is mid grey, over a black one black.
    const Color grey = Over(Color::k_Black, 0.5f, Color::k_White);
    EXPECT_FLOAT_EQ(grey.r, 0.5f);
    EXPECT_NEAR(Ratio(Color::k_White, grey), 3.98f, 0.02f);
}

} // namespace
