/*
 * Covers the island's dry land with a row of trigger boxes and answers whether a world point lies
 * in one of them. OnCreated slices the land's X range into equal bands, fits a box to the land
 * found in each and keeps references to those boxes. Contains reads only these references, so it
 * finds nothing before creation has run or when there was no island.
 */
#include "game/island/AccessibleVolumes.h"

#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "game/core/Layers.h"
#include "game/island/Props.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

using namespace island;

namespace {
// Each box grows by this much on both X sides. With bands of 50 from x = -100, the second spans
// -50..0 and its box -52..2, so a point on a shared edge is well inside both.
constexpr float k_Overlap = 2.0f; // metres by which neighbouring bands overlap
}

void AccessibleVolumes::OnCreated() {
    const IslandTerrain* terrain = island.Get();
    if (!terrain) {
        engine::io::LogError("AccessibleVolumes on " + GetGameObject().GetName() + ": no island to cover");
        return;
    }
    const IslandField& f = terrain->Field();
    const float sea = f.Settings().seaLevel;
    // At least one band, which also keeps the division below from dividing by zero.
    const int bands = std::max(1, strips);
    const float x0 = f.DryMin().x - margin, x1 = f.DryMax().x + margin;
    const float width = (x1 - x0) / static_cast<float>(bands);
    GetGameObject().SetLayer(layers::k_AccessibleVolume);

    m_volumes.clear();
    for (int band = 0; band < bands; ++band) {
        const float lo = x0 + width * static_cast<float>(band), hi = lo + width;
        // The land's reach along Z within the band and `margin` on either side of it.
        float zMin = std::numeric_limits<float>::max(), zMax = std::numeric_limits<float>::lowest();
        // Samples up to `margin` outside the band count too, so land just across an edge still
        // widens this box along Z.
        for (int z = 0; z < f.Rows(); ++z)
            for (int x = 0; x < f.Columns(); ++x) {
                const Vector3 p = f.SamplePosition(x, z);
                if (p.y > sea && p.x >= lo - margin && p.x <= hi + margin) {
                    zMin = std::min(zMin, p.z);
                    zMax = std::max(zMax, p.z);
                }
            }
        // The limits are still crossed when no dry sample was found; such a band gets no box, and
        // the volume numbers stay consecutive because they count boxes, not bands.
        if (zMin > zMax)
            continue;
        zMin -= margin;
        zMax += margin;
        const Vector3 lower = terrain->ToWorld(Vector3(lo - k_Overlap, sea - depth, zMin));
        const Vector3 upper = terrain->ToWorld(Vector3(hi + k_Overlap, sea + ceiling, zMax));
        engine::GameObject& go = GetGameObject().CreateChild("Volume" + std::to_string(m_volumes.size()),
                                                             layers::k_AccessibleVolume);
        go.GetTransform().SetPosition((lower + upper) * 0.5f);
        // The size below is the difference of two world corners, so the box must stand square to
        // the world axes whatever way this object is turned.
        go.GetTransform().SetRotation(Yaw(0.0f));
        auto* box = go.AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize(upper - lower);
        m_volumes.emplace_back(box);
    }
}

bool AccessibleVolumes::Contains(const Vector3& world) const {
    for (const auto& volume : m_volumes)
        if (const engine::BoxCollider* box = volume.Get()) {
            // Testing in the box's own space follows a box that was moved or turned later. Points
            // on a face count as inside, and a reference that has become empty is skipped.
            const Vector3 local = box->GetTransform().InverseTransformPoint(world);
            const Vector3 half = box->Size() * 0.5f;
            const Vector3 d = local - box->Center();
            if (std::abs(d.x) <= half.x && std::abs(d.y) <= half.y && std::abs(d.z) <= half.z)
                return true;
        }
    return false;
}

void AccessibleVolumes::Bind(engine::TypeBuilder<AccessibleVolumes>& t) {
    t.Field("island", &AccessibleVolumes::island)
        .Field("margin", &AccessibleVolumes::margin)
        .Field("ceiling", &AccessibleVolumes::ceiling)
        .Field("depth", &AccessibleVolumes::depth)
        .Field("strips", &AccessibleVolumes::strips);
}

} // namespace game
