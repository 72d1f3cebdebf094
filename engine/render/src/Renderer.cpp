#include "engine/render/Renderer.h"

#include "FlatWeld.h"
#include "FrameCount.h"
#include "MeshChunks.h"
#include "Shaders.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <stb_image_write.h>
#include <unordered_map>

namespace engine::render {

namespace {

/// Triangles submitted between two flushes of the command stream. A software rasteriser starts
/// shading only what has been flushed to it, so one flush per frame leaves its threads idle while
/// the main thread transforms and bins the whole scene, and the main thread idle while they shade
/// it. Handing the scene over in parts lets both run at once (on the island, from about 40 to
/// about 60 frames a second); much smaller parts cost more in per-flush overhead than they gain.
constexpr size_t k_FlushTriangles = 10000;

/// Triangles per chunk of a large mesh drawn alone, whose chunks out of view are not sent: small
/// enough that a mesh reaching past the view's edges (the sea, the terrain's chunks with their
/// forests) sends little of what lies beyond them, large enough that the calls for the chunks in
/// view cost little beside their triangles.
constexpr size_t k_ChunkTriangles = 256;

/// A chunked mesh's chunks within this distance of the eye (in metres) are one band, drawn first;
/// farther bands are each twice as deep as the last (see RangesNearToFar).
constexpr float k_NearestBand = 16.0f;

/// How far `box` lies from `eye`: 0 inside it.
float BoxDistance(const Bounds& box, const Vector3& eye) {
    return math::Magnitude(glm::max(glm::abs(eye - box.center) - box.extents, Vector3(0.0f)));
}

/// What the shader reads per drawn object.
struct Instance {
    float model[16];
    float normal[9];
    Color tint;
    Color emission;
};
static_assert(sizeof(Instance) == 33 * sizeof(float));

Instance MakeInstance(const Matrix4& model, const Color& tint, const Color& emission) {
    Instance i{};
    const float* m = glm::value_ptr(model);
    std::copy(m, m + 16, i.model);
    // Normals need the inverse transpose so that non-uniform scale keeps them perpendicular.
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
    const float* nv = glm::value_ptr(n);
    std::copy(nv, nv + 9, i.normal);
    i.tint = tint;
    i.emission = emission;
    return i;
}

/// Builds one program of the renderer's pair and looks up its uniforms.
template <class Program> bool Link(std::string_view defines, Program& program, std::string& error) {
    program.id = BuildProgram(shaders::k_Vertex, shaders::k_Fragment, defines, error);
    if (!program.id)
        return false;
    auto uniform = [&](const char* name) { return glGetUniformLocation(program.id, name); };
    program.uViewProjection = uniform("u_ViewProjection");
    program.uLightDirection = uniform("u_LightDirection");
    program.uLightColor = uniform("u_LightColor");
    program.uAmbient = uniform("u_Ambient");
    program.uCameraPosition = uniform("u_CameraPosition");
    program.uFog = uniform("u_Fog");
    program.uFogColor = uniform("u_FogColor");
    program.uUnlit = uniform("u_Unlit");
    return true;
}

/// The six planes of a view-projection's frustum (inward normals), for culling spheres.
struct Frustum {
    math::Vector4 planes[6];

