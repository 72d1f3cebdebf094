#include "engine/render/MeshRenderer.h"

#include "EnabledList.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace engine::render {

namespace {

EnabledList<MeshRenderer>& Renderers() {
    static EnabledList<MeshRenderer> list;
    return list;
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
    using Key = std::tuple<int, float, float, float, float, float, float, int, int, int>;
    static std::map<Key, MeshPtr> cache;
    const Key key{static_cast<int>(shape), s.x, s.y, s.z, r, h, t, seg, rin, static_cast<int>(shading)};
    MeshPtr& slot = cache[key];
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
        slot = meshes::Torus(r, t, seg, rin, shading);
        break;
    case MeshShape::None:
        break;
    }
    return slot;
}

MeshRenderer::Description MeshRenderer::Describe() const {
    return Description{shape, size, radius, height, tubeRadius, segments, rings, flat};
}

MeshPtr MeshRenderer::GetMesh() const {
    if (m_mesh)
        return m_mesh;
    const Description now = Describe();
    if (!m_generated || !(now == m_generatedFor)) {
        const Shading shading = flat ? Shading::Flat : Shading::Smooth;
        m_generated = SharedMeshFor(shape, size, radius, height, tubeRadius, segments, rings, shading);
        m_generatedFor = now;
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
                const int s = std::max(segments / divide, 6), r = hasRings ? std::max(rings / divide, 4) : 0;
                if (s >= lastSegments && r >= lastRings)
                    break;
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
    if (!m_lods.empty() || m_mesh)
        return m_lods;
    GetMesh();
    if (m_generatedSimpler.empty())
        return m_generatedLods;
    const float worldSize = math::Magnitude(WorldBounds().extents);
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

void MeshRenderer::SetLods(std::vector<Lod> lods) {
    std::stable_sort(lods.begin(), lods.end(),
                     [](const Lod& a, const Lod& b) { return a.distance < b.distance; });
    m_lods = std::move(lods);
}

MeshPtr MeshRenderer::MeshAt(float distance) const {
    const std::vector<Lod>& lods = Lods();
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

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
    m_shared = std::move(material);
    m_ownMaterial = false;
}

Material& MeshRenderer::GetMaterial() {
    if (!m_ownMaterial) {
        m_shared = std::make_shared<Material>(*GetSharedMaterial());
        if (!materialName.empty())
            m_shared->name = materialName;
        m_ownMaterial = true;
    }
    return *m_shared;
}

Bounds MeshRenderer::WorldBounds() const {
    const MeshPtr mesh = GetMesh();
    if (!mesh)
        return Bounds{GetTransform().Position(), Vector3(0.0f)};
    return mesh->GetBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

void MeshRenderer::OnEnabled() {
    Renderers().Add(this, m_enabledIndex);
}
void MeshRenderer::OnDisabled() {
    Renderers().Remove(m_enabledIndex);
}
MeshRenderer::~MeshRenderer() {
    Renderers().Remove(m_enabledIndex);
}
const std::vector<MeshRenderer*>& MeshRenderer::Enabled() {
    return Renderers().Items();
}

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
        for (const MeshPtr& mesh : parts[i].simpler)
            if (mesh)
                simplest[i] = mesh;
        if (const MeshPtr full = r.GetMesh()) {
            const Bounds b = full->GetBounds().Transformed(world[i]);
            if (any)
                figure.Encapsulate(b);
            else
                figure = b;
            any = true;
        }
    }
    const float margin = math::Magnitude(figure.Size());
    const MaterialPtr wholeMaterial = parts[wholePart].renderer->GetSharedMaterial();
    auto leaderOf = [&](size_t i) {
        const int g = parts[i].group;
        if (g < 0 || static_cast<size_t>(g) >= n ||
            parts[static_cast<size_t>(g)].renderer->GetSharedMaterial() !=
                parts[i].renderer->GetSharedMaterial())
            return i;
        return static_cast<size_t>(g);
    };
    auto joins = [&](size_t i) {
        return parts[i].inWhole && parts[i].renderer->GetSharedMaterial() == wholeMaterial;
    };
    // `members` of the figure baked into the space of part `into`.
    auto merged = [&](size_t into, auto&& member) {
        MeshBuilder b;
        const Matrix4 toLocal = math::Inverse(world[into]);
        for (size_t j = 0; j < n; ++j)
            if (member(j) && simplest[j])
                b.Append(*simplest[j], toLocal * world[j]);
        return MeshPtr(b.Build());
    };

    for (size_t i = 0; i < n; ++i) {
        std::vector<MeshRenderer::Lod> lods;
        MeshPtr last = parts[i].renderer->GetMesh();
        for (size_t k = 0; k < levels.simpler.size(); ++k) {
            if (k < parts[i].simpler.size() && parts[i].simpler[k])
                last = parts[i].simpler[k];
            lods.push_back({levels.simpler[k], last});
        }
        const size_t leader = leaderOf(i);
        const bool whole = levels.whole > 0.0f && joins(i);
        if (levels.grouped > 0.0f) {
            if (leader == i)
                lods.push_back({levels.grouped, merged(i, [&](size_t j) { return leaderOf(j) == i; })});
            else if (whole && i == wholePart)
                lods.push_back({std::min(levels.grouped + margin, levels.whole), nullptr});
            else
                lods.push_back({levels.grouped + margin, nullptr});
        }
        if (whole) {
            if (i == wholePart)
                lods.push_back({levels.whole, merged(i, joins)});
            else if (leader == i || levels.grouped <= 0.0f)
                lods.push_back({levels.whole + margin, nullptr});
        }
        parts[i].renderer->SetLods(std::move(lods));
    }
}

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
