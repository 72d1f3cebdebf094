#include "game/island/IslandWater.h"

#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "game/core/Layers.h"
#include "game/island/Props.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {

using namespace island;

namespace {

constexpr float k_TriggerDepth = 2.0f; // metres of water the trigger reaches below the surface
constexpr float k_SeaCell = 200.0f;    // metres across a cell of the sea near the island
constexpr float k_SeaFine = 2400.0f;   // metres from the centre the sea keeps cells that small

/// A flat disc facing +Y, `sides` corners on a circle of `radius`.
std::shared_ptr<Mesh> Disc(float radius, int sides) {
    MeshBuilder b;
    const Vector3 below(0.0f, -1.0f, 0.0f);
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * engine::math::k_Pi * static_cast<float>(i) / static_cast<float>(sides);
        const float a1 = 2.0f * engine::math::k_Pi * static_cast<float>(i + 1) / static_cast<float>(sides);
        AddOutward(b, Vector3(0.0f), Vector3(std::sin(a0) * radius, 0.0f, std::cos(a0) * radius),
                   Vector3(std::sin(a1) * radius, 0.0f, std::cos(a1) * radius), below, Color::k_White);
    }
    return std::move(b).Build();
}

/// A flat ring facing +Y from `inner` (0: a full disc) to `outer`, cut into cells about `cell`
/// metres across out to `fine` metres from the centre and growing by half a ring per ring beyond.
/// Light and fog are worked out at the corners of faces, so one face reaching from under the
/// camera to the horizon would carry the horizon's fog right up to the shore; cells this small
/// keep the fog where it belongs, and the far rings, all in deep fog, need no such care.
/// Height samples round a sea face that the ground's coarsest level of detail may join into one
/// of its faces: that level's faces span four samples a side, and a fine face one more.
constexpr int k_GroundReach = 5;

/// The ground stands higher than `level` everywhere over the face (a, b, c) (island-local X and
/// Z) and `k_GroundReach` samples round it: every surface drawn through those samples, however
/// coarse, covers the face from above, so water there is never seen. False where that reaches
/// past the height field (no ground there).
bool UnderGround(const IslandField& f, const Vector3& a, const Vector3& b, const Vector3& c, float level) {
    const Vector3 origin = f.SamplePosition(0, 0);
    const Vector2 cell = f.CellSize();
    const auto first = [](float v) { return static_cast<int>(std::floor(v)) - k_GroundReach; };
    const auto last = [](float v) { return static_cast<int>(std::ceil(v)) + k_GroundReach; };
    const int x0 = first((std::min({a.x, b.x, c.x}) - origin.x) / cell.x);
    const int x1 = last((std::max({a.x, b.x, c.x}) - origin.x) / cell.x);
    const int z0 = first((std::min({a.z, b.z, c.z}) - origin.z) / cell.y);
    const int z1 = last((std::max({a.z, b.z, c.z}) - origin.z) / cell.y);
    if (x0 < 0 || z0 < 0 || x1 >= f.Columns() || z1 >= f.Rows())
        return false;
    const std::vector<float>& heights = f.Heights();
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!(heights[static_cast<size_t>(z) * static_cast<size_t>(f.Columns()) +
                          static_cast<size_t>(x)] > level))
                return false;
    return true;
}

