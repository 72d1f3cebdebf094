// The player dragon at full boost on the shipped island, with the shipped mass, speeds, guard and
// camera: it never passes through the ground, the seabed or a house, it cannot leave the playable
// space, water puts it back on the start marker, and the camera stays out of everything solid.
#include "GameTestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/ui/Widgets.h"
#include "game/autopilot/Autopilot.h"
#include "game/island/AccessibleVolumes.h"
#include "game/island/IslandTerrain.h"
#include "game/missions/WaterVolume.h"
#include "game/player/CharacterController.h"
#include "game/player/ControllerInputManager.h"

#include <cmath>

namespace {

using engine::math::Vector3;

constexpr int k_GroundLayer = 8;
constexpr int k_PropsLayer = 12;
constexpr uint32_t k_Solids = (1u << k_GroundLayer) | (1u << k_PropsLayer);
/// Orbit heights: 0.79 looks 35 degrees down, 0.51 level, 0 55 degrees up from below. (The stick
/// moves the dragon along the camera's flattened forward, so steeper dives are slower: 35 degrees
/// keeps the boost.)
constexpr float k_Down = 0.794f;
constexpr float k_Level = 0.508f;

class IslandFlight : public test::GameTest {
protected:
    void Load() {
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
        rt.Step(3); // the environment loads additively
        player = rt.World().Find("Player");
        island = engine::FindObjectOfType<game::IslandTerrain>();
        orbit = engine::FindObjectOfType<engine::rig::FreeLookCamera>();
        volumes = engine::FindObjectOfType<game::AccessibleVolumes>();
        ASSERT_TRUE(player && island && orbit && volumes);
        ASSERT_GE(Dragon().m_FlyBoostMoveSpeed, 60.0f) << "tested at the shipped boost";
        ASSERT_FLOAT_EQ(player->GetComponent<engine::Rigidbody>()->Mass(), 1.0f) << "and the shipped mass";
    }
    AS::CharacterController& Dragon() const { return *player->GetComponent<AS::CharacterController>(); }
    Vector3 At() const { return player->GetTransform().Position(); }
    /// The middle of the dragon's body.
    Vector3 Body() const { return At() + Vector3(0.0f, 0.85f, 0.0f); }
    Vector3 CameraAt() const { return engine::render::Camera::Main()->GetTransform().Position(); }

    /// Puts the dragon at `position` in flight, boosting with the stick held forward, the camera
    /// looking along `heading` (degrees) from `vertical` up the orbit.
    void Boost(const Vector3& position, float heading, float vertical) {
        player->GetTransform().SetPosition(position);
        player->GetTransform().SetRotation(engine::math::Euler(0.0f, heading, 0.0f));
        Dragon().SetFly(true);
        player->GetComponent<AS::ControllerInputManager>()->m_Run = true;
        rt->GetTouchControls().SetAxis("Vertical", 1.0f);
        Aim(heading, vertical);
    }
    void Aim(float heading, float vertical) {
        orbit->m_XAxis.Value = heading;
        orbit->m_YAxis.Value = vertical;
    }
    void WaterPutsPlayerBack(bool on) {
        for (auto* water : engine::FindObjectsOfType<game::WaterVolume>())
            water->SetEnabled(on);
    }

    /// Flies `seconds` at frame time `dt`; fails if the body's middle crosses a solid between two
    /// frames (or ends up under the terrain).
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

    /// How far `p` lies outside the playable space (0 inside), measured to the nearest volume.
    float Outside(const Vector3& p) const {
        float best = engine::math::k_Infinity;
        for (const auto& volume : volumes->Volumes()) {
            const engine::BoxCollider* box = volume.Get();
            const Vector3 local = box->GetTransform().InverseTransformPoint(p) - box->Center();
            const Vector3 half = box->Size() * 0.5f;
            const Vector3 out(std::max(std::abs(local.x) - half.x, 0.0f),
                              std::max(std::abs(local.y) - half.y, 0.0f),
                              std::max(std::abs(local.z) - half.z, 0.0f));
            best = std::min(best, engine::math::Magnitude(out));
        }
        return best;
    }

    /// Fails when the camera is inside a static collider, under the ground or under water.
    void ExpectCameraInTheOpen(const std::string& where) {
        const Vector3 eye = CameraAt();
        for (engine::Collider* c : engine::physics::OverlapSphere(
                 eye, 0.05f, engine::physics::k_AllLayers, engine::physics::QueryTriggerInteraction::Ignore))
            if (!c->GetGameObject().GetComponentInParent<engine::Rigidbody>())
                ADD_FAILURE() << where << ": camera inside " << c->GetGameObject().GetName() << " heading "
                              << orbit->m_XAxis.Value << " vertical " << orbit->m_YAxis.Value;
        const float ground = island->SampleHeight(eye.x, eye.z);
        EXPECT_GT(eye.y, ground + 0.1f) << where << ": camera under the ground";
        const float water = island->WaterLevel(eye.x, eye.z);
        if (ground < water)
            EXPECT_GT(eye.y, water + 0.1f) << where << ": camera under water";
    }

