/*
 * Checks the small maths helpers used for player movement and the ground probe. The helper tests
 * compare plain results or place bare transforms in a test world. The probe tests stand a
 * character at a known height, call the grounder once, and read back the height or tilt which that
 * call gave the character. The call is damped by the frame time, so the fixture runs one world
 * step before the first probe. The last test reads grounder settings by resource name and from
 * JSON fields.
 */
#include "PlayerTestSupport.h"
#include "engine/physics/Collider.h"
#include "game/player/ASMethods.h"
#include "game/player/Grounder.h"

#include <cmath>

using namespace playertest;
using AS::ASMethods;

// The share of the gap closed is 1 - e^(-rate * time). Zero time keeps the start value, and a huge
// rate makes the exponential vanish, so the result is the target itself. Two half frames multiply
// to e^(-0.125) * e^(-0.125) = e^(-0.25), the same as one whole frame, and 1 - e^(-0.25) is about
// 0.2212.
TEST(MovementHelpers, DampIsFrameRateIndependentAndClamped) {
    EXPECT_FLOAT_EQ(ASMethods::Damp(2.0f, 10.0f, 15.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(ASMethods::Damp(2.0f, 10.0f, 1e6f, 1.0f), 10.0f);
    // Two half steps land where one whole step does.
    const float half =
        ASMethods::Damp(ASMethods::Damp(0.0f, 1.0f, 15.0f, 1.0f / 120.0f), 1.0f, 15.0f, 1.0f / 120.0f);
    EXPECT_NEAR(half, ASMethods::Damp(0.0f, 1.0f, 15.0f, 1.0f / 60.0f), 1e-6f);
    EXPECT_NEAR(ASMethods::Damp(0.0f, 1.0f, 15.0f, 1.0f / 60.0f), 0.2212f, 1e-3f)
        << "about 22 % a frame at 60 fps";
    EXPECT_FLOAT_EQ(ASMethods::Damp(2.0f, 10.0f, -5.0f, 1.0f), 2.0f) << "a negative factor is clamped to 0";
    const Vector3 v = ASMethods::Damp(Vector3(0.0f), Vector3(10.0f, -10.0f, 4.0f), 1e6f, 1.0f);
    EXPECT_EQ(v, Vector3(10.0f, -10.0f, 4.0f));
}

TEST(MovementHelpers, MinMaxClampsAndDrawsInsideItsRange) {
    const MinMax range(2.0f, 5.0f);
    EXPECT_FLOAT_EQ(range.Clamp(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(range.Clamp(9.0f), 5.0f);
    EXPECT_FLOAT_EQ(range.Clamp(3.0f), 3.0f);
    // The draws are random, so they can only be bounded; both ends of the range are accepted.
    for (int i = 0; i < 100; ++i) {
        const float r = range.RandomValue();
        EXPECT_GE(r, 2.0f);
        EXPECT_LE(r, 5.0f);
    }
}

class Helpers : public PlayerWorld {};

TEST_F(Helpers, ClosestKeepsTheFirstOfEquallyNearAndIsNullWhenEmpty) {
    auto at = [this](const char* name, Vector3 p) {
        Transform& t = rt.World().CreateGameObject(name).GetTransform();
        t.SetPosition(p);
        return &t;
    };
    Transform* a = at("a", Vector3(1.0f, 0.0f, 0.0f));
    Transform* b = at("b", Vector3(-1.0f, 0.0f, 0.0f));
    Transform* c = at("c", Vector3(0.0f, 0.0f, 3.0f));
    Transform* from = at("from", Vector3(0.0f));
    // a and b are both 1 unit away and c is 3. A search that also replaced its pick on an equal
    // distance would return b here and a in the next call.
    EXPECT_EQ(ASMethods::GetClosestTranfrom({c, a, b}, from), a);
    EXPECT_EQ(ASMethods::GetClosestTranfrom({c, b, a}, Vector3(0.0f)), b);
    EXPECT_EQ(ASMethods::GetClosestTranfrom(std::vector<Transform*>{}, from), nullptr);
    auto* collider = c->GetGameObject().AddComponent<engine::SphereCollider>();
    // The collider overload answers with the collider's transform, not the collider.
    EXPECT_EQ(ASMethods::GetClosestTranfrom(std::vector<engine::Collider*>{collider}, from), c);
}

TEST_F(Helpers, YawOnlyLookAt) {
    Transform& t = rt.World().CreateGameObject("t").GetTransform();
    // A full look-at would pitch up, with a forward y of 10 / sqrt(125), about 0.89. Without the
    // height the direction is (5, 0, 0), which is +X.
    ASMethods::LookAt(Vector3(5.0f, 10.0f, 0.0f), &t);
    EXPECT_LT(engine::math::Distance(t.Forward(), Vector3(1.0f, 0.0f, 0.0f)), 1e-4f) << "height is ignored";
}

/// The probe on its own, against a flat ground at y = 0, on a character standing at `height`.
class Probe : public PlayerWorld {
protected:
    void SetUp() override {
        MakeGround();
        character = &rt.World().CreateGameObject("Character").GetTransform();
        rt.Step(1, k_Dt); // a frame time for the damping
    }
    // Sets the height afresh on each call, because Grounded moves the character itself. With the
    // default lengths, ground counts from 0.2 above the pivot to 0.1 below it.
    bool Run(const AS::Grounder& g, float height, float d = 0.2f, float o = 0.1f) {
        character->SetPosition(Vector3(0.0f, height, 0.0f));
        return g.Grounded(*character, d, o, game::layers::Bit(game::layers::k_Ground), nullptr);
    }
    Transform* character = nullptr;
};

// A miss counts as the character's own height, so one hit and one miss at 0.06 give (0.06 + 0 +
// 0.06) / 3 = 0.04. The character then covers about 0.2212 of the way in one call: from 0.05 with
// a target of 0.025 it lands near 0.0445. Without any hit the height must stay as it was.
TEST_F(Probe, HeightMovesTowardTheMeanOfItselfAndEveryProbe) {
    const float f = ASMethods::Damp(0.0f, 1.0f, 15.0f, k_Dt);
    struct Case {
        std::vector<Vector3> offsets;
        float height;
        bool grounded;
        float target; // the height the damping approaches
    };
    // A probe 500 units out lies beyond the edge of the ground and misses.
    const Case cases[] = {
        {{}, 0.05f, false, 0.05f},
        {{Vector3(0.0f)}, 0.05f, true, 0.025f},
        {{Vector3(0.0f), Vector3(0.0f, 0.0f, 500.0f)}, 0.06f, true, (0.06f + 0.0f + 0.06f) / 3.0f},
        {{Vector3(0.0f)}, 0.15f, false, 0.15f},   // beyond the reach of 0.1 below the pivot
        {{Vector3(0.0f)}, -0.15f, true, -0.075f}, // ground up to 0.2 above the pivot counts
    };
    for (const Case& c : cases) {
        AS::Grounder g;
        g.GroundCheckOffset = c.offsets;
        EXPECT_EQ(Run(g, c.height), c.grounded) << c.height;
        const float expected = c.grounded ? c.height + (c.target - c.height) * f : c.height;
        EXPECT_NEAR(character->Position().y, expected, 1e-5f) << c.height;
    }
}

// Even a character standing exactly on the ground is not grounded when both lengths are 0.
TEST_F(Probe, NoLengthFindsNothing) {
    AS::Grounder g;
    g.GroundCheckOffset = {Vector3(0.0f)};
    EXPECT_FALSE(Run(g, 0.0f, 0.0f, 0.0f));
}

TEST_F(Probe, RotationTiltsTowardTheHitNormalsEvenWithMisses) {
    // A 20 degree slope about the X axis.
    GameObject& slope = rt.World().CreateGameObject("Slope");
    slope.SetLayer(game::layers::k_Ground);
    slope.GetTransform().SetPositionAndRotation(Vector3(0.0f, 5.0f, 0.0f),
                                                engine::math::Euler(-20.0f, 0.0f, 0.0f));
    slope.AddComponent<engine::BoxCollider>()->SetSize(Vector3(4.0f, 0.1f, 4.0f));
    rt.Step(1, k_Dt);
    AS::Grounder g;
    g.HandleRotation = true;
    // High enough to finish the turn in the single call below.
    g.RotationSpeed = 1e4f;
    g.GroundCheckOffset = {Vector3(0.0f), Vector3(0.0f, 0.0f, 100.0f)}; // the second misses
    ASSERT_TRUE(Run(g, 5.0f, 1.0f, 1.0f));
    const Vector3 normal = slope.GetTransform().Up();
    // The limit allows under 1 degree of error. Averaging the miss in as a straight-up normal
    // would leave the character about 10 degrees off, a dot product near 0.985.
    EXPECT_GT(engine::math::Dot(character->Up(), normal), 0.9999f);
}

TEST_F(Probe, AssetFromAResourceIsSharedAndFieldsMayBeWrittenInPlace) {
    struct NoPaths : engine::LoadContext {
        GameObject* ResolvePath(std::string_view, std::string& error) override {
            error = "none";
            return nullptr;
        }
    } context;
    std::string error;
    AS::GrounderAsset a, b, inline_;
    ASSERT_TRUE(engine::FieldCodec<AS::GrounderAsset>::Read(a, "Grounder", context, error)) << error;
    ASSERT_TRUE(engine::FieldCodec<AS::GrounderAsset>::Read(b, "Grounder", context, error)) << error;
    // Both reads by name must give the same object, so a change made through one handle shows in
    // the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_FALSE(a->GroundCheckOffset.empty());
    ASSERT_TRUE(engine::FieldCodec<AS::GrounderAsset>::Read(
        inline_, nlohmann::json::parse(R"({"PositionSpeed": 4, "GroundCheckOffset": [[0, 0, 1]]})"), context,
        error))
        << error;
    EXPECT_FLOAT_EQ(inline_->PositionSpeed, 4.0f);
    EXPECT_EQ(inline_->GroundCheckOffset, std::vector<Vector3>{Vector3(0.0f, 0.0f, 1.0f)});
    EXPECT_FALSE(engine::FieldCodec<AS::GrounderAsset>::Read(a, "NoSuchGrounder", context, error));
}
