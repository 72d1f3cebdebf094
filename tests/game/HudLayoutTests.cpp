// The in-game HUD and the menus laid out round a banner: while a top banner is shown no widget
// of any screen sits under its strip, at the desktop sizes; the main menu's in-house tiles stand
// in one column clear of its buttons, with or without a banner; and the fish game's counters read
// as one labelled line.
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/ads/InHouse.h"
#include "game/flow/DesktopMenus.h"
#include "game/flow/UIManager.h"

#include <functional>
#include <set>

namespace {

// Loads the menu and gameplay scenes at several screen sizes and compares the screen rectangles of
// their widgets, in pixels with y growing upward. Check sets the size, loads the scene, shows the
// banner and opens one screen after another, and UnderTheBanner then lists the widgets that reach
// into the strip. Other tests compare rectangles directly for columns, overlaps, wrapped text and
// reading order. Layout is read after stepping frames, so a step has to follow a change before its
// rectangles are measured. The screen size is shared by the whole process, and the fixture puts it
// back at the end.
struct Size {
    int width;
    int height;
};

class HudLayout : public test::GameTest {
protected:
    // The screen is static state that outlives the fixture, so a test ending at 1920x1080 would
    // otherwise hand that size to the next one.
    ~HudLayout() override { engine::Screen::Set(1280, 720, 96.0f); }

    /// A top banner as the ad networks show one: a strip across the screen on a canvas of its own,
    /// as tall as a smart banner is on this screen.
    void ShowBanner() {
        engine::GameObject& root = rt.World().CreateGameObject("Banner");
        // Lets one banner last through the scene loads that Check and the tile test repeat for
        // each size.
        rt.World().SurviveLoads(root);
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = 20000;
        // Keeps the strip's height in real pixels, matching the pixel arithmetic in
        // UnderTheBanner.
        canvas->scaleMode = engine::ui::ScaleMode::ConstantPixelSize;
        canvas->banner = true;
        engine::GameObject& strip = root.CreateChild("Strip");
        auto* rect = strip.AddComponent<engine::ui::RectTransform>();
        // Both anchors lie on the top edge and span the full width, and the pivot is at the top,
        // so the strip hangs down from the edge: at 1280x720 it covers y from 670 to 720.
        rect->anchorMin = {0.0f, 1.0f};
        rect->anchorMax = {1.0f, 1.0f};
        rect->pivot = {0.5f, 1.0f};
        rect->sizeDelta = {0.0f, static_cast<float>(BannerHeight())};
        strip.AddComponent<engine::ui::Image>();
        m_banner = &root;
    }
    // Heights of 720 and 600 give 50 pixels, and 1080 gives 90.
    static int BannerHeight() { return engine::Screen::Height() <= 720 ? 50 : 90; }

    /// Widgets drawn now (outside the banner) that reach into the banner's strip.
    std::vector<std::string> UnderTheBanner(const std::string& what) {
        std::vector<std::string> found;
        const float h = static_cast<float>(engine::Screen::Height());
        // The strip's lower edge, as y counts from the bottom: 720 - 50 = 670, or 1080 - 90 = 990.
        const float stripBottom = h - static_cast<float>(BannerHeight());
        std::vector<engine::ui::Graphic*> graphics;
        rt.World().FindObjectsOfType<engine::ui::Graphic>(graphics);
        for (const engine::ui::Graphic* graphic : graphics) {
            const engine::GameObject& go = graphic->GetGameObject();
            if (!graphic->IsActiveAndEnabled() || graphic->color.a <= 0.0f)
                continue;
            // Climbs from the widget itself to its root, so the banner's own strip is not reported
            // as lying under the banner.
            bool inBanner = false;
            for (const engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
                inBanner = inBanner || &t->GetGameObject() == m_banner.Get();
            if (inBanner)
                continue;
            const engine::ui::Rect r = engine::ui::ScreenRectOf(go);
            if (r.Width() <= 0.0f || r.Height() <= 0.0f || r.min.y >= h)
                continue; // nothing drawn, or parked above the screen
            // Half a pixel is forgiven for rounding: with the strip's edge at 670, a widget
            // topping out at 670.5 passes and one at 671 is reported as 1 px in.
            if (r.max.y > stripBottom + 0.5f) {
                const engine::Transform* parent = go.GetTransform().Parent();
                found.push_back(what + " at " + std::to_string(engine::Screen::Width()) + "x" +
                                std::to_string(engine::Screen::Height()) + ": " +
                                (parent ? parent->GetGameObject().GetName() + "/" : "") + go.GetName() +
                                " reaches " + std::to_string(r.max.y - stripBottom) + " px into the banner");
            }
        }
        return found;
    }

    /// Loads `scene` at each size with a banner shown and checks it after each step of `screens`.
    void Check(const std::string& scene,
               const std::vector<std::pair<std::string, std::function<void()>>>& screens) {
        // Covers both banner heights, 50 and 90, and a narrower 4:3 screen.
        const std::vector<Size> sizes = {{1280, 720}, {800, 600}, {1920, 1080}};
        for (const Size& size : sizes) {
            engine::Screen::Set(size.width, size.height, 96.0f);
            ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene));
            // Only the first size creates the banner; it survives the later loads, and a second
            // one would stack another strip.
            if (!m_banner)
                ShowBanner();
            // The strip got its height when it was created, so it must be refreshed per size:
            // going from 800x600 to 1920x1080 takes it from 50 to 90.
            m_banner->GetTransform()
                .GetChild(0)
                .GetGameObject()
                .GetComponent<engine::ui::RectTransform>()
                ->sizeDelta.y = static_cast<float>(BannerHeight());
            rt.Step(3);
            // The steps build on each other within one load: what one opens stays open for the
            // next unless a step closes it. An empty function checks the scene as it stands.
            for (const auto& [what, open] : screens) {
                if (open)
                    open();
                rt.Step(2);
                for (const std::string& p : UnderTheBanner(scene + " " + what))
                    ADD_FAILURE() << p;
            }
        }
    }

