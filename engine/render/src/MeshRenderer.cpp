/*
 * Gives each renderer its mesh, material and levels of detail, and merges several renderers'
 * meshes into fewer draws. A mesh set by code wins; otherwise GetMesh generates one from the shape
 * fields through a cache shared by equal shapes, and Lods derives simpler levels from it. MeshAt
 * picks the level for a distance, where a null mesh means that nothing is drawn. SetFigureLods and
 * MergeInto build combined meshes and store them through SetLods, with the parts' poses fixed as
 * they are at the call.
 */
#include "engine/render/MeshRenderer.h"

#include "EnabledList.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine::render {

namespace {

// Created at the first use, so it does not depend on the order in which other statics are set up.
EnabledList<MeshRenderer>& Renderers() {
    static EnabledList<MeshRenderer> list;
    return list;
}

using SharedKey = std::tuple<int, float, float, float, float, float, float, int, int, int>;

// The cache holds a reference to every mesh it made, so none goes away until
// ReleaseUnheldSharedMeshes drops it.
std::map<SharedKey, MeshPtr>& SharedMeshes() {
    static std::map<SharedKey, MeshPtr> cache;
    return cache;
}

} // namespace

MeshPtr SharedMeshFor(MeshShape shape, const Vector3& size, float radius, float height, float tubeRadius,
                      int segments, int rings, Shading shading) {
    if (shape == MeshShape::None)
        return nullptr;
    // Only the fields the shape uses go into the key, so that e.g. boxes of one size share a
    // mesh whatever their (unused) radius says.
    Vector3 s(0.0f);
    float r = 0.0f, h = 0.0f, t = 0.0f;
    int seg = 0, rin = 0;
    switch (shape) {
    case MeshShape::Box:
    case MeshShape::Plane:
        s = size;
        break;
    case MeshShape::Sphere:
        r = radius;
        seg = segments;
        rin = rings;
        break;
    case MeshShape::Capsule:
        r = radius;
        h = height;
        seg = segments;
        rin = rings;
        break;
    case MeshShape::Cylinder:
    case MeshShape::Cone:
        r = radius;
        h = height;
        seg = segments;
        break;
    case MeshShape::Torus:
        r = radius;
        t = tubeRadius;
        seg = segments;
        rin = rings;
        break;
    case MeshShape::None:
        break;
    }
    // Floats compare exactly, so radii of 1 and 1.0001 make two meshes. The shape is part of the
    // key because a cylinder and a cone can agree in all the numbers.
    const SharedKey key{static_cast<int>(shape), s.x, s.y, s.z, r, h, t, seg, rin, static_cast<int>(shading)};
    // A miss adds an empty slot, which the switch below fills. The reference stays good, since map
    // entries do not move.
    MeshPtr& slot = SharedMeshes()[key];
    if (slot)
        return slot;
    switch (shape) {
    case MeshShape::Box:
        slot = meshes::Box(s, shading);
        break;
    case MeshShape::Plane:
        slot = meshes::Plane(Vector2(s.x, s.z), 1, shading);
        break;
    case MeshShape::Sphere:
        slot = meshes::Sphere(r, seg, rin, shading);
        break;
    case MeshShape::Capsule:
        slot = meshes::Capsule(r, h, seg, rin, shading);
        break;
    case MeshShape::Cylinder:
        slot = meshes::Cylinder(r, h, seg, shading);
        break;
    case MeshShape::Cone:
        slot = meshes::Cone(r, h, seg, shading);
        break;
    case MeshShape::Torus:
        // For a torus, rings is the number of sides of the tube.
        slot = meshes::Torus(r, t, seg, rin, shading);
        break;
    case MeshShape::None:
        break;
    }
    return slot;
}

size_t SharedMeshCount() {
    return SharedMeshes().size();
}