    explicit Frustum(const Matrix4& vp) {
        const glm::mat4 m = glm::transpose(vp);
        planes[0] = m[3] + m[0];
        planes[1] = m[3] - m[0];
        planes[2] = m[3] + m[1];
        planes[3] = m[3] - m[1];
        planes[4] = m[3] + m[2];
        planes[5] = m[3] - m[2];
        for (auto& p : planes)
            p /= math::Magnitude(Vector3(p));
    }
    /// The box is not wholly behind any one plane (tighter than its bounding sphere).
    bool SeesBox(const Vector3& center, const Vector3& extents) const {
        for (const auto& p : planes)
            if (math::Dot(Vector3(p), center) + p.w < -math::Dot(glm::abs(Vector3(p)), extents))
                return false;
        return true;
    }
    bool Sees(const Vector3& center, float radius) const {
        for (const auto& p : planes)
            if (math::Dot(Vector3(p), center) + p.w < -radius)
                return false;
        return true;
    }
};

/// A blended mesh, line or particle system, drawn far to near after everything opaque.
struct Blended {
    float distance;
    const MeshRenderer* mesh = nullptr;
    const LineRenderer* line = nullptr;
    const ParticleSystem* particles = nullptr;
    MeshPtr meshData;
    bool mirrored = false;
    Instance instance;
};

struct OpaqueItem {
    const Mesh* mesh;
    bool mirrored;       // negative scale: its triangles arrive with the opposite winding
    float distance;      // from the camera to the nearest point of its box
    float batchDistance; // of the nearest instance of the same mesh and winding
    MeshPtr keep;
    Instance instance;
};

} // namespace

math::Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Color::k_Clear;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return Color{rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

struct Renderer::Gpu {
    struct MeshBuffers {
        std::weak_ptr<const Mesh> owner;
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        bool faceted = false; // every triangle one colour and one normal at all three corners
        uint64_t drawnIn = 0; // the frame that last drew it
        // Large meshes: their triangles by chunk, and which of the mesh's triangles each one is.
        std::vector<MeshChunk> chunks;
        std::vector<uint32_t> order;
    };

    struct Program {
        GLuint id = 0;
        GLint uViewProjection = -1, uLightDirection = -1, uLightColor = -1, uAmbient = -1,
              uCameraPosition = -1, uFog = -1, uFogColor = -1, uUnlit = -1;
        float unlit = -1.0f; // the value u_Unlit holds
    };

    // Faceted meshes (nearly all of them) are drawn with a program whose colour is the same over
    // a whole triangle, so the rasteriser interpolates nothing; lines, particles and the few
    // smooth meshes keep the interpolating one.
    Program smooth;
    Program faceted;
    const Program* current = nullptr;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0; // bytes
    std::unordered_map<uint64_t, MeshBuffers> meshes;
    MeshBuffers stream;                                       // lines and particles, refilled for each draw
    size_t streamVertexCapacity = 0, streamIndexCapacity = 0; // bytes
    int framesSinceSweep = 0;
    uint64_t frame = 0; // counts Render and RenderAll calls
    // Lists rebuilt every frame, kept so that a steady frame allocates nothing.
    std::vector<Blended> blended;
    std::vector<OpaqueItem> opaque;
    std::vector<Instance> batch;
    std::vector<Vertex> streamVertices;
    std::vector<uint32_t> streamIndices;
    std::vector<Vertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    std::vector<Camera*> cameras;
    std::vector<float> depth; // read back only for a counted frame
    std::vector<uint32_t> chunkIndices;
    std::vector<std::pair<uint32_t, uint32_t>> ranges; // first triangle, triangles
    std::vector<ChunkInView> seenChunks;

    ~Gpu() {
        for (auto& [id, m] : meshes)
            Release(m);
        Release(stream);
        if (instanceBuffer)
            glDeleteBuffers(1, &instanceBuffer);
        for (const Program* p : {&smooth, &faceted})
            if (p->id)
                glDeleteProgram(p->id);
    }

    static void Release(MeshBuffers& m) {
        if (m.vao)
            glDeleteVertexArrays(1, &m.vao);
        if (m.vbo)
            glDeleteBuffers(1, &m.vbo);
        if (m.ebo)
            glDeleteBuffers(1, &m.ebo);
        m = {};
    }

    static void VertexLayout() {
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        auto attribute = [&](GLuint location, GLint size, size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
        };
        attribute(shaders::k_Position, 3, offsetof(Vertex, position));
        attribute(shaders::k_Normal, 3, offsetof(Vertex, normal));
        attribute(shaders::k_Color, 4, offsetof(Vertex, color));
        attribute(shaders::k_Uv, 2, offsetof(Vertex, uv));
    }

    MeshBuffers& Upload(const MeshPtr& mesh) {
        MeshBuffers& m = meshes[mesh->Id()];
        m.drawnIn = frame;
        if (m.vao)
            return m;
        m.owner = mesh;
        m.faceted = IsFaceted(*mesh);
        // A faceted mesh is drawn with its corners shared (see WeldFaceted), so the vertex stage
        // runs about a third as often as on its three corners per triangle.
        const std::vector<Vertex>* vertices = &mesh->Vertices();
        const std::vector<uint32_t>* indices = &mesh->Indices();
        if (m.faceted) {
            WeldFaceted(*mesh, weldedVertices, weldedIndices);
            vertices = &weldedVertices;
            indices = &weldedIndices;
        }
        if (indices->size() / 3 >= 2 * k_ChunkTriangles) {
            if (indices != &weldedIndices)
                weldedIndices = *indices;
            m.chunks = SplitIntoChunks(*vertices, weldedIndices, m.order, k_ChunkTriangles);
            indices = &weldedIndices;
        }
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ebo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices->size() * sizeof(Vertex)),
                     vertices->data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices->size() * sizeof(uint32_t)),
                     indices->data(), GL_STATIC_DRAW);
        VertexLayout();
        m.indexCount = static_cast<GLsizei>(indices->size());
        return m;
    }

    /// One colour and one normal at the three corners of every triangle, and no triangle so large
    /// that fog taken from one corner would show as steps between neighbouring faces (the fog of a
    /// scene grows over hundreds of metres: across 64 m it changes by a few hundredths at most).
    static bool IsFaceted(const Mesh& mesh) {
        constexpr float k_LongestEdge = 64.0f;
        const std::vector<Vertex>& v = mesh.Vertices();
        const std::vector<uint32_t>& index = mesh.Indices();
        for (size_t i = 0; i + 2 < index.size(); i += 3) {
            const Vertex& a = v[index[i]];
            const Vertex& b = v[index[i + 1]];
            const Vertex& c = v[index[i + 2]];
            if (a.normal != b.normal || a.normal != c.normal || a.color != b.color || a.color != c.color)
                return false;
            if (math::Distance(a.position, b.position) > k_LongestEdge ||
                math::Distance(b.position, c.position) > k_LongestEdge ||
                math::Distance(c.position, a.position) > k_LongestEdge)
                return false;
        }
        return true;
    }

    /// Makes `program` current with u_Unlit at `unlit`.
    void Use(Program& program, float unlit) {
        if (current != &program) {
            glUseProgram(program.id);
            current = &program;
        }
        if (program.unlit != unlit) {
            glUniform1f(program.uUnlit, unlit);
            program.unlit = unlit;
        }
    }

    /// Frees the GPU copies of meshes nobody holds any more.
    void Sweep() {
        if (++framesSinceSweep < 60)
            return;
        framesSinceSweep = 0;
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.owner.expired()) {
                Release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
    }

    /// Frees the GPU copies the last frame did not draw; the next draw of one uploads it again
    /// from its mesh, which never changes.
    size_t ReleaseUndrawn() {
        size_t released = 0;
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.drawnIn != frame || it->second.owner.expired()) {
                Release(it->second);
                it = meshes.erase(it);
                ++released;
            } else {
                ++it;
            }
        return released;
    }

    /// Puts `count` instances in the instance buffer and points the bound vertex array's
    /// per-instance attributes at them.
    void BindInstances(const Instance* instances, size_t count) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t bytes = count * sizeof(Instance);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphaning lets the driver hand out fresh storage instead of waiting for the GPU.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        auto attribute = [&](GLuint location, GLint size, size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
            glVertexAttribDivisor(location, 1);
        };
        for (GLuint c = 0; c < 4; ++c)
            attribute(shaders::k_Model0 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
        for (GLuint c = 0; c < 3; ++c)
            attribute(shaders::k_Normal0 + c, 3, offsetof(Instance, normal) + c * 3 * sizeof(float));
        attribute(shaders::k_Tint, 4, offsetof(Instance, tint));
        attribute(shaders::k_Emission, 4, offsetof(Instance, emission));
    }

    /// Draws `count` instances (bound) of `buffers` and returns the triangles sent; `counts`, when
    /// given, gains their triangles. A lone object of a chunked mesh sends its chunks in view in
    /// bands of distance from `eye` beyond `nearestBand` (0: in the mesh's own order).
    size_t DrawInView(MeshBuffers& buffers, const Mesh& mesh, const Frustum& frustum, const Vector3& eye,
                      float nearestBand, const Matrix4& viewProjection, const Instance* instances,
                      size_t count, bool mirrored, int& drawCalls, FrameCounts* counts) {
        ranges.clear();
        // One object of a chunked mesh sends only its chunks in view, neighbours in one call. Several
        // objects of one mesh go in one call whole: what one does not see another may.
        if (buffers.chunks.empty() || count != 1) {
            ranges.emplace_back(0u, static_cast<uint32_t>(buffers.indexCount / 3));
        } else {
            const Matrix4 model = glm::make_mat4(instances[0].model);
            seenChunks.clear();
            for (uint32_t c = 0; c < buffers.chunks.size(); ++c) {
                const Bounds box = buffers.chunks[c].bounds.Transformed(model);
                if (frustum.SeesBox(box.center, box.extents))
                    seenChunks.push_back(ChunkInView{BoxDistance(box, eye), c});
            }
            RangesNearToFar(buffers.chunks, seenChunks, nearestBand, ranges);
        }
        size_t sent = 0;
        for (const auto& [first, triangles] : ranges) {
            glDrawElementsInstanced(
                GL_TRIANGLES, static_cast<GLsizei>(triangles * 3), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(static_cast<size_t>(first) * 3 * sizeof(uint32_t)),
                static_cast<GLsizei>(count));
            ++drawCalls;
            sent += static_cast<size_t>(triangles) * count;
        }
        if (counts) {
            // The mesh's own triangles, in the order and the ranges sent.
            std::vector<uint32_t>& indices = chunkIndices;
            indices.clear();
            const std::vector<uint32_t>& all = mesh.Indices();
            for (const auto& [first, triangles] : ranges)
                for (uint32_t t = first; t < first + triangles; ++t) {
                    const size_t from = (buffers.order.empty() ? t : buffers.order[t]) * size_t{3};
                    indices.insert(indices.end(), all.begin() + static_cast<std::ptrdiff_t>(from),
                                   all.begin() + static_cast<std::ptrdiff_t>(from + 3));
                }
            for (size_t i = 0; i < count; ++i)
                CountTriangles(mesh.Vertices(), indices, viewProjection * glm::make_mat4(instances[i].model),
                               mirrored, *counts);
        }
        return sent;
    }

    /// Fills the streaming buffers with CPU-built geometry and binds them.
    void Stream(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
        if (!stream.vao) {
            glGenVertexArrays(1, &stream.vao);
            glGenBuffers(1, &stream.vbo);
            glGenBuffers(1, &stream.ebo);
            glBindVertexArray(stream.vao);
            glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
            VertexLayout();
        }
        glBindVertexArray(stream.vao);
        glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
        const size_t vbytes = vertices.size() * sizeof(Vertex);
        if (vbytes > streamVertexCapacity)
            streamVertexCapacity = std::max(vbytes, streamVertexCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamVertexCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vertices.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.ebo);
        const size_t ibytes = indices.size() * sizeof(uint32_t);
        if (ibytes > streamIndexCapacity)
            streamIndexCapacity = std::max(ibytes, streamIndexCapacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamIndexCapacity), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), indices.data());
    }
};

