#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameData.h"
#include "game/core/Singletons.h"

#include <filesystem>
#include <optional>
#include <string>

namespace game {

/// The save file "Tovarin.Data" in the data folder.
class SaveLoadData {
public:
    /// Replaces the file with `data` (through a temporary file, so a failed write keeps the old
    /// one). False, with one error line, when the write failed.
    static bool SaveData(const GameData& data);
    /// The tree in the file. A missing file gives the error line "No File Found"; a file that
    /// cannot be read is moved aside with one error line. Empty in both cases.
    static std::optional<GameData> LoadData();
    static bool FileCheck();
    static std::filesystem::path FilePath();
};

/// Owns the loaded game-data tree for the whole run: loads the save file when created, or writes
/// the defaults on the first start, and offers the coin and unlock operations.
class DataManager : public engine::Behaviour {
public:
    static DataManager* Instance() { return s_instance.Get(); }

    /// The loaded tree; replaced, never merged, on every load. Empty after a failed Load.
    std::optional<GameData> Data;

    /// Adds `coins`, shows "X" and the total on `widget` when given, then SaveAndLoad.
    void SetCoins(int coins, engine::ui::Text* widget);
    int GetCoins() const;
    void Save();
    void Load();
    void SaveAndLoad();
    bool LevelIsUnlock(int Episodeindex, int Levelindex) const;
    std::string CurrentLevelScene() const;
    /// Unlocks the level after CurrentLevel, in memory only.
    void UnlockNextLevel();
    void UnlockAllLevels(int episode);
    void UnlockAllWeapons();

    static void Bind(engine::TypeBuilder<DataManager>& t);

protected:
    void OnCreated() override;

private:
    LevelData* Level(int episode, int level);
    const LevelData* Level(int episode, int level) const;
    static inline SurvivingInstance<DataManager> s_instance;
};

} // namespace game
