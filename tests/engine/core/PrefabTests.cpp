/*
 * Checks how prefab instances expand into objects, and which error lines come out when one cannot
 * be built. The fixture tests start a runtime on a content folder, load a scene, check that
 * content or instantiate a resource, and then look objects up by path to read their Probe labels.
 * The limit tests need no runtime: they write a chain of prefabs to a temporary folder and run
 * engine::Prefabs on a JSON value, which grows in place while problems are appended to a list of
 * errors.
 */
#include "Probes.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "engine/scene/Prefabs.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using test::Probe;

namespace {

class Prefabs : public ::testing::Test {
protected:
    void SetUp() override { test::RegisterProbes(); }
    // The part before the first slash names an object in the world, the rest is a path below it:
    // "Left/Inner" finds Left, then Inner under its transform. Null if either step fails.
    engine::GameObject* At(const std::string& path) {
        const size_t slash = path.find('/');
        engine::GameObject* root = rt.World().Find(path.substr(0, slash));
        if (!root || slash == std::string::npos)
            return root;
        engine::Transform* t = root->GetTransform().Find(path.substr(slash + 1));
        return t ? &t->GetGameObject() : nullptr;
    }
    Probe* ProbeAt(const std::string& path) {
        engine::GameObject* go = At(path);
        return go ? go->GetComponent<Probe>() : nullptr;
    }
    test::TestRuntime rt{VELMORA_PREFAB_CONTENT};
};

} // namespace

TEST_F(Prefabs, InstanceCopiesTheTreeWithItsNameTransformAndOverrides) {
    engine::io::LogCapture log;
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Staged"));
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u) << (log.Texts().empty() ? "" : log.Texts().front());

    engine::GameObject* left = rt.World().Find("Left");
    ASSERT_NE(left, nullptr);
    // The position comes from the instance and the scale from the prefab, so placing an instance
    // must not reset the rest of the prefab's transform.
    EXPECT_EQ(left->GetTransform().LocalPosition(), engine::math::Vector3(1, 0, 0))
        << "the instance's position";
    EXPECT_EQ(left->GetTransform().LocalScale(), engine::math::Vector3(2, 2, 2)) << "the prefab's scale";
    ASSERT_NE(ProbeAt("Left/Lid"), nullptr);
    EXPECT_EQ(ProbeAt("Left/Lid")->Label, "left lid");
    ASSERT_NE(ProbeAt("Left/Inner"), nullptr) << "a nested prefab takes its instance's name";
    EXPECT_EQ(ProbeAt("Left/Inner")->Label, "left bolt") << "an override reaches into a nested prefab";
    EXPECT_FALSE(At("Left/Inner")->ActiveSelf());

    EXPECT_EQ(ProbeAt("Right")->Label, "crate");
    EXPECT_EQ(ProbeAt("Right/Lid")->Label, "lid") << "overrides stay with their instance";
    EXPECT_EQ(ProbeAt("Right/Inner")->Label, "bolt");
    EXPECT_EQ(rt.World().Find("Right")->GetTransform().LocalPosition(), engine::math::Vector3(0, 5, 0));

    auto* wired = engine::FindObjectOfType<test::Wired>();
    ASSERT_NE(wired, nullptr);
    // Pointers are compared, so a reference has to lead to the very object of that instance and
    // not to its like-named twin in the other one.
    EXPECT_EQ(wired->Target.Get(), At("Left/Inner")) << "references resolve into instances";
    EXPECT_EQ(wired->TargetProbe.Get(), ProbeAt("Right/Lid"));
}

TEST_F(Prefabs, BrokenInstancesAreReportedWithFileLineAndPathAndTheRestLoads) {
    engine::io::LogCapture log;
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Broken"));
    const std::vector<std::string> expected = {
        "prefab-content/prefabs/Twist.prefab.json:4: Twist/Loop: prefab cycle: Loop -> Twist -> Loop",
        "prefab-content/scenes/Broken.scene.json:4: Gone: no prefab 'Missing' "
        "(prefab-content/prefabs/Missing.prefab.json)",
        "prefab-content/scenes/Broken.scene.json:10: Crate/Lid: unknown field 'Nope' on Probe",
        "prefab-content/scenes/Broken.scene.json:11: Crate/Lid: no component Wired on the object",
        "prefab-content/scenes/Broken.scene.json:8: Crate/Lid/Nowhere: no object 'Lid/Nowhere' in prefab "
        "Crate",
    };
    EXPECT_EQ(log.Texts(), expected);
    // The cycle is cut at the second Loop, so the objects above the cut still exist.
    EXPECT_NE(At("Loop/Twist"), nullptr);
    EXPECT_NE(rt.World().Find("Gone"), nullptr) << "an instance that cannot be built stays an empty object";
    EXPECT_EQ(ProbeAt("Crate/Lid")->Label, "lid");
    EXPECT_EQ(ProbeAt("Fine")->Label, "fine");
}

