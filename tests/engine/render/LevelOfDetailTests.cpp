#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Vector3;

namespace {

/// How a four-part figure merges: a torso (0) with an arm (1) and a hand (2) hanging off it along
/// +X and a tail (3) along -X, each a box of its own size; merging levels from 10 m and 30 m.
struct Merging {
    const char* name;
    std::vector<int> groups[4]; ///< FigurePart::groups of each part
    bool handInWhole;
    bool handOwnMaterial;
    size_t wholePart;
    float whole;
    /// Pieces drawn well inside each level (every part within 2.5 m of the distance).
    std::vector<std::pair<float, size_t>> pieces;
};

struct Figure {
    engine::World world;
    std::vector<FigurePart> parts;
    std::vector<MeshPtr> full, simple;

    explicit Figure(const Merging& setup) {
        const float sizes[] = {1.0f, 0.6f, 0.3f, 0.6f};
        const float offsets[] = {0.0f, 1.2f, 0.6f, -1.2f};
        const int parents[] = {-1, 0, 1, 0};
        for (size_t i = 0; i < 4; ++i) {
            auto& go = world.CreateGameObject("Part" + std::to_string(i));
            if (parents[i] >= 0)
                go.GetTransform().SetParent(&parts[static_cast<size_t>(parents[i])].renderer->GetTransform(),
                                            false);
            go.GetTransform().SetLocalPosition(Vector3(offsets[i], 0.0f, 0.0f));
            auto* r = go.AddComponent<MeshRenderer>();
            full.push_back(meshes::Box(Vector3(sizes[i]), Shading::Flat));
            simple.push_back(meshes::Box(Vector3(sizes[i] * 0.9f), Shading::Flat));
            r->SetMesh(full.back());
            if (i == 2 && setup.handOwnMaterial)
                r->SetSharedMaterial(
                    SharedMaterialFor(engine::math::Color::k_Red, engine::math::Color::k_Black, false));
            parts.push_back({r, {simple.back()}, setup.groups[i], i != 2 || setup.handInWhole});
        }
        FigureLevels levels;
        levels.simpler = {5.0f};
        levels.grouped = {10.0f, 30.0f};
        levels.whole = setup.whole;
        SetFigureLods(parts, setup.wholePart, levels);
    }

