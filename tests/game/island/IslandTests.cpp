// The generated island: its terrain, what stands on it and the environment scene that holds it.
#include "GameRuntime.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/island/AccessibleVolumes.h"
#include "game/island/IslandDecor.h"
#include "game/island/IslandGenerator.h"
#include "game/island/IslandTerrain.h"
#include "game/island/IslandTypes.h"
#include "game/island/IslandWater.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

using engine::math::Vector2;
using engine::math::Vector3;

namespace {

constexpr int k_Ground = 8, k_Water = 4, k_Volumes = 10, k_Props = 12;

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// --- The height field ------------------------------------------------------------------------------

TEST(IslandField, TheSameSeedGivesTheSameHeightsAndAnotherSeedOthers) {
    game::IslandSettings settings;
    const auto start = std::chrono::steady_clock::now();
    const game::IslandField a(settings);
    std::printf("[ measure ] island field %d x %d generated in %.1f ms\n", a.Columns(), a.Rows(),
                MillisecondsSince(start));
    const game::IslandField b(settings);
    EXPECT_EQ(a.Heights(), b.Heights());
    EXPECT_EQ(a.VillageCenter(), b.VillageCenter());
    EXPECT_EQ(a.LakeCenter(), b.LakeCenter());
    settings.seed += 1;
    const game::IslandField c(settings);
    EXPECT_NE(a.Heights(), c.Heights());
}

/// Every seed must give an island ringed by sea, with a closed lake above the sea and a flat
/// village whose harbour side is water.
class IslandShape : public ::testing::TestWithParam<uint32_t> {};

TEST_P(IslandShape, IsRingedBySeaWithAFlatVillageByTheHarbourAndAClosedLake) {
    game::IslandSettings settings;
    settings.seed = GetParam();
    const game::IslandField f(settings);
    const float sea = settings.seaLevel;

    for (int i = 0; i < f.Columns(); ++i)
        for (auto [x, z] :
             {std::pair{i, 0}, std::pair{i, f.Rows() - 1}, std::pair{0, i}, std::pair{f.Columns() - 1, i}})
            ASSERT_LT(f.HeightAt(x, z), sea - 5.0f) << "border sample " << x << "," << z;
    EXPECT_GT(f.MaxHeight(), sea + 0.6f * settings.heightScale);
    EXPECT_TRUE(f.IsDry(f.PeakCenter().x, f.PeakCenter().y));

    // The village: flat and dry up to its quay, sea a few metres beyond it.
    const Vector2 c = f.VillageCenter(), dir = f.HarbourDirection();
    const Vector2 across(dir.y, -dir.x);
    for (float along = -0.9f * f.VillageRadius(); along < f.QuayDistance() - 1.0f; along += 3.0f)
        for (float side = -0.9f * f.VillageRadius(); side <= 0.9f * f.VillageRadius(); side += 3.0f) {
            const Vector2 p = c + dir * along + across * side;
            if (!f.InVillage(p.x, p.y, -12.0f)) // the last cell blends into the hills
                continue;
            ASSERT_NEAR(f.Height(p.x, p.y), f.VillageHeight(), 1e-3f) << "at " << along << " / " << side;
        }
    EXPECT_GT(f.VillageHeight(), sea + 1.0f);
    for (float side : {-30.0f, 0.0f, 30.0f}) {
        const Vector2 offQuay = c + dir * (f.QuayDistance() + 6.0f) + across * side;
        EXPECT_LT(f.Height(offQuay.x, offQuay.y), sea - 2.0f) << side;
    }
    const Vector3 start = f.PlayerStart();
    EXPECT_TRUE(f.InVillage(start.x, start.z));
    EXPECT_FLOAT_EQ(start.y, f.VillageHeight());

    // The lake: its middle under its level, its level above the sea, its rim all round above it.
    ASSERT_TRUE(f.HasLake());
    const Vector2 l = f.LakeCenter();
    EXPECT_GT(f.LakeLevel(), sea + 5.0f);
    EXPECT_LT(f.Height(l.x, l.y), f.LakeLevel() - 3.0f);
    EXPECT_EQ(f.WaterLevel(l.x, l.y), f.LakeLevel());
    for (int k = 0; k < 64; ++k) {
        const float a = 2.0f * engine::math::k_Pi * static_cast<float>(k) / 64.0f;
        for (float r : {0.8f, 1.0f, 1.2f}) {
            const Vector2 p = l + Vector2(std::cos(a), std::sin(a)) * (r * f.LakeRadius());
            ASSERT_GT(f.Height(p.x, p.y), f.LakeLevel())
                << "the lake spills at angle " << k << " radius " << r;
        }
    }
    EXPECT_FALSE(f.InVillage(l.x, l.y, 1.3f * f.LakeRadius()));
}

INSTANTIATE_TEST_SUITE_P(Seeds, IslandShape, ::testing::Values(20240611u, 1u, 7u, 4242u, 99991u));

// --- The island in a world ---------------------------------------------------------------------------

/// A world with physics and an island built by code, moved off the origin so world and island
/// coordinates differ.
class IslandWorld : public ::testing::Test {
protected:
    IslandWorld() {
        engine::GameObject& go = world.CreateGameObject("Island");
        go.GetTransform().SetPosition(k_Offset);
        terrain = go.AddComponent<game::IslandTerrain>();
        physics.SyncTransforms();
    }
    /// A component of type T on a new object, wired to the island before it is created (as a
    /// scene file wires it).
    template <class T> T& Add(const char* name) {
        engine::GameObject& go = world.CreateGameObject(name);
        go.SetActive(false);
        T* c = go.AddComponent<T>();
        c->island = terrain;
        go.SetActive(true);
        return *c;
    }
    static constexpr Vector3 k_Offset{120.0f, -3.0f, -75.0f};
    engine::io::LogCapture log;
    engine::World world;
    engine::physics::PhysicsWorld physics;
    game::IslandTerrain* terrain = nullptr;
};

TEST_F(IslandWorld, SampleHeightAndNormalMatchARayDownOntoTheTerrainCollider) {
    ASSERT_EQ(terrain->GetGameObject().Layer(), k_Ground);
    const game::IslandField& f = terrain->Field();
    // Points spread over land and sea, both triangles of many cells, and a grid line.
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const float u = std::fmod(0.618034f * static_cast<float>(i), 1.0f) - 0.5f;
        const float v = std::fmod(0.414214f * static_cast<float>(i) + 0.13f, 1.0f) - 0.5f;
        float x = k_Offset.x + u * 0.98f * f.Settings().size.x;
        const float z = k_Offset.z + v * 0.98f * f.Settings().size.y;
        if (i == 0)
            x = k_Offset.x + f.Origin().x + 10.0f * f.CellSize().x;
        const auto hit =
            physics.Raycast(Vector3(x, 1000.0f, z), Vector3(0.0f, -1.0f, 0.0f), 2000.0f, 1u << k_Ground);
        ASSERT_TRUE(hit.has_value()) << "no ground at " << x << ", " << z;
        EXPECT_NEAR(hit->point.y, terrain->SampleHeight(x, z), 0.03f) << "at " << x << ", " << z;
        EXPECT_GT(engine::math::Dot(hit->normal, terrain->Normal(x, z)), 0.999f) << "at " << x << ", " << z;
        ++hits;
    }
    EXPECT_EQ(hits, 400);
}

