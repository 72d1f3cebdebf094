/*
 * Drives a whole test runtime frame by frame and checks when components are created, enabled,
 * stepped and destroyed, how references and lookups behave across scene loads, and what events
 * from the device do. Probe components write lines of the form "label:event" into a shared
 * journal, and most order checks compare that journal with an expected list. Because the journal
 * and the survivor instance outlive a test, Lifecycle resets both in SetUp. AppLifecycle instead
 * injects one event per frame and reads the log, the preferences file and the audio state.
 */
#include "Probes.h"
#include "TestRuntime.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using engine::GameObject;
using test::Journal;
using test::Probe;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        test::RegisterProbes();
        // Runs after `rt` is built, so it clears lines left by an earlier test as well as those
        // from the start of this runtime.
        Journal().clear();
        test::Survivor::s_instance.Reset();
    }
    test::TestRuntime rt{VELMORA_TEST_CONTENT};

    // On an active object the created and enabled lines are written inside AddComponent, before
    // the label is set. On an inactive one they wait, and so carry the label.
    Probe* AddProbe(GameObject& go, const std::string& label) {
        auto* p = go.AddComponent<Probe>();
        p->Label = label;
        return p;
    }
};

std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the line. Passing the colon too, as in
    // "off:", keeps out longer labels that begin the same way.
    for (const auto& line : Journal())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

TEST_F(Lifecycle, ComponentGoesThroughEveryCallInOrder) {
    GameObject& go = rt.World().CreateGameObject("Go");
    // The label is set after creation, so the created/enabled lines carry the default label.
    auto* p = go.AddComponent<Probe>();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"probe:created", "probe:enabled"}));
    p->Label = "p";
    rt.Step(2, 0.02f);
    // The step after this must add no frame line. The later Destroy writes only "destroyed", since
    // the component was already disabled.
    p->SetEnabled(false);
    rt.Step();
    engine::Destroy(go);
    rt.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"probe:created", "probe:enabled", "p:first", "p:frame",
                                                   "p:frame", "p:disabled", "p:destroyed"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedOnlyWhenFirstActivated) {
    GameObject& go = rt.World().CreateGameObject("Go");
    go.SetActive(false);
    auto* p = AddProbe(go, "late");
    rt.Step(3);
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(p->IsCreated());
    go.SetActive(true);
    // Both lines are there before the next step, so they come from SetActive itself.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"late:created", "late:enabled"}));
    rt.Step();
    EXPECT_EQ(Journal().back(), "late:frame");
    // Entries 0 and 1 are created and enabled, so the first-frame call comes next and the frame
    // call after it.
    EXPECT_EQ(Journal()[2], "late:first");
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(Only("late:created").size(), 1u) << "created runs once per component";
}

TEST_F(Lifecycle, SceneObjectsAreAllCreatedBeforeAnyFirstFrame) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("First"));
    rt.Step();
    // firstFirst starts above every index so that min picks the earliest match, while lastCreated
    // keeps the latest. Comparing the two covers all objects of the scene at once.
    size_t lastCreated = 0, firstFirst = Journal().size();
    for (size_t i = 0; i < Journal().size(); ++i) {
        if (Journal()[i].ends_with(":created"))
            lastCreated = i;
        if (Journal()[i].ends_with(":first"))
            firstFirst = std::min(firstFirst, i);
    }
    EXPECT_LT(lastCreated, firstFirst);
    EXPECT_TRUE(Only("off:").empty()) << "an object that starts inactive is not created";
}

TEST_F(Lifecycle, ActivatingParentEnablesActiveChildrenInOrder) {
    GameObject& parent = rt.World().CreateGameObject("Parent");
    // Turned off before the children join, so none of their probes is created in the loop; c2 is
    // then switched off on its own account and stays off when the parent comes back.
    parent.SetActive(false);
    for (const char* name : {"c1", "c2", "c3"}) {
        GameObject& child = rt.World().CreateGameObject(name);
        child.GetTransform().SetParent(&parent.GetTransform());
        AddProbe(child, name);
        if (std::string(name) == "c2")
            child.SetActive(false);
    }
    parent.SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c1:created", "c1:enabled", "c3:created", "c3:enabled"}));
    Journal().clear();
    parent.SetActive(false);
    // Disabling runs in the same order as enabling, and c2, which was never enabled, gets no call.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c1:disabled", "c3:disabled"}));
}

TEST_F(Lifecycle, ComponentCreatedDuringAFrameGetsFirstFrameBeforeItsFirstFrameCall) {
    // A probe whose frame call spawns another probe.
    struct Spawner : engine::Behaviour {
        // Limits the spawner to one object, so the lines below belong to a single probe.
        bool spawned = false;
        void OnFrame() override {
            if (spawned)
                return;
            spawned = true;
            GameObject& go = engine::World::Current().CreateGameObject("Spawned");
            go.AddComponent<Probe>()->Label = "spawned";
        }
    };
    rt.World().CreateGameObject("S").AddComponent<Spawner>();
    rt.Step();
    EXPECT_TRUE(Only("spawned:frame").empty()) << "no frame call in the frame it was created";
    rt.Step();
    // Holds only the first-frame and frame lines: created and enabled were written under the
    // default label, before this one was set.
    const auto lines = Only("spawned:");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "spawned:first");
    EXPECT_EQ(lines.back(), "spawned:frame");
}

