#include "game/island/IslandTerrain.h"

#include "IslandBuilt.h"
#include "IslandNoise.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/island/Props.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace game {

using engine::math::Color;
using namespace island;

namespace {

constexpr int k_ChunksPerSide = 8;
/// Samples between the corners of a chunk's cells at each level of detail, and the distance from
/// the camera to the chunk's box from which the level is drawn.
constexpr int k_LodLevels = k_GroundLevels;
constexpr int k_LodSteps[k_LodLevels] = {1, 2, 4};
constexpr float k_LodDistances[k_LodLevels] = {0.0f, 300.0f, 900.0f};

Color Mix(const Color& a, const Color& b, float t) {
    return engine::math::LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

/// The colour of one ground face: by what lies there (water, beach, village), then by slope and
/// height, with a per-face shade so neighbouring facets read apart.
Color GroundColor(const IslandField& f, const Vector3& c, float upness, uint32_t face) {
    const IslandSettings& s = f.Settings();
    const float jitter = HashValue(static_cast<int32_t>(face), 17, s.seed);
    const float dither = HashValue(static_cast<int32_t>(face), 29, s.seed) - 0.5f;
    const float band = 0.05f * Fbm(c.x * 0.004f, c.z * 0.004f, s.seed * 7u + 11u, 3);
    const float water = f.WaterLevel(c.x, c.z);
    const float woods = f.Woodland(c.x, c.z);
    const float dry = SmoothStep(0.1f, 0.6f, Fbm(c.x * 0.006f + 3.0f, c.z * 0.006f, s.seed * 7u + 12u, 2));
    const float elevation = (c.y - s.seaLevel) / s.heightScale + band + 0.025f * dither;

    // Deep ground is dark sea blue: through the water it reads as deep sea, not as a floor.
    const Color wetSand{0.78f, 0.72f, 0.52f}, deep{0.10f, 0.24f, 0.32f};
    const Color sand{0.93f, 0.84f, 0.60f}, mud{0.50f, 0.52f, 0.34f};
    const Color meadow{0.52f, 0.73f, 0.32f}, grass{0.42f, 0.65f, 0.28f}, hay{0.66f, 0.72f, 0.36f};
    const Color forest{0.28f, 0.52f, 0.23f}, darkForest{0.22f, 0.43f, 0.21f};
    const Color heath{0.50f, 0.52f, 0.32f}, rock{0.53f, 0.50f, 0.47f}, darkRock{0.44f, 0.42f, 0.41f};
    const Color snow{0.95f, 0.96f, 0.99f};
    const Color cobble{0.70f, 0.62f, 0.48f}, dirt{0.62f, 0.50f, 0.36f}, green{0.50f, 0.71f, 0.33f};

    Color color;
    if (c.y < water - 0.3f) {
        color = Mix(wetSand, deep, (water - c.y) / 16.0f);
    } else if (f.InVillage(c.x, c.z)) {
        const Vector2 d = Vector2(c.x, c.z) - f.VillageCenter();
        const Vector2 dir = f.HarbourDirection();
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (std::sqrt(d.x * d.x + d.y * d.y) < 19.0f)
            color = cobble;
        else if (across < 5.0f && along > 0.0f)
            color = dirt;
        else
            color = Mix(green, meadow, jitter);
    } else if (water == s.seaLevel && c.y < s.seaLevel + 2.2f + 40.0f * band) {
        color = sand;
    } else if (water > s.seaLevel && c.y < water + 1.0f) {
        color = mud;
    } else if (upness < 0.70f + 0.04f * dither) {
        color = upness < 0.55f ? darkRock : rock;
    } else if (woods > 0.45f + 0.2f * dither && elevation < 0.40f) {
        color = Mix(forest, darkForest, elevation / 0.3f + 0.3f * dither);
    } else if (elevation < 0.16f) {
        color = Mix(Mix(meadow, hay, dry), grass, elevation / 0.16f);
    } else if (elevation < 0.30f) {
        color = Mix(grass, heath, (elevation - 0.16f) / 0.14f);
    } else if (elevation < 0.50f) {
        color = upness < 0.80f ? rock : heath;
    } else if (elevation < 0.76f || upness < 0.62f) {
        color = upness < 0.78f ? darkRock : rock;
    } else {
        color = snow;
    }
    const float shade = 0.95f + 0.08f * jitter;
    return Color{color.r * shade, color.g * shade, color.b * shade, 1.0f};
}

/// How far the border of cells [x0, x1) x [z0, z1) sampled every `step` samples strays below or
/// above the border sampled at every sample: the depth a skirt needs to close the gap.
float SkirtDepth(const IslandField& f, int x0, int x1, int z0, int z1, int step) {
    float depth = 0.0f;
    auto along = [&](int a0, int a1, auto&& height) {
        for (int a = a0; a < a1; a += step) {
            const int b = std::min(a + step, a1);
            for (int i = a; i <= b; ++i) {
                const float t = b > a ? static_cast<float>(i - a) / static_cast<float>(b - a) : 0.0f;
                const float line = height(a) + (height(b) - height(a)) * t;
                depth = std::max(depth, std::fabs(height(i) - line));
            }
        }
    };
    along(x0, x1, [&](int x) { return f.HeightAt(x, z0); });
    along(x0, x1, [&](int x) { return f.HeightAt(x, z1); });
    along(z0, z1, [&](int z) { return f.HeightAt(x0, z); });
    along(z0, z1, [&](int z) { return f.HeightAt(x1, z); });
    return depth + 0.25f;
}

/// The ground of cells [x0, x1) x [z0, z1) over every `step`-th sample (the chunk's last row
/// and column always included), with a skirt `skirt` metres deep round its border.
MeshPtr ChunkMesh(const IslandField& f, int x0, int x1, int z0, int z1, int step, float skirt) {
    std::vector<int> xs, zs;
    for (int x = x0; x < x1; x += step)
        xs.push_back(x);
    xs.push_back(x1);
    for (int z = z0; z < z1; z += step)
        zs.push_back(z);
    zs.push_back(z1);
    const int cells = f.Columns() - 1;
    const Vector2 cell = f.CellSize(), origin = f.Origin();
    // The face id of the full-detail cell under a point, so that coarse facets take the shade
    // their full-detail counterparts have.
    auto faceAt = [&](const Vector3& c) {
        const int x = std::clamp(static_cast<int>((c.x - origin.x) / cell.x), 0, cells - 1);
        const int z = std::clamp(static_cast<int>((c.z - origin.y) / cell.y), 0, cells - 1);
        return static_cast<uint32_t>(z * cells + x) * 2u;
    };
    MeshBuilder b;
    auto face = [&](const Vector3& a, const Vector3& p1, const Vector3& p2, uint32_t id) {
        const Vector3 n = engine::math::Normalized(engine::math::Cross(p1 - a, p2 - a));
        b.SetColor(GroundColor(f, (a + p1 + p2) / 3.0f, n.y, id));
        b.AddFlatTriangle(a, p1, p2);
    };
    for (size_t j = 0; j + 1 < zs.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const Vector3 p00 = f.SamplePosition(xs[i], zs[j]), p10 = f.SamplePosition(xs[i + 1], zs[j]);
            const Vector3 p01 = f.SamplePosition(xs[i], zs[j + 1]),
                          p11 = f.SamplePosition(xs[i + 1], zs[j + 1]);
            if (step == 1) {
                const auto id = static_cast<uint32_t>(zs[j] * cells + xs[i]) * 2u;
                face(p00, p01, p10, id);
                face(p10, p01, p11, id + 1u);
            } else {
                face(p00, p01, p10, faceAt((p00 + p01 + p10) / 3.0f));
                face(p10, p01, p11, faceAt((p10 + p01 + p11) / 3.0f) + 1u);
            }
        }
    // Skirts: a vertical strip under each border edge, facing out of the chunk.
    const Vector3 mid = (f.SamplePosition(x0, z0) + f.SamplePosition(x1, z1)) * 0.5f;
    auto hang = [&](const Vector3& p, const Vector3& q) {
        const Vector3 down(0.0f, -skirt, 0.0f);
        const Vector3 top = (p + q) * 0.5f;
        b.SetColor(GroundColor(f, top, 1.0f, faceAt(top)));
        const Vector3 outward = top - Vector3(mid.x, top.y, mid.z);
        auto add = [&](const Vector3& t0, Vector3 t1, Vector3 t2) {
            if (engine::math::Dot(engine::math::Cross(t1 - t0, t2 - t0), outward) < 0.0f)
                std::swap(t1, t2);
            b.AddFlatTriangle(t0, t1, t2);
        };
        add(p, q, q + down);
        add(p, q + down, p + down);
    };
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        hang(f.SamplePosition(xs[i], z0), f.SamplePosition(xs[i + 1], z0));
        hang(f.SamplePosition(xs[i], z1), f.SamplePosition(xs[i + 1], z1));
    }
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
        hang(f.SamplePosition(x0, zs[j]), f.SamplePosition(x0, zs[j + 1]));
        hang(f.SamplePosition(x1, zs[j]), f.SamplePosition(x1, zs[j + 1]));
    }
    return std::move(b).Build();
}

} // namespace