TEST_F(IslandWorld, WalkableTrianglesLieOnTheSurfaceAboveTheWater) {
    const game::IslandSurface surface = terrain->Triangles();
    ASSERT_FALSE(surface.indices.empty());
    ASSERT_EQ(surface.indices.size() % 3, 0u);
    size_t dryArea = 0;
    for (size_t t = 0; t < surface.indices.size(); t += 3) {
        const Vector3& a = surface.vertices[static_cast<size_t>(surface.indices[t])];
        const Vector3& b = surface.vertices[static_cast<size_t>(surface.indices[t + 1])];
        const Vector3& c = surface.vertices[static_cast<size_t>(surface.indices[t + 2])];
        const Vector3 mid = (a + b + c) / 3.0f;
        ASSERT_NEAR(mid.y, terrain->SampleHeight(mid.x, mid.z), 0.01f);
        ASSERT_GT(engine::math::Cross(b - a, c - a).y, 0.0f) << "faces down";
        ASSERT_GT(std::max({a.y, b.y, c.y}), terrain->WaterLevel(mid.x, mid.z));
        ++dryArea;
    }
    // The open sea and the lake's middle are left out.
    const game::IslandField& f = terrain->Field();
    const size_t all = static_cast<size_t>((f.Columns() - 1) * (f.Rows() - 1) * 2);
    EXPECT_LT(dryArea, all * 3 / 4);
    EXPECT_GT(dryArea, all / 4);
}

