/*
 * Builds triangle meshes and their bounding boxes. The shape generators feed vertices and
 * triangles to a Surface, several of them by revolving a profile, and Surface settles the winding;
 * MeshBuilder instead relies on the corner order its callers give. Both end in the Mesh
 * constructor, which checks the indices, measures the box and draws a new id. Flat shading asked
 * of either is a last step, Unwelded, which gives every triangle three corners of its own.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Assert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/matrix.hpp>

namespace engine::render {

namespace {

// Atomic, so that meshes built on several threads still get different ids. Counting starts at 1,
// which leaves 0 free to mean no mesh.
std::atomic<uint64_t> g_nextMeshId{1};

// The corner order decides which way the normal points: swapping b and c reverses it. Unwelded
// reads a zero result as a triangle without area.
Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    return math::Normalized(math::Cross(b - a, c - a));
}

/// Geometry under construction for the generators. Triangles are handed over in any order
/// and wound here so that they face the way their vertex normals say, which keeps every
/// generator's winding right by construction; triangles without area (at poles and apexes)
/// are dropped.
class Surface {
public:
    // Normals may come in at any length, since they are made unit length here. Indices are handed
    // out one after another, which Lathe, Cap, Plane and the height field rely on to compute a
    // neighbour's index instead of storing it.
    uint32_t Add(const Vector3& position, const Vector3& normal, const Vector2& uv) {
        m_vertices.push_back(Vertex{position, math::Normalized(normal), Color::k_White, uv});
        return static_cast<uint32_t>(m_vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        const Vector3& pa = m_vertices[a].position;
        const Vector3& pb = m_vertices[b].position;
        const Vector3& pc = m_vertices[c].position;
        const Vector3 geometric = math::Cross(pb - pa, pc - pa);
        // The squared length of the cross product is four times the squared area, so the limit
        // drops areas under about 5e-8. It is absolute and does not scale with the shape. Only the
        // triangle goes; its vertices stay, so indices already handed out remain right.
        if (math::SqrMagnitude(geometric) < 1e-14f)
            return;
        // The sum of the three normals stands for the side the triangle should face. If the
        // geometric normal points against it, swapping two corners turns the triangle round.
        const Vector3 wanted = m_vertices[a].normal + m_vertices[b].normal + m_vertices[c].normal;
        if (math::Dot(geometric, wanted) < 0.0f)
            std::swap(b, c);
        m_indices.insert(m_indices.end(), {a, b, c});
    }
    // Corners must go round the edge, in either direction, because the split runs from a to c.
    // Each half is wound and dropped on its own, so a quad with two corners at a pole still leaves
    // one triangle.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Moves the arrays out, so the surface is spent afterwards and nothing more may be added to
    // it.
    std::shared_ptr<Mesh> Finish(Shading shading) {
        auto mesh = std::make_shared<Mesh>(std::move(m_vertices), std::move(m_indices));
        return shading == Shading::Flat ? mesh->Unwelded() : mesh;
    }

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint32_t> m_indices;
};

/// A point of a profile revolved about Y: distance from the axis, height, and the profile's
/// outward normal in the (radial, up) plane.
struct ProfilePoint {
    float radius;
    float y;
    Vector2 normal;
};

/// Revolves a profile (bottom to top) about the Y axis. The seam column is doubled so that
/// texture coordinates wrap cleanly.
void Lathe(Surface& s, const std::vector<ProfilePoint>& profile, int segments) {
    // 8 segments give 9 columns: the last lies where the first does but has u = 1 instead of 0.
    // The profile needs at least two points, as v divides by its size less one.
    const uint32_t columns = static_cast<uint32_t>(segments) + 1;
    std::vector<uint32_t> first(profile.size());
    for (size_t k = 0; k < profile.size(); ++k) {
        const ProfilePoint& p = profile[k];
        for (uint32_t i = 0; i < columns; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float angle = u * 2.0f * math::k_Pi;
            const float c = std::cos(angle);
            const float sn = std::sin(angle);
            const uint32_t index =
                s.Add(Vector3(p.radius * c, p.y, p.radius * sn),
                      Vector3(p.normal.x * c, p.normal.y, p.normal.x * sn),
                      Vector2(u, static_cast<float>(k) / static_cast<float>(profile.size() - 1)));
            // Remembers where each row starts, since the surface may already hold other vertices.
            // Within a row the columns are consecutive, so first[k] + i is column i of row k.
            if (i == 0)
                first[k] = index;
        }
    }
    // Joins each row to the next. The inner loop stops one column short because each quad also
    // takes column i + 1.
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (uint32_t i = 0; i < columns - 1; ++i) {
            const uint32_t a = first[k] + i;
            const uint32_t b = first[k + 1] + i;
            s.Quad(a, b, b + 1, a + 1);
        }
}

/// A disc at height y facing up or down.
void Cap(Surface& s, float radius, float y, bool up, int segments) {
    const Vector3 normal = up ? math::k_Up : math::k_Down;
    // The cap has vertices of its own, even where its rim meets a side, so the edge between them
    // stays hard in smooth shading.
    const uint32_t center = s.Add(Vector3(0.0f, y, 0.0f), normal, Vector2(0.5f));
    const uint32_t ring = center + 1;
    for (int i = 0; i <= segments; ++i) {
        const float angle = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * math::k_Pi;
        const float c = std::cos(angle);
        const float sn = std::sin(angle);
        s.Add(Vector3(radius * c, y, radius * sn), normal, Vector2(0.5f + 0.5f * c, 0.5f + 0.5f * sn));
    }
    // The rim has segments + 1 points, so ring + i + 1 exists for the last triangle too. The same
    // order serves caps facing up and down, because Tri turns the triangles to match the normal.
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i)
        s.Tri(center, ring + i, ring + i + 1);
}

/// Quarter circle of a sphere's profile from latitude `from` to `to` (radians), offset in y.
void Arc(std::vector<ProfilePoint>& out, float radius, float yOffset, float from, float to, int steps) {
    // Both ends are included, which gives steps + 1 points; steps must be at least 1 for the
    // division.
    for (int k = 0; k <= steps; ++k) {
        const float phi = from + (to - from) * static_cast<float>(k) / static_cast<float>(steps);
        out.push_back({radius * std::cos(phi), yOffset + radius * std::sin(phi),
                       Vector2(std::cos(phi), std::sin(phi))});
    }
}

} // namespace

// Only grows the box: what it already covers stays covered, so the first point or box of a set
// should be assigned, not encapsulated.
void Bounds::Encapsulate(const Vector3& point) {
    *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

// Points exactly on a face count as inside.
bool Bounds::Contains(const Vector3& point) const {
    const Vector3 d = glm::abs(point - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

Bounds Bounds::Transformed(const Matrix4& m) const {
    // The extents of a transformed box along each world axis are the absolute values of the
    // matrix's rows applied to the extents (Arvo's method): exact, without visiting corners.
    const Vector3 c = math::MultiplyPoint3x4(m, center);
    // Without the absolute value, negative entries would shrink the box. A quarter turn about Y,
    // for example, takes extents (1, 2, 3) to (3, 2, 1), whatever the sign of the turn. The matrix
    // is read as m[column][row], and must be affine.
    Vector3 e(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            e[row] += std::fabs(m[col][row]) * extents[col];
    return Bounds{c, e};
}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices)
    : m_vertices(std::move(vertices)), m_indices(std::move(indices)), m_id(g_nextMeshId++) {
    // The parameters have been moved from by now, so all checks and the measuring below read the
    // members.
    VEL_ASSERT(m_indices.size() % 3 == 0, "a mesh is a list of triangles: three indices each");
    for ([[maybe_unused]] uint32_t index : m_indices)
        VEL_ASSERT(index < m_vertices.size(), "every index must name a vertex");
    // Covers every vertex, also those no triangle uses. A mesh without vertices keeps its bounds
    // as first initialised.
    if (!m_vertices.empty()) {
        Vector3 lo = m_vertices[0].position;
        Vector3 hi = lo;
        for (const Vertex& v : m_vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        m_bounds = Bounds::FromMinMax(lo, hi);
    }
}

// Returns a new mesh with its own id and leaves this one alone. A box of 12 triangles over 24
// vertices comes out with 36 vertices, and its indices simply count from 0 to 35.
std::shared_ptr<Mesh> Mesh::Unwelded() const {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(m_indices.size());
    indices.reserve(m_indices.size());
    for (size_t t = 0; t + 2 < m_indices.size(); t += 3) {
        Vertex a = m_vertices[m_indices[t]];
        Vertex b = m_vertices[m_indices[t + 1]];
        Vertex c = m_vertices[m_indices[t + 2]];
        Vector3 n = FaceNormal(a.position, b.position, c.position);
        // A triangle without area has no direction of its own, so it takes the mean of its
        // corners' old normals.
        if (n == Vector3(0.0f))
            n = math::Normalized(a.normal + b.normal + c.normal);
        a.normal = b.normal = c.normal = n;
        for (const Vertex& v : {a, b, c}) {
            indices.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.push_back(v);
        }
    }
    return std::make_shared<Mesh>(std::move(vertices), std::move(indices));
}

uint32_t MeshBuilder::AddVertex(const Vertex& vertex) {
    m_vertices.push_back(vertex);
    return static_cast<uint32_t>(m_vertices.size() - 1);
}

// Takes the corner order as given: unlike Surface::Tri, nothing here turns a triangle round or
// drops one without area.
void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    VEL_ASSERT(a < m_vertices.size() && b < m_vertices.size() && c < m_vertices.size(),
               "add the vertices before the triangles that use them");
    m_indices.insert(m_indices.end(), {a, b, c});
}

// Shares no vertices with earlier triangles, so the face keeps its own normal. The colour is the
// builder's at the moment of the call; changing it later leaves this triangle as it is.
void MeshBuilder::AddFlatTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 n = FaceNormal(a, b, c);
    const uint32_t first = static_cast<uint32_t>(m_vertices.size());
    m_vertices.push_back(Vertex{a, n, m_color, Vector2(0.0f, 0.0f)});
    m_vertices.push_back(Vertex{b, n, m_color, Vector2(0.0f, 1.0f)});
    m_vertices.push_back(Vertex{c, n, m_color, Vector2(1.0f, 1.0f)});
    m_indices.insert(m_indices.end(), {first, first + 1, first + 2});
}

// Corners go round the edge. The halves get their normals separately, so four corners that are not
// in one plane show a crease from a to c.
void MeshBuilder::AddFlatQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    AddFlatTriangle(a, b, c);
    AddFlatTriangle(a, c, d);
}

namespace {
/// Room for `more` elements past the end, growing geometrically so that many appends stay linear.
template <class T> void MakeRoom(std::vector<T>& list, size_t more) {
    // Reserving just what is needed would reallocate on every append. With 100 elements in a
    // capacity of 100, room for 10 more reserves 200, not 110.
    const size_t needed = list.size() + more;
    if (needed > list.capacity())
        list.reserve(std::max(needed, list.capacity() * 2));
}
} // namespace

void MeshBuilder::Append(const Mesh& mesh, const Matrix4& transform, const Color& tint) {
    const glm::mat3 linear(transform);
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them. It needs a transform that can be inverted, so no
    // axis may be scaled to zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // Taken before any vertex is added, as it shifts the incoming indices: after 24 vertices,
    // index 5 of the new mesh becomes 29.
    const uint32_t base = static_cast<uint32_t>(m_vertices.size());
    MakeRoom(m_vertices, mesh.Vertices().size());
    if (transform == Matrix4(1.0f) && tint == Color::k_White) {
        // Unmoved and untinted (a renderer's own mesh taking in more): the vertices as they are,
        // their normals already unit length.
        m_vertices.insert(m_vertices.end(), mesh.Vertices().begin(), mesh.Vertices().end());
        MakeRoom(m_indices, mesh.Indices().size());
        for (const uint32_t index : mesh.Indices())
            m_indices.push_back(base + index);
        return;
    }
    for (const Vertex& source : mesh.Vertices())
        m_vertices.push_back(Vertex{math::MultiplyPoint3x4(transform, source.position),
                                    math::Normalized(normalMatrix * source.normal), source.color * tint,
                                    source.uv});
    const auto& source = mesh.Indices();
    MakeRoom(m_indices, source.size());
    for (size_t t = 0; t + 2 < source.size(); t += 3) {
        // A mirror turns clockwise corners anticlockwise; swapping two keeps the front outside.
        const uint32_t b = source[t + (mirrored ? 2 : 1)];
        const uint32_t c = source[t + (mirrored ? 1 : 2)];
        m_indices.push_back(base + source[t]);
        m_indices.push_back(base + b);
        m_indices.push_back(base + c);
    }
}

// Copies the arrays, so the builder can go on growing and be built again.
std::shared_ptr<Mesh> MeshBuilder::Build(Shading shading) const& {
    if (shading == Shading::Flat)
        return Mesh(m_vertices, m_indices).Unwelded();
    return std::make_shared<Mesh>(m_vertices, m_indices);
}

// Takes the arrays instead of copying them. A moved-from vector has no promised contents, so both
// are cleared, which leaves an empty builder ready for reuse.
std::shared_ptr<Mesh> MeshBuilder::Build(Shading shading) && {
    auto mesh = std::make_shared<Mesh>(std::move(m_vertices), std::move(m_indices));
    m_vertices.clear();
    m_indices.clear();
    return shading == Shading::Flat ? mesh->Unwelded() : mesh;
}

namespace meshes {

std::shared_ptr<Mesh> Box(const Vector3& size, Shading) {
    Surface s;
    const Vector3 half = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            // The face's normal and its two edge directions are the three axes in turn: for axis 1
            // the normal is Y, u is Z and v is X. With sign -1 the same corner order would face
            // inward; Tri corrects it.
            Vector3 n(0.0f);
            n[axis] = sign;
            Vector3 u(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            Vector3 v(0.0f);
            v[(axis + 2) % 3] = 1.0f;
            const Vector3 c = n * half;
            const Vector3 du = u * half;
            const Vector3 dv = v * half;
            const uint32_t a = s.Add(c - du - dv, n, Vector2(0.0f, 0.0f));
            const uint32_t b = s.Add(c + du - dv, n, Vector2(1.0f, 0.0f));
            const uint32_t d = s.Add(c + du + dv, n, Vector2(1.0f, 1.0f));
            const uint32_t e = s.Add(c - du + dv, n, Vector2(0.0f, 1.0f));
            s.Quad(a, b, d, e);
        }
    // Each face already has its own vertices and normal: both shadings are the same box.
    return s.Finish(Shading::Smooth);
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings, Shading shading) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    // The arc runs from pole to pole, so 16 segments and 8 rings make 9 rows of 17 vertices. All
    // points of a pole's row coincide and one triangle of each quad there is dropped, leaving 224
    // triangles of 256.
    Arc(profile, radius, 0.0f, -math::k_Pi * 0.5f, math::k_Pi * 0.5f, rings);
    Surface s;
    Lathe(s, profile, segments);
    return s.Finish(shading);
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, int rings, Shading shading) {
    segments = std::max(segments, 3);
    const int half = std::max(rings / 2, 2);
    // The height includes both round ends: height 2 and radius 0.5 put the arcs' centres at -0.5
    // and 0.5 and the tips at -1 and 1. A height under twice the radius gives a sphere.
    const float straight = std::max(height * 0.5f - radius, 0.0f);
    std::vector<ProfilePoint> profile;
    // The two arcs each contribute a row at their equator, and the quads Lathe puts between those
    // rows form the straight side. No separate cylinder is needed.
    Arc(profile, radius, -straight, -math::k_Pi * 0.5f, 0.0f, half);
    Arc(profile, radius, straight, 0.0f, math::k_Pi * 0.5f, half);
    Surface s;
    Lathe(s, profile, segments);
    return s.Finish(shading);
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, Shading shading) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    Surface s;
    // Both points have a purely radial normal, so the side shades as round while the caps added
    // next stay flat.
    Lathe(s, {{radius, -h, Vector2(1.0f, 0.0f)}, {radius, h, Vector2(1.0f, 0.0f)}}, segments);
    Cap(s, radius, h, true, segments);
    Cap(s, radius, -h, false, segments);
    return s.Finish(shading);
}

// The side runs from (radius, -h) to (0, h), so (height, radius) is perpendicular to it: radius 3
// and height 4 give the normal (0.8, 0.6) against the direction (-3, 4). The apex is a whole row
// of vertices at one point, each with its own column's normal, so the shading stays smooth up to
// the tip.
std::shared_ptr<Mesh> Cone(float radius, float height, int segments, Shading shading) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side's outward normal is perpendicular to the slant (from base edge to apex).
    const Vector2 slant = math::Normalized(Vector2(height, radius));
    Surface s;
    Lathe(s, {{radius, -h, slant}, {0.0f, h, slant}}, segments);
    Cap(s, radius, -h, false, segments);
    return s.Finish(shading);
}

std::shared_ptr<Mesh> Torus(float majorRadius, float minorRadius, int segments, int sides, Shading shading) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    std::vector<ProfilePoint> profile;
    // Start the tube's circle at its innermost point so that the seam faces the hole.
    for (int k = 0; k <= sides; ++k) {
        // At k = 0 the angle is pi: radii 2 and 0.5 start at distance 1.5 from the axis. The last
        // point repeats the first, so the texture wraps round the tube without sharing a vertex.
        const float a = math::k_Pi + static_cast<float>(k) / static_cast<float>(sides) * 2.0f * math::k_Pi;
        profile.push_back({majorRadius + minorRadius * std::cos(a), minorRadius * std::sin(a),
                           Vector2(std::cos(a), std::sin(a))});
    }
    Surface s;
    Lathe(s, profile, segments);
    return s.Finish(shading);
}

std::shared_ptr<Mesh> Plane(const Vector2& size, int subdivisions, Shading shading) {
    subdivisions = std::max(subdivisions, 1);
    const uint32_t n = static_cast<uint32_t>(subdivisions);
    Surface s;
    for (uint32_t z = 0; z <= n; ++z)
        for (uint32_t x = 0; x <= n; ++x) {
            // The second component of size is the extent along Z. The plane is centred, so uv 0 to
            // 1 becomes -half to +half.
            const Vector2 uv(static_cast<float>(x) / static_cast<float>(n),
                             static_cast<float>(z) / static_cast<float>(n));
            s.Add(Vector3((uv.x - 0.5f) * size.x, 0.0f, (uv.y - 0.5f) * size.y), math::k_Up, uv);
        }
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t x = 0; x < n; ++x) {
            // Vertices lie row by row, n + 1 to a row. With 2 subdivisions there are 9, and the
            // first quad takes 0, 1, 4 and 3.
            const uint32_t a = z * (n + 1) + x;
            s.Quad(a, a + 1, a + n + 2, a + n + 1);
        }
    return s.Finish(shading);
}

std::shared_ptr<Mesh> FromHeightField(const HeightField& field, Shading shading) {
    const int columns = field.columns;
    // Integer division ignores an unfinished last row: 11 heights in 4 columns make 2 rows.
    const int rows = columns > 0 ? static_cast<int>(field.heights.size()) / columns : 0;
    // Fewer than two points along either axis make no quad, and would divide by zero in the
    // texture coordinates below. The caller gets an empty mesh, not null.
    if (columns < 2 || rows < 2)
        return std::make_shared<Mesh>(std::vector<Vertex>{}, std::vector<uint32_t>{});
    // Colours count only when there is one for every height; a shorter list is ignored altogether.
    const bool colored = field.colors.size() >= field.heights.size();
    // Lookups past an edge repeat the edge's height, so the differences below need no special case
    // at the border.
    auto height = [&](int x, int z) {
        x = std::clamp(x, 0, columns - 1);
        z = std::clamp(z, 0, rows - 1);
        return field.heights[static_cast<size_t>(z * columns + x)];
    };
    Surface s;
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            // Central differences give the smooth normal; flat shading replaces it per face.
            const float dx = (height(x + 1, z) - height(x - 1, z)) / (2.0f * field.cellSize.x);
            const float dz = (height(x, z + 1) - height(x, z - 1)) / (2.0f * field.cellSize.y);
            const Vector3 p(static_cast<float>(x) * field.cellSize.x, height(x, z),
                            static_cast<float>(z) * field.cellSize.y);
            // The normal of a surface with slopes dx and dz is (-dx, 1, -dz); Add makes it unit
            // length. A level field gives straight up.
            s.Add(p, Vector3(-dx, 1.0f, -dz),
                  Vector2(static_cast<float>(x) / static_cast<float>(columns - 1),
                          static_cast<float>(z) / static_cast<float>(rows - 1)));
        }
    const uint32_t stride = static_cast<uint32_t>(columns);
    for (uint32_t z = 0; z + 1 < static_cast<uint32_t>(rows); ++z)
        for (uint32_t x = 0; x + 1 < stride; ++x) {
            const uint32_t a = z * stride + x;
            s.Quad(a, a + 1, a + stride + 1, a + stride);
        }
    // Built smooth first because colouring needs vertex i to be height i. Unwelding breaks that
    // pairing, so it comes last and carries the colours along to the separate corners.
    auto mesh = s.Finish(Shading::Smooth);
    if (colored) {
        std::vector<Vertex> tinted = mesh->Vertices();
        for (size_t i = 0; i < tinted.size(); ++i)
            tinted[i].color = field.colors[i];
        mesh = std::make_shared<Mesh>(std::move(tinted), mesh->Indices());
    }
    return shading == Shading::Flat ? mesh->Unwelded() : mesh;
}

} // namespace meshes

} // namespace engine::render
