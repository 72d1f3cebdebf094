#include "GameTestSupport.h"
#include "NavTestGeometry.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraManager.h"
#include "game/cutscenes/PathManager.h"

#include <cmath>
#include <string>

namespace {

using engine::math::Vector3;

// Open ground with a box in the middle: the route from one side to the other bends round it.
class GuidePath : public test::GameTest {
protected:
    GuidePath() {
        navtest::Soup soup;
        soup.AddGround(-30.0f, -30.0f, 30.0f, 30.0f, 0.0f, 10.0f);
        // The box covers -5 to 5 in x and z, and the straight line from (-15, 1) to (15, -1) runs
        // through its centre. The route therefore needs at least one corner between its ends.
        soup.AddBox({-5.0f, 0.0f, -5.0f}, {5.0f, 3.0f, 5.0f});
        mesh = engine::nav::NavMeshBuilder::Build(soup.Input(), {});
        // Only a raw pointer is handed over; the fixture keeps ownership of the mesh.
        engine::nav::NavMesh::SetCurrent(mesh.get());

        engine::GameObject& player = rt.World().CreateGameObject("Player");
        player.SetTag("Player");
        player.GetTransform().SetPosition({-15, 0, 1});
        target = &rt.World().CreateGameObject("Field").GetTransform();
        target->SetPosition({15, 0, -1});
        target->GetGameObject().AddComponent<game::PathTarget>();

        engine::GameObject& go = rt.World().CreateGameObject("PathManager");
        manager = go.AddComponent<game::PathManager>();
        manager->pathOffset = 0.3f;
        manager->pathWidth = 1.5f;
        manager->pathMaterial = std::make_shared<engine::render::Material>();
        rt.Step();
    }
    // The destructor body runs before the members are destroyed, so the current mesh is cleared
    // while it still exists and no later test meets a dangling pointer.
    ~GuidePath() override { engine::nav::NavMesh::SetCurrent(nullptr); }

    float Alpha() const { return manager->pathMaterial->GetFloat("_Alpha"); }

