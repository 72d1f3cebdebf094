/*
 * Builds the harbour village in one pass when the component is created: houses in rings, the
 * market square, then quay, pier and boats. Positions come from the terrain's field and one seeded
 * random stream, and are worked out in world space. Pieces go through shared lambdas into two mesh
 * builders, a full one and a far one without small details, which become a single drawn child at
 * the end. Houses, well, quay and pier also get box colliders as separate children, and house
 * footprints are kept in m_houses.
 */
#include "IslandNoise.h"
#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "game/core/Layers.h"
#include "game/island/IslandDecor.h"
#include "game/island/Props.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace island;

namespace {

constexpr Color k_Walls[] = {{0.94f, 0.91f, 0.83f}, {0.96f, 0.87f, 0.67f}, {0.91f, 0.75f, 0.53f},
                             {0.93f, 0.78f, 0.72f}, {0.80f, 0.64f, 0.46f}, {0.86f, 0.88f, 0.84f}};
constexpr Color k_Roofs[] = {{0.74f, 0.34f, 0.22f},
                             {0.60f, 0.25f, 0.20f},
                             {0.38f, 0.42f, 0.50f},
                             {0.80f, 0.65f, 0.36f},
                             {0.68f, 0.40f, 0.25f}};
constexpr Color k_Hulls[] = {{0.85f, 0.30f, 0.22f},
                             {0.22f, 0.42f, 0.70f},
                             {0.95f, 0.93f, 0.88f},
                             {0.25f, 0.55f, 0.40f},
                             {0.90f, 0.70f, 0.25f}};
constexpr Color k_Door{0.36f, 0.23f, 0.15f};
constexpr Color k_Glass{0.24f, 0.31f, 0.42f};
constexpr Color k_Brick{0.56f, 0.33f, 0.27f};
constexpr Color k_Stone{0.62f, 0.57f, 0.50f};
constexpr Color k_Wood{0.56f, 0.42f, 0.28f};
constexpr Color k_DarkWood{0.36f, 0.27f, 0.19f};
constexpr Color k_Sail{0.97f, 0.95f, 0.90f};
/// Metres from the camera to the village's box from which it draws without its small pieces.
constexpr float k_FarDistance = 250.0f;

// Range excludes its upper bound, so the index stays below N. Each call takes one number from the
// stream, even where the colour seems unimportant.
template <size_t N> const Color& Pick(const Color (&palette)[N], Rng& rng) {
    return palette[static_cast<size_t>(rng.Range(0, static_cast<int>(N)))];
}

/// Degrees about Y that turn +Z onto the direction (x, z).
float YawOf(float x, float z) {
    // The arguments are x first, then z, so the angle is measured from +Z: (0, 1) gives 0 degrees
    // and (1, 0) gives 90.
    return std::atan2(x, z) * engine::math::k_Rad2Deg;
}

/// Adds a static BoxCollider child that covers `size` (base centred on `base`), turned by `yaw`.
void AddBlocker(engine::Transform& parent, const std::string& name, int layer, const Vector3& base,
                const Vector3& size, float yaw) {
    engine::GameObject& go = parent.GetGameObject().CreateChild(name, layer);
    go.GetTransform().SetPosition(base);
    go.GetTransform().SetRotation(Yaw(yaw));
    auto* box = go.AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    // The box is raised by half its height so that it stands on `base`: a 4 m high box spans 0 to
    // 4 m above it.
    box->SetCenter(Vector3(0.0f, size.y * 0.5f, 0.0f));
}

} // namespace

