/*
 * Decodes a binary object stream into a GameData tree and reports malformed input as an error
 * message. DecodeSave runs a Parser, which reads through a ByteReader and files objects as rows
 * pointing into shared pools, and then a Binder, which looks those rows up by id and copies them
 * into the tree. Parse has to finish before Find or BindRoot is used, because the id index is
 * built at its end. The Parser must outlive the Binder, which holds a reference to it. Format
 * errors at any depth leave through Fail as a DecodeFailure.
 */
#include "SaveSchema.h"
#include "game/core/SaveFormat.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <new>
#include <unordered_map>

// Decoding runs in two passes. The parser walks the records once, checks every class
// against the saved classes as its metadata arrives and stores objects in flat tables whose
// size is bounded by the bytes read. The binder then builds the tree from the root, following
// references in either direction, refusing cycles and charging every array slot and string
// copy against k_MaxDecodedSaveBytes before allocating it.

namespace game {

namespace {

using namespace detail;

/// Thrown inside the decoder only; DecodeSave turns it into its SaveError.
struct DecodeFailure {
    std::string message;
};

// Since this does not return, callers can use a value straight after the check that guards it,
// such as the iterator in CheckLibrary.
[[noreturn]] void Fail(std::string message) {
    throw DecodeFailure{std::move(message)};
}

std::string At(std::size_t offset) {
    return " at offset " + std::to_string(offset);
}

// Makes text from the stream fit for a one-line message. At most 64 bytes are shown and bytes
// outside printable ASCII become '?', so a newline in a class name cannot split the line. A
// 70-byte name shows its first 64 bytes followed by "...".
std::string Quoted(std::string_view s) {
    constexpr std::size_t k_MaxShown = 64;
    std::string out = "'";
    for (char c : s.substr(0, k_MaxShown)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    out += s.size() > k_MaxShown ? "...'" : "'";
    return out;
}

// Returns null for a byte that matches no known record. ReadRecord relies on that to tell an
// unknown record from a known one in the wrong place, and tests for null before building a string
// from the result.
const char* RecordName(std::uint8_t type) {
    switch (static_cast<RecordType>(type)) {
    case RecordType::SerializedStreamHeader:
        return "SerializedStreamHeader";
    case RecordType::ClassWithId:
        return "ClassWithId";
    case RecordType::SystemClassWithMembers:
        return "SystemClassWithMembers";
    case RecordType::ClassWithMembers:
        return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes:
        return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes:
        return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString:
        return "BinaryObjectString";
    case RecordType::BinaryArray:
        return "BinaryArray";
    case RecordType::MemberPrimitiveTyped:
        return "MemberPrimitiveTyped";
    case RecordType::MemberReference:
        return "MemberReference";
    case RecordType::ObjectNull:
        return "ObjectNull";
    case RecordType::MessageEnd:
        return "MessageEnd";
    case RecordType::BinaryLibrary:
        return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256:
        return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple:
        return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive:
        return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject:
        return "ArraySingleObject";
    case RecordType::ArraySingleString:
        return "ArraySingleString";
    case RecordType::MethodCall:
        return "MethodCall";
    case RecordType::MethodReturn:
        return "MethodReturn";
    }
    return nullptr;
}

// Falls back to "unknown" rather than null, because callers put the result directly into a message
// and the type byte may hold any value.
const char* BinaryTypeName(BinaryType type) {
    switch (type) {
    case BinaryType::Primitive:
        return "Primitive";
    case BinaryType::String:
        return "String";
    case BinaryType::Object:
        return "Object";
    case BinaryType::SystemClass:
        return "SystemClass";
    case BinaryType::Class:
        return "Class";
    case BinaryType::ObjectArray:
        return "ObjectArray";
    case BinaryType::StringArray:
        return "StringArray";
    case BinaryType::PrimitiveArray:
        return "PrimitiveArray";
    }
    return "unknown";
}

// The lead byte decides how many continuation bytes follow, and `cp` collects the payload bits so
// that the finished code point can be range-checked. An empty string is valid.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xe0) == 0xc0) {
            extra = 1;
            cp = b0 & 0x1fu;
        } else if ((b0 & 0xf0) == 0xe0) {
            extra = 2;
            cp = b0 & 0x0fu;
        } else if ((b0 & 0xf8) == 0xf0) {
            extra = 3;
            cp = b0 & 0x07u;
        } else {
            return false;
        }
        // The difference still counts the lead byte, so a two-byte sequence cut off at the last
        // byte gives 1 <= 1 and fails before the loop reads past the end.
        if (s.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3fu);
        }
        constexpr std::uint32_t k_Smallest[] = {0, 0x80, 0x800, 0x10000};
        // The table, indexed by the number of continuation bytes, rejects overlong forms: C0 80
        // decodes to 0, below the 0x80 a two-byte form must reach. The other tests reject
        // surrogates and values past the Unicode range, such as F4 90 80 80, which decodes to
        // 0x110000.
        if (cp < k_Smallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// A forward-only cursor over the stream. Reads call Need before touching bytes, so the position
// never passes the end and Remaining cannot wrap. The `what` argument serves only to name the item
// in an error message.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Offset() const { return m_pos; }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

    std::uint8_t U8(std::string_view what) {
        Need(1, what);
        return m_bytes[m_pos++];
    }

    std::int32_t I32(std::string_view what) {
        Need(4, what);
        std::uint32_t u = 0;
        // Assembles the value from little-endian bytes whatever the byte order of the host: 0A 01
        // 00 00 gives 0x010A, which is 266.
        for (int k = 0; k < 4; ++k) {
            u |= static_cast<std::uint32_t>(m_bytes[m_pos++]) << (8 * k);
        }
        return static_cast<std::int32_t>(u);
    }

    /// Length-prefixed string; the view stays valid as long as the stream bytes.
    std::string_view Text(std::string_view what) {
        const std::size_t start = m_pos;
        std::uint32_t length = 0;
        // The length is stored seven bits per byte, lowest group first, with the high bit set
        // while more bytes follow. For example, AC 02 gives 44 + (2 << 7) = 300.
        for (int k = 0;; ++k) {
            const std::uint8_t b = U8(what);
            // The fifth byte is shifted by 28, so only three more bits fit into a non-negative
            // 32-bit length. The test also rejects a set continuation bit, which guarantees that
            // the loop stops by the fifth byte.
            if (k == 4 && b > 0x07) {
                Fail("length of " + std::string(what) + At(start) + " is out of range");
            }
            length |= static_cast<std::uint32_t>(b & 0x7fu) << (7 * k);
            if ((b & 0x80u) == 0) {
                break;
            }
        }
        Need(length, what);
        const auto* chars = reinterpret_cast<const char*>(m_bytes.data() + m_pos);
        m_pos += length;
        return {chars, length};
    }

private:
    // Compares against the bytes left instead of adding `n` to the position, so a huge length
    // cannot overflow the check.
    void Need(std::size_t n, std::string_view what) const {
        if (Remaining() < n) {
            Fail("stream truncated" + At(m_pos) + " while reading " + std::string(what));
        }
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// Absent comes first, so value-initialised entries start as "not recorded". Null is different: the
// stream did record the member or slot, and recorded it as null.
enum class ValueKind : std::uint8_t { Absent, Null, Int32, Boolean, Ref };

/// A member value or an array entry as recorded.
struct Value {
    ValueKind kind = ValueKind::Absent;
    std::int32_t number = 0; ///< Int32 value, Boolean 0/1, referenced object id, or length of a Null run.
};

enum class ObjectKind : std::uint8_t { Class, Array, String };

// One row per object read. The contents are addressed by index instead of pointer, because the
// pools may reallocate while parsing goes on. For arrays `count` and `length` can differ: one
// object followed by a run of nine nulls has a count of 2 and a length of 10.
struct Object {
    std::int32_t id = 0;
    ObjectKind kind = ObjectKind::Class;
    std::size_t classIndex = 0; ///< Class of a Class object or of an Array's elements.
    std::size_t offset = 0;     ///< Where its record starts, for messages.
    std::size_t begin = 0;      ///< First value (Class, Array) or character (String) in the shared pools.
    std::size_t count = 0;      ///< Values (Class: one per field; Array: entries) or characters.
    std::int32_t length = 0;    ///< Slots of an Array.
};

/// Member layout recorded by a class record that carries metadata.
struct Metadata {
    std::size_t classIndex = 0;
    // Decides how ReadMembers reads primitives: as bare bytes when types were recorded, otherwise
    // as complete records.
    bool typed = false;
    std::size_t memberCount = 0;
    std::array<std::size_t, k_MaxFieldCount> fieldOfMember{}; ///< Our field index of each recorded member.
};

/// Where a record stands, which decides the records allowed there.
enum class Place : std::uint8_t {
    TopLevel,
    Member,        ///< A reference-typed member of a class with member types.
    UntypedMember, ///< Any member of a class recorded without member types.
    // The one place where a run of several nulls may stand.
    ArrayEntry,
};

std::string FieldName(std::size_t classIndex, std::size_t field) {
    return std::string(k_ClassInfos[classIndex].name) + "." +
           std::string(k_ClassInfos[classIndex].fields[field].name);
}

// Walks the stream once and keeps what it finds in flat tables. An instance serves a single Parse
// call, as the cursor cannot go back, and the accessors are meant for use after that call.
// References are stored as plain ids and not followed here, since their target may come later in
// the stream.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : m_in(bytes) {}

    void Parse() {
        ReadHeader();
        while (!m_ended) {
            (void)ReadRecord(Place::TopLevel, 0);
        }
        // Bytes after MessageEnd were never read by the earlier builds either.
        IndexObjects();
    }

    std::int32_t RootId() const { return m_rootId; }
    const std::vector<Object>& Objects() const { return m_objects; }
    const std::vector<Value>& Values() const { return m_values; }
    const std::string& Text() const { return m_text; }

    /// Index into Objects() of the object with this id, or none.
    std::optional<std::size_t> Find(std::int32_t id) const {
        // Index 0 makes the key the smallest pair possible for this id, so the search lands on the
        // entry of that id if there is one.
        auto it =
            std::lower_bound(m_index.begin(), m_index.end(), std::pair<std::int32_t, std::size_t>{id, 0});
        if (it == m_index.end() || it->first != id) {
            return std::nullopt;
        }
        return it->second;
    }

private:
    void ReadHeader() {
        const std::uint8_t type = m_in.U8("the stream header");
        if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            Fail("stream does not start with a SerializedStreamHeader record (found record type " +
                 std::to_string(type) + ")");
        }
        m_rootId = m_in.I32("the stream header");
        (void)m_in.I32("the stream header"); // header id: remoting headers are not used by saves
        const std::int32_t major = m_in.I32("the stream header");
        const std::int32_t minor = m_in.I32("the stream header");
        if (major != 1 || minor != 0) {
            Fail("stream format version " + std::to_string(major) + "." + std::to_string(minor) +
                 " is not supported (expected 1.0)");
        }
        // Object records with id 0 are refused as well, so a root id of 0 could never be found.
        if (m_rootId == 0) {
            Fail("stream header names no root object");
        }
    }

    // Reads one record and returns what it means to its holder: a reference, a null or a
    // primitive. Object records are stored in the tables and reduced to their id, so inline and
    // separate objects look the same to the binder. Inside the switch, `break` means that the
    // record is known but not allowed at this place, which leads to the errors below it.
    Value ReadRecord(Place place, int depth) {
        // Nested records recurse through ReadRecord, so this limit bounds the use of the call
        // stack. Top-level records have depth 0, so depth 32 still passes and depth 33 fails.
        if (depth > k_MaxSaveNesting) {
            Fail("records nested more than " + std::to_string(k_MaxSaveNesting) + " deep" +
                 At(m_in.Offset()));
        }
        // Repeats only after a library record, which yields no value of its own. The next record
        // is then read for the same place and at the same depth.
        for (;;) {
            const std::size_t offset = m_in.Offset();
            const std::uint8_t type = m_in.U8("a record type");
            switch (static_cast<RecordType>(type)) {
            case RecordType::BinaryLibrary:
                ReadLibrary();
                continue; // precedes the record that uses it
            case RecordType::ClassWithId:
                return RefTo(ReadClassWithId(offset, depth));
            case RecordType::ClassWithMembers:
                return RefTo(ReadClassWithMembers(offset, depth, false));
            case RecordType::ClassWithMembersAndTypes:
                return RefTo(ReadClassWithMembers(offset, depth, true));
            case RecordType::BinaryObjectString:
                return RefTo(ReadString(offset));
            case RecordType::BinaryArray:
                return RefTo(ReadArray(offset, depth));
            case RecordType::MemberReference: {
                if (place == Place::TopLevel) {
                    break;
                }
                const std::int32_t id = m_in.I32("a MemberReference");
                if (id == 0) {
                    Fail("MemberReference" + At(offset) + " refers to object id 0");
                }
                return {ValueKind::Ref, id};
            }
            case RecordType::ObjectNull:
                if (place == Place::TopLevel) {
                    break;
                }
                // A single null counts as a run of one, so ReadArray can treat both forms alike.
                return {ValueKind::Null, 1};
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                if (place != Place::ArrayEntry) {
                    break;
                }
                // The short form stores the count in one byte, the long form in four. A count
                // below 1 is refused because it would leave ReadArray's slot counter standing
                // still or move it backwards.
                const std::int32_t count =
                    type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)
                        ? m_in.U8("a null run")
                        : m_in.I32("a null run");
                if (count < 1) {
                    Fail("null run of " + std::to_string(count) + At(offset));
                }
                return {ValueKind::Null, count};
            }
            case RecordType::MemberPrimitiveTyped: {
                if (place != Place::UntypedMember) {
                    break;
                }
                const std::uint8_t primitive = m_in.U8("a MemberPrimitiveTyped");
                if (primitive == static_cast<std::uint8_t>(PrimitiveType::Int32)) {
                    return {ValueKind::Int32, m_in.I32("a MemberPrimitiveTyped")};
                }
                if (primitive == static_cast<std::uint8_t>(PrimitiveType::Boolean)) {
                    return {ValueKind::Boolean, m_in.U8("a MemberPrimitiveTyped") != 0 ? 1 : 0};
                }
                Fail("MemberPrimitiveTyped" + At(offset) + " holds primitive type " +
                     std::to_string(primitive) + "; saved members are Int32 or Boolean");
            }
            case RecordType::MessageEnd:
                if (place != Place::TopLevel) {
                    break;
                }
                // Stops the loop in Parse, which ignores the value returned here.
                m_ended = true;
                return {};
            case RecordType::SerializedStreamHeader:
            case RecordType::SystemClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
            case RecordType::MethodCall:
            case RecordType::MethodReturn:
                Fail(std::string(RecordName(type)) + " record" + At(offset) +
                     " is not part of a save stream");
            }
            if (RecordName(type) == nullptr) {
                Fail("unknown record type " + std::to_string(type) + At(offset));
            }
            Fail(std::string(RecordName(type)) + " record" + At(offset) + " cannot stand " +
                 (place == Place::TopLevel ? "between objects" : "here"));
        }
    }

    static Value RefTo(std::int32_t id) { return {ValueKind::Ref, id}; }

    void ReadLibrary() {
        // The record type byte has already been consumed, so the record starts one byte back.
        const std::size_t offset = m_in.Offset() - 1;
        const std::int32_t id = m_in.I32("a BinaryLibrary");
        const std::string_view name = m_in.Text("a library name");
        // Only the part before the first comma is compared, so the version and other details after
        // it do not matter. A name without a comma is compared whole.
        const std::string_view simple = name.substr(0, name.find(','));
        // A foreign library is stored, not refused. It becomes an error only when a class, member
        // or array names it, in CheckLibrary.
        if (!m_libraries.emplace(id, Library{std::string(name), simple == k_LibrarySimpleName}).second) {
            Fail("library id " + std::to_string(id) + At(offset) + " is already defined");
        }
    }

    /// `user` names the record or member that names library `id`, with its offset.
    void CheckLibrary(std::int32_t id, const std::string& user) {
        auto it = m_libraries.find(id);
        if (it == m_libraries.end()) {
            Fail(user + " names library id " + std::to_string(id) + ", which is not defined before it");
        }
        if (!it->second.ours) {
            Fail(user + " names library " + Quoted(it->second.name) + ", not the game's");
        }
    }

    std::int32_t ReadObjectId(std::string_view what, std::size_t offset) {
        const std::int32_t id = m_in.I32(what);
        if (id == 0) {
            Fail(std::string(what) + At(offset) + " has object id 0");
        }
        return id;
    }

    static std::optional<std::size_t> ClassByName(std::string_view name) {
        for (std::size_t i = 0; i < k_SaveClassCount; ++i) {
            if (k_ClassInfos[i].name == name) {
                return i;
            }
        }
        return std::nullopt;
    }

    std::size_t ReadClassName(std::size_t offset) {
        const std::string_view name = m_in.Text("a class name");
        const auto index = ClassByName(name);
        if (!index) {
            Fail("class " + Quoted(name) + At(offset) + " is not part of a save");
        }
        return *index;
    }

    // Reads a class record that brings its own layout: id, class name, member names, optional
    // member types and library id, then the values. The reads must keep this order, as each one
    // starts where the previous one ended.
    std::int32_t ReadClassWithMembers(std::size_t offset, int depth, bool typed) {
        const std::int32_t id = ReadObjectId("a class record", offset);
        Metadata meta;
        meta.typed = typed;
        meta.classIndex = ReadClassName(offset);
        const ClassInfo& info = k_ClassInfos[meta.classIndex];
        const std::int32_t memberCount = m_in.I32("a member count");
        // Checked before the count is used, since the loops over members index arrays of fixed
        // size. A smaller count is accepted, and the members left out stay Absent.
        if (memberCount < 0 || static_cast<std::size_t>(memberCount) > info.fieldCount) {
            Fail("class " + std::string(info.name) + At(offset) + " records " + std::to_string(memberCount) +
                 " members; it has " + std::to_string(info.fieldCount));
        }
        meta.memberCount = static_cast<std::size_t>(memberCount);
        std::array<bool, k_MaxFieldCount> seen{};
        for (std::size_t m = 0; m < meta.memberCount; ++m) {
            const std::string_view name = m_in.Text("a member name");
            std::size_t field = 0;
            // The recorded order may differ from ours, so each member is matched by name and its
            // field index remembered. If a stream records Unlock before LevelSceneName,
            // fieldOfMember becomes {1, 0}.
            while (field < info.fieldCount && info.fields[field].name != name) {
                ++field;
            }
            if (field == info.fieldCount) {
                Fail("class " + std::string(info.name) + At(offset) + " has no member " + Quoted(name));
            }
            if (seen[field]) {
                Fail("member " + FieldName(meta.classIndex, field) + At(offset) + " is recorded twice");
            }
            seen[field] = true;
            meta.fieldOfMember[m] = field;
        }
        if (typed) {
            ReadMemberTypes(meta, offset);
        }
        CheckLibrary(m_in.I32("a class library id"), "class " + std::string(info.name) + At(offset));
        // Stored before the members are read, because an object nested in them may already refer
        // to this layout through ClassWithId. The check catches repeated ids among layout-carrying
        // records only; IndexObjects covers all objects.
        if (!m_metadata.emplace(id, meta).second) {
            Fail("object id " + std::to_string(id) + At(offset) + " is already defined");
        }
        ReadMembers(meta, id, offset, depth);
        return id;
    }

    // The stream lists the type bytes of all members first and then the extra details of those
    // that need them, hence two loops. For a LevelData with both members recorded, that is two
    // type bytes followed by a single primitive code for Unlock, since String has no details.
    void ReadMemberTypes(const Metadata& meta, std::size_t offset) {
        std::array<BinaryType, k_MaxFieldCount> types{};
        for (std::size_t m = 0; m < meta.memberCount; ++m) {
            types[m] = static_cast<BinaryType>(m_in.U8("member types"));
        }
        for (std::size_t m = 0; m < meta.memberCount; ++m) {
            const std::size_t field = meta.fieldOfMember[m];
            const FieldInfo& info = k_ClassInfos[meta.classIndex].fields[field];
            // Ends in Fail, so after a mismatch the reads that follow in the same case do not run.
            const auto wrongType = [&](const std::string& recorded, const std::string& expected) {
                Fail("member " + FieldName(meta.classIndex, field) + At(offset) + " is recorded as " +
                     recorded + ", expected " + expected);
            };
            switch (info.kind) {
            case FieldKind::Int32:
            case FieldKind::Boolean: {
                const bool isInt = info.kind == FieldKind::Int32;
                const std::string expected = isInt ? "Int32" : "Boolean";
                if (types[m] != BinaryType::Primitive) {
                    wrongType(BinaryTypeName(types[m]), expected);
                }
                const std::uint8_t primitive = m_in.U8("member types");
                const auto wanted = isInt ? PrimitiveType::Int32 : PrimitiveType::Boolean;
                if (primitive != static_cast<std::uint8_t>(wanted)) {
                    wrongType("primitive type " + std::to_string(primitive), expected);
                }
                break;
            }
            case FieldKind::String:
                if (types[m] != BinaryType::String) {
                    wrongType(BinaryTypeName(types[m]), "String");
                }
                break;
            case FieldKind::Object:
            case FieldKind::ObjectArray: {
                // A member's array type is written as the element class plus "[]", for example
                // "EpisodeData[]", whereas the array record itself names the bare element class.
                std::string expected(k_ClassInfos[info.target].name);
                if (info.kind == FieldKind::ObjectArray) {
                    expected += "[]";
                }
                if (types[m] != BinaryType::Class) {
                    wrongType(BinaryTypeName(types[m]), "Class " + expected);
                }
                const std::string_view className = m_in.Text("a member class name");
                if (className != expected) {
                    wrongType("Class " + Quoted(className), "Class " + expected);
                }
                CheckLibrary(m_in.I32("a member library id"),
                             "member " + FieldName(meta.classIndex, field) + At(offset));
                break;
            }
            }
        }
    }

    // Reads the values in recorded order but files them by field index. Fields that the stream
    // leaves out keep the kind Absent.
    void ReadMembers(const Metadata& meta, std::int32_t id, std::size_t offset, int depth) {
        const ClassInfo& info = k_ClassInfos[meta.classIndex];
        std::array<Value, k_MaxFieldCount> values{};
        for (std::size_t m = 0; m < meta.memberCount; ++m) {
            const std::size_t field = meta.fieldOfMember[m];
            const FieldKind kind = info.fields[field].kind;
            const bool primitive = kind == FieldKind::Int32 || kind == FieldKind::Boolean;
            Value value;
            // With recorded types a primitive is stored bare, without a record type byte in front.
            // Every other case goes through ReadRecord.
            if (meta.typed && kind == FieldKind::Int32) {
                value = {ValueKind::Int32, m_in.I32("an Int32 member")};
            } else if (meta.typed && kind == FieldKind::Boolean) {
                value = {ValueKind::Boolean, m_in.U8("a Boolean member") != 0 ? 1 : 0};
            } else {
                const std::size_t valueOffset = m_in.Offset();
                value = ReadRecord(meta.typed ? Place::Member : Place::UntypedMember, depth + 1);
                // A primitive has to match its field exactly, while a reference field takes a null
                // or any reference. Whether the target has the right class is checked later in
                // Binder::Resolve, because the target may not have been read yet.
                const bool fits = primitive ? value.kind == (kind == FieldKind::Int32 ? ValueKind::Int32
                                                                                      : ValueKind::Boolean)
                                            : (value.kind == ValueKind::Null || value.kind == ValueKind::Ref);
                if (!fits) {
                    Fail("value of member " + FieldName(meta.classIndex, field) + At(valueOffset) +
                         " has the wrong type");
                }
            }
            values[field] = value;
        }
        Object object;
        object.id = id;
        object.kind = ObjectKind::Class;
        object.classIndex = meta.classIndex;
        object.offset = offset;
        // Taken only after all members are read, since objects nested in them append their own
        // values to the pool. Taking it earlier would make this row point at a nested object's
        // values.
        object.begin = m_values.size();
        // Counts all fields of the class, including Absent ones, so the binder can address a value
        // as begin + field.
        object.count = info.fieldCount;
        m_values.insert(m_values.end(), values.begin(),
                        values.begin() + static_cast<std::ptrdiff_t>(info.fieldCount));
        m_objects.push_back(object);
    }

    // Reads an object that borrows the layout of an earlier one. Its own id is not added to
    // m_metadata, so later records must name the record that carried the layout and not this one.
    std::int32_t ReadClassWithId(std::size_t offset, int depth) {
        const std::int32_t id = ReadObjectId("a ClassWithId record", offset);
        const std::int32_t metadataId = m_in.I32("a ClassWithId record");
        auto it = m_metadata.find(metadataId);
        if (it == m_metadata.end()) {
            Fail("ClassWithId" + At(offset) + " refers to the metadata of object id " +
                 std::to_string(metadataId) + ", which no earlier class record defines");
        }
        const Metadata meta = it->second; // the map may grow while members are read
        ReadMembers(meta, id, offset, depth);
        return id;
    }

    std::int32_t ReadString(std::size_t offset) {
        const std::int32_t id = ReadObjectId("a BinaryObjectString", offset);
        const std::string_view text = m_in.Text("a string");
        // Checked for every string object, even one that nothing in the tree refers to.
        if (!IsValidUtf8(text)) {
            Fail("string object " + std::to_string(id) + At(offset) + " is not valid UTF-8");
        }
        Object object;
        object.id = id;
        object.kind = ObjectKind::String;
        object.offset = offset;
        object.begin = m_text.size();
        object.count = text.size();
        m_text.append(text);
        m_objects.push_back(object);
        return id;
    }

    std::int32_t ReadArray(std::size_t offset, int depth) {
        const std::int32_t id = ReadObjectId("a BinaryArray", offset);
        const std::string where = "array " + std::to_string(id) + At(offset);
        const std::uint8_t arrayType = m_in.U8("a BinaryArray");
        if (arrayType != k_ArrayTypeSingle) {
            Fail(where + " has array type " + std::to_string(arrayType) + "; saved arrays are single arrays");
        }
        const std::int32_t rank = m_in.I32("a BinaryArray");
        if (rank != 1) {
            Fail(where + " has rank " + std::to_string(rank) + "; saved arrays have rank 1");
        }
        const std::int32_t length = m_in.I32("a BinaryArray");
        // Has to come before the casts to size_t, which would turn a negative length into a huge
        // one.
        if (length < 0) {
            Fail(where + " has negative length " + std::to_string(length));
        }
        const auto elementType = static_cast<BinaryType>(m_in.U8("a BinaryArray"));
        if (elementType != BinaryType::Class) {
            Fail(where + " holds " + BinaryTypeName(elementType) + " elements; saved arrays hold classes");
        }
        const std::size_t classIndex = ReadClassName(offset);
        CheckLibrary(m_in.I32("a BinaryArray"), where);

        // Every entry takes at least one byte, so the bytes left bound what is worth reserving.
        std::vector<Value> entries;
        entries.reserve(std::min(static_cast<std::size_t>(length), m_in.Remaining()));
        std::int32_t filled = 0;
        // `filled` counts slots while `entries` counts records. For a length of 10, one object
        // followed by a run of nine nulls moves `filled` to 1 and then to 10, and leaves two
        // entries.
        while (filled < length) {
            const std::size_t entryOffset = m_in.Offset();
            const Value entry = ReadRecord(Place::ArrayEntry, depth + 1);
            // Comparing with the slots left avoids the sum `filled + number`, which could overflow
            // for a long run.
            if (entry.kind == ValueKind::Null && entry.number > length - filled) {
                Fail("null run of " + std::to_string(entry.number) + At(entryOffset) + " overruns " + where +
                     " of length " + std::to_string(length));
            }
            filled += entry.kind == ValueKind::Null ? entry.number : 1;
            entries.push_back(entry);
        }
        Object object;
        object.id = id;
        object.kind = ObjectKind::Array;
        object.classIndex = classIndex;
        object.offset = offset;
        // The entries wait in a local vector until now because inline elements write to m_values
        // while the array is being read. Inserting them in one step keeps them contiguous.
        object.begin = m_values.size();
        object.count = entries.size();
        object.length = length;
        m_values.insert(m_values.end(), entries.begin(), entries.end());
        m_objects.push_back(object);
        return id;
    }

    // Sorting by id makes Find a binary search and places equal ids next to each other, so
    // comparing neighbours finds duplicates. It needs the complete object table, so Parse calls it
    // last.
    void IndexObjects() {
        m_index.reserve(m_objects.size());
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            m_index.emplace_back(m_objects[i].id, i);
        }
        std::sort(m_index.begin(), m_index.end());
        for (std::size_t i = 1; i < m_index.size(); ++i) {
            if (m_index[i].first == m_index[i - 1].first) {
                Fail("object id " + std::to_string(m_index[i].first) + " is defined twice (at offsets " +
                     std::to_string(m_objects[m_index[i - 1].second].offset) + " and " +
                     std::to_string(m_objects[m_index[i].second].offset) + ")");
            }
        }
    }

    struct Library {
        std::string name;
        bool ours = false;
    };

    ByteReader m_in;
    std::int32_t m_rootId = 0;
    bool m_ended = false;
    // In the order in which objects are completed, so an inline child comes before the object that
    // holds it.
    std::vector<Object> m_objects;
    std::vector<Value> m_values; ///< Members of class objects and entries of arrays.
    std::string m_text;          ///< Characters of string objects.
    std::vector<std::pair<std::int32_t, std::size_t>> m_index; ///< Object id to index, sorted.
    std::unordered_map<std::int32_t, Metadata> m_metadata;     ///< By id of the record that carried it.
    std::unordered_map<std::int32_t, Library> m_libraries;
};

