// The fastest the rasteriser can draw a frame that asks what a game frame asks: a synthetic frame
// with the same front-facing, back-facing and off-screen triangles, the same draw calls and the same
// covered pixels, on the same kind of context (offscreen EGL at the given size), with the game's
// own shaders and states. Front-facing triangles cover their pixels once, in one layer; back-facing
// ones lie over them and are culled; off-screen ones lie beyond the right edge of the view. A game
// frame's time divided by this frame's time is how far the game is from the rasteriser's limit.
//
//   velmora_limit_frame --front N --back N --offscreen N --draws N --covered PIXELS
//                       [--window WxH] [--frames N] [--gles]
//
// Prints "Limit frame: F frames/s (M ms)" over --frames frames (default 300) after 30 unmeasured.
#include "Shaders.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
#include <string>
#include <vector>

namespace {

struct Options {
    long long front = 0, back = 0, offscreen = 0, covered = -1;
    int draws = 1, width = 1280, height = 720, frames = 300;
    bool gles = false;
};

struct Corner {
    float position[3];
    float normal[3];
    float color[4];
    float uv[2];
};

/// A grid of `triangles` triangles over the rectangle [x0,x1]x[y0,y1] (clip space, w = 1) at
/// depth `z`, clockwise on screen (the front faces) unless `reversed`.
void Grid(long long triangles, float x0, float x1, float y0, float y1, float z, bool reversed,
          std::vector<Corner>& corners, std::vector<uint32_t>& indices, float widthPixels,
          float heightPixels) {
    if (triangles <= 0)
        return;
    const double cells = std::ceil(static_cast<double>(triangles) / 2.0);
    const double aspect = std::max(widthPixels, 1.0f) / std::max(heightPixels, 1.0f);
    const auto columns = static_cast<long long>(std::max(1.0, std::round(std::sqrt(cells * aspect))));
    const auto rows = static_cast<long long>(std::ceil(cells / static_cast<double>(columns)));
    const auto base = static_cast<uint32_t>(corners.size());
    for (long long r = 0; r <= rows; ++r)
        for (long long c = 0; c <= columns; ++c) {
            const float x = x0 + (x1 - x0) * static_cast<float>(c) / static_cast<float>(columns);
            const float y = y0 + (y1 - y0) * static_cast<float>(r) / static_cast<float>(rows);
            const float shade = 0.4f + 0.2f * static_cast<float>((r + c) % 3);
            corners.push_back(
                Corner{{x, y, z}, {0.0f, 0.6f, -0.8f}, {shade, 0.7f, 0.3f, 1.0f}, {0.0f, 0.0f}});
        }
    const auto at = [&](long long r, long long c) {
        return base + static_cast<uint32_t>(r * (columns + 1) + c);
    };
    long long made = 0;
    for (long long r = 0; r < rows && made < triangles; ++r)
        for (long long c = 0; c < columns && made < triangles; ++c) {
            // Bottom-left, top-left, top-right runs clockwise on a screen whose y grows upwards.
            const uint32_t a = at(r, c), b = at(r + 1, c), d = at(r + 1, c + 1), e = at(r, c + 1);
            const uint32_t first[3] = {a, b, d};
            const uint32_t second[3] = {a, d, e};
            for (const uint32_t* t : {first, second}) {
                if (made++ >= triangles)
                    break;
                if (reversed)
                    indices.insert(indices.end(), {t[0], t[2], t[1]});
                else
                    indices.insert(indices.end(), {t[0], t[1], t[2]});
            }
        }
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (flag == "--gles") {
            o.gles = true;
            continue;
        }
        if (!value)
            return false;
        ++i;
        if (flag == "--front")
            o.front = std::atoll(value);
        else if (flag == "--back")
            o.back = std::atoll(value);
        else if (flag == "--offscreen")
            o.offscreen = std::atoll(value);
        else if (flag == "--covered")
            o.covered = std::atoll(value);
        else if (flag == "--draws")
            o.draws = std::max(1, std::atoi(value));
        else if (flag == "--frames")
            o.frames = std::max(1, std::atoi(value));
        else if (flag == "--window") {
            if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0)
                return false;
        } else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: velmora_limit_frame --front N --back N --offscreen N --draws N --covered PIXELS "
                     "[--window WxH] [--frames N] [--gles]\n");
        return 2;
    }
    engine::render::WindowOptions windowOptions;
    windowOptions.offscreen = true;
    windowOptions.width = o.width;
    windowOptions.height = o.height;
    windowOptions.openGlEs = o.gles;
    std::string error;
    const auto window = engine::render::Window::Open(windowOptions, &error);
    if (!window) {
        std::fprintf(stderr, "Cannot open a window: %s\n", error.c_str());
        return 1;
    }
    const GLuint program = engine::render::BuildProgram(
        engine::render::shaders::k_Vertex, engine::render::shaders::k_Fragment, "#define FACETED 1\n", error);
    if (!program) {
        std::fprintf(stderr, "Cannot build the shaders: %s\n", error.c_str());
        return 1;
    }

    // The covered pixels as full rows from the bottom of the view.
    const long long pixels = static_cast<long long>(o.width) * o.height;
    const long long covered = o.covered < 0 ? pixels : std::min(o.covered, pixels);
    const float coveredHeight = static_cast<float>(covered) / static_cast<float>(o.width);
    const float top = -1.0f + 2.0f * coveredHeight / static_cast<float>(o.height);
    std::vector<Corner> corners;
    std::vector<uint32_t> indices;
    Grid(o.front, -1.0f, 1.0f, -1.0f, top, 0.5f, false, corners, indices, static_cast<float>(o.width),
         coveredHeight);
    Grid(o.back, -1.0f, 1.0f, -1.0f, top, 0.25f, true, corners, indices, static_cast<float>(o.width),
         coveredHeight);
    Grid(o.offscreen, 1.5f, 3.5f, -1.0f, 1.0f, 0.5f, false, corners, indices, static_cast<float>(o.width),
         static_cast<float>(o.height));
    const long long triangles = static_cast<long long>(indices.size() / 3);

    GLuint vao = 0, vbo = 0, ebo = 0, instanceBuffer = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glGenBuffers(1, &instanceBuffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)), corners.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    namespace s = engine::render::shaders;
    const auto vertexAttribute = [](GLuint location, GLint size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(Corner),
                              reinterpret_cast<const void*>(offset));
    };
    vertexAttribute(s::k_Position, 3, offsetof(Corner, position));
    vertexAttribute(s::k_Normal, 3, offsetof(Corner, normal));
    vertexAttribute(s::k_Color, 4, offsetof(Corner, color));
    vertexAttribute(s::k_Uv, 2, offsetof(Corner, uv));
    // One instance: the identity model, a white tint, no emission.
    const float instance[33] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1,
                                0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof instance, instance, GL_STATIC_DRAW);
    const auto instanceAttribute = [](GLuint location, GLint size, size_t floats) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof instance,
                              reinterpret_cast<const void*>(floats * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    };
    for (GLuint c = 0; c < 4; ++c)
        instanceAttribute(s::k_Model0 + c, 4, c * 4);
    for (GLuint c = 0; c < 3; ++c)
        instanceAttribute(s::k_Normal0 + c, 3, 16 + c * 3);
    instanceAttribute(s::k_Tint, 4, 25);
    instanceAttribute(s::k_Emission, 4, 29);

    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto uniform = [&](const char* name) { return glGetUniformLocation(program, name); };
    glUniformMatrix4fv(uniform("u_ViewProjection"), 1, GL_FALSE, identity);
    glUniform3f(uniform("u_LightDirection"), 0.0f, -0.8f, 0.6f);
    glUniform3f(uniform("u_LightColor"), 1.0f, 1.0f, 0.9f);
    glUniform3f(uniform("u_Ambient"), 0.3f, 0.3f, 0.35f);
    glUniform3f(uniform("u_CameraPosition"), 0.0f, 0.0f, -5.0f);
    glUniform4f(uniform("u_Fog"), 1.0f, 50.0f, 400.0f, 0.0f);
    glUniform3f(uniform("u_FogColor"), 0.6f, 0.7f, 0.8f);
    glUniform1f(uniform("u_Unlit"), 0.0f);
    glViewport(0, 0, o.width, o.height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);

    // The draws split the triangles evenly; the stream is flushed as often as the game's renderer
    // flushes it, and at most two frames are in flight, as in the game.
    constexpr long long k_FlushTriangles = 10000;
    GLsync fences[2] = {nullptr, nullptr};
    const auto frame = [&](int n) {
        GLsync& fence = fences[n % 2];
        if (fence) {
            while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(fence);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        long long unflushed = 0;
        for (int d = 0; d < o.draws; ++d) {
            const long long from = triangles * d / o.draws, to = triangles * (d + 1) / o.draws;
            if (to <= from)
                continue;
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>((to - from) * 3), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(static_cast<size_t>(from) * 3 * sizeof(uint32_t)), 1);
            unflushed += to - from;
            if (unflushed >= k_FlushTriangles) {
                glFlush();
                unflushed = 0;
            }
        }
        window->Swap();
        fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    };
    for (int n = 0; n < 30; ++n)
        frame(n);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 30; n < 30 + o.frames; ++n)
        frame(n);
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "Limit frame: %.2f frames/s (%.3f ms) for %lld triangles in %d draw calls over %lld of %lld pixels\n",
        o.frames / seconds, seconds * 1000.0 / o.frames, triangles, o.draws, covered, pixels);
    for (GLsync f : fences)
        if (f)
            glDeleteSync(f);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteBuffers(1, &ebo);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    return 0;
}
