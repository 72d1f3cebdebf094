// Every menu screen, laid out at the desktop sizes and on the phone layout: no button sticks out
// of the screen and no two buttons overlap.
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/UiSystem.h"
#include "game/flow/DesktopMenus.h"

#include <functional>

namespace {

struct Size {
    int width;
    int height;
};

class MenuLayout : public test::GameTest {
protected:
    ~MenuLayout() override { engine::Screen::Set(1280, 720, 96.0f); }

    /// Problems of the buttons shown now: outside the screen, or overlapping another shown button.
    std::vector<std::string> Problems(const std::string& what) {
        std::vector<std::string> problems;
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        // Shown: not covered at its centre by a panel in front (a centre off the screen counts).
        std::vector<engine::ui::UiSystem::Placed> buttons;
        for (const auto& p : rt->GetUi().VisibleButtons()) {
            const engine::math::Vector2 c = p.screen.Center();
            if (c.x < 0.0f || c.y < 0.0f || c.x > w || c.y > h) {
                buttons.push_back(p);
                continue;
            }
            for (engine::GameObject* hit = rt->GetUi().Raycast(c); hit;
                 hit = hit->GetTransform().Parent() ? &hit->GetTransform().Parent()->GetGameObject()
                                                    : nullptr)
                if (hit == &p.button->GetGameObject()) {
                    buttons.push_back(p);
                    break;
                }
        }
        const auto name = [](const engine::ui::UiSystem::Placed& p) {
            const engine::GameObject& go = p.button->GetGameObject();
            const engine::Transform* parent = go.GetTransform().Parent();
            return (parent ? parent->GetGameObject().GetName() + "/" : std::string()) + go.GetName();
        };
        const std::string at = what + " at " + std::to_string(engine::Screen::Width()) + "x" +
                               std::to_string(engine::Screen::Height()) + ": ";
        for (size_t i = 0; i < buttons.size(); ++i) {
            const engine::ui::Rect& r = buttons[i].screen;
            if (r.min.x < -0.5f || r.min.y < -0.5f || r.max.x > w + 0.5f || r.max.y > h + 0.5f)
                problems.push_back(at + name(buttons[i]) + " is cut off by the screen's edge");
            for (size_t k = i + 1; k < buttons.size(); ++k) {
                const engine::ui::Rect& q = buttons[k].screen;
                const bool apart = r.max.x <= q.min.x + 0.5f || q.max.x <= r.min.x + 0.5f ||
                                   r.max.y <= q.min.y + 0.5f || q.max.y <= r.min.y + 0.5f;
                if (!apart)
                    problems.push_back(at + name(buttons[i]) + " overlaps " + name(buttons[k]));
            }
        }
        return problems;
    }

    game::DesktopMenus* Menus() { return rt.World().FindObjectOfType<game::DesktopMenus>(); }

    /// Loads `scene` at each size and checks it as it opens and after each step of `screens`.
    void Check(const std::string& scene,
               const std::vector<std::pair<std::string, std::function<void()>>>& screens) {
        const std::vector<Size> sizes = {{800, 600}, {1280, 720}, {2560, 1440}, {2400, 1080}, {1280, 400}};
        for (const Size& size : sizes) {
            engine::Screen::Set(size.width, size.height, size.width == 2400 ? 400.0f : 96.0f);
            ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene));
            rt.Step(3);
            for (const auto& [what, open] : screens) {
                if (open)
                    open();
                rt.Step(2);
                for (const std::string& p : Problems(scene + " " + what))
                    ADD_FAILURE() << p;
            }
        }
    }
};

// On the phone layout (2400x1080 at 400 dpi) every touch target a screen shows is at least 48 dp
// (7.6 mm) on its shorter side, and no two are closer than 8 dp (1.3 mm): a fingertip hits the
// one it is on. Measured on the targets as laid out, so a content edit that shrinks one fails here.
class TouchTargets : public MenuLayout {
protected:
    static constexpr float k_Dpi = 400.0f;
    static float Dp(float pixels) { return pixels * 160.0f / k_Dpi; }