Renderer::Renderer() : m_gpu(std::make_unique<Gpu>()) {}
Renderer::~Renderer() {
    if (m_scaledFbo) {
        glDeleteFramebuffers(1, &m_scaledFbo);
        glDeleteTextures(1, &m_scaledColor);
        glDeleteRenderbuffers(1, &m_scaledDepth);
    }
}

void Renderer::SetRenderScale(float scale) {
    m_renderScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

std::unique_ptr<Renderer> Renderer::Create(std::string* error) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    Gpu& gpu = *renderer->m_gpu;
    std::string why;
    // The faceted program is the same source with FACETED defined.
    if (!Link("", gpu.smooth, why) || !Link("#define FACETED 1\n", gpu.faceted, why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    glGenBuffers(1, &gpu.instanceBuffer);
    return renderer;
}

size_t Renderer::GpuMeshCount() const {
    return m_gpu->meshes.size();
}

size_t Renderer::ReleaseUndrawn() {
    return m_gpu->ReleaseUndrawn();
}

void Renderer::RenderAll(const World& world, glm::ivec2 size) {
    m_counting = m_countWanted;
    m_countWanted = false;
    if (m_counting) {
        m_counts = {};
        m_counts.coveredPixels = epoxy_is_desktop_gl() ? 0 : -1;
    }
    DrawScaled(world, size);
    if (m_counting) {
        m_counts.drawCalls = m_drawCalls;
        m_counting = false;
        m_counted = true;
    }
}

void Renderer::DrawScaled(const World& world, glm::ivec2 size) {
    if (m_renderScale >= 1.0f) {
        DrawCameras(world, size);
        return;
    }
    const glm::ivec2 small = glm::max(glm::ivec2(glm::vec2(size) * m_renderScale), glm::ivec2(1));
    if (!m_scaledFbo) {
        glGenFramebuffers(1, &m_scaledFbo);
        glGenTextures(1, &m_scaledColor);
        glGenRenderbuffers(1, &m_scaledDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_scaledFbo);
    if (small != m_scaledSize) {
        glBindTexture(GL_TEXTURE_2D, m_scaledColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, small.x, small.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, m_scaledDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, small.x, small.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_scaledColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_scaledDepth);
        m_scaledSize = small;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // No usable target: draw at full size rather than not at all.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DrawCameras(world, size);
        return;
    }
    DrawCameras(world, small);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scaledFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, small.x, small.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    m_lastSize = size;
}

void Renderer::DrawCameras(const World& world, glm::ivec2 size) {
    ++m_gpu->frame;
    m_drawCalls = 0;
    m_triangles = 0;
    std::vector<Camera*>& cameras = m_gpu->cameras;
    Camera::AllEnabled(world, cameras);
    if (cameras.empty()) {
        const Color sky = RenderSettings::Of(world).skyColor;
        glViewport(0, 0, size.x, size.y);
        glClearColor(sky.r, sky.g, sky.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_lastSize = size;
        return;
    }
    for (const Camera* camera : cameras)
        RenderCamera(world, *camera, size);
    m_lastSize = size;
    if (m_counting)
        m_counts.pixels = static_cast<long long>(size.x) * size.y;
}

void Renderer::CountCovered(glm::ivec2 size) {
    if (m_counts.coveredPixels < 0)
        return;
    std::vector<float>& depth = m_gpu->depth;
    depth.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y));
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(target));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.x, size.y, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // Several cameras draw over each other: the widest cover stands for the frame.
    const auto covered = std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; });
    m_counts.coveredPixels = std::max(m_counts.coveredPixels, static_cast<long long>(covered));
}

