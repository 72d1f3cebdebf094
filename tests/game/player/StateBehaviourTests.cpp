#include "PlayerTestSupport.h"
#include "engine/anim/LookAtIK.h"
#include "game/player/IKHandlers.h"
#include "game/player/StateBehaviours.h"

using namespace playertest;

namespace {

/// Stands in for the fire ability: counts its FireAttack calls.
class FireCounter : public engine::Behaviour {
public:
    int fired = 0;
    void FireAttack() { ++fired; }
    static void Bind(engine::TypeBuilder<FireCounter>& t) {
        t.Operation("FireAttack", &FireCounter::FireAttack);
    }
};

/// Takes the root motion so that the animator makes its state-move calls.
class RootTaker : public engine::Behaviour, public engine::anim::RootMotionReceiver {};

class Behaviours : public PlayerWorld {
protected:
    Behaviours() { engine::RegisterType<FireCounter, engine::Behaviour>("FireCounter"); }

    Animator& Make(const std::string& json) {
        auto c = ControllerFromJson(json, "Behaviours");
        GameObject& go = rt.World().CreateGameObject("Actor");
        GameObject& model = rt.World().CreateGameObject("Model");
        model.GetTransform().SetParent(&go.GetTransform(), false);
        rt.World().CreateGameObject("Body").GetTransform().SetParent(&model.GetTransform(), false);
        auto* a = go.AddComponent<Animator>();
        a->SetController(c);
        return *a;
    }
};

} // namespace

TEST_F(Behaviours, AddForcePushesAlongTheBodysAxesOnlyInsideItsWindow) {
    // TestFall lasts 1 s; the push covers normalised times strictly between 0.25 and 0.5.
    Animator& a = Make(R"({"parameters": [], "layers": [{"name": "Base", "states": [
        {"name": "Push", "clip": "TestFall", "behaviours": [{"type": "m_AddForce", "fields":
          {"Range": {"min": 0.25, "max": 0.5}, "m_ForceMode": "Acceleration", "Direction": [0, 0, 10]}}]}]}]})");
    a.GetGameObject().AddComponent<RootTaker>();
    a.GetTransform().SetRotation(engine::math::Euler(0.0f, 90.0f, 0.0f));
    auto* rb = a.GetGameObject().AddComponent<engine::Rigidbody>();
    rb->SetUseGravity(false);
    StepSeconds(0.2f);
    EXPECT_NEAR(engine::math::Magnitude(rb->Velocity()), 0.0f, 1e-4f) << "before the window";
    StepSeconds(0.6f);
    const Vector3 v = rb->Velocity();
    // 10 units/s^2 along the body's forward (world +X) for a quarter of a second.
    EXPECT_NEAR(v.x, 2.5f, 0.25f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    StepSeconds(0.15f);
    EXPECT_NEAR(rb->Velocity().x, v.x, 1e-4f) << "after the window";
}

TEST_F(Behaviours, AttackStateFiresTheFireAbilityOnEntry) {
    Animator& a = Make(R"({"parameters": [{"name": "Attack", "type": "Trigger"}], "layers": [{"name": "Base",
        "states": [{"name": "Idle", "clip": "TestIdle"},
                   {"name": "Attack1", "clip": "TestLand", "behaviours": [{"type": "AttackBehavior"}]}],
        "transitions": [{"from": "Idle", "to": "Attack1", "conditions": [{"parameter": "Attack", "mode": "If"}],
                         "duration": 0}, {"from": "Attack1", "to": "Idle", "hasExitTime": true, "exitTime": 1,
                         "duration": 0}]}]})");
    auto* fire = a.GetGameObject().AddComponent<FireCounter>();
    Step(5);
    EXPECT_EQ(fire->fired, 0);
    a.SetTrigger("Attack");
    StepSeconds(0.2f);
    EXPECT_EQ(fire->fired, 1);
    a.SetTrigger("Attack");
    StepSeconds(0.5f);
    EXPECT_EQ(fire->fired, 2);
}

TEST_F(Behaviours, LookAtWeightFadesAtTwoPerSecondAndDropsWhileMoving) {
    MakeWorld();
    auto* lik = dragon->AddComponent<engine::anim::LookAtIK>();
    auto* handler = dragon->AddComponent<AS::LookAtIKHandler>();
    handler->camera = camera;
    Step(1);
    // The camera stands behind the dragon: 180 degrees from its forward, beyond half the view angle.
    StepSeconds(0.25f);
    EXPECT_NEAR(lik->weight, 0.5f, 0.05f);
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(lik->weight, 1.0f);
    Press("Run");
    Stick(0.0f, 1.0f);
    StepSeconds(0.5f);
    EXPECT_LT(lik->weight, 0.2f) << "the player moves faster than 1 unit a second";
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(lik->weight, 0.0f);
}
