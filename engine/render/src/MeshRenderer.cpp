#include "engine/render/MeshRenderer.h"

#include "EnabledList.h"
#include "engine/core/Transform.h"

#include <algorithm>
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
        m_generated = SharedMeshFor(shape, size, radius, height, tubeRadius, segments, rings,
                                    flat ? Shading::Flat : Shading::Smooth);
        m_generatedFor = now;
    }
    return m_generated;
}

void MeshRenderer::SetLods(std::vector<Lod> lods) {
    std::stable_sort(lods.begin(), lods.end(),
                     [](const Lod& a, const Lod& b) { return a.distance < b.distance; });
    m_lods = std::move(lods);
}

MeshPtr MeshRenderer::MeshAt(float distance) const {
    for (size_t i = m_lods.size(); i-- > 0;)
        if (distance >= m_lods[i].distance)
            return m_lods[i].mesh;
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
