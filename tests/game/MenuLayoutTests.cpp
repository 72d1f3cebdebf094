// Every menu screen, laid out at the desktop sizes and on the phone layout: no button sticks out
// of the screen and no two buttons overlap; and at each text size, the menus', the HUD's and the
// dialogue box's text stays inside its box and on the screen.
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/UiSystem.h"
#include "game/core/PrefKeys.h"
#include "game/flow/DesktopMenus.h"
#include "game/missions/Dialogue.h"

#include <functional>

namespace {

struct Size {
    int width;
    int height;
};

class MenuLayout : public test::GameTest {
protected:
    // The screen size is static and outlives the fixture. Check leaves it at its last entry,
    // 1280x400, so it is put back here, which also covers a test that an ASSERT ended early.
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
            // Kept without asking the raycast, so that the edge test below still reports a button
            // lying mostly off the screen instead of dropping it as hidden.
            if (c.x < 0.0f || c.y < 0.0f || c.x > w || c.y > h) {
                buttons.push_back(p);
                continue;
            }
            // The topmost hit may be a child of the button, such as its label, so the walk goes up
            // the parents until it meets the button. A panel in front leads to the root without
            // meeting it, and the button is left out.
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
            // Half a pixel of rounding is allowed: on an 800 wide screen a right edge at 800.4
            // passes and one at 800.6 is reported.
            if (r.min.x < -0.5f || r.min.y < -0.5f || r.max.x > w + 0.5f || r.max.y > h + 0.5f)
                problems.push_back(at + name(buttons[i]) + " is cut off by the screen's edge");
            // Starting at i + 1 reports each pair once and never compares a button with itself.
            for (size_t k = i + 1; k < buttons.size(); ++k) {
                const engine::ui::Rect& q = buttons[k].screen;
                // One separating side is enough. With r ending at 100, a q starting at 99.6 is
                // apart (100 <= 100.1), but one starting at 99 is not, unless another side
                // separates them.
                const bool apart = r.max.x <= q.min.x + 0.5f || q.max.x <= r.min.x + 0.5f ||
                                   r.max.y <= q.min.y + 0.5f || q.max.y <= r.min.y + 0.5f;
                if (!apart)
                    problems.push_back(at + name(buttons[i]) + " overlaps " + name(buttons[k]));
            }
        }
        return problems;
    }

    game::DesktopMenus* Menus() { return rt.World().FindObjectOfType<game::DesktopMenus>(); }

    /// A conservative stand-in for the fonts (headless runs have none): every character as wide
    /// as the widest of the interface's font, 0.62 of the size (0.66 bold).
    static engine::ui::MeasureText Measure(bool bold) {
        return [bold](const char* from, const char* to, float size) {
            float chars = 0.0f;
            for (const char* p = from; p < to; ++p)
                chars += (static_cast<unsigned char>(*p) & 0xC0u) != 0x80u ? 1.0f : 0.0f;
            return chars * size * (bold ? 0.66f : 0.62f);
        };
    }

    /// At each text size, the text shown now laid out in its box: problems where a text that fits
    /// its box as designed spills out at a larger size, or where its box leaves the screen. The
    /// number of texts drawn larger than designed at the largest size goes to `grown`.
    std::vector<std::string> TextProblems(const std::string& what, int* grown = nullptr) {
        std::vector<std::string> problems;
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        const std::string at = what + " at " + std::to_string(engine::Screen::Width()) + "x" +
                               std::to_string(engine::Screen::Height());
        for (float scale : {1.0f, 1.5f, 2.0f}) {
            engine::ui::SetTextScale(scale);
            for (const auto& placed : rt->GetUi().VisibleTexts()) {
                const engine::ui::Text& text = *placed.text;
                const engine::ui::Rect& r = placed.screen;
                // A box slid wholly off the screen (the closed dialogue box) shows nothing.
                if (r.max.x <= 0.0f || r.max.y <= 0.0f || r.min.x >= w || r.min.y >= h)
                    continue;
                const std::string name = at + ", text " + std::to_string(static_cast<int>(scale * 100)) +
                                         "%: " + text.GetGameObject().GetName() + " \"" + text.text + "\"";
                const auto block = [&](float textScale) {
                    engine::ui::SetTextScale(textScale);
                    const auto fitted = engine::ui::FitWidgetText(
                        text.text, text.fontSize, text.bestFit, text.minFontSize, r.max.x - r.min.x,
                        r.max.y - r.min.y, placed.unit, Measure(text.bold));
                    engine::ui::SetTextScale(scale);
                    return fitted;
                };
                const auto fitted = block(scale);
                const float height = fitted.size * static_cast<float>(fitted.lines.size());
                const float designedHeight = [&] {
                    const auto designed = block(1.0f);
                    return designed.size * static_cast<float>(designed.lines.size());
                }();
                if (height > std::max(r.max.y - r.min.y, designedHeight) + 0.5f)
                    problems.push_back(name + " spills out of its box");
                if (r.min.x < -0.5f || r.min.y < -0.5f || r.max.x > w + 0.5f || r.max.y > h + 0.5f)
                    problems.push_back(name + " is cut off by the screen's edge");
                if (grown && scale == 2.0f &&
                    fitted.size > static_cast<float>(text.fontSize) * placed.unit + 0.5f)
                    ++*grown;
            }
        }
        engine::ui::SetTextScale(1.0f);
        return problems;
    }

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
                for (const std::string& p : TextProblems(scene + " " + what))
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

