/*
 * Keeps the player's progress in memory and mirrors it to one save file. SaveLoadData handles the
 * file: it finds the path, writes, reads, and moves an unreadable save aside. DataManager owns the
 * tree in Data, fills it in OnCreated from the file or with defaults, and changes it through the
 * coin and unlock methods. Data can be empty, so the methods test it, and each optional level
 * below it, before use. SaveAndLoad replaces the tree, so pointers obtained from Level must not be
 * kept across it.
 */
#include "game/core/DataManager.h"

#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "game/core/SaveFile.h"

namespace game {

// --- SaveLoadData ------------------------------------------------------------------------------

std::filesystem::path SaveLoadData::FilePath() {
    const engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    // Without a running engine the save is looked for in the current working directory.
    const std::filesystem::path folder = runtime ? runtime->Config().dataDir : std::filesystem::path(".");
    return folder / "Tovarin.Data";
}

// Only a definite "not found" counts as no file. If the status cannot be read for another reason,
// such as missing permissions, the answer is still true, so the path is treated as occupied.
bool SaveLoadData::FileCheck() {
    std::error_code ec;
    // A link counts even when it leads nowhere: it is moved aside like any unreadable save, never
    // silently replaced.
    return std::filesystem::symlink_status(FilePath(), ec).type() != std::filesystem::file_type::not_found;
}

bool SaveLoadData::SaveData(const GameData& data) {
    const SaveStatus status = WriteSaveFile(FilePath(), data);
    if (!status)
        engine::io::LogError(
            std::string(FileCheck() ? "The game could not be saved, the previous save is kept: "
                                    : "The game could not be saved, and there is no earlier save: ") +
            status.error());
    return static_cast<bool>(status);
}

// Gives an empty result both when there is no file and when it cannot be read. In the second case
// it also tries to move the file away, so a load can change what is on disk.
std::optional<GameData> SaveLoadData::LoadData() {
    if (!FileCheck()) {
        engine::io::LogError("No File Found");
        return std::nullopt;
    }
    SaveResult<GameData> read = ReadSaveFile(FilePath());
    if (read)
        return std::move(*read);
    // The player's file is kept for support, never overwritten.
    const SaveResult<std::filesystem::path> moved = MoveAside(FilePath());
    engine::io::LogError(
        "The save file cannot be read (" + read.error() + "); " +
        (moved ? "moved it to " + moved->string() : "it could not be moved aside: " + moved.error()));
    return std::nullopt;
}

// --- DataManager -------------------------------------------------------------------------------

void DataManager::Bind(engine::TypeBuilder<DataManager>& t) {
    t.Operation("Save", &DataManager::Save)
        .Operation("Load", &DataManager::Load)
        .Operation("SaveAndLoad", &DataManager::SaveAndLoad)
        .Operation("UnlockNextLevel", &DataManager::UnlockNextLevel)
        .Operation("UnlockAllLevels", &DataManager::UnlockAllLevels)
        .Operation("UnlockAllWeapons", &DataManager::UnlockAllWeapons);
}

void DataManager::OnCreated() {
    // An instance whose claim fails stops here, so it neither reads nor writes the save file.
    if (!s_instance.Claim(this, SurvivingInstance<DataManager>::Removal::EndOfFrame))
        return;
    if (SaveLoadData::FileCheck()) {
        Data = SaveLoadData::LoadData();
        if (Data) {
            engine::io::LogInfo("Load From file");
            return;
        }
        // Unreadable: it has been moved aside; a new player's tree takes its place.
    }
    // Reached with no save or an unreadable one. The defaults stay in Data even if writing them
    // fails.
    Data = GameData();
    SaveLoadData::SaveData(*Data);
    engine::io::LogInfo("Default");
}

void DataManager::SetCoins(int coins, engine::ui::Text* widget) {
    if (!Data || !Data->m_PlayerData)
        return;
    // The argument is added to the balance, not stored as the new one: with 50 coins, 20 gives 70
    // and the widget shows "X70"; a negative value spends coins.
    Data->m_PlayerData->PlayerCoins += coins;
    if (widget)
        widget->text = "X" + std::to_string(Data->m_PlayerData->PlayerCoins);
    SaveAndLoad();
}

int DataManager::GetCoins() const {
    return Data && Data->m_PlayerData ? Data->m_PlayerData->PlayerCoins : 0;
}

void DataManager::Save() {
    if (Data)
        SaveLoadData::SaveData(*Data);
}

// Unsaved changes in memory are dropped. A missing or unreadable file leaves Data empty.
void DataManager::Load() {
    Data = SaveLoadData::LoadData();
}

void DataManager::SaveAndLoad() {
    if (!Data)
        return;
    // A failed write keeps the tree in memory rather than reading back the older file.
    if (SaveLoadData::SaveData(*Data))
        Data = SaveLoadData::LoadData();
}

// Shares the checks of the const overload. Casting const away is sound because this overload is
// itself called on a non-const manager.
LevelData* DataManager::Level(int episode, int level) {
    return const_cast<LevelData*>(static_cast<const DataManager*>(this)->Level(episode, level));
}

// Indices count from 0, so an episode with 10 levels accepts 0 to 9. A bad index or an absent part
// anywhere on the way gives null. The result points into Data and is owned by it.
const LevelData* DataManager::Level(int episode, int level) const {
    if (!Data || !Data->m_EpisodeData || episode < 0 ||
        static_cast<size_t>(episode) >= Data->m_EpisodeData->size())
        return nullptr;
    const auto& e = (*Data->m_EpisodeData)[static_cast<size_t>(episode)];
    if (!e || !e->m_LevelData || level < 0 || static_cast<size_t>(level) >= e->m_LevelData->size())
        return nullptr;
    const auto& l = (*e->m_LevelData)[static_cast<size_t>(level)];
    return l ? &*l : nullptr;
}

bool DataManager::LevelIsUnlock(int Episodeindex, int Levelindex) const {
    const LevelData* level = Level(Episodeindex, Levelindex);
    return level && level->Unlock;
}

// An empty string stands for no data, no such level or a level without a scene name.
std::string DataManager::CurrentLevelScene() const {
    const LevelData* level = Data ? Level(Data->CurrentEpisode, Data->CurrentLevel) : nullptr;
    return level && level->LevelSceneName ? *level->LevelSceneName : std::string();
}

void DataManager::UnlockNextLevel() {
    // Looks only within the current episode: at level 4 of five levels (0 to 4), index 5 gives
    // null and the next episode is not tried.
    LevelData* next = Data ? Level(Data->CurrentEpisode, Data->CurrentLevel + 1) : nullptr;
    if (!next) {
        engine::io::LogError("UnlockNextLevel: the current level is the last of its episode");
        return;
    }
    // Changes only the tree in memory; a later Save or SaveAndLoad puts it on disk.
    next->Unlock = true;
}

void DataManager::UnlockAllLevels(int episode) {
    if (!Data || !Data->m_EpisodeData || episode < 0 ||
        static_cast<size_t>(episode) >= Data->m_EpisodeData->size())
        return;
    auto& e = (*Data->m_EpisodeData)[static_cast<size_t>(episode)];
    if (!e || !e->m_LevelData)
        return;
    for (auto& level : *e->m_LevelData)
        if (level)
            level->Unlock = true;
    // Saved once after the loop rather than per level, since SaveAndLoad replaces the very tree
    // being walked.
    SaveAndLoad();
}

void DataManager::UnlockAllWeapons() {
    if (!Data || !Data->m_WeaponData || !Data->m_WeaponData->m_Weapons)
        return;
    // Absent categories, weapon lists and weapons are skipped, so gaps in the tree do not stop the
    // rest from being unlocked.
    for (auto& category : *Data->m_WeaponData->m_Weapons)
        if (category && category->Weapon)
            for (auto& weapon : *category->Weapon)
                if (weapon)
                    weapon->unlock = true;
    SaveAndLoad();
}

} // namespace game