TEST_F(IslandWorld, TreesAndRocksKeepOutOfTheWaterAndTheVillageAndHousesStandOnItsFlatGround) {
    auto& village = Add<game::IslandVillage>("Village");
    auto& forest = Add<game::IslandForest>("Forest");
    auto& rocks = Add<game::IslandRocks>("Rocks");
    const game::IslandField& f = terrain->Field();
    auto local = [&](const Vector3& p) { return p - k_Offset; };

    ASSERT_EQ(static_cast<int>(forest.TreePositions().size()), forest.treeCount);
    for (const Vector3& tree : forest.TreePositions()) {
        const Vector3 p = local(tree);
        ASSERT_GT(tree.y, terrain->WaterLevel(tree.x, tree.z) + 1.0f)
            << "tree in water at " << p.x << ", " << p.z;
        ASSERT_FALSE(f.InVillage(p.x, p.z, 5.0f)) << "tree in the village at " << p.x << ", " << p.z;
        ASSERT_GT(terrain->Normal(tree.x, tree.z).y, 0.8f) << "tree on a cliff at " << p.x << ", " << p.z;
        ASSERT_NEAR(tree.y, terrain->SampleHeight(tree.x, tree.z), 1e-3f);
    }
    ASSERT_FALSE(rocks.Rocks().empty());
    for (const auto& rock : rocks.Rocks()) {
        const Vector3 p = local(rock.position);
        ASSERT_FALSE(f.InVillage(p.x, p.z, 5.0f)) << "rock in the village at " << p.x << ", " << p.z;
    }

    ASSERT_EQ(static_cast<int>(village.Houses().size()), village.houseCount);
    const auto& houses = village.Houses();
    for (size_t i = 0; i < houses.size(); ++i) {
        const Vector3 p = local(houses[i].position);
        EXPECT_TRUE(f.InVillage(p.x, p.z)) << "house " << i;
        EXPECT_FLOAT_EQ(p.y, f.VillageHeight()) << "house " << i;
        for (size_t j = 0; j < i; ++j) {
            const float apart = engine::math::Distance(houses[i].position, houses[j].position);
            const float reach = 0.5f * (glm::length(Vector2(houses[i].size.x, houses[i].size.z)) +
                                        glm::length(Vector2(houses[j].size.x, houses[j].size.z)));
            EXPECT_GT(apart, 0.75f * reach) << "houses " << i << " and " << j << " overlap";
        }
    }
    // Houses block the way on the props layer; the quay and the pier are walkable ground.
    const Vector3 door = houses.front().position + Vector3(0.0f, 1.0f, 0.0f);
    physics.SyncTransforms();
    EXPECT_FALSE(physics.OverlapSphere(door, 0.5f, 1u << k_Props).empty());
    const engine::GameObject* pier = world.Find("Village/Pier");
    ASSERT_NE(pier, nullptr);
    EXPECT_EQ(pier->Layer(), k_Ground);
}