// The options screen a finger gets, page by page, from the main menu and from a level's pause menu.
TEST_F(TouchTargets, TheOptionsScreenAndItsAccessibilityPagesOnThePhoneLayout) {
    const auto open = [&](std::function<void()> step) {
        return [this, step] {
            step();
            EXPECT_TRUE(Menus()->TouchOptionsShown()) << "the finger-sized panel is what shows";
        };
    };
    const auto next = open([&] { Menus()->TouchPage(1); });
    const std::vector<std::pair<std::string, std::function<void()>>> pages = {
        {"options 1", open([&] { Menus()->OpenOptions(); })},
        {"options 2", next},
        {"options 3", next},
        {"accessibility 1", open([&] { Menus()->OpenAccess(); })},
        {"accessibility 2", next},
        {"accessibility 3", next},
    };
    CheckPhone("MainMenu", pages);
    auto paused = pages;
    paused.insert(paused.begin(), {"pause", [&] {
                                       rt.StepSeconds(4.0f);
                                       Menus()->Pause();
                                   }});
    CheckPhone("Gameplay", paused);
}

TEST_F(MenuLayout, TheMainMenuItsQuitQuestionAndTheOptionsFitEverySize) {
    // The quit question is still open when the third step starts, so it is cancelled before the
    // options are opened.
    Check("MainMenu", {{"", {}}, {"quit question", [&] { Menus()->AskQuit(); }}, {"options", [&] {
                                                                                      Menus()->CancelQuit();
                                                                                      Menus()->OpenOptions();
                                                                                  }}});
}

TEST_F(MenuLayout, TheLevelPageFitsEverySize) {
    Check("LevelSelection", {{"", {}}});
}

TEST_F(MenuLayout, ThePauseMenuAndItsOptionsFitEverySize) {
    Check("FreeRoam", {{"pause", [&] { Menus()->Pause(); }},
                       {"help", [&] { Menus()->OpenHelp(); }},
                       {"options",
                        [&] {
                            Menus()->CloseHelp();
                            Menus()->OpenOptions();
                        }},
                       {"accessibility", [&] { Menus()->OpenAccess(); }},
                       {"features", [&] { Menus()->OpenFeatures(); }}});
}

TEST_F(MenuLayout, TheHudAndTheDialogueBoxKeepTheirTextInsideAtEveryTextSize) {
    for (const Size& size : std::vector<Size>{{1280, 720}, {800, 600}}) {
        engine::Screen::Set(size.width, size.height, 96.0f);
        // The fish level's HUD: the objective, the counters, the alert and the buttons.
        game::Prefs::SetInt(game::PrefKeys::Activity, 2);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
        rt.StepSeconds(15.0f, 1.0f / 30.0f);
        int grown = 0;
        for (const std::string& p : TextProblems("fish HUD", &grown))
            ADD_FAILURE() << p;
        EXPECT_GT(grown, 0) << "the text size reaches the HUD";
        // The dialogue box with a long line and the speaker's name.
        auto* dialogue = AS::DialogueManager::Instance();
        ASSERT_NE(dialogue, nullptr);
        AS::Dialogues talk;
        talk.Focus = rt.World().CreateGameObject("CloseUp").AddComponent<engine::rig::VirtualCamera>();
        AS::Dialogue line;
        line.sentences = "The rings over the fields are where every young dragon learns to fly: go "
                         "through each one in order, low and fast, and come back to tell me how it went.";
        talk.dialogue.push_back(line);
        game::Accessibility::Current().typing = game::Accessibility::TypingSpeed::Instant;
        dialogue->StartDialogue(talk);
        rt.StepSeconds(1.0f, 1.0f / 30.0f);
        grown = 0;
        for (const std::string& p : TextProblems("dialogue", &grown))
            ADD_FAILURE() << p;
        EXPECT_GT(grown, 0) << "the text size reaches the dialogue box";
        // The line itself is on the screen and larger at 200 %.
        bool lineShown = false;
        for (const auto& placed : rt->GetUi().VisibleTexts())
            if (placed.text == dialogue->dialogueText.Get()) {
                lineShown = true;
                const auto fit = [&](float scale) {
                    engine::ui::SetTextScale(scale);
                    return engine::ui::FitWidgetText(placed.text->text, placed.text->fontSize,
                                                     placed.text->bestFit, placed.text->minFontSize,
                                                     placed.screen.max.x - placed.screen.min.x,
                                                     placed.screen.max.y - placed.screen.min.y, placed.unit,
                                                     Measure(placed.text->bold))
                        .size;
                };
                EXPECT_GT(fit(2.0f), fit(1.0f)) << "at " << size.width << "x" << size.height;
                engine::ui::SetTextScale(1.0f);
            }
        EXPECT_TRUE(lineShown);
        dialogue->EndDialogue();
    }
}

} // namespace