// Builds the tree by recursing from the root. The overloads of Bind are picked by the type of the
// field and call BindClass for nested objects. One instance builds one tree, because its budget is
// not refilled.
class Binder {
public:
    // Allocates one flag per parsed object, so the parser's tables must already be complete.
    explicit Binder(const Parser& parser) : m_parser(parser), m_onPath(parser.Objects().size(), false) {}

    GameData BindRoot() {
        const auto root = m_parser.Find(m_parser.RootId());
        if (!root) {
            Fail("root object id " + std::to_string(m_parser.RootId()) + " is never defined");
        }
        const Object& object = m_parser.Objects()[*root];
        if (object.kind != ObjectKind::Class || object.classIndex != k_ClassIndex<GameData>) {
            Fail("root object is " + Describe(object.kind, object.classIndex) + ", expected a GameData");
        }
        // Nested optional objects live inside their parent's storage, so this one charge covers
        // them. Further charges are needed only for array slots and strings.
        Charge(sizeof(GameData));
        return BindClass<GameData>(*root, 0);
    }

private:
    /// "a LevelData", "an EpisodeData array", "a string".
    static std::string Describe(ObjectKind kind, std::size_t classIndex) {
        if (kind == ObjectKind::String) {
            return "a string";
        }
        const std::string_view name = k_ClassInfos[classIndex].name;
        const bool vowel = std::string_view("AEIOU").find(name.front()) != std::string_view::npos;
        return (vowel ? "an " : "a ") + std::string(name) + (kind == ObjectKind::Array ? " array" : "");
    }

