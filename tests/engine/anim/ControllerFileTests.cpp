/*
 * Checks how animator controller files are read and what is reported when they are wrong. The
 * broken files and the Walker controller are loaded through the animation system, by name, by an
 * Animator coming alive or by the content check, while the time limits are tried on small JSON
 * texts handed straight to FromJson. Load errors are read from a log capture or from a list of
 * strings, depending on which way the file was read. In both, a broken file is expected to give
 * one line that begins with its name.
 */
#include "AnimTestSupport.h"

using namespace animtest;

namespace {

class ControllerFile : public AnimFixture {};

TEST_F(ControllerFile, BrokenFileGivesOneErrorLineNamingIt) {
    // Each name is a controller in the test content folder, except Missing, which stands for a
    // file that is not there.
    const struct {
        const char* name;
        const char* problem; ///< part of the line after the file name
    } cases[] = {
        {"BrokenJson", "not valid JSON"},
        {"BrokenTransition", "no state 'Run' in the layer"},
        {"BrokenClip", "clip 'NoSuchClip'"},
        {"BrokenBehaviour", "unknown state behaviour type 'NoSuchBehaviour'"},
        {"BrokenCondition", "mode Equals does not apply to the Float parameter 'Speed'"},
        {"BrokenKey", "unknown key 'sped'"},
        {"Missing", "no such controller file"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count below to this file's two loads.
        engine::io::LogCapture log;
        system.LoadController(c.name);
        system.LoadController(c.name); // a second use does not report again
        // This has to stop the test on failure, because the next line reads the first captured
        // entry.
        ASSERT_EQ(log.Count(engine::io::LogLevel::Error), 1u) << c.name;
        const std::string line = log.Lines()[0].text;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(line.rfind("content/animators/" + std::string(c.name) + ".controller.json: ", 0), 0u)
            << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    }
}

// A transition to an unknown state costs that transition alone: the load still returns a
// controller, and after 0.3 s its layer is in Idle.
TEST_F(ControllerFile, BrokenPartsAreLeftOutAndTheRestStillPlays) {
    engine::io::LogCapture log;
    auto controller = system.LoadController("BrokenTransition");
    ASSERT_TRUE(controller);
    Animator& a = MakeAnimator(controller);
    Step(3);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(ControllerFile, AnimatorLoadsItsControllerByNameAndPlaysTheClipFile) {
    engine::io::LogCapture log;
    GameObject& go = world.CreateGameObject("Walker");
    GameObject& hips = world.CreateGameObject("Hips");
    hips.GetTransform().SetParent(&go.GetTransform(), false);
    GameObject& leg = world.CreateGameObject("Leg");
    leg.GetTransform().SetParent(&hips.GetTransform(), false);
    // The object is kept inactive while it is put together, so the controller's name and the root
    // motion flag are in place when SetActive(true) brings the Animator alive and it looks the
    // name up.
    go.SetActive(false);
    auto* a = go.AddComponent<Animator>();
    a->controller = "Walker"; // as a scene file sets it, before the object comes alive
    a->applyRootMotion = true;
    go.SetActive(true);
    ASSERT_NE(a->Controller(), nullptr);

    a->SetFloat("Forward", 1.0f);
    Step(1, 0.1f);
    // The fade takes 0.2 s, so after a single 0.1 s step the tagged state is still the next one
    // and not yet the current one.
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsTag("Moving"));
    Step(8, 0.1f); // 0.2 s of fade, then walking
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // The clip's curve has to turn the bone two levels down, while root motion carries the object
    // itself forward along z.
    EXPECT_GT(engine::math::Angle(leg.GetTransform().LocalRotation(), engine::math::k_Identity), 1.0f);
    EXPECT_GT(go.GetTransform().Position().z, 0.3f);
    EXPECT_TRUE(
        log.Contains("Animator on 'Walker': animation event 'Footstep' of clip 'Walk' has no receiver"));
    // The event without a receiver is the one error allowed; a problem in loading the controller
    // or its clip would raise the count.
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST_F(ControllerFile, ContentCheckReportsEveryBrokenFile) {
    const std::vector<std::string> errors = system.CheckContent();
    // Six is the first test's seven cases without Missing, which has no file for the check to
    // find.
    EXPECT_EQ(errors.size(), 6u);
    for (const std::string& e : errors)
        EXPECT_EQ(e.rfind("content/animators/Broken", 0), 0u) << e;
}

// Times in a controller lie within 3600 (seconds, or lengths of a state): at the bound they read,
// one past is one line naming the file, the transition or state and the field.
TEST_F(ControllerFile, TimesWithinTheBoundReadAndOnePastIsOneLineNamingTheField) {
    // Both arguments are pasted into the JSON as they are, inside the transition and inside state
    // A, so each is either empty or starts with a comma.
    const auto controller = [](const std::string& transition, const std::string& state = "") {
        return R"({"layers": [{"name": "Base", "defaultState": "A", "states": [{"name": "A")" + state +
               R"(}, {"name": "B"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true)" +
               transition + "}]}]}";
    };
    // The problem text is matched as a part of the line, so cases that leave out the "got" number
    // do not fix how it is printed.
    const struct {
        const char* what;
        std::string json;
        std::string problem; // empty: it reads
    } cases[] = {
        {"every time at the bound",
         controller(R"(, "exitTime": 3600, "duration": 3600, "offset": -3600)", R"(, "cycleOffset": 3600)"),
         ""},
        {"a duration past it", controller(R"(, "duration": 3601)"),
         "\"duration\" must lie within 3600, got 3601"},
        {"a duration of 1e30", controller(R"(, "fixedDuration": true, "duration": 1e30)"),
         "\"duration\" must lie within 3600"},
        {"an exit time past it", controller(R"(, "exitTime": 3600.5)"),
         "\"exitTime\" must lie within 3600, got 3600.5"},
        {"an offset past it", controller(R"(, "offset": 3601)"), "\"offset\" must lie within 3600"},
        {"an offset past it below 0", controller(R"(, "offset": -3601)"), "\"offset\" must lie within 3600"},
        {"a cycle offset past it", controller("", R"(, "cycleOffset": -3601)"),
         "\"cycleOffset\" must lie within 3600"},
        {"a negative duration", controller(R"(, "duration": -0.5)"), "must not be negative"},
    };
    // Neither state names a clip, so this lookup's "missing" must not turn up among the errors;
    // the case at the bound would fail if it did.
    const auto noClips = [](const std::string&, std::string& error) {
        error = "missing";
        return std::shared_ptr<const engine::anim::AnimationClip>();
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        engine::anim::AnimatorController::FromJson(nlohmann::json::parse(c.json), "Timed",
                                                   "Timed.controller.json", noClips, errors);
        if (c.problem.empty()) {
            EXPECT_TRUE(errors.empty()) << c.what << ": " << ::testing::PrintToString(errors);
            continue;
        }
        // Exactly one error also shows that a rejected time does not set off further complaints
        // about the same transition or state.
        ASSERT_EQ(errors.size(), 1u) << c.what << ": " << ::testing::PrintToString(errors);
        EXPECT_TRUE(errors[0].starts_with("Timed.controller.json: ")) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << c.what << ": " << errors[0];
    }
}

} // namespace
