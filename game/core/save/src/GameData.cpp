/*
 * Builds the nodes of the saved tree, from single records up to the complete starting state of a
 * new player. The constructors that take a count allocate arrays whose slots are all null, so
 * their caller fills the slots. The GameData constructor does this bottom-up: it completes each
 * category and the episode as a local value, then moves it into its parent array.
 */
#include "game/core/GameData.h"

#include <cassert>
#include <utility>

namespace game {

namespace {

constexpr std::int32_t k_WeaponCategories = 2;
constexpr std::int32_t k_WeaponsPerCategory = 5;
constexpr std::int32_t k_LevelsInFirstEpisode = 10;

} // namespace

PlayerData::PlayerData(std::int32_t Coins) : PlayerCoins(Coins) {}

CharacterData::CharacterData(std::int32_t currentcharacter) : CurrentCharacter(currentcharacter) {}

WeaponSelectionData::WeaponSelectionData(bool isunlock) : Name("Weapon"), unlock(isunlock) {}

WeaponCategoriesData::WeaponCategoriesData(std::int32_t size) {
    assert(size >= 0 && "weapon category size must not be negative");
    Weapon.emplace(static_cast<std::size_t>(size));
}

LevelData::LevelData(std::string sceneName, bool isUnlock)
    : LevelSceneName(std::move(sceneName)), Unlock(isUnlock) {}

EpisodeData::EpisodeData(std::int32_t TotalLevel, bool isUnlock)
    : EpisodeTotalLevel(TotalLevel), Unlock(isUnlock) {
    assert(TotalLevel >= 0 && "episode level count must not be negative");
    m_LevelData.emplace(static_cast<std::size_t>(TotalLevel));
}

GameData::GameData()
    : m_PlayerData(PlayerData(0)), m_CharacterData(CharacterData(0)), m_WeaponData(WeaponData()) {
    // WeaponData() leaves the category array null, so an empty one is created here before the loop
    // appends to it.
    auto& categories = m_WeaponData->m_Weapons.emplace();
    for (std::int32_t c = 0; c < k_WeaponCategories; ++c) {
        WeaponCategoriesData category(k_WeaponsPerCategory);
        for (std::int32_t w = 0; w < k_WeaponsPerCategory; ++w) {
            (*category.Weapon)[static_cast<std::size_t>(w)] = WeaponSelectionData(w == 0);
        }
        categories.emplace_back(std::move(category));
    }

    EpisodeData episode(k_LevelsInFirstEpisode, true);
    // The index starts at 0 but the names at 1: i = 0 gives the unlocked "Level1", i = 9 the
    // locked "Level10".
    for (std::int32_t i = 0; i < k_LevelsInFirstEpisode; ++i) {
        (*episode.m_LevelData)[static_cast<std::size_t>(i)] =
            LevelData("Level" + std::to_string(i + 1), i == 0);
    }
    m_EpisodeData.emplace().emplace_back(std::move(episode));
}

} // namespace game
