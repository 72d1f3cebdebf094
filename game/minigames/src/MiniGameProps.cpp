/*
 * Builds the minigame props from simple shapes in code and drives the few that move. In OnCreated
 * the props merge coloured parts into meshes, and several add a collider if the object has none.
 * The frame methods then swing the lever, judge a thrown fish and swap the egg's shell for shards.
 * Board and barrel sizes are shared by the mesh, the trigger box and the broken pieces, so a
 * change to one needs the others. RegisterPropTypes makes the types known to the engine by name.
 */
#include "game/minigames/MiniGameProps.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Clock.h"
#include "engine/ui/NavigationIndicator.h"
#include "game/core/Layers.h"
#include "game/island/Props.h"
#include "game/minigames/RingCollector.h"
#include "game/minigames/ThrowFishes.h"
#include "game/missions/SoundCues.h"

#include <cmath>

namespace game {

using engine::math::Color;
using engine::math::Vector3;
using namespace island;

namespace {

constexpr Color k_Wood{0.55f, 0.36f, 0.2f, 1.0f};
constexpr Color k_DarkWood{0.36f, 0.23f, 0.13f, 1.0f};
constexpr Color k_Iron{0.3f, 0.3f, 0.33f, 1.0f};
constexpr Color k_Straw{0.86f, 0.74f, 0.42f, 1.0f};
constexpr Color k_Shell{0.95f, 0.9f, 0.78f, 1.0f};
constexpr Color k_Speckle{0.45f, 0.62f, 0.45f, 1.0f};

// Scale applies first, then the turn, then the move, so `s` stretches a part along its own axes.
Matrix4 At(const Vector3& p, const Quaternion& q, const Vector3& s = Vector3(1.0f)) {
    return engine::math::TRS(p, q, s);
}

Quaternion Pitch(float degrees) {
    return engine::math::AngleAxis(degrees, Vector3(1.0f, 0.0f, 0.0f));
}

// The identity turn; w comes first.
const Quaternion k_NoTurn{1.0f, 0.0f, 0.0f, 0.0f};

// Puts all parts collected in `b` on `go` as one mesh, so a prop made of dozens of shapes stays
// one object.
void Bake(engine::GameObject& go, const MeshBuilder& b) {
    AddRenderer(go, b.Build());
}

// The board's origin is on the ground below it, and the discs are centred at r + 0.6. TargetProp's
// trigger box and the Board case of BrokenPieces repeat that height.
MeshPtr BoardMesh(float r) {
    MeshBuilder b;
    const Color rings[] = {{0.95f, 0.93f, 0.88f, 1},
                           {0.85f, 0.16f, 0.14f, 1},
                           {0.95f, 0.93f, 0.88f, 1},
                           {0.85f, 0.16f, 0.14f, 1},
                           {1.0f, 0.8f, 0.2f, 1}};
    // Discs face -Z (toward the shooter), each a little proud of the one behind it.
    for (int i = 0; i < 5; ++i) {
        // For r = 1 the radii are 1, 0.81, 0.62, 0.43 and 0.24, so a band of each ring stays
        // visible around the next.
        const float radius = r * (1.0f - 0.19f * static_cast<float>(i));
        b.Append(*engine::render::meshes::Cylinder(radius, 0.12f, 20),
                 At(Vector3(0, r + 0.6f, -0.02f * static_cast<float>(i)), Pitch(90)), rings[i]);
    }
    b.Append(*engine::render::meshes::Box(Vector3(0.12f, r + 0.7f, 0.12f)),
             At(Vector3(-r * 0.5f, (r + 0.7f) * 0.5f, 0.15f), Pitch(-8)), k_DarkWood);
    b.Append(*engine::render::meshes::Box(Vector3(0.12f, r + 0.7f, 0.12f)),
             At(Vector3(r * 0.5f, (r + 0.7f) * 0.5f, 0.15f), Pitch(-8)), k_DarkWood);
    return std::move(b).Build();
}

// The foot is at y = 0. Hoops are 5% wider than the body so that they show: for h = 1 the body
// radius is 0.36 and the hoops are 0.378, at heights 0.15, 0.5 and 0.85.
MeshPtr BarrelMesh(float h) {
    MeshBuilder b;
    const float r = h * 0.36f;
    b.Append(*engine::render::meshes::Cylinder(r, h, 12), At(Vector3(0, h * 0.5f, 0), k_NoTurn), k_Wood);
    for (float y : {0.15f, 0.5f, 0.85f})
        b.Append(*engine::render::meshes::Cylinder(r * 1.05f, h * 0.06f, 12),
                 At(Vector3(0, h * y, 0), k_NoTurn), k_Iron);
    b.Append(*engine::render::meshes::Cylinder(r * 0.9f, 0.02f, 12), At(Vector3(0, h + 0.01f, 0), k_NoTurn),
             k_DarkWood);
    return std::move(b).Build();
}

MeshPtr EggMesh(float h) {
    MeshBuilder b;
    // A sphere of diameter 1 scaled to h high and 0.75 h wide, raised by half its height so that
    // the egg stands on its origin.
    b.Append(*engine::render::meshes::Sphere(0.5f, 12, 9),
             At(Vector3(0, h * 0.5f, 0), k_NoTurn, Vector3(h * 0.75f, h, h * 0.75f)), k_Shell);
    for (int i = 0; i < 9; ++i) {
        // Steps of 2.4 radians, about 137.5 degrees, wind the speckles round the egg without
        // lining them up in columns, while y climbs from 0.3 h to 0.7 h.
        const float a = static_cast<float>(i) * 2.4f;
        const float y = h * (0.3f + 0.05f * static_cast<float>(i));
        // Half-width of the egg at height y, from the ellipse equation; 0.37 instead of 0.375
        // sinks the speckles slightly into the shell. At y = 0.3 h the root is about 0.917, giving
        // 0.339 h. The lower bound keeps the root real if the heights are ever moved towards the
        // tips.
        const float rr =
            h * 0.37f * std::sqrt(std::max(0.05f, 1.0f - std::pow((y - h * 0.5f) / (h * 0.5f), 2.0f)));
        b.Append(*engine::render::meshes::Sphere(0.5f, 6, 4),
                 At(Vector3(std::sin(a) * rr, y, std::cos(a) * rr), k_NoTurn, Vector3(h * 0.12f)), k_Speckle);
    }
    return std::move(b).Build();
}

} // namespace

// --- GlowRing ------------------------------------------------------------------------------

void GlowRing::Bind(engine::TypeBuilder<GlowRing>& t) {
    t.Field("radius", &GlowRing::radius)
        .Field("thickness", &GlowRing::thickness)
        .Field("color", &GlowRing::color);
}

// Fills in what the ring object lacks: a collider, a navigation marker and the burst for PickRing.
// Those already present are kept, so a scene can supply its own. The mesh and the burst object are
// created regardless.
void GlowRing::OnCreated() {
    engine::GameObject& go = GetGameObject();
    engine::GameObject& mesh = GetGameObject().CreateChild("Mesh", go.Layer());
    // The ring's child 0 is the one whose material the course swaps.
    mesh.GetTransform().SetSiblingIndex(0);
    // Only the child is turned, so the ring's own axes, which the trigger box uses, stay as
    // placed.
    mesh.GetTransform().SetLocalRotation(Pitch(90));
    auto* renderer = mesh.AddComponent<engine::render::MeshRenderer>();
    renderer->SetMesh(engine::render::meshes::Torus(radius, thickness, 28, 8));
    renderer->SetSharedMaterial(engine::render::SharedMaterialFor(color, color * 0.6f, false));
    if (!go.GetComponent<engine::Collider>()) {
        auto* disc = go.AddComponent<engine::BoxCollider>();
        // With radius 5 the box is 8 by 8 and 2 deep. The depth along the ring's axis gives a fast
        // collector more than a thin sheet to pass through.
        disc->SetSize(Vector3(radius * 1.6f, radius * 1.6f, 2.0f));
        disc->SetIsTrigger(true);
    }
    // The search includes inactive children. The added marker starts disabled and waits for other
    // code to enable it.
    if (!go.GetComponentInChildren<engine::ui::NavigationIndicator>(true)) {
        auto* marker = go.AddComponent<engine::ui::NavigationIndicator>();
        marker->color = color;
        marker->SetEnabled(false);
    }
    // The burst stands beside the ring, so hiding the collected ring leaves it playing.
    engine::GameObject& burst = go.GetWorld().CreateGameObject(go.GetName() + "Burst", go.GetScene());
    // Parent first, then the world pose: attaching with false keeps the local values, so a pose
    // set earlier would shift with the parent.
    burst.GetTransform().SetParent(go.GetTransform().Parent(), false);
    burst.GetTransform().SetPositionAndRotation(GetTransform().Position(), GetTransform().Rotation());
    auto* particles = burst.AddComponent<engine::render::ParticleSystem>();
    particles->playOnAwake = false;
    particles->looping = false;
    particles->duration = 0.5f;
    // No steady emission and no play on awake: the system stays silent until played, then throws
    // its 48 particles at once.
    particles->emissionRate = 0.0f;
    particles->bursts = {engine::render::ParticleBurst{0.0f, 48}};
    particles->startLifetime = 0.9f;
    particles->startSpeed = 9.0f;
    particles->startSize = 0.45f;
    particles->startColor = Color{1.0f, 0.9f, 0.45f, 1.0f};
    particles->shape = engine::render::ParticleShape::Sphere;
    particles->shapeRadius = radius * 0.8f;
    // PickRing must already be on the object at this point to receive the burst; one with its own
    // particles keeps them.
    if (auto* pick = go.GetComponent<PickRing>(); pick && !pick->CollectParticle)
        pick->CollectParticle = particles;
}

// --- Fish -----------------------------------------------------------------------------------

void FishBucket::OnCreated() {
    MeshBuilder b;
    b.Append(*Tube(0.32f, 0.55f, 12, k_Wood), At(Vector3(0), k_NoTurn));
    b.Append(*engine::render::meshes::Cylinder(0.3f, 0.04f, 12), At(Vector3(0, 0.02f, 0), k_NoTurn),
             k_DarkWood);
    b.Append(*engine::render::meshes::Cylinder(0.34f, 0.05f, 12), At(Vector3(0, 0.45f, 0), k_NoTurn), k_Iron);
    // Four fish standing in the bucket, 1.7 radians apart and tilted 0, 20, 40 and 60 degrees so
    // that they do not look alike. Their circle of 0.14 keeps them inside the 0.32 wall.
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * 1.7f;
        b.Append(*engine::render::meshes::Sphere(0.5f, 8, 6),
                 At(Vector3(std::sin(a) * 0.14f, 0.5f, std::cos(a) * 0.14f),
                    Pitch(20.0f * static_cast<float>(i)), Vector3(0.12f, 0.3f, 0.1f)),
                 Color{0.55f, 0.68f, 0.78f, 1.0f});
    }
    Bake(GetGameObject().CreateChild("Bucket", GetGameObject().Layer()), b);
}

