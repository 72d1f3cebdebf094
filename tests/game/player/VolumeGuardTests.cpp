/*
 * Checks that a body leaving its allowed trigger volumes is pulled back in. Each test builds box
 * volumes, adds the guard component to a moving body, steps the world and watches both the guard's
 * outsideVolume flag and the body's position. Two tests use a ball without gravity, whose
 * undisturbed path is easy to work out; the last flies the full player dragon.
 */
#include "PlayerTestSupport.h"
#include "game/player/ForceToAcessibleVolume.h"

#include <algorithm>

using namespace playertest;

namespace {

class Guard : public PlayerWorld {
protected:
    // A trigger, so bodies pass through its faces instead of colliding with them. Its layer must
    // be the one the guard is given.
    GameObject& Volume(const Vector3& center, const Vector3& size) {
        GameObject& go = rt.World().CreateGameObject("Volume");
        go.SetLayer(game::layers::k_AccessibleVolume);
        go.GetTransform().SetPosition(center);
        auto* box = go.AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(true);
        return go;
    }
    /// A ball without gravity starting at the origin with `velocity`, guarded.
    ForceToAcessibleVolume& Ball(const Vector3& velocity, float maxForce, float exponent) {
        GameObject& go = rt.World().CreateGameObject("Ball");
        go.AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
        auto* rb = go.AddComponent<engine::Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetVelocity(velocity);
        auto* guard = go.AddComponent<ForceToAcessibleVolume>();
        guard->maxForce = maxForce;
        guard->distanceExponent = exponent;
        // The plain layer number, as passed to SetLayer, not a Bit mask.
        guard->accesibleVolumeLayer = game::layers::k_AccessibleVolume;
        return *guard;
    }
};

} // namespace

// The face lies at x = 5, which the ball's centre passes after about 1.25 s at 4 units a second.
// The loop covers 600 / 60 = 10 s, so an unpulled ball ends near x = 40, well past the 30 checked
// below.
TEST_F(Guard, LeavingTheVolumePullsTheBodyBackInside) {
    struct Case {
        float maxForce, exponent;
        bool comesBack;
    };
    for (const Case c : {Case{20.0f, 1.0f, true}, Case{20.0f, 2.0f, true}, Case{0.0f, 1.0f, false}}) {
        GameObject& volume = Volume(Vector3(0.0f), Vector3(10.0f));
        ForceToAcessibleVolume& guard = Ball(Vector3(4.0f, 0.0f, 0.0f), c.maxForce, c.exponent);
        bool wasOutside = false;
        float furthest = 0.0f;
        for (int i = 0; i < 600; ++i) {
            Step(1);
            // Latched, because the flag clears again once the ball is back.
            wasOutside = wasOutside || guard.outsideVolume;
            furthest = std::max(furthest, guard.GetTransform().Position().x);
        }
        EXPECT_TRUE(wasOutside) << c.maxForce;
        if (c.comesBack) {
            EXPECT_LT(furthest, 10.0f) << "held near the boundary";
            EXPECT_FALSE(guard.outsideVolume) << c.exponent;
            EXPECT_LT(guard.GetTransform().Position().x, 5.5f);
        } else {
            EXPECT_GT(guard.GetTransform().Position().x, 30.0f) << "a cap of 0 never pulls";
        }
        // The next case needs the origin empty and no second volume.
        engine::DestroyImmediate(guard.GetGameObject());
        engine::DestroyImmediate(volume);
    }
}

// The boxes span x = -5 to 5 and 3 to 13. In 2 s the ball travels 8 units, out of the first but
// still inside the second. The large force cap makes a wrong pull show up clearly in the speed.
TEST_F(Guard, OverlappingVolumesActAsOneSpace) {
    Volume(Vector3(0.0f), Vector3(10.0f));
    Volume(Vector3(8.0f, 0.0f, 0.0f), Vector3(10.0f));
    ForceToAcessibleVolume& guard = Ball(Vector3(4.0f, 0.0f, 0.0f), 1000.0f, 2.0f);
    auto* rb = guard.GetComponent<engine::Rigidbody>();
    StepSeconds(2.0f); // from the first volume into the second and on toward its far side
    EXPECT_NEAR(rb->Velocity().x, 4.0f, 0.05f) << "no pull while still inside the other volume";
    EXPECT_FALSE(guard.outsideVolume);
}

TEST_F(Guard, FlyingDragonIsBroughtBackIntoThePlayableSpace) {
    MakeWorld();
    Volume(Vector3(0.0f, 5.0f, 0.0f), Vector3(20.0f, 10.0f, 20.0f));
    // The flight step rewrites the velocity every frame, so the pull has to be strong for the
    // body's mass to move it back.
    body->SetMass(0.05f);
    auto* guard = dragon->AddComponent<ForceToAcessibleVolume>();
    guard->maxForce = 100.0f;
    guard->distanceExponent = 1.0f;
    guard->accesibleVolumeLayer = game::layers::k_AccessibleVolume;
    Step(1);
    Press("E");
    Stick(0.0f, 1.0f);
    for (int i = 0; i < 300 && !guard->outsideVolume; ++i)
        Step(1);
    ASSERT_TRUE(guard->outsideVolume);
    // Held forward, the stick would keep driving the dragon outward against the pull.
    Stick(0.0f, 0.0f);
    StepSeconds(3.0f);
    EXPECT_FALSE(guard->outsideVolume);
    // The far face is at z = 10, so half a unit of overshoot is allowed.
    EXPECT_LT(Position().z, 10.5f);
}