TEST_F(IslandWorld, AnotherLoadOfTheSameIslandPlacesTheSameTreesRocksAndMeshesAndOtherSettingsPlantAnew) {
    auto& forest = Add<game::IslandForest>("Forest");
    auto& rocks = Add<game::IslandRocks>("Rocks");
    // A second island where the first stands, planted by objects of the same settings: what a
    // reload of the scene builds.
    auto islandAt = [&](const char* name, const Vector3& at) {
        engine::GameObject& go = world.CreateGameObject(name);
        go.GetTransform().SetPosition(at);
        return go.AddComponent<game::IslandTerrain>();
    };
    auto plant = [&](game::IslandTerrain* on, const char* name, int trees) {
        engine::GameObject& go = world.CreateGameObject(name);
        go.SetActive(false);
        auto* f = go.AddComponent<game::IslandForest>();
        f->island = on;
        f->treeCount = trees;
        auto* r = go.AddComponent<game::IslandRocks>();
        r->island = on;
        go.SetActive(true);
        return std::pair{f, r};
    };
    auto blockers = [](const game::IslandRocks& r) {
        std::vector<Vector3> at;
        for (const engine::Transform* child : r.GetTransform().Children())
            if (child->GetGameObject().GetComponent<engine::BoxCollider>())
                at.push_back(child->Position());
        return at;
    };
    game::IslandTerrain* again = islandAt("Again", k_Offset);
    const auto [forest2, rocks2] = plant(again, "Planting", forest.treeCount);
    EXPECT_EQ(forest2->TreePositions(), forest.TreePositions());
    EXPECT_EQ(forest2->TriangleCount(), forest.TriangleCount());
    ASSERT_EQ(rocks2->Rocks().size(), rocks.Rocks().size());
    for (size_t i = 0; i < rocks.Rocks().size(); ++i)
        EXPECT_EQ(rocks2->Rocks()[i].position, rocks.Rocks()[i].position) << "rock " << i;
    EXPECT_EQ(rocks2->TriangleCount(), rocks.TriangleCount());
    ASSERT_FALSE(blockers(rocks).empty());
    EXPECT_EQ(blockers(*rocks2), blockers(rocks));
    // Every chunk, with what stands on it merged in, draws the very same meshes at every level.
    const game::IslandField& f = terrain->Field();
    int chunks = 0;
    for (float u = -0.4375f; u < 0.5f; u += 0.125f)
        for (float v = -0.4375f; v < 0.5f; v += 0.125f) {
            const float x = k_Offset.x + u * f.Settings().size.x, z = k_Offset.z + v * f.Settings().size.y;
            const engine::render::MeshRenderer* first = terrain->ChunkAt(x, z);
            const engine::render::MeshRenderer* second = again->ChunkAt(x, z);
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->GetMesh(), first->GetMesh()) << "chunk at " << x << ", " << z;
            ASSERT_EQ(second->Lods().size(), first->Lods().size());
            for (size_t i = 0; i < first->Lods().size(); ++i)
                EXPECT_EQ(second->Lods()[i].mesh, first->Lods()[i].mesh);
            ++chunks;
        }
    EXPECT_EQ(chunks, 64);

    // Fewer trees plant a forest of their own; an island moved elsewhere carries its trees with it.
    const auto [fewer, fewerRocks] = plant(islandAt("Fewer", k_Offset), "Sparse", forest.treeCount / 2);
    EXPECT_EQ(static_cast<int>(fewer->TreePositions().size()), forest.treeCount / 2);
    const Vector3 moved(40.0f, 2.0f, 30.0f);
    const auto [shifted, shiftedRocks] =
        plant(islandAt("Moved", k_Offset + moved), "Shifted", forest.treeCount);
    ASSERT_EQ(shifted->TreePositions().size(), forest.TreePositions().size());
    for (size_t i = 0; i < forest.TreePositions().size(); i += 97)
        EXPECT_LT(engine::math::Distance(shifted->TreePositions()[i], forest.TreePositions()[i] + moved),
                  1e-3f);
    ASSERT_EQ(shiftedRocks->Rocks().size(), rocks.Rocks().size());
    EXPECT_LT(engine::math::Distance(shiftedRocks->Rocks()[0].position, rocks.Rocks()[0].position + moved),
              1e-3f);
}