void FishModel::Bind(engine::TypeBuilder<FishModel>& t) {
    t.Field("color", &FishModel::color);
}

// The fish points along +Z: the eyes sit at 0.2 and the tail at -0.28, in a darker shade of the
// body colour.
void FishModel::OnCreated() {
    MeshBuilder b;
    b.Append(*engine::render::meshes::Sphere(0.5f, 10, 7),
             At(Vector3(0), k_NoTurn, Vector3(0.16f, 0.26f, 0.6f)), color);
    b.Append(*Pyramid(color * 0.8f), At(Vector3(0, 0, -0.28f), Pitch(-90), Vector3(0.05f, 0.22f, 0.28f)));
    for (float x : {-0.07f, 0.07f})
        b.Append(*engine::render::meshes::Sphere(0.5f, 6, 4),
                 At(Vector3(x, 0.04f, 0.2f), k_NoTurn, Vector3(0.04f)), Color{0.05f, 0.05f, 0.08f, 1.0f});
    Bake(GetGameObject().CreateChild("Body", GetGameObject().Layer()), b);
}

void ThrownFish::Bind(engine::TypeBuilder<ThrownFish>& t) {
    t.Field("dropBelow", &ThrownFish::dropBelow).Field("timeout", &ThrownFish::timeout);
}