    std::unique_ptr<engine::nav::NavMesh> mesh;
    engine::Transform* target = nullptr;
    game::PathManager* manager = nullptr;
};

TEST_F(GuidePath, RibbonFollowsTheRouteCornersLiftedOnce) {
    manager->FindPath();
    // Computed from the same two points as the player and the target, which gives the corners
    // before any lift.
    const auto route = mesh->CalculatePath({-15, 0, 1}, {15, 0, -1});
    ASSERT_GE(route.corners.size(), 3u);
    ASSERT_EQ(manager->corners.size(), route.corners.size());
    // The lift is pathOffset, applied once: a route corner at height 0 must come out at 0.3, and
    // 0.6 would mean it was added twice.
    for (size_t i = 0; i < route.corners.size(); ++i)
        EXPECT_NEAR(glm::distance(manager->corners[i], route.corners[i] + Vector3(0, 0.3f, 0)), 0.0f, 1e-4f);
    engine::render::LineRenderer* line = manager->pathLine.Get();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetGameObject().GetName(), "PathLine");
    EXPECT_EQ(line->positions, manager->corners);
    EXPECT_FLOAT_EQ(line->startWidth, 1.5f);
    EXPECT_FLOAT_EQ(line->endWidth, 1.5f);
    // It lies flat on the route, seen from wherever the camera is.
    std::vector<engine::render::Vertex> vertices;
    std::vector<uint32_t> indices;
    line->BuildRibbon({-20, 1, 8}, vertices, indices);
    // The ribbon has two vertices for each corner, so vertex i belongs to corner i / 2: vertices 0
    // and 1 to the first, 2 and 3 to the second. Equal heights within a pair mean that the ribbon
    // does not tilt towards the camera.
    ASSERT_EQ(vertices.size(), 2 * manager->corners.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        EXPECT_NEAR(vertices[i].position.y, manager->corners[i / 2].y, 1e-4f);

    // A later route that cannot be found keeps the corners as they were, not lifted again.
    const auto before = manager->corners;
    manager->m_PlayerNode = &rt.World().CreateGameObject("FarAway").GetTransform();
    // Far outside the ground, which ends at 30, so no route can start here.
    manager->m_PlayerNode->SetPosition({500, 40, 500});
    manager->m_TargetNode = target;
    // Called directly with both nodes set by hand, because FindPath would ignore a request while
    // the first ribbon is still held.
    manager->AssignPath();
    EXPECT_EQ(manager->corners, before);
}

TEST_F(GuidePath, HoldsItsTransparencyThenFadesAndOnlyThenTakesANewRequest) {
    manager->FindPath();
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    EXPECT_FALSE(manager->canFindPath);
    // The checks fall 1.9 s, 2.3 s and 2.8 s after the request: still at the full 0.5, part of the
    // way down, and at zero.
    rt.StepSeconds(1.9f);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    engine::GameObject* firstLine = &manager->pathLine->GetGameObject();
    manager->FindPath(); // ignored during the hold
    EXPECT_EQ(&manager->pathLine->GetGameObject(), firstLine);
    rt.StepSeconds(0.4f); // 2.3 s: fading
    EXPECT_LT(Alpha(), 0.4f);
    EXPECT_GT(Alpha(), 0.1f);
    EXPECT_FALSE(manager->canFindPath);
    rt.StepSeconds(0.5f); // 2.8 s: faded out
    EXPECT_NEAR(Alpha(), 0.0f, 1e-3f);
    EXPECT_TRUE(manager->canFindPath);
    // The ribbon's own colour has to fade out together with the material's value.
    EXPECT_LT(manager->pathLine->materialColor.a, 1e-3f);
    manager->FindPath();
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
}

TEST_F(GuidePath, FollowObjectRunsAheadCornerToCornerAndStopsAtTheLast) {
    engine::GameObject& trail = rt.World().CreateGameObject("Trail");
    trail.SetActive(false);
    manager->followObject = &trail;
    manager->hasFollowTrail = true;
    // At 10 units a second one frame of 1/60 s moves the object about 0.17 units. FindPath already
    // takes that first step, before the runtime is stepped again.
    manager->followSpeed = 10.0f;
    manager->FindPath();
    EXPECT_TRUE(trail.ActiveSelf());
    // Placed on the first corner, it takes its first step at once.
    EXPECT_NEAR(glm::distance(trail.GetTransform().Position(), manager->corners.front()), 10.0f / 60.0f,
                1e-3f);
    rt.StepSeconds(0.5f);
    // The straight distance equals the distance travelled only while the object is on the first
    // leg. That leg is about 10 units long, so 5 units still lie on it.
    const float moved = glm::distance(trail.GetTransform().Position(), manager->corners.front());
    EXPECT_NEAR(moved, 5.0f, 0.5f);
    // Six seconds are enough for 60 units, far more than a route between points about 30 units
    // apart needs, so the object must have stopped on its own.
    rt.StepSeconds(6.0f);
    // Within a unit of the last corner it stops for good.
    const Vector3 stopped = trail.GetTransform().Position();
    EXPECT_LT(glm::distance(stopped, manager->corners.back()), 1.0f);
    rt.StepSeconds(1.0f);
    EXPECT_EQ(trail.GetTransform().Position(), stopped);
}

TEST_F(GuidePath, WhileTheTrailRunsOneRibbonObjectFollowsThePlayer) {
    engine::GameObject& trail = rt.World().CreateGameObject("Trail");
    manager->followObject = &trail;
    manager->hasFollowTrail = true;
    manager->FindPath();
    // Compares ids rather than addresses, since a new object could be given the address of a
    // destroyed one.
    const engine::ObjectId ribbon = manager->pathLine->GetGameObject().Id();
    engine::Transform& player = rt.World().Find("Player")->GetTransform();
    player.SetPosition({-15, 0, 10});
    // A single frame must be enough for the ribbon to start at the new position.
    rt.Step();
    ASSERT_TRUE(manager->pathLine);
    EXPECT_EQ(manager->pathLine->GetGameObject().Id(), ribbon);
    ASSERT_FALSE(manager->pathLine->positions.empty());
    // The route starts where the player now stands.
    EXPECT_NEAR(manager->pathLine->positions.front().x, -15.0f, 0.05f);
    EXPECT_NEAR(manager->pathLine->positions.front().z, 10.0f, 0.05f);
}

// The guide of a level with a long hold (8 s, as the scripted levels use) whose first path was
// asked for before the dialogue ended, so the dialogue's own request falls in the hold.
class GuideKept : public GuidePath {
protected:
    GuideKept() {
        manager->pathTime = 8.0f;
        engine::GameObject& go = rt.World().CreateGameObject("Guide");
        go.SetActive(false);
        keeper = go.AddComponent<game::GuideKeeper>();
        marker = target->GetGameObject().AddComponent<engine::ui::NavigationIndicator>();
        marker->SetEnabled(false);
        keeper->marker = marker;
        area = &rt.World().CreateGameObject("ArrivalRing");
        area->SetActive(false);
        keeper->arrivalArea = area;
    }

