#include "IslandBuilt.h"
#include "IslandNoise.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/island/IslandDecor.h"
#include "game/island/IslandTerrain.h"
#include "game/island/Props.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace game {

using namespace island;

namespace {

/// Trees farther than this from the camera are drawn simplified; farther than the second, thinned.
constexpr float k_TreeDetailDistance = 200.0f;
constexpr float k_TreeThinningDistance = 1000.0f;
/// Trees bake into cells this wide: as wide as the ground's chunks.
constexpr float k_TreeCellSize = 250.0f;
/// Rocks bake into cells this wide (as wide as the ground's chunks), simpler from the first
/// distance and only the big ones from the second.
constexpr float k_RockCellSize = 250.0f;
constexpr float k_RockDetailDistance = 120.0f;
constexpr float k_RockThinningDistance = 500.0f;

/// Trees and rocks bake into cells that line up with the ground's chunks and draw in the same
/// call as the chunk they stand on.
std::function<engine::render::MeshRenderer*(const Vector3&)> OnTheGround(const IslandTerrain& terrain) {
    return [&terrain](const Vector3& at) { return terrain.ChunkAt(at.x, at.z); };
}

/// Keeps placed points at least `spacing` apart (a hash grid of cells of that size).
class Spacing {
public:
    explicit Spacing(float spacing) : m_spacing(spacing) {}
    bool Free(const Vector3& p) const {
        const int cx = Cell(p.x), cz = Cell(p.z);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = m_cells.find(Key(cx + dx, cz + dz));
                if (it == m_cells.end())
                    continue;
                for (const Vector3& q : it->second)
                    if ((q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z) < m_spacing * m_spacing)
                        return false;
            }
        return true;
    }
    void Add(const Vector3& p) { m_cells[Key(Cell(p.x), Cell(p.z))].push_back(p); }

private:
    int Cell(float v) const { return static_cast<int>(std::floor(v / m_spacing)); }
    static int64_t Key(int x, int z) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(z); }
    float m_spacing;
    std::unordered_map<int64_t, std::vector<Vector3>> m_cells;
};

/// A random point inside the box of the island's dry land (local).
Vector2 AnywhereDry(const IslandField& f, Rng& rng, float margin) {
    return Vector2(rng.Range(f.DryMin().x - margin, f.DryMax().x + margin),
                   rng.Range(f.DryMin().y - margin, f.DryMax().y + margin));
}

} // namespace

namespace island {

PlantingKey TreesKey(const IslandForest& forest, const IslandTerrain& terrain) {
    return PlantingKey{terrain.Field().Settings(), terrain.ToWorld(Vector3(0.0f)),
                       forest.GetTransform().WorldToLocalMatrix(), forest.treeCount, forest.openGroundShare};
}

PlantingKey RocksKey(const IslandRocks& rocks, const IslandTerrain& terrain) {
    return PlantingKey{terrain.Field().Settings(), terrain.ToWorld(Vector3(0.0f)),
                       rocks.GetTransform().WorldToLocalMatrix(), rocks.rockCount, rocks.colliderSize};
}

void TakeInKnownPlantings(IslandTerrain& terrain) {
    // Only plantings about to be created: active in the scene, enabled and planting here.
    auto planting = [&terrain](const auto* p) {
        return p->GetGameObject().ActiveInHierarchy() && p->IsEnabled() && p->island.Get() == &terrain;
    };
    std::vector<std::pair<const std::vector<BakedCell>*, engine::Transform*>> plantings;
    std::vector<std::pair<const engine::Component*, uint64_t>> taken;
    std::vector<PlantedTrees> trees;
    std::vector<PlantedRocks> rocks;
    const std::vector<IslandForest*> forests = engine::FindObjectsOfType<IslandForest>();
    const std::vector<IslandRocks*> strewn = engine::FindObjectsOfType<IslandRocks>();
    trees.reserve(forests.size());
    rocks.reserve(strewn.size());
    for (IslandForest* forest : forests)
        if (planting(forest))
            if (std::optional<PlantedTrees> kept = BuiltTrees().Find(TreesKey(*forest, terrain));
                kept && !kept->cells.empty()) {
                trees.push_back(std::move(*kept));
                plantings.emplace_back(&trees.back().cells, &forest->GetTransform());
                taken.emplace_back(forest, trees.back().cells.front().full->Id());
            }
    for (IslandRocks* r : strewn)
        if (planting(r))
            if (std::optional<PlantedRocks> kept = BuiltRocks().Find(RocksKey(*r, terrain));
                kept && !kept->cells.empty()) {
                rocks.push_back(std::move(*kept));
                plantings.emplace_back(&rocks.back().cells, &r->GetTransform());
                taken.emplace_back(r, rocks.back().cells.front().full->Id());
            }
    if (plantings.empty())
        return;
    ChunkBaker::TakeIn(plantings, OnTheGround(terrain));
    for (const auto& [planter, firstMesh] : taken)
        terrain.NoteTakenIn(*planter, firstMesh);
}

} // namespace island