// Calls a miss for a fish that falls too far or flies too long. A kinematic body means it has not
// been thrown yet; the first frame with a free body counts as the throw and fixes the height it is
// measured from.
void ThrownFish::OnFrame() {
    auto* body = GetComponent<engine::Rigidbody>();
    if (!body || body->IsKinematic())
        return;
    if (!m_thrown) {
        m_thrown = true;
        m_startY = GetTransform().Position().y;
    }
    m_age += engine::Time::DeltaTime();
    // Caught or already scored as a miss by the catch volume: nothing more to do.
    if (GetGameObject().CompareTag(layers::k_DashTag))
        return;
    // With dropBelow 3, a fish released at y = 10 is a miss below 7. The timeout catches one that
    // comes to rest higher up.
    if (GetTransform().Position().y < m_startY - dropBelow || m_age > timeout) {
        // The tag is what stops the next frame from scoring this fish again, so it is set before
        // the referee is told.
        GetGameObject().SetTag(layers::k_DashTag);
        SoundCues::Play("splash", &GetGameObject());
        if (ThrowFishes* referee = ThrowFishes::Instance())
            referee->ScoreChecker(false);
    }
}

// --- Lever ----------------------------------------------------------------------------------

void Lever::Bind(engine::TypeBuilder<Lever>& t) {
    t.Field("hold", &Lever::hold).Operation("Pull", &Lever::Pull);
}

