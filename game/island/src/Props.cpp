/*
 * Builds prop meshes from flat triangles, turning each one to face away from a reference point,
 * and bakes many placed props into one mesh per square cell of the XZ plane. ChunkBaker collects
 * props with Append, Bake turns the filled cells into meshes, and Place gives each cell its own
 * child object or merges it into a renderer chosen by a host function. TakeIn does that merging
 * for several plantings at once. Both send their merges through one process-wide store behind a
 * mutex, so a repeated merge of the same meshes reuses the earlier result.
 */
#include "game/island/Props.h"

#include "IslandNoise.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace game::island {

using engine::math::k_Pi;

void AddRenderer(engine::GameObject& go, MeshPtr mesh, bool transparent, const Color& color) {
    auto* renderer = go.AddComponent<engine::render::MeshRenderer>();
    renderer->SetMesh(std::move(mesh));
    renderer->SetSharedMaterial(engine::render::SharedMaterialFor(color, Color::k_Black, transparent));
}

Quaternion Yaw(float degrees) {
    return engine::math::AngleAxis(degrees, engine::math::k_Up);
}

Matrix4 Place(const Vector3& position, float yawDegrees, const Vector3& scale) {
    return engine::math::TRS(position, Yaw(yawDegrees), scale);
}

// Compares the triangle's normal with the direction from `inside` to its centroid and swaps two
// corners when they disagree. For (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0); with
// `inside` at (0,-1,0) the dot product is -1, so the swap makes the face look up. A point in the
// triangle's own plane gives zero and leaves the order as passed, so `inside` must lie off that
// plane.
void AddOutward(MeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2, const Vector3& inside,
                const Color& color) {
    if (engine::math::Dot(engine::math::Cross(p1 - p0, p2 - p0), (p0 + p1 + p2) / 3.0f - inside) < 0.0f)
        std::swap(p1, p2);
    b.SetColor(color);
    b.AddFlatTriangle(p0, p1, p2);
}

// Two slopes and two gable ends around a ridge along Z, with the eaves at y = 0. The underside
// stays open.
std::shared_ptr<Mesh> GableRoof(float width, float length, float height, const Color& color) {
    MeshBuilder b;
    const float x = width * 0.5f, z = length * 0.5f;
    const Vector3 inside(0.0f, height * 0.3f, 0.0f);
    const Vector3 l0(-x, 0, -z), l1(-x, 0, z), r0(x, 0, -z), r1(x, 0, z), t0(0, height, -z), t1(0, height, z);
    AddOutward(b, l0, l1, t1, inside, color);
    AddOutward(b, l0, t1, t0, inside, color);
    AddOutward(b, r0, t1, r1, inside, color);
    AddOutward(b, r0, t0, t1, inside, color);
    // Only the red, green and blue of the product are used below; alpha is set to 1, so darkening
    // the gables cannot change their opacity.
    const Color gable = color * 0.82f;
    AddOutward(b, l0, t0, r0, inside, Color{gable.r, gable.g, gable.b, 1.0f});
    AddOutward(b, l1, t1, r1, inside, Color{gable.r, gable.g, gable.b, 1.0f});
    return std::move(b).Build();
}

// The base circle lies at y = 0 and gets no faces, so the cone is open from below.
std::shared_ptr<Mesh> ConeSides(float radius, float height, int segments, const Color& color) {
    MeshBuilder b;
    const Vector3 apex(0.0f, height, 0.0f), inside(0.0f, height * 0.3f, 0.0f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * k_Pi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * k_Pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        AddOutward(b, Vector3(std::sin(a0) * radius, 0.0f, std::cos(a0) * radius),
                   Vector3(std::sin(a1) * radius, 0.0f, std::cos(a1) * radius), apex, inside, color);
    }
    return std::move(b).Build();
}

// Open at both ends: only the wall is built, two triangles per segment.
std::shared_ptr<Mesh> Tube(float radius, float height, int segments, const Color& color) {
    MeshBuilder b;
    const Vector3 up(0.0f, height, 0.0f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * k_Pi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * k_Pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 p0(std::sin(a0) * radius, 0.0f, std::cos(a0) * radius);
        const Vector3 p1(std::sin(a1) * radius, 0.0f, std::cos(a1) * radius);
        // Each face is judged from the axis at its own mean height, so tall thin tubes stay right.
        AddOutward(b, p0, p1, p1 + up, Vector3(0.0f, height / 3.0f, 0.0f), color);
        // Two of this triangle's corners are at the top, so its mean height is 2/3 of `height`,
        // against 1/3 for the triangle before it. With the reference point at that same height,
        // the direction tested is purely horizontal.
        AddOutward(b, p0, p1 + up, p0 + up, Vector3(0.0f, 2.0f * height / 3.0f, 0.0f), color);
    }
    return std::move(b).Build();
}

