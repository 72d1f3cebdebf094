// The in-game HUD and the menus laid out round a banner: while a top banner is shown no widget
// of any screen sits under its strip, at the desktop sizes; and the fish game's counters read as
// one labelled line.
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "game/flow/DesktopMenus.h"
#include "game/flow/UIManager.h"

#include <functional>

namespace {

struct Size {
    int width;
    int height;
};

class HudLayout : public test::GameTest {
protected:
    ~HudLayout() override { engine::Screen::Set(1280, 720, 96.0f); }

    /// A top banner as the ad networks show one: a strip across the screen on a canvas of its own,
    /// as tall as a smart banner is on this screen.
    void ShowBanner() {
        engine::GameObject& root = rt.World().CreateGameObject("Banner");
        rt.World().SurviveLoads(root);
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = 20000;
        canvas->scaleMode = engine::ui::ScaleMode::ConstantPixelSize;
        canvas->banner = true;
        engine::GameObject& strip = root.CreateChild("Strip");
        auto* rect = strip.AddComponent<engine::ui::RectTransform>();
        rect->anchorMin = {0.0f, 1.0f};
        rect->anchorMax = {1.0f, 1.0f};
        rect->pivot = {0.5f, 1.0f};
        rect->sizeDelta = {0.0f, static_cast<float>(BannerHeight())};
        strip.AddComponent<engine::ui::Image>();
        m_banner = &root;
    }
    static int BannerHeight() { return engine::Screen::Height() <= 720 ? 50 : 90; }

    /// Widgets drawn now (outside the banner) that reach into the banner's strip.
    std::vector<std::string> UnderTheBanner(const std::string& what) {
        std::vector<std::string> found;
        const float h = static_cast<float>(engine::Screen::Height());
        const float stripBottom = h - static_cast<float>(BannerHeight());
        std::vector<engine::ui::Graphic*> graphics;
        rt.World().FindObjectsOfType<engine::ui::Graphic>(graphics);
        for (const engine::ui::Graphic* graphic : graphics) {
            const engine::GameObject& go = graphic->GetGameObject();
            if (!graphic->IsActiveAndEnabled() || graphic->color.a <= 0.0f)
                continue;
            bool inBanner = false;
            for (const engine::Transform* t = &go.GetTransform(); t; t = t->Parent())
                inBanner = inBanner || &t->GetGameObject() == m_banner.Get();
            if (inBanner)
                continue;
            const engine::ui::Rect r = engine::ui::ScreenRectOf(go);
            if (r.Width() <= 0.0f || r.Height() <= 0.0f || r.min.y >= h)
                continue; // nothing drawn, or parked above the screen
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
        const std::vector<Size> sizes = {{1280, 720}, {800, 600}, {1920, 1080}};
        for (const Size& size : sizes) {
            engine::Screen::Set(size.width, size.height, 96.0f);
            ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene));
            if (!m_banner)
                ShowBanner();
            m_banner->GetTransform()
                .GetChild(0)
                .GetGameObject()
                .GetComponent<engine::ui::RectTransform>()
                ->sizeDelta.y = static_cast<float>(BannerHeight());
            rt.Step(3);
            for (const auto& [what, open] : screens) {
                if (open)
                    open();
                rt.Step(2);
                for (const std::string& p : UnderTheBanner(scene + " " + what))
                    ADD_FAILURE() << p;
            }
        }
    }

    game::DesktopMenus* Menus() { return rt.World().FindObjectOfType<game::DesktopMenus>(); }
    game::UIManager* Ui() { return rt.World().FindObjectOfType<game::UIManager>(); }

    engine::Ref<engine::GameObject> m_banner;
};

TEST_F(HudLayout, NoMenuWidgetSitsUnderTheBannerOnTheMainMenuItsOptionsAndTheLevelPage) {
    Check("MainMenu", {{"", {}}, {"options", [&] { Menus()->OpenOptions(); }}});
    Check("LevelSelection", {{"", {}}});
}

TEST_F(HudLayout, NoHudWidgetSitsUnderTheBannerInALevelItsGamesPanelsAndThePauseMenu) {
    Check("Gameplay", {{"HUD", {}},
                       {"fish game", [&] { Ui()->ShowFishPanel(true); }},
                       {"fireball game",
                        [&] {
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
                tween->Complete();
                ++opened;
            }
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
    for (size_t i = 1; i < rects.size(); ++i) {
        EXPECT_NEAR(rects[i].Center().y, rects[0].Center().y, 1.0f) << order[i] << " is off the line";
        EXPECT_LE(rects[i - 1].max.x, rects[i].min.x + 0.5f) << order[i - 1] << " runs into " << order[i];
    }
    EXPECT_EQ(rt.World().Find("Canvas/FishUI/CaughtLabel")->GetComponent<engine::ui::Text>()->text, "Caught");
    EXPECT_EQ(rt.World().Find("Canvas/FishUI/FishLeftLabel")->GetComponent<engine::ui::Text>()->text,
              "Fish left");
}

} // namespace
