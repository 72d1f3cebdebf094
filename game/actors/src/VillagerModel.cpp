/*
 * Builds a villager in code when its component is created, from a fixed bone table and coloured
 * primitives that are baked into meshes at three levels of detail. Bones that the villager clips
 * never move are folded into their parents before renderers are made, so the clips decide the
 * number of pieces as well as the motion. Parts gathers the primitives of a bone, Look carries the
 * body shape and colours, and AddFarLevels groups the finished pieces for distant drawing. The
 * skeleton has to exist before the Animator is rebound, which is the last step.
 */
#include "game/actors/VillagerModel.h"

#include "VillagerRig.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace game {

namespace villager::rig {

const Kit::BoneTable& Bones() {
    constexpr int H = static_cast<int>(Bone::Hips);
    constexpr int S = static_cast<int>(Bone::Spine);
    constexpr int C = static_cast<int>(Bone::Chest);
    constexpr int N = static_cast<int>(Bone::Neck);
    static const Kit::BoneTable bones = {{
        {Bone::Hips, k_Hips, -1, {0.0f, 0.94f, 0.0f}},
        {Bone::Spine, k_Spine, H, {0.0f, 0.12f, 0.0f}},
        {Bone::Chest, k_Chest, S, {0.0f, 0.2f, 0.0f}},
        {Bone::Neck, k_Neck, C, {0.0f, 0.24f, 0.0f}},
        {Bone::Head, k_Head, N, {0.0f, 0.09f, 0.01f}},
        {Bone::LeftArm, k_LeftArm, C, {-0.21f, 0.19f, 0.0f}},
        {Bone::LeftForearm, k_LeftForearm, static_cast<int>(Bone::LeftArm), {0.0f, -0.28f, 0.0f}},
        {Bone::LeftHand, k_LeftHand, static_cast<int>(Bone::LeftForearm), {0.0f, -0.25f, 0.0f}},
        {Bone::RightArm, k_RightArm, C, {0.21f, 0.19f, 0.0f}},
        {Bone::RightForearm, k_RightForearm, static_cast<int>(Bone::RightArm), {0.0f, -0.28f, 0.0f}},
        {Bone::RightHand, k_RightHand, static_cast<int>(Bone::RightForearm), {0.0f, -0.25f, 0.0f}},
        {Bone::LeftThigh, k_LeftThigh, H, {-0.1f, -0.04f, 0.0f}},
        {Bone::LeftShin, k_LeftShin, static_cast<int>(Bone::LeftThigh), {0.0f, -0.42f, 0.0f}},
        {Bone::LeftFoot, k_LeftFoot, static_cast<int>(Bone::LeftShin), {0.0f, -0.42f, 0.0f}},
        {Bone::RightThigh, k_RightThigh, H, {0.1f, -0.04f, 0.0f}},
        {Bone::RightShin, k_RightShin, static_cast<int>(Bone::RightThigh), {0.0f, -0.42f, 0.0f}},
        {Bone::RightFoot, k_RightFoot, static_cast<int>(Bone::RightShin), {0.0f, -0.42f, 0.0f}},
    }};
    return bones;
}

} // namespace villager::rig

namespace {

using engine::GameObject;
using engine::Transform;
using engine::math::Color;
using engine::math::Quaternion;
using engine::math::Vector3;
using villager::rig::Bone;
namespace meshes = engine::render::meshes;

/// Distances (metres from the camera) from which a villager draws coarser, far, in ten pieces,
/// in five (body, arms, legs), whole.
constexpr float k_CoarseDistance = 12.0f;
// Facets are cut before pieces are joined, so these limits rise in order. At 25 m, for example, a
// villager uses the far meshes in ten pieces.
constexpr float k_FarDistance = 18.0f;
constexpr float k_GroupedDistance = 20.0f;
constexpr float k_LimbsDistance = 32.0f;
constexpr float k_WholeDistance = 80.0f;

// Alpha is kept and nothing is clamped: the belt's factor of 1.2 turns a boot red of 0.25 into
// 0.30.
Color Scaled(const Color& c, float f) {
    return Color{c.r * f, c.g * f, c.b * f, c.a};
}

/// How finely a bone's primitives are built: near, mid-distance, far.
enum class Detail { Full, Coarse, Far };

/// The primitives of one bone, collected into one vertex-coloured mesh. Coarser details build
/// the same shapes from fewer facets; the far one leaves out what is smaller than a pixel there
/// (eyes, noses, ears, brows).
class Parts {
public:
    explicit Parts(Detail detail = Detail::Full) : m_detail(detail) {}

