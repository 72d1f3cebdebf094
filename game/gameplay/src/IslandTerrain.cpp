/*
 * Turns a generated height field into the island's ground: a terrain collider, coloured mesh
 * chunks and world-space queries. The field is made once from the component's settings, and the
 * collider, the chunks and the queries all read that one instance, so they agree on the surface.
 * The field works in local metres, so queries subtract the object's position from x and z and add
 * its height to returned levels. Colours are chosen per triangle when the chunks are built.
 */
#include "game/gameplay/IslandTerrain.h"

#include "IslandNoise.h"
#include "Props.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/player/Layers.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::math::Color;
using namespace island;

namespace {

constexpr int k_ChunksPerSide = 4;

Color Mix(const Color& a, const Color& b, float t) {
    return engine::math::LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

/// The colour of one ground face: by what lies there (water, beach, village), then by slope and
/// height, with a per-face shade so neighbouring facets read apart.
Color GroundColor(const IslandField& f, const Vector3& c, float upness, uint32_t face) {
    const IslandSettings& s = f.Settings();
    // Both values hash the face id with different salts, so a face's shade and its border dither
    // vary independently yet repeat for a given seed.
    const float jitter = HashValue(static_cast<int32_t>(face), 17, s.seed);
    const float dither = HashValue(static_cast<int32_t>(face), 29, s.seed) - 0.5f;
    const float band = 0.05f * Fbm(c.x * 0.004f, c.z * 0.004f, s.seed * 7u + 11u, 3);
    const float water = f.WaterLevel(c.x, c.z);
    const float woods = f.Woodland(c.x, c.z);
    const float dry = SmoothStep(0.1f, 0.6f, Fbm(c.x * 0.006f + 3.0f, c.z * 0.006f, s.seed * 7u + 12u, 2));
    // Height as a share of heightScale: with the sea at 0 and a scale of 260, ground at 104 m
    // gives 0.4 before the noise. The band and dither keep colour borders from following straight
    // contour lines.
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
    // The first matching case wins, so water, village and shore override slope, and slope
    // overrides woodland and height. The blend reaches full deep colour 16 m down; 8 m down is
    // halfway.
    if (c.y < water - 0.3f) {
        color = Mix(wetSand, deep, (water - c.y) / 16.0f);
    } else if (f.InVillage(c.x, c.z)) {
        const Vector2 d = Vector2(c.x, c.z) - f.VillageCenter();
        const Vector2 dir = f.HarbourDirection();
        // Splits the offset from the village centre into distance toward the harbour and distance
        // to either side. With the harbour along +Z, a point 30 m out and 3 m aside lies on the
        // dirt street.
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (std::sqrt(d.x * d.x + d.y * d.y) < 19.0f)
            color = cobble;
        else if (across < 5.0f && along > 0.0f)
            color = dirt;
        else
            color = Mix(green, meadow, jitter);
    } else if (water == s.seaLevel && c.y < s.seaLevel + 2.2f + 40.0f * band) {
        // The exact comparison works because the field returns either the lake level or the sea
        // level itself, so this beach never rings the lake.
        color = sand;
    } else if (water > s.seaLevel && c.y < water + 1.0f) {
        color = mud;
    } else if (upness < 0.70f + 0.04f * dither) {
        // Upness is the normal's Y, the cosine of the slope: 0.70 is about 46 degrees and 0.55
        // about 57.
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

} // namespace

// Built on first use and then kept, so settings changed after that no longer reach the field.
const IslandField& IslandTerrain::Field() const {
    if (!m_field)
        m_field = std::make_unique<IslandField>(Settings());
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

// Only the position is applied; the object's rotation and scale play no part in any of these
// conversions.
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

// All grid vertices are kept, even submerged ones, so that grid indices stay valid; only triangles
// are filtered.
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
        // The highest corner decides, so a triangle straddling the shoreline stays: corners at -1,
        // -1 and 0.5 over water at 0 are kept.
        if (top > WaterLevel(mid.x, mid.z))
            out.indices.insert(out.indices.end(), {a, b, c});
    };
    for (int z = 0; z + 1 < f.Rows(); ++z)
        for (int x = 0; x + 1 < columns; ++x) {
            // With 257 columns the first cell has corners 0, 1, 257 and 258, giving triangles (0,
            // 257, 1) and (1, 257, 258), both wound to face up.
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

    // The same two triangles per cell as the collider, each its own flat-coloured facet.
    const int cells = f.Columns() - 1;
    // Rounded up so the last chunk in a row takes the remainder: 256 cells give 64 each, 10 give
    // 3, 3, 3 and 1. The same count serves Z, which relies on the grid being square.
    const int perChunk = (cells + k_ChunksPerSide - 1) / k_ChunksPerSide;
    m_renderedTriangles = 0;
    int chunk = 0;
    for (int cz = 0; cz < k_ChunksPerSide; ++cz)
        for (int cx = 0; cx < k_ChunksPerSide; ++cx) {
            engine::render::MeshBuilder b;
            auto face = [&](const Vector3& a, const Vector3& p1, const Vector3& p2, uint32_t id) {
                const Vector3 n = engine::math::Normalized(engine::math::Cross(p1 - a, p2 - a));
                b.SetColor(GroundColor(f, (a + p1 + p2) / 3.0f, n.y, id));
                b.AddFlatTriangle(a, p1, p2);
            };
            for (int z = cz * perChunk; z < std::min(cells, (cz + 1) * perChunk); ++z)
                for (int x = cx * perChunk; x < std::min(cells, (cx + 1) * perChunk); ++x) {
                    const Vector3 p00 = f.SamplePosition(x, z), p10 = f.SamplePosition(x + 1, z);
                    const Vector3 p01 = f.SamplePosition(x, z + 1), p11 = f.SamplePosition(x + 1, z + 1);
                    // Numbered over the whole grid, not per chunk, so a face's colour doesn't
                    // depend on the chunking. With 256 cells per side, cell x 3, z 1 gets ids 518
                    // and 519.
                    const auto id = static_cast<uint32_t>(z * cells + x) * 2u;
                    face(p00, p01, p10, id);
                    face(p10, p01, p11, id + 1u);
                }
            // Rounding up can leave the last chunks empty, as with 9 cells at 3 per chunk;
            // skipping them before the counter advances keeps the child names consecutive.
            if (b.TriangleCount() == 0)
                continue;
            engine::GameObject& go =
                CreateChild(GetTransform(), "Surface" + std::to_string(chunk++), layers::k_Ground);
            AddRenderer(go, b.Build());
            m_renderedTriangles += b.TriangleCount();
        }
}

void IslandTerrain::Bind(engine::TypeBuilder<IslandTerrain>& t) {
    t.Field("seed", &IslandTerrain::seed)
        .Field("size", &IslandTerrain::size)
        .Field("resolution", &IslandTerrain::resolution)
        .Field("heightScale", &IslandTerrain::heightScale)
        .Field("seaLevel", &IslandTerrain::seaLevel);
}

} // namespace game
