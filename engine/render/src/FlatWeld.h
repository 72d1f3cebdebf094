#pragma once

#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace engine::render {

/// The triangles of a faceted mesh (one colour and one normal at the three corners of every
/// triangle) with their corners shared wherever they can be, for drawing with a colour taken from
/// each triangle's last corner (the one OpenGL takes flat outputs from). That corner carries the
/// triangle's own normal and colour (shared with neighbours of the same face); the other two
/// corners only place the triangle, so any vertex at that position serves. Corners keep their
/// cyclic order, so triangles keep their winding. A flat-shaded mesh has three vertices per
/// triangle; shared, the vertex stage runs about once per triangle or less.
void WeldFaceted(const Mesh& mesh, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices);

} // namespace engine::render