    // The shared spheres have radius 0.5, so `size` is the full extent along each axis and not a
    // radius.
    void Ellipsoid(const Vector3& center, const Vector3& size, const Color& color,
                   const Vector3& euler = {}) {
        static const auto full = meshes::Sphere(0.5f, 12, 8);
        static const auto coarse = meshes::Sphere(0.5f, 8, 5);
        static const auto far = meshes::Sphere(0.5f, 6, 4);
        // Only ellipsoids are dropped, and only when their largest side is under the limit. Ears
        // and brows (0.06) go, while the moustache (0.08) and the hands (0.1) stay.
        if (m_detail == Detail::Far && std::max({size.x, size.y, size.z}) < k_FarSmallest)
            return;
        Add(m_detail == Detail::Full     ? *full
            : m_detail == Detail::Coarse ? *coarse
                                         : *far,
            center, euler, size, color);
    }
    void Capsule(const Vector3& center, float radius, float length, const Color& color,
                 const Vector3& euler = {}) {
        // Radius and length go into the mesh itself, since stretching a shared capsule would
        // distort its round ends. The length includes both caps, so it is raised to at least two
        // radii.
        Add(*meshes::Capsule(radius, std::max(length, 2.0f * radius), Pick(8, 6, 5), 4), center, euler,
            Vector3(1.0f), color);
    }
    void Box(const Vector3& center, const Vector3& size, const Color& color, const Vector3& euler = {}) {
        // A box has no curve to simplify, so one unit mesh serves the three details.
        static const auto unit = meshes::Box(Vector3(1.0f));
        Add(*unit, center, euler, size, color);
    }
    /// Cone with its base centred on `base`, apex `height` up along local Y turned by `euler`.
    void Cone(const Vector3& base, float radius, float height, const Color& color, const Vector3& euler = {},
              int segments = 10) {
        // The cone mesh is centred at half its height, so the centre is moved from the base along
        // the turned axis. Placing the mesh at `base` directly would sink half of it below.
        const Quaternion q = engine::math::Euler(euler);
        const Vector3 center = base + q * Vector3(0.0f, 0.5f * height, 0.0f);
        // Integer division sets the coarser counts: the default 10 segments become 6 and then 5.
        m_builder.Append(*meshes::Cone(radius, height, Pick(segments, segments * 2 / 3, segments / 2)),
                         engine::math::TRS(center, q, Vector3(1.0f)), color);
    }
    void Cylinder(const Vector3& center, float radius, float height, const Color& color,
                  const Vector3& euler = {}) {
        Add(*meshes::Cylinder(radius, height, Pick(12, 8, 6)), center, euler, Vector3(1.0f), color);
    }
    /// Takes in the primitives of `child`, a bone that sits at `at` in this one.
    void Take(const Parts& child, const engine::math::Matrix4& at) {
        // The child must have its own children folded in already, as its mesh is copied here and
        // later additions to it would not show up.
        if (!child.Empty())
            m_builder.Append(*child.m_builder.Build(), at);
    }
    engine::render::MeshPtr Build() const { return m_builder.Build(engine::render::Shading::Flat); }
    bool Empty() const { return m_builder.TriangleCount() == 0; }

private:
    /// Parts whose every side is below this (metres) are left out far away.
    static constexpr float k_FarSmallest = 0.07f;