void Lever::OnCreated() {
    const int layer = GetGameObject().Layer();
    MeshBuilder base;
    base.Append(*Block(Vector3(0.5f, 0.5f, 0.4f), k_DarkWood), At(Vector3(0), k_NoTurn));
    base.Append(*engine::render::meshes::Box(Vector3(0.1f, 0.1f, 0.5f)), At(Vector3(0, 0.4f, 0), k_NoTurn),
                k_Iron);
    Bake(GetGameObject().CreateChild("Base", layer), base);
    engine::GameObject& stick = GetGameObject().CreateChild("Stick", layer);
    // The stick's origin is at the pivot and its mesh starts there, so turning the transform
    // swings it about its foot.
    stick.GetTransform().SetLocalPosition(Vector3(0, 0.4f, 0));
    MeshBuilder s;
    s.Append(*engine::render::meshes::Cylinder(0.04f, 0.9f, 8), At(Vector3(0, 0.45f, 0), k_NoTurn), k_Iron);
    s.Append(*engine::render::meshes::Sphere(0.09f, 8, 6), At(Vector3(0, 0.92f, 0), k_NoTurn),
             Color{0.85f, 0.16f, 0.14f, 1.0f});
    Bake(stick, s);
    // Kept for OnFrame, which turns only this child while the base stands still.
    m_stick = &stick.GetTransform();
}

void Lever::OnFrame() {
    const float dt = engine::Time::DeltaTime();
    // Measures how long ago the last pull was; while that is below `hold` the lever goes over and
    // stays there, afterwards it returns.
    m_sincePull += dt;
    // Thrown over in a fifth of a second by the haul, back in half a second.
    m_pull = m_sincePull < hold ? engine::math::MoveTowards(m_pull, 1.0f, dt * 5.0f)
                                : engine::math::MoveTowards(m_pull, 0.0f, dt * 2.0f);
    // Maps 0..1 to -40..40 degrees; halfway, at 0.5, the stick is upright.
    if (m_stick)
        m_stick->SetLocalRotation(Pitch(-40.0f + 80.0f * m_pull));
}