    /// What part `i` draws seen from `eye`, picked the way the renderer picks it.
    MeshPtr Drawn(size_t i, const Vector3& eye) const {
        const Bounds box = parts[i].renderer->WorldBounds();
        const Vector3 outside = glm::max(glm::abs(eye - box.center) - box.extents, Vector3(0.0f));
        return parts[i].renderer->MeshAt(engine::math::Magnitude(outside));
    }
    Bounds InWorld(size_t i, const MeshPtr& mesh) const {
        return mesh->GetBounds().Transformed(parts[i].renderer->GetTransform().LocalToWorldMatrix());
    }
};

bool Inside(const Bounds& inner, const Bounds& outer) {
    const float e = 1e-4f;
    return glm::all(glm::greaterThanEqual(inner.Min(), outer.Min() - e)) &&
           glm::all(glm::lessThanEqual(inner.Max(), outer.Max() + e));
}

TEST(FigureLods, NearPartsDrawInFullFarOnesMergeAndNoPartIsEverMissing) {
    const Merging setups[] = {
        // The hand joins the arm, then both the torso, which draws the whole from 50 m.
        {"nested",
         {{}, {-1, 0}, {1, 1}, {}},
         true,
         false,
         0,
         50.0f,
         {{1.5f, 4}, {20.0f, 3}, {40.0f, 2}, {65.0f, 1}}},
        // The arm draws the whole just after it has joined the torso.
        {"whole part merged before",
         {{}, {-1, 0}, {1, 1}, {}},
         true,
         false,
         1,
         32.0f,
         {{1.5f, 4}, {20.0f, 3}, {65.0f, 1}}},
        // A hand kept out of the whole, in a group whose leader joins it, goes with its leader.
        {"left out with its leader",
         {{}, {}, {1, 1}, {}},
         false,
         false,
         0,
         50.0f,
         {{1.5f, 4}, {20.0f, 3}, {65.0f, 1}}},
        // A hand of another material never merges.
        {"own material",
         {{}, {-1, 0}, {1, 1}, {}},
         true,
         true,
         0,
         50.0f,
         {{1.5f, 4}, {20.0f, 4}, {40.0f, 3}, {65.0f, 2}}},
    };
    for (const Merging& setup : setups) {
        Figure f(setup);
        // Walking away on either side: from the hand's side the hand is nearest, from the tail's
        // side farthest, so parts reach each level at different camera positions.
        for (float side : {1.0f, -1.0f})
            for (float d = 0.8f; d < 66.0f; d += 0.1f) {
                const Vector3 eye(1.0f + side * d, 0.2f, 0.3f);
                const std::string where = std::string(setup.name) + " at " + std::to_string(side * d);
                std::vector<MeshPtr> drawn;
                for (size_t i = 0; i < f.parts.size(); ++i)
                    drawn.push_back(f.Drawn(i, eye));
                if (d < 2.0f)
                    for (size_t i = 0; i < f.parts.size(); ++i)
                        EXPECT_EQ(drawn[i], f.full[i]) << "part " << i << ", " << where;
                // Each part is drawn by itself or inside a mesh another part draws.
                for (size_t j = 0; j < f.parts.size(); ++j) {
                    bool covered = drawn[j] != nullptr;
                    for (size_t i = 0; i < f.parts.size() && !covered; ++i)
                        covered = drawn[i] && Inside(f.InWorld(j, f.simple[j]), f.InWorld(i, drawn[i]));
                    EXPECT_TRUE(covered) << "part " << j << " missing, " << where;
                }
                size_t pieces = 0;
                for (const MeshPtr& m : drawn)
                    pieces += m != nullptr;
                for (auto [at, expected] : setup.pieces)
                    if (std::fabs(d - at) < 0.05f)
                        EXPECT_EQ(pieces, expected) << where;
            }
    }
}

TEST(GeneratedShapeLods, RoundShapesDrawFewerFacetsFromDistancesScaledByTheirWorldSize) {
    // A sphere of radius 0.5 is 0.866 m in world size (half its box's diagonal) at scale 1.
    const float size = 0.866f;
    struct Case {
        MeshShape shape;
        float scale;
        float distance;
        int level; // 0: the full mesh, 1 and 2: the simpler ones, -1: no levels at all
    } cases[] = {
        {MeshShape::Sphere, 1.0f, 2.0f, 0},
        {MeshShape::Sphere, 1.0f, MeshRenderer::k_CoarseShapeDistance * size - 0.5f, 0},
        {MeshShape::Sphere, 1.0f, MeshRenderer::k_CoarseShapeDistance * size + 0.5f, 1},
        {MeshShape::Sphere, 1.0f, MeshRenderer::k_FarShapeDistance * size + 0.5f, 2},
        {MeshShape::Sphere, 4.0f, MeshRenderer::k_CoarseShapeDistance * size + 0.5f, 0},
        {MeshShape::Sphere, 4.0f, MeshRenderer::k_CoarseShapeDistance * size * 4.0f + 2.0f, 1},
        {MeshShape::Box, 1.0f, 500.0f, -1},
    };
    for (const Case& c : cases) {
        engine::World world;
        auto& go = world.CreateGameObject("Shape");
        go.GetTransform().SetLocalScale(Vector3(c.scale));
        auto* r = go.AddComponent<MeshRenderer>();
        r->shape = c.shape;
        const MeshPtr full = r->GetMesh();
        const MeshPtr drawn = r->MeshAt(c.distance);
        const std::string what = "scale " + std::to_string(c.scale) + " at " + std::to_string(c.distance);
        if (c.level < 0) {
            EXPECT_TRUE(r->Lods().empty()) << what;
            continue;
        }
        ASSERT_EQ(r->Lods().size(), 2u) << what;
        const MeshPtr expected = c.level == 0 ? full : r->Lods()[static_cast<size_t>(c.level - 1)].mesh;
        EXPECT_EQ(drawn, expected) << what;
        if (c.level > 0)
            EXPECT_LT(drawn->TriangleCount(), full->TriangleCount()) << what;
    }
    // A mesh set by code keeps only the levels code gives it, also after drawing a generated one.
    engine::World world;
    auto* r = world.CreateGameObject("Coded").AddComponent<MeshRenderer>();
    r->shape = MeshShape::Sphere;
    ASSERT_FALSE(r->Lods().empty());
    r->SetMesh(meshes::Sphere());
    EXPECT_TRUE(r->Lods().empty());
}

TEST(MergeInto, BothDrawTheirOwnLevelAtEveryDistanceInOneMesh) {
    engine::World world;
    auto* target = world.CreateGameObject("Ground").AddComponent<MeshRenderer>();
    const MeshPtr ground = meshes::Box(), groundFar = meshes::Plane();
    const MeshPtr tree = meshes::Sphere(0.5f, 8, 4), treeFar = meshes::Cone(0.5f, 1.0f, 5);
    target->SetMesh(ground);
    target->SetLods({{300.0f, groundFar}});
    MergeInto(*target, engine::math::TRS(Vector3(10.0f, 0.0f, 0.0f), engine::math::k_Identity, Vector3(1.0f)),
              tree, {{200.0f, treeFar}, {1000.0f, nullptr}});
    struct Case {
        float distance;
        size_t triangles;
    } cases[] = {{0.0f, ground->TriangleCount() + tree->TriangleCount()},
                 {250.0f, ground->TriangleCount() + treeFar->TriangleCount()},
                 {500.0f, groundFar->TriangleCount() + treeFar->TriangleCount()},
                 {1500.0f, groundFar->TriangleCount()}};
    for (const Case& c : cases)
        EXPECT_EQ(target->MeshAt(c.distance)->TriangleCount(), c.triangles) << "at " << c.distance;
    // The added mesh stands where it was put, so the box culling and levels go by covers it.
    EXPECT_NEAR(target->GetMesh()->GetBounds().Max().x, 10.5f, 1e-4f);
}

} // namespace