    int Pick(int full, int coarse, int far) const {
        return m_detail == Detail::Full ? full : m_detail == Detail::Coarse ? coarse : far;
    }
    void Add(const engine::render::Mesh& mesh, const Vector3& center, const Vector3& euler,
             const Vector3& size, const Color& color) {
        m_builder.Append(mesh, engine::math::TRS(center, engine::math::Euler(euler), size), color);
    }
    Detail m_detail;
    engine::render::MeshBuilder m_builder;
};

// Filled by position in BuildSkeleton. Five members share the type Color, so reordering them would
// swap colours without a compile error.
struct Look {
    VillagerBody body;
    Color skin, shirt, trousers, hair, boots;
    // Widens the torso and limbs but not the head, neck, hands or feet. The joints stay where the
    // bone table puts them, so the same clips fit the four shapes.
    float girth() const {
        return body == VillagerBody::Stout || body == VillagerBody::Fisherman ? 1.25f : 1.0f;
    }
    // A robe is drawn in the trousers colour from sleeves to hem, so shirtColor has no effect on
    // an Elder.
    bool robe() const { return body == VillagerBody::Elder; }
    bool coat() const { return body == VillagerBody::Fisherman; }
};

const Color k_Eye{0.1f, 0.08f, 0.1f};
const Color k_White{0.95f, 0.95f, 0.92f};

// Positions are relative to the head joint, with the face towards +Z. Hair and beards take
// hairColor in each shape, so an Elder's beard is white only if that field is.
void BuildHead(Parts& p, const Look& c) {
    p.Ellipsoid({0.0f, 0.12f, 0.0f}, {0.22f, 0.26f, 0.23f}, c.skin);
    p.Ellipsoid({0.0f, 0.1f, 0.115f}, {0.045f, 0.06f, 0.05f}, Scaled(c.skin, 0.92f)); // nose
    for (float s : {-1.0f, 1.0f}) {
        p.Ellipsoid({s * 0.05f, 0.15f, 0.1f}, {0.035f, 0.04f, 0.02f}, k_White);
        // The dark ellipsoid ends at z = 0.108 + 0.006 = 0.114 and the white one at 0.11, so it
        // shows 0.004 in front instead of being buried.
        p.Ellipsoid({s * 0.05f, 0.15f, 0.108f}, {0.018f, 0.022f, 0.012f}, k_Eye);
        p.Ellipsoid({s * 0.112f, 0.12f, 0.0f}, {0.03f, 0.06f, 0.045f}, c.skin); // ears
    }
    switch (c.body) {
    case VillagerBody::Elder:
        // A bald crown with a white fringe and a long beard.
        p.Ellipsoid({0.0f, 0.1f, -0.04f}, {0.235f, 0.16f, 0.2f}, c.hair);
        // Turning the cone 165 degrees about X points its apex down and slightly forward: the tip
        // ends near y = 0.06 - 0.27 = -0.21, z = 0.08 + 0.07 = 0.15.
        p.Cone({0.0f, 0.06f, 0.08f}, 0.09f, 0.28f, c.hair, {165.0f, 0.0f, 0.0f});
        p.Ellipsoid({0.0f, 0.06f, 0.1f}, {0.16f, 0.1f, 0.08f}, c.hair);
        for (float s : {-1.0f, 1.0f})
            p.Ellipsoid({s * 0.05f, 0.19f, 0.1f}, {0.06f, 0.02f, 0.02f}, c.hair); // brows
        break;
    case VillagerBody::Fisherman:
        // A sou'wester: a wide brim, longer at the back, over a round crown; a full beard.
        p.Cylinder({0.0f, 0.22f, -0.02f}, 0.2f, 0.02f, c.shirt, {-8.0f, 0.0f, 0.0f});
        p.Ellipsoid({0.0f, 0.26f, 0.0f}, {0.24f, 0.16f, 0.24f}, c.shirt);
        p.Ellipsoid({0.0f, 0.05f, 0.07f}, {0.2f, 0.14f, 0.12f}, c.hair);
        break;
    case VillagerBody::Stout:
        p.Ellipsoid({0.0f, 0.2f, -0.01f}, {0.24f, 0.14f, 0.24f}, c.hair);
        p.Ellipsoid({0.0f, 0.14f, -0.06f}, {0.22f, 0.2f, 0.16f}, c.hair);
        p.Ellipsoid({0.0f, 0.07f, 0.1f}, {0.08f, 0.02f, 0.02f}, c.hair); // moustache
        break;
    case VillagerBody::Adult:
        p.Ellipsoid({0.0f, 0.2f, -0.01f}, {0.235f, 0.14f, 0.245f}, c.hair);
        p.Ellipsoid({0.0f, 0.12f, -0.07f}, {0.22f, 0.22f, 0.14f}, c.hair);
        break;
    }
}

// Adds the primitives of one bone in that bone's own space, with limbs hanging along -Y. Limb
// capsules run a little past the joints so that no gap opens when they bend: the upper arm ends at
// -0.14 - 0.15 = -0.29, just beyond the elbow at -0.28.
void BuildBone(Bone bone, Parts& p, const Look& c) {
    const float g = c.girth();
    const Color sleeve = c.robe() ? c.trousers : c.shirt;
    switch (bone) {
    case Bone::Hips:
        p.Ellipsoid({0.0f, 0.0f, 0.0f}, {0.34f * g, 0.22f, 0.22f * g}, c.robe() ? c.trousers : c.trousers);
        // The skirt belongs to the hips and does not follow the legs. Its apex is hidden in the
        // torso: a robe's hem is at 0.94 - 0.78 = 0.16 above the ground and its apex at 1.36, the
        // centre of the chest ellipsoid.
        if (c.robe() || c.coat()) // a skirt of robe or coat down to the knees or shins
            p.Cone({0.0f, c.robe() ? -0.78f : -0.45f, 0.0f}, c.robe() ? 0.3f : 0.26f * g,
                   c.robe() ? 1.2f : 0.75f, c.robe() ? c.trousers : c.shirt);
        if (c.body == VillagerBody::Stout)
            p.Box({0.0f, -0.12f, 0.13f * g}, {0.3f, 0.34f, 0.02f}, k_White); // apron
        break;
    case Bone::Spine:
        p.Ellipsoid({0.0f, 0.1f, 0.0f},
                    {0.34f * g, 0.3f, 0.22f * g * (c.body == VillagerBody::Stout ? 1.15f : 1.0f)},
                    c.robe() ? c.trousers : c.shirt);
        p.Box({0.0f, -0.0f, 0.0f}, {0.35f * g, 0.05f, 0.23f * g}, Scaled(c.boots, 1.2f)); // belt
        break;
    case Bone::Chest:
        p.Ellipsoid({0.0f, 0.1f, 0.0f}, {0.42f * g, 0.32f, 0.24f * g}, c.robe() ? c.trousers : c.shirt);
        if (c.robe())
            p.Ellipsoid({0.0f, 0.16f, 0.06f}, {0.2f, 0.2f, 0.14f}, c.hair); // the beard over the chest
        if (c.coat())
            p.Box({0.0f, 0.06f, 0.12f * g}, {0.03f, 0.3f, 0.02f}, Scaled(c.shirt, 0.7f)); // coat seam
        break;
    case Bone::Neck:
        p.Capsule({0.0f, 0.03f, 0.0f}, 0.055f, 0.12f, c.skin);
        break;
    case Bone::Head:
        BuildHead(p, c);
        break;
    case Bone::LeftArm:
    case Bone::RightArm:
        p.Ellipsoid({0.0f, 0.0f, 0.0f}, {0.13f * g, 0.13f, 0.13f * g}, sleeve);
        p.Capsule({0.0f, -0.14f, 0.0f}, 0.055f * g, 0.3f, sleeve);
        break;
    case Bone::LeftForearm:
    case Bone::RightForearm:
        p.Capsule({0.0f, -0.12f, 0.0f}, 0.047f * g, 0.27f, c.robe() || c.coat() ? sleeve : c.skin);
        break;
    case Bone::LeftHand:
    case Bone::RightHand:
        p.Ellipsoid({0.0f, -0.05f, 0.0f}, {0.07f, 0.1f, 0.05f}, c.skin);
        break;
    case Bone::LeftThigh:
    case Bone::RightThigh:
        p.Capsule({0.0f, -0.2f, 0.0f}, 0.075f * g, 0.46f, c.trousers);
        break;
    case Bone::LeftShin:
    case Bone::RightShin:
        p.Capsule({0.0f, -0.2f, 0.0f}, 0.06f * g, 0.42f, c.coat() ? c.boots : c.trousers);
        break;
    case Bone::LeftFoot:
    case Bone::RightFoot:
        p.Box({0.0f, -0.02f, 0.05f}, {0.1f, 0.07f, 0.24f}, c.boots);
        break;
    default:
        break;
    }
}

/// Bones that no villager clip turns or moves away from their rest pose.
const std::array<bool, villager::rig::Kit::k_BoneCount>& StillBones() {
    // Worked out once from the shared clips. A bone starts as still and loses that mark at the
    // first clip that moves it, so a new clip can change how many pieces a villager has.
    static const std::array<bool, villager::rig::Kit::k_BoneCount> still = [] {
        std::array<bool, villager::rig::Kit::k_BoneCount> out{};
        out.fill(true);
        for (const auto& clip : villager::Clips())
            for (const engine::anim::BoneCurve& curve : clip->curves)
                for (const villager::rig::Kit::BoneDef& def : villager::rig::Bones()) {
                    if (curve.path != def.path)
                        continue;
                    // A scale curve counts as movement even if its keys are constant. Rotations
                    // are compared by the absolute dot product because q and -q are the same turn;
                    // the limit of 1e-6 lets through turns below roughly 0.16 degrees.
                    bool moves = !curve.scale.empty();
                    for (const auto& key : curve.rotation)
                        moves = moves ||
                                std::fabs(std::fabs(engine::math::Dot(key.value, engine::math::k_Identity)) -
                                          1.0f) > 1e-6f;
                    for (const auto& key : curve.position)
                        moves = moves || engine::math::Distance(key.value, def.position) > 1e-6f;
                    if (moves)
                        out[villager::rig::Kit::Index(def.bone)] = false;
                }
        return out;
    }();
    return still;
}

/// Far away a villager draws in fewer triangles, then in ten pieces instead of seventeen, then in
/// five, then in one (held in its rest pose: a few pixels tall by then).
void AddFarLevels(std::vector<engine::render::FigurePart>& figure,
                  const std::array<int, villager::rig::Kit::k_BoneCount>& partOf) {
    // Gives a bone's place in `figure`, or -1 when it has no renderer, either because it was
    // folded into its parent or because it drew nothing.
    auto part = [&](Bone b) { return partOf[villager::rig::Kit::Index(b)]; };
    if (part(Bone::Spine) < 0)
        return;
    // Joints that barely bend (hips to chest, wrists, ankles) hold still first; then the head
    // and the elbows and knees; shoulders and hips keep moving until the figure is one piece.
    struct Merge {
        // `near` leads the piece this bone joins at the first grouping distance, `far` at the
        // second. Both are looked up in the figure, so a bone named there needs a mesh of its own.
        Bone part, near, far;
    };
    // The spine, upper arms and thighs are absent because they lead their own pieces at both
    // steps. With the head, forearms and shins they make the ten pieces, and alone the five.
    const Merge merges[] = {
        {Bone::Hips, Bone::Spine, Bone::Spine},
        {Bone::Chest, Bone::Spine, Bone::Spine},
        {Bone::Neck, Bone::Spine, Bone::Spine},
        {Bone::Head, Bone::Head, Bone::Spine},
        {Bone::LeftForearm, Bone::LeftForearm, Bone::LeftArm},
        {Bone::LeftHand, Bone::LeftForearm, Bone::LeftArm},
        {Bone::RightForearm, Bone::RightForearm, Bone::RightArm},
        {Bone::RightHand, Bone::RightForearm, Bone::RightArm},
        {Bone::LeftShin, Bone::LeftShin, Bone::LeftThigh},
        {Bone::LeftFoot, Bone::LeftShin, Bone::LeftThigh},
        {Bone::RightShin, Bone::RightShin, Bone::RightThigh},
        {Bone::RightFoot, Bone::RightShin, Bone::RightThigh},
    };
    for (const Merge& m : merges)
        if (part(m.part) >= 0)
            figure[static_cast<size_t>(part(m.part))].groups = {part(m.near), part(m.far)};
    // The pairs follow the order of the data they go with: `simpler` matches the coarse and far
    // meshes of a part, `grouped` its near and far groups.
    engine::render::FigureLevels levels;
    levels.simpler = {k_CoarseDistance, k_FarDistance};
    levels.grouped = {k_GroupedDistance, k_LimbsDistance};
    levels.whole = k_WholeDistance;
    engine::render::SetFigureLods(figure, static_cast<size_t>(part(Bone::Spine)), levels);
}

} // namespace