// A merge of props into the ground is kept for the next load of the same island, and goes once
// its props are planted anew for another: a run of islands that differ does not pile up meshes.
TEST_F(IslandWorld, PlantingAnotherIslandLetsGoOfTheMeshesKeptForTheLastOne) {
    auto plant = [&](const char* name, int trees, int rocks) {
        engine::GameObject& go = world.CreateGameObject(name);
        go.GetTransform().SetPosition(k_Offset);
        auto* island = go.AddComponent<game::IslandTerrain>();
        engine::GameObject& planting = world.CreateGameObject(std::string(name) + "Planting");
        planting.SetActive(false);
        auto* forest = planting.AddComponent<game::IslandForest>();
        forest->island = island;
        forest->treeCount = trees;
        auto* strewn = planting.AddComponent<game::IslandRocks>();
        strewn->island = island;
        strewn->rockCount = rocks;
        planting.SetActive(true);
        return std::pair{&go, &planting};
    };
    // Two islands taking turns, as the title screen's and a level's do when no bake is read: each
    // load's merged ground is kept while it may be loaded again, and the older ones go.
    std::vector<std::weak_ptr<const engine::render::Mesh>> merged;
    for (int load = 0; load < 6; ++load) {
        const bool dense = load % 2 == 0;
        const auto [island, planting] = plant(dense ? "Dense" : "Sparse", dense ? 400 : 200, dense ? 60 : 30);
        auto* terrainHere = island->GetComponent<game::IslandTerrain>();
        const game::IslandField& f = terrainHere->Field();
        const engine::render::MeshRenderer* chunk = terrainHere->ChunkAt(
            k_Offset.x + 0.0625f * f.Settings().size.x, k_Offset.z + 0.0625f * f.Settings().size.y);
        ASSERT_NE(chunk, nullptr);
        merged.push_back(chunk->GetMesh());
        world.DestroyImmediate(*planting);
        world.DestroyImmediate(*island);
    }
    ASSERT_FALSE(merged.back().expired()) << "kept for a reload of the same island";
    for (size_t load = 0; load + 2 < merged.size(); ++load)
        EXPECT_TRUE(merged[load].expired()) << "the merged ground of load " << load << " is still held";
}

TEST_F(IslandWorld, TheAccessibleVolumesHoldThePlayerStartTheVillageAndTheSkyAboveButNotTheOpenSea) {
    auto& volumes = Add<game::AccessibleVolumes>("AccessibleVolumes");
    const game::IslandField& f = terrain->Field();
    ASSERT_EQ(static_cast<int>(volumes.Volumes().size()), volumes.strips);
    for (const auto& v : volumes.Volumes()) {
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->IsTrigger());
        EXPECT_EQ(v->GetGameObject().Layer(), k_Volumes);
    }
    const Vector3 start = terrain->PlayerStart();
    const Vector3 square = terrain->ToWorld(f.VillageCenter(), f.VillageHeight());
    const Vector3 peak = terrain->ToWorld(f.PeakCenter(), f.MaxHeight());
    const Vector3 up(0.0f, 1.0f, 0.0f);
    for (const Vector3& inside : {start + up, square + up, square + up * 300.0f, peak + up * 50.0f,
                                  terrain->ToWorld(f.QuayPoint()) + Vector3(0.0f, -5.0f, 0.0f)})
        EXPECT_TRUE(volumes.Contains(inside)) << inside.x << ", " << inside.y << ", " << inside.z;
    for (const Vector3& outside :
         {square + up * (volumes.ceiling + 10.0f), terrain->ToWorld(Vector3(990.0f, 50.0f, 990.0f)),
          terrain->ToWorld(Vector3(f.DryMax().x + volumes.margin + 20.0f, 50.0f, 0.0f))})
        EXPECT_FALSE(volumes.Contains(outside)) << outside.x << ", " << outside.y << ", " << outside.z;

    // The physics world sees them as triggers on their layer, where a guard's queries look.
    physics.SyncTransforms();
    EXPECT_FALSE(physics.OverlapSphere(start + up, 0.5f, 1u << k_Volumes).empty());
}

// --- The environment scene ------------------------------------------------------------------------

