/*
 * Checks the byte digest against known values, and the content version that identifies a folder
 * tree by its files. The version is compared across two folders holding the same files, then again
 * after an edit, its reversal and a rename.
 */
#include "TempFolder.h"
#include "engine/io/Digest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace engine::io {
namespace {

TEST(Digest, IsFnv1aOverEveryByteAdded) {
    // The published 64-bit FNV-1a values; the first and the last byte of a value both count.
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
    };
    for (const auto& c : cases) {
        Digest digest;
        digest.Add(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(digest.Hex(), c.hex) << '"' << c.bytes << '"';
    }
    // Both digests receive the same letters in the same order, so hashing the bare characters
    // would make them equal.
    Digest ab, a_b;
    ab.AddString("ab");
    ab.AddString("c");
    a_b.AddString("a");
    a_b.AddString("bc");
    EXPECT_NE(ab.Value(), a_b.Value()) << "the lengths keep the split apart";
}

// Both trees start identical under different roots, so an absolute path leaking into the version
// would show as a mismatch.
TEST(ContentVersion, ChangesWithAnyFileAndNotWithTheFoldersPlace) {
    const auto write = [](const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    };
    test::TempFolder one, two;
    for (const test::TempFolder* folder : {&one, &two}) {
        write(*folder / "content/build.json", R"({"scenes": ["A"]})");
        write(*folder / "content/scenes/A.scene.json", R"({"objects": []})");
    }
    const std::string version = ContentVersion(one / "content");
    // Sixteen hex digits hold a 64-bit value in full.
    EXPECT_EQ(version.size(), 16u);
    EXPECT_EQ(ContentVersion(two / "content"), version) << "the same files elsewhere";
    test::TempFolder empty;
    EXPECT_NE(ContentVersion(empty.Path()), version);

    write(two / "content/scenes/A.scene.json", R"({"objects": [ ]})");
    EXPECT_NE(ContentVersion(two / "content"), version) << "one byte more in a nested file";
    write(two / "content/scenes/A.scene.json", R"({"objects": []})");
    // The file has been written again since the first version was taken, so this match shows that
    // its contents count and not its time of writing.
    EXPECT_EQ(ContentVersion(two / "content"), version);
    std::filesystem::rename(two / "content/scenes/A.scene.json", two / "content/scenes/B.scene.json");
    EXPECT_NE(ContentVersion(two / "content"), version) << "a file renamed";
}

} // namespace
} // namespace engine::io