void VillagerModel::Bind(engine::TypeBuilder<VillagerModel>& t) {
    t.Field("body", &VillagerModel::body)
        .Field("skinColor", &VillagerModel::skinColor)
        .Field("shirtColor", &VillagerModel::shirtColor)
        .Field("trousersColor", &VillagerModel::trousersColor)
        .Field("hairColor", &VillagerModel::hairColor)
        .Field("bootColor", &VillagerModel::bootColor)
        .Field("scale", &VillagerModel::scale)
        .Field("controller", &VillagerModel::controller);
}

// The bones must be in place before BindAnimator rebinds the Animator to them.
void VillagerModel::OnCreated() {
    BuildSkeleton();
    BindAnimator();
}

// Reads the body, colours and scale once, so changing those fields afterwards does not alter a
// villager that is already built.
void VillagerModel::BuildSkeleton() {
    GameObject& self = GetGameObject();
    // Existing hips mean the skeleton is already there. Building again would duplicate bones and
    // renderers, so the present figure is kept as it is.
    if (self.GetTransform().Find(villager::k_Hips)) {
        m_built = true;
        return;
    }
    Transform* model = self.GetTransform().Find(villager::k_Model);
    if (!model)
        model = &self.CreateChild(villager::k_Model).GetTransform();
    // The scale sits on the Model child, which leaves the object's own scale alone and keeps the
    // feet at its origin. Zero or a negative value counts as 1.
    model->SetLocalScale(Vector3(scale > 0.0f ? scale : 1.0f));

    const Look look{body, skinColor, shirtColor, trousersColor, hairColor, bootColor};
    // The colours are in the vertices, so villagers of different looks can share one white
    // material.
    const auto material = engine::render::SharedMaterialFor(Color::k_White, Color::k_Black, false);
    // Each bone's primitives at the three details; a bone that never moves on its parent draws
    // as part of the parent (parents come first, so the children are taken in from the last).
    struct BoneParts {
        Parts full, coarse{Detail::Coarse}, far{Detail::Far};
    };
    std::array<BoneParts, villager::rig::Kit::k_BoneCount> parts;
    const auto& still = StillBones();
    for (const villager::rig::Kit::BoneDef& def : villager::rig::Bones()) {
        BoneParts& p = parts[villager::rig::Kit::Index(def.bone)];
        BuildBone(def.bone, p.full, look);
        BuildBone(def.bone, p.coarse, look);
        BuildBone(def.bone, p.far, look);
    }
    const auto& bones = villager::rig::Bones();
    // Going from the last bone to the first lets a chain collapse fully: a still hand enters its
    // forearm before the forearm itself may enter the arm.
    for (size_t i = bones.size(); i-- > 0;) {
        const villager::rig::Kit::BoneDef& def = bones[i];
        if (def.parent < 0 || !still[i])
            continue;
        BoneParts& into = parts[static_cast<size_t>(def.parent)];
        BoneParts& from = parts[i];
        // The rest offset without a rotation is enough, since a still bone never turns away from
        // its parent.
        const engine::math::Matrix4 at =
            engine::math::TRS(def.position, engine::math::k_Identity, Vector3(1.0f));
        into.full.Take(from.full, at);
        into.coarse.Take(from.coarse, at);
        into.far.Take(from.far, at);
        // Emptied so that `dress` gives this bone no renderer; otherwise its shapes would be drawn
        // twice.
        from = BoneParts{};
    }
    std::vector<engine::render::FigurePart> figure;
    std::array<int, villager::rig::Kit::k_BoneCount> partOf{};
    partOf.fill(-1);
    // Passed to the kit's BuildSkeleton to fit out the bones. A bone whose full mesh is empty
    // keeps -1 in `partOf`. The far mesh can be empty on its own, when only small ellipsoids were
    // added, and is then given as null.
    auto dress = [&](const villager::rig::Kit::BoneDef& def, GameObject& bone) {
        const BoneParts& p = parts[villager::rig::Kit::Index(def.bone)];
        if (p.full.Empty())
            return;
        auto* renderer = bone.AddComponent<engine::render::MeshRenderer>();
        renderer->SetMesh(p.full.Build());
        renderer->SetSharedMaterial(material);
        // Taken before the push, while the size still equals the index the new part will get.
        partOf[villager::rig::Kit::Index(def.bone)] = static_cast<int>(figure.size());
        figure.push_back({renderer, {p.coarse.Build(), p.far.Empty() ? nullptr : p.far.Build()}, {}});
    };
    // The transforms come back by bone index. The Elder's 8 degree turn at the spine carries
    // everything above it: the head joint, 0.53 higher, moves forward by about 0.07.
    const auto made = villager::rig::Kit::BuildSkeleton(*model, bones, dress);
    if (body == VillagerBody::Elder) // a little stooped
        made[villager::rig::Kit::Index(Bone::Spine)]->SetLocalRotation(
            engine::math::Euler({8.0f, 0.0f, 0.0f}));
    // Needs both `figure` and `partOf` complete, so it follows the building of the bones.
    AddFarLevels(figure, partOf);
    m_built = true;
}

