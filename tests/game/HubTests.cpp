#include "GameTestSupport.h"
#include "game/core/PrefKeys.h"
#include "game/core/UpdateOptimizer.h"

using game::GameManager;

namespace {

std::vector<std::string> g_ticks;

/// A per-frame subscriber that can act on others from inside its tick.
class Ticker : public game::TickBehaviour<Ticker> {
public:
    std::string name;
    std::function<void()> during;
    void TickUpdate() {
        g_ticks.push_back(name);
        if (during) {
            auto once = std::move(during);
            during = nullptr;
            once();
        }
    }
};

/// A manager that joins the hub's initialisation list when created.
class Initee : public engine::Behaviour {
public:
    static inline std::vector<std::string> inits;
    void Init() { inits.push_back(GetName()); }

protected:
    void OnCreated() override { game::JoinHubInit(this); }
};

class Hub : public test::GameTest {
protected:
    Ticker* MakeTicker(const std::string& name) {
        auto* t = rt.World().CreateGameObject(name).AddComponent<Ticker>();
        t->name = name;
        return t;
    }
    void SetUp() override {
        g_ticks.clear();
        Initee::inits.clear();
    }
};

} // namespace

TEST_F(Hub, FirstFrameSetsControllerAndInitialisesJoinersOnceInJoinOrder) {
    GameManager& hub = MakeHub();
    for (const char* name : {"m1", "m2", "m3"})
        rt.World().CreateGameObject(name).AddComponent<Initee>();
    EXPECT_FALSE(hub.Controller) << "empty before the first frame";
    rt.Step(3);
    EXPECT_EQ(Initee::inits, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_TRUE(hub.Controller);
    // A manager created after the hub's first frame is never initialised through it.
    engine::GameObject& late = rt.World().CreateGameObject("late");
    late.SetActive(false);
    late.AddComponent<Initee>();
    late.SetActive(true);
    rt.Step(2);
    EXPECT_EQ(Initee::inits.size(), 3u);
}

TEST_F(Hub, TicksFollowTheListAsItStoodWhenTheFrameBegan) {
    MakeHub();
    Ticker* a = MakeTicker("a");
    Ticker* b = MakeTicker("b");
    rt.Step();
    g_ticks.clear();
    Ticker* c = nullptr;
    // a disables b (not yet reached: it still ticks this frame) and enables c (first ticks next frame).
    a->during = [&] {
        b->SetEnabled(false);
        c = MakeTicker("c");
    };
    rt.Step();
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"a", "b"}));
    g_ticks.clear();
    rt.Step();
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"a", "c"}));
    // Enabled and disabled within one frame: the list is as it was.
    b->SetEnabled(true);
    b->SetEnabled(false);
    g_ticks.clear();
    rt.Step();
    EXPECT_EQ(g_ticks, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Hub, SecondHubNeverBecomesInstanceAndSubscribersJoinTheFirst) {
    GameManager& first = MakeHub();
    auto* second = rt.World().CreateGameObject("GameManager2").AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance(), &first);
    MakeTicker("t");
    EXPECT_EQ(first.m_TickUpdate.Size(), 1u);
    EXPECT_TRUE(second->m_TickUpdate.Empty());
}

TEST_F(Hub, InstanceFindsTheNewScenesHubAfterASceneChange) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("ActivitySandbox"));
    engine::Ref<GameManager> before(GameManager::Instance());
    ASSERT_TRUE(before);
    rt->GetSceneManager().LoadScene("ActivitySandbox");
    rt.Step();
    EXPECT_FALSE(before);
    ASSERT_NE(GameManager::Instance(), nullptr);
}

TEST_F(Hub, WrappersSwallowMissingAnalyticsAndAds) {
    GameManager& hub = MakeHub();
    hub.GoogleAnalytic("Some Screen");
    hub.Ads();
    EXPECT_TRUE(log.Contains("Some Screen"));
    EXPECT_TRUE(log.Contains("No Ads"));
}

TEST_F(Hub, AdsWrapperForwardsToTheAdLayer) {
    GameManager& hub = MakeHub();
    // Ads switched off by the store build: the ad layer answers that the request is handled.
    game::Prefs::SetInt(game::PrefKeys::ShowAds, 2);
    hub.Ads();
    EXPECT_FALSE(log.Contains("No Ads"));
}

TEST_F(Hub, ServicesMovePlayerSwitchControlAndSetTimeScale) {
    GameManager& hub = MakeHub();
    rt.Step();
    engine::GameObject& marker = rt.World().CreateGameObject("Marker");
    marker.GetTransform().SetPosition({4, 5, 6});
    marker.GetTransform().SetEulerAngles({0, 90, 0});
    hub.SetPlayerPosition(&marker.GetTransform());
    EXPECT_EQ(hub.Player->Position(), engine::math::Vector3(4, 5, 6));
    EXPECT_LT(engine::math::Angle(hub.Player->Rotation(), marker.GetTransform().Rotation()), 0.01f);
    hub.SetControlls(false);
    EXPECT_FALSE(hub.Controller->CanControl);
    hub.TimeScale(0.25f);
    EXPECT_FLOAT_EQ(rt->GetClock().TimeScale(), 0.25f);
}
