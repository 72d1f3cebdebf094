#pragma once

#include "engine/render/Mesh.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace engine::render {

/// A run of a mesh's triangles that lie together, with the box around all their corners.
struct MeshChunk {
    Bounds bounds;
    uint32_t firstTriangle = 0;
    uint32_t triangles = 0;
};

/// Reorders the triangles of `indices` (over `vertices`) so that those whose centres fall in the
/// same cell of a grid laid over the mesh's two widest axes follow each other, one chunk per
/// non-empty cell, cells sized for about `perChunk` triangles each. Each triangle keeps its corners
/// in their order; `order[t]` is the triangle of the original list that now stands at `t`. Every
/// triangle belongs to exactly one chunk and lies wholly inside its box, so a chunk whose box is
/// out of view holds nothing visible. Fewer than two chunks' worth of triangles stay as they are,
/// in one chunk.
std::vector<MeshChunk> SplitIntoChunks(const std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                                       std::vector<uint32_t>& order, size_t perChunk);

/// A chunk in view and how far its box lies from the eye.
struct ChunkInView {
    float distance = 0.0f;
    uint32_t chunk = 0; ///< its place in the mesh's chunk list
};

/// The band of distances `distance` falls in: 0 up to `nearest`, then one band per doubling.
int DistanceBand(float distance, float nearest);

/// Fills `ranges` (first triangle, triangles) with the triangles of the chunks in `seen`, nearer
/// bands of distance (see DistanceBand) before farther ones, so that the depth test rejects what
/// near ground hides before it is shaded. Within one band the chunks keep the mesh's own order, and
/// chunks that follow each other there go in one range: a call per chunk would cost more than the
/// finer order saves. Reorders `seen`.
void RangesNearToFar(const std::vector<MeshChunk>& chunks, std::vector<ChunkInView>& seen, float nearest,
                     std::vector<std::pair<uint32_t, uint32_t>>& ranges);

} // namespace engine::render
