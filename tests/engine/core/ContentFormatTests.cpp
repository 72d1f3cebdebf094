/*
 * Checks the one canonical layout for scene and prefab JSON, first as text and then on files. The
 * text tests parse a string, write it back with CanonicalJson and compare the result character by
 * character. The file test runs FormatContent over a temporary folder in its checking mode, then
 * in its rewriting mode, then checks again, and the order matters because each step relies on the
 * files the last one left.
 */
#include "TestRuntime.h"
#include "engine/io/Files.h"
#include "engine/scene/ContentFormat.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::string Canonical(const char* json) {
    return engine::CanonicalJson(nlohmann::json::parse(json));
}

} // namespace

TEST(ContentFormat, WritesObjectsTopDownWithShortValuesOnOneLine) {
    // The keys are shuffled on purpose. The parser's default object type sorts keys by name, so
    // the name, layer, transform, components, children order in the output has to come from the
    // writer. Keys inside "fields" stay alphabetical, and 2.0 does not become 2.
    const std::string text = Canonical(R"({"objects": [{"children": [{"name": "Start"}], "components": [
        {"fields": {"scale": 0.5, "name": "n", "at": [0.1, 2.0, -3]}, "type": "Probe", "enabled": false}],
        "transform": {"scale": [2, 2, 2], "position": [1, 2, 3]}, "layer": "UI", "name": "Root"},
        {"name": "Long", "components": [{"type": "Probe", "fields": {"Label": "a label long enough to break the line"}}]}]})");
    const std::string expected = R"({
  "objects": [
    {
      "name": "Root",
      "layer": "UI",
      "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
      "components": [
        {
          "type": "Probe",
          "enabled": false,
          "fields": {"at": [0.1, 2.0, -3], "name": "n", "scale": 0.5}
        }
      ],
      "children": [{"name": "Start"}]
    },
    {
      "name": "Long",
      "components": [
        {"type": "Probe", "fields": {"Label": "a label long enough to break the line"}}
      ]
    }
  ]
}
)";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(engine::CanonicalJson(nlohmann::json::parse(text)), text)
        << "the canonical form is a fixed point";
}

TEST(ContentFormat, ListsOfObjectsTakeOneLinePerElement) {
    // Two objects go on separate lines even though they would fit on one; a list with a single
    // object stays inline.
    EXPECT_EQ(Canonical(R"({"calls": [{"object": "A"}, {"object": "B"}], "one": [{"object": "C"}]})"),
              "{\n  \"calls\": [\n    {\"object\": \"A\"},\n    {\"object\": \"B\"}\n  ],\n"
              "  \"one\": [{\"object\": \"C\"}]\n}\n");
}

TEST(ContentFormat, CheckListsFilesThatDifferAndWriteRewritesThem) {
    test::TempFolder content;
    std::filesystem::create_directories(content.Path() / "prefabs");
    std::filesystem::create_directories(content.Path() / "scenes");
    const auto loose = content.Path() / "prefabs" / "Loose.prefab.json";
    const auto neat = content.Path() / "scenes" / "Neat.scene.json";
    // Differs from the canonical form only in its spacing and missing final newline, while the
    // scene file below already matches.
    ASSERT_TRUE(engine::io::WriteFileAtomic(loose, "{ \"name\" : \"Loose\" }"));
    ASSERT_TRUE(engine::io::WriteFileAtomic(neat, "{\n  \"objects\": []\n}\n"));
    const std::string folder = content.Path().filename().string();

    // With true, the files are only checked, and each one that differs gives a message starting
    // with the content folder's own name.
    EXPECT_EQ(engine::FormatContent(content.Path(), true),
              std::vector<std::string>{folder + "/prefabs/Loose.prefab.json: not in the canonical form "
                                                "(velmora --format-scenes rewrites it)"});
    EXPECT_EQ(engine::io::ReadFile(loose, 1000), "{ \"name\" : \"Loose\" }") << "a check changes nothing";

    std::vector<std::string> changed;
    // With false, files are rewritten. The returned list of problems is empty, and the rewritten
    // files are reported through changed, which leaves out the one that was already neat.
    EXPECT_TRUE(engine::FormatContent(content.Path(), false, &changed).empty());
    EXPECT_EQ(changed, std::vector<std::string>{folder + "/prefabs/Loose.prefab.json"});
    EXPECT_EQ(engine::io::ReadFile(loose, 1000), "{\"name\": \"Loose\"}\n");
    EXPECT_TRUE(engine::FormatContent(content.Path(), true).empty());
}
