#include "FlatWeld.h"

#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Color;
using engine::math::Vector3;

namespace {

// Drawn with the colour of each triangle's last corner, a welded mesh must show every triangle
// where it was, with its winding, its normal and its colour, on fewer vertices.
TEST(WeldFaceted, KeepsEveryTrianglesPlaceWindingNormalAndColourOnFewerVertices) {
    MeshBuilder twoColours; // one quad, its halves in two colours: the shared edge stays split
    twoColours.SetColor(Color::k_Red);
    twoColours.AddFlatTriangle(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0));
    twoColours.SetColor(Color::k_Green);
    twoColours.AddFlatTriangle(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0));
    const struct {
        const char* name;
        std::shared_ptr<Mesh> mesh;
    } cases[] = {{"box", meshes::Box(Vector3(1, 2, 3))},
                 {"faceted sphere", meshes::Sphere(0.5f, 9, 7, Shading::Flat)},
                 {"faceted torus", meshes::Torus(0.5f, 0.2f, 12, 8, Shading::Flat)},
                 {"two-coloured quad", twoColours.Build(Shading::Flat)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        WeldFaceted(*c.mesh, vertices, indices);
        const std::vector<Vertex>& before = c.mesh->Vertices();
        const std::vector<uint32_t>& triangles = c.mesh->Indices();
        ASSERT_EQ(indices.size(), triangles.size());
        EXPECT_LT(vertices.size(), before.size());
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const Vertex& face = before[triangles[t]];
            const Vector3 was[3] = {before[triangles[t]].position, before[triangles[t + 1]].position,
                                    before[triangles[t + 2]].position};
            const Vector3 now[3] = {vertices[indices[t]].position, vertices[indices[t + 1]].position,
                                    vertices[indices[t + 2]].position};
            // The same corners in the same cyclic order.
            int shift = 0;
            while (shift < 3 && now[0] != was[shift])
                ++shift;
            ASSERT_LT(shift, 3) << "triangle " << t / 3 << " moved";
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(now[k], was[(shift + k) % 3]) << "triangle " << t / 3;
            const Vertex& last = vertices[indices[t + 2]];
            ASSERT_EQ(last.normal, face.normal) << "triangle " << t / 3;
            ASSERT_EQ(last.color, face.color) << "triangle " << t / 3;
        }
    }
}

} // namespace
