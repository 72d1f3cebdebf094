/*
 * Tests the save codec in both directions: trees are encoded to stream bytes, and bytes are
 * decoded into a tree or an error text. Input comes from a stored reference stream, from trees
 * built in code and from streams assembled record by record. The rejection tests overwrite fields
 * in copies of the reference stream at fixed offsets, which hold only while that stream keeps its
 * present layout. Results are compared as trees, as bytes and as JSON text, since a stream can
 * decode correctly and still differ from what the encoder writes.
 */
#include "SaveTestSupport.h"
#include "game/core/SaveFormat.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::Bytes;
using test::DefaultBin;
using test::StreamBuilder;
using B = StreamBuilder;
using namespace std::literals;

// The comparison is byte for byte, so a change in record order, object numbering or null encoding
// fails here even if the result still decodes to the same tree.
TEST(SaveFormat, DefaultTreeEncodesToTheBytesOfTheEarlierBuilds) {
    EXPECT_EQ(EncodeSave(GameData()), DefaultBin());
}

// Checks the decoder against the stored stream without using the encoder, so a mistake shared by
// both cannot cancel out as it could in a round trip.
TEST(SaveFormat, DefaultBinDecodesToTheDefaultTreeAndDumpsAsDefaultJson) {
    const SaveResult<GameData> decoded = DecodeSave(DefaultBin());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, GameData());
    EXPECT_EQ(SaveJsonText(*decoded), test::ReadText(test::DataPath("default.json")));

    // What game code reads straight from a loaded save.
    EXPECT_EQ(decoded->m_PlayerData->PlayerCoins, 0);
    const auto& levels = *(*decoded->m_EpisodeData)[0]->m_LevelData;
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_EQ(levels[9]->LevelSceneName, "Level10");
    EXPECT_TRUE(levels[0]->Unlock);
    EXPECT_FALSE(levels[1]->Unlock);
}

TEST(SaveFormat, EditedTreeWithNullsEverywhereRoundTrips) {
    const GameData edited = test::EditedTree();
    const Bytes bytes = EncodeSave(edited);
    const SaveResult<GameData> decoded = DecodeSave(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, edited);
    // Encoding the decoded tree must give the same bytes again, so the output may depend only on
    // the content of the tree and not on how it was built.
    EXPECT_EQ(EncodeSave(*decoded), bytes);

    GameData allNull;
    allNull.m_PlayerData.reset();
    allNull.m_CharacterData.reset();
    allNull.m_WeaponData.reset();
    allNull.m_EpisodeData.reset();
    const SaveResult<GameData> decodedNull = DecodeSave(EncodeSave(allNull));
    ASSERT_TRUE(decodedNull) << decodedNull.error();
    EXPECT_EQ(*decodedNull, allNull);
}

