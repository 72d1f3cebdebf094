#include "MeshChunks.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Vector3;

namespace {

/// A flat grid of `cells` x `cells` squares on the ground, two triangles each.
void Grid(int cells, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            vertices.push_back(Vertex{Vector3(x, 0.1f * static_cast<float>(x % 3), z),
                                      Vector3(0, 1, 0),
                                      engine::math::Color::k_White,
                                      {}});
    const auto at = [cells](int x, int z) { return static_cast<uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            indices.insert(indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                           at(x + 1, z + 1), at(x + 1, z)});
}

TEST(SplitIntoChunks, EveryTriangleOnceWithItsCornersInOrderInsideItsChunksBox) {
    for (const size_t perChunk : {size_t{64}, size_t{100}, size_t{256}}) {
        SCOPED_TRACE(perChunk);
        std::vector<Vertex> vertices;
        std::vector<uint32_t> original;
        Grid(32, vertices, original); // 2048 triangles
        // Upright triangles along the far edge (x = 32): their centres lie on the grid's border.
        for (int z = 0; z < 32; z += 4) {
            const auto first = static_cast<uint32_t>(vertices.size());
            for (const Vector3& p : {Vector3(32, 0, z), Vector3(32, 1, z), Vector3(32, 1, z + 1)})
                vertices.push_back(Vertex{p, Vector3(1, 0, 0), engine::math::Color::k_White, {}});
            original.insert(original.end(), {first, first + 1, first + 2});
        }
        std::vector<uint32_t> indices = original, order;
        const std::vector<MeshChunk> chunks = SplitIntoChunks(vertices, indices, order, perChunk);
        const size_t triangles = original.size() / 3;
        ASSERT_EQ(indices.size(), original.size());
        ASSERT_EQ(order.size(), triangles);
        // A permutation, and each triangle where `order` says it came from, corners unchanged.
        std::vector<uint32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t t = 0; t < triangles; ++t) {
            ASSERT_EQ(sorted[t], t);
            for (size_t k = 0; k < 3; ++k)
                ASSERT_EQ(indices[t * 3 + k], original[order[t] * 3 + k]);
        }
        // About one chunk per `perChunk` triangles, back to back over the whole list, each box
        // around its triangles and about one cell of the grid across.
        EXPECT_NEAR(static_cast<double>(chunks.size()), static_cast<double>(triangles / perChunk),
                    static_cast<double>(triangles / perChunk) * 0.25 + 1.0);
        const float cell = 32.0f / std::sqrt(static_cast<float>(chunks.size()));
        uint32_t next = 0;
        for (const MeshChunk& c : chunks) {
            EXPECT_EQ(c.firstTriangle, next);
            ASSERT_GT(c.triangles, 0u);
            next += c.triangles;
            for (uint32_t t = c.firstTriangle; t < c.firstTriangle + c.triangles; ++t)
                for (size_t k = 0; k < 3; ++k)
                    EXPECT_TRUE(c.bounds.Contains(vertices[indices[t * 3 + k]].position));
            EXPECT_LE(c.bounds.Size().x, 1.5f * cell + 1.0f);
            EXPECT_LE(c.bounds.Size().z, 1.5f * cell + 1.0f);
        }
        EXPECT_EQ(next, triangles);
    }
}

TEST(SplitIntoChunks, FewerThanTwoChunksWorthStayInOrderInOneChunk) {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Grid(8, vertices, indices); // 128 triangles
    const std::vector<uint32_t> original = indices;
    std::vector<uint32_t> order;
    for (const size_t perChunk : {size_t{65}, size_t{128}, size_t{1000}}) {
        const std::vector<MeshChunk> chunks = SplitIntoChunks(vertices, indices, order, perChunk);
        ASSERT_EQ(chunks.size(), 1u) << perChunk;
        EXPECT_EQ(chunks[0].triangles, 128u);
        EXPECT_EQ(indices, original);
    }
    // Exactly two chunks' worth is split.
    EXPECT_EQ(SplitIntoChunks(vertices, indices, order, 64).size(), 2u);
}

} // namespace

TEST(DistanceBand, NearestInclusiveThenOneBandPerDoubling) {
    struct Case {
        float distance, nearest;
        int band;
    };
    for (const Case& c : {Case{0.0f, 16.0f, 0}, Case{16.0f, 16.0f, 0}, Case{16.01f, 16.0f, 1},
                          Case{31.9f, 16.0f, 1}, Case{32.0f, 16.0f, 2}, Case{63.9f, 16.0f, 2},
                          Case{64.0f, 16.0f, 3}, Case{1000.0f, 0.0f, 0}, Case{INFINITY, 16.0f, 1000001}})
        EXPECT_EQ(DistanceBand(c.distance, c.nearest), c.band) << c.distance << " m, nearest " << c.nearest;
}

TEST(RangesNearToFar, NearerBandsFirstAndNeighboursWithinABandInOneRange) {
    // Six chunks of ten triangles, back to back.
    std::vector<MeshChunk> chunks;
    for (uint32_t c = 0; c < 6; ++c)
        chunks.push_back(MeshChunk{{}, c * 10, 10});
    const std::vector<ChunkInView> seen = {{40.0f, 0}, {20.0f, 1}, {10.0f, 4}, {5.0f, 3}, {100.0f, 5}};
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    Ranges ranges{{99, 99}};
    std::vector<ChunkInView> work = seen;
    RangesNearToFar(chunks, work, 16.0f, ranges);
    // 3 and 4 share the nearest band and follow each other; then 1 (16-32 m), 0 (32-64 m), 5.
    EXPECT_EQ(ranges, (Ranges{{30, 20}, {10, 10}, {0, 10}, {50, 10}}));
    // No bands: the mesh's own order, neighbours joined; chunk 2 is not in view.
    work = seen;
    RangesNearToFar(chunks, work, 0.0f, ranges);
    EXPECT_EQ(ranges, (Ranges{{0, 20}, {30, 30}}));
    work.clear();
    RangesNearToFar(chunks, work, 16.0f, ranges);
    EXPECT_TRUE(ranges.empty());
}