std::shared_ptr<Mesh> CellDisc(float inner, float outer, float cell, float fine,
                               const IslandField* ground = nullptr, float level = 0.0f) {
    std::vector<float> radii{inner};
    while (radii.back() < outer) {
        const float r = radii.back();
        radii.push_back(std::min(outer, r < fine ? r + cell : r * 1.5f));
    }
    const int sides = std::max(8, static_cast<int>(std::ceil(2.0f * engine::math::k_Pi * fine / cell)));
    auto at = [sides](float radius, int side) {
        const float a = 2.0f * engine::math::k_Pi * static_cast<float>(side) / static_cast<float>(sides);
        return Vector3(std::sin(a) * radius, 0.0f, std::cos(a) * radius);
    };
    MeshBuilder b;
    const Vector3 below(0.0f, -1.0f, 0.0f);
    for (size_t ring = 0; ring + 1 < radii.size(); ++ring)
        for (int i = 0; i < sides; ++i) {
            const Vector3 in0 = at(radii[ring], i), in1 = at(radii[ring], i + 1);
            const Vector3 out0 = at(radii[ring + 1], i), out1 = at(radii[ring + 1], i + 1);
            if (radii[ring] > 0.0f && !(ground && UnderGround(*ground, in0, out0, in1, level)))
                AddOutward(b, in0, out0, in1, below, Color::k_White);
            if (!(ground && UnderGround(*ground, in1, out0, out1, level)))
                AddOutward(b, in1, out0, out1, below, Color::k_White);
        }
    return std::move(b).Build();
}

} // namespace

void IslandWater::OnCreated() {
    const IslandTerrain* terrain = island.Get();
    if (!terrain) {
        engine::io::LogError("IslandWater on " + GetGameObject().GetName() + ": no island to lay water on");
        return;
    }
    const IslandField& f = terrain->Field();
    GetGameObject().SetLayer(layers::k_Water);
    engine::Transform& self = GetTransform();

    Vector3 center;
    float radius;
    if (body == WaterBody::Lake) {
        if (!f.HasLake())
            return;
        center = terrain->ToWorld(f.LakeCenter(), f.LakeLevel());
        // Past the water's edge the rim hides the disc; it must stop before the rim falls again.
        radius = 1.15f * f.LakeRadius();
    } else {
        center = terrain->ToWorld(Vector2(0.0f), f.Settings().seaLevel);
        radius = 0.5f * extent;
    }
    m_level = center.y;
    self.SetPosition(center);

    engine::GameObject& surface = self.GetGameObject().CreateChild("Surface", layers::k_Water);
    AddRenderer(surface,
                body == WaterBody::Lake
                    ? Disc(radius, 20)
                    : CellDisc(0.0f, radius, k_SeaCell, k_SeaFine, &f, f.Settings().seaLevel),
                true, color);

    auto* trigger = GetGameObject().AddComponent<engine::BoxCollider>();
    trigger->SetIsTrigger(true);
    const float side = body == WaterBody::Lake ? 1.6f * radius : 2.0f * radius * 0.7071f;
    trigger->SetSize(Vector3(side, k_TriggerDepth, side));
    trigger->SetCenter(Vector3(0.0f, -0.5f * k_TriggerDepth, 0.0f));

    if (body == WaterBody::Sea) {
        // Under the open sea, past the terrain's edge, the view through the water needs a floor.
        float lowest = f.Heights().front();
        for (float h : f.Heights())
            lowest = std::min(lowest, h);
        engine::GameObject& seabed = self.GetGameObject().CreateChild("Seabed", layers::k_Water);
        seabed.GetTransform().SetLocalPosition(Vector3(0.0f, lowest - f.Settings().seaLevel - 0.5f, 0.0f));
        // Coloured as the terrain's deepest ground, so the seam at the terrain's edge does not show.
        // Within the terrain's square the ground lies above it everywhere, so it starts just inside
        // the square's edge.
        const Vector2 size = f.Settings().size;
        const float hidden = 0.95f * 0.5f * std::min(size.x, size.y);
        AddRenderer(seabed, CellDisc(std::min(hidden, radius), radius, k_SeaCell, k_SeaFine), false,
                    Color{0.10f, 0.24f, 0.32f, 1.0f});
    }
}

void IslandWater::Bind(engine::TypeBuilder<IslandWater>& t) {
    t.Field("island", &IslandWater::island)
        .Field("body", &IslandWater::body)
        .Field("color", &IslandWater::color)
        .Field("extent", &IslandWater::extent);
}

} // namespace game