// Centred on the origin and one unit across, unlike the roof, cone and tube, which start at y = 0.
std::shared_ptr<Mesh> Octahedron(const Color& color) {
    MeshBuilder b;
    const Vector3 axes[4] = {
        {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.5f}};
    const Vector3 top(0.0f, 0.5f, 0.0f), bottom(0.0f, -0.5f, 0.0f), inside(0.0f);
    for (int i = 0; i < 4; ++i) {
        AddOutward(b, axes[i], axes[(i + 1) % 4], top, inside, color);
        AddOutward(b, axes[i], axes[(i + 1) % 4], bottom, inside, color);
    }
    return std::move(b).Build();
}

std::shared_ptr<Mesh> Boulder(uint32_t seed, const Color& color, int segments, int rings) {
    auto sphere = engine::render::meshes::Sphere(0.5f, segments, rings, engine::render::Shading::Smooth);
    // A copy, so the sphere itself is not altered. Only positions and colours change below, which
    // is why its index list can be used again as it is.
    std::vector<engine::render::Vertex> vertices = sphere->Vertices();
    for (auto& v : vertices) {
        // Keyed on the position, so the copies of a seam vertex move together and no crack opens.
        const auto qx = static_cast<int32_t>(std::lround(v.position.x * 1000.0f));
        const auto qy = static_cast<int32_t>(std::lround(v.position.y * 1000.0f));
        const auto qz = static_cast<int32_t>(std::lround(v.position.z * 1000.0f));
        // Folds x and z into one key: a vertex at (0.5, 0, 0) has qx = 500 and qz = 0, giving
        // 36500. Two vertices that happen to share a key merely get the same scale.
        const float k = 0.78f + 0.4f * HashValue(qx * 73 + qz, qy, seed);
        // Scaling about the centre moves a vertex only along its own ray, so with positive factors
        // neighbouring faces do not fold over each other.
        v.position *= k;
        v.color = color;
    }
    return engine::render::Mesh(std::move(vertices), sphere->Indices()).Unwelded();
}

std::shared_ptr<Mesh> Pyramid(const Color& color) {
    MeshBuilder b;
    const Vector3 apex(0.0f, 1.0f, 0.0f), inside(0.0f, 0.25f, 0.0f);
    const Vector3 c[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        // Opposite sides share a shade and adjacent ones differ: the -Z and +Z sides keep the full
        // colour, the +X and -X sides get 0.88 of it.
        const float shade = (i % 2 == 0) ? 1.0f : 0.88f;
        AddOutward(b, c[i], c[(i + 1) % 4], apex, inside,
                   Color{color.r * shade, color.g * shade, color.b * shade, 1.0f});
    }
    return std::move(b).Build();
}

// The bow points to +Z and the keel outline lies at y = 0, with no faces closing it. For width 2,
// length 6 and height 1 the bow is at (0, 1, 3) on deck and at (0, 0, 2.55) on the keel.
std::shared_ptr<Mesh> Hull(float width, float length, float height, const Color& hull, const Color& deck) {
    MeshBuilder b;
    const float w = width * 0.5f, l = length * 0.5f;
    // Deck outline and the narrower keel outline below it, stern to bow and back.
    const Vector3 top[5] = {
        {-w, height, -l}, {w, height, -l}, {w, height, l * 0.35f}, {0, height, l}, {-w, height, l * 0.35f}};
    Vector3 bottom[5];
    for (int i = 0; i < 5; ++i)
        bottom[i] = Vector3(top[i].x * 0.55f, 0.0f, top[i].z * 0.85f);
    const Vector3 inside(0.0f, height * 0.5f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        const int j = (i + 1) % 5;
        AddOutward(b, top[i], top[j], bottom[j], inside, hull);
        // The keel shrinks by different factors in x and z, so the slanted bow sides are not flat
        // quads; each half has its facing tested on its own.
        AddOutward(b, top[i], bottom[j], bottom[i], inside, hull);
    }
    const Vector3 under(0.0f, 0.0f, 0.0f);
    // A fan from corner 0, giving (0,1,2), (0,2,3) and (0,3,4). It covers the deck exactly because
    // the outline is convex; a dented outline would need another split.
    for (int i = 1; i + 1 < 5; ++i)
        AddOutward(b, top[0], top[i], top[i + 1], under, deck);
    return std::move(b).Build();
}

// Adds the triangle twice, with reference points one unit to either side of its centroid, so that
// one copy faces along the normal and the other against it. The corners must span an area, since
// the normal picks the sides.
void AddTwoSided(MeshBuilder& b, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                 const Color& color) {
    const Vector3 n = engine::math::Normalized(engine::math::Cross(p1 - p0, p2 - p0));
    const Vector3 mid = (p0 + p1 + p2) / 3.0f;
    AddOutward(b, p0, p1, p2, mid - n, color);
    AddOutward(b, p0, p1, p2, mid + n, color);
}