// --- Targets and their broken versions ------------------------------------------------------

namespace {
// Moves the object vertically onto the first ground surface met from above, keeping x and z. The
// ray starts 60 above and is 200 long: from y = 10 it searches from 70 down to -130. Under a
// ground-layer overhang it finds the top of the overhang. Without a hit the object stays where it
// is.
void StandOnGround(engine::Transform& t, float offset) {
    const Vector3 at = t.Position();
    if (const auto hit = engine::physics::Raycast(at + Vector3(0, 60, 0), Vector3(0, -1, 0), 200.0f,
                                                  layers::Bit(layers::k_Ground),
                                                  engine::physics::QueryTriggerInteraction::Ignore))
        t.SetPosition(Vector3(at.x, hit->point.y + offset, at.z));
}
} // namespace

void GroundSnap::Bind(engine::TypeBuilder<GroundSnap>& t) {
    t.Field("offset", &GroundSnap::offset);
}

void GroundSnap::OnCreated() {
    StandOnGround(GetTransform(), offset);
}

void TargetProp::Bind(engine::TypeBuilder<TargetProp>& t) {
    t.Field("style", &TargetProp::style)
        .Field("size", &TargetProp::size)
        .Field("snapToGround", &TargetProp::snapToGround)
        .Field("stand", &TargetProp::stand);
}

// Places the prop, builds its mesh by style and gives it a trigger box if it has no collider.
// Styles other than Barrel get the board.
void TargetProp::OnCreated() {
    engine::GameObject& go = GetGameObject();
    if (snapToGround)
        StandOnGround(GetTransform(), 0.0f);
    MeshPtr mesh = style == PropStyle::Barrel ? BarrelMesh(size) : BoardMesh(size);
    // The crate is added below local zero, so the barrel's foot and its trigger box do not move.
    // With size 1 and stand 2 the crate fills -2 to 0 and the box 0 to 1, so hitting the crate is
    // no hit on the target.
    if (stand > 0.0f) {
        // The crate reaches down from the barrel's foot to the deck it stands on.
        MeshBuilder b;
        b.Append(*mesh);
        b.Append(*Block(Vector3(size * 0.9f, stand, size * 0.9f), k_Wood),
                 At(Vector3(0, -stand, 0), k_NoTurn));
        mesh = b.Build();
    }
    AddRenderer(go, mesh);
    if (!go.GetComponent<engine::Collider>()) {
        auto* box = go.AddComponent<engine::BoxCollider>();
        if (style == PropStyle::Barrel) {
            box->SetSize(Vector3(size * 0.8f, size, size * 0.8f));
            box->SetCenter(Vector3(0, size * 0.5f, 0));
        } else {
            // The box is centred on the discs: for size 1 it spans 0.6 to 2.6 in height and leaves
            // out the lower legs.
            box->SetSize(Vector3(size * 2.0f, size * 2.0f, 0.6f));
            box->SetCenter(Vector3(0, size + 0.6f, 0));
        }
        // As a trigger it reports a fireball through OnTriggerEnter without pushing it away.
        box->SetIsTrigger(true);
    }
}

void BrokenPieces::Bind(engine::TypeBuilder<BrokenPieces>& t) {
    t.Field("style", &BrokenPieces::style)
        .Field("count", &BrokenPieces::count)
        .Field("size", &BrokenPieces::size)
        .Field("speed", &BrokenPieces::speed);
}

