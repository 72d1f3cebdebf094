#pragma once

#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine::render {

/// RGBA8 pixels, rows from the bottom of the image up (the screen's bottom-left origin).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; ///< width * height * 4 bytes

    /// Pixel (x, y) counted from the bottom-left corner.
    math::Color At(int x, int y) const;
};

/// What one frame asked of the rasteriser: its triangles by what becomes of them, its draw calls
/// and the pixels its opaque scene covers. Triangles are counted as submitted (every instance,
/// lines and particles included): off-screen ones lie wholly beyond one side of the view volume,
/// the rest face the camera or away from it.
struct FrameCounts {
    size_t front = 0;
    size_t back = 0;
    size_t offscreen = 0;
    int drawCalls = 0;
    /// Pixels whose depth an opaque triangle wrote; -1 where the context cannot read depth back.
    long long coveredPixels = -1;
    long long pixels = 0; ///< of the target drawn into
};

/// Draws worlds through cameras into the current OpenGL context's default framebuffer.
///
/// Opaque MeshRenderers are instanced: one draw call per distinct mesh, with each object's
/// transform and material colours in a per-instance buffer (renderers described alike in
/// scene files share meshes and materials, so a scene of thousands of objects costs a few
/// dozen calls), the calls ordered near to far by their nearest object so that the depth test
/// spares shading what is hidden. Each renderer draws the level of detail its distance picks.
/// Blended objects follow, one call each, sorted far to near. Lines and particles
/// are rebuilt on the CPU every frame and drawn unlit, one call per renderer.
class Renderer {
public:
    /// Compiles the shaders; needs a current OpenGL 3.3 core context (Window::Open gives one).
    /// Null with `error` set when the context cannot run them.
    static std::unique_ptr<Renderer> Create(std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws every enabled MeshRenderer, LineRenderer and ParticleSystem of `world` as seen
    /// by `camera` into a target of `size` pixels, after clearing as the camera says.
    void Render(const World& world, const Camera& camera, glm::ivec2 size);
    /// Every enabled camera of `world` in depth order; with none the target is filled with
    /// the sky colour.
    void RenderAll(const World& world, glm::ivec2 size);

    /// RenderAll draws the scene at this fraction (0.25..1) of the target's size and scales it
    /// up, so a slow GPU keeps its frame rate; widgets drawn afterwards stay at full resolution.
    void SetRenderScale(float scale);
    float RenderScale() const { return m_renderScale; }

    /// Draw calls issued by the last Render or RenderAll (all its cameras together).
    int DrawCalls() const { return m_drawCalls; }
    /// Triangles those draws sent (the level of detail each drew, lines and particles included).
    size_t Triangles() const { return m_triangles; }

    /// Meshes that have a copy on the GPU.
    size_t GpuMeshCount() const;
    /// For low memory: frees the GPU copies of the meshes the last Render or RenderAll did not
    /// draw (those of meshes nobody holds among them); a later draw uploads a mesh again, so the
    /// picture does not change. Returns how many went.
    size_t ReleaseUndrawn();
    /// The next RenderAll also counts its triangles by fate and its covered pixels (a few
    /// milliseconds of CPU work and a read of the depth buffer, so only for measuring).
    void CountNextFrame() { m_countWanted = true; }
    /// The counts of the last counted frame; null before one has been drawn.
    const FrameCounts* LastCounts() const { return m_counted ? &m_counts : nullptr; }

    /// The back buffer as last rendered (call before Window::Swap).
    Image ReadPixels() const;
    /// Writes `image` as a PNG (top row first, as image files are); false with `error` set.
    static bool WritePng(const std::filesystem::path& path, const Image& image, std::string* error = nullptr);

private:
    struct Gpu;
    Renderer();
    void RenderCamera(const World& world, const Camera& camera, glm::ivec2 size);
    void CountCovered(glm::ivec2 size);
    std::unique_ptr<Gpu> m_gpu;
    bool m_countWanted = false;
    bool m_counting = false; ///< this frame counts
    bool m_counted = false;
    FrameCounts m_counts;
    void DrawCameras(const World& world, glm::ivec2 size);
    void DrawScaled(const World& world, glm::ivec2 size);
    glm::ivec2 m_lastSize{0, 0};
    int m_drawCalls = 0;
    size_t m_triangles = 0;
    float m_renderScale = 1.0f;
    unsigned m_scaledFbo = 0, m_scaledColor = 0, m_scaledDepth = 0;
    glm::ivec2 m_scaledSize{0, 0};
};

/// Registers MeshRenderer, Camera, Light, RenderSettings, LineRenderer and ParticleSystem
/// (and the enums their fields use) for scene files.
void RegisterRenderTypes();

} // namespace engine::render