TEST_F(Prefabs, ContentCheckReportsEachPrefabProblemOnce) {
    const auto errors = engine::CheckContent(rt.World(), VELMORA_PREFAB_CONTENT);
    ASSERT_EQ(errors.size(), 6u);
    // The cycle gives two different lines, one for each prefab it is entered from. The one entered
    // at Loop must not repeat, although the Broken scene runs into it as well.
    EXPECT_EQ(
        std::count(
            errors.begin(), errors.end(),
            "prefab-content/prefabs/Twist.prefab.json:4: Twist/Loop: prefab cycle: Loop -> Twist -> Loop"),
        1);
    EXPECT_EQ(errors.back(),
              "prefab-content/prefabs/Loop.prefab.json:3: Loop/Twist: prefab cycle: Twist -> Loop -> Twist");
}

TEST(LineOf, FindsTheLineOfKeysAndIndicesAndZeroForNoValue) {
    const std::string text = "{\n \"a\": [1,\n  {\"b\\\"c\": \"x]\\n}\",\n   \"d\": {}}],\n \"e\": 2\n}\n";
    EXPECT_EQ(engine::LineOf(text, {}), 1);
    EXPECT_EQ(engine::LineOf(text, {"a", "1"}), 3);
    EXPECT_EQ(engine::LineOf(text, {"a", "1", "d"}), 4)
        << "a string with brackets and escapes is skipped whole";
    EXPECT_EQ(engine::LineOf(text, {"e"}), 5);
    EXPECT_EQ(engine::LineOf(text, {"a", "2"}), 0);
    EXPECT_EQ(engine::LineOf(text, {"f"}), 0);
}

TEST_F(Prefabs, ResourceMadeOfAPrefabClonesWithItsOverrides) {
    engine::GameObject* clone = rt->GetResources().Instantiate("Box");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Box(Clone)");
    engine::Transform* lid = clone->GetTransform().Find("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->GetGameObject().GetComponent<Probe>()->Label, "box lid");
}

namespace {

// Writes prefabs P0 .. P(count-1) into `content`, each instancing the next `fanOut` times.
void WriteChain(const std::filesystem::path& content, std::size_t count, std::size_t fanOut) {
    std::filesystem::create_directories(content / "prefabs");
    for (std::size_t i = 0; i < count; ++i) {
        nlohmann::json prefab = {{"name", "P" + std::to_string(i)}, {"children", nlohmann::json::array()}};
        // The last prefab gets no children, which ends the chain: with a count of 3, P0 instances
        // P1, P1 instances P2 and P2 is empty.
        if (i + 1 < count)
            for (std::size_t k = 0; k < fanOut; ++k)
                prefab["children"].push_back(
                    {{"prefab", "P" + std::to_string(i + 1)}, {"name", "C" + std::to_string(k)}});
        test::WriteText(content / "prefabs" / ("P" + std::to_string(i) + ".prefab.json"), prefab.dump());
    }
}

// An object without children counts 1, and a missing list reads as an empty one.
std::size_t Depth(const nlohmann::json& object) {
    std::size_t deepest = 0;
    for (const nlohmann::json& child : object.value("children", nlohmann::json::array()))
        deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

} // namespace

TEST(PrefabLimits, AChainOfInstancesExpandsUpToTheDepthLimitAndStopsOnePast) {
    // With the limit at 32, the first round writes P0 to P31 and the second adds P32. The object
    // itself is the instance of P0, so 32 nested instances give a Depth of 32.
    for (const std::size_t count :
         {engine::Prefabs::k_MaxInstanceDepth, engine::Prefabs::k_MaxInstanceDepth + 1}) {
        test::TempFolder content;
        WriteChain(content.Path(), count, 1);
        nlohmann::json object = {{"prefab", "P0"}};
        std::vector<std::string> errors;
        // The text is dumped before the call starts, so it shows the object as it was before
        // expansion changes it in place.
        engine::Prefabs(content.Path()).ExpandObject(object, "chain.json", object.dump(), errors);
        if (count == engine::Prefabs::k_MaxInstanceDepth) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(Depth(object), count);
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("nested more than 32 deep (P0 ... P31 > P32)"), std::string::npos)
            << errors[0];
        EXPECT_EQ(Depth(object), count) << "the instance past the limit stays an empty object";
    }
}

TEST(PrefabLimits, AFanOutOfInstancesStopsAtTheObjectLimitWithOneLine) {
    test::TempFolder content;
    // 24 levels stay below the depth limit, so the object count has to stop the expansion.
    // Doubling passes 100000 early: 16 levels hold 65535 objects, 17 hold 131071.
    WriteChain(content.Path(), 24, 2); // 2^24 objects in full
    nlohmann::json document = {{"objects", {{{"prefab", "P0"}}}}};
    std::vector<std::string> errors;
    engine::Prefabs(content.Path()).ExpandScene(document, "fan.scene.json", document.dump(), errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("expand to more than 100000 objects"), std::string::npos) << errors[0];
}