// --- Forest ----------------------------------------------------------------------------------------

void IslandForest::OnCreated() {
    const IslandTerrain* terrain = island.Get();
    if (!terrain) {
        engine::io::LogError("IslandForest on " + GetGameObject().GetName() + ": no island to plant on");
        return;
    }
    const IslandField& f = terrain->Field();
    const IslandSettings& s = f.Settings();
    const Matrix4 toLocal = GetTransform().WorldToLocalMatrix();
    // Placement is deterministic and its meshes immutable, so a later load of the same island (or
    // the build's bake of it) places the same cells again, or finds them merged already.
    const PlantingKey key = TreesKey(*this, *terrain);
    TakeBakedIslandOnce();
    if (std::optional<PlantedTrees> planted = BuiltTrees().Find(key)) {
        m_trees = std::move(planted->trees);
        const bool takenIn =
            !planted->cells.empty() && terrain->TookIn(*this, planted->cells.front().full->Id());
        m_triangles =
            ChunkBaker::Place(planted->cells, GetTransform(), "Trees", 0, OnTheGround(*terrain), takenIn);
        return;
    }
    NoteNotBaked("trees");
    Rng rng(s.seed, 0xF02E57u);

    // Trees stand on dry, gentle ground between the beach and the bare mountain.
    auto suitable = [&](Vector2 p, float& elevation) {
        if (f.InVillage(p.x, p.y, 18.0f))
            return false;
        const float h = f.Height(p.x, p.y);
        if (h < f.WaterLevel(p.x, p.y) + 1.8f || h < s.seaLevel + 3.0f)
            return false;
        if (f.Normal(p.x, p.y).y < 0.82f)
            return false;
        elevation =
            (h - s.seaLevel) / s.heightScale + 0.05f * Fbm(p.x * 0.004f, p.y * 0.004f, s.seed * 7u + 11u, 3);
        return elevation < 0.46f;
    };

    // Prototypes: two conifers and two broadleaf trees, flat-shaded, trunks without hidden caps.
    const Color bark{0.45f, 0.32f, 0.22f};
    const Color pine{0.17f, 0.40f, 0.22f}, fir{0.22f, 0.46f, 0.24f};
    const Color leaf{0.36f, 0.60f, 0.25f}, leafLight{0.48f, 0.68f, 0.27f};
    MeshBuilder conifer[2], broadleaf[2];
    for (int i = 0; i < 2; ++i) {
        const Color needles = i == 0 ? pine : fir;
        conifer[i].Append(*Tube(0.35f, 2.2f, 5, bark));
        const int tiers = 2 + i;
        for (int t = 0; t < tiers; ++t) {
            const float k = 1.0f - 0.28f * static_cast<float>(t);
            conifer[i].Append(*ConeSides(2.6f * k, 4.2f * k, 7, needles),
                              Place(Vector3(0.0f, 1.6f + 2.3f * static_cast<float>(t), 0.0f),
                                    25.0f * static_cast<float>(t)));
        }
        broadleaf[i].Append(*Tube(0.3f, 3.0f, 5, bark));
        broadleaf[i].Append(
            *Boulder(s.seed + static_cast<uint32_t>(i) * 13u, i == 0 ? leaf : leafLight),
            engine::math::TRS(Vector3(0.0f, 4.3f, 0.0f), Yaw(0.0f), Vector3(4.4f, 3.6f, 4.4f)));
        if (i == 1)
            broadleaf[i].Append(
                *Boulder(s.seed + 99u, leaf),
                engine::math::TRS(Vector3(1.2f, 3.6f, 0.6f), Yaw(30.0f), Vector3(2.6f, 2.2f, 2.6f)));
    }
    const MeshPtr conifers[2] = {conifer[0].Build(), conifer[1].Build()};
    const MeshPtr broadleaves[2] = {broadleaf[0].Build(), broadleaf[1].Build()};

    // Far away a tree keeps its outline and colour in a handful of triangles: a conifer one
    // four-sided cone from its lowest tier to its tip, a broadleaf tree a faceted crown on a thin
    // trunk. Beyond the farthest level only every other tree is drawn, and without its trunk.
    MeshPtr farConifers[2], farBroadleaves[2], farCrowns[2];
    for (int i = 0; i < 2; ++i) {
        const Color needles = i == 0 ? pine : fir;
        const int tiers = 2 + i;
        const float topK = 1.0f - 0.28f * static_cast<float>(tiers - 1);
        const float top = 1.6f + 2.3f * static_cast<float>(tiers - 1) + 4.2f * topK;
        MeshBuilder cone;
        cone.Append(*ConeSides(2.5f, top - 1.4f, 4, needles), Place(Vector3(0.0f, 1.4f, 0.0f), 45.0f));
        farConifers[i] = cone.Build();
        MeshBuilder crown;
        crown.Append(*Octahedron(i == 0 ? leaf : leafLight),
                     engine::math::TRS(Vector3(0.0f, 4.3f, 0.0f), Yaw(0.0f),
                                       i == 0 ? Vector3(4.4f, 3.6f, 4.4f) : Vector3(5.2f, 4.0f, 5.2f)));
        farCrowns[i] = crown.Build();
        MeshBuilder tree;
        tree.Append(*Tube(0.3f, 3.0f, 3, bark));
        tree.Append(*farCrowns[i]);
        farBroadleaves[i] = tree.Build();
    }

    Spacing spacing(3.5f);
    ChunkBaker baker(k_TreeCellSize, {k_TreeDetailDistance, k_TreeThinningDistance});
    m_trees.clear();
    auto plant = [&](Vector2 p) {
        float elevation = 0.0f;
        if (!suitable(p, elevation))
            return;
        const Vector3 ground = terrain->ToWorld(p, f.Height(p.x, p.y));
        if (!spacing.Free(ground))
            return;
        spacing.Add(ground);
        m_trees.push_back(ground);
        const bool needles = rng.Value() < SmoothStep(0.06f, 0.22f, elevation) * 0.9f + 0.1f;
        const float scale = rng.Range(0.75f, 1.35f) * (needles ? 1.0f : 0.95f);
        const float shade = rng.Range(0.85f, 1.12f);
        const Matrix4 at =
            toLocal * engine::math::TRS(ground - Vector3(0.0f, 0.3f, 0.0f), Yaw(rng.Range(0.0f, 360.0f)),
                                        Vector3(scale, scale * rng.Range(0.9f, 1.15f), scale));
        const int variant = rng.Range(0, 2);
        const bool thinnedOut = m_trees.size() % 2 == 0;
        const Mesh* farthest = thinnedOut ? nullptr
                               : needles  ? farConifers[variant].get()
                                          : farCrowns[variant].get();
        baker.Append(needles ? *conifers[variant] : *broadleaves[variant], at,
                     Color{shade, shade, shade * 0.95f, 1.0f},
                     {needles ? farConifers[variant].get() : farBroadleaves[variant].get(), farthest});
    };

    // Groves follow the island's woodland patches; a few trees stand alone in the open.
    const int alone =
        static_cast<int>(static_cast<float>(treeCount) * std::clamp(openGroundShare, 0.0f, 1.0f));
    int standingAlone = 0;
    for (int attempt = 0; attempt < treeCount * 40 && static_cast<int>(m_trees.size()) < treeCount;
         ++attempt) {
        const Vector2 p = AnywhereDry(f, rng, 0.0f);
        const float woods = f.Woodland(p.x, p.y);
        const bool inGrove = rng.Value() < SmoothStep(0.35f, 0.75f, woods);
        if (!inGrove && (standingAlone >= alone || !rng.Chance(0.05f)))
            continue;
        const size_t before = m_trees.size();
        plant(p);
        if (!inGrove && m_trees.size() > before)
            ++standingAlone;
    }
    PlantedTrees planted{m_trees, baker.Bake()};
    m_triangles = ChunkBaker::Place(planted.cells, GetTransform(), "Trees", 0, OnTheGround(*terrain));
    BuiltTrees().Keep(key, std::move(planted));
}