    std::vector<std::string> Problems(const std::string& what) {
        struct Target {
            std::string name;
            engine::ui::Rect screen;
        };
        std::vector<Target> targets;
        const auto add = [&](const engine::GameObject& go) {
            const auto area = rt->GetUi().LocateArea(go);
            if (!area)
                return;
            // Only what a finger can reach: not covered at its centre by something in front.
            for (engine::GameObject* hit = rt->GetUi().Raycast(area->screen.Center()); hit;
                 hit = hit->GetTransform().Parent() ? &hit->GetTransform().Parent()->GetGameObject()
                                                    : nullptr)
                if (hit == &go) {
                    const engine::Transform* parent = go.GetTransform().Parent();
                    targets.push_back(
                        {(parent ? parent->GetGameObject().GetName() + "/" : std::string()) + go.GetName(),
                         area->screen});
                    return;
                }
        };
        for (const auto& p : rt->GetUi().VisibleButtons())
            add(p.button->GetGameObject());
        for (const auto* c : rt.World().FindObjectsOfType<engine::ui::TouchButton>())
            add(c->GetGameObject());
        for (const auto* c : rt.World().FindObjectsOfType<engine::ui::TouchJoystick>())
            add(c->GetGameObject());
        std::vector<std::string> problems;
        for (size_t i = 0; i < targets.size(); ++i) {
            const engine::ui::Rect& r = targets[i].screen;
            const float side = Dp(std::min(r.Width(), r.Height()));
            if (side < 47.5f)
                problems.push_back(what + ": " + targets[i].name + " is " +
                                   std::to_string(std::lround(Dp(r.Width()))) + "x" +
                                   std::to_string(std::lround(Dp(r.Height()))) + " dp");
            for (size_t k = i + 1; k < targets.size(); ++k) {
                const engine::ui::Rect& q = targets[k].screen;
                const float gapX = std::max(q.min.x - r.max.x, r.min.x - q.max.x);
                const float gapY = std::max(q.min.y - r.max.y, r.min.y - q.max.y);
                if (Dp(std::max(gapX, gapY)) < 7.5f)
                    problems.push_back(what + ": " + targets[i].name + " and " + targets[k].name + " are " +
                                       std::to_string(std::lround(Dp(std::max(gapX, gapY)))) + " dp apart");
            }
        }
        return problems;
    }

    void CheckPhone(const std::string& scene,
                    const std::vector<std::pair<std::string, std::function<void()>>>& screens) {
        engine::Screen::Set(2400, 1080, k_Dpi);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene));
        rt.Step(3);
        for (const auto& [what, open] : screens) {
            if (open)
                open();
            rt.Step(2);
            for (const std::string& p : Problems(scene + " " + what))
                ADD_FAILURE() << p;
        }
    }
};

TEST_F(TouchTargets, TheMenusTheHudAndThePauseMenuOnThePhoneLayout) {
    CheckPhone("MainMenu", {{"", {}}, {"quit question", [&] { Menus()->AskQuit(); }}});
    CheckPhone("LevelSelection", {{"", {}}});
    CheckPhone("Gameplay", {{"", [&] { rt.StepSeconds(4.0f); }}, {"pause", [&] { Menus()->Pause(); }}});
}

TEST_F(MenuLayout, TheMainMenuItsQuitQuestionAndTheOptionsFitEverySize) {
    Check("MainMenu", {{"", {}}, {"quit question", [&] { Menus()->AskQuit(); }}, {"options", [&] {
                                                                                      Menus()->CancelQuit();
                                                                                      Menus()->OpenOptions();
                                                                                  }}});
}

TEST_F(MenuLayout, TheLevelPageFitsEverySize) {
    Check("LevelSelection", {{"", {}}});
}

TEST_F(MenuLayout, ThePauseMenuAndItsOptionsFitEverySize) {
    Check("FreeRoam", {{"pause", [&] { Menus()->Pause(); }}, {"options", [&] { Menus()->OpenOptions(); }}});
}

} // namespace
