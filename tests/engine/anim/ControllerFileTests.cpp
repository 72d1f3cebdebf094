/*
 * Loads controllers by name from the content folder and checks what reaches the log and what still
 * plays. A faulty file must give exactly one error line that starts with its path, while its sound
 * parts stay usable. One test lets an Animator find its controller by name, and the last runs the
 * check over the whole folder at once.
 */
#include "AnimTestSupport.h"

using namespace animtest;

namespace {

class ControllerFile : public AnimFixture {};

TEST_F(ControllerFile, BrokenFileGivesOneErrorLineNamingIt) {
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
        // A fresh capture per case, so the count below belongs to one file.
        engine::io::LogCapture log;
        system.LoadController(c.name);
        system.LoadController(c.name); // a second use does not report again
        // Asserted before the first line is read, as an empty log has no element 0.
        ASSERT_EQ(log.Count(engine::io::LogLevel::Error), 1u) << c.name;
        const std::string line = log.Lines()[0].text;
        // rfind with position 0 can only match at the very start, so this tests for the prefix
        // without searching the rest of the line.
        EXPECT_EQ(line.rfind("content/animators/" + std::string(c.name) + ".controller.json: ", 0), 0u)
            << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    }
}

TEST_F(ControllerFile, BrokenPartsAreLeftOutAndTheRestStillPlays) {
    engine::io::LogCapture log;
    auto controller = system.LoadController("BrokenTransition");
    // A controller with an error in it is still returned, not null.
    ASSERT_TRUE(controller);
    Animator& a = MakeAnimator(controller);
    Step(3);
    // The transition to the absent 'Run' is gone, and the layer stays in Idle.
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(ControllerFile, AnimatorLoadsItsControllerByNameAndPlaysTheClipFile) {
    engine::io::LogCapture log;
    // The hierarchy is built by hand because MakeAnimator would hand over a controller, and here
    // the animator has to load its own.
    GameObject& go = world.CreateGameObject("Walker");
    GameObject& hips = world.CreateGameObject("Hips");
    hips.GetTransform().SetParent(&go.GetTransform(), false);
    GameObject& leg = world.CreateGameObject("Leg");
    leg.GetTransform().SetParent(&hips.GetTransform(), false);
    // Switched off before the component is added, so that its controller name can be set first.
    // The load then happens in SetActive(true), and no step is needed before the check.
    go.SetActive(false);
    auto* a = go.AddComponent<Animator>();
    a->controller = "Walker"; // as a scene file sets it, before the object comes alive
    a->applyRootMotion = true;
    go.SetActive(true);
    ASSERT_NE(a->Controller(), nullptr);

    a->SetFloat("Forward", 1.0f);
    // One frame is enough to start the transition, so the moving state is still the next one and
    // not yet the current one.
    Step(1, 0.1f);
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsTag("Moving"));
    Step(8, 0.1f); // 0.2 s of fade, then walking
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // The leg has no motion but the clip's, so a turn of more than a degree shows that the curves
    // of the file reach the bones.
    EXPECT_GT(engine::math::Angle(leg.GetTransform().LocalRotation(), engine::math::k_Identity), 1.0f);
    EXPECT_GT(go.GetTransform().Position().z, 0.3f);
    EXPECT_TRUE(
        log.Contains("Animator on 'Walker': animation event 'Footstep' of clip 'Walk' has no receiver"));
    // The event without a receiver is logged as an error, and it has to be the only one although
    // the clip goes on playing.
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST_F(ControllerFile, ContentCheckReportsEveryBrokenFile) {
    const std::vector<std::string> errors = system.CheckContent();
    // Six matches the broken files tried one by one above, with one line each. "Missing" has no
    // file and cannot turn up here, and the working files add nothing.
    EXPECT_EQ(errors.size(), 6u);
    for (const std::string& e : errors)
        EXPECT_EQ(e.rfind("content/animators/Broken", 0), 0u) << e;
}

} // namespace