    // Looked up on each call, because Check reloads the scene for every size and a kept pointer
    // would belong to the old one.
    game::DesktopMenus* Menus() { return rt.World().FindObjectOfType<game::DesktopMenus>(); }
    game::UIManager* Ui() { return rt.World().FindObjectOfType<game::UIManager>(); }

    // Empty until ShowBanner runs, which is how Check knows whether to create the banner.
    engine::Ref<engine::GameObject> m_banner;
};

TEST_F(HudLayout, NoMenuWidgetSitsUnderTheBannerOnTheMainMenuItsOptionsAndTheLevelPage) {
    Check("MainMenu", {{"", {}}, {"options", [&] { Menus()->OpenOptions(); }}});
    Check("LevelSelection", {{"", {}}});
}

/// A conservative stand-in for the fonts (headless runs have none): every character as wide as the
/// widest of the interface's font, 0.62 of the size (0.66 bold).
float MeasureWide(const char* from, const char* to, float size, bool bold) {
    float chars = 0.0f;
    // Counts characters rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx): C3 A9
    // counts once. Ten characters at size 20 measure 124 pixels, or 132 in bold.
    for (const char* p = from; p < to; ++p)
        chars += (static_cast<unsigned char>(*p) & 0xC0u) != 0x80u ? 1.0f : 0.0f;
    return chars * size * (bold ? 0.66f : 0.62f);
}

// Two rectangles are apart once they are separated on a single axis. Touching edges count as
// apart, and so does an overlap of up to half a pixel: a right edge at 100 against a left edge at
// 99.6 passes.
bool Apart(const engine::ui::Rect& a, const engine::ui::Rect& b) {
    return a.max.x <= b.min.x + 0.5f || b.max.x <= a.min.x + 0.5f || a.max.y <= b.min.y + 0.5f ||
           b.max.y <= a.min.y + 0.5f;
}