// A count of 1 means that only the cache still holds the mesh. Renderers keep theirs, so meshes in
// use stay. Returns how many were dropped.
size_t ReleaseUnheldSharedMeshes() {
    return std::erase_if(SharedMeshes(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

MeshRenderer::Description MeshRenderer::Describe() const {
    return Description{shape, size, radius, height, tubeRadius, segments, rings, flat};
}

// Checks the fields on every call, so an edit to any of them takes effect at the next use without
// a notice. The generated mesh and its simpler versions are remembered together and replaced
// together.
MeshPtr MeshRenderer::GetMesh() const {
    if (m_mesh)
        return m_mesh;
    const Description now = Describe();
    if (!m_generated || !(now == m_generatedFor)) {
        const Shading shading = flat ? Shading::Flat : Shading::Smooth;
        m_generated = SharedMeshFor(shape, size, radius, height, tubeRadius, segments, rings, shading);
        m_generatedFor = now;
        // These belong to the old shape. The size of -1 marks the distances as not yet worked out,
        // so Lods fills them again.
        m_generatedSimpler.clear();
        m_generatedLods.clear();
        m_generatedLodsSize = -1.0f;
        const bool round = shape == MeshShape::Sphere || shape == MeshShape::Capsule ||
                           shape == MeshShape::Cylinder || shape == MeshShape::Cone ||
                           shape == MeshShape::Torus;
        if (round && m_generated) {
            // Fewer facets, never below what still reads as the same shape.
            const bool hasRings = shape != MeshShape::Cylinder && shape != MeshShape::Cone;
            int lastSegments = segments, lastRings = hasRings ? rings : 0;
            for (int divide : {2, 4}) {
                // A sphere of 24 segments and 16 rings gets 12 by 8, then 6 by 4. One of 8 by 4
                // gets 6 by 4 and stops, as the next step would be no simpler.
                const int s = std::max(segments / divide, 6), r = hasRings ? std::max(rings / divide, 4) : 0;
                if (s >= lastSegments && r >= lastRings)
                    break;
                // The floors can exceed what the shape has: with 5 segments and 16 rings the step
                // asks for 6 by 8, and the minimum keeps it at 5 by 8.
                lastSegments = std::min(s, lastSegments);
                lastRings = std::min(r, lastRings);
                m_generatedSimpler.push_back(
                    SharedMeshFor(shape, size, radius, height, tubeRadius, lastSegments, lastRings, shading));
            }
        }
    }
    return m_generated;
}

const std::vector<MeshRenderer::Lod>& MeshRenderer::Lods() const {
    // Levels set by code win. With a mesh set by code and no levels the list is empty: simpler
    // versions exist only for generated shapes.
    if (!m_lods.empty() || m_mesh)
        return m_lods;
    // Called for its effect: it brings m_generatedSimpler up to date with the fields before that
    // list is read.
    GetMesh();
    if (m_generatedSimpler.empty())
        return m_generatedLods;
    const float worldSize = math::Magnitude(WorldBounds().extents);
    // Small changes of size keep the old distances: from a stored size of 2, the list is rebuilt
    // only when the size moves by more than 0.02. Distances scale with the size, so larger objects
    // keep their detail farther out.
    if (std::fabs(worldSize - m_generatedLodsSize) > 0.01f * m_generatedLodsSize ||
        m_generatedLodsSize < 0.0f) {
        m_generatedLodsSize = worldSize;
        m_generatedLods.clear();
        const float factors[] = {k_CoarseShapeDistance, k_FarShapeDistance};
        for (size_t i = 0; i < m_generatedSimpler.size(); ++i)
            m_generatedLods.push_back({factors[i] * worldSize, m_generatedSimpler[i]});
    }
    return m_generatedLods;
}

// Levels may come in any order; MeshAt needs them sorted. The sort is stable, so of two levels at
// one distance the one given later stays behind and wins.
void MeshRenderer::SetLods(std::vector<Lod> lods) {
    std::stable_sort(lods.begin(), lods.end(),
                     [](const Lod& a, const Lod& b) { return a.distance < b.distance; });
    m_lods = std::move(lods);
}

MeshPtr MeshRenderer::MeshAt(float distance) const {
    const std::vector<Lod>& lods = Lods();
    // Walks from the farthest level inward and takes the first one reached. With levels at 10 and
    // 30, a distance of 20 gets the first, and 5 gets the full mesh.
    for (size_t i = lods.size(); i-- > 0;)
        if (distance >= lods[i].distance)
            return lods[i].mesh;
    return GetMesh();
}

MaterialPtr MeshRenderer::GetSharedMaterial() const {
    if (m_shared)
        return m_shared;
    return SharedMaterialFor(color, emission, transparent);
}

// Clearing the flag makes the next GetMaterial copy this material instead of changing it for
// everyone who shares it.
void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
    m_shared = std::move(material);
    m_ownMaterial = false;
}

// The first call makes a private copy, so changes through the reference affect this renderer
// alone; later calls return the same copy. From then on the colour fields no longer decide the
// material, as GetSharedMaterial returns the copy.
Material& MeshRenderer::GetMaterial() {
    if (!m_ownMaterial) {
        m_shared = std::make_shared<Material>(*GetSharedMaterial());
        if (!materialName.empty())
            m_shared->name = materialName;
        m_ownMaterial = true;
    }
    return *m_shared;
}

// Measures the full mesh, not the level being drawn. Without a mesh it is a box of no size at the
// object's position.
Bounds MeshRenderer::WorldBounds() const {
    const MeshPtr mesh = GetMesh();
    if (!mesh)
        return Bounds{GetTransform().Position(), Vector3(0.0f)};
    return mesh->GetBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

void MeshRenderer::OnEnabled() {
    Renderers().Add(this, m_enabledIndex);
}
// Sets the index to -1, so the destructor's own removal then does nothing.
void MeshRenderer::OnDisabled() {
    Renderers().Remove(m_enabledIndex);
}
MeshRenderer::~MeshRenderer() {
    Renderers().Remove(m_enabledIndex);
}
// Enabling or disabling a renderer changes this very list, so do neither while walking it.
const std::vector<MeshRenderer*>& MeshRenderer::Enabled() {
    return Renderers().Items();
}

// Works out who draws each part at each merging distance, then gives every part its levels:
// simpler meshes first, then a merged mesh where it leads and a blank where another draws it.
// Every part needs a renderer. An index for the whole part outside the list leaves all renderers
// untouched.
void SetFigureLods(const std::vector<FigurePart>& parts, size_t wholePart, const FigureLevels& levels) {
    const size_t n = parts.size();
    if (wholePart >= n)
        return;
    std::vector<Matrix4> world(n);
    std::vector<MeshPtr> simplest(n);
    Bounds figure;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const MeshRenderer& r = *parts[i].renderer;
        world[i] = r.GetTransform().LocalToWorldMatrix();
        simplest[i] = r.GetMesh();
        // The last simpler mesh that exists wins, so merged levels are built from the coarsest
        // pieces.
        for (const MeshPtr& mesh : parts[i].simpler)
            if (mesh)
                simplest[i] = mesh;
        if (const MeshPtr full = r.GetMesh()) {
            const Bounds b = full->GetBounds().Transformed(world[i]);
            // The first box is taken over as it is, so the result covers the parts alone and not
            // whatever the empty box started with.
            if (any)
                figure.Encapsulate(b);
            else
                figure = b;
            any = true;
        }
    }
    // Two points within the figure's box differ in distance from the eye by at most its diagonal,
    // which is why blanking waits this much longer.
    const float margin = math::Magnitude(figure.Size());
    const MaterialPtr wholeMaterial = parts[wholePart].renderer->GetSharedMaterial();

    // The leader of every part at every merging level, the whole figure last. A part only
    // merges into one of its own material; a chain of leaders ends at one that leads itself.
    std::vector<float> distances;
    for (float d : levels.grouped)
        if (d > 0.0f)
            distances.push_back(d);
    const size_t groupLevels = distances.size();
    if (levels.whole > 0.0f)
        distances.push_back(levels.whole);
    std::vector<std::vector<size_t>> leader(distances.size(), std::vector<size_t>(n));
    for (size_t k = 0; k < distances.size(); ++k)
        for (size_t i = 0; i < n; ++i) {
            const MaterialPtr own = parts[i].renderer->GetSharedMaterial();
            size_t at = i;
            if (k == groupLevels) {
                auto joins = [&](size_t j) {
                    return parts[j].inWhole && parts[j].renderer->GetSharedMaterial() == wholeMaterial;
                };
                // Parts that join go to the whole part, and so do those whose leader joins, since
                // their piece is drawn with it. The rest keep the leader of the level before.
                at = k > 0 ? leader[k - 1][i] : i;
                if (joins(i) || joins(at))
                    at = wholePart;
            } else {
                // Follows the groups upward: with part 3 in 2 and 2 in 0, part 3 is led by 0. The
                // limit of n steps ends the walk even if the groups form a ring.
                for (size_t step = 0; step < n; ++step) {
                    const int g = k < parts[at].groups.size() ? parts[at].groups[k] : -1;
                    if (g < 0 || static_cast<size_t>(g) >= n || static_cast<size_t>(g) == at ||
                        parts[static_cast<size_t>(g)].renderer->GetSharedMaterial() != own)
                        break;
                    at = static_cast<size_t>(g);
                }
            }
            leader[k][i] = at;
        }

    for (size_t i = 0; i < n; ++i) {
        std::vector<MeshRenderer::Lod> lods;
        MeshPtr last = parts[i].renderer->GetMesh();
        for (size_t k = 0; k < levels.simpler.size(); ++k) {
            // A missing entry repeats the mesh of the level before, so a gap does not blank the
            // part.
            if (k < parts[i].simpler.size() && parts[i].simpler[k])
                last = parts[i].simpler[k];
            lods.push_back({levels.simpler[k], last});
        }
        // Up to the first merging level the part draws just itself, so a level with no other
        // members adds nothing.
        std::vector<size_t> previous{i};
        for (size_t k = 0; k < distances.size(); ++k) {
            if (leader[k][i] != i) {
                // Blank once the part drawing it is sure to have reached this level, but never
                // past a later level at which this part leads again (that level wins a tie).
                float blank = distances[k] + margin;
                // With levels at 20 and 40 and a margin of 5, the blank starts at 25. If the part
                // leads again at 22, the blank moves to 22 as well and the level added after it
                // wins.
                for (size_t m = k + 1; m < distances.size(); ++m)
                    if (leader[m][i] == i) {
                        blank = std::min(blank, distances[m]);
                        break;
                    }
                lods.push_back({blank, nullptr});
                // After a blank the part must get a mesh again when it next leads, even if it is
                // its only member.
                previous.clear();
                continue;
            }
            // Collected in ascending order, so the comparison with the previous members needs no
            // sorting.
            std::vector<size_t> members;
            for (size_t j = 0; j < n; ++j)
                if (leader[k][j] == i)
                    members.push_back(j);
            if (members == previous)
                continue; // the same pieces as the level before: its mesh stays
            MeshBuilder b;
            // The merged mesh is drawn with this part's transform, so each piece goes from its own
            // space to the world and then into this part's space.
            const Matrix4 toLocal = math::Inverse(world[i]);
            for (size_t j : members)
                if (simplest[j])
                    b.Append(*simplest[j], toLocal * world[j]);
            lods.push_back({distances[k], members.size() == 1 ? simplest[i] : MeshPtr(std::move(b).Build())});
            previous = std::move(members);
        }
        parts[i].renderer->SetLods(std::move(lods));
    }
}

void MergeInto(MeshRenderer& target, const Matrix4& toTarget, const MeshPtr& full,
               const std::vector<MeshRenderer::Lod>& levels) {
    MergeInto(target, {MergedPart{toTarget, full, levels}});
}

// Builds one merged mesh for every distance at which the target or any part changes level, since
// between two such distances the combination stays the same.
void MergeInto(MeshRenderer& target, const std::vector<MergedPart>& parts) {
    if (parts.empty())
        return;
    // A part's mesh at a distance: its full mesh, or its last level starting at or before it.
    auto partAt = [](const MergedPart& part, float distance) {
        // The loop keeps the last match, so a part's levels must run from near to far; nothing
        // sorts them here.
        MeshPtr mesh = part.full;
        for (const MeshRenderer::Lod& lod : part.levels)
            if (distance >= lod.distance)
                mesh = lod.mesh;
        return mesh;
    };
    std::vector<float> distances{0.0f};
    for (const MeshRenderer::Lod& lod : target.Lods())
        distances.push_back(lod.distance);
    for (const MergedPart& part : parts)
        for (const MeshRenderer::Lod& lod : part.levels)
            distances.push_back(lod.distance);
    // Sorted first, as unique removes only neighbouring duplicates: levels at 10 and 30 with a
    // part's 10 and 20 give 0, 10, 20 and 30.
    std::sort(distances.begin(), distances.end());
    distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
    MeshPtr near;
    std::vector<MeshRenderer::Lod> lods;
    for (float d : distances) {
        // The level's meshes counted first: the merged arrays are allocated once, at their size.
        const MeshPtr own = d > 0.0f ? target.MeshAt(d) : target.GetMesh();
        std::vector<MeshPtr> more;
        size_t vertices = own ? own->Vertices().size() : 0, indices = own ? own->Indices().size() : 0;
        for (const MergedPart& part : parts) {
            // Null meshes are added too, so that more[i] stays the mesh of parts[i].
            more.push_back(partAt(part, d));
            if (more.back()) {
                vertices += more.back()->Vertices().size();
                indices += more.back()->Indices().size();
            }
        }
        MeshBuilder b;
        b.Reserve(vertices, indices);
        if (own)
            b.Append(*own);
        for (size_t i = 0; i < parts.size(); ++i)
            if (more[i])
                b.Append(*more[i], parts[i].toTarget);
        // Where nothing is left to draw, the level is null instead of an empty mesh.
        MeshPtr mesh = b.TriangleCount() ? MeshPtr(std::move(b).Build()) : nullptr;
        if (d > 0.0f)
            lods.push_back({d, std::move(mesh)});
        else
            near = std::move(mesh);
    }
    // The target changes only after the loop, because GetMesh and MeshAt must answer with its old
    // meshes for every distance.
    target.SetMesh(near);
    target.SetLods(std::move(lods));
}

// Binds the fields that describe the shape and its look. Meshes, levels and materials set by code
// are not among them.
void MeshRenderer::Bind(TypeBuilder<MeshRenderer>& t) {
    t.Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Field("radius", &MeshRenderer::radius)
        .Field("height", &MeshRenderer::height)
        .Field("tubeRadius", &MeshRenderer::tubeRadius)
        .Field("segments", &MeshRenderer::segments)
        .Field("rings", &MeshRenderer::rings)
        .Field("flat", &MeshRenderer::flat)
        .Field("color", &MeshRenderer::color)
        .Field("emission", &MeshRenderer::emission)
        .Field("transparent", &MeshRenderer::transparent)
        .Field("materialName", &MeshRenderer::materialName);
}

} // namespace engine::render