    // Called before the allocation it pays for. Testing first also keeps the unsigned budget from
    // wrapping below zero.
    void Charge(std::size_t bytes) {
        if (bytes > m_budget) {
            Fail("decoded tree would exceed " + std::to_string(k_MaxDecodedSaveBytes / (1024 * 1024)) +
                 " MiB (shared objects are copied for every reference)");
        }
        m_budget -= bytes;
    }

    /// The object `id` refers to, which must be `kind` of `classIndex` and not an ancestor.
    /// `where` names the referring member or slot; it is only built when the reference is bad.
    template <typename Where>
    std::size_t Resolve(std::int32_t id, ObjectKind kind, std::size_t classIndex, const Where& where) {
        const auto index = m_parser.Find(id);
        if (!index) {
            Fail(where() + " refers to object id " + std::to_string(id) + ", which the stream never defines");
        }
        // Only objects still under construction are flagged, so two sibling slots may share one
        // object and each gets a copy. A reference to an ancestor would otherwise recurse without
        // end.
        if (m_onPath[*index]) {
            Fail(where() + " refers back to object id " + std::to_string(id) +
                 ", which contains it (a cycle)");
        }
        const Object& object = m_parser.Objects()[*index];
        // The class is not compared for strings, whose rows keep the default class index.
        if (object.kind != kind || (kind != ObjectKind::String && object.classIndex != classIndex)) {
            Fail(where() + " refers to object id " + std::to_string(id) + ", " +
                 Describe(object.kind, object.classIndex) + ", expected " + Describe(kind, classIndex));
        }
        return *index;
    }