std::shared_ptr<Mesh> Block(const Vector3& size, const Color& color) {
    MeshBuilder b;
    b.Append(*engine::render::meshes::Box(size), Place(Vector3(0.0f, size.y * 0.5f, 0.0f), 0.0f), color);
    return std::move(b).Build();
}

// The transform's translation alone picks the cell, so a prop reaching over a border still goes
// whole into one cell. Entries of `lods` pair by position with m_lodDistances.
void ChunkBaker::Append(const Mesh& mesh, const Matrix4& transform, const Color& tint,
                        std::initializer_list<const Mesh*> lods) {
    const Vector3 at(transform[3]);
    // Floor, not a plain cast: with cells of 20, x = -5 gives -0.25 and so cell -1, where a cast
    // would give 0 and join the cells on both sides of the origin.
    const std::pair<int, int> key{static_cast<int>(std::floor(at.x / m_cellSize)),
                                  static_cast<int>(std::floor(at.z / m_cellSize))};
    Cell& cell = m_cells[key];
    cell.full.Append(mesh, transform, tint);
    cell.lods.resize(m_lodDistances.size());
    size_t level = 0;
    for (const Mesh* lod : lods) {
        // Meshes beyond the number of distances are ignored.
        if (level >= cell.lods.size())
            break;
        if (lod)
            cell.lods[level].Append(*lod, transform, tint);
        // Advances for a null entry too, which leaves the prop out of that level without shifting
        // the later ones.
        ++level;
    }
}

// Moves the builders out of the cells, so it belongs after the last Append.
std::vector<BakedCell> ChunkBaker::Bake() {
    std::vector<BakedCell> cells;
    for (auto& [key, cell] : m_cells) {
        if (cell.full.TriangleCount() == 0)
            continue;
        BakedCell& out = cells.emplace_back();
        // A level without triangles keeps its distance and gets a null mesh, so the levels still
        // match m_lodDistances by index.
        for (size_t i = 0; i < cell.lods.size(); ++i)
            out.levels.emplace_back(m_lodDistances[i],
                                    cell.lods[i].TriangleCount() ? std::move(cell.lods[i]).Build() : nullptr);
        // Has to be read before the builder is moved from below.
        out.triangles = cell.full.TriangleCount();
        // The middle of the cell in the parent's space: key -1 with cells of 20 gives -10. Height
        // is not tracked, so y is 0.
        out.centre = Vector3((static_cast<float>(key.first) + 0.5f) * m_cellSize, 0.0f,
                             (static_cast<float>(key.second) + 0.5f) * m_cellSize);
        out.full = std::move(cell.full).Build();
    }
    return cells;
}

namespace {

/// A merge made before: the renderer's meshes and the parts it took, and the meshes it gave.
/// Holding the inputs keeps their addresses from being reused by other meshes.
struct MadeMerge {
    MeshPtr mesh;
    std::vector<engine::render::MeshRenderer::Lod> lods;
    std::vector<engine::render::MergedPart> parts;
    MeshPtr mergedMesh;
    std::vector<engine::render::MeshRenderer::Lod> mergedLods;
};

// Order and length count as well as content: lists of different length are unequal.
bool SameLods(const std::vector<engine::render::MeshRenderer::Lod>& a,
              const std::vector<engine::render::MeshRenderer::Lod>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.distance == y.distance && x.mesh == y.mesh;
    });
}

// Matrices are compared exactly, so a tiny change of placement misses the stored merge and costs
// only a new one.
bool SameParts(const std::vector<engine::render::MergedPart>& a,
               const std::vector<engine::render::MergedPart>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.toTarget == y.toTarget && x.full == y.full && SameLods(x.levels, y.levels);
    });
}

/// MergeInto, or the meshes an identical merge gave before.
void MergeOnce(engine::render::MeshRenderer& into, const std::vector<engine::render::MergedPart>& parts) {
    // The island's merges of one load; a process that builds other islands starts over.
    constexpr size_t k_Kept = 512;
    static std::mutex guard;
    static std::vector<MadeMerge> made;
    // Held through MergeInto as well, so merges from several threads run one after another.
    const std::lock_guard<std::mutex> lock(guard);
    // A merge whose props nothing else holds any more (their island unloaded, its plantings made
    // again for another island) can never match again: meshes are compared by identity. Letting it
    // go frees its merged meshes and their GPU copies.
    made.erase(std::remove_if(made.begin(), made.end(),
                              [](const MadeMerge& m) {
                                  // The entry's own copy accounts for one use, so a count of 1
                                  // means nothing else holds the mesh. One such part is enough to
                                  // drop the entry.
                                  return std::any_of(m.parts.begin(), m.parts.end(), [](const auto& part) {
                                      return part.full.use_count() == 1;
                                  });
                              }),
               made.end());
    for (const MadeMerge& m : made)
        if (m.mesh == into.GetMesh() && SameLods(m.lods, into.Lods()) && SameParts(m.parts, parts)) {
            into.SetMesh(m.mergedMesh);
            into.SetLods(m.mergedLods);
            return;
        }
    // The inputs must be recorded before MergeInto, which replaces the renderer's mesh and levels;
    // afterwards the key for later lookups would be gone.
    MadeMerge m{into.GetMesh(), into.Lods(), parts, nullptr, {}};
    engine::render::MergeInto(into, parts);
    m.mergedMesh = into.GetMesh();
    m.mergedLods = into.Lods();
    if (made.size() >= k_Kept)
        made.clear();
    made.push_back(std::move(m));
}

} // namespace

