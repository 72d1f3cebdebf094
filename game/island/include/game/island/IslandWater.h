#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/island/IslandTerrain.h"

namespace game {

/// Which water an IslandWater lays out.
enum class WaterBody { Sea, Lake };

/// A water surface of the island, made when created: a transparent plane (child "Surface") at
/// the sea's or the lake's level, and a thin trigger BoxCollider on this object just under it,
/// so rays and bodies can find the water. The object and its children are put on layer Water.
/// The sea also lays an opaque floor (child "Seabed") under the open sea beyond the terrain.
/// Without an island (or a lake when asked for one) it makes nothing.
class IslandWater : public engine::Behaviour {
public:
    engine::Ref<IslandTerrain> island;
    WaterBody body = WaterBody::Sea;
    engine::math::Color color{0.16f, 0.46f, 0.62f, 0.72f}; ///< its alpha is the surface's opacity
    float extent = 16000.0f; ///< Sea: metres across the surface (reaching past the fog)

    /// World height of the surface; valid once created.
    float Level() const { return m_level; }

    static void Bind(engine::TypeBuilder<IslandWater>& t);

protected:
    void OnCreated() override;

private:
    float m_level = 0.0f;
};

} // namespace game
