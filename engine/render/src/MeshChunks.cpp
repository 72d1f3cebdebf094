/*
 * Cuts a mesh into compact runs of triangles and turns the runs in view into few draw ranges.
 * SplitIntoChunks numbers the grid cells, sorts the triangles by cell and boxes each run;
 * RangesNearToFar later orders the visible chunks by distance band and joins those that touch in
 * the index list. The chunks refer to triangles by position, so they hold only for the index list
 * as reordered here.
 */
#include "MeshChunks.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine::render {

std::vector<MeshChunk> SplitIntoChunks(const std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                                       std::vector<uint32_t>& order, size_t perChunk) {
    const size_t triangles = indices.size() / 3;
    order.resize(triangles);
    std::iota(order.begin(), order.end(), 0u);
    std::vector<MeshChunk> chunks;
    if (triangles == 0)
        return chunks;
    Vector3 low(INFINITY), high(-INFINITY);
    for (size_t i = 0; i < triangles * 3; ++i) {
        low = glm::min(low, vertices[indices[i]].position);
        high = glm::max(high, vertices[indices[i]].position);
    }
    const Vector3 size = high - low;
    // The grid's two axes: the mesh's two widest.
    int a = 0, b = 1, thin = 2;
    // The strict comparison leaves Z as the thin axis in a tie. Ground that is flat in Y gives
    // thin = 1 and a grid over X and Z.
    for (int axis = 0; axis < 3; ++axis)
        if (size[axis] < size[thin])
            thin = axis;
    a = thin == 0 ? 1 : 0;
    b = thin == 2 ? 1 : 2;
    const double cells =
        std::floor(static_cast<double>(triangles) / static_cast<double>(std::max<size_t>(perChunk, 1)));
    int columns = 1, rows = 1;
    if (cells >= 2.0) {
        const double sa = std::max(static_cast<double>(size[a]), 1e-6),
                     sb = std::max(static_cast<double>(size[b]), 1e-6);
        // Splits the cells in proportion to the sides: 10 cells over 40 by 10 give round(sqrt(40))
        // = 6 columns and round(10 / 6) = 2 rows, so the count is only near the target.
        columns = std::max(1, static_cast<int>(std::round(std::sqrt(cells * sa / sb))));
        rows = std::max(1, static_cast<int>(std::round(cells / columns)));
    }
    const auto cellOf = [&](size_t t) {
        const Vector3 centre = (vertices[indices[t * 3]].position + vertices[indices[t * 3 + 1]].position +
                                vertices[indices[t * 3 + 2]].position) /
                               3.0f;
        const auto at = [](float v, float from, float across, int count) {
            // An axis without extent would divide by zero; everything falls in its first cell.
            // Elsewhere the clamp keeps a centre on the far edge in the last cell.
            if (!(across > 0.0f))
                return 0;
            return std::clamp(static_cast<int>((v - from) / across * static_cast<float>(count)), 0,
                              count - 1);
        };
        return at(centre[b], low[b], size[b], rows) * columns + at(centre[a], low[a], size[a], columns);
    };
    std::vector<int> cell(triangles);
    for (size_t t = 0; t < triangles; ++t)
        cell[t] = cellOf(t);
    // Stable, so triangles of one cell keep their old order, and a single cell leaves the whole
    // list unchanged.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return cell[x] < cell[y]; });
    // Needs a second list, as copying in place would overwrite triangles still to be read.
    std::vector<uint32_t> sorted(triangles * 3);
    for (size_t t = 0; t < triangles; ++t)
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(order[t]) * 3, 3,
                    sorted.begin() + static_cast<std::ptrdiff_t>(t) * 3);
    std::copy(sorted.begin(), sorted.end(), indices.begin());
    for (size_t t = 0; t < triangles;) {
        size_t end = t;
        Vector3 min(INFINITY), max(-INFINITY);
        // The cells are still numbered by the old triangle positions, hence the way through order,
        // while indices is already in the new order.
        while (end < triangles && cell[order[end]] == cell[order[t]]) {
            for (int k = 0; k < 3; ++k) {
                min = glm::min(min, vertices[indices[end * 3 + static_cast<size_t>(k)]].position);
                max = glm::max(max, vertices[indices[end * 3 + static_cast<size_t>(k)]].position);
            }
            ++end;
        }
        chunks.push_back(MeshChunk{Bounds::FromMinMax(min, max), static_cast<uint32_t>(t),
                                   static_cast<uint32_t>(end - t)});
        t = end;
    }
    return chunks;
}

int DistanceBand(float distance, float nearest) {
    // Written as negations so that a distance that is not a number also lands in band 0. With
    // nearest 50, a distance of 60 is in band 1 and 120 in band 2.
    if (!(distance > nearest) || !(nearest > 0.0f))
        return 0;
    // Beyond a million bands' reach every distance is as far as the last.
    return 1 + static_cast<int>(std::min(std::floor(std::log2(distance / nearest)), 1.0e6f));
}

void RangesNearToFar(const std::vector<MeshChunk>& chunks, std::vector<ChunkInView>& seen, float nearest,
                     std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    ranges.clear();
    std::sort(seen.begin(), seen.end(), [nearest](const ChunkInView& a, const ChunkInView& b) {
        const int bandA = DistanceBand(a.distance, nearest), bandB = DistanceBand(b.distance, nearest);
        if (bandA != bandB)
            return bandA < bandB;
        return a.chunk < b.chunk;
    });
    for (const ChunkInView& s : seen) {
        const MeshChunk& chunk = chunks[s.chunk];
        // Ranges join wherever one ends at the next one's start, also across bands: triangles 0 to
        // 99 and 100 to 149 become (0, 150).
        if (!ranges.empty() && ranges.back().first + ranges.back().second == chunk.firstTriangle)
            ranges.back().second += chunk.triangles;
        else
            ranges.emplace_back(chunk.firstTriangle, chunk.triangles);
    }
}

} // namespace engine::render
