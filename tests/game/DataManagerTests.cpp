/*
 * Runs the save manager against a real file in the test's data directory and compares up to three
 * views of the same state: the tree in memory, the tree read back from disk and the raw bytes. The
 * manager loads or creates its file while the component is being added, so a test prepares the
 * directory first and can check straight after Start(). One manager at a time is the shared
 * instance, which is why a test that starts over destroys the old one first.
 */
#include "FileSizeLimit.h"
#include "GameTestSupport.h"
#include "game/core/DataManager.h"
#include "game/core/SaveFile.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

using game::DataManager;
using game::GameData;

namespace {

std::vector<char> Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Saves : public test::GameTest {
protected:
    std::filesystem::path File() const { return rt.DataDir() / "Tovarin.Data"; }
    DataManager* Start() { return rt.World().CreateGameObject("DataManager").AddComponent<DataManager>(); }
};

} // namespace

TEST_F(Saves, FirstStartWritesTheDefaultTreeAndASecondStartLoadsIt) {
    DataManager* first = Start();
    EXPECT_TRUE(log.Contains("Default"));
    EXPECT_EQ(Bytes(File()), Bytes(std::filesystem::path(VELMORA_SAVE_TEST_DATA) / "default.bin"));
    engine::DestroyImmediate(first->GetGameObject());

    log.Clear();
    DataManager* second = Start();
    EXPECT_TRUE(log.Contains("Load From file"));
    ASSERT_TRUE(second->Data);
    EXPECT_EQ(*second->Data, GameData());
}

TEST_F(Saves, CoinsAddUpShowOnTheWidgetAndReachTheFile) {
    DataManager* dm = Start();
    auto* widget = rt.World().CreateGameObject("Coins").AddComponent<engine::ui::Text>();
    // SetCoins adds its amount to the balance: 50 and then -20 leave 30. Reading the file back
    // separately shows that the call has also saved.
    dm->SetCoins(50, widget);
    dm->SetCoins(-20, widget);
    EXPECT_EQ(dm->GetCoins(), 30);
    EXPECT_EQ(widget->text, "X30");
    EXPECT_EQ(game::ReadSaveFile(File())->m_PlayerData->PlayerCoins, 30);
    widget->text = "untouched";
    dm->SetCoins(5, nullptr);
    EXPECT_EQ(widget->text, "untouched");
    EXPECT_EQ(game::ReadSaveFile(File())->m_PlayerData->PlayerCoins, 35);
}

TEST_F(Saves, UnlocksOfLevelsAndWeapons) {
    DataManager* dm = Start();
    // On a fresh save the current level is the first, so this opens index 1, but in memory alone:
    // Load() below rebuilds the tree from disk and drops it. UnlockAllLevels, in contrast, reaches
    // the file by itself.
    dm->UnlockNextLevel();
    EXPECT_TRUE(dm->LevelIsUnlock(0, 1));
    EXPECT_FALSE(game::ReadSaveFile(File())->m_EpisodeData->at(0)->m_LevelData->at(1)->Unlock)
        << "memory only";
    dm->Load();
    EXPECT_FALSE(dm->LevelIsUnlock(0, 1)) << "gone after a reload without a save";

    dm->UnlockAllLevels(0);
    EXPECT_TRUE(dm->LevelIsUnlock(0, 9));
    EXPECT_TRUE(game::ReadSaveFile(File())->m_EpisodeData->at(0)->m_LevelData->at(9)->Unlock);

    dm->UnlockAllWeapons();
    int unlocked = 0;
    // Kept in a local so that the tree outlives both loops, which walk it by reference.
    const auto saved = game::ReadSaveFile(File());
    ASSERT_TRUE(saved);
    for (const auto& category : *saved->m_WeaponData->m_Weapons)
        for (const auto& weapon : *category->Weapon)
            unlocked += weapon->unlock ? 1 : 0;
    EXPECT_EQ(unlocked, 10);
    EXPECT_EQ(dm->CurrentLevelScene(), "Level1");
    EXPECT_FALSE(dm->LevelIsUnlock(3, 0)) << "out of range reads as locked";
}

TEST_F(Saves, ASecondManagerRemovesItselfAndLeavesTheFirstAlone) {
    DataManager* first = Start();
    first->SetCoins(7, nullptr);
    DataManager* second = Start();
    // This reference turns false once its object is destroyed, while the raw pointer would dangle.
    // The step below gives the extra manager the frame in which it goes.
    engine::Ref<DataManager> secondRef(second);
    rt.Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(DataManager::Instance(), first);
    EXPECT_EQ(first->GetCoins(), 7);
}

TEST_F(Saves, WhatCannotBeReadUnderTheSaveNameIsMovedAsideAndTheDefaultsWritten) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        fs::file_type kept;
    };
    const Case cases[] = {
        {"not a save", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "not a save"; },
         fs::file_type::regular},
        {"link to nothing", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone", f); },
         fs::file_type::symlink},
        // A plain open of a FIFO waits for a writer forever, and no signal ends the wait.
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, fs::file_type::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty directory means that the files counted as moved aside can only
        // come from this round's plant.
        fs::remove_all(rt.DataDir());
        fs::create_directories(rt.DataDir());
        c.plant(File());
        log.Clear();
        DataManager* dm = Start();
        ASSERT_TRUE(dm->Data);
        EXPECT_EQ(*dm->Data, GameData());
        EXPECT_TRUE(log.Contains("Default"));
        EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
        EXPECT_EQ(Bytes(File()), Bytes(fs::path(VELMORA_SAVE_TEST_DATA) / "default.bin"));
        int kept = 0;
        for (const auto& entry : fs::directory_iterator(rt.DataDir()))
            if (entry.path().filename().string().rfind("Tovarin.Data.corrupt-", 0) == 0) {
                ++kept;
                // symlink_status looks at the entry itself; status would follow the dangling link
                // and find nothing.
                EXPECT_EQ(fs::symlink_status(entry.path()).type(), c.kept);
            }
        EXPECT_EQ(kept, 1);
        // Without this the next round's manager would be a second one and would remove itself.
        engine::DestroyImmediate(dm->GetGameObject());
    }
}

TEST_F(Saves, AFailedWriteKeepsTheOldFileAndTheTreeInMemory) {
    DataManager* dm = Start();
    dm->SetCoins(10, nullptr);
    const auto before = Bytes(File());
    {
        // A full disk: every write fails part-way.
        test::FileSizeLimit limit(100);
        dm->SetCoins(5, nullptr);
    }
    // The limit ended with the block. Memory has moved on to 15 coins while the file still holds
    // the bytes saved at 10, so a save must not write over the old file in place.
    EXPECT_EQ(dm->GetCoins(), 15);
    EXPECT_EQ(Bytes(File()), before);
    EXPECT_GE(log.Count(engine::io::LogLevel::Error), 1u);
}

TEST_F(Saves, LoadWithoutAFileLogsNoFileFoundAndLeavesNoTree) {
    DataManager* dm = Start();
    std::filesystem::remove(File());
    // A missing file also drops the tree that was loaded before, so the coins read as 0
    // afterwards.
    dm->Load();
    EXPECT_FALSE(dm->Data);
    EXPECT_TRUE(log.Contains("No File Found"));
    dm->SetCoins(5, nullptr); // no tree: nothing happens, nothing crashes
    EXPECT_EQ(dm->GetCoins(), 0);
}