namespace {
/// The field of `settings`, shared: a field never changes once generated, and every load of the
/// island generates the same one, so the last one stays for the next load (the campaign loads the
/// island once per level).
std::shared_ptr<const IslandField> SharedField(const IslandSettings& settings) {
    TakeBakedIslandOnce();
    if (std::optional<std::shared_ptr<const IslandField>> kept = BuiltField().Find(settings))
        return *kept;
    NoteNotBaked("island settings");
    auto field = std::make_shared<const IslandField>(settings);
    BuiltField().Keep(settings, field);
    return field;
}
} // namespace

namespace {
/// The surface chunks' levels of `field`, in chunk order, built once per island (or read from the
/// build's bake of it): they depend on the field alone and meshes are immutable, so every load of
/// the same island shares them.
/// Calls `visit(x0, x1, z0, z1)` with the cell ranges of each surface chunk, in chunk order.
template <class F> void ForEachChunk(const IslandField& f, F&& visit) {
    const int cells = f.Columns() - 1;
    const int perChunk = (cells + k_ChunksPerSide - 1) / k_ChunksPerSide;
    for (int cz = 0; cz < k_ChunksPerSide; ++cz)
        for (int cx = 0; cx < k_ChunksPerSide; ++cx) {
            const int x0 = cx * perChunk, x1 = std::min(cells, (cx + 1) * perChunk);
            const int z0 = cz * perChunk, z1 = std::min(cells, (cz + 1) * perChunk);
            if (x0 < x1 && z0 < z1)
                visit(x0, x1, z0, z1);
        }
}

GroundChunks SharedChunks(const IslandField& f) {
    TakeBakedIslandOnce();
    if (std::optional<GroundChunks> kept = BuiltGround().Find(f.Settings()))
        return std::move(*kept);
    NoteNotBaked("ground");
    GroundChunks built;
    ForEachChunk(f, [&](int x0, int x1, int z0, int z1) {
        const float skirt = SkirtDepth(f, x0, x1, z0, z1, k_LodSteps[k_LodLevels - 1]);
        std::array<MeshPtr, k_LodLevels>& levels = built.emplace_back();
        for (int level = 0; level < k_LodLevels; ++level)
            levels[static_cast<size_t>(level)] = ChunkMesh(f, x0, x1, z0, z1, k_LodSteps[level], skirt);
    });
    BuiltGround().Keep(f.Settings(), built);
    return built;
}
} // namespace