// One null is the single byte 0x0a, 2 to 255 nulls are 0x0d with a one-byte count, and longer runs
// are 0x0e with a four-byte little-endian count. The cases sit on both sides of each switch, and
// 70000 is 0x11170, stored as 70 11 01 00.
TEST(SaveFormat, NullRunsAreEncodedAsTheRuntimeEncodesThem) {
    struct Case {
        std::size_t nulls;
        Bytes entries;
    };
    const Case cases[] = {
        {1, {0x0a}},
        {2, {0x0d, 0x02}},
        {255, {0x0d, 0xff}},
        {256, {0x0e, 0x00, 0x01, 0x00, 0x00}},
        {70000, {0x0e, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        GameData data;
        data.m_EpisodeData.emplace(c.nulls);
        const Bytes bytes = EncodeSave(data);
        // The length byte 0x0b keeps the search from matching the member name m_EpisodeData or the
        // type name EpisodeData[]; the four bytes after the name are library id 2. The literal is
        // split because the E would otherwise count as another hex digit of the escape.
        const std::size_t name = test::Find(bytes, "\x0b"
                                                   "EpisodeData\x02\x00\x00\x00"sv);
        ASSERT_NE(name, std::string_view::npos);
        // The match is 1 length byte, 11 name bytes and 4 library id bytes, 16 in all, so this is
        // where the entries of the array begin.
        const std::size_t entries = name + 16;
        const Bytes written(bytes.begin() + static_cast<std::ptrdiff_t>(entries),
                            bytes.begin() + static_cast<std::ptrdiff_t>(entries + c.entries.size()));
        EXPECT_EQ(written, c.entries) << c.nulls << " nulls";
        // The array holds nothing else: the next record is the one after it in the queue.
        EXPECT_EQ(bytes[entries + c.entries.size()], 0x07) << c.nulls << " nulls";

        const SaveResult<GameData> decoded = DecodeSave(bytes);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, data) << c.nulls << " nulls";
    }
}

TEST(SaveFormat, NullsDumpAsJsonNull) {
    const nlohmann::ordered_json json = SaveToJson(test::EditedTree());
    EXPECT_TRUE(json["m_CharacterData"].is_null());
    EXPECT_TRUE(json["m_WeaponData"]["m_Weapons"][1]["Weapon"].is_null());
    EXPECT_TRUE(json["m_WeaponData"]["m_Weapons"][0]["Weapon"][1]["Name"].is_null());
    EXPECT_TRUE(json["m_WeaponData"]["m_Weapons"][0]["Weapon"][3].is_null());
    EXPECT_EQ(json["m_WeaponData"]["m_Weapons"][3]["Weapon"].size(), 300u);
    // EditedTree appends three episodes to the default one, so index 3 is the plain EpisodeData.
    // Its null level list must stay in the dump as a key with a null value.
    EXPECT_EQ(json["m_EpisodeData"][3].dump(),
              R"({"$type":"EpisodeData","EpisodeTotalLevel":0,"Unlock":false,"m_LevelData":null})");
}

// A stream no .NET writer of the game produced, but that the format allows: members in another
// order, objects written inline and referenced before and after they appear, one object shared
// by two slots, equal strings written as separate objects, a string shared across classes, and
// a class recorded without member types, a library announced in member position.
TEST(SaveFormat, HandBuiltStreamWithForwardReferencesAndRepeatedStringsReads) {
    B s;
    s.Header(1).Library(2);
    s.Class(1, "GameData",
            {B::Int("CurrentLevel"), B::Cls("m_EpisodeData", "EpisodeData[]"),
             B::Cls("m_PlayerData", "PlayerData"), B::Cls("m_CharacterData", "CharacterData"),
             B::Cls("m_WeaponData", "WeaponData"), B::Int("CurrentEpisode")});
    s.I32(7).Ref(30).Ref(10).Null();
    // A second library of the game's assembly, announced where the record that uses it stands.
    s.Library(3, "Assembly-CSharp, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null");
    // This record is itself the value of m_WeaponData, so its own four values have to be written
    // before the root can continue with CurrentEpisode.
    s.Class(5, "WeaponData",
            {B::Int("CurrentLightWeapon"), B::Int("CurrentHeavyWeapon"), B::Int("CurrentRangedWeapon"),
             B::Cls("m_Weapons", "WeaponCategoriesData[]")},
            3);
    s.I32(1).I32(2).I32(3).Ref(20);
    s.I32(3); // CurrentEpisode
    // Slots 0 and 2 name the same object 31, which is defined only after the array.
    s.Array(30, 3, "EpisodeData").Ref(31).Null().Ref(31);
    s.Class(31, "EpisodeData",
            {B::Int("EpisodeTotalLevel"), B::Bool("Unlock"), B::Cls("m_LevelData", "LevelData[]")});
    s.I32(2).U8(1).Ref(40);
    s.Array(40, 2, "LevelData");
    s.Class(41, "LevelData", {B::Str("LevelSceneName"), B::Bool("Unlock")}).String(50, "Level1").U8(1);
    // Takes its member names and types from object 41 and so writes only its values. Its string
    // gets id 51 although the text equals that of string 50.
    s.ClassWithId(42, 41).String(51, "Level1").U8(0);
    s.Array(20, 1, "WeaponCategoriesData").Ref(21);
    s.Class(21, "WeaponCategoriesData", {B::Cls("Weapon", "WeaponSelectionData[]")}).Ref(22);
    s.Array(22, 2, "WeaponSelectionData").Ref(23).Null();
    s.Class(23, "WeaponSelectionData", {B::Str("Name"), B::Bool("unlock")}).Ref(50).U8(1);
    // The record holds no member types, so the integer has to carry its own, hence TypedInt and
    // not a bare I32.
    s.UntypedClass(10, "PlayerData", {B::Int("PlayerCoins")}).TypedInt(1234);
    s.End();

    GameData expected;
    expected.m_PlayerData = PlayerData(1234);
    expected.m_CharacterData.reset();
    expected.m_WeaponData->CurrentLightWeapon = 1;
    expected.m_WeaponData->CurrentHeavyWeapon = 2;
    expected.m_WeaponData->CurrentRangedWeapon = 3;
    WeaponCategoriesData category(2);
    (*category.Weapon)[0] = WeaponSelectionData(true);
    (*category.Weapon)[0]->Name = "Level1";
    expected.m_WeaponData->m_Weapons.emplace().emplace_back(category);
    expected.CurrentEpisode = 3;
    expected.CurrentLevel = 7;
    EpisodeData episode(2, true);
    (*episode.m_LevelData)[0] = LevelData("Level1", true);
    (*episode.m_LevelData)[1] = LevelData("Level1", false);
    // The object shared by slots 0 and 2 is expected as two equal values, because the tree holds
    // values and cannot express sharing.
    expected.m_EpisodeData = {{episode, std::nullopt, episode}};

    const SaveResult<GameData> decoded = DecodeSave(s.Get());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, expected);
}