TEST_F(Lifecycle, PhysicsStepsFollowScaledTimeAndStopAtTimeScaleZero) {
    auto* p = AddProbe(rt.World().CreateGameObject("P"), "p");
    // Gets the first frame over with, so that the counts below start from a running state.
    rt.Step(1); // first frame
    const int before = p->Steps;
    rt.Step(50, 0.02f);
    // 50 frames of 0.02 s are one second and give 50 steps, so one step stands for 0.02 s of
    // scaled time.
    EXPECT_EQ(p->Steps - before, 50);
    rt->GetClock().SetTimeScale(0.0f);
    rt.Step(50, 0.02f);
    EXPECT_EQ(p->Steps - before, 50);
    rt->GetClock().SetTimeScale(0.5f);
    rt.Step(50, 0.02f);
    // At half speed each frame adds 0.01 s, so 50 frames make 0.5 s and 25 steps: 50 + 25 = 75.
    EXPECT_EQ(p->Steps - before, 75);
}

TEST_F(Lifecycle, DestroyReadsEmptyAtEndOfFrameAndImmediateAtOnce) {
    GameObject& a = rt.World().CreateGameObject("A");
    GameObject& b = rt.World().CreateGameObject("B");
    engine::Ref<GameObject> refA(&a), refB(&b);
    engine::Ref<Probe> probeA(AddProbe(a, "a"));
    engine::Destroy(a);
    EXPECT_TRUE(refA) << "still there until the end of the frame";
    // B carries no probe, so null means that A's is already left out although the object still
    // exists.
    EXPECT_EQ(rt.World().FindObjectOfType<Probe>(), nullptr) << "but no longer found";
    rt.Step();
    EXPECT_FALSE(refA);
    // A reference to a component empties together with the object that carries it.
    EXPECT_FALSE(probeA);
    engine::DestroyImmediate(b);
    EXPECT_FALSE(refB);
}

TEST_F(Lifecycle, SurvivorKeepsItsRefsAcrossLoadsAndLookupsFindTheNewScene) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("First"));
    rt.Step();
    engine::Ref<test::Survivor> keeper = test::Survivor::s_instance;
    ASSERT_TRUE(keeper);
    Probe* hub = rt.World().FindObjectOfType<Probe>();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->Label, "hub");
    // A Ref and not the bare pointer, because it is tested after the load has destroyed the hub.
    engine::Ref<Probe> oldHub(hub);

    rt->GetSceneManager().LoadScene("Second");
    rt.Step(2);
    EXPECT_TRUE(keeper) << "the first survivor lives on";
    EXPECT_EQ(rt.World().FindObjectsOfType<test::Survivor>().size(), 1u) << "the second copy removed itself";
    EXPECT_FALSE(oldHub);
    ASSERT_NE(rt.World().FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(rt.World().FindObjectOfType<Probe>()->Label, "hub2");
}

TEST_F(Lifecycle, FindSkipsScenesStillLoadingAndTemplates) {
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Second"));
    auto op = rt->GetSceneManager().LoadSceneAsync("Extra", engine::LoadSceneMode::Additive);
    // No frame has run since the load was requested, so nothing from "Extra" may be listed yet.
    for (auto* p : rt.World().FindObjectsOfType<Probe>())
        EXPECT_NE(p->Label, "extra");
    rt.Step(2); // read, then activate
    EXPECT_TRUE(op->IsDone());
    bool sawExtra = false;
    for (auto* p : rt.World().FindObjectsOfType<Probe>())
        sawExtra |= p->Label == "extra";
    EXPECT_TRUE(sawExtra);
}

