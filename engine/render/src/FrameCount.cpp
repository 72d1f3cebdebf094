/*
 * Sorts triangles into off-screen, front and back on the CPU, from their corners alone. Corners
 * are projected and tested against the view planes first; a triangle that remains and lies wholly
 * in front of the camera's plane is then divided by w and judged by its signed area on screen.
 */
#include "FrameCount.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace engine::render {

namespace {

/// Bit i set: the point lies beyond plane i of the view volume (x, y, z against -w and +w).
unsigned Outside(const glm::vec4& p) {
    return (p.x < -p.w ? 1u : 0u) | (p.x > p.w ? 2u : 0u) | (p.y < -p.w ? 4u : 0u) | (p.y > p.w ? 8u : 0u) |
           (p.z < -p.w ? 16u : 0u) | (p.z > p.w ? 32u : 0u);
}

} // namespace

void CountTriangles(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                    const Matrix4& modelViewProjection, bool mirrored, FrameCounts& counts) {
    size_t front = 0, back = 0, offscreen = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        glm::vec4 corner[3];
        unsigned outside = ~0u;
        for (int k = 0; k < 3; ++k) {
            corner[k] =
                modelViewProjection * glm::vec4(vertices[indices[i + static_cast<size_t>(k)]].position, 1.0f);
            // Keeps only the planes that all three corners are beyond: masks 2, 10 and 2 leave 2,
            // off-screen, while 2, 1 and 8 leave 0 and the triangle goes on.
            outside &= Outside(corner[k]);
        }
        if (outside != 0) {
            ++offscreen;
            continue;
        }
        if (corner[0].w <= 0.0f || corner[1].w <= 0.0f || corner[2].w <= 0.0f) {
            ++front;
            continue;
        }
        const glm::vec2 a = glm::vec2(corner[0]) / corner[0].w;
        const glm::vec2 b = glm::vec2(corner[1]) / corner[1].w;
        const glm::vec2 c = glm::vec2(corner[2]) / corner[2].w;
        // Positive: counter-clockwise on screen (y up).
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Both comparisons are strict, so an area of 0 falls to back either way.
        const bool facing = mirrored ? area > 0.0f : area < 0.0f;
        ++(facing ? front : back);
    }
    counts.front += front;
    counts.back += back;
    counts.offscreen += offscreen;
}

} // namespace engine::render
