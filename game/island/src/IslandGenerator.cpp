/*
 * Turns island settings into a grid of heights and answers questions about the ground from it. The
 * constructor does the shaping in a fixed order: natural noise terrain, then the lake bowl, then
 * the flat village with its harbour basin, and last the bounds of the finished ground. Each stage
 * reads what the earlier ones left, so the village is scored on ground that already holds the
 * lake. Afterwards the query methods read the grid and the chosen lake and village values, in the
 * island's local space with the origin at its centre. The planting code uses those queries to
 * decide where trees and rocks may stand.
 */
#include "game/island/IslandGenerator.h"

#include "IslandNoise.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

using namespace island;

namespace {

constexpr float k_VillageRadius = 95.0f;  // metres of flat ground around the square
constexpr float k_VillageBlend = 80.0f;   // metres over which the flat ground meets the hills
constexpr float k_QuayDistance = 62.0f;   // from the square to the quay edge
constexpr float k_VillageAboveSea = 4.0f; // the village ground stands this high over the sea
constexpr float k_HarbourDepth = 6.5f;    // water depth off the quay
// Depth at the lake's centre below its water level; natural ground that is lower still is kept.
constexpr float k_LakeDepth = 9.0f;

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

/// Heights of the island before the lake and the village are carved into it.
struct NaturalTerrain {
    const IslandSettings& s;
    float half;   // metres from the centre to the nearer border
    Vector2 peak; // in units of `half`