// Parts absent from the stream must read as null, not as the parts GameData() creates, so a
// decoder that filled in a default tree would fail here.
TEST(SaveFormat, MembersTheStreamDoesNotRecordReadAsZeroOrNull) {
    B s;
    s.Header(1).Library(2).Class(1, "GameData",
                                 {B::Int("CurrentLevel"), B::Cls("m_PlayerData", "PlayerData")});
    s.I32(5).Ref(3);
    // The object exists but records no members, so PlayerCoins reads as 0 while m_PlayerData
    // itself is not null.
    s.Class(3, "PlayerData", {}).End();
    const SaveResult<GameData> decoded = DecodeSave(s.Get());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->CurrentLevel, 5);
    EXPECT_EQ(decoded->m_PlayerData, PlayerData(0));
    EXPECT_FALSE(decoded->m_CharacterData);
    EXPECT_FALSE(decoded->m_WeaponData);
    EXPECT_FALSE(decoded->m_EpisodeData);
}

TEST(SaveFormat, BytesAfterMessageEndAreIgnored) {
    Bytes bytes = DefaultBin();
    bytes.insert(bytes.end(), {0x00, 0xff, 0x13, 0x37});
    const SaveResult<GameData> decoded = DecodeSave(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, GameData());
}

TEST(SaveFormat, EveryTruncationOfDefaultBinIsRejected) {
    const Bytes& full = DefaultBin();
    // Runs from the empty prefix to one byte short of the whole stream, so losing just the final
    // byte must also be reported as truncation.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const SaveResult<GameData> decoded = DecodeSave(std::span(full.data(), size));
        ASSERT_FALSE(decoded) << "accepted the first " << size << " bytes";
        EXPECT_NE(decoded.error().find("truncated"), std::string::npos) << size << ": " << decoded.error();
    }
}