TEST_F(Lifecycle, CreateChildMakesALiveChildAtRestOnTheParentsLayerAndScene) {
    engine::Scene& other = rt.World().CreateScene("Other");
    GameObject& parent = rt.World().CreateGameObject("Parent", &other);
    parent.SetLayer(9);
    // Place and scale differ from the defaults, so a child that copied them, or made up for them,
    // would fail the checks below.
    parent.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    parent.GetTransform().SetLocalScale(engine::math::Vector3(2.0f));
    GameObject& first = parent.CreateChild("First");
    GameObject& second = parent.CreateChild("Second", 4);

    EXPECT_EQ(first.GetName(), "First");
    EXPECT_EQ(first.GetTransform().Parent(), &parent.GetTransform());
    ASSERT_EQ(parent.GetTransform().ChildCount(), 2u);
    EXPECT_EQ(&parent.GetTransform().GetChild(1), &second.GetTransform()); // made last, listed last
    EXPECT_EQ(first.Layer(), 9);
    EXPECT_EQ(second.Layer(), 4);
    EXPECT_EQ(first.GetScene(), &other);
    // The children must not stay listed as roots of the scene beside their parent.
    EXPECT_EQ(other.Roots(), std::vector<GameObject*>{&parent});
    // At rest in the parent, not where a root would have been: the parent's place is its own.
    EXPECT_EQ(first.GetTransform().LocalPosition(), engine::math::Vector3(0.0f));
    EXPECT_EQ(first.GetTransform().LocalScale(), engine::math::Vector3(1.0f));
    // The child's own offset is zero, so its world position is the parent's, whatever the scale.
    EXPECT_EQ(first.GetTransform().Position(), engine::math::Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(Lifecycle, CreateChildUnderAnInactiveParentWaitsForItsActivation) {
    GameObject& parent = rt.World().CreateGameObject("Parent");
    parent.SetActive(false);
    GameObject& child = parent.CreateChild("Child");
    AddProbe(child, "child");
    // The child's own switch is on; only the parent holds it back. That is why activating the
    // parent is enough to create the probe.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(Only("child:").empty());
    parent.SetActive(true);
    EXPECT_EQ(Only("child:"), (std::vector<std::string>{"child:created", "child:enabled"}));
}

namespace {

// What a phone tells the app reaches the game's code and the disk within the frame it comes in:
// the app may be suspended or ended before another frame runs.
class AppLifecycle : public ::testing::Test {
protected:
    // The hook and the pause are static and would carry over into later tests. The hook also
    // captures the fixture, so it has to go before the members are destroyed, and a destructor's
    // body runs before that.
    ~AppLifecycle() override {
        engine::Runtime::SetAppEventHook(nullptr);
        engine::audio::AudioSystem::SetPaused(false);
    }
    // Opens the file anew on each call, so it shows what has been written and not what the runtime
    // holds in memory. A missing file reads as empty text.
    std::string PrefsOnDisk() const {
        std::ifstream in(rt.DataDir() / "prefs.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    /// One frame with `event` arriving among its device events.
    void Frame(engine::input::AppEvent event) {
        // The source is set for one step only; left in place, it would send the event again in
        // every later frame.
        rt->SetEventSource([event](engine::input::Input& input) { input.InjectAppEvent(event); });
        rt.Step();
        rt->SetEventSource(nullptr);
    }

    // Declared before `rt`, so it is built first and destroyed last and can catch what the runtime
    // logs from start to end.
    engine::io::LogCapture log;
    test::TestRuntime rt{VELMORA_TEST_CONTENT};
    std::vector<engine::input::AppEvent> hooked;
};

TEST_F(AppLifecycle, BackgroundWritesWhatTheFrameChangedThenSaysSo) {
    using engine::input::AppEvent;
    engine::Runtime::SetAppEventHook([this](AppEvent event) {
        hooked.push_back(event);
        // The game's part sees its own frame's changes and may make more.
        rt->GetPreferences().SetInt("SavedByTheGame", 1);
    });
    rt.Step();
    rt->GetPreferences().SetInt("ChangedThisFrame", 7);
    Frame(AppEvent::Background);
    EXPECT_EQ(hooked, std::vector<AppEvent>{AppEvent::Background});
    // Both values must be on disk after one frame. The second is set inside the hook, so the hook
    // has to run before the preferences are written.
    EXPECT_NE(PrefsOnDisk().find("\"ChangedThisFrame\": 7"), std::string::npos);
    EXPECT_NE(PrefsOnDisk().find("\"SavedByTheGame\": 1"), std::string::npos);
    EXPECT_TRUE(engine::audio::AudioSystem::Paused()) << "every sound and the music held";
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_EQ(
        log.Texts().back(),
        "App: in the background, sounds held, 0 notification(s) scheduled; preferences and save written");

    Frame(AppEvent::Foreground);
    EXPECT_FALSE(engine::audio::AudioSystem::Paused());
    EXPECT_EQ(log.Texts().back(), "App: back in the foreground");
    EXPECT_FALSE(rt->QuitRequested());

    int graphicsReleased = 0;
    // The text returned here becomes the end of the low-memory log line checked below.
    rt->SetGraphicsRelease([&] {
        ++graphicsReleased;
        return std::string("7 GPU mesh(es)");
    });
    Frame(AppEvent::LowMemory);
    EXPECT_EQ(hooked.back(), AppEvent::LowMemory);
    EXPECT_EQ(graphicsReleased, 1) << "the display frees its GPU copies once";
    // The number of sounds dropped depends on what is cached, so only the start and the end of the
    // line are compared.
    EXPECT_EQ(log.Texts().back().rfind("App: low memory; dropped ", 0), 0u) << log.Texts().back();
    EXPECT_TRUE(log.Texts().back().ends_with(" sound(s), 7 GPU mesh(es)")) << log.Texts().back();
    EXPECT_FALSE(rt->QuitRequested());

    Frame(AppEvent::Terminating);
    EXPECT_EQ(hooked.back(), AppEvent::Terminating);
    // Of the four events only this one asks the runtime to quit; the checks above show that the
    // others leave it running.
    EXPECT_TRUE(rt->QuitRequested());
    EXPECT_EQ(log.Texts().back(), "App: terminating; preferences and save written");
}

} // namespace
