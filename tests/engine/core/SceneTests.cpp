/*
 * Drives scene loading on a test content directory: fields and references read from files, wired
 * events, error messages, single, additive and asynchronous loads, resource clones, preferences
 * and layer names. Tests look at the result through component lookups, the shared journal and
 * captured log lines. LoadSceneNow acts at once, while the other load calls are requests that
 * bring a scene in during rt.Step(), so checks before and after a step see different scenes.
 */
#include "Probes.h"
#include "TestRuntime.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::LoadSceneMode;
using test::Journal;
using test::Probe;
using test::Wired;

namespace {

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        test::RegisterProbes();
        // The journal and s_instance are static and keep what an earlier test in the same process
        // left in them.
        Journal().clear();
        test::Survivor::s_instance.Reset();
    }
    engine::SceneManager& Scenes_() { return rt->GetSceneManager(); }
    test::TestRuntime rt{VELMORA_TEST_CONTENT};
};

// Gives the first probe whose current label matches, or null, which tests use to tell whether a
// scene is loaded.
Probe* ProbeLabelled(const std::string& label) {
    for (Probe* p : engine::FindObjectsOfType<Probe>(true))
        if (p->Label == label)
            return p;
    return nullptr;
}

} // namespace

TEST_F(Scenes, FieldsReferencesAndTransformsComeFromTheFile) {
    engine::io::LogCapture log;
    ASSERT_TRUE(Scenes_().LoadSceneNow("First"));
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u) << (log.Texts().empty() ? "" : log.Texts().front());
    auto* wired = engine::FindObjectOfType<Wired>();
    ASSERT_NE(wired, nullptr);
    EXPECT_EQ(wired->Count, 7);
    EXPECT_FLOAT_EQ(wired->Speed, 2.5f);
    EXPECT_EQ(wired->Title, "hello");
    EXPECT_TRUE(wired->Flag);
    EXPECT_EQ(wired->Offset, engine::math::Vector3(1, 0, -1));
    EXPECT_EQ(wired->Mode, test::Pace::Fast);
    ASSERT_TRUE(wired->Target);
    EXPECT_EQ(wired->Target->GetName(), "A");
    ASSERT_TRUE(wired->TargetProbe);
    EXPECT_EQ(wired->TargetProbe->Label, "b");
    ASSERT_EQ(wired->Rows.size(), 2u);
    EXPECT_EQ(wired->Rows[1].Name, "two");

    engine::GameObject* parent = rt.World().Find("Parent");
    ASSERT_NE(parent, nullptr);
    engine::Transform& a = parent->GetTransform().GetChild(0);
    // Parent at (1,2,3) turned 90 degrees about Y with scale 2: its +Z child offset lands on +X.
    a.SetLocalPosition({0, 0, 1});
    // Scale 2 makes the offset (0,0,2), the turn makes it (2,0,0) and adding (1,2,3) gives
    // (3,2,3). The tolerance absorbs rounding in the rotation.
    const auto p = a.Position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
}

TEST_F(Scenes, WiredEventCallsOperationsWithTheirArgumentsAndKeepsCodeListenersApart) {
    ASSERT_TRUE(Scenes_().LoadSceneNow("First"));
    auto* wired = engine::FindObjectOfType<Wired>();
    int codeCalls = 0;
    wired->OnFire.AddListener([&] { ++codeCalls; });
    wired->Fire();
    EXPECT_EQ(Journal().back(), "off:enabled") << "SetActive(true) on Parent/Off ran last";
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "a:ping"), Journal().end());
    // Add sums its arguments: 5 after the first Fire and 10 after the second, so the wired call
    // passes 5 each time.
    EXPECT_EQ(ProbeLabelled("b")->Sum, 5);
    EXPECT_EQ(codeCalls, 1);
    wired->OnFire.RemoveAllListeners();
    wired->Fire();
    EXPECT_EQ(codeCalls, 1);
    EXPECT_EQ(ProbeLabelled("b")->Sum, 10) << "wired calls survive RemoveAllListeners";
}

TEST_F(Scenes, BrokenFileGivesOneErrorLinePerProblemNamingFileAndObject) {
    engine::io::LogCapture log;
    Scenes_().LoadSceneNow("Broken");
    const auto errors = log.Texts();
    const char* expected[] = {"unknown component type 'NoSuchType'", "unknown field 'NoSuchField' on Wired",
                              "Wired.Count: expected an integer",
                              "Wired.Target: no object at path 'Root/Missing'",
                              "Wired.OnFire: [0]: unknown operation 'Nope' on Wired"};
    // Five messages in total and exactly one hit for each fragment below leave no room for an
    // extra or repeated error, while their order stays free.
    ASSERT_EQ(errors.size(), std::size(expected));
    // A backward search from position 0 can only match at the start, so a result of 0 means the
    // message begins with this prefix.
    for (const std::string& e : errors)
        EXPECT_EQ(e.rfind("content/scenes/Broken.scene.json: Root/Bad: ", 0), 0u) << e;
    for (const char* what : expected)
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(what) != std::string::npos; }),
                  1)
            << what;
    EXPECT_NE(rt.World().Find("Root/Bad"), nullptr) << "the rest of the scene still loads";
}