    /// Runs `seconds` and says whether the ribbon stood at full strength, routed to the
    /// objective, at some frame of them (a fade and its renewal take well under a second).
    bool ShownWithin(float seconds) {
        bool shown = false;
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame) {
            rt.Step();
            engine::render::LineRenderer* line = manager->pathLine.Get();
            shown |= line && line->positions.size() >= 2 && Alpha() == manager->pathAlpha &&
                     glm::distance(line->positions.back(), target->Position()) < 1.0f;
        }
        return shown;
    }

    game::GuideKeeper* keeper = nullptr;
    engine::ui::NavigationIndicator* marker = nullptr;
    engine::GameObject* area = nullptr;
};

TEST_F(GuideKept, AfterAFastDialogueThePathIsStillThereHalfAMinuteAndAMinuteLater) {
    manager->FindPath(); // the opening's request
    rt.StepSeconds(2.0f);
    keeper->GetGameObject().SetActive(true); // the dialogue ends inside the 8-second hold
    rt.StepSeconds(29.0f);
    EXPECT_TRUE(ShownWithin(1.0f)) << "30 s after the dialogue";
    rt.StepSeconds(29.0f);
    EXPECT_TRUE(ShownWithin(1.0f)) << "60 s after the dialogue";
    EXPECT_TRUE(marker->IsEnabled());
    EXPECT_TRUE(area->ActiveSelf());
}

TEST_F(GuideKept, MarkerCountsDownTheWholeWalkAndTheRibbonFollowsAStray) {
    keeper->GetGameObject().SetActive(true);
    engine::Transform& player = rt.World().Find("Player")->GetTransform();
    // A stray off the route: within a frame the ribbon starts where the player stands.
    player.SetPosition({-15, 0, 20});
    rt.Step();
    ASSERT_FALSE(manager->pathLine->positions.empty());
    EXPECT_NEAR(manager->pathLine->positions.front().z, 20.0f, 0.1f);
    player.SetPosition({-15, 0, 1});
    // Walk straight at the objective past the box's side, 5 units a second.
    const Vector3 start(-15, 0, 8), end(15, 0, -1);
    int lastMetres = 1000;
    bool arrived = false;
    for (float t = 0.0f; t <= 1.0f && !arrived; t += 1.0f / 400.0f) {
        player.SetPosition(start + (end - start) * t);
        rt.Step();
        const float left = std::hypot(end.x - player.Position().x, end.z - player.Position().z);
        if (left <= keeper->arriveRadius) {
            arrived = true;
            break;
        }
        ASSERT_TRUE(marker->IsEnabled()) << "at " << left << " units to go";
        const int metres = std::stoi(marker->label);
        EXPECT_LE(metres, lastMetres);
        lastMetres = metres;
    }
    ASSERT_TRUE(arrived);
    // The last frame out and the first in, on each side of the radius.
    player.SetPosition(end + Vector3(keeper->arriveRadius + 0.05f, 0, 0));
    rt.Step();
    EXPECT_TRUE(marker->IsEnabled());
    player.SetPosition(end + Vector3(keeper->arriveRadius - 0.05f, 0, 0));
    rt.Step();
    EXPECT_FALSE(marker->IsEnabled());
    EXPECT_FALSE(area->ActiveSelf());
    keeper->GetGameObject().SetActive(false);
    player.SetPosition(start);
    rt.Step();
    EXPECT_FALSE(marker->IsEnabled());
    EXPECT_EQ(game::GuideKeeper::DistanceLabel(124.6f), "125 m");
}

