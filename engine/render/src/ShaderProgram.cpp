/*
 * Turns a vertex and a fragment source into one linked GL program: each text is adapted to the
 * context, compiled, and the two are then linked. When compiling or linking fails, the result is
 * 0, the driver's log goes into the error string, and the shaders and program made so far are
 * deleted. A context must be current, since the version line depends on it.
 */
#include "engine/render/ShaderProgram.h"

#include <epoxy/gl.h>

namespace engine::render {

namespace {

std::string ForThisContext(std::string_view text, std::string_view defines) {
    std::string s(text);
    constexpr std::string_view k_Desktop = "#version 330 core";
    if (!epoxy_is_desktop_gl() && s.compare(0, k_Desktop.size(), k_Desktop) == 0)
        s.replace(0, k_Desktop.size(), "#version 300 es");
    // GLSL wants #version before anything else, so the defines go in after the first newline. They
    // need a newline of their own at the end, or the next source line joins them.
    if (!defines.empty())
        s.insert(s.find('\n') + 1, defines);
    return s;
}

GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned BuildProgram(std::string_view vertex, std::string_view fragment, std::string_view defines,
                      std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, ForThisContext(vertex, defines), error);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, ForThisContext(fragment, defines), error) : 0;
    if (!fs) {
        if (vs)
            glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked for deletion, so GL frees both together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace engine::render