void BrokenPieces::OnCreated() {
    const int layer = layers::k_IgnoreRaycast; // pieces never stop a fireball or the crosshair
    for (int i = 0; i < count; ++i) {
        engine::GameObject& piece = GetGameObject().CreateChild("Piece" + std::to_string(i), layer);
        // The golden angle in radians: pieces spread evenly around for whatever count is set.
        const float a = static_cast<float>(i) * 2.39996f;
        // Board pieces scatter around the disc centre at size + 0.6. The others climb from the
        // foot: with size 1 and count 10 the first is at 0.2 and the last at 0.74. The division is
        // only reached when count is above zero.
        const float y = style == PropStyle::Board
                            ? size + 0.6f + std::sin(a * 1.7f) * size * 0.6f
                            : size * (0.2f + 0.6f * static_cast<float>(i) / static_cast<float>(count));
        piece.GetTransform().SetLocalPosition(Vector3(std::cos(a) * size * 0.45f, y, std::sin(a) * 0.1f));
        piece.GetTransform().SetLocalRotation(
            engine::math::AngleAxis(static_cast<float>(i) * 37.0f, Vector3(0.3f, 1, 0.2f)));
        // The mix follows the index: in a barrel pieces 0, 3, 6 are iron, in an egg 0, 4, 8 are
        // speckled, and a board alternates red and white.
        Color c = style == PropStyle::Barrel ? (i % 3 == 0 ? k_Iron : k_Wood)
                  : style == PropStyle::Egg
                      ? (i % 4 == 0 ? k_Speckle : k_Shell)
                      : (i % 2 == 0 ? Color{0.85f, 0.16f, 0.14f, 1} : Color{0.95f, 0.93f, 0.88f, 1});
        const Vector3 dims = style == PropStyle::Barrel ? Vector3(0.12f, size * 0.4f, 0.06f) * 1.0f
                                                        : Vector3(size * 0.45f, size * 0.35f, 0.1f);
        AddRenderer(piece, engine::render::meshes::Box(dims));
        // AddRenderer has to run first, since the renderer is used here without a null check.
        piece.GetComponent<engine::render::MeshRenderer>()->SetSharedMaterial(
            engine::render::SharedMaterialFor(c, Color::k_Black, false));
        // The collider gets the same dimensions as the mesh, so a piece rests on its visible
        // faces.
        piece.AddComponent<engine::BoxCollider>()->SetSize(dims);
        piece.AddComponent<engine::Rigidbody>()->SetMass(0.3f);
    }
}

// Throws the pieces apart once they have all been created. They share one speed and differ in
// direction and spin.
void BrokenPieces::OnFirstFrame() {
    const Vector3 centre = GetTransform().Position() + Vector3(0, size * 0.6f, 0);
    for (engine::Rigidbody* body : GetGameObject().GetComponentsInChildren<engine::Rigidbody>()) {
        Vector3 out = body->GetTransform().Position() - centre;
        // Makes the vertical part at least 0.5, so pieces below the centre fly up as well. An
        // offset of (0.3, -0.4, 0) becomes (0.3, 0.9, 0), which is (0.32, 0.95, 0) after
        // normalising.
        out.y = std::abs(out.y) + 0.5f;
        const float l = glm::length(out);
        body->SetVelocity((l > 1e-4f ? out / l : Vector3(0, 1, 0)) * speed);
        body->SetAngularVelocity(Vector3(engine::math::Random::Range(-6.0f, 6.0f),
                                         engine::math::Random::Range(-6.0f, 6.0f),
                                         engine::math::Random::Range(-6.0f, 6.0f)));
    }
}

// --- Nest and egg ---------------------------------------------------------------------------

void Nest::Bind(engine::TypeBuilder<Nest>& t) {
    t.Field("radius", &Nest::radius);
}