namespace {

using Merges = std::vector<std::pair<engine::render::MeshRenderer*, std::vector<engine::render::MergedPart>>>;

/// Adds `cell` as a part of the renderer `into`, after the parts it already has.
void AddPart(Merges& merges, engine::render::MeshRenderer* into, const BakedCell& cell,
             const engine::Transform& parent) {
    std::vector<engine::render::MeshRenderer::Lod> lods;
    for (const auto& [distance, mesh] : cell.levels)
        lods.push_back({distance, mesh});
    // A linear search over a vector keeps renderers in the order they were first met, which a map
    // keyed on pointers would not.
    auto merge = std::find_if(merges.begin(), merges.end(), [&](const auto& m) { return m.first == into; });
    if (merge == merges.end())
        merge = merges.insert(merges.end(), {into, {}});
    // Goes from the parent's space to the world and on into the renderer's space: with the parent
    // at x = 10 and the renderer at x = 4, a vertex at 1 lands at 7. The matrix is fixed here, so
    // both transforms must already be in place.
    merge->second.push_back({into->GetTransform().WorldToLocalMatrix() * parent.LocalToWorldMatrix(),
                             cell.full, std::move(lods)});
}

} // namespace

// Asks `host` for a renderer at each cell's world-space centre; without a host, or when it returns
// null, the cell gets its own child object. With `hostedTakenIn` hosted cells are left for TakeIn
// to merge, but their triangles still count in the result.
size_t ChunkBaker::Place(const std::vector<BakedCell>& cells, engine::Transform& parent,
                         const std::string& prefix, int layer,
                         const std::function<engine::render::MeshRenderer*(const Vector3&)>& host,
                         bool hostedTakenIn) {
    size_t triangles = 0;
    int index = 0;
    // Cells going into the same renderer are merged into it together, in cell order.
    Merges merges;
    for (const BakedCell& cell : cells) {
        triangles += cell.triangles;
        if (engine::render::MeshRenderer* into = host ? host(parent.TransformPoint(cell.centre)) : nullptr) {
            if (!hostedTakenIn)
                AddPart(merges, into, cell, parent);
            continue;
        }
        // The index advances only for cells that get an object, so the names run without gaps.
        engine::GameObject& go = parent.GetGameObject().CreateChild(prefix + std::to_string(index++), layer);
        AddRenderer(go, cell.full);
        AddLods(go, cell.levels);
    }
    for (const auto& [into, parts] : merges)
        MergeOnce(*into, parts);
    return triangles;
}

// Gathers the cells of every planting before merging, so a renderer shared by several plantings is
// merged once. Cells without a host are passed over, as Place gives them objects. `host` must be
// callable and must answer as it did for Place, or a cell could be drawn twice or not at all.
void ChunkBaker::TakeIn(
    const std::vector<std::pair<const std::vector<BakedCell>*, engine::Transform*>>& plantings,
    const std::function<engine::render::MeshRenderer*(const Vector3&)>& host) {
    Merges merges;
    for (const auto& [cells, parent] : plantings)
        for (const BakedCell& cell : *cells)
            if (engine::render::MeshRenderer* into = host(parent->TransformPoint(cell.centre)))
                AddPart(merges, into, cell, *parent);
    for (const auto& [into, parts] : merges)
        MergeOnce(*into, parts);
}

// The object needs its MeshRenderer first, so AddRenderer comes before this. `levels` is taken by
// value, so moving the meshes out leaves the caller's baked cells intact.
void AddLods(engine::GameObject& go, std::vector<std::pair<float, MeshPtr>> levels) {
    if (levels.empty())
        return;
    std::vector<engine::render::MeshRenderer::Lod> lods;
    for (auto& [distance, mesh] : levels)
        lods.push_back(engine::render::MeshRenderer::Lod{distance, std::move(mesh)});
    go.GetComponent<engine::render::MeshRenderer>()->SetLods(std::move(lods));
}

} // namespace game::island