void IslandForest::Bind(engine::TypeBuilder<IslandForest>& t) {
    t.Field("island", &IslandForest::island)
        .Field("treeCount", &IslandForest::treeCount)
        .Field("openGroundShare", &IslandForest::openGroundShare);
}

// --- Rocks -----------------------------------------------------------------------------------------

void IslandRocks::OnCreated() {
    const IslandTerrain* terrain = island.Get();
    if (!terrain) {
        engine::io::LogError("IslandRocks on " + GetGameObject().GetName() + ": no island to strew rocks on");
        return;
    }
    const IslandField& f = terrain->Field();
    const IslandSettings& s = f.Settings();
    engine::Transform& self = GetTransform();
    const Matrix4 toLocal = self.WorldToLocalMatrix();
    auto block = [&](const PlantedRocks::Blocker& b, int index) {
        engine::GameObject& go =
            self.GetGameObject().CreateChild("Rock" + std::to_string(index), layers::k_Props);
        go.GetTransform().SetPosition(b.center);
        go.GetTransform().SetRotation(Yaw(b.yaw));
        auto* box = go.AddComponent<engine::BoxCollider>();
        box->SetSize(b.size * 0.8f);
    };
    const PlantingKey key = RocksKey(*this, *terrain);
    TakeBakedIslandOnce();
    if (std::optional<PlantedRocks> planted = BuiltRocks().Find(key)) {
        m_rocks = std::move(planted->rocks);
        for (size_t i = 0; i < planted->blockers.size(); ++i)
            block(planted->blockers[i], static_cast<int>(i));
        const bool takenIn =
            !planted->cells.empty() && terrain->TookIn(*this, planted->cells.front().full->Id());
        m_triangles = ChunkBaker::Place(planted->cells, self, "Mesh", 0, OnTheGround(*terrain), takenIn);
        return;
    }
    NoteNotBaked("rocks");
    PlantedRocks planted;
    Rng rng(s.seed, 0x20C45u);

    // Far away a rock keeps its size and colour in fewer facets; farther still only the big ones
    // are drawn (a small rock is a pixel or two there).
    MeshPtr shapes[6], farShapes[6];
    for (int i = 0; i < 6; ++i) {
        shapes[i] = Boulder(s.seed * 17u + static_cast<uint32_t>(i), Color::k_White);
        farShapes[i] = Boulder(s.seed * 17u + static_cast<uint32_t>(i), Color::k_White, 5, 3);
    }
    const Color greys[] = {
        {0.56f, 0.54f, 0.51f}, {0.48f, 0.47f, 0.46f}, {0.62f, 0.58f, 0.52f}, {0.42f, 0.41f, 0.42f}};

    ChunkBaker baker(k_RockCellSize, {k_RockDetailDistance, k_RockThinningDistance});
    Spacing spacing(4.0f);
    m_rocks.clear();
    int blockers = 0;
    for (int attempt = 0; attempt < rockCount * 30 && static_cast<int>(m_rocks.size()) < rockCount;
         ++attempt) {
        const Vector2 p = AnywhereDry(f, rng, 20.0f);
        if (f.InVillage(p.x, p.y, 12.0f))
            continue;
        const float h = f.Height(p.x, p.y);
        const float water = f.WaterLevel(p.x, p.y);
        // Shore rocks may stand in the shallows of the sea, never sunk in the lake.
        if (h < water - (water > s.seaLevel ? 0.0f : 1.5f))
            continue;
        const float steep = 1.0f - f.Normal(p.x, p.y).y;
        const float elevation = (h - s.seaLevel) / s.heightScale;
        const bool shore = h < s.seaLevel + 2.5f;
        const float chance = shore ? 0.35f : 0.05f + 2.5f * steep + 0.6f * elevation;
        if (!rng.Chance(chance))
            continue;
        const bool big = rng.Chance(shore ? 0.25f : 0.18f);
        const float size = big ? rng.Range(3.0f, 7.0f) : rng.Range(0.8f, 2.2f);
        const Vector3 scale(size * rng.Range(0.8f, 1.3f), size * rng.Range(0.55f, 0.9f),
                            size * rng.Range(0.8f, 1.3f));
        const Vector3 ground = terrain->ToWorld(p, h);
        if (!spacing.Free(ground))
            continue;
        spacing.Add(ground);
        const float yaw = rng.Range(0.0f, 360.0f);
        // Sunk by a quarter of its height so it sits in the slope instead of on it.
        const Vector3 center = ground + Vector3(0.0f, 0.25f * scale.y, 0.0f);
        const Color grey = greys[static_cast<size_t>(rng.Range(0, 4))];
        const auto shape = static_cast<size_t>(rng.Range(0, 6));
        baker.Append(*shapes[shape], toLocal * engine::math::TRS(center, Yaw(yaw), scale), grey,
                     {farShapes[shape].get(), big ? farShapes[shape].get() : nullptr});
        m_rocks.push_back(IslandFootprint{ground, scale, yaw});
        if (scale.y >= colliderSize) {
            planted.blockers.push_back({center, yaw, scale});
            block(planted.blockers.back(), blockers++);
        }
    }
    planted.rocks = m_rocks;
    planted.cells = baker.Bake();
    m_triangles = ChunkBaker::Place(planted.cells, self, "Mesh", 0, OnTheGround(*terrain));
    BuiltRocks().Keep(key, std::move(planted));
}

void IslandRocks::Bind(engine::TypeBuilder<IslandRocks>& t) {
    t.Field("island", &IslandRocks::island)
        .Field("rockCount", &IslandRocks::rockCount)
        .Field("colliderSize", &IslandRocks::colliderSize);
}

} // namespace game
