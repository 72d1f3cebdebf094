#pragma once

// What this process has built of the island, kept for later loads of the same island and filled
// from the build's baked file when it holds the same island: the ground's chunk meshes and the
// forest's and the rocks' plantings. Everything kept is immutable once made.

#include "game/island/IslandDecor.h"
#include "game/island/IslandGenerator.h"
#include "game/island/Props.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace game::island {

/// The ground's levels of detail per chunk, finest first.
constexpr int k_GroundLevels = 3;
using GroundChunks = std::vector<std::array<MeshPtr, k_GroundLevels>>;

/// What placing trees or rocks depends on: the island, the counts and shares that steer it, and
/// where the planting object and the island stand.
struct PlantingKey {
    IslandSettings island;
    Vector3 islandOrigin{0.0f};
    Matrix4 toLocal{1.0f};
    int count = 0;
    float share = 0.0f;
    friend bool operator==(const PlantingKey&, const PlantingKey&) = default;
};

struct PlantedTrees {
    std::vector<Vector3> trees;
    std::vector<BakedCell> cells;
};

struct PlantedRocks {
    std::vector<IslandFootprint> rocks;
    struct Blocker {
        Vector3 center;
        float yaw;
        Vector3 size;
    };
    std::vector<Blocker> blockers;
    std::vector<BakedCell> cells;
};

/// The last thing of one kind built, with the key it was built for, and those the bake holds
/// (kept for the process: a run goes back and forth between the scenes that use them).
template <class Key, class Built> class LastBuilt {
public:
    std::optional<Built> Find(const Key& key) {
        const std::lock_guard<std::mutex> lock(m_guard);
        if (m_built && m_key == key)
            return m_built;
        for (const auto& [bakedKey, baked] : m_baked)
            if (bakedKey == key)
                return baked;
        return std::nullopt;
    }
    /// Everything kept, each key once: the baked ones, then the last built.
    std::vector<std::pair<Key, Built>> Kept() {
        const std::lock_guard<std::mutex> lock(m_guard);
        std::vector<std::pair<Key, Built>> all = m_baked;
        if (m_built && std::none_of(all.begin(), all.end(), [&](const auto& b) { return b.first == m_key; }))
            all.emplace_back(m_key, *m_built);
        return all;
    }
    void Keep(const Key& key, Built built) {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_key = key;
        m_built = std::move(built);
    }
    /// Moves the last built among the baked ones, so that the next build adds to them.
    void Hold() {
        const std::lock_guard<std::mutex> lock(m_guard);
        if (m_built &&
            std::none_of(m_baked.begin(), m_baked.end(), [&](const auto& b) { return b.first == m_key; }))
            m_baked.emplace_back(m_key, std::move(*m_built));
        m_built.reset();
    }
    void KeepBaked(std::vector<std::pair<Key, Built>> baked) {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_baked = std::move(baked);
    }
    void Forget() {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_built.reset();
        m_baked.clear();
    }

private:
    std::mutex m_guard;
    Key m_key{};
    std::optional<Built> m_built;
    std::vector<std::pair<Key, Built>> m_baked;
};

/// Keyed by the settings asked for.
LastBuilt<IslandSettings, std::shared_ptr<const IslandField>>& BuiltField();
LastBuilt<IslandSettings, GroundChunks>& BuiltGround();
LastBuilt<PlantingKey, PlantedTrees>& BuiltTrees();
LastBuilt<PlantingKey, PlantedRocks>& BuiltRocks();

} // namespace game::island

namespace game {
class IslandForest;
class IslandRocks;
class IslandTerrain;
} // namespace game

namespace game::island {

PlantingKey TreesKey(const IslandForest& forest, const IslandTerrain& terrain);
PlantingKey RocksKey(const IslandRocks& rocks, const IslandTerrain& terrain);
/// Merges the kept plantings of the forest and the rocks that will plant on `terrain` (active, on
/// this island, their plantings known) into its chunks at once and notes them taken in.
void TakeInKnownPlantings(IslandTerrain& terrain);

/// Fills the kept island from the run's baked file, once per process (see IslandBake.h); true
/// when that file's island was taken.
bool TakeBakedIslandOnce();
/// Says once per kind that the baked island did not hold this one, so it is built.
void NoteNotBaked(const char* what);

} // namespace game::island