// Without an animation system the villager keeps its skeleton and still reports itself as built,
// but is left unbound and an error is logged.
void VillagerModel::BindAnimator() {
    auto* system = engine::anim::AnimationSystem::CurrentOrNull();
    if (!system) {
        engine::io::LogError("VillagerModel on '" + GetName() +
                             "': no animation system for the villager clips");
        return;
    }
    // Clips are registered ahead of loading the controller, whose states refer to them by name.
    // This happens even when the object has no Animator.
    villager::RegisterClips(*system);
    auto* animator = GetComponent<engine::anim::Animator>();
    if (!animator)
        return;
    // A controller already set on the Animator wins over the field, and an empty field loads
    // nothing. The rebind follows in either case, because the bones are new.
    if (!animator->Controller() && !controller.empty())
        animator->SetController(system->LoadController(controller));
    animator->Rebind();
}

void RegisterVillagerTypes() {
    // These are the spellings for the body shapes by name; a new VillagerBody value needs an entry
    // here as well as cases in BuildHead and, where it differs, BuildBone.
    engine::EnumNames<VillagerBody>::Set("VillagerBody", {{"Adult", VillagerBody::Adult},
                                                          {"Stout", VillagerBody::Stout},
                                                          {"Elder", VillagerBody::Elder},
                                                          {"Fisherman", VillagerBody::Fisherman}});
    engine::RegisterType<VillagerModel, engine::Behaviour>("VillagerModel");
}

} // namespace game
