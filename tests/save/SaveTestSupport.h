/*
 * Supplies the save tests with stored files, byte-level search and patching, a writer for single
 * stream records and a heavily edited tree. The builder appends to one growing buffer and returns
 * itself, so calls chain in stream order, from Header to End. It does not check what it is told to
 * write: class and array calls produce only the head of a record, and the caller has to add the
 * values or entries it announced, or leave them out to get a malformed stream.
 */
#pragma once

#include "game/core/GameData.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace game::test {

using Bytes = std::vector<std::uint8_t>;

inline std::filesystem::path DataPath(const std::string& name) {
    return std::filesystem::path(VELMORA_SAVE_TEST_DATA) / name;
}

// Binary mode keeps the bytes as stored, without newline translation. A file that cannot be opened
// gives an empty vector.
inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The stream written by a real .NET runtime for the default tree.
inline const Bytes& DefaultBin() {
    // Read once, on first use, and shared from then on, so tests that patch the stream work on a
    // copy.
    static const Bytes bytes = ReadBytes(DataPath("default.bin"));
    return bytes;
}

/// Offset of the first occurrence of `text` in `bytes` (the tests patch fields found this way).
inline std::size_t Find(const Bytes& bytes, std::string_view text, std::size_t from = 0) {
    // Adding to i, rather than subtracting from the size, keeps the unsigned bound from wrapping
    // when the text is longer than the stream.
    for (std::size_t i = from; i + text.size() <= bytes.size(); ++i) {
        // char may be signed, so it is cast first; otherwise a text byte of 0xc3 could compare as
        // -61 against 195.
        if (std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; })) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Stores the lowest byte first, so 999 (0x3e7) becomes e7 03 00 00. at() throws if the field would
// run past the end.
inline void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k) {
        bytes.at(offset + k) = static_cast<std::uint8_t>(u >> (8 * k));
    }
}

inline constexpr std::string_view k_GameLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// Writes stream records by hand, for streams the game's own encoder never produces.
class StreamBuilder {
public:
    /// A member of a class record's metadata.
    struct Member {
        std::string name;
        std::uint8_t type = 0;      ///< 0 primitive, 1 string, 4 class
        std::uint8_t primitive = 0; ///< 1 Boolean, 8 Int32
        std::string className;      ///< For class members, "X" or "X[]".
    };
    static Member Int(std::string name) { return {std::move(name), 0, 8, {}}; }
    static Member Bool(std::string name) { return {std::move(name), 0, 1, {}}; }
    static Member Str(std::string name) { return {std::move(name), 1, 0, {}}; }
    static Member Cls(std::string name, std::string className) {
        return {std::move(name), 4, 0, std::move(className)};
    }

    StreamBuilder& U8(std::uint8_t b) {
        m_bytes.push_back(b);
        return *this;
    }
    StreamBuilder& I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) {
            U8(static_cast<std::uint8_t>(u >> (8 * k)));
        }
        return *this;
    }
    // The prefix counts bytes, not characters, in groups of seven bits, lowest first, with the top
    // bit set while more follow: 300 gives ac 02. The do loop makes an empty text write one zero
    // byte.
    StreamBuilder& Text(std::string_view s) {
        auto length = static_cast<std::uint32_t>(s.size());
        do {
            auto b = static_cast<std::uint8_t>(length & 0x7f);
            length >>= 7;
            U8(length ? static_cast<std::uint8_t>(b | 0x80) : b);
        } while (length);
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }

    // Writes 17 bytes: `root` at offset 1 is the id of the object the decoder returns as the tree,
    // and the version numbers 1 and 0 follow at 9 and 13.
    StreamBuilder& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    StreamBuilder& Library(std::int32_t id = 2, std::string_view name = k_GameLibrary) {
        return U8(12).I32(id).Text(name);
    }

    /// ClassWithMembersAndTypes; the member values are written next by the caller.
    StreamBuilder& Class(std::int32_t id, std::string_view name, const std::vector<Member>& members,
                         std::int32_t library = 2) {
        U8(5);
        ClassInfo(id, name, members);
        // The types of all members come first and their details in a second pass, so the two loops
        // cannot be merged. A string member has no detail.
        for (const Member& m : members) {
            U8(m.type);
        }
        for (const Member& m : members) {
            if (m.type == 0) {
                U8(m.primitive);
            } else if (m.type == 4) {
                Text(m.className).I32(library);
            }
        }
        return I32(library);
    }
    /// ClassWithMembers: names only, every value written next as a record.
    StreamBuilder& UntypedClass(std::int32_t id, std::string_view name, const std::vector<Member>& members,
                                std::int32_t library = 2) {
        // No types are recorded here, so primitive values that follow must be written with
        // TypedInt or TypedBool.
        U8(3);
        ClassInfo(id, name, members);
        return I32(library);
    }
    StreamBuilder& ClassWithId(std::int32_t id, std::int32_t metadataId) {
        return U8(1).I32(id).I32(metadataId);
    }
    // `elementClass` is the bare class name, without the brackets a member declaration uses. The
    // entries follow separately, and a null run counts for as many of them as it states.
    StreamBuilder& Array(std::int32_t id, std::int32_t length, std::string_view elementClass,
                         std::int32_t library = 2) {
        return U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Text(elementClass).I32(library);
    }
    StreamBuilder& String(std::int32_t id, std::string_view s) { return U8(6).I32(id).Text(s); }
    StreamBuilder& Ref(std::int32_t id) { return U8(9).I32(id); }
    StreamBuilder& Null() { return U8(10); }
    StreamBuilder& Nulls256(std::uint8_t count) { return U8(13).U8(count); }
    StreamBuilder& NullsMany(std::int32_t count) { return U8(14).I32(count); }
    StreamBuilder& TypedInt(std::int32_t v) { return U8(8).U8(8).I32(v); }
    StreamBuilder& TypedBool(bool v) { return U8(8).U8(1).U8(v ? 1 : 0); }
    StreamBuilder& End() { return U8(11); }

    // Refers to the builder's own buffer, so the result of a chain on a temporary has to be copied
    // before the statement ends.
    const Bytes& Get() const { return m_bytes; }