TEST_F(HudLayout, TheMainMenusInHouseTilesStandInOneColumnClearOfTheButtonsWithTheirTextInside) {
    ShowBanner();
    for (const Size& size : std::vector<Size>{{1280, 720}, {800, 600}, {1920, 1080}})
        for (const bool banner : {false, true}) {
            engine::Screen::Set(size.width, size.height, 96.0f);
            // The same banner is switched on and off, so each size is laid out both without and
            // with it.
            m_banner->SetActive(banner);
            ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("MainMenu"));
            // Leaving the menu before showed the in-house full-screen ad; the player closed it.
            if (engine::GameObject* panel = game::InHouse::BigPanel())
                panel->SetActive(false);
            m_banner->GetTransform()
                .GetChild(0)
                .GetGameObject()
                .GetComponent<engine::ui::RectTransform>()
                ->sizeDelta.y = static_cast<float>(BannerHeight());
            rt.Step(3);
            const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   (banner ? " with a banner" : "") + ": ";
            // The highest y a tile may reach: at 1920x1080 this is 1080 without a banner and 990
            // with one.
            const float top =
                static_cast<float>(size.height) - (banner ? static_cast<float>(BannerHeight()) : 0.0f);

            std::vector<const game::InhouseAd*> tiles;
            for (const game::InhouseAd* ad : rt.World().FindObjectsOfType<game::InhouseAd>())
                if (ad->kind == game::InhouseAdKind::Tile && ad->GetGameObject().ActiveInHierarchy())
                    tiles.push_back(ad);
            // Fatal, since the column checks below measure against the first tile.
            ASSERT_EQ(tiles.size(), 3u) << at << "the menu shows its three tiles, once each";
            std::set<int> games;
            for (const game::InhouseAd* tile : tiles)
                games.insert(tile->game);
            EXPECT_EQ(games.size(), 3u) << at << "a game is promoted twice";

            std::vector<engine::ui::Rect> rects;
            for (const game::InhouseAd* tile : tiles)
                rects.push_back(engine::ui::ScreenRectOf(tile->GetGameObject()));
            for (size_t i = 0; i < rects.size(); ++i) {
                const std::string name = at + tiles[i]->GetGameObject().GetName();
                // Matching both left and right edges against the first tile demands equal widths
                // as well as a shared position.
                EXPECT_NEAR(rects[i].min.x, rects[0].min.x, 0.5f) << name << " is out of the column";
                EXPECT_NEAR(rects[i].max.x, rects[0].max.x, 0.5f) << name << " is out of the column";
                EXPECT_TRUE(rects[i].min.x >= -0.5f && rects[i].min.y >= -0.5f &&
                            rects[i].max.x <= static_cast<float>(size.width) + 0.5f &&
                            rects[i].max.y <= top + 0.5f)
                    << name << " leaves the screen or reaches under the banner";
                // Starting at i + 1 compares each pair once and never a tile with itself.
                for (size_t k = i + 1; k < rects.size(); ++k)
                    EXPECT_TRUE(Apart(rects[i], rects[k]))
                        << name << " overlaps " << tiles[k]->GetGameObject().GetName();
                for (const auto& placed : rt->GetUi().VisibleButtons()) {
                    // A tile can be a button too, and would then be found overlapping itself; only
                    // the menu's other buttons matter here.
                    if (placed.button->GetGameObject().GetComponent<game::InhouseAd>())
                        continue;
                    EXPECT_TRUE(Apart(rects[i], placed.screen))
                        << name << " lies over the button " << placed.button->GetGameObject().GetName();
                }
                engine::GameObject* logo = rt.World().Find("Canvas/Title");
                ASSERT_NE(logo, nullptr);
                EXPECT_TRUE(Apart(rects[i], engine::ui::ScreenRectOf(*logo)))
                    << name << " lies over the title";
            }

            // Each tile's name on one line, its description wrapped inside its box.
            size_t texts = 0;
            for (const auto& placed : rt->GetUi().VisibleTexts()) {
                const engine::GameObject& go = placed.text->GetGameObject();
                // A tile's texts sit two levels below it, so the tile is the parent of the text's
                // parent.
                const engine::Transform* card = go.GetTransform().Parent();
                const engine::Transform* tile = card ? card->Parent() : nullptr;
                if (!tile || !tile->GetGameObject().GetComponent<game::InhouseAd>() ||
                    (go.GetName() != "Title" && go.GetName() != "Tagline"))
                    continue;
                ++texts;
                const engine::ui::Text& text = *placed.text;
                // Font size in screen pixels, the same unit as the box's width and height.
                const float px = static_cast<float>(text.fontSize) * placed.unit;
                const auto lines = engine::ui::WrapText(text.text, placed.screen.Width(), px,
                                                        [&](const char* from, const char* to, float sz) {
                                                            return MeasureWide(from, to, sz, text.bold);
                                                        });
                const std::string name = at + tile->GetGameObject().GetName() + " \"" + text.text + "\"";
                if (go.GetName() == "Title")
                    EXPECT_EQ(lines.size(), 1u) << name << " takes more than one line";
                // Counts each line as tall as the font size: two lines at 20 pixels need a box of
                // at least 39.5.
                EXPECT_LE(px * static_cast<float>(lines.size()), placed.screen.Height() + 0.5f)
                    << name << " spills out of its box in " << lines.size() << " lines";
            }
            // Three tiles with two texts each. The count also keeps the loop from passing when it
            // matches no text at all.
            EXPECT_EQ(texts, 6u) << at << "each tile shows its name and its description";
        }
}

