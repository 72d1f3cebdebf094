/*
 * Builds a dragon from primitive shapes at run time, hangs them on a bone hierarchy and connects
 * the result to animation and inverse kinematics. A static table gives the rest pose, and shape
 * functions fill one mesh per drawn bone in that bone's local space, with +Z towards the snout and
 * -Z towards the tail. A last pass over the collected renderers sets up the cheaper versions drawn
 * at a distance. Creation has to build the skeleton first, because the IK wiring finds bones by
 * path. Colours are baked into the meshes, so changing them later does not repaint a built dragon.
 */
#include "game/player/DragonModel.h"

#include "DragonRig.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/FootGrounder.h"
#include "engine/anim/LookAtIK.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>

namespace game {

namespace dragon {

namespace rig {

// Rows must stand in enum order, because Def() picks a row with the bone's index; a new bone needs
// its row at the matching position. The table is a function-local static, built on the first call,
// so callers may keep the returned reference.
const Kit::BoneTable& Bones() {
    constexpr int H = static_cast<int>(Bone::Hips);
    constexpr int S = static_cast<int>(Bone::Spine);
    constexpr int C = static_cast<int>(Bone::Chest);
    constexpr int N = static_cast<int>(Bone::Neck);
    constexpr int N2 = static_cast<int>(Bone::Neck2);
    constexpr int HD = static_cast<int>(Bone::Head);
    // Offsets are relative to the parent, so heights add up along a chain. A hind foot rests at
    // 0.62 - 0.06 - 0.24 - 0.22 = 0.10, and a front one at 0.62 + 0.05 + 0.04 - 0.13 - 0.25 - 0.24
    // = 0.09. Moving the hips, spine or chest therefore lifts or sinks feet unless the leg offsets
    // are adjusted too.
    static const Kit::BoneTable bones = {{
        {Bone::Hips, k_Hips, -1, {0.0f, 0.62f, -0.22f}, {}},
        {Bone::Spine, k_Spine, H, {0.0f, 0.05f, 0.30f}, {}},
        {Bone::Chest, k_Chest, S, {0.0f, 0.04f, 0.28f}, {}},
        {Bone::Neck, k_Neck, C, {0.0f, 0.20f, 0.17f}, {}},
        {Bone::Neck2, k_Neck2, N, {0.0f, 0.22f, 0.09f}, {}},
        {Bone::Head, k_Head, N2, {0.0f, 0.20f, 0.05f}, {}},
        {Bone::Jaw, k_Jaw, HD, {0.0f, -0.07f, 0.10f}, {}},
        {Bone::LeftWing, k_LeftWing, C, {-0.20f, 0.22f, -0.02f}, {}},
        {Bone::LeftForeWing, k_LeftForeWing, static_cast<int>(Bone::LeftWing), {-0.65f, 0.08f, 0.03f}, {}},
        {Bone::RightWing, k_RightWing, C, {0.20f, 0.22f, -0.02f}, {}},
        {Bone::RightForeWing, k_RightForeWing, static_cast<int>(Bone::RightWing), {0.65f, 0.08f, 0.03f}, {}},
        {Bone::Tail1, k_Tail1, H, {0.0f, -0.02f, -0.32f}, {-12.0f, 0.0f, 0.0f}},
        {Bone::Tail2, k_Tail2, static_cast<int>(Bone::Tail1), {0.0f, 0.0f, -0.34f}, {3.0f, 0.0f, 0.0f}},
        {Bone::Tail3, k_Tail3, static_cast<int>(Bone::Tail2), {0.0f, 0.0f, -0.31f}, {5.0f, 0.0f, 0.0f}},
        {Bone::Tail4, k_Tail4, static_cast<int>(Bone::Tail3), {0.0f, 0.0f, -0.29f}, {7.0f, 0.0f, 0.0f}},
        {Bone::Tail5, k_Tail5, static_cast<int>(Bone::Tail4), {0.0f, 0.0f, -0.27f}, {9.0f, 0.0f, 0.0f}},
        {Bone::LeftArm, k_LeftArm, C, {-0.23f, -0.13f, 0.08f}, {}},
        {Bone::LeftForearm, k_LeftForearm, static_cast<int>(Bone::LeftArm), {0.0f, -0.25f, 0.02f}, {}},
        {Bone::LeftHand, k_LeftHand, static_cast<int>(Bone::LeftForearm), {0.0f, -0.24f, -0.02f}, {}},
        {Bone::RightArm, k_RightArm, C, {0.23f, -0.13f, 0.08f}, {}},
        {Bone::RightForearm, k_RightForearm, static_cast<int>(Bone::RightArm), {0.0f, -0.25f, 0.02f}, {}},
        {Bone::RightHand, k_RightHand, static_cast<int>(Bone::RightForearm), {0.0f, -0.24f, -0.02f}, {}},
        {Bone::LeftThigh, k_LeftThigh, H, {-0.25f, -0.06f, -0.06f}, {}},
        {Bone::LeftShin, k_LeftShin, static_cast<int>(Bone::LeftThigh), {0.0f, -0.24f, 0.06f}, {}},
        {Bone::LeftFoot, k_LeftFoot, static_cast<int>(Bone::LeftShin), {0.0f, -0.22f, -0.06f}, {}},
        {Bone::RightThigh, k_RightThigh, H, {0.25f, -0.06f, -0.06f}, {}},
        {Bone::RightShin, k_RightShin, static_cast<int>(Bone::RightThigh), {0.0f, -0.24f, 0.06f}, {}},
        {Bone::RightFoot, k_RightFoot, static_cast<int>(Bone::RightShin), {0.0f, -0.22f, -0.06f}, {}},
    }};
    return bones;
}

} // namespace rig

const std::vector<std::string>& BonePaths() {
    // Derived once from the bone table, so the path list cannot drift from the skeleton that is
    // built.
    static const std::vector<std::string> paths = rig::Kit::Paths(rig::Bones());
    return paths;
}

} // namespace dragon

namespace {

using dragon::rig::Bone;
using engine::GameObject;
using engine::Transform;
using engine::math::Color;
using engine::math::Matrix4;
using engine::math::Quaternion;
using engine::math::Vector3;
namespace meshes = engine::render::meshes;

constexpr float k_Mirror[2] = {-1.0f, 1.0f}; // left, right

/// Distances (metres from the camera) from which a dragon draws coarser, grouped, whole.
constexpr float k_CoarseDistance = 20.0f;
constexpr float k_GroupedDistance = 45.0f;
constexpr float k_WholeDistance = 120.0f;

// Darkens or brightens without touching alpha. Nothing is clamped, so a factor above 1 can push a
// channel past 1.
Color Scaled(const Color& c, float f) {
    return Color{c.r * f, c.g * f, c.b * f, c.a};
}

/// Collects the primitives of one bone into one mesh with vertex colours, so a bone draws in one
/// call whatever its detail. A coarse one builds the same shapes from fewer facets, for far away.
class Parts {
public:
    explicit Parts(bool coarse = false) : m_coarse(coarse) {}

