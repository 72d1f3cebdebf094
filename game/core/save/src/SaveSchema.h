/*
 * Describes the saved classes at compile time, in two forms built from one set of tables. Each
 * SaveClass specialisation pairs stream names with member pointers, and ForEachField walks those
 * pairs for code that needs typed access to an object. MakeClassInfo makes the same walk, using
 * FieldTraits to turn each member's C++ type into a field kind and, where it applies, a class
 * index. The results form k_ClassInfos, a plain array that can be indexed at run time without
 * templates. Positions in SaveClasses tie the two forms together, so a class used as a field's
 * object or array element must be listed there.
 */
#pragma once

// One table per saved class: its stream name and its fields in declaration order. The
// encoder, the decoder and the JSON dump all walk these tables, so the three cannot disagree
// on a name or an order.

#include "game/core/GameData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace game::detail {

/// Record type bytes of the stream format (those the save stream uses or must recognise).
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    // The numbering jumps from 17 to 21, so these values must stay explicit. The fixed underlying
    // type lets any byte be cast to this enum, so a value such as 18 can exist without matching an
    // enumerator.
    MethodCall = 21,
    MethodReturn = 22,
};

/// Member type bytes of class metadata.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

/// The primitive types the saved classes use.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Int32 = 8,
};

inline constexpr std::uint8_t k_ArrayTypeSingle = 0;
// The part before the first comma is the simple name and has to stay equal to k_LibrarySimpleName.
inline constexpr std::string_view k_LibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
/// Simple name a library must have for its classes to be ours.
inline constexpr std::string_view k_LibrarySimpleName = "Assembly-CSharp";

// The name is only a view, so the characters must outlive the definition; the tables below pass
// string literals, which last for the whole program.
template <typename C, typename M> struct FieldDef {
    std::string_view name;
    M C::*member;
};

// Deduces both the class and the member type from the member pointer, so table entries need not
// spell them out.
template <typename C, typename M> constexpr FieldDef<C, M> Field(std::string_view name, M C::*member) {
    return {name, member};
}

// Left undefined on purpose: using a class that has no specialisation stops compilation instead of
// yielding an empty table.
template <typename C> struct SaveClass;

template <> struct SaveClass<GameData> {
    static constexpr std::string_view k_Name = "GameData";
    // The string is independent of the member pointer, so renaming a C++ member leaves the stream
    // name alone, while reordering entries changes the field indexes.
    static constexpr auto k_Fields = std::make_tuple(
        Field("m_PlayerData", &GameData::m_PlayerData), Field("m_CharacterData", &GameData::m_CharacterData),
        Field("m_WeaponData", &GameData::m_WeaponData), Field("CurrentEpisode", &GameData::CurrentEpisode),
        Field("CurrentLevel", &GameData::CurrentLevel), Field("m_EpisodeData", &GameData::m_EpisodeData));
};

template <> struct SaveClass<PlayerData> {
    static constexpr std::string_view k_Name = "PlayerData";
    static constexpr auto k_Fields = std::make_tuple(Field("PlayerCoins", &PlayerData::PlayerCoins));
};

template <> struct SaveClass<CharacterData> {
    static constexpr std::string_view k_Name = "CharacterData";
    static constexpr auto k_Fields =
        std::make_tuple(Field("CurrentCharacter", &CharacterData::CurrentCharacter));
};

template <> struct SaveClass<WeaponData> {
    static constexpr std::string_view k_Name = "WeaponData";
    static constexpr auto k_Fields =
        std::make_tuple(Field("CurrentLightWeapon", &WeaponData::CurrentLightWeapon),
                        Field("CurrentHeavyWeapon", &WeaponData::CurrentHeavyWeapon),
                        Field("CurrentRangedWeapon", &WeaponData::CurrentRangedWeapon),
                        Field("m_Weapons", &WeaponData::m_Weapons));
};

template <> struct SaveClass<WeaponCategoriesData> {
    static constexpr std::string_view k_Name = "WeaponCategoriesData";
    static constexpr auto k_Fields = std::make_tuple(Field("Weapon", &WeaponCategoriesData::Weapon));
};

template <> struct SaveClass<WeaponSelectionData> {
    static constexpr std::string_view k_Name = "WeaponSelectionData";
    // Stream names are case-sensitive text: "unlock" here is a different name from the "Unlock"
    // used by EpisodeData and LevelData.
    static constexpr auto k_Fields = std::make_tuple(Field("Name", &WeaponSelectionData::Name),
                                                     Field("unlock", &WeaponSelectionData::unlock));
};

template <> struct SaveClass<EpisodeData> {
    static constexpr std::string_view k_Name = "EpisodeData";
    static constexpr auto k_Fields = std::make_tuple(
        Field("EpisodeTotalLevel", &EpisodeData::EpisodeTotalLevel), Field("Unlock", &EpisodeData::Unlock),
        Field("m_LevelData", &EpisodeData::m_LevelData));
};

template <> struct SaveClass<LevelData> {
    static constexpr std::string_view k_Name = "LevelData";
    static constexpr auto k_Fields = std::make_tuple(Field("LevelSceneName", &LevelData::LevelSceneName),
                                                     Field("Unlock", &LevelData::Unlock));
};