TEST_F(HudLayout, NoHudWidgetSitsUnderTheBannerInALevelItsGamesPanelsAndThePauseMenu) {
    Check("Gameplay", {{"HUD", {}},
                       {"fish game", [&] { Ui()->ShowFishPanel(true); }},
                       {"fireball game",
                        [&] {
                            // Closes the previous step's panel, so that the fireball panel is
                            // measured without it.
                            Ui()->ShowFishPanel(false);
                            Ui()->ShowFireballPanel(true);
                        }},
                       {"complete panel", [&] { Ui()->MissionComplete(100); }},
                       {"pause", [&] { Menus()->Pause(); }},
                       {"options", [&] { Menus()->OpenOptions(); }}});
}

TEST_F(HudLayout, TheOpenDialogueBoxSitsAboveTheKeyStrip) {
    for (const Size& size : std::vector<Size>{{1280, 720}, {800, 600}, {1920, 1080}}) {
        engine::Screen::Set(size.width, size.height, 96.0f);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
        engine::GameObject* box = rt.World().Find("DialogueCanvas/DialogueBox");
        engine::GameObject* strip = rt.World().Find("Desktop/Hints");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(strip, nullptr);
        rt.Step(2); // the dialogue starts closed
        int opened = 0;
        for (engine::tween::TweenAnimation* tween : box->GetComponents<engine::tween::TweenAnimation>())
            if (tween->id == "IsOpen") {
                // Jumps to the end of the opening tween, so the box is measured in its open
                // position without waiting for the animation.
                tween->Complete();
                ++opened;
            }
        // Makes sure the opening tween was found; otherwise the closed box would be measured.
        ASSERT_EQ(opened, 1);
        rt.Step();
        EXPECT_GE(engine::ui::ScreenRectOf(*box).min.y, engine::ui::ScreenRectOf(*strip).max.y)
            << size.width << "x" << size.height << ": the strip's keys would be drawn over the box";
    }
}

TEST_F(HudLayout, WithNoBannerTheScreensUseTheWholeHeight) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    rt.Step(3);
    engine::GameObject* menu = rt.World().Find("Canvas/Menu");
    ASSERT_NE(menu, nullptr);
    const float top = engine::ui::ScreenRectOf(*menu).max.y;
    ShowBanner();
    rt.Step();
    // The menu's top must drop by 30 to 70 pixels, so a layout that ignores the 50 pixel banner
    // fails.
    EXPECT_NEAR(engine::ui::ScreenRectOf(*menu).max.y, top - 50.0f, 20.0f) << "below the strip";
    m_banner->SetActive(false);
    rt.Step();
    EXPECT_FLOAT_EQ(engine::ui::ScreenRectOf(*menu).max.y, top) << "back once the banner goes";
}

TEST_F(HudLayout, TheFishCountersReadAsOneLabelledLine) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    Ui()->ShowFishPanel(true);
    rt.Step(2);
    // Left to right: "Caught", the catches, "/ goal", "Fish left", the throws left.
    const char* const order[] = {"CaughtLabel", "CurrentCatch", "TotalCatch", "FishLeftLabel", "Bucket"};
    std::vector<engine::ui::Rect> rects;
    for (const char* name : order) {
        engine::GameObject* go = rt.World().Find(std::string("Canvas/FishUI/") + name);
        ASSERT_NE(go, nullptr) << name;
        ASSERT_TRUE(go->ActiveInHierarchy()) << name;
        rects.push_back(engine::ui::ScreenRectOf(*go));
    }
    // Each widget is compared with the first for height and with its left neighbour for order, so
    // a swapped pair fails as surely as an overlapping one.
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_NEAR(rects[i].Center().y, rects[0].Center().y, 1.0f) << order[i] << " is off the line";
        EXPECT_LE(rects[i - 1].max.x, rects[i].min.x + 0.5f) << order[i - 1] << " runs into " << order[i];
    }
    EXPECT_EQ(rt.World().Find("Canvas/FishUI/CaughtLabel")->GetComponent<engine::ui::Text>()->text, "Caught");
    EXPECT_EQ(rt.World().Find("Canvas/FishUI/FishLeftLabel")->GetComponent<engine::ui::Text>()->text,
              "Fish left");
}

} // namespace