const IslandField& IslandTerrain::Field() const {
    if (!m_field)
        m_field = SharedField(Settings());
    return *m_field;
}

IslandSettings IslandTerrain::Settings() const {
    IslandSettings s;
    s.seed = static_cast<uint32_t>(seed);
    s.size = size;
    s.resolution = resolution;
    s.heightScale = heightScale;
    s.seaLevel = seaLevel;
    return s;
}

Vector3 IslandTerrain::ToWorld(const Vector3& local) const {
    return GetTransform().Position() + local;
}

float IslandTerrain::SampleHeight(float x, float z) const {
    const Vector3 o = GetTransform().Position();
    return o.y + Field().Height(x - o.x, z - o.z);
}

Vector3 IslandTerrain::Normal(float x, float z) const {
    const Vector3 o = GetTransform().Position();
    return Field().Normal(x - o.x, z - o.z);
}

float IslandTerrain::WaterLevel(float x, float z) const {
    const Vector3 o = GetTransform().Position();
    return o.y + Field().WaterLevel(x - o.x, z - o.z);
}

IslandSurface IslandTerrain::Triangles() const {
    const IslandField& f = Field();
    IslandSurface out;
    out.vertices.reserve(f.Heights().size());
    for (int z = 0; z < f.Rows(); ++z)
        for (int x = 0; x < f.Columns(); ++x)
            out.vertices.push_back(ToWorld(f.SamplePosition(x, z)));
    const int columns = f.Columns();
    auto keep = [&](int a, int b, int c) {
        const Vector3& pa = out.vertices[static_cast<size_t>(a)];
        const Vector3& pb = out.vertices[static_cast<size_t>(b)];
        const Vector3& pc = out.vertices[static_cast<size_t>(c)];
        const Vector3 mid = (pa + pb + pc) / 3.0f;
        const float top = std::max({pa.y, pb.y, pc.y});
        if (top > WaterLevel(mid.x, mid.z))
            out.indices.insert(out.indices.end(), {a, b, c});
    };
    for (int z = 0; z + 1 < f.Rows(); ++z)
        for (int x = 0; x + 1 < columns; ++x) {
            const int i00 = z * columns + x, i10 = i00 + 1, i01 = i00 + columns, i11 = i01 + 1;
            keep(i00, i01, i10);
            keep(i10, i01, i11);
        }
    return out;
}

