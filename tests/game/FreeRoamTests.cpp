// The real dragon on the real island, played with input scripts through the same input layer
// as a player: walking follows the ground, running is faster, E flies, the companion follows.
#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/input/InputScript.h"
#include "game/island/IslandTerrain.h"
#include "game/player/CharacterController.h"

#include <cmath>

namespace {

// Drives the FreeRoam scene with timed input events and measures positions while the world is
// stepped. Every test calls Play first, because it fills the three pointers that the helpers read.
// Waiting and measuring advance the same run, so the order and length of the StepSeconds and Speed
// calls decide which scripted event an expectation sees.
class FreeRoam : public test::GameTest {
protected:
    void Play(const std::string& script) {
        std::vector<std::string> errors;
        auto parsed = engine::input::InputScript::Parse(script, "free-roam.json", errors);
        ASSERT_TRUE(parsed) << (errors.empty() ? "" : errors.front());
        rt->SetInputScript(std::move(*parsed));
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
        rt.Step(3); // the environment loads additively
        player = rt.World().Find("Player");
        companion = rt.World().Find("Companion");
        island = engine::FindObjectOfType<game::IslandTerrain>();
        ASSERT_TRUE(player && companion && island);
    }
    engine::math::Vector3 At(const engine::GameObject* go) const { return go->GetTransform().Position(); }
    // Signed: positive above the ground, negative when sunk into it, so checks for contact take
    // the absolute value.
    float Clearance() const { return At(player).y - island->SampleHeight(At(player).x, At(player).z); }
    AS::CharacterController& Dragon() const { return *player->GetComponent<AS::CharacterController>(); }
    /// Horizontal speed of the player over `seconds`.
    float Speed(float seconds) {
        // Straight displacement from start to end, without height: 3 along x and 4 along z in 2
        // seconds gives 2.5. A turn inside the window lowers the result.
        const auto from = At(player);
        rt.StepSeconds(seconds);
        const auto to = At(player);
        return std::hypot(to.x - from.x, to.z - from.z) / seconds;
    }

    engine::GameObject* player = nullptr;
    engine::GameObject* companion = nullptr;
    game::IslandTerrain* island = nullptr;
};

TEST_F(FreeRoam, WalkingFollowsTheGroundAndTheRunToggleSpeedsItUp) {
    Play(R"({"events": [{"t": 0.5, "axis": "Vertical", "value": 1},
                        {"t": 4.0, "button": "Run", "down": true}, {"t": 4.1, "button": "Run", "down": false}]})");
    rt.StepSeconds(1.5f);
    float worst = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        rt.Step();
        worst = std::max(worst, std::abs(Clearance()));
    }
    EXPECT_LT(worst, 0.06f) << "feet leave or sink into the ground";
    // This window has to close before Run goes down at 4.0, or running would be mixed into the
    // walking average.
    EXPECT_NEAR(Speed(0.8f), 2.0f, 0.5f); // walking halves the stick
    rt.StepSeconds(1.0f);                 // the run toggle, and the blend to it
    EXPECT_NEAR(Speed(1.0f), 5.0f, 0.6f);
}

TEST_F(FreeRoam, ETakesOffFliesWithTheViewAndEAgainLands) {
    Play(R"({"events": [{"t": 0.5, "key": "E", "down": true}, {"t": 0.6, "key": "E", "down": false},
                        {"t": 3.0, "axis": "Vertical", "value": 1},
                        {"t": 4.0, "axis": "Vertical", "value": 0},
                        {"t": 5.0, "key": "E", "down": true}, {"t": 5.1, "key": "E", "down": false}]})");
    rt.StepSeconds(3.0f);
    // The stick stays untouched until 3.0, so up to here the dragon has only taken off and hovers.
    EXPECT_TRUE(Dragon().Fly());
    EXPECT_TRUE(player->GetComponent<engine::anim::Animator>()->GetBool("IsFlying"));
    EXPECT_GT(Clearance(), 0.5f) << "the ground clearance lifts a hovering dragon";
    EXPECT_GT(Speed(1.0f), 3.0f);
    // Spans the second E press at 5.0 and leaves about four seconds for the descent.
    rt.StepSeconds(5.0f);
    EXPECT_FALSE(Dragon().Fly());
    EXPECT_LT(std::abs(Clearance()), 0.1f) << "landed";
}

TEST_F(FreeRoam, TheCompanionCatchesUpAndStopsNearThePlayer) {
    Play(
        R"({"events": [{"t": 0.5, "axis": "Vertical", "value": 1}, {"t": 6.0, "axis": "Vertical", "value": 0}]})");
    rt.StepSeconds(6.0f);
    // The stick is released at 6.0, so this wait lets the companion close in on a player who no
    // longer walks.
    rt.StepSeconds(8.0f);
    const auto gap = At(player) - At(companion);
    const float distance = std::hypot(gap.x, gap.z);
    EXPECT_LT(distance, 3.0f);
    EXPECT_GT(distance, 1.0f) << "it stops short of the player, it does not walk into it";
}

} // namespace