/// Every saved class; its position here is its class index.
using SaveClasses = std::tuple<GameData, PlayerData, CharacterData, WeaponData, WeaponCategoriesData,
                               WeaponSelectionData, EpisodeData, LevelData>;
inline constexpr std::size_t k_SaveClassCount = std::tuple_size_v<SaveClasses>;

template <typename C, std::size_t I = 0> constexpr std::size_t ClassIndexOf() {
    static_assert(I < k_SaveClassCount, "not a saved class");
    if constexpr (std::is_same_v<C, std::tuple_element_t<I, SaveClasses>>) {
        return I;
    } else {
        return ClassIndexOf<C, I + 1>();
    }
}

template <typename C> inline constexpr std::size_t k_ClassIndex = ClassIndexOf<C>();

/// What a field holds, as the stream sees it.
enum class FieldKind : std::uint8_t { Int32, Boolean, String, Object, ObjectArray };

// Has no general definition, so a member of an unsupported type, such as a float, fails to compile
// rather than getting a wrong kind.
template <typename M> struct FieldTraits;

template <> struct FieldTraits<std::int32_t> { static constexpr FieldKind k_Kind = FieldKind::Int32; };

template <> struct FieldTraits<bool> { static constexpr FieldKind k_Kind = FieldKind::Boolean; };

// This full specialisation wins over the optional<C> one below; without it a string would be
// classed as an Object and then looked up in SaveClasses.
template <> struct FieldTraits<std::optional<std::string>> {
    static constexpr FieldKind k_Kind = FieldKind::String;
};

template <typename C> struct FieldTraits<std::optional<C>> {
    static constexpr FieldKind k_Kind = FieldKind::Object;
    using Class = C;
};

// More specialised than optional<C>, so it is chosen for arrays. Both the array and each element
// are optional, and Class names the innermost type, not the vector.
template <typename C> struct FieldTraits<std::optional<std::vector<std::optional<C>>>> {
    static constexpr FieldKind k_Kind = FieldKind::ObjectArray;
    using Class = C;
};

/// Calls `f(fieldIndex, FieldDef)` for each field of C in declaration order.
template <typename C, typename F> constexpr void ForEachField(F&& f) {
    std::apply(
        [&](const auto&... field) {
            // The comma fold runs left to right, which is what makes index++ match declaration
            // order; with two fields f receives 0 and then 1. Whatever f returns is discarded.
            std::size_t index = 0;
            (f(index++, field), ...);
        },
        SaveClass<C>::k_Fields);
}

template <typename C>
inline constexpr std::size_t k_FieldCount =
    std::tuple_size_v<std::remove_cv_t<decltype(SaveClass<C>::k_Fields)>>;

/// A field as the decoder checks it against recorded metadata.
struct FieldInfo {
    std::string_view name;
    FieldKind kind = FieldKind::Int32;
    // Stays 0 for the other kinds, and 0 is also GameData's index, so check kind before using it.
    std::size_t target = 0; ///< Class index of an Object field or of an ObjectArray's elements.
};

// Equals the field count of GameData, the largest table. A seventh field there trips the assertion
// in MakeClassInfo until this is raised.
inline constexpr std::size_t k_MaxFieldCount = 6;

// Fixed-size storage lets classes with different field counts share one array type. Only the first
// fieldCount entries are meaningful: PlayerData fills one, and the other five keep an empty name
// and kind Int32.
struct ClassInfo {
    std::string_view name;
    std::size_t fieldCount = 0;
    std::array<FieldInfo, k_MaxFieldCount> fields{};
};

// Flattens the typed table of C into a ClassInfo. The assertion guards the indexed writes into the
// fixed-size fields array below.
template <typename C> constexpr ClassInfo MakeClassInfo() {
    static_assert(k_FieldCount<C> <= k_MaxFieldCount, "raise k_MaxFieldCount");
    ClassInfo info;
    info.name = SaveClass<C>::k_Name;
    info.fieldCount = k_FieldCount<C>;
    ForEachField<C>([&](std::size_t index, const auto& field) {
        using M = std::remove_cvref_t<decltype(std::declval<C&>().*(field.member))>;
        FieldInfo& out = info.fields[index];
        out.name = field.name;
        out.kind = FieldTraits<M>::k_Kind;
        // Has to be a compile-time branch, because FieldTraits for integers, booleans and strings
        // has no Class member to name.
        if constexpr (FieldTraits<M>::k_Kind == FieldKind::Object ||
                      FieldTraits<M>::k_Kind == FieldKind::ObjectArray) {
            out.target = k_ClassIndex<typename FieldTraits<M>::Class>;
        }
    });
    return info;
}

template <std::size_t... I>
constexpr std::array<ClassInfo, k_SaveClassCount> MakeClassInfos(std::index_sequence<I...>) {
    // Expands to one MakeClassInfo call per position in SaveClasses, so element i describes the
    // class whose index is i, and a target can be used directly as a subscript into the result.
    return {MakeClassInfo<std::tuple_element_t<I, SaveClasses>>()...};
}

/// Stream-side description of every saved class, by class index.
inline constexpr std::array<ClassInfo, k_SaveClassCount> k_ClassInfos =
    MakeClassInfos(std::make_index_sequence<k_SaveClassCount>{});

} // namespace game::detail
