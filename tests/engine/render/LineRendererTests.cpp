/*
 * Checks the camera-facing ribbon that a LineRenderer builds from a list of points. Each test sets
 * the line's fields, calls Build, and reads back the vertex and index lists that the fixture owns.
 * The builder emits two vertices per point, one on either edge, so point i owns vertices 2i and 2i
 * + 1, and the width and centre checks rely on that pairing. The view point sits on -Z looking at
 * lines near the XY plane.
 */
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"

#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Color;
using engine::math::Vector3;

namespace {

class Ribbon : public ::testing::Test {
protected:
    engine::World world;
    LineRenderer* line = world.CreateGameObject("Line").AddComponent<LineRenderer>();
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    const Vector3 viewPoint{0, 0, -10};

    void Build() { line->BuildRibbon(viewPoint, vertices, indices); }
    // The distance between the two edge vertices of point i. It needs a Build that produced at
    // least i + 1 points, as the indexing is unchecked.
    float WidthAtPoint(size_t i) const {
        return glm::distance(vertices[2 * i].position, vertices[2 * i + 1].position);
    }
};

TEST_F(Ribbon, FacesTheCameraWithWidthsAndColoursAlongTheLine) {
    line->positions = {Vector3(-2, 0, 0), Vector3(0, 0, 0), Vector3(2, 0, 0)};
    line->startWidth = 1.0f;
    line->endWidth = 0.0f;
    line->startColor = Color::k_Red;
    line->endColor = Color::k_Blue;
    Build();
    ASSERT_EQ(vertices.size(), 6u);
    // Three points make two segments of two triangles: 2 * 2 * 3 = 12 indices.
    ASSERT_EQ(indices.size(), 12u);
    EXPECT_NEAR(WidthAtPoint(0), 1.0f, 1e-5f);
    EXPECT_NEAR(WidthAtPoint(1), 0.5f, 1e-5f);
    EXPECT_NEAR(WidthAtPoint(2), 0.0f, 1e-5f);
    // Facing a camera on -Z, the ribbon spreads along Y.
    EXPECT_NEAR(std::abs(vertices[0].position.y - vertices[1].position.y), 1.0f, 1e-5f);
    EXPECT_EQ(vertices[0].color, Color::k_Red);
    EXPECT_EQ(vertices[5].color, Color::k_Blue);
    for (size_t t = 0; t < indices.size(); t += 3) {
        const Vector3 a = vertices[indices[t]].position, b = vertices[indices[t + 1]].position,
                      c = vertices[indices[t + 2]].position;
        const Vector3 n = glm::cross(b - a, c - a);
        // The end width of 0 puts the last two vertices in one place, so one triangle there has no
        // area and no direction to test.
        if (glm::length(n) > 1e-6f) {
            EXPECT_LT(n.z, 0.0f) << "front faces look back at the camera";
        }
    }
}

TEST_F(Ribbon, CurveAndGradientOverrideTheEndValues) {
    line->positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 0, 0)};
    // The width is the curve's value times the multiplier: a third of the way along it is 0.2 +
    // 0.4 / 3 = 0.333, doubled to 0.667.
    line->widthCurve.keys = {{0.0f, 0.2f}, {1.0f, 0.6f}};
    line->widthMultiplier = 2.0f;
    line->colorGradient.keys = {{0.0f, Color::k_Black}, {1.0f, Color::k_White}};
    Build();
    // The middle point is a third of the way along the line's length.
    EXPECT_NEAR(WidthAtPoint(1), 2.0f * (0.2f + 0.4f / 3.0f), 1e-5f);
    EXPECT_NEAR(vertices[2].color.r, 1.0f / 3.0f, 1e-5f);
}

TEST_F(Ribbon, TextureModeStretchesOrTiles) {
    line->positions = {Vector3(0, 0, 0), Vector3(4, 0, 0)};
    line->startWidth = line->endWidth = 0.5f;
    Build();
    EXPECT_FLOAT_EQ(vertices.back().uv.x, 1.0f);
    line->textureMode = LineTextureMode::Tile;
    Build();
    // Tiling repeats the texture once per line width: 4 units long over 0.5 wide gives 8, where
    // stretching ended at 1.
    EXPECT_FLOAT_EQ(vertices.back().uv.x, 8.0f);
}

TEST_F(Ribbon, LocalPointsFollowTheTransformAndLoopsClose) {
    line->useWorldSpace = false;
    line->loop = true;
    line->positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)};
    line->GetTransform().SetPosition(Vector3(5, 0, 0));
    Build();
    ASSERT_EQ(vertices.size(), 8u) << "a loop repeats its first point at the end";
    // The midpoint of an edge pair recovers the point itself, here moved by the transform to x =
    // 5.
    const Vector3 first = (vertices[0].position + vertices[1].position) * 0.5f;
    const Vector3 last = (vertices[6].position + vertices[7].position) * 0.5f;
    EXPECT_LT(glm::distance(first, Vector3(5, 0, 0)), 1e-5f);
    EXPECT_LT(glm::distance(last, first), 1e-5f);
}

TEST_F(Ribbon, NeedsTwoPoints) {
    line->SetPositionCount(1);
    Build();
    EXPECT_TRUE(vertices.empty());
    line->SetPositionCount(3);
    line->SetPosition(2, Vector3(1, 2, 3));
    line->SetPosition(7, Vector3(9, 9, 9)); // out of range: ignored
    EXPECT_EQ(line->GetPosition(2), Vector3(1, 2, 3));
    EXPECT_EQ(line->PositionCount(), 3);
}

} // namespace
