#include "PlayerTestSupport.h"
#include "engine/anim/LookAtIK.h"
#include "engine/physics/Physics.h"
#include "game/player/AnimalController.h"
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

// The dying state settles the fifth child of a second-type animal dragon once past 0.4 of the
// state, and puts it at (0, -0.095, 0) when the state is left; other types are left alone.
TEST_F(Behaviours, DeathSettlesTheFifthChildOfASecondTypeDragonPastFourTenths) {
    struct Case {
        int dragonType;
        bool settles;
    };
    for (const Case& c : {Case{AS::IAnimalController::k_SecondDragonType, true},
                          Case{AS::IAnimalController::k_FirstDragonType, false}}) {
        Animator& a =
            Make(R"({"parameters": [{"name": "Live", "type": "Trigger"}], "layers": [{"name": "Base",
            "states": [{"name": "Die", "clip": "TestFall", "behaviours": [{"type": "Deathbehavior"}]},
                       {"name": "Idle", "clip": "TestIdle"}],
            "transitions": [{"from": "Die", "to": "Idle", "conditions": [{"parameter": "Live", "mode": "If"}],
                             "duration": 0.5}]}]})");
        a.GetGameObject().AddComponent<AS::AnimalController>()->dragonType = c.dragonType;
        std::vector<engine::Transform*> parts;
        for (int i = 0; i < 5; ++i) {
            auto& part = rt.World().CreateGameObject("Part" + std::to_string(i)).GetTransform();
            part.SetParent(&a.GetTransform(), false);
            part.SetLocalPosition({0.0f, 1.0f, 0.0f});
            parts.push_back(&part);
        }
        engine::Transform& settling = a.GetTransform().GetChild(4);
        StepSeconds(0.3f);
        EXPECT_FLOAT_EQ(settling.LocalPosition().y, 1.0f) << "not before 0.4 of the state";
        StepSeconds(0.5f);
        if (c.settles)
            EXPECT_LT(settling.LocalPosition().y, 0.4f) << "moves toward zero at 5 per second";
        else
            EXPECT_FLOAT_EQ(settling.LocalPosition().y, 1.0f) << "type " << c.dragonType;
        EXPECT_FLOAT_EQ(parts[0]->LocalPosition().y, 1.0f) << "only the fifth child moves";
        // The cross-fade is long enough for the next state to be past 0.4 when this one ends.
        a.SetTrigger("Live");
        StepSeconds(0.6f);
        if (c.settles)
            EXPECT_EQ(settling.LocalPosition(), Vector3(0.0f, -0.095f, 0.0f));
        else
            EXPECT_FLOAT_EQ(settling.LocalPosition().y, 1.0f);
        rt.World().Destroy(a.GetGameObject());
        Step(1);
    }
}

// An action zone hands its emotion to the animal controller of a body that enters it and
// clears it when the body leaves; a body without one is ignored.
TEST_F(Behaviours, ActionZoneSetsTheEmotionOnEntryAndClearsItOnExit) {
    GameObject& zone = rt.World().CreateGameObject("Zone");
    auto* box = zone.AddComponent<engine::BoxCollider>();
    box->SetSize({4.0f, 4.0f, 4.0f});
    box->SetIsTrigger(true);
    zone.AddComponent<AS::DActionZone>()->actionEmotions = 3;

    GameObject& dragon = rt.World().CreateGameObject("Dragon");
    dragon.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    auto* body = dragon.AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    GameObject& hull = rt.World().CreateGameObject("Hull");
    hull.GetTransform().SetParent(&dragon.GetTransform(), false);
    hull.AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
    auto* animal = dragon.AddComponent<AS::AnimalController>();
    Step(2);
    EXPECT_EQ(animal->ActionID(), AS::IAnimalController::k_NoAction);

    dragon.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    StepSeconds(0.1f);
    EXPECT_EQ(animal->ActionID(), 3);
    dragon.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    StepSeconds(0.1f);
    EXPECT_EQ(animal->ActionID(), AS::IAnimalController::k_NoAction);
}
