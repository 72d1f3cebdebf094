#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Vector3;

namespace {

/// A torso with an arm and a hand hanging off it along +X, each a box of its own size; the hand
/// draws in the arm's group, and the torso draws the whole figure.
struct Figure {
    engine::World world;
    std::vector<FigurePart> parts;
    std::vector<MeshPtr> full, simple;

    Figure() {
        engine::Transform* parent = nullptr;
        const float sizes[] = {1.0f, 0.6f, 0.3f};
        const float offsets[] = {0.0f, 1.2f, 0.6f};
        for (int i = 0; i < 3; ++i) {
            auto& go = world.CreateGameObject("Part" + std::to_string(i));
            if (parent)
                go.GetTransform().SetParent(parent, false);
            go.GetTransform().SetLocalPosition(Vector3(offsets[i], 0.0f, 0.0f));
            auto* r = go.AddComponent<MeshRenderer>();
            full.push_back(meshes::Box(Vector3(sizes[i]), Shading::Flat));
            simple.push_back(meshes::Box(Vector3(sizes[i] * 0.9f), Shading::Flat));
            r->SetMesh(full.back());
            parts.push_back({r, {simple.back()}, i == 2 ? 1 : -1});
            parent = &go.GetTransform();
        }
        FigureLevels levels;
        levels.simpler = {5.0f};
        levels.grouped = 10.0f;
        levels.whole = 20.0f;
        SetFigureLods(parts, 0, levels);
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
    Figure f;
    // Walking away on either side: from the hand's side the hand is nearest, from the torso's
    // side farthest, so parts reach each level at different camera positions.
    for (float side : {1.0f, -1.0f})
        for (float d = 0.8f; d < 60.0f; d += 0.1f) {
            const Vector3 eye(1.0f + side * d, 0.2f, 0.3f);
            std::vector<MeshPtr> drawn;
            for (size_t i = 0; i < f.parts.size(); ++i)
                drawn.push_back(f.Drawn(i, eye));
            if (d < 4.0f)
                for (size_t i = 0; i < f.parts.size(); ++i)
                    EXPECT_EQ(drawn[i], f.full[i]) << "part " << i << " at " << side * d;
            // Each part is drawn by itself or inside a mesh another part draws.
            for (size_t j = 0; j < f.parts.size(); ++j) {
                bool covered = drawn[j] != nullptr;
                for (size_t i = 0; i < f.parts.size() && !covered; ++i)
                    covered = drawn[i] && Inside(f.InWorld(j, f.simple[j]), f.InWorld(i, drawn[i]));
                EXPECT_TRUE(covered) << "part " << j << " missing at " << side * d;
            }
            if (d > 30.0f) {
                EXPECT_NE(drawn[0], nullptr) << side * d;
                EXPECT_EQ(drawn[1], nullptr) << side * d;
                EXPECT_EQ(drawn[2], nullptr) << side * d;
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

} // namespace
