// The player dragon at full boost on the shipped island, with the shipped mass, speeds and guard:
// it never passes through the ground, the seabed or a house.
#include "GameTestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/rig/FreeLookCamera.h"
#include "game/gameplay/IslandTerrain.h"
#include "game/player/CharacterController.h"
#include "game/player/ControllerInputManager.h"

#include <cmath>

namespace {

using engine::math::Vector3;

constexpr int k_GroundLayer = 8;
constexpr int k_PropsLayer = 12;
constexpr uint32_t k_Solids = (1u << k_GroundLayer) | (1u << k_PropsLayer);

class IslandFlight : public test::GameTest {
protected:
    void Load() {
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
        rt.Step(3); // the environment loads additively
        player = rt.World().Find("Player");
        island = engine::FindObjectOfType<game::IslandTerrain>();
        orbit = engine::FindObjectOfType<engine::rig::FreeLookCamera>();
        ASSERT_TRUE(player && island && orbit);
        ASSERT_GE(Dragon().m_FlyBoostMoveSpeed, 60.0f) << "tested at the shipped boost";
    }
    AS::CharacterController& Dragon() const { return *player->GetComponent<AS::CharacterController>(); }
    Vector3 At() const { return player->GetTransform().Position(); }
    /// The middle of the dragon's body.
    Vector3 Body() const { return At() + Vector3(0.0f, 0.85f, 0.0f); }

    /// Puts the dragon at `position` in flight, boosting with the stick held forward, the camera
    /// looking along `heading` (degrees) from `vertical` up the orbit (1: steeply down).
    void Boost(const Vector3& position, float heading, float vertical) {
        player->GetTransform().SetPosition(position);
        player->GetTransform().SetRotation(engine::math::Euler(0.0f, heading, 0.0f));
        Dragon().SetFly(true);
        player->GetComponent<AS::ControllerInputManager>()->m_Run = true;
        rt->GetTouchControls().SetAxis("Vertical", 1.0f);
        orbit->m_XAxis.Value = heading;
        orbit->m_YAxis.Value = vertical;
    }

    /// Flies `seconds` at frame time `dt`; fails if the body's middle crosses a solid between two
    /// frames (or ends up inside one).
    void ExpectNoPassThrough(float seconds, float dt, const std::string& what) {
        Vector3 previous = Body();
        const int frames = static_cast<int>(seconds / dt);
        for (int frame = 0; frame < frames; ++frame) {
            rt.Step(1, dt);
            const Vector3 now = Body();
            const Vector3 step = now - previous;
            const float length = engine::math::Magnitude(step);
            if (length > 1e-4f) {
                const auto hit = engine::physics::Raycast(previous, step, length, k_Solids,
                                                          engine::physics::QueryTriggerInteraction::Ignore);
                ASSERT_FALSE(hit) << what << ": through " << hit->collider->GetGameObject().GetName()
                                  << " at frame " << frame << " (dt " << dt << ")";
            }
            ASSERT_GT(now.y, island->SampleHeight(now.x, now.z)) << what << ": under the terrain";
            previous = now;
        }
    }

    engine::GameObject* player = nullptr;
    game::IslandTerrain* island = nullptr;
    engine::rig::FreeLookCamera* orbit = nullptr;
};

TEST_F(IslandFlight, ABoostedDiveNeverPassesThroughGroundSeabedOrAHouse) {
    Load();
    const engine::GameObject* house = rt.World().Find("Village/House3");
    ASSERT_TRUE(house);
    const Vector3 wall = house->GetTransform().Position();
    for (const float dt : {1.0f / 30.0f, 1.0f / 120.0f}) {
        // Inland slopes, 60 m up, diving steeply.
        const Vector3 slope(404.0f, island->SampleHeight(404.0f, -358.0f) + 60.0f, -358.0f);
        Boost(slope, 40.0f, 1.0f);
        ExpectNoPassThrough(3.0f, dt, "ground");

        // Out over the harbour, diving to the sea floor.
        const Vector3 sea(700.0f, 15.0f, -620.0f);
        ASSERT_LT(island->SampleHeight(sea.x, sea.z), -2.0f) << "open water there";
        Boost(sea, 131.5f, 1.0f);
        ExpectNoPassThrough(3.0f, dt, "seabed");

        // Level with a house's walls, 30 m off, flying straight at it.
        const Vector3 from = wall + Vector3(-30.0f, 1.0f, 0.0f);
        Boost(from, 90.0f, 0.4f);
        ExpectNoPassThrough(2.0f, dt, "house");
    }
}

} // namespace