TEST_F(GuideKept, BeingEnabledTurnsTheCameraDownTheRouteUnlessToldNot) {
    engine::Transform& player = rt.World().Find("Player")->GetTransform();
    auto* orbit = rt.World().CreateGameObject("FreeLook").AddComponent<engine::rig::FreeLookCamera>();
    orbit->SetFollow(&player);
    auto* cameras = rt.World().CreateGameObject("Cameras").AddComponent<AS::CameraManager>();
    cameras->MainCamera.emplace_back(orbit);
    for (const bool turn : {false, true}) {
        orbit->m_XAxis.Value = 90.0f;
        keeper->turnCamera = turn;
        keeper->GetGameObject().SetActive(true);
        // The route bends round the box: its first far corner lies ahead of the player, towards +x.
        ASSERT_FALSE(manager->corners.empty());
        const Vector3 way = manager->corners.back() - player.Position();
        const float bearing = std::atan2(way.x, way.z) * engine::math::k_Rad2Deg;
        if (turn)
            EXPECT_GT(std::cos((orbit->m_XAxis.Value - bearing) * engine::math::k_Deg2Rad), 0.7f);
        else
            EXPECT_FLOAT_EQ(orbit->m_XAxis.Value, 90.0f);
        keeper->GetGameObject().SetActive(false);
        rt.Step();
    }
}

TEST_F(GuidePath, MissingPlayerOrTargetIsLoggedAndBuildsNothing) {
    rt.World().Find("Player")->SetTag("Untagged");
    manager->FindPath();
    EXPECT_TRUE(log.Contains("No Player TAG Found"));
    rt.World().Find("Player")->SetTag("Player");
    // Destroyed at once, so the target is already gone when FindPath runs in the same frame.
    engine::DestroyImmediate(target->GetGameObject());
    manager->FindPath();
    EXPECT_TRUE(log.Contains("No Path Found"));
    // A failed request must leave no corners and must not block the next one.
    EXPECT_TRUE(manager->corners.empty());
    EXPECT_TRUE(manager->canFindPath);
}

// The shipped guides: each level's marker and arrival ring stand at the objective its guide
// path leads to, where the player is told they have arrived.
class ShippedGuides : public test::GameTest {};

TEST_F(ShippedGuides, MarkerAndArrivalRingStandAtTheObjectiveOfTheirLevelsPath) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    const std::pair<const char*, const char*> guides[] = {
        {"Activities/Level0/Arrival", "Activities/Level0"},
        {"Activities/Level5/Guide", "Activities/Level5"},
    };
    for (const auto& [keeperPath, levelPath] : guides) {
        SCOPED_TRACE(keeperPath);
        // Transform::Find reaches the levels' objects that are inactive until their level runs.
        engine::GameObject* activities = rt.World().Find("Activities");
        ASSERT_NE(activities, nullptr);
        const auto below = [&](std::string_view path) -> engine::GameObject* {
            engine::Transform* t = activities->GetTransform().Find(path.substr(path.find('/') + 1));
            return t ? &t->GetGameObject() : nullptr;
        };
        engine::GameObject* keeperObject = below(keeperPath);
        engine::GameObject* level = below(levelPath);
        ASSERT_TRUE(keeperObject && level);
        auto* keeper = keeperObject->GetComponent<game::GuideKeeper>();
        // The level's one path target: what its guide path leads to once the level runs.
        const std::vector<game::PathTarget*> targets = level->GetComponentsInChildren<game::PathTarget>(true);
        ASSERT_TRUE(keeper && targets.size() == 1);
        const Vector3 objective = targets.front()->GetTransform().Position();
        const auto across = [&](const Vector3& p) {
            return std::hypot(p.x - objective.x, p.z - objective.z);
        };
        ASSERT_TRUE(keeper->marker && keeper->arrivalArea);
        EXPECT_LE(across(keeper->marker->GetTransform().Position()), keeper->arriveRadius);
        EXPECT_LE(across(keeper->arrivalArea->GetTransform().Position()), keeper->arriveRadius);
    }
}

} // namespace