void IslandTerrain::OnCreated() {
    const IslandField& f = Field();
    GetGameObject().SetLayer(layers::k_Ground);

    auto* collider = GetGameObject().AddComponent<engine::TerrainCollider>();
    collider->SetCenter(Vector3(f.Origin().x, 0.0f, f.Origin().y));
    collider->SetSize(Vector3(f.Settings().size.x, 1.0f, f.Settings().size.y));
    collider->SetHeights(f.Columns(), f.Rows(), f.Heights());

    // Near the camera: the same two triangles per cell as the collider, each its own
    // flat-coloured facet. Farther away each chunk draws coarser versions over every second and
    // every fourth sample. Every level hangs a skirt from its border, as deep as the levels
    // differ there, so that no gap opens where chunks of two levels meet.
    m_renderedTriangles = 0;
    m_chunks.clear();
    const GroundChunks built = SharedChunks(f);
    size_t chunk = 0;
    ForEachChunk(f, [&](int x0, int x1, int z0, int z1) {
        const std::array<MeshPtr, k_LodLevels>& levels = built[chunk];
        engine::GameObject& go =
            GetGameObject().CreateChild("Surface" + std::to_string(chunk++), layers::k_Ground);
        AddRenderer(go, levels[0]);
        std::vector<std::pair<float, MeshPtr>> lods;
        for (int level = 1; level < k_LodLevels; ++level)
            lods.emplace_back(k_LodDistances[level], levels[static_cast<size_t>(level)]);
        AddLods(go, std::move(lods));
        m_renderedTriangles += levels[0]->TriangleCount();
        const Vector2 cell = f.CellSize();
        m_chunks.push_back(Chunk{
            f.Origin().x + static_cast<float>(x0) * cell.x, f.Origin().y + static_cast<float>(z0) * cell.y,
            f.Origin().x + static_cast<float>(x1) * cell.x, f.Origin().y + static_cast<float>(z1) * cell.y,
            go.GetComponent<engine::render::MeshRenderer>()});
    });
    m_takenIn.clear();
    TakeInKnownPlantings(*this);
}

bool IslandTerrain::TookIn(const engine::Component& planter, uint64_t firstMesh) const {
    return std::find(m_takenIn.begin(), m_takenIn.end(), std::pair(&planter, firstMesh)) != m_takenIn.end();
}

engine::render::MeshRenderer* IslandTerrain::ChunkAt(float x, float z) const {
    const Vector3 local = GetTransform().InverseTransformPoint(Vector3(x, 0.0f, z));
    for (const Chunk& c : m_chunks)
        if (local.x >= c.x0 && local.x < c.x1 && local.z >= c.z0 && local.z < c.z1)
            return c.renderer;
    return nullptr;
}

void IslandTerrain::Bind(engine::TypeBuilder<IslandTerrain>& t) {
    t.Field("seed", &IslandTerrain::seed)
        .Field("size", &IslandTerrain::size)
        .Field("resolution", &IslandTerrain::resolution)
        .Field("heightScale", &IslandTerrain::heightScale)
        .Field("seaLevel", &IslandTerrain::seaLevel);
}

} // namespace game
