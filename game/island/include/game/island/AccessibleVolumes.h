#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/island/IslandTerrain.h"

#include <vector>

namespace game {

/// The playable space over the island: trigger BoxColliders on layer AccessibleVolume, made when
/// created as children "Volume<n>". The island's dry land is cut into `strips` bands along X;
/// each band's box covers the land in it plus `margin` all round, from `depth` under the sea to
/// `ceiling` above it, and neighbouring boxes overlap so the bands read as one space. A flying
/// body's guard pulls it back once it leaves them all.
class AccessibleVolumes : public engine::Behaviour {
public:
    engine::Ref<IslandTerrain> island;
    float margin = 150.0f;  ///< metres of open sea kept beyond the coast
    float ceiling = 450.0f; ///< flight ceiling, metres above sea level
    float depth = 30.0f;    ///< metres below sea level the space reaches
    int strips = 8;

    /// The volumes, in order; valid once created.
    const std::vector<engine::Ref<engine::BoxCollider>>& Volumes() const { return m_volumes; }
    /// Inside (or on) at least one of the volumes.
    bool Contains(const Vector3& world) const;

    static void Bind(engine::TypeBuilder<AccessibleVolumes>& t);

protected:
    void OnCreated() override;

private:
    std::vector<engine::Ref<engine::BoxCollider>> m_volumes;
};

} // namespace game
