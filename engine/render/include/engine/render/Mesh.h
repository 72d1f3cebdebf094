#pragma once

#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

// Meshes live in the engine's left-handed frame (+X right, +Y up, +Z forward). A triangle's
// front face is the side from which its corners run clockwise; its outward normal is
// Cross(b - a, c - a). Every generator below keeps to this, so back faces can be culled.

namespace engine::render {

using math::Color;
using math::Matrix4;
using math::Vector2;
using math::Vector3;

/// An axis-aligned box given by its centre and half size.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f}; ///< half the size along each axis, never negative

    static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
        return Bounds{(min + max) * 0.5f, (max - min) * 0.5f};
    }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    /// Grows the box to take in `point`.
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
    /// Inside or on the surface.
    bool Contains(const Vector3& point) const;
    /// The box around this box after `m` moved, turned and scaled it.
    Bounds Transformed(const Matrix4& m) const;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Vertex {
    Vector3 position{0.0f};
    Vector3 normal{0.0f, 1.0f, 0.0f}; ///< unit length
    Color color = Color::k_White;     ///< multiplies the material colour
    Vector2 uv{0.0f};
};

/// How a generated surface is lit: one normal per triangle (the low-poly look) or normals
/// shared across edges that follow the curved surface.
enum class Shading { Flat, Smooth };

/// Triangle-list geometry on the CPU. Immutable once made, so renderers can share one mesh
/// and the GPU copy (made lazily by the Renderer when a GL context exists) never goes stale.
class Mesh {
public:
    /// Indices are taken three by three; each must be below vertices.size().
    Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices);

    const std::vector<Vertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    size_t TriangleCount() const { return m_indices.size() / 3; }
    /// Box around every vertex, in the mesh's own space.
    const Bounds& GetBounds() const { return m_bounds; }
    /// Unique for the life of the process; the GPU cache keys on it.
    uint64_t Id() const { return m_id; }

    /// A copy in which every triangle has its own three vertices carrying its face normal.
    std::shared_ptr<Mesh> Unwelded() const;

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint32_t> m_indices;
    Bounds m_bounds;
    uint64_t m_id;
};

using MeshPtr = std::shared_ptr<const Mesh>;

/// Builds a mesh triangle by triangle, or by baking other meshes with transforms.
class MeshBuilder {
public:
    /// Colour given to vertices added through the position-only calls below.
    void SetColor(const Color& color) { m_color = color; }

    uint32_t AddVertex(const Vertex& vertex);
    /// Corners in clockwise order seen from the front.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    /// A triangle with its own vertices and its face normal; clockwise seen from the front.
    void AddFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    /// Two flat triangles a-b-c and a-c-d; clockwise seen from the front.
    void AddFlatQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    /// Appends `mesh` moved by `transform` (normals follow; a mirroring transform keeps the
    /// faces pointing outwards), its vertex colours multiplied by `tint`.
    void Append(const Mesh& mesh, const Matrix4& transform = Matrix4(1.0f),
                const Color& tint = Color::k_White);

    /// Room for `vertices` and `indices` in all, so that appends up to them copy nothing twice.
    void Reserve(size_t vertices, size_t indices) {
        m_vertices.reserve(vertices);
        m_indices.reserve(indices);
    }

    size_t VertexCount() const { return m_vertices.size(); }
    size_t TriangleCount() const { return m_indices.size() / 3; }

    /// The mesh so far; the builder stays usable. Flat unwelds it (face normals everywhere);
    /// Smooth keeps the vertices as they were given.
    std::shared_ptr<Mesh> Build(Shading shading = Shading::Smooth) const&;
    /// The same, moving the builder's arrays into the mesh instead of copying them; the builder
    /// is left empty.
    std::shared_ptr<Mesh> Build(Shading shading = Shading::Smooth) &&;

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint32_t> m_indices;
    Color m_color = Color::k_White;
};

/// Generated primitives, centred on the origin unless said otherwise. `segments` count the
/// divisions around the Y axis, `rings` those from bottom to top; both have sensible minimums.
namespace meshes {

/// Axis-aligned box of the given size (its faces are flat under either shading).
std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1.0f), Shading shading = Shading::Flat);
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12,
                             Shading shading = Shading::Smooth);
/// Height is the total height, hemispherical ends included (at least 2 * radius).
std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int rings = 8,
                              Shading shading = Shading::Smooth);
/// Along Y, from -height/2 to +height/2, with flat caps.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16,
                               Shading shading = Shading::Smooth);
/// Base of `radius` at -height/2, apex at +height/2.
std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 16,
                           Shading shading = Shading::Smooth);
/// Ring in the XZ plane: the tube's centre line has radius `majorRadius`.
std::shared_ptr<Mesh> Torus(float majorRadius = 0.5f, float minorRadius = 0.2f, int segments = 24,
                            int sides = 12, Shading shading = Shading::Smooth);
/// Single-sided, facing +Y, `size.x` by `size.y` along X and Z, split into cells.
std::shared_ptr<Mesh> Plane(const Vector2& size = Vector2(10.0f), int subdivisions = 1,
                            Shading shading = Shading::Flat);

/// A grid of heights: heights[z * columns + x], `columns` along +X and heights.size() /
/// columns rows along +Z, `cellSize` apart, the first sample at the origin. Vertex colours
/// come from `colors` (same layout) when it is not empty. Faces +Y.
struct HeightField {
    int columns = 0;
    std::vector<float> heights;
    std::vector<Color> colors;
    Vector2 cellSize{1.0f};
};
std::shared_ptr<Mesh> FromHeightField(const HeightField& field, Shading shading = Shading::Flat);

} // namespace meshes

} // namespace engine::render