TEST_F(Scenes, CheckContentReportsEveryBrokenFile) {
    const auto errors = engine::CheckContent(rt.World(), VELMORA_TEST_CONTENT);
    // Five is also the number of problems that loading the broken scene reports; the loop then
    // shows that no other file adds one.
    EXPECT_EQ(errors.size(), 5u);
    for (const auto& e : errors)
        EXPECT_NE(e.find("Broken.scene.json"), std::string::npos) << e;
    EXPECT_EQ(rt.World().FindObjectOfType<Wired>(), nullptr) << "checking leaves nothing behind";
}

TEST_F(Scenes, SingleLoadReplacesAdditiveLoadAdds) {
    ASSERT_TRUE(Scenes_().LoadSceneNow("Second"));
    Scenes_().LoadScene("Extra", LoadSceneMode::Additive);
    EXPECT_EQ(ProbeLabelled("extra"), nullptr) << "a load asked for during a frame waits for the load step";
    rt.Step();
    EXPECT_NE(ProbeLabelled("extra"), nullptr);
    EXPECT_NE(ProbeLabelled("hub2"), nullptr);
    // With no mode given the load replaces what is there, so "hub2" goes while "extra" is loaded
    // anew.
    Scenes_().LoadScene("Extra");
    rt.Step();
    EXPECT_NE(ProbeLabelled("extra"), nullptr);
    EXPECT_EQ(ProbeLabelled("hub2"), nullptr);
}

TEST_F(Scenes, AsyncLoadReportsProgressThenDoneAfterActivation) {
    ASSERT_TRUE(Scenes_().LoadSceneNow("Second"));
    auto op = Scenes_().LoadSceneAsync("First");
    // The request alone activates nothing: the first step ends with the file read, and the second
    // one switches scenes.
    EXPECT_FALSE(op->IsDone());
    EXPECT_LE(op->Progress(), 0.9f);
    EXPECT_EQ(ProbeLabelled("a"), nullptr);
    rt.Step();
    // Read: a whole frame at 0.9 (a loading bar shows full), still the old scene.
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_EQ(ProbeLabelled("a"), nullptr);
    rt.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(ProbeLabelled("a"), nullptr);
    EXPECT_EQ(Scenes_().Visited(), (std::vector<std::string>{"Second", "First"}));
}

TEST_F(Scenes, UnknownSceneIsReportedByTheEngine) {
    engine::io::LogCapture log;
    auto op = Scenes_().LoadSceneAsync("Nowhere");
    // A failed load counts as done without a step, so IsDone alone does not tell success; Failed
    // has to be asked too.
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST_F(Scenes, ResourcesCloneAsNameClone) {
    engine::GameObject* clone = rt->GetResources().Instantiate("Bullet");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Bullet(Clone)");
    EXPECT_EQ(clone->GetTransform().GetChild(0).GetGameObject().GetName(), "Tip");
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "tip:created"), Journal().end());
    engine::io::LogCapture log;
    EXPECT_EQ(rt->GetResources().Instantiate("Nope"), nullptr);
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST_F(Scenes, PreferencesChangedInAFrameAreWrittenAtItsEnd) {
    auto& prefs = rt->GetPreferences();
    prefs.SetInt("Activity", 3);
    rt.Step();
    EXPECT_TRUE(std::filesystem::exists(rt.DataDir() / "prefs.json"));
    // Taken after the first write, so setting the same 3 again must leave this count as it is.
    const auto writes = prefs.WriteCount();
    prefs.SetInt("Activity", 3);
    rt.Step();
    EXPECT_EQ(prefs.WriteCount(), writes) << "an unchanged value costs nothing";
}

TEST_F(Scenes, LayersAndTagsAreWrittenByTheirNames) {
    struct Case {
        const char* object;
        int layer;
        const char* tag;
        // Given without the "F: " prefix; null means that no error is expected.
        const char* error;
    };
    // Layers are accepted by name only: "Water" becomes layer 4, but the number 4 is refused. A
    // refused value leaves layer 0 or tag "Untagged", and the object is still built.
    const Case cases[] = {
        {R"({"name": "W", "layer": "Water", "tag": "MainCamera"})", 4, "MainCamera", nullptr},
        {R"({"name": "W", "layer": 4})", 0, "Untagged", "W: \"layer\" must be a layer name"},
        {R"({"name": "W", "layer": "Lava"})", 0, "Untagged", "W: no layer is called 'Lava'"},
        {R"({"name": "W", "tag": "Nobody"})", 0, "Untagged", "W: no tag is called 'Nobody'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        engine::Scene& scene = rt.World().CreateScene("(test)");
        engine::GameObject* go =
            engine::SceneLoader::BuildObject(rt.World(), scene, nlohmann::json::parse(c.object), "F", errors);
        ASSERT_NE(go, nullptr) << c.object;
        EXPECT_EQ(go->Layer(), c.layer) << c.object;
        EXPECT_EQ(go->Tag(), c.tag) << c.object;
        // The null test also keeps a null pointer from being added to a std::string, which is
        // undefined.
        EXPECT_EQ(errors, c.error ? std::vector<std::string>{std::string("F: ") + c.error}
                                  : std::vector<std::string>{})
            << c.object;
        // Each case builds its own "W", so its scene goes before the next case starts.
        rt.World().UnloadScene(scene);
    }
}
