#pragma once

namespace engine::render::shaders {

// Written as `#version 330 core` but kept to what GLSL ES 3.00 also accepts (explicit
// attribute and output locations, precision qualifiers, no 330-only built-ins), so that a
// phone build only swaps the version line.

/// Attribute locations shared by the shader and the vertex array setup.
enum Location : unsigned {
    k_Position = 0,
    k_Normal = 1,
    k_Color = 2,
    k_Uv = 3,
    k_Model0 = 4,  // per instance: model matrix columns 4..7
    k_Normal0 = 8, // per instance: normal matrix columns 8..10
    k_Tint = 11,   // per instance: material colour (alpha included)
    k_Emission = 12
};

extern const char* const k_Vertex;
extern const char* const k_Fragment;

} // namespace engine::render::shaders
