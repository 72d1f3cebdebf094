#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace navbake {

/// Area value of faces that block agents but are not walked on.
inline constexpr uint8_t k_NotWalkable = 0xFF;

/// A triangle soup read from the OBJ subset below.
///
///   # comment                 ignored, as are blank lines
///   v X Y Z                   a vertex in the engine's frame (left-handed, +Y up, +Z forward)
///   f A B C [D ...]           a face over 1-based vertex numbers (negative: counted back from
///                             the last vertex so far); "A/T/N" forms are accepted, only A is
///                             read; faces of more than three corners are split as a fan
///   area N | area none        the navigation area (0..15) of the faces that follow, or
///                             not walkable; faces start in area 0
///   vt vn vp o g s l usemtl mtllib   ignored
///
/// A face's top is the side from which its corners run clockwise (the engine's front face).
struct ObjSoup {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices; ///< three per triangle
    std::vector<uint8_t> areas;    ///< one per triangle
};

/// Parses `text`; false with `error` = "line N: what is wrong" on the first bad line.
bool ReadObjSoup(std::string_view text, ObjSoup& out, std::string& error);

} // namespace navbake