// Light and fog are worked out at the corners of faces: a sea face reaching from the shore to the
// horizon would show the horizon's fog at the shore, so near the island no edge may be long.
// The sea leaves out faces the ground covers from above; wherever the ground dips to the water or
// below it, at every level of detail, the sea is still there.
TEST_F(IslandWorld, TheSeaCoversAllWetGroundAndLeavesOutFacesUnderDryLand) {
    auto& sea = Add<game::IslandWater>("Sea");
    sea.body = game::WaterBody::Sea;
    sea.extent = 16000.0f;
    const engine::GameObject* surface = world.Find("Sea/Surface");
    ASSERT_NE(surface, nullptr);
    const auto mesh = surface->GetComponent<engine::render::MeshRenderer>()->GetMesh();
    ASSERT_NE(mesh, nullptr);
    const auto& v = mesh->Vertices();
    const auto& index = mesh->Indices();
    const Vector3 centre = sea.GetTransform().Position();
    // Is world (x, z) under a face of the sea?
    const auto covered = [&](float x, float z) {
        const Vector2 p(x - centre.x, z - centre.z);
        for (size_t i = 0; i + 2 < index.size(); i += 3) {
            const Vector2 a(v[index[i]].position.x, v[index[i]].position.z);
            const Vector2 b(v[index[i + 1]].position.x, v[index[i + 1]].position.z);
            const Vector2 c(v[index[i + 2]].position.x, v[index[i + 2]].position.z);
            const auto side = [](Vector2 o, Vector2 d, Vector2 q) {
                return (d.x - o.x) * (q.y - o.y) - (d.y - o.y) * (q.x - o.x);
            };
            const float s0 = side(a, b, p), s1 = side(b, c, p), s2 = side(c, a, p);
            if ((s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) || (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f))
                return true;
        }
        return false;
    };
    const game::IslandField& f = terrain->Field();
    const Vector3 origin = terrain->ToWorld(f.SamplePosition(0, 0));
    const Vector2 cell = f.CellSize();
    const float level = centre.y;
    // On the coarsest level the ground's faces join every fourth sample: each sample's lowest
    // neighbour within five samples (one to spare) stands for the lowest any level draws near it.
    size_t wet = 0, dropped = 0;
    for (int z = 0; z < f.Rows(); ++z)
        for (int x = 0; x < f.Columns(); ++x) {
            float lowest = INFINITY;
            for (int dz = -5; dz <= 5; ++dz)
                for (int dx = -5; dx <= 5; ++dx)
                    if (x + dx >= 0 && z + dz >= 0 && x + dx < f.Columns() && z + dz < f.Rows())
                        lowest = std::min(lowest, terrain->ToWorld(f.SamplePosition(x + dx, z + dz)).y);
            const float wx = origin.x + static_cast<float>(x) * cell.x,
                        wz = origin.z + static_cast<float>(z) * cell.y;
            if (lowest <= level) {
                ++wet;
                ASSERT_TRUE(covered(wx, wz)) << "no sea over wet ground at " << wx << ", " << wz;
            } else if (!covered(wx, wz)) {
                ++dropped;
            }
        }
    EXPECT_GT(wet, 0u);
    // Where the ground stands above the water for further round than a sea face reaches (its box
    // across, 200 m by a 76th of its ring, and five samples more), no face is left.
    const int deep = static_cast<int>(std::ceil(260.0f / std::min(cell.x, cell.y)));
    size_t deepDry = 0;
    for (int z = deep; z + deep < f.Rows(); z += 8)
        for (int x = deep; x + deep < f.Columns(); x += 8) {
            bool dry = true;
            for (int dz = -deep; dz <= deep && dry; ++dz)
                for (int dx = -deep; dx <= deep && dry; ++dx)
                    dry = terrain->ToWorld(f.SamplePosition(x + dx, z + dz)).y > level;
            if (!dry)
                continue;
            ++deepDry;
            const float wx = origin.x + static_cast<float>(x) * cell.x,
                        wz = origin.z + static_cast<float>(z) * cell.y;
            EXPECT_FALSE(covered(wx, wz)) << "sea under dry ground at " << wx << ", " << wz;
        }
    EXPECT_GT(deepDry, 0u);
    // The dry heart of the island carries no water.
    const Vector3 peak = terrain->ToWorld(f.PeakCenter(), f.MaxHeight());
    EXPECT_FALSE(covered(peak.x, peak.z));
    EXPECT_GT(dropped, wet / 10) << wet << " wet samples";
    // Past the height field's edge the sea is whole.
    for (const float far : {1100.0f, 3000.0f})
        EXPECT_TRUE(covered(centre.x + far, centre.z) && covered(centre.x, centre.z - far)) << far;
}