void Nest::OnCreated() {
    MeshBuilder b;
    b.Append(*engine::render::meshes::Cylinder(radius * 0.8f, 0.25f, 14), At(Vector3(0, 0.12f, 0), k_NoTurn),
             k_Straw);
    // Three rings of 14 twigs, widening from 0.9 to 1.06 of the radius and rising by 0.14, form
    // the bowl.
    for (int ring = 0; ring < 3; ++ring)
        for (int i = 0; i < 14; ++i) {
            // Each ring starts half a step later than the one below, about 12.9 degrees, so its
            // twigs cover the gaps underneath.
            const float a = (static_cast<float>(i) + 0.5f * static_cast<float>(ring)) / 14.0f * 6.2831853f;
            const float r = radius * (0.9f + 0.08f * static_cast<float>(ring));
            // A twig is long along X, and the yaw of 90 - a lays it along the rim: at a = 0 it
            // sits on +X and points along Z. The extra 12 degrees per ring and the pitch of -8, 0
            // or 8 make the weave uneven.
            b.Append(*engine::render::meshes::Box(Vector3(radius * 0.55f, 0.12f, 0.12f)),
                     At(Vector3(std::cos(a) * r, 0.15f + 0.14f * static_cast<float>(ring), std::sin(a) * r),
                        engine::math::AngleAxis(-a * 57.29578f + 90.0f + 12.0f * static_cast<float>(ring),
                                                Vector3(0, 1, 0)) *
                            Pitch(8.0f * static_cast<float>(i % 3) - 8.0f)),
                     ring == 1 ? k_DarkWood : k_Wood);
        }
    Bake(GetGameObject().CreateChild("Twigs", GetGameObject().Layer()), b);
}

void EggModel::Bind(engine::TypeBuilder<EggModel>& t) {
    t.Field("height", &EggModel::height);
}

void EggModel::OnCreated() {
    engine::GameObject& go = GetGameObject();
    // The name "Shell" is how OnFrame finds this child again at hatching.
    AddRenderer(GetGameObject().CreateChild("Shell", go.Layer()), EggMesh(height));
    if (!go.GetComponent<engine::Collider>()) {
        auto* sphere = go.AddComponent<engine::SphereCollider>();
        // One sphere stands in for the egg: 0.45 of the height lies between its half-width of
        // 0.375 and its half-height of 0.5.
        sphere->SetRadius(height * 0.45f);
        sphere->SetCenter(Vector3(0, height * 0.5f, 0));
    }
}

// Waits for the Animator flag "Hatch" on the same object, which EggHatch sets when the bar is
// full, so neither class has to know the other. The flag name must match on both sides.
void EggModel::OnFrame() {
    auto* animator = GetComponent<engine::anim::Animator>();
    if (m_hatched || !animator || !animator->GetBool("Hatch"))
        return;
    // The animator flag can stay set, so without this latch a new set of shards would be created
    // each frame.
    m_hatched = true;
    for (size_t i = 0; i < GetTransform().ChildCount(); ++i) {
        engine::GameObject& child = GetTransform().GetChild(i).GetGameObject();
        // Only the shell is hidden; the object stays active, and so can show the shards added as
        // its child below.
        if (child.GetName() == "Shell")
            child.SetActive(false);
    }
    engine::GameObject& shards = GetGameObject().CreateChild("Shards", GetGameObject().Layer());
    auto* pieces = shards.AddComponent<BrokenPieces>();
    (void)pieces;
}

// Has to run before these types are looked up by name. The strings are the names by which data
// refers to the types and styles, so renaming one breaks data that uses it. The PropStyle names
// are set ahead of TargetProp and BrokenPieces, which have fields of that type.
void RegisterPropTypes() {
    engine::EnumNames<PropStyle>::Set(
        "PropStyle", {{"Board", PropStyle::Board}, {"Barrel", PropStyle::Barrel}, {"Egg", PropStyle::Egg}});
    engine::RegisterType<GlowRing, engine::Behaviour>("GlowRing");
    engine::RegisterType<FishBucket, engine::Behaviour>("FishBucket");
    engine::RegisterType<FishModel, engine::Behaviour>("FishModel");
    engine::RegisterType<ThrownFish, engine::Behaviour>("ThrownFish");
    engine::RegisterType<Lever, engine::Behaviour>("Lever");
    engine::RegisterType<GroundSnap, engine::Behaviour>("GroundSnap");
    engine::RegisterType<TargetProp, engine::Behaviour>("TargetProp");
    engine::RegisterType<BrokenPieces, engine::Behaviour>("BrokenPieces");
    engine::RegisterType<Nest, engine::Behaviour>("Nest");
    engine::RegisterType<EggModel, engine::Behaviour>("EggModel");
}

} // namespace game
