#pragma once

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine::render {

/// Adds the triangles of `indices` over `vertices`, placed by `modelViewProjection` and drawn
/// with clockwise front faces (counter-clockwise when `mirrored`), to `counts`: off-screen when
/// all three corners lie beyond one plane of the view volume, else front or back by their
/// winding on screen. A triangle that crosses the camera's plane is counted as front (it is
/// clipped and drawn, its winding on screen is not defined by its corners); one of no area as back
/// (the rasteriser drops it).
void CountTriangles(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices,
                    const Matrix4& modelViewProjection, bool mirrored, FrameCounts& counts);

} // namespace engine::render
