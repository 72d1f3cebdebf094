#include "FrameCount.h"

#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Matrix4;
using engine::math::Vector3;

namespace {

struct Counted {
    size_t front, back, offscreen;
};

Counted Count(std::initializer_list<Vector3> corners, bool mirrored = false, Matrix4 mvp = Matrix4(1.0f)) {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    for (const Vector3& p : corners) {
        indices.push_back(static_cast<uint32_t>(vertices.size()));
        vertices.push_back(Vertex{p, Vector3(0, 0, 1), engine::math::Color::k_White, {}});
    }
    FrameCounts counts;
    counts.front = 1; // counts add to what is there
    CountTriangles(vertices, indices, mvp, mirrored, counts);
    return {counts.front - 1, counts.back, counts.offscreen};
}

// Clip space straight from positions (w = 1): a triangle is clockwise on screen (y up) when it
// runs up, then right.
TEST(CountTriangles, SortsTrianglesByWindingAndByTheViewVolume) {
    const struct {
        const char* name;
        std::initializer_list<Vector3> corners;
        bool mirrored;
        Counted want;
    } cases[] = {
        {"clockwise faces the camera", {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}}, false, {1, 0, 0}},
        {"counter-clockwise faces away", {{0, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}}, false, {0, 1, 0}},
        {"mirrored: counter-clockwise faces the camera",
         {{0, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}},
         true,
         {1, 0, 0}},
        {"mirrored: clockwise faces away", {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}}, true, {0, 1, 0}},
        {"no area is dropped", {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.25f, 0.25f, 0}}, false, {0, 1, 0}},
        {"all beyond the right edge", {{1.1f, 0, 0}, {1.1f, 0.5f, 0}, {1.6f, 0.5f, 0}}, false, {0, 0, 1}},
        {"all beyond the far plane", {{0, 0, 1.1f}, {0, 0.5f, 1.2f}, {0.5f, 0.5f, 1.3f}}, false, {0, 0, 1}},
        {"touching the right edge is on screen",
         {{1, 0, 0}, {1, 0.5f, 0}, {1.6f, 0.5f, 0}},
         false,
         {1, 0, 0}},
        // Each corner beyond some plane, but no plane has all three: the triangle crosses the view.
        {"corners beyond different planes", {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}}, false, {1, 0, 0}},
        {"beyond two planes at once, all of them beyond the top",
         {{-2, 1.5f, 0}, {-2, 2, 0}, {2, 2, 0}},
         false,
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Counted got = Count(c.corners, c.mirrored);
        EXPECT_EQ(got.front, c.want.front);
        EXPECT_EQ(got.back, c.want.back);
        EXPECT_EQ(got.offscreen, c.want.offscreen);
    }
}

// A triangle with a corner behind the camera is clipped and drawn whichever way its corners turn.
TEST(CountTriangles, ATriangleThroughTheCameraPlaneCountsAsDrawn) {
    Matrix4 mvp(1.0f);
    mvp[2][3] = 1.0f; // w = z: behind the camera where z < 0
    mvp[3][3] = 0.0f;
    const Counted crossing = Count({{0, 0, 1}, {0.5f, 0.5f, -1}, {0, 0.5f, 1}}, false, mvp);
    EXPECT_EQ(crossing.front, 1u);
    EXPECT_EQ(crossing.back + crossing.offscreen, 0u);
    // Wholly in front the same projection still sorts by winding.
    const Counted away = Count({{0, 0, 1}, {0.5f, 0.5f, 1}, {0, 0.5f, 1}}, false, mvp);
    EXPECT_EQ(away.back, 1u);
}

} // namespace