private:
    void ClassInfo(std::int32_t id, std::string_view name, const std::vector<Member>& members) {
        I32(id).Text(name).I32(static_cast<std::int32_t>(members.size()));
        for (const Member& m : members) {
            Text(m.name);
        }
    }

    Bytes m_bytes;
};

/// GameData metadata in declaration order, as the game writes it.
inline std::vector<StreamBuilder::Member> GameDataMembers() {
    using B = StreamBuilder;
    return {B::Cls("m_PlayerData", "PlayerData"),
            B::Cls("m_CharacterData", "CharacterData"),
            B::Cls("m_WeaponData", "WeaponData"),
            B::Int("CurrentEpisode"),
            B::Int("CurrentLevel"),
            B::Cls("m_EpisodeData", "EpisodeData[]")};
}

/// A tree whose every field differs from the default and whose every nullable part is null
/// somewhere, with null runs of the lengths the encoder treats differently.
inline GameData EditedTree() {
    GameData data;
    data.m_PlayerData->PlayerCoins = -123456;
    data.m_CharacterData.reset();
    data.m_WeaponData->CurrentLightWeapon = 2;
    data.m_WeaponData->CurrentHeavyWeapon = 0x7fffffff;
    data.m_WeaponData->CurrentRangedWeapon = -1;
    auto& categories = *data.m_WeaponData->m_Weapons;
    (*categories[0]->Weapon)[1]->Name.reset();
    (*categories[0]->Weapon)[2]->Name = "Sword of \xc3\xa9t\xc3\xa9";
    (*categories[0]->Weapon)[3].reset();
    (*categories[0]->Weapon)[4].reset();
    categories[1]->Weapon.reset();
    // This null category takes index 2 and the one with 300 slots index 3, positions the JSON test
    // relies on.
    categories.emplace_back();
    categories.emplace_back(WeaponCategoriesData(300)); // one run of 300 nulls
    data.CurrentEpisode = 4;
    data.CurrentLevel = -7;
    auto& episodes = *data.m_EpisodeData;
    // Refers into the storage of `episodes`, which the appends further down may move, so the edits
    // through this reference have to come first.
    auto& levels = *episodes[0]->m_LevelData;
    levels[2].reset();
    levels[3]->LevelSceneName.reset();
    levels[9]->Unlock = true;
    // The 10 default levels grow to 265 slots. The last of the 255 new ones is filled next, which
    // leaves a run of 254 nulls, short enough for a one-byte count.
    levels.resize(9 + 255 + 1);
    levels.back() = LevelData("Level1", false); // equal text to an earlier string, shares its record
    episodes.emplace_back(EpisodeData(256, false));
    episodes.emplace_back(std::nullopt);
    episodes.emplace_back(EpisodeData());
    return data;
}

} // namespace game::test