    static auto MemberName(std::size_t owner, std::size_t field) {
        return [owner, field] { return "member " + FieldName(owner, field); };
    }

    template <typename C> C BindClass(std::size_t index, int depth) {
        if (depth > k_MaxSaveNesting) {
            Fail("objects nested more than " + std::to_string(k_MaxSaveNesting) + " deep");
        }
        const Object& object = m_parser.Objects()[index];
        // Set while the fields are bound and cleared afterwards, so the flags describe exactly the
        // chain of ancestors. A failure in between leaves them set, which does no harm because
        // decoding ends there.
        m_onPath[index] = true;
        // The GameData constructor fills in the tree of a new player, so a new result is not
        // empty. Without clearing each field first, an unrecorded m_PlayerData would come out as a
        // default player instead of null.
        C result;
        ForEachField<C>([&](std::size_t field, const auto& def) {
            auto& member = result.*(def.member);
            // Members the stream does not record read as zero, as in a fresh .NET object.
            member = {};
            const Value& value = m_parser.Values()[object.begin + field];
            if (value.kind != ValueKind::Absent) {
                Bind(member, value, object.classIndex, field, depth);
            }
        });
        m_onPath[index] = false;
        return result;
    }

    // The unnamed parameters are needed only by the reference overloads. They are accepted here so
    // that BindClass can make the same call for every field type.
    void Bind(std::int32_t& member, const Value& value, std::size_t, std::size_t, int) {
        // ReadMembers has already refused any other kind for an Int32 field, so no error path is
        // needed.
        assert(value.kind == ValueKind::Int32);
        member = value.number;
    }

