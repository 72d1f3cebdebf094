#pragma once

// The saved game tree. Class names, field names, their order and their types are part of the
// save-file format that earlier builds wrote and still read: rename nothing, reorder nothing.
// Anything a file may leave out (a class reference, an array, an array slot, a string) is an
// std::optional; plain numbers and flags are always present.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct PlayerData {
    std::int32_t PlayerCoins = 0;

    /// Zero coins: the state a loader starts from before it fills in the recorded fields.
    PlayerData() = default;
    explicit PlayerData(std::int32_t Coins);

    bool operator==(const PlayerData&) const = default;
};

struct CharacterData {
    std::int32_t CurrentCharacter = 0; ///< Index of the selected character.

    CharacterData() = default;
    explicit CharacterData(std::int32_t currentcharacter);

    bool operator==(const CharacterData&) const = default;
};

struct WeaponSelectionData {
    std::optional<std::string> Name; ///< Always "Weapon" in trees the game builds.
    bool unlock = false;

    /// Null name, locked.
    WeaponSelectionData() = default;
    /// Name "Weapon", unlocked as given.
    explicit WeaponSelectionData(bool isunlock);

    bool operator==(const WeaponSelectionData&) const = default;
};

struct WeaponCategoriesData {
    std::optional<std::vector<std::optional<WeaponSelectionData>>> Weapon;

    /// Null weapon array.
    WeaponCategoriesData() = default;
    /// An array of `size` empty (null) slots; `size` must not be negative.
    explicit WeaponCategoriesData(std::int32_t size);

    bool operator==(const WeaponCategoriesData&) const = default;
};

struct WeaponData {
    std::int32_t CurrentLightWeapon = 0;
    std::int32_t CurrentHeavyWeapon = 0;
    std::int32_t CurrentRangedWeapon = 0;
    std::optional<std::vector<std::optional<WeaponCategoriesData>>> m_Weapons;

    /// All weapons 0, null category array; GameData() fills in the default table.
    WeaponData() = default;

    bool operator==(const WeaponData&) const = default;
};

struct LevelData {
    std::optional<std::string> LevelSceneName; ///< Scene loaded for this level.
    bool Unlock = false;

    /// Null scene name, locked.
    LevelData() = default;
    LevelData(std::string sceneName, bool isUnlock);

    bool operator==(const LevelData&) const = default;
};

struct EpisodeData {
    std::int32_t EpisodeTotalLevel = 0;
    bool Unlock = false;
    std::optional<std::vector<std::optional<LevelData>>> m_LevelData;

    /// No levels, locked, null level array.
    EpisodeData() = default;
    /// `TotalLevel` levels as null slots (the caller fills them); `TotalLevel` must not be negative.
    EpisodeData(std::int32_t TotalLevel, bool isUnlock);

    bool operator==(const EpisodeData&) const = default;
};

struct GameData {
    std::optional<PlayerData> m_PlayerData;
    std::optional<CharacterData> m_CharacterData;
    std::optional<WeaponData> m_WeaponData;
    std::int32_t CurrentEpisode = 0;
    std::int32_t CurrentLevel = 0;
    std::optional<std::vector<std::optional<EpisodeData>>> m_EpisodeData;

    /// The tree of a new player: 0 coins, character 0, two weapon categories of five weapons
    /// each with only the first unlocked, and one unlocked episode of ten levels "Level1" to
    /// "Level10" with only "Level1" unlocked.
    GameData();

    bool operator==(const GameData&) const = default;
};

} // namespace game