// Overwrites bytes in a fresh copy without changing its length, so the offsets behind the patch
// stay valid. The new bytes must fit inside the stream, as the copy does not grow it.
Bytes Patched(std::size_t offset, std::initializer_list<std::uint8_t> with) {
    Bytes bytes = DefaultBin();
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

Bytes PatchedInt32(std::size_t offset, std::int32_t value) {
    Bytes bytes = DefaultBin();
    test::PutInt32(bytes, offset, value);
    return bytes;
}

// Overwrites the first match of `from`, starting at its first byte. `to` may be shorter, and the
// rest of the match then stays: the replacement ending in 0x04 changes one byte after "Unlock" and
// keeps the two behind it.
Bytes Replaced(std::string_view from, std::string_view to) {
    Bytes bytes = DefaultBin();
    const std::size_t at = test::Find(bytes, from);
    EXPECT_NE(at, std::string_view::npos) << from;
    std::copy(to.begin(), to.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

/// A GameData root whose m_EpisodeData is an inline LevelData-typed chain `depth` records deep.
Bytes DeeplyNested(int depth) {
    B s;
    s.Header(1).Library(2).Class(1, "GameData", {B::Cls("m_EpisodeData", "EpisodeData[]")});
    // Each level adds an array and an episode inside it, with ids 100 and 101, then 102 and 103.
    // Below the first level the arrays hold EpisodeData where LevelData is declared, so the depth
    // limit has to be reported before that mismatch.
    for (int i = 0; i < depth; ++i) {
        s.Array(100 + 2 * i, 1, "EpisodeData");
        if (i == 0) {
            s.Class(101, "EpisodeData", {B::Cls("m_LevelData", "LevelData[]")});
        } else {
            s.ClassWithId(101 + 2 * i, 101);
        }
    }
    s.Null();
    return s.End().Get();
}

// Offsets below are those of default.records.txt.
constexpr std::size_t k_RootFirstReference = 0x111;  // GameData.m_PlayerData -> id 3
constexpr std::size_t k_EpisodeArraySlot = 0x237;    // slot 0 of array 6 -> id 8
// Within the array record the rank is at +6 and the length at +10, behind the type byte, the id,
// the array kind and the rank.
constexpr std::size_t k_LevelArray = 0x322;          // BinaryArray 11, LevelData[10]
// The array's head takes 1+4+1+4+4+1 bytes, then 10 for the length-prefixed element name and 4 for
// the library id, 29 in all: 0x322 + 0x1d = 0x33f.
constexpr std::size_t k_LevelArrayFirstSlot = 0x33f; // slot 0 of array 11 -> id 14
constexpr std::size_t k_Level2String = 0x437;        // BinaryObjectString 35 'Level2'
constexpr std::size_t k_SecondCategory = 0x314;      // ClassWithId 10 (metadata of id 9)
constexpr std::size_t k_RootLibraryId = 0x10d;       // library id of the GameData record

TEST(SaveFormat, DamagedStreamsAreRejectedWithOneClearError) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error; ///< Part of the expected message.
    };
    // Patches use hexadecimal offsets while messages print decimal ones: 0x111 is 273. In the
    // stream header the root id is at offset 1 and the major version at 9. A string length of ff
    // ff ff ff 07 decodes to 0x7fffffff and fails for lack of data, while a last byte of 7f needs
    // 35 bits and is out of range. The run 0d 0b claims 11 nulls in an array of 10 slots.
    const Case cases[] = {
        {"empty", {}, "truncated at offset 0"},
        {"not a stream", Patched(0, {0x05}), "does not start with a SerializedStreamHeader"},
        {"version 2.0", PatchedInt32(9, 2), "version 2.0"},
        {"unknown record type", Patched(k_RootFirstReference, {0xff}),
         "unknown record type 255 at offset 273"},
        {"system class record", Patched(k_RootFirstReference, {0x04}),
         "SystemClassWithMembersAndTypes record"},
        {"primitive record as a typed member", Patched(k_RootFirstReference, {0x08}),
         "MemberPrimitiveTyped record"},
        {"null run as a member", Patched(k_RootFirstReference, {0x0d}),
         "ObjectNullMultiple256 record at offset 273"},
        {"reference between objects", Patched(0x12d, {0x09}), "MemberReference record at offset 301"},
        {"foreign root class", Replaced("\x08GameData"sv, "\x08GameDatx"sv), "class 'GameDatx' at offset 93"},
        {"foreign library", Replaced("Assembly-CSharp"sv, "Assembly-FSharp"sv),
         "member GameData.m_PlayerData at offset 93 names library 'Assembly-FSharp, Version"},
        {"root is another class", PatchedInt32(1, 3), "root object is a PlayerData, expected a GameData"},
        {"root never defined", PatchedInt32(1, 99), "root object id 99 is never defined"},
        {"unknown member", Replaced("PlayerCoins"sv, "PlayerCoinz"sv), "no member 'PlayerCoinz'"},
        {"member type changed", Replaced("PlayerCoins\x00\x08"sv, "PlayerCoins\x00\x01"sv),
         "PlayerData.PlayerCoins at offset 301 is recorded as primitive type 1, expected Int32"},
        {"string member recorded as class", Replaced("Unlock\x01\x00\x01"sv, "Unlock\x04"sv),
         "LevelData.LevelSceneName at offset 1009 is recorded as Class, expected String"},
        {"member class renamed", Replaced("\x0aPlayerData\x02"sv, "\x0aPlayerDaty\x02"sv),
         "recorded as Class 'PlayerDaty', expected Class PlayerData"},
        // The array swallows the records after it as its entries until MessageEnd, never allocating
        // for its declared length.
        {"huge array length", PatchedInt32(k_LevelArray + 10, 0x7fffffff),
         "MessageEnd record at offset 1465"},
        {"negative array length", PatchedInt32(k_LevelArray + 10, -1), "negative length -1"},
        {"rank 2", PatchedInt32(k_LevelArray + 6, 2), "rank 2"},
        {"huge string length", Patched(k_Level2String + 5, {0xff, 0xff, 0xff, 0xff, 0x07}), "truncated"},
        {"string length past 31 bits", Patched(k_Level2String + 5, {0xff, 0xff, 0xff, 0xff, 0x7f}),
         "out of range"},
        {"invalid UTF-8", Patched(k_Level2String + 6, {0xc3, 0x28}), "not valid UTF-8"},
        {"reference to an undefined id", PatchedInt32(k_RootFirstReference + 1, 999), "never defines"},
        {"reference to id 0", PatchedInt32(k_RootFirstReference + 1, 0), "object id 0"},
        {"metadata id out of range", PatchedInt32(k_SecondCategory + 5, 77), "metadata of object id 77"},
        {"library id out of range", PatchedInt32(k_RootLibraryId, 5),
         "class GameData at offset 93 names library id 5"},
        {"duplicate object id", PatchedInt32(k_Level2String + 1, 34), "object id 34 is defined twice"},
        {"reference of the wrong class", PatchedInt32(k_RootFirstReference + 1, 4),
         "m_PlayerData refers to object id 4, a CharacterData, expected a PlayerData"},
        {"string where a class belongs", PatchedInt32(k_LevelArrayFirstSlot + 1, 34),
         "a string, expected a LevelData"},
        {"cycle through the root", PatchedInt32(k_EpisodeArraySlot + 1, 1), "a cycle"},
        {"array holding itself", PatchedInt32(k_LevelArrayFirstSlot + 1, 11), "a cycle"},
        {"null run overruns the array", Patched(k_LevelArrayFirstSlot, {0x0d, 0x0b}), "overruns array 11"},
        {"nesting too deep", DeeplyNested(10000), "records nested more than 32 deep"},
        {"huge null run in a tiny stream",
         B().Header()
             .Library()
             .Class(1, "GameData", {B::Cls("m_EpisodeData", "EpisodeData[]")})
             .Array(2, 0x7fffffff, "EpisodeData")
             .NullsMany(0x7fffffff)
             .End()
             .Get(),
         "would exceed 64 MiB"},
    };
    for (const Case& c : cases) {
        const SaveResult<GameData> decoded = DecodeSave(c.bytes);
        // Fatal, because error() is meaningful only after a failed decode. The checks below are
        // not, so one wrong message does not hide the remaining cases.
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_NE(decoded.error().find(c.error), std::string::npos) << c.name << ": " << decoded.error();
        EXPECT_EQ(decoded.error().find('\n'), std::string::npos) << c.name;
    }
}

// One shared object referenced from many slots is copied into each; a few kilobytes of
// references must not expand into gigabytes.
TEST(SaveFormat, SharedObjectsCannotExpandPastTheDecodeLimit) {
    // Two nested arrays of this size ask for 4000 * 4000 = 16 million weapon entries, while their
    // references take only 2 * 4000 * 5 = 40000 bytes of stream.
    constexpr std::int32_t k_Slots = 4000;
    B s;
    s.Header().Library().Class(1, "GameData", {B::Cls("m_WeaponData", "WeaponData")}).Ref(3);
    s.Class(3, "WeaponData", {B::Cls("m_Weapons", "WeaponCategoriesData[]")}).Ref(4);
    s.Array(4, k_Slots, "WeaponCategoriesData");
    for (std::int32_t i = 0; i < k_Slots; ++i) {
        s.Ref(5);
    }
    s.Class(5, "WeaponCategoriesData", {B::Cls("Weapon", "WeaponSelectionData[]")}).Ref(6);
    s.Array(6, k_Slots, "WeaponSelectionData");
    for (std::int32_t i = 0; i < k_Slots; ++i) {
        s.Ref(7);
    }
    s.Class(7, "WeaponSelectionData", {B::Str("Name")}).String(8, "Weapon").End();

    const SaveResult<GameData> decoded = DecodeSave(s.Get());
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("would exceed 64 MiB"), std::string::npos) << decoded.error();
}

} // namespace
} // namespace game
