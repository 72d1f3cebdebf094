#pragma once

#include <string>
#include <string_view>

namespace engine::render {

/// Compiles and links a program from GLSL written as `#version 330 core` and kept to what GLSL ES
/// 3.00 also accepts; on an OpenGL ES context the version line becomes `#version 300 es`.
/// `defines` (whole lines) go in right after the version line of both stages. Needs a current
/// context; 0 with `error` set when a stage does not compile or the program does not link.
unsigned BuildProgram(std::string_view vertex, std::string_view fragment, std::string_view defines,
                      std::string& error);

} // namespace engine::render
