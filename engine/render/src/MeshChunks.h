#pragma once

#include "engine/render/Mesh.h"

#include <cstdint>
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

} // namespace engine::render