    // Works on any point, not just grid samples, so the coast search can walk along a ray with it.
    // Each noise layer has its own seed offset, which keeps the layers from repeating one
    // another's pattern.
    float At(Vector2 p) const {
        const uint32_t seed = s.seed;
        const Vector2 n = p / half;
        // Warping the radius with noise gives the coast bays and headlands.
        const float wx = Fbm(n.x * 1.6f + 3.1f, n.y * 1.6f - 7.2f, seed * 31u + 1u, 3);
        const float wz = Fbm(n.x * 1.6f - 5.4f, n.y * 1.6f + 1.3f, seed * 31u + 2u, 3);
        const float r = Length(Vector2(n.x + 0.22f * wx, n.y + 0.22f * wz));
        const float land = 1.0f - SmoothStep(0.50f, 0.97f, r);
        const float hills = 0.5f + 0.5f * Fbm(n.x * 3.2f, n.y * 3.2f, seed * 31u + 3u, 5);
        // The mountain is (1 - d²)³ around the peak, which meets the surrounding ground with no
        // crease at 0.42 of `half`. Halfway out it still has 0.75³, about 0.42 of its strength.
        const float dp = Length(n - peak) / 0.42f;
        const float bump = dp < 1.0f ? (1.0f - dp * dp) * (1.0f - dp * dp) * (1.0f - dp * dp) : 0.0f;
        const float ridge = Ridged(n.x * 3.8f, n.y * 3.8f, seed * 31u + 4u, 4);
        const float downs = Ridged(n.x * 2.4f + 7.7f, n.y * 2.4f - 3.3f, seed * 31u + 5u, 3);
        // Height as a share of heightScale, with zero at sea level. Where `land` is 0 only the
        // last term is left, so with a heightScale of 200 the open sea floor lies 32 m down.
        const float t =
            land * (0.035f + 0.20f * hills + 0.10f * downs * hills + bump * (0.50f + 0.45f * ridge)) -
            (1.0f - land) * 0.16f;
        return s.seaLevel + s.heightScale * t;
    }
};

/// A random unit vector, without trigonometry.
Vector2 RandomDirection(Rng& rng) {
    // Points outside the unit circle are drawn again, since keeping them would favour the
    // diagonals, and very short ones because dividing by their length is unstable. The number of
    // draws taken from `rng` therefore varies.
    for (;;) {
        const Vector2 v(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
        const float len = Length(v);
        if (len > 0.1f && len <= 1.0f)
            return v / len;
    }
}

} // namespace

IslandField::IslandField(const IslandSettings& settings) : m_settings(settings) {
    // The stored settings keep the clamped resolution, so they can differ from those passed in. A
    // resolution of 501 over 1000 m gives 500 cells of 2 m.
    const int resolution = std::clamp(settings.resolution, 9, 2049);
    m_settings.resolution = resolution;
    m_columns = m_rows = resolution;
    m_cell = settings.size / static_cast<float>(resolution - 1);
    m_origin = settings.size * -0.5f;
    const float half = 0.5f * std::min(settings.size.x, settings.size.y);
    const float sea = settings.seaLevel;

    // One random stream picks the peak, then the lake, then the village. An extra draw anywhere
    // shifts everything chosen after it and changes the island a seed gives.
    Rng rng(settings.seed, 0x15A1u);
    const Vector2 peakDir = RandomDirection(rng);
    const Vector2 peak = peakDir * rng.Range(0.10f, 0.28f);
    m_peak = peak * half;
    const NaturalTerrain natural{m_settings, half, peak};

    // Sized before the loop because SamplePosition also looks up the sample's height; only its x
    // and z are used here.
    m_heights.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    for (int z = 0; z < m_rows; ++z)
        for (int x = 0; x < m_columns; ++x) {
            const Vector3 p = SamplePosition(x, z);
            m_heights[static_cast<size_t>(z * m_columns + x)] = natural.At(Vector2(p.x, p.z));
        }

    // --- Lake: the flattest inland hollow whose rim stands well above the sea. -----------------
    auto forSamplesWithin = [&](Vector2 center, float radius, auto&& visit) {
        // The circle's bounding box in grid indices, cut to the grid; the distance test below
        // drops the corners. With 2 m cells from -500, a radius of 95 around 0 gives columns 202
        // to 298, and column 202 at -96 is then rejected.
        const int x0 = std::max(0, static_cast<int>((center.x - radius - m_origin.x) / m_cell.x));
        const int x1 =
            std::min(m_columns - 1, static_cast<int>((center.x + radius - m_origin.x) / m_cell.x) + 1);
        const int z0 = std::max(0, static_cast<int>((center.y - radius - m_origin.y) / m_cell.y));
        const int z1 =
            std::min(m_rows - 1, static_cast<int>((center.y + radius - m_origin.y) / m_cell.y) + 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const Vector3 p = SamplePosition(x, z);
                const Vector2 d = Vector2(p.x, p.z) - center;
                const float r = Length(d);
                if (r <= radius)
                    visit(x, z, Vector2(p.x, p.z), r, d);
            }
    };
    {
        float bestScore = std::numeric_limits<float>::max();
        for (int attempt = 0; attempt < 24; ++attempt) {
            const Vector2 c = RandomDirection(rng) * (half * rng.Range(0.18f, 0.50f));
            const float radius = 75.0f * rng.Range(0.85f, 1.15f);
            if (Length(c - m_peak) < 0.3f * half)
                continue;
            // Only the ring from 0.75 to 1.3 of the radius is measured, since the ground inside it
            // will be dug out. If no sample falls in the ring, `lo` stays huge and the level test
            // rejects the spot.
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            forSamplesWithin(c, 1.3f * radius, [&](int x, int z, Vector2, float r, Vector2) {
                if (r >= 0.75f * radius) {
                    lo = std::min(lo, HeightAt(x, z));
                    hi = std::max(hi, HeightAt(x, z));
                }
            });
            // Water stands 1.5 m under the lowest point of the rim. With the sea at 0 and a
            // heightScale of 200, levels from 10 to 90 m are accepted.
            const float level = lo - 1.5f;
            if (level < sea + 10.0f || level > sea + 0.45f * settings.heightScale)
                continue;
            if (hi - lo < bestScore) {
                bestScore = hi - lo;
                m_hasLake = true;
                m_lakeCenter = c;
                m_lakeRadius = radius;
                m_lakeLevel = level;
            }
        }
        if (m_hasLake) {
            // A bowl whose water's edge falls at about 0.73 of the radius; the rim samples outside
            // 0.75 of it stay above the level, so the lake never spills.
            const float bed = m_lakeLevel - k_LakeDepth;
            const float inner = 0.8f * m_lakeRadius;
            forSamplesWithin(m_lakeCenter, 1.3f * m_lakeRadius, [&](int x, int z, Vector2, float r, Vector2) {
                // The bowl rises from the bed to 2 m above the water at `inner`. It crosses the
                // water level where (r / inner)² is 9/11, and at 0.75 of the radius it is already
                // about 0.67 m above. Taking the minimum means ground is only ever lowered.
                const float bowl = bed + (m_lakeLevel + 2.0f - bed) * (r / inner) * (r / inner);
                float& h = m_heights[static_cast<size_t>(z * m_columns + x)];
                h = std::min(h, bowl);
            });
        }
    }

    // --- Village: the stretch of coast with the lowest, gentlest ground behind it. --------------
    m_villageRadius = k_VillageRadius;
    m_quayDistance = k_QuayDistance;
    m_villageHeight = sea + k_VillageAboveSea;
    {
        constexpr int k_Directions = 24;
        // Each step turns `dir` by this fixed angle, so 24 steps make one full turn from a random
        // start. Changing k_Directions means changing both constants too.
        const float c15 = 0.96592583f, s15 = 0.25881905f; // cos and sin of 360 / 24 degrees
        Vector2 dir = RandomDirection(rng);
        float bestScore = std::numeric_limits<float>::max();
        for (int k = 0; k < k_Directions;
             ++k, dir = Vector2(dir.x * c15 - dir.y * s15, dir.x * s15 + dir.y * c15)) {
            // The coast is the first dry ground met coming in from the open sea.
            float coast = -1.0f;
            // Walks the natural terrain in 4 m steps, so the coast found is up to 4 m inland of
            // the true one. A direction that meets no dry ground is skipped.
            for (float r = half; r > 0.0f; r -= 4.0f)
                if (natural.At(dir * r) > sea) {
                    coast = r;
                    break;
                }
            if (coast < 0.0f)
                continue;
            // Puts the quay edge 6 m inland of the coast found: with the coast at 400 m, the
            // centre is at 332 and the quay at 394.
            const Vector2 center = dir * (coast - m_quayDistance - 6.0f);
            float penalty = 0.0f;
            // Being near the lake or the peak costs a large penalty instead of ruling the spot
            // out, so a village site is still picked when every direction has such a conflict.
            if (m_hasLake && Length(center - m_lakeCenter) < m_villageRadius + 1.3f * m_lakeRadius + 120.0f)
                penalty += 1000.0f;
            if (Length(center - m_peak) < 0.35f * half)
                penalty += 1000.0f;
            float sum = 0.0f, sumSq = 0.0f;
            int count = 0;
            forSamplesWithin(center, m_villageRadius, [&](int x, int z, Vector2, float, Vector2 d) {
                // Ground beyond the quay becomes harbour, so it does not count towards the score.
                if (d.x * dir.x + d.y * dir.y < m_quayDistance) {
                    const float off = HeightAt(x, z) - m_villageHeight;
                    sum += std::fabs(off);
                    sumSq += off * off;
                    ++count;
                }
            });
            if (count == 0)
                continue;
            const float mean = sum / static_cast<float>(count);
            // The root mean square makes uneven ground cost more than an even offset: samples 0
            // and 10 m off score 5 + 7.07, while two samples 5 m off score 5 + 5.
            const float score = mean + std::sqrt(sumSq / static_cast<float>(count)) + penalty;
            if (score < bestScore) {
                bestScore = score;
                m_villageCenter = center;
                m_harbourDir = dir;
            }
        }
        const float reach = m_villageRadius + k_VillageBlend;
        forSamplesWithin(m_villageCenter, reach, [&](int x, int z, Vector2, float r, Vector2 d) {
            const float along = d.x * m_harbourDir.x + d.y * m_harbourDir.y;
            float& h = m_heights[static_cast<size_t>(z * m_columns + x)];
            // Fully reshaped within the village radius of 95 m, fading to untouched ground at 175
            // m.
            const float weight = 1.0f - SmoothStep(m_villageRadius, reach, r);
            const float seaSide = SmoothStep(m_quayDistance - 1.0f, m_quayDistance + 3.0f, along);
            // Water already deeper than the harbour keeps its depth. Across the quay line the
            // target drops from village height to this basin within 4 m, from 61 to 65 m out.
            const float basin = std::min(h, sea - k_HarbourDepth);
            const float target = m_villageHeight + (basin - m_villageHeight) * seaSide;
            h = h + (target - h) * weight;
        });
    }

    // Measured after all carving, so the bounds fit the final ground. If no sample is above the
    // sea, m_dryMin stays greater than m_dryMax.
    m_maxHeight = std::numeric_limits<float>::lowest();
    m_dryMin = Vector2(std::numeric_limits<float>::max());
    m_dryMax = Vector2(std::numeric_limits<float>::lowest());
    for (int z = 0; z < m_rows; ++z)
        for (int x = 0; x < m_columns; ++x) {
            const float h = HeightAt(x, z);
            m_maxHeight = std::max(m_maxHeight, h);
            if (h > sea) {
                const Vector3 p = SamplePosition(x, z);
                m_dryMin = glm::min(m_dryMin, Vector2(p.x, p.z));
                m_dryMax = glm::max(m_dryMax, Vector2(p.x, p.z));
            }
        }
}

Vector3 IslandField::SamplePosition(int x, int z) const {
    return Vector3(m_origin.x + static_cast<float>(x) * m_cell.x, HeightAt(x, z),
                   m_origin.y + static_cast<float>(z) * m_cell.y);
}

// Finds the grid cell under a point and the position within it from 0 to 1. Points off the grid
// are moved to its border. On the last column the cell index stops at m_columns - 2 and `fx`
// becomes 1, so the corner at cx + 1 always exists.
void IslandField::Triangle(float x, float z, int& cx, int& cz, float& fx, float& fz) const {
    const float gx = std::clamp((x - m_origin.x) / m_cell.x, 0.0f, static_cast<float>(m_columns - 1));
    const float gz = std::clamp((z - m_origin.y) / m_cell.y, 0.0f, static_cast<float>(m_rows - 1));
    cx = std::min(static_cast<int>(gx), m_columns - 2);
    cz = std::min(static_cast<int>(gz), m_rows - 2);
    fx = gx - static_cast<float>(cx);
    fz = gz - static_cast<float>(cz);
}

// Interpolates over the cell's two triangles, split along the diagonal from (1,0) to (0,1), where
// both formulas agree. With corners h00 = 0, h10 = 4, h01 = 2 and h11 = 10, the point (0.25, 0.5)
// gives 2 and (0.75, 0.5) gives 5.
float IslandField::Height(float x, float z) const {
    int cx, cz;
    float fx, fz;
    Triangle(x, z, cx, cz, fx, fz);
    const float h00 = HeightAt(cx, cz), h10 = HeightAt(cx + 1, cz);
    const float h01 = HeightAt(cx, cz + 1), h11 = HeightAt(cx + 1, cz + 1);
    if (fx + fz <= 1.0f)
        return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

Vector3 IslandField::Normal(float x, float z) const {
    int cx, cz;
    float fx, fz;
    Triangle(x, z, cx, cz, fx, fz);
    // Corners clockwise seen from above, so the cross product points up.
    Vector3 a, b, c;
    // Must choose the same triangle as Height. The normal is constant across a triangle and jumps
    // at its edges.
    if (fx + fz <= 1.0f) {
        a = SamplePosition(cx, cz);
        b = SamplePosition(cx, cz + 1);
        c = SamplePosition(cx + 1, cz);
    } else {
        a = SamplePosition(cx + 1, cz);
        b = SamplePosition(cx, cz + 1);
        c = SamplePosition(cx + 1, cz + 1);
    }
    return engine::math::Normalized(engine::math::Cross(b - a, c - a));
}

// A density from 0 to 1 made of three factors, any of which can rule trees out: noise patches,
// height and distance above the shore. With a heightScale of 200, woods thin out from 64 m above
// the sea and end at 88 m. The forest turns the result into a chance of a grove.
float IslandField::Woodland(float x, float z) const {
    const float n = Fbm(x * 0.0045f, z * 0.0045f, m_settings.seed * 13u + 5u, 4);
    const float h = Height(x, z);
    const float elevation = (h - m_settings.seaLevel) / m_settings.heightScale;
    const float highland = 1.0f - SmoothStep(0.32f, 0.44f, elevation);
    const float shore = SmoothStep(m_settings.seaLevel + 2.5f, m_settings.seaLevel + 8.0f, h);
    return SmoothStep(-0.10f, 0.30f, n) * highland * shore;
}

// Gives the lake's level anywhere within its nominal radius, including the dry rim outside the
// water's edge. Compare it with Height to learn whether a point is under water.
float IslandField::WaterLevel(float x, float z) const {
    if (m_hasLake && Length(Vector2(x, z) - m_lakeCenter) < m_lakeRadius)
        return m_lakeLevel;
    return m_settings.seaLevel;
}

// Uses the flat village level, not Height, because the carved ground is already falling towards
// the basin at this distance.
Vector3 IslandField::QuayPoint() const {
    const Vector2 p = m_villageCenter + m_harbourDir * m_quayDistance;
    return Vector3(p.x, m_villageHeight, p.y);
}

// The village is a disc cut off at the quay line. `margin` moves both limits outwards, and the
// blended slope around the disc counts only as far as `margin` reaches.
bool IslandField::InVillage(float x, float z, float margin) const {
    const Vector2 d = Vector2(x, z) - m_villageCenter;
    return Length(d) < m_villageRadius + margin &&
           d.x * m_harbourDir.x + d.y * m_harbourDir.y < m_quayDistance + margin;
}

// Stands 24 m from the centre towards the harbour, well inside the flat ground. The 2D point's y
// is the island's z.
Vector3 IslandField::PlayerStart() const {
    const Vector2 p = m_villageCenter + m_harbourDir * 24.0f;
    return Vector3(p.x, Height(p.x, p.y), p.y);
}

} // namespace game