    void Bind(bool& member, const Value& value, std::size_t, std::size_t, int) {
        assert(value.kind == ValueKind::Boolean);
        member = value.number != 0;
    }

    void Bind(std::optional<std::string>& member, const Value& value, std::size_t owner, std::size_t field,
              int) {
        // BindClass has already cleared the member, so returning leaves it null.
        if (value.kind == ValueKind::Null) {
            return;
        }
        const std::size_t index = Resolve(value.number, ObjectKind::String, 0, MemberName(owner, field));
        const Object& object = m_parser.Objects()[index];
        // Charged at each reference, because a string shared by many fields is copied into each of
        // them.
        Charge(object.count);
        member.emplace(m_parser.Text(), object.begin, object.count);
    }

    template <typename C>
    void Bind(std::optional<C>& member, const Value& value, std::size_t owner, std::size_t field, int depth) {
        if (value.kind == ValueKind::Null) {
            return;
        }
        const std::size_t index =
            Resolve(value.number, ObjectKind::Class, k_ClassIndex<C>, MemberName(owner, field));
        // Depth rises by one per nested class: the root has depth 0, an EpisodeData 1 and a
        // LevelData 2. The array between them adds nothing.
        member.emplace(BindClass<C>(index, depth + 1));
    }

    template <typename C>
    void Bind(std::optional<std::vector<std::optional<C>>>& member, const Value& value, std::size_t owner,
              std::size_t field, int depth) {
        if (value.kind == ValueKind::Null) {
            return;
        }
        const std::size_t arrayIndex =
            Resolve(value.number, ObjectKind::Array, k_ClassIndex<C>, MemberName(owner, field));
        const Object& array = m_parser.Objects()[arrayIndex];
        const auto length = static_cast<std::size_t>(array.length);
        // A null run of a billion slots takes only five bytes of stream, so the size of the stream
        // says little about the memory needed. The full length is therefore charged before
        // anything is reserved.
        Charge(length * sizeof(std::optional<C>));
        // Marked while its elements are built, so a reference from an element back to this array
        // would be reported as a cycle.
        m_onPath[arrayIndex] = true;
        auto& slots = member.emplace();
        slots.reserve(length);
        for (std::size_t e = 0; e < array.count; ++e) {
            const Value& entry = m_parser.Values()[array.begin + e];
            if (entry.kind == ValueKind::Null) {
                // Expands a run into empty slots: two slots followed by a run of three give a size
                // of five.
                slots.resize(slots.size() + static_cast<std::size_t>(entry.number));
                continue;
            }
            const auto where = [&] {
                // Uses the number of slots built so far, not `e`, which falls behind once a run
                // has covered several slots.
                return "slot " + std::to_string(slots.size()) + " of array " + std::to_string(array.id);
            };
            const std::size_t index = Resolve(entry.number, ObjectKind::Class, k_ClassIndex<C>, where);
            slots.emplace_back(BindClass<C>(index, depth + 1));
        }
        m_onPath[arrayIndex] = false;
    }

    const Parser& m_parser;
    std::vector<bool> m_onPath; ///< Objects being built further up the tree.
    // Shared by the whole tree, so many small copies use it up just as one large array does.
    std::size_t m_budget = k_MaxDecodedSaveBytes;
};

} // namespace

// The returned tree owns copies of its strings, so `bytes` need only stay valid during the call.
SaveResult<GameData> DecodeSave(std::span<const std::uint8_t> bytes) {
    // DecodeFailure does not derive from std::exception and so needs its own handler.
    // std::bad_alloc does, so it has to be caught before the general handler to get its own
    // message.
    try {
        Parser parser(bytes);
        parser.Parse();
        Binder binder(parser);
        return binder.BindRoot();
    } catch (const DecodeFailure& failure) {
        return SaveError{failure.message};
    } catch (const std::bad_alloc&) {
        return SaveError{"out of memory while decoding the save stream"};
    } catch (const std::exception& e) {
        return SaveError{std::string("save stream could not be decoded: ") + e.what()};
    }
}

} // namespace game