// Needs the terrain reference to be set; without it the method logs an error and builds nothing.
// The order of the sections matters, because they all draw from the same random stream.
void IslandVillage::OnCreated() {
    const IslandTerrain* terrain = island.Get();
    if (!terrain) {
        engine::io::LogError("IslandVillage on " + GetGameObject().GetName() + ": no island to build on");
        return;
    }
    const IslandField& f = terrain->Field();
    engine::Transform& self = GetTransform();
    // Pieces are placed in world space but drawn by a child of this object, so `put` takes each
    // one back into local space with this matrix.
    const Matrix4 toLocal = self.WorldToLocalMatrix();
    // The number and order of draws are part of the layout: one extra draw for a house changes the
    // later houses, stalls, crates and boats. The second argument selects a stream of its own for
    // the village.
    Rng rng(f.Settings().seed, 0x7111A6Eu);

    const Vector2 dir2 = f.HarbourDirection();
    const Vector3 forward(dir2.x, 0.0f, dir2.y); // toward the sea
    // A quarter turn from `forward` in the ground plane: with the sea toward +Z, `right` is +X.
    const Vector3 right(dir2.y, 0.0f, -dir2.x);  // along the quay
    const Vector3 square = terrain->ToWorld(f.VillageCenter(), f.VillageHeight());
    const float ground = square.y; // world heights from here on
    const float sea = terrain->ToWorld(Vector3(0.0f, f.Settings().seaLevel, 0.0f)).y;
    const float quay = f.QuayDistance();
    const float harbourYaw = YawOf(forward.x, forward.z);

    // Far away the village keeps its houses, roofs, quay and boats and leaves out the pieces a
    // pixel or two across there: doors, windows, market goods, crates, posts.
    MeshBuilder mesh, far;
    // `put` reads this flag to decide whether a piece also goes into the far mesh. Calls to
    // `details` must not be nested, since the inner one would clear the flag before the outer one
    // had finished.
    bool detail = false;
    auto put = [&](const MeshPtr& part, const Matrix4& world, const Color& tint = Color::k_White) {
        mesh.Append(*part, toLocal * world, tint);
        if (!detail)
            far.Append(*part, toLocal * world, tint);
    };
    auto details = [&](auto&& add) {
        detail = true;
        add();
        detail = false;
    };
    // Unit shapes are made once in white, then scaled by the matrix and coloured by the tint.
    // Roofs and hulls made to measure carry their own colour and use the default white tint.
    const MeshPtr cube = Block(Vector3(1.0f), Color::k_White);
    const MeshPtr pyramid = Pyramid(Color::k_White);
    const MeshPtr post = Tube(1.0f, 1.0f, 6, Color::k_White);
    auto box = [&](const Matrix4& frame, const Vector3& at, const Vector3& size, const Color& color) {
        put(cube, frame * engine::math::TRS(at, Yaw(0.0f), size), color);
    };

    // --- Houses in rings around the square, doors toward it, a street left free to the quay. ---
    m_houses.clear();
    // Ring radii in metres. One slot per 17 m of circumference, rounded down, gives 12, 19 and 27
    // slots. Inner rings fill first, and each ring draws its start angle even when the house count
    // has already been reached.
    const float rings[] = {34.0f, 54.0f, 75.0f};
    int houseIndex = 0;
    for (float ring : rings) {
        const int slots = static_cast<int>(2.0f * engine::math::k_Pi * ring / 17.0f);
        const float start = rng.Range(0.0f, 360.0f);
        for (int slot = 0; slot < slots && houseIndex < houseCount; ++slot) {
            const float angle = (start + 360.0f * static_cast<float>(slot) / static_cast<float>(slots) +
                                 rng.Range(-7.0f, 7.0f)) *
                                engine::math::k_Deg2Rad;
            const float radius = ring + rng.Range(-5.0f, 5.0f);
            // The angle is measured from the seaward direction, so `along` points to the harbour
            // and `across` runs beside the quay. At radius 34 and 10 degrees they are about 33.5
            // and 5.9, which falls in the street and is skipped.
            const float along = std::cos(angle) * radius, across = std::sin(angle) * radius;
            if (std::fabs(across) < 11.0f && along > 0.0f)
                continue; // the street
            if (along > quay - 16.0f)
                continue; // the quay side stays open
            const Vector3 base = square + forward * along + right * across;
            const float width = rng.Range(6.0f, 9.0f), depth = rng.Range(5.0f, 7.0f),
                        height = rng.Range(3.2f, 4.6f);
            // The door is on the local +Z side, so turning +Z toward the square makes the house
            // face it, give or take 6 degrees.
            const float yaw = YawOf(square.x - base.x, square.z - base.z) + rng.Range(-6.0f, 6.0f);
            const Matrix4 frame = Place(base, yaw);
            bool fits = true;
            // Tests points 20% farther out than the real corners: 4.8 m from the middle for a
            // house 8 m wide. Each must be inside the village and within 5 cm of its level, or the
            // house would float or sink at an edge.
            for (float sx : {-0.6f, 0.6f})
                for (float sz : {-0.6f, 0.6f}) {
                    const Vector3 corner =
                        engine::math::MultiplyPoint3x4(frame, Vector3(sx * width, 0.0f, sz * depth));
                    // The field works in terrain-local coordinates while SampleHeight takes world
                    // ones, so only the InVillage test needs the terrain's position removed.
                    const Vector3 local = corner - terrain->ToWorld(Vector3(0.0f));
                    fits = fits && f.InVillage(local.x, local.z, -4.0f) &&
                           std::fabs(terrain->SampleHeight(corner.x, corner.z) - ground) < 0.05f;
                }
            if (!fits)
                continue;

            const Color walls = Pick(k_Walls, rng), roof = Pick(k_Roofs, rng);
            const float roofHeight = rng.Range(1.8f, 3.0f);
            // The footing runs from 0.4 m below the ground to 0.2 m above it, which hides the
            // small height differences the fit test lets through.
            box(frame, Vector3(0.0f, -0.4f, 0.0f), Vector3(width + 0.3f, 0.6f, depth + 0.3f), k_Stone);
            box(frame, Vector3(0.0f), Vector3(width, height, depth), walls);
            if (rng.Chance(0.7f))
                put(GableRoof(width + 0.9f, depth + 0.9f, roofHeight, roof),
                    frame * Place(Vector3(0.0f, height, 0.0f), 0.0f));
            else
                put(pyramid,
                    frame * engine::math::TRS(Vector3(0.0f, height, 0.0f), Yaw(0.0f),
                                              Vector3(width + 0.9f, roofHeight, depth + 0.9f)),
                    roof);
            // The door may sit up to a quarter of the width off centre. The front windows are
            // measured from it, so they move along with it.
            const float doorX = rng.Range(-0.25f, 0.25f) * width;
            details([&] {
                box(frame, Vector3(doorX, 0.0f, 0.5f * depth), Vector3(1.2f, 2.2f, 0.16f), k_Door);
                for (float side : {-1.0f, 1.0f}) {
                    const float wx = doorX + side * 2.0f;
                    // Drops a window that would come too near the corner. With width 6 and the
                    // door at 1.5, the limit is 2.3: the window at 3.5 is left out and the one at
                    // -0.5 stays.
                    if (std::fabs(wx) < 0.5f * width - 0.7f)
                        box(frame, Vector3(wx, 1.3f, 0.5f * depth), Vector3(0.9f, 0.9f, 0.12f), k_Glass);
                    box(frame, Vector3(side * 0.5f * width, 1.3f, 0.0f), Vector3(0.12f, 0.9f, 1.0f), k_Glass);
                }
            });
            // Starts inside the roof and ends above its top: a 2 m roof gets a chimney from 0.6 to
            // 2.4 m above the walls.
            if (rng.Chance(0.75f))
                box(frame, Vector3(0.28f * width, height + 0.3f * roofHeight, -0.2f * depth),
                    Vector3(0.7f, roofHeight * 0.9f, 0.7f), k_Brick);

            // The footprint records the full height, while the collider stops at 60% of the roof:
            // walls of 4 m under a 2 m roof give 6 m and 5.2 m.
            m_houses.push_back(IslandFootprint{base, Vector3(width, height + roofHeight, depth), yaw});
            AddBlocker(self, "House" + std::to_string(houseIndex), layers::k_Props, base,
                       Vector3(width, height + roofHeight * 0.6f, depth), yaw);
            // Counts built houses only, so a rejected slot leaves no gap in the collider names and
            // does not use up the house count.
            ++houseIndex;
        }
    }
    if (houseIndex < houseCount)
        engine::io::LogInfo("IslandVillage: room for " + std::to_string(houseIndex) + " of " +
                            std::to_string(houseCount) + " houses");

    // --- The square: a well under a little roof, market stalls with striped awnings. ----------
    const Matrix4 squareFrame = Place(square, harbourYaw);
    put(Tube(1.3f, 0.9f, 8, k_Stone), squareFrame);
    box(squareFrame, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.9f, 0.05f, 1.9f), k_Glass);
    for (float side : {-1.0f, 1.0f})
        put(post,
            squareFrame *
                engine::math::TRS(Vector3(side * 1.1f, 0.9f, 0.0f), Yaw(0.0f), Vector3(0.09f, 1.9f, 0.09f)),
            k_DarkWood);
    // The posts start at 0.9 m and are 1.9 m long, so the roof rests on them at 2.8 m. With its
    // own 1 m it reaches the 3.8 m used for the collider.
    put(GableRoof(3.0f, 2.4f, 1.0f, k_Roofs[0]), squareFrame * Place(Vector3(0.0f, 2.8f, 0.0f), 90.0f));
    AddBlocker(self, "Well", layers::k_Props, square, Vector3(2.6f, 3.8f, 2.6f), harbourYaw);
    for (int i = 0; i < 4; ++i) {
        // The diagonals keep the stalls off the street's axis: at 15 m from the centre each stands
        // about 10.6 m to the side.
        const float angle = (45.0f + 90.0f * static_cast<float>(i)) * engine::math::k_Deg2Rad;
        const Vector3 at = square + forward * (std::cos(angle) * 15.0f) + right * (std::sin(angle) * 15.0f);
        const Matrix4 stall = Place(at, YawOf(square.x - at.x, square.z - at.z));
        box(stall, Vector3(0.0f), Vector3(3.2f, 0.9f, 1.4f), k_Wood);
        details([&] {
            for (float sx : {-1.5f, 1.5f})
                for (float sz : {-0.6f, 0.6f})
                    put(post,
                        stall *
                            engine::math::TRS(Vector3(sx, 0.0f, sz), Yaw(0.0f), Vector3(0.07f, 2.3f, 0.07f)),
                        k_DarkWood);
        });
        put(GableRoof(3.6f, 2.0f, 0.6f, Pick(k_Hulls, rng)), stall * Place(Vector3(0.0f, 2.3f, 0.0f), 90.0f));
        details([&] {
            box(stall, Vector3(-0.6f, 0.9f, 0.0f), Vector3(0.5f, 0.35f, 0.5f), Color{0.90f, 0.55f, 0.20f});
            box(stall, Vector3(0.6f, 0.9f, 0.1f), Vector3(0.6f, 0.3f, 0.4f), Color{0.55f, 0.75f, 0.30f});
        });
    }

    // --- Quay, pier and boats. ------------------------------------------------------------------
    // The flat ground ends at the quay distance and the harbour floor is under water 4 m further
    // out, so the quay reaches out over that slope and the water starts at its face.
    constexpr float k_QuayDepth = 10.0f;
    // The width of the village circle at the quay's distance: radius 100 and quay 80 give 120 m.
    // The clamp gives zero instead of a NaN when the quay lies beyond the radius.
    const float chord = 2.0f * std::sqrt(std::max(0.0f, f.VillageRadius() * f.VillageRadius() - quay * quay));
    const float wallBottom = sea - 5.0f;
    const Vector3 quayFace = square + forward * (quay + 4.0f);
    // This frame has its zero height at village ground level, so world heights such as
    // `wallBottom` and `deck` have `ground` subtracted before use in it.
    const Matrix4 harbour = Place(quayFace, harbourYaw);
    const Vector3 wallSize(chord, ground - wallBottom + 0.1f, k_QuayDepth);
    // Reaches 10 m back from the face: over the 4 m slope and 6 m onto the flat ground. Its top
    // stands 0.1 m above the ground, so the two surfaces do not coincide.
    box(harbour, Vector3(0.0f, wallBottom - ground, -0.5f * k_QuayDepth), wallSize, k_Stone);
    // AddBlocker takes a world position, so the frame's offsets are repeated along `forward`. Quay
    // and pier go on the ground layer, unlike the houses and the well; keep mesh and collider
    // sizes in step.
    AddBlocker(self, "Quay", layers::k_Ground,
               quayFace - forward * (0.5f * k_QuayDepth) + Vector3(0.0f, wallBottom - ground, 0.0f), wallSize,
               harbourYaw);
    const float pierLength = 56.0f, pierWidth = 4.0f, deck = ground - 0.6f;
    box(harbour, Vector3(0.0f, deck - ground - 0.4f, 0.5f * pierLength), Vector3(pierWidth, 0.4f, pierLength),
        k_Wood);
    details([&] {
        // Nine pairs of posts, from 3 m to 51 m out, each rising 0.6 m above the deck.
        for (float z = 3.0f; z <= pierLength; z += 6.0f)
            for (float side : {-1.0f, 1.0f})
                put(post,
                    harbour *
                        engine::math::TRS(Vector3(side * (0.5f * pierWidth - 0.15f), wallBottom - ground, z),
                                          Yaw(0.0f), Vector3(0.25f, deck - wallBottom + 0.6f, 0.25f)),
                    k_DarkWood);
    });
    AddBlocker(self, "Pier", layers::k_Ground,
               quayFace + forward * (0.5f * pierLength) + Vector3(0.0f, deck - ground - 0.4f, 0.0f),
               Vector3(pierWidth, 0.4f, pierLength), harbourYaw);
    // Crates and barrels waiting on the quay.
    for (int i = 0; i < 10; ++i) {
        const Vector3 at(rng.Range(-0.35f, 0.35f) * chord, 0.0f, rng.Range(-8.0f, -1.5f));
        // Keeps the way onto the pier clear. Skipped places are not tried again, so ten is the
        // upper limit, and a quay shorter than about 17 m gets none.
        if (std::fabs(at.x) < 6.0f)
            continue;
        details([&] {
            if (rng.Chance(0.5f))
                box(harbour, at, Vector3(rng.Range(0.8f, 1.2f)), k_Wood);
            else
                put(post, harbour * engine::math::TRS(at, Yaw(0.0f), Vector3(0.45f, 1.0f, 0.45f)),
                    k_DarkWood);
        });
    }
    for (int i = 0; i < boatCount; ++i) {
        const float side = (i % 2 == 0) ? -1.0f : 1.0f;
        // Boats lie in pairs, even numbers on one side of the pier and odd ones on the other: 0
        // and 1 near 14 m, 2 and 3 near 25 m.
        const float z = 14.0f + 11.0f * static_cast<float>(i / 2) + rng.Range(-2.0f, 2.0f);
        const float width = rng.Range(2.2f, 3.0f), length = rng.Range(6.5f, 9.0f);
        // Leaves 0.8 m between pier and hull before the boat is turned: a boat 2.4 m wide is
        // centred 4 m from the pier's middle line. The hull's base lies half a metre under the
        // sea.
        const Vector3 at(side * (0.5f * pierWidth + 0.5f * width + 0.8f), sea - 0.5f - ground, z);
        const Matrix4 boat = harbour * Place(at, rng.Range(-6.0f, 6.0f));
        put(Hull(width, length, 1.3f, Pick(k_Hulls, rng), k_Wood), boat);
        if (rng.Chance(0.5f)) {
            box(boat, Vector3(0.0f, 1.3f, -0.2f * length), Vector3(width * 0.6f, 1.2f, length * 0.3f),
                k_Walls[0]);
        } else {
            const float mast = rng.Range(5.0f, 7.0f);
            put(post,
                boat * engine::math::TRS(Vector3(0.0f, 1.3f, 0.1f * length), Yaw(0.0f),
                                         Vector3(0.1f, mast, 0.1f)),
                k_DarkWood);
            // The sail is one flat triangle in the boat's own coordinates, from just above the
            // hull to the mast's top, and needs both sides to be seen from either direction.
            MeshBuilder sail;
            AddTwoSided(sail, Vector3(0.0f, 1.9f, 0.1f * length + 0.1f),
                        Vector3(0.0f, 1.3f + mast, 0.1f * length + 0.1f),
                        Vector3(0.0f, 1.9f, 0.1f * length + 0.42f * length), k_Sail);
            put(std::move(sail).Build(), boat);
        }
    }

    engine::GameObject& drawn = self.GetGameObject().CreateChild("Mesh", layers::k_Props);
    // Must be read before the builder is moved from on the next line. It counts the near mesh
    // only.
    m_triangles = mesh.TriangleCount();
    AddRenderer(drawn, std::move(mesh).Build());
    AddLods(drawn, {{k_FarDistance, std::move(far).Build()}});
}

void IslandVillage::Bind(engine::TypeBuilder<IslandVillage>& t) {
    // House and boat counts are upper wishes for the layout code; ring radii, spacing and pier
    // size are constants in OnCreated and cannot be set here.
    t.Field("island", &IslandVillage::island)
        .Field("houseCount", &IslandVillage::houseCount)
        .Field("boatCount", &IslandVillage::boatCount);
}

} // namespace game