    // The shared spheres have diameter 1, so `size` is the full extent along each axis, not a
    // radius: {0.7, 0.62, 0.8} is 0.7 wide. `segments` and `rings` choose between ready-made
    // spheres and are not used as exact counts.
    void Ellipsoid(const Vector3& center, const Vector3& size, const Color& color, const Vector3& euler = {},
                   int segments = 10, int rings = 7) {
        static const auto unit = meshes::Sphere(0.5f, 10, 7);
        static const auto fine = meshes::Sphere(0.5f, 14, 9);
        static const auto coarse = meshes::Sphere(0.5f, 7, 5);
        static const auto tiny = meshes::Sphere(0.5f, 4, 3);
        const bool low = segments <= 4; // a few facets already (the tail's spade)
        // At full detail the default 10 by 7 takes `unit` and the head's 14 by 9 takes `fine`. A
        // coarse build ignores `rings`: up to 4 segments gives `tiny`, anything more gives
        // `coarse`.
        const auto& mesh = m_coarse ? (low ? tiny : coarse) : segments > 10 || rings > 7 ? fine : unit;
        Add(*mesh, center, euler, size, color);
    }
    /// Capsule of `radius` and total `length` along its local Y, turned by `euler`.
    void Capsule(const Vector3& center, float radius, float length, const Color& color,
                 const Vector3& euler = {}) {
        // A capsule cannot be shorter than its two round ends, so the length is raised to at least
        // one diameter.
        Add(*meshes::Capsule(radius, std::max(length, 2.0f * radius), m_coarse ? 5 : 8, 4), center, euler,
            Vector3(1.0f), color);
    }
    /// Cone with its base centred on `base` and its apex `height` along the local Y turned by `euler`.
    void Cone(const Vector3& base, float radius, float height, const Color& color, const Vector3& euler,
              int segments = 6) {
        const Quaternion q = engine::math::Euler(euler);
        // The cone mesh is placed by its middle, so it is moved half its height along the turned Y
        // axis to leave the base on `base`. With a turn of 90 degrees about X the apex points to
        // +Z, as the claws do.
        const Vector3 center = base + q * Vector3(0.0f, 0.5f * height, 0.0f);
        // Far away, cones of 4 or 6 sides both drop to 3, the fewest that still enclose a volume.
        m_builder.Append(*meshes::Cone(radius, height, m_coarse ? std::min(segments, 3) : segments),
                         engine::math::TRS(center, q, Vector3(1.0f)), color);
    }
    /// Capsule from `a` to `b`.
    void Strut(const Vector3& a, const Vector3& b, float radius, const Color& color) {
        const Vector3 d = b - a;
        const float length = engine::math::Magnitude(d);
        const Quaternion q = engine::math::FromToRotation(engine::math::k_Up, d);
        // The capsule is one diameter longer than the distance, which puts the centres of its
        // round ends on `a` and `b`. Struts that share an end point therefore overlap there
        // instead of leaving a notch.
        m_builder.Append(
            *meshes::Capsule(radius, std::max(length + 2.0f * radius, 2.0f * radius), m_coarse ? 4 : 6, 2),
            engine::math::TRS((a + b) * 0.5f, q, Vector3(1.0f)), color);
    }
    /// A triangle seen from both sides.
    void Membrane(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color) {
        m_builder.SetColor(color);
        m_builder.AddFlatTriangle(a, b, c);
        // The same corners in reverse order face the other way. This also lets the mirrored wing
        // reuse the point order of the left one, since mirroring flips the facing of a triangle.
        m_builder.AddFlatTriangle(a, c, b);
    }
    engine::render::MeshPtr Build() const { return m_builder.Build(engine::render::Shading::Flat); }
    bool Empty() const { return m_builder.TriangleCount() == 0; }

private:
    void Add(const engine::render::Mesh& mesh, const Vector3& center, const Vector3& euler,
             const Vector3& size, const Color& color) {
        m_builder.Append(mesh, engine::math::TRS(center, engine::math::Euler(euler), size), color);
    }
    bool m_coarse;
    engine::render::MeshBuilder m_builder;
};

// Filled by position in BuildSkeleton(), so the order of the colours here must match the
// initialiser there.
struct Palette {
    Color body, belly, wing, horn, eye;
    Color bodyDark() const { return Scaled(body, 0.8f); }
    Color wingDark() const { return Scaled(wing, 0.85f); }
};

// `size` scales radius and height together: 1.2 gives a radius of 0.066 and a height of 0.18. A
// negative tilt leans the tip towards -Z, the tail end.
void Spike(Parts& p, const Vector3& base, float size, const Palette& c, float tilt = -35.0f) {
    p.Cone(base, 0.055f * size, 0.15f * size, c.horn, {tilt, 0.0f, 0.0f}, 4);
}

void BuildTorso(Bone bone, Parts& p, const Palette& c) {
    switch (bone) {
    case Bone::Hips:
        p.Ellipsoid({0.0f, 0.02f, -0.05f}, {0.7f, 0.62f, 0.8f}, c.body);
        p.Ellipsoid({0.0f, -0.12f, 0.06f}, {0.54f, 0.42f, 0.62f}, c.belly);
        Spike(p, {0.0f, 0.28f, -0.16f}, 1.0f, c);
        Spike(p, {0.0f, 0.30f, 0.08f}, 1.1f, c);
        break;
    case Bone::Spine:
        p.Ellipsoid({0.0f, 0.0f, 0.0f}, {0.72f, 0.64f, 0.72f}, c.body);
        p.Ellipsoid({0.0f, -0.13f, 0.0f}, {0.58f, 0.46f, 0.8f}, c.belly);
        Spike(p, {0.0f, 0.28f, 0.02f}, 1.2f, c);
        break;
    case Bone::Chest:
        p.Ellipsoid({0.0f, 0.03f, 0.04f}, {0.66f, 0.64f, 0.58f}, c.body);
        p.Ellipsoid({0.0f, -0.06f, 0.14f}, {0.5f, 0.5f, 0.4f}, c.belly);
        Spike(p, {0.0f, 0.32f, -0.02f}, 1.1f, c);
        break;
    case Bone::Neck:
        // The 20 degree turn leans the capsule towards +Z, following the line from this bone to
        // the next neck bone. The belly capsule takes the same turn so that it stays parallel.
        p.Capsule({0.0f, 0.12f, 0.04f}, 0.15f, 0.44f, c.body, {20.0f, 0.0f, 0.0f});
        p.Capsule({0.0f, 0.09f, 0.11f}, 0.1f, 0.34f, c.belly, {20.0f, 0.0f, 0.0f});
        Spike(p, {0.0f, 0.17f, -0.08f}, 0.9f, c, -55.0f);
        break;
    case Bone::Neck2:
        p.Capsule({0.0f, 0.1f, 0.03f}, 0.13f, 0.38f, c.body, {12.0f, 0.0f, 0.0f});
        p.Capsule({0.0f, 0.08f, 0.09f}, 0.085f, 0.3f, c.belly, {12.0f, 0.0f, 0.0f});
        Spike(p, {0.0f, 0.16f, -0.09f}, 0.8f, c, -60.0f);
        break;
    default:
        break;
    }
}

void BuildHead(Parts& p, const Palette& c) {
    // A big round skull with a short snout and large eyes reads as young and friendly.
    p.Ellipsoid({0.0f, 0.09f, 0.03f}, {0.5f, 0.44f, 0.48f}, c.body, {}, 14, 9);
    p.Ellipsoid({0.0f, 0.0f, 0.24f}, {0.38f, 0.24f, 0.36f}, c.body);
    p.Ellipsoid({0.0f, -0.05f, 0.26f}, {0.3f, 0.12f, 0.3f}, c.belly);
    for (float s : k_Mirror) {
        p.Ellipsoid({s * 0.065f, 0.06f, 0.37f}, {0.045f, 0.03f, 0.04f}, c.eye);
        // Eyes: white ball, big pupil looking a little forward, a spark of light.
        p.Ellipsoid({s * 0.15f, 0.15f, 0.17f}, {0.19f, 0.2f, 0.17f}, Color{1.0f, 1.0f, 1.0f}, {}, 14, 9);
        // The pupil has to stand proud of the white ball to be seen: its front lies at 0.22 + 0.05
        // = 0.27, the ball's at 0.17 + 0.085 = 0.255.
        p.Ellipsoid({s * 0.185f, 0.155f, 0.22f}, {0.11f, 0.13f, 0.1f}, c.eye, {}, 14, 9);
        p.Ellipsoid({s * 0.2f, 0.195f, 0.255f}, {0.035f, 0.035f, 0.03f}, Color{1.0f, 1.0f, 1.0f});
        // Horns sweep back and a little out; frills stand where ears would be.
        p.Cone({s * 0.12f, 0.26f, -0.06f}, 0.055f, 0.26f, c.horn, {-55.0f, 0.0f, -s * 18.0f}, 6);
        p.Cone({s * 0.21f, 0.1f, -0.08f}, 0.07f, 0.2f, c.wing, {-70.0f, 0.0f, -s * 65.0f}, 4);
        p.Ellipsoid({s * 0.16f, 0.02f, 0.14f}, {0.12f, 0.08f, 0.1f}, c.wing);
    }
    p.Cone({0.0f, 0.3f, -0.02f}, 0.05f, 0.14f, c.horn, {-40.0f, 0.0f, 0.0f}, 4);
}

// Both shapes belong to the jaw bone and so swing with it. The pink one tops out at 0.025 against
// 0.02 for the jaw itself, just enough to show, and its colour is fixed rather than taken from the
// palette.
void BuildJaw(Parts& p, const Palette& c) {
    p.Ellipsoid({0.0f, -0.03f, 0.13f}, {0.32f, 0.1f, 0.32f}, c.belly);
    p.Ellipsoid({0.0f, 0.0f, 0.12f}, {0.24f, 0.05f, 0.26f}, Color{0.85f, 0.35f, 0.4f});
}

void BuildTail(Bone bone, Parts& p, const Palette& c) {
    static constexpr float k_Radius[5] = {0.17f, 0.14f, 0.115f, 0.09f, 0.07f};
    static constexpr float k_Length[5] = {0.40f, 0.36f, 0.33f, 0.31f, 0.28f};
    // Relies on the five tail bones being consecutive in the enum. Any other bone would index
    // outside the two arrays.
    const int i = static_cast<int>(bone) - static_cast<int>(Bone::Tail1);
    const float r = k_Radius[i];
    const float len = k_Length[i];
    // Turned to lie along Z and made longer than the spacing of the bones, so neighbouring
    // segments overlap and a bending tail shows no gaps. The first one spans 0.125 to -0.445,
    // while the next bone already starts at -0.34.
    p.Capsule({0.0f, 0.0f, -0.5f * len + 0.04f}, r, len + r, c.body, {90.0f, 0.0f, 0.0f});
    // Lowered by 0.45 r with a radius of 0.7 r, the belly reaches 1.15 r down and so shows 0.15 r
    // below the body.
    p.Capsule({0.0f, -0.45f * r, -0.5f * len + 0.04f}, r * 0.7f, len + 0.5f * r, c.belly,
              {90.0f, 0.0f, 0.0f});
    // The spikes shrink along the tail, from size 0.9 on the first segment to 0.5 on the fifth.
    Spike(p, {0.0f, r * 0.8f, -0.4f * len}, 0.9f - 0.1f * static_cast<float>(i), c, -50.0f);
    if (bone == Bone::Tail5) {
        // The spade at the tip.
        p.Ellipsoid({0.0f, 0.0f, -0.36f}, {0.3f, 0.05f, 0.26f}, c.wing, {0.0f, 45.0f, 0.0f}, 4, 3);
    }
}

/// Front leg (arm) or hind leg segments; `s` is -1 on the left, 1 on the right.
void BuildLeg(Bone bone, Parts& p, const Palette& c, float s) {
    switch (bone) {
    case Bone::LeftArm:
    case Bone::RightArm:
        p.Ellipsoid({0.0f, -0.02f, 0.0f}, {0.26f, 0.28f, 0.28f}, c.body);
        p.Capsule({0.0f, -0.12f, 0.0f}, 0.105f, 0.32f, c.body);
        break;
    case Bone::LeftForearm:
    case Bone::RightForearm:
        p.Capsule({0.0f, -0.12f, 0.0f}, 0.09f, 0.3f, c.body);
        break;
    case Bone::LeftThigh:
    case Bone::RightThigh:
        // The thigh is the one leg shape that uses `s`, to shift slightly outwards on its own
        // side. The other segments are symmetrical, so left and right get identical shapes.
        p.Ellipsoid({s * 0.01f, -0.07f, 0.02f}, {0.28f, 0.42f, 0.38f}, c.body);
        break;
    case Bone::LeftShin:
    case Bone::RightShin:
        p.Capsule({0.0f, -0.11f, -0.03f}, 0.095f, 0.3f, c.body, {-10.0f, 0.0f, 0.0f});
        break;
    case Bone::LeftHand:
    case Bone::RightHand:
    case Bone::LeftFoot:
    case Bone::RightFoot: {
        const bool hind = bone == Bone::LeftFoot || bone == Bone::RightFoot;
        const float w = hind ? 0.22f : 0.2f;
        p.Ellipsoid({0.0f, -0.045f, 0.05f}, {w, 0.12f, hind ? 0.3f : 0.26f}, c.body);
        // The claws start just inside the foot and stick out of it: a hind foot ends at 0.05 +
        // 0.15 = 0.20, its claws run from 0.18 to 0.25. Changing the foot's depth means moving
        // this value as well.
        const float front = hind ? 0.18f : 0.16f;
        for (float x : {-0.055f, 0.0f, 0.055f})
            p.Cone({x, -0.06f, front}, 0.025f, 0.07f, c.horn, {90.0f, 0.0f, 0.0f}, 4);
        break;
    }
    default:
        break;
    }
}

/// The left wing is modelled spread along -X with its membrane trailing towards -Z; the right one
/// mirrors it.
void BuildWing(bool fore, Parts& p, const Palette& c, float s) {
    // Modelled at 1/1.3 of its size; the fore wing's bone offset carries the same factor.
    auto m = [s](float x, float y, float z) { return Vector3(-s * x, y, z) * 1.3f; };
    if (!fore) {
        // This is where the fore wing's bone sits: -0.5 * 1.3 = -0.65, matching the offset in the
        // bone table (0.65 on the right). If the two drift apart, the strut no longer ends at the
        // joint.
        const Vector3 elbow = m(-0.5f, 0.06f, 0.02f);
        p.Ellipsoid(Vector3(0.0f), {0.14f, 0.14f, 0.14f}, c.body);
        p.Strut(Vector3(0.0f), elbow, 0.05f, c.body);
        const Vector3 rear = m(-0.42f, -0.04f, -0.5f);
        const Vector3 root = m(-0.02f, -0.06f, -0.42f);
        p.Membrane(Vector3(0.0f), elbow, rear, c.wing);
        p.Membrane(Vector3(0.0f), rear, root, c.wing);
        return;
    }
    const Vector3 o(0.0f);
    const Vector3 wrist = m(-0.52f, 0.1f, 0.06f);
    const Vector3 f1 = m(-0.72f, -0.02f, -0.34f);
    const Vector3 f2 = m(-0.45f, -0.05f, -0.58f);
    const Vector3 f3 = m(-0.1f, -0.06f, -0.54f);
    p.Strut(o, wrist, 0.04f, c.body);
    p.Cone(wrist, 0.03f, 0.1f, c.horn, {0.0f, 0.0f, s * 70.0f}, 4);
    // The three finger struts fan out from the fore wing's own origin, and the membrane panels
    // below use the same end points, so skin and bones stay aligned.
    for (const Vector3& f : {f1, f2, f3})
        p.Strut(o, f, 0.02f, c.bodyDark());
    p.Strut(wrist, f1, 0.018f, c.bodyDark());
    // Scalloped trailing edge: each panel dips in between two finger tips.
    const auto dip = [&](const Vector3& a, const Vector3& b) { return (a + b) * 0.5f * 0.78f; };
    p.Membrane(o, wrist, f1, c.wing);
    // The midpoint is pulled 22% towards the origin, which works because the panels all start at
    // `o`, the zero point. Before the 1.3 factor, f1 and f2 average to (-0.585, -0.035, -0.46) and
    // the dip lands at about (-0.456, -0.027, -0.359).
    const Vector3 d12 = dip(f1, f2);
    const Vector3 d23 = dip(f2, f3);
    p.Membrane(o, f1, d12, c.wing);
    p.Membrane(o, d12, f2, c.wing);
    p.Membrane(o, f2, d23, c.wingDark());
    p.Membrane(o, d23, f3, c.wingDark());
    // Closes the gap to the upper wing's membrane.
    p.Membrane(o, f3, m(0.08f, -0.1f, -0.52f), c.wingDark());
}

// Used for the full and the coarse mesh alike, with the difference held in `p`, so both versions
// keep the same shapes and colours.
void BuildBone(Bone bone, Parts& p, const Palette& c) {
    switch (bone) {
    case Bone::Hips:
    case Bone::Spine:
    case Bone::Chest:
    case Bone::Neck:
    case Bone::Neck2:
        BuildTorso(bone, p, c);
        break;
    case Bone::Head:
        BuildHead(p, c);
        break;
    case Bone::Jaw:
        BuildJaw(p, c);
        break;
    case Bone::LeftWing:
    case Bone::RightWing:
        BuildWing(false, p, c, bone == Bone::LeftWing ? -1.0f : 1.0f);
        break;
    case Bone::LeftForeWing:
    case Bone::RightForeWing:
        BuildWing(true, p, c, bone == Bone::LeftForeWing ? -1.0f : 1.0f);
        break;
    case Bone::Tail1:
    case Bone::Tail2:
    case Bone::Tail3:
    case Bone::Tail4:
    case Bone::Tail5:
        BuildTail(bone, p, c);
        break;
    // Bones not listed above are taken for legs, with the side read from the bone's path. One that
    // BuildLeg() does not know either adds no shapes, and so ends up without a renderer.
    default: {
        const std::string_view path = dragon::rig::Def(bone).path;
        const float s = path.find("/Left") != std::string_view::npos ? -1.0f : 1.0f;
        BuildLeg(bone, p, c, s);
        break;
    }
    }
}

/// Far away a dragon draws coarser parts, then each leg in one piece, then its body, head, tail
/// and legs in one piece held in the rest pose. The wings keep their four pieces at every
/// distance: a flap folds the fore wing, which shows as long as the dragon does.
void AddFarLevels(std::vector<engine::render::FigurePart>& figure,
                  const std::array<int, dragon::rig::Kit::k_BoneCount>& partOf) {
    // Translates a bone into its position in `figure`, or -1 if the bone drew nothing. The result
    // has to be checked before it is used as an index.
    auto part = [&](Bone b) { return partOf[dragon::rig::Kit::Index(b)]; };
    // The spine's part is handed to SetFigureLods() below as an index, so without it no far levels
    // are set at all.
    if (part(Bone::Spine) < 0)
        return;
    // Pairs each lower leg segment with the upper one that leads it; the leaders themselves get no
    // entry.
    const std::pair<Bone, Bone> groups[] = {
        {Bone::LeftForearm, Bone::LeftArm},   {Bone::LeftHand, Bone::LeftArm},
        {Bone::RightForearm, Bone::RightArm}, {Bone::RightHand, Bone::RightArm},
        {Bone::LeftShin, Bone::LeftThigh},    {Bone::LeftFoot, Bone::LeftThigh},
        {Bone::RightShin, Bone::RightThigh},  {Bone::RightFoot, Bone::RightThigh},
    };
    for (const auto& [member, leader] : groups)
        if (part(member) >= 0)
            figure[static_cast<size_t>(part(member))].groups = {part(leader)};
    for (Bone wing : {Bone::LeftWing, Bone::LeftForeWing, Bone::RightWing, Bone::RightForeWing})
        if (part(wing) >= 0)
            figure[static_cast<size_t>(part(wing))].inWhole = false;
    engine::render::FigureLevels levels;
    levels.simpler = {k_CoarseDistance};
    levels.grouped = {k_GroupedDistance};
    levels.whole = k_WholeDistance;
    // Must come last, since it works from the groups and the wing exclusions written into `figure`
    // above.
    engine::render::SetFigureLods(figure, static_cast<size_t>(part(Bone::Spine)), levels);
}

} // namespace

void DragonModel::Bind(engine::TypeBuilder<DragonModel>& t) {
    t.Field("bodyColor", &DragonModel::bodyColor)
        .Field("bellyColor", &DragonModel::bellyColor)
        .Field("wingColor", &DragonModel::wingColor)
        .Field("hornColor", &DragonModel::hornColor)
        .Field("eyeColor", &DragonModel::eyeColor)
        .Field("scale", &DragonModel::scale)
        .Field("controller", &DragonModel::controller);
}

// WireIk() can only resolve bones that BuildSkeleton() has already created. Swapping the two would
// leave the IK references empty on a newly built dragon.
void DragonModel::OnCreated() {
    BuildSkeleton();
    BindAnimator();
    WireIk();
}

void DragonModel::BuildSkeleton() {
    GameObject& self = GetGameObject();
    // Finding the hips is enough to treat the whole skeleton as present. Nothing is rebuilt in
    // that case, so the existing meshes, colours and model scale stay as they are.
    if (self.GetTransform().Find(dragon::k_Hips)) {
        m_built = true; // already there (a clone of a built dragon)
        return;
    }
    Transform* model = self.GetTransform().Find(dragon::k_Model);
    if (!model)
        model = &self.CreateChild(dragon::k_Model).GetTransform();
    // A scale of zero or less falls back to 1, which avoids a collapsed or inside-out model.
    // WireIk() applies the same rule to the foot height, and the two must agree.
    model->SetLocalScale(Vector3(scale > 0.0f ? scale : 1.0f));

    const Palette palette{bodyColor, bellyColor, wingColor, hornColor, eyeColor};
    // The tints live in the vertex colours, so one white material can serve every bone.
    const auto material = engine::render::SharedMaterialFor(Color::k_White, Color::k_Black, false);
    std::vector<engine::render::FigurePart> figure;
    std::array<int, dragon::rig::Kit::k_BoneCount> partOf{};
    partOf.fill(-1);
    // Handed to the kit's skeleton builder to give a bone its renderer. It captures `figure` and
    // `partOf` by reference and fills both as it goes.
    auto dress = [&](const dragon::rig::Kit::BoneDef& def, GameObject& bone) {
        Parts parts;
        BuildBone(def.bone, parts, palette);
        // Leaves before a renderer is added, so `partOf` keeps its -1 for a bone without shapes.
        if (parts.Empty())
            return;
        auto* renderer = bone.AddComponent<engine::render::MeshRenderer>();
        renderer->SetMesh(parts.Build());
        renderer->SetSharedMaterial(material);
        Parts coarse(true);
        BuildBone(def.bone, coarse, palette);
        // Taken before the push_back, so the current size is the index the new entry is about to
        // get: the first drawn bone gets 0, the next 1.
        partOf[dragon::rig::Kit::Index(def.bone)] = static_cast<int>(figure.size());
        figure.push_back({renderer, {coarse.Build()}, {}});
    };
    dragon::rig::Kit::BuildSkeleton(*model, dragon::rig::Bones(), dress);
    // Has to wait until the skeleton is complete, because a group refers to its leader by an index
    // that must already be known.
    AddFarLevels(figure, partOf);
    m_built = true;
}

// Whether or not a state turns out to lack motion, the animator is rebound at the end. With no
// animation system, the animator is left untouched.
void DragonModel::BindAnimator() {
    auto* system = engine::anim::AnimationSystem::CurrentOrNull();
    if (!system) {
        engine::io::LogError("DragonModel on '" + GetGameObject().GetName() +
                             "': no animation system to register the dragon clips with");
        return;
    }
    // Done before the controller is loaded so that its states can find their clips, and done even
    // when this object has no Animator.
    dragon::RegisterClips(*system);
    auto* animator = GetComponent<engine::anim::Animator>();
    if (!animator)
        return;
    // A controller already set on the Animator wins over the name stored here, and an empty name
    // loads nothing.
    if (!animator->Controller() && !controller.empty())
        animator->SetController(system->LoadController(controller));
    if (const engine::anim::AnimatorController* c = animator->Controller()) {
        // A controller read before the clips were registered has states without motion.
        for (const engine::anim::AnimatorLayer& layer : c->layers)
            for (const engine::anim::AnimatorState& state : layer.states) {
                // A state is incomplete if it has neither clip nor tree, or if a single child of
                // its tree lacks a clip. One gap among three children is enough, whereas a tree
                // with no children passes.
                bool missing = !state.clip && !state.tree;
                if (state.tree)
                    for (const engine::anim::BlendChild& child : state.tree->children)
                        missing = missing || !child.clip;
                // Stops at the first incomplete state, so one mistake in the setup order gives one
                // message rather than one per state.
                if (missing) {
                    engine::io::LogError("DragonModel on '" + GetGameObject().GetName() + "': state '" +
                                         state.name + "' of controller '" + c->name +
                                         "' has no clip; list DragonModel before the Animator");
                    animator->Rebind();
                    return;
                }
            }
    }
    animator->Rebind();
}

// Fills in only what is still empty, so references set up beforehand are kept.
void DragonModel::WireIk() {
    GameObject& self = GetGameObject();
    using engine::Ref;
    auto bone = [&self](const char* path) { return Ref<Transform>(self.GetTransform().Find(path)); };
    const float footHeight = dragon::k_FootHeight * (scale > 0.0f ? scale : 1.0f);

    for (auto* grounder : self.GetComponentsInChildren<engine::anim::FootGrounder>(true)) {
        if (!grounder->pelvis)
            grounder->pelvis = bone(dragon::k_Hips);
        // The legs are added as a full set of four or not at all. A list that already has entries
        // is left alone, along with its foot height.
        if (grounder->legs.empty()) {
            // The arms are listed as legs here because the dragon stands on all fours; each row
            // runs from the upper joint down to the foot.
            const char* legs[4][3] = {{dragon::k_LeftThigh, dragon::k_LeftShin, dragon::k_LeftFoot},
                                      {dragon::k_RightThigh, dragon::k_RightShin, dragon::k_RightFoot},
                                      {dragon::k_LeftArm, dragon::k_LeftForearm, dragon::k_LeftHand},
                                      {dragon::k_RightArm, dragon::k_RightForearm, dragon::k_RightHand}};
            for (const auto& leg : legs)
                grounder->legs.push_back(engine::anim::GrounderLeg{bone(leg[0]), bone(leg[1]), bone(leg[2])});
            // A positive height set beforehand is respected; zero or less is replaced by the
            // scaled default.
            if (grounder->footHeight <= 0.0f)
                grounder->footHeight = footHeight;
        }
    }
    for (auto* look : self.GetComponentsInChildren<engine::anim::LookAtIK>(true)) {
        if (!look->head)
            look->head = bone(dragon::k_Head);
        // Listed from the body towards the head, in the order the bones hang on one another.
        if (look->spine.empty())
            look->spine = {bone(dragon::k_Spine), bone(dragon::k_Chest), bone(dragon::k_Neck),
                           bone(dragon::k_Neck2)};
    }
    // The front legs double as hands for this solver. Each joint is checked separately, so a
    // partly configured hand is completed rather than overwritten.
    for (auto* biped : self.GetComponentsInChildren<engine::anim::BipedIK>(true)) {
        auto wire = [&](engine::anim::HandEffector& hand, const char* upper, const char* lower,
                        const char* end) {
            if (!hand.upper)
                hand.upper = bone(upper);
            if (!hand.lower)
                hand.lower = bone(lower);
            if (!hand.hand)
                hand.hand = bone(end);
        };
        wire(biped->leftHand, dragon::k_LeftArm, dragon::k_LeftForearm, dragon::k_LeftHand);
        wire(biped->rightHand, dragon::k_RightArm, dragon::k_RightForearm, dragon::k_RightHand);
    }
}

} // namespace game