TEST_F(IslandWorld, TheSeaAndItsFloorNearTheIslandAreCutIntoSmallCells) {
    auto& sea = Add<game::IslandWater>("Sea");
    sea.body = game::WaterBody::Sea;
    sea.extent = 16000.0f;
    for (const char* part : {"Sea/Surface", "Sea/Seabed"}) {
        const engine::GameObject* go = world.Find(part);
        ASSERT_NE(go, nullptr) << part;
        const auto mesh = go->GetComponent<engine::render::MeshRenderer>()->GetMesh();
        ASSERT_NE(mesh, nullptr);
        const auto& v = mesh->Vertices();
        const auto& index = mesh->Indices();
        size_t near = 0;
        for (size_t i = 0; i + 2 < index.size(); i += 3) {
            const Vector3 a = v[index[i]].position, b = v[index[i + 1]].position,
                          c = v[index[i + 2]].position;
            const auto flat = [](const Vector3& p) { return std::hypot(p.x, p.z); };
            if (std::min({flat(a), flat(b), flat(c)}) > 2000.0f)
                continue;
            ++near;
            const float longest = std::max(
                {engine::math::Distance(a, b), engine::math::Distance(b, c), engine::math::Distance(c, a)});
            ASSERT_LT(longest, 300.0f) << part << " face " << i / 3;
        }
        EXPECT_GT(near, 0u) << part;
    }
}

TEST(EnvironmentScene, LoadsWithoutErrorsAndPutsThePlayerStartOnTheVillageStreet) {
    engine::io::LogCapture log;
    test::GameRuntime rt{VELMORA_CONTENT};
    game::RegisterIslandTypes();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Environment"));
    const double loadMs = MillisecondsSince(start);
    rt.Step(3);
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, engine::io::LogLevel::Error) << line.text;

    engine::World& world = rt.World();
    for (const char* name : {"Island", "Sea", "Lake", "Village", "Forest", "Rocks", "AccessibleVolumes",
                             "Sun", "Sky", "PlayerStart"})
        EXPECT_NE(world.Find(name), nullptr) << name;
    auto* island = world.Find("Island")->GetComponent<game::IslandTerrain>();
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(world.Find("Island")->Layer(), k_Ground);
    EXPECT_EQ(world.Find("Sea")->Layer(), k_Water);
    EXPECT_EQ(world.Find("Lake")->Layer(), k_Water);
    EXPECT_NE(world.Find("Lake/Surface"), nullptr);
    EXPECT_NEAR(world.Find("Lake")->GetComponent<game::IslandWater>()->Level(), island->Field().LakeLevel(),
                1e-3f);

    // The marker is written into the scene for this seed: it must still be where the street is.
    const Vector3 marker = world.Find("PlayerStart")->GetTransform().Position();
    const Vector3 expected = island->PlayerStart();
    EXPECT_NEAR(marker.x, expected.x, 0.5f);
    EXPECT_NEAR(marker.z, expected.z, 0.5f);
    EXPECT_NEAR(marker.y, island->SampleHeight(marker.x, marker.z), 0.05f);
    EXPECT_TRUE(island->Field().InVillage(marker.x, marker.z));
    auto* volumes = world.Find("AccessibleVolumes")->GetComponent<game::AccessibleVolumes>();
    EXPECT_TRUE(volumes->Contains(marker + Vector3(0.0f, 1.0f, 0.0f)));

    size_t renderers = 0, triangles = 0;
    for (const auto* r : engine::render::MeshRenderer::Enabled())
        if (&r->GetGameObject().GetWorld() == &world) {
            ++renderers;
            triangles += r->GetMesh() ? r->GetMesh()->TriangleCount() : 0;
        }
    // Chunks, not objects: the island's ground and trees come in about a hundred baked pieces.
    EXPECT_LT(renderers, 160u);
    std::printf(
        "[ measure ] Environment scene loaded in %.1f ms: %zu renderers, %zu triangles, %zu colliders\n",
        loadMs, renderers, triangles, rt->GetPhysics().ColliderCount());
}

} // namespace