    engine::GameObject* player = nullptr;
    game::IslandTerrain* island = nullptr;
    engine::rig::FreeLookCamera* orbit = nullptr;
    game::AccessibleVolumes* volumes = nullptr;
};

TEST_F(IslandFlight, ABoostedDiveNeverPassesThroughGroundSeabedOrAHouse) {
    Load();
    const engine::GameObject* house = rt.World().Find("Village/House3");
    ASSERT_TRUE(house);
    const Vector3 wall = house->GetTransform().Position();
    for (const float dt : {1.0f / 30.0f, 1.0f / 120.0f}) {
        // Inland slopes, 60 m up, diving.
        const Vector3 slope(404.0f, island->SampleHeight(404.0f, -358.0f) + 60.0f, -358.0f);
        Boost(slope, 40.0f, k_Down);
        ExpectNoPassThrough(3.0f, dt, "ground");

        // Out over the harbour, diving to the sea floor (the water would put the player back
        // before it got there).
        WaterPutsPlayerBack(false);
        const Vector3 sea(700.0f, 15.0f, -620.0f);
        ASSERT_LT(island->SampleHeight(sea.x, sea.z), -2.0f) << "open water there";
        Boost(sea, 131.5f, k_Down);
        ExpectNoPassThrough(3.0f, dt, "seabed");
        WaterPutsPlayerBack(true);

        // Level with a house's walls, 30 m off, flying straight at it.
        const Vector3 from = wall + Vector3(-30.0f, 1.0f, 0.0f);
        Boost(from, 90.0f, 0.4f);
        ExpectNoPassThrough(2.0f, dt, "house");
    }
}

// Straight at each edge of the island (and up at the ceiling) at full boost for 30 s: the guard
// holds the dragon within a few metres of the playable space, without jolts, and it flies back in
// as soon as it turns round.
TEST_F(IslandFlight, FullBoostAtEachEdgeStaysInThePlayableSpaceAndTurnsBack) {
    Load();
    struct Case {
        const char* edge;
        float heading, vertical, back; ///< `back`: the orbit height that turns it round
    };
    for (const Case& c : {Case{"north", 0.0f, k_Level, k_Level}, Case{"east", 90.0f, k_Level, k_Level},
                          Case{"south", 180.0f, k_Level, k_Level}, Case{"west", -90.0f, k_Level, k_Level},
                          Case{"ceiling", 45.0f, 0.0f, k_Down}}) {
        const Vector3 start(0.0f, 330.0f, 0.0f);
        Boost(start, c.heading, c.vertical);
        constexpr float dt = 1.0f / 60.0f;
        float worst = 0.0f, fastest = 0.0f;
        Vector3 previous = At();
        for (int frame = 0; frame < 30 * 60; ++frame) {
            rt.Step(1, dt);
            worst = std::max(worst, Outside(At()));
            fastest = std::max(fastest, engine::math::Distance(At(), previous) / dt);
            previous = At();
        }
        EXPECT_GT(engine::math::Distance(At(), start), 400.0f) << c.edge << ": it got to the edge";
        EXPECT_LT(worst, 20.0f) << c.edge << ": held at the edge of the playable space";
        EXPECT_LT(fastest, 75.0f) << c.edge << ": no jolt beyond the boost speed";

        const Vector3 edge = At();
        Aim(c.heading + 180.0f, c.back);
        rt.StepSeconds(5.0f);
        EXPECT_EQ(Outside(At()), 0.0f) << c.edge << ": back inside once turned round";
        EXPECT_GT(engine::math::Distance(At(), edge), 200.0f) << c.edge << ": not stuck";
    }
}

TEST_F(IslandFlight, DivingIntoTheSeaPutsThePlayerBackOnTheStartMarker) {
    Load();
    rt.StepSeconds(2.5f); // the load fade is over
    const Vector3 start = rt.World().Find("Markers/Start")->GetTransform().Position();
    Boost(Vector3(700.0f, 15.0f, -620.0f), 131.5f, k_Down);
    rt.StepSeconds(1.0f);
    EXPECT_LT(engine::math::Distance(At(), start), 20.0f) << "on the marker, not in the sea";
    EXPECT_FLOAT_EQ(rt.World().Find("Canvas/Fader")->GetComponent<engine::ui::CanvasGroup>()->alpha, 1.0f)
        << "the screen is black and clears from there";
}

// The camera swung all round the dragon standing on the quay (the sea wall) and beside a house
// never ends inside a collider, under the ground or under water.
TEST_F(IslandFlight, TheCameraSwungBehindTheSeaWallAndAHouseStaysInTheOpen) {
    Load();
    const engine::GameObject* quay = rt.World().Find("Village/Quay");
    const engine::GameObject* house = rt.World().Find("Village/House3");
    ASSERT_TRUE(quay && house);
    const auto* quayBox = quay->GetComponent<engine::BoxCollider>();
    const auto* houseBox = house->GetComponent<engine::BoxCollider>();
    // On the quay, 1 m from its face over the water; beside the house, 0.8 m from its wall.
    const Vector3 onQuay = quay->GetTransform().TransformPoint(
        Vector3(0.0f, quayBox->Size().y, 0.5f * quayBox->Size().z - 1.0f));
    const Vector3 byHouse =
        house->GetTransform().TransformPoint(Vector3(0.5f * houseBox->Size().x + 1.25f, 0.0f, 0.0f));
    for (const auto& [where, at] : {std::pair{"sea wall", onQuay}, std::pair{"house", byHouse}}) {
        player->GetTransform().SetPosition(at + Vector3(0.0f, 0.05f, 0.0f));
        rt.Step(5);
        for (float heading = -180.0f; heading < 180.0f; heading += 15.0f)
            for (const float vertical : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                Aim(heading, vertical);
                for (int frame = 0; frame < 4; ++frame) {
                    rt.Step();
                    ExpectCameraInTheOpen(where);
                }
            }
    }
}

// The companion standing between the camera and the player steps aside.
TEST_F(IslandFlight, TheCompanionStepsOffTheLineBetweenCameraAndPlayer) {
    Load();
    rt.Step(30);
    const Vector3 eye = CameraAt();
    Vector3 toPlayer = At() - eye;
    toPlayer.y = 0.0f;
    const Vector3 along = engine::math::Normalized(toPlayer);
    engine::GameObject* companion = rt.World().Find("Companion");
    const Vector3 between = At() - along * 3.0f;
    companion->GetTransform().SetPosition(
        Vector3(between.x, island->SampleHeight(between.x, between.z), between.z));
    rt.StepSeconds(6.0f);
    Vector3 offset = companion->GetTransform().Position() - eye;
    offset.y = 0.0f;
    const Vector3 lateral = offset - along * engine::math::Dot(offset, along);
    EXPECT_GT(engine::math::Magnitude(lateral), 1.2f) << "off the line the camera sees the player along";
}

// A tour as a player would fly it, steered through the camera by the autopilot: up over the peak,
// down to the lake, out to the sea and along it back to the village. The camera never ends in
// anything and the dragon never leaves the playable space.
TEST_F(IslandFlight, ATourOverThePeakToTheLakeAndAlongTheSeaKeepsTheCameraInTheOpen) {
    Load();
    auto* route = engine::FindObjectOfType<game::AutopilotRoute>();
    ASSERT_TRUE(route);
    route->waypoints.clear();
    const Vector3 tour[] = {{94.0f, 330.0f, 144.0f},   // 50 m over the peak
                            {34.0f, 40.0f, -421.0f},   // 8 m over the lake
                            {34.0f, 10.0f, -840.0f},   // out over the sea
                            {700.0f, 10.0f, -620.0f},  // along it to the harbour
                            {569.0f, 15.0f, -504.0f}}; // over the village street
    for (const Vector3& at : tour) {
        auto& waypoint = rt.World().CreateGameObject("Tour").GetTransform();
        waypoint.SetPosition(at);
        route->waypoints.emplace_back(&waypoint);
    }
    static game::Autopilot pilot;
    rt->AddInputDriver(&pilot);
    for (int frame = 0; frame < 120 * 60 && pilot.Reached() < 5; ++frame) {
        rt.Step();
        ExpectCameraInTheOpen("tour, waypoint " + std::to_string(pilot.Reached() + 1));
        ASSERT_EQ(Outside(At()), 0.0f) << "the dragon left the playable space";
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_EQ(pilot.Reached(), 5) << "the whole tour was flown";
}

} // namespace

// At frame times shorter than the physics step (a fast display), the dragon at full boost and the
// camera behind it move every frame by the boost speed's share of it: no frames standing still
// and frames jumping two steps, as a body shown only at its steps would.
TEST_F(IslandFlight, DragonAndCameraMoveSmoothlyAtFrameTimesShorterThanAStep) {
    Load();
    for (const float dt : {1.0f / 120.0f, 1.0f / 144.0f}) {
        SCOPED_TRACE(dt);
        Boost(Vector3(0.0f, 330.0f, 0.0f), 30.0f, k_Level);
        rt.StepSeconds(2.0f, dt); // up to speed, the camera settled behind
        const float boost = Dragon().m_FlyBoostMoveSpeed;
        float slowest = 1e9f, fastest = 0.0f, cameraSlowest = 1e9f, cameraFastest = 0.0f;
        Vector3 previous = At(), previousCamera = CameraAt();
        for (float t = 0.0f; t < 1.0f; t += dt) {
            rt.Step(1, dt);
            const float speed = engine::math::Distance(At(), previous) / dt;
            const float cameraSpeed = engine::math::Distance(CameraAt(), previousCamera) / dt;
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
            cameraSlowest = std::min(cameraSlowest, cameraSpeed);
            cameraFastest = std::max(cameraFastest, cameraSpeed);
            previous = At();
            previousCamera = CameraAt();
        }
        EXPECT_GT(slowest, 0.95f * boost);
        EXPECT_LT(fastest, 1.05f * boost);
        EXPECT_GT(cameraSlowest, 0.8f * boost);
        EXPECT_LT(cameraFastest, 1.2f * boost);
    }
}