void Renderer::Render(const World& world, const Camera& camera, glm::ivec2 size) {
    ++m_gpu->frame;
    m_drawCalls = 0;
    m_triangles = 0;
    RenderCamera(world, camera, size);
}

void Renderer::RenderCamera(const World& world, const Camera& camera, glm::ivec2 size) {
    Gpu& gpu = *m_gpu;
    gpu.Sweep();
    m_lastSize = size;
    size = glm::max(size, glm::ivec2(1));
    const Environment env = RenderSettings::Of(world);

    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
    case CameraClear::Skybox:
        glClearColor(env.skyColor.r, env.skyColor.g, env.skyColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                     camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const Matrix4 viewProjection = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
    const Frustum frustum(viewProjection);
    const Transform& eye = camera.GetTransform();
    const Vector3 eyePosition = eye.Position();

    Vector3 lightDirection(0.0f, -1.0f, 0.0f);
    Vector3 lightColor(0.0f);
    if (const Light* light = Light::Find(world)) {
        lightDirection = math::Normalized(light->Direction());
        lightColor = Vector3(light->color.r, light->color.g, light->color.b) * light->intensity;
    }
    const float fogMode = !env.fog ? 0.0f : static_cast<float>(static_cast<int>(env.fogMode) + 1);
    for (Gpu::Program* program : {&gpu.smooth, &gpu.faceted}) {
        glUseProgram(program->id);
        glUniformMatrix4fv(program->uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(program->uLightDirection, 1, glm::value_ptr(lightDirection));
        glUniform3fv(program->uLightColor, 1, glm::value_ptr(lightColor));
        glUniform3f(program->uAmbient, env.ambientColor.r, env.ambientColor.g, env.ambientColor.b);
        glUniform3fv(program->uCameraPosition, 1, glm::value_ptr(eyePosition));
        glUniform4f(program->uFog, fogMode, env.fogStartDistance, env.fogEndDistance, env.fogDensity);
        glUniform3f(program->uFogColor, env.fogColor.r, env.fogColor.g, env.fogColor.b);
        glUniform1f(program->uUnlit, 0.0f);
        program->unlit = 0.0f;
    }
    gpu.current = &gpu.faceted;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The view matrix mirrors z, so triangles that run clockwise in the engine's frame (its
    // front faces) arrive clockwise on screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    // --- Opaque: one instanced draw per mesh, the nearest first ------------------------------------
    // Near objects drawn first fill the depth buffer, so the rasteriser skips shading most of what
    // lies behind them. Instances of one mesh go in one call; the calls go by their nearest one.
    std::vector<Blended>& blended = gpu.blended;
    std::vector<OpaqueItem>& opaque = gpu.opaque;
    blended.clear();
    opaque.clear();
    for (const MeshRenderer* r : MeshRenderer::Enabled()) {
        if (&r->GetGameObject().GetWorld() != &world)
            continue;
        const MeshPtr full = r->GetMesh();
        if (!full || full->Indices().empty())
            continue;
        const Matrix4 model = r->GetTransform().LocalToWorldMatrix();
        const Bounds bounds = full->GetBounds().Transformed(model);
        const bool fullSeen = frustum.Sees(bounds.center, math::Magnitude(bounds.extents));
        if (!fullSeen && r->Lods().empty())
            continue;
        const Vector3 outside =
            glm::max(glm::abs(eyePosition - bounds.center) - bounds.extents, Vector3(0.0f));
        MeshPtr mesh = r->Lods().empty() ? full : r->MeshAt(math::Magnitude(outside));
        if (!mesh || mesh->Indices().empty())
            continue;
        // A level may reach beyond the full mesh (a far figure's merged body hangs on one of its
        // parts), so what is drawn is culled by its own box.
        if (mesh != full) {
            const Bounds drawn = mesh->GetBounds().Transformed(model);
            if (!frustum.Sees(drawn.center, math::Magnitude(drawn.extents)))
                continue;
        } else if (!fullSeen) {
            continue;
        }
        const MaterialPtr material = r->GetSharedMaterial();
        Color tint = material->color;
        tint.a = material->EffectiveAlpha();
        const Instance instance = MakeInstance(model, tint, material->emission);
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
        if (material->IsBlended())
            blended.push_back(Blended{math::Distance(bounds.center, eyePosition), r, nullptr, nullptr,
                                      std::move(mesh), mirrored, instance});
        else
            // By the nearest point of its box: a large mesh the eye stands over (a piece of ground,
            // the village) goes before the small things beyond it whose centres lie nearer.
            opaque.push_back(
                OpaqueItem{mesh.get(), mirrored, math::Magnitude(outside), 0.0f, std::move(mesh), instance});
    }
    // Each instance learns its batch's nearest distance; then batches go near to far, and within
    // one the instances too.
    std::sort(opaque.begin(), opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
        if (a.mesh->Id() != b.mesh->Id())
            return a.mesh->Id() < b.mesh->Id();
        if (a.mirrored != b.mirrored)
            return a.mirrored < b.mirrored;
        return a.distance < b.distance;
    });
    for (size_t start = 0; start < opaque.size();) {
        size_t end = start;
        while (end < opaque.size() && opaque[end].mesh == opaque[start].mesh &&
               opaque[end].mirrored == opaque[start].mirrored)
            opaque[end++].batchDistance = opaque[start].distance;
        start = end;
    }
    std::sort(opaque.begin(), opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
        if (a.batchDistance != b.batchDistance)
            return a.batchDistance < b.batchDistance;
        if (a.mesh->Id() != b.mesh->Id())
            return a.mesh->Id() < b.mesh->Id();
        if (a.mirrored != b.mirrored)
            return a.mirrored < b.mirrored;
        return a.distance < b.distance;
    });
    std::vector<Instance>& instances = gpu.batch;
    size_t unflushed = 0;
    for (size_t start = 0; start < opaque.size();) {
        size_t end = start;
        instances.clear();
        while (end < opaque.size() && opaque[end].mesh == opaque[start].mesh &&
               opaque[end].mirrored == opaque[start].mirrored)
            instances.push_back(opaque[end++].instance);
        glFrontFace(opaque[start].mirrored ? GL_CCW : GL_CW);
        Gpu::MeshBuffers& buffers = gpu.Upload(opaque[start].keep);
        gpu.Use(buffers.faceted ? gpu.faceted : gpu.smooth, 0.0f);
        glBindVertexArray(buffers.vao);
        gpu.BindInstances(instances.data(), instances.size());
        const size_t sent =
            gpu.DrawInView(buffers, *opaque[start].mesh, frustum, eyePosition, k_NearestBand, viewProjection,
                           instances.data(), instances.size(), opaque[start].mirrored, m_drawCalls,
                           m_counting ? &m_counts : nullptr);
        m_triangles += sent;
        unflushed += sent;
        if (unflushed >= k_FlushTriangles) {
            glFlush();
            unflushed = 0;
        }
        start = end;
    }
    if (m_counting)
        CountCovered(size);

    // --- Blended: meshes, lines and particles, far to near --------------------------------------
    for (const LineRenderer* line : LineRenderer::Enabled())
        if (&line->GetGameObject().GetWorld() == &world && line->PositionCount() >= 2) {
            Vector3 middle(0.0f);
            for (const Vector3& p : line->positions)
                middle += p;
            middle /= static_cast<float>(line->positions.size());
            if (!line->useWorldSpace)
                middle = line->GetTransform().TransformPoint(middle);
            blended.push_back(
                Blended{math::Distance(middle, eyePosition), nullptr, line, nullptr, nullptr, false, {}});
        }
    for (const ParticleSystem* system : ParticleSystem::Enabled())
        if (&system->GetGameObject().GetWorld() == &world && system->ParticleCount() > 0)
            blended.push_back(Blended{math::Distance(system->GetTransform().Position(), eyePosition),
                                      nullptr,
                                      nullptr,
                                      system,
                                      nullptr,
                                      false,
                                      {}});
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Blended& a, const Blended& b) { return a.distance > b.distance; });

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const Instance identity = MakeInstance(Matrix4(1.0f), Color::k_White, Color::k_Black);
    const Vector3 right = eye.Right();
    const Vector3 up = eye.Up();
    std::vector<Vertex>& vertices = gpu.streamVertices;
    std::vector<uint32_t>& indices = gpu.streamIndices;
    for (const Blended& item : blended) {
        if (item.mesh) {
            glEnable(GL_CULL_FACE);
            glFrontFace(item.mirrored ? GL_CCW : GL_CW);
            Gpu::MeshBuffers& buffers = gpu.Upload(item.meshData);
            gpu.Use(buffers.faceted ? gpu.faceted : gpu.smooth, 0.0f);
            glBindVertexArray(buffers.vao);
            gpu.BindInstances(&item.instance, 1);
            m_triangles += gpu.DrawInView(buffers, *item.meshData, frustum, eyePosition, 0.0f, viewProjection,
                                          &item.instance, 1, item.mirrored, m_drawCalls,
                                          m_counting ? &m_counts : nullptr);
            continue;
        }
        if (item.line) {
            item.line->BuildRibbon(eyePosition, vertices, indices);
        } else {
            vertices.clear();
            indices.clear();
            // Camera-facing quads, one per particle, clockwise seen from the camera.
            for (const Particle& p : item.particles->Particles()) {
                const Vector3 c = item.particles->WorldPositionOf(p);
                const float half = item.particles->SizeOf(p) * 0.5f;
                const Color color = item.particles->ColorOf(p);
                const Vector3 n = -eye.Forward();
                const auto base = static_cast<uint32_t>(vertices.size());
                vertices.push_back(Vertex{c + (-right - up) * half, n, color, Vector2(0.0f, 0.0f)});
                vertices.push_back(Vertex{c + (-right + up) * half, n, color, Vector2(0.0f, 1.0f)});
                vertices.push_back(Vertex{c + (right + up) * half, n, color, Vector2(1.0f, 1.0f)});
                vertices.push_back(Vertex{c + (right - up) * half, n, color, Vector2(1.0f, 0.0f)});
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        }
        if (indices.empty())
            continue;
        if (item.particles)
            m_triangles += indices.size() / 3;
        glDisable(GL_CULL_FACE);
        gpu.Use(gpu.smooth, 1.0f);
        gpu.Stream(vertices, indices);
        gpu.BindInstances(&identity, 1);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr,
                                1);
        ++m_drawCalls;
        if (m_counting) {
            // Drawn without culling: both windings reach the screen.
            FrameCounts streamed;
            CountTriangles(vertices, indices, viewProjection, false, streamed);
            m_counts.front += streamed.front + streamed.back;
            m_counts.offscreen += streamed.offscreen;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glBindVertexArray(0);
    // The rasteriser shades the rest of the scene while the caller goes on (the UI, the next camera).
    glFlush();
}

Image Renderer::ReadPixels() const {
    Image image;
    image.width = std::max(m_lastSize.x, 0);
    image.height = std::max(m_lastSize.y, 0);
    image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    if (image.rgba.empty())
        return image;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

bool Renderer::WritePng(const std::filesystem::path& path, const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        if (error)
            *error = "the image is empty";
        return false;
    }
    // Image files list the top row first; the pixels here start at the bottom.
    const size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> flipped(image.rgba.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.rgba.data() + static_cast<size_t>(image.height - 1 - y) * row, row,
                    flipped.data() + static_cast<size_t>(y) * row);
    // Encoded in memory and written through the shared atomic writer: a fresh temporary file
    // (never one a link was planted at) renamed over the target, so a reader never sees half a file.
    std::string png;
    const auto append = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                                   static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, flipped.data(),
                                static_cast<int>(row))) {
        if (error)
            *error = "cannot encode the image";
        return false;
    }
    std::string writeError;
    if (!io::WriteFileAtomic(path, png, &writeError)) {
        if (error)
            *error = writeError;
        return false;
    }
    return true;
}

} // namespace engine::render
