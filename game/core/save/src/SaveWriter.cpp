/*
 * Turns a GameData tree into a byte stream in the .NET binary serialization format. Encode writes
 * the header, the library and the root object, then drains a queue. Writing an object puts
 * numbers, flags and strings in place, but leaves only a reference for a nested object or array
 * and queues its body. The id counter, the class metadata ids and the string table are shared by
 * all these steps, so later records can point back at earlier ones. Queued work refers into the
 * tree, which must stay alive and unchanged until Encode returns.
 */
#include "SaveSchema.h"
#include "game/core/SaveFormat.h"

#include <array>
#include <cassert>
#include <deque>
#include <functional>
#include <limits>
#include <unordered_map>

namespace game {

namespace {

using namespace detail;

// An encoder serves one Encode call: its ids, metadata ids and string table are not reset
// afterwards.
class Encoder {
public:
    std::vector<std::uint8_t> Encode(const GameData& data) {
        // The header names the root before the root is written, so its id is taken first: the root
        // gets 1 and the library 2.
        const std::int32_t rootId = NewId();
        Record(RecordType::SerializedStreamHeader);
        Int32(rootId);
        Int32(-1); // header id: no remoting headers
        Int32(1);  // major version
        Int32(0);  // minor version

        m_libraryId = NewId();
        // Class metadata and arrays refer to the library by id, so its record precedes the first
        // object.
        Record(RecordType::BinaryLibrary);
        Int32(m_libraryId);
        String(k_LibraryName);

        WriteClass(data, rootId);
        // Referenced objects follow in the order their references were written.
        while (!m_pending.empty()) {
            // The task is moved out and popped before it runs, because running it may append
            // further tasks to this same queue.
            auto write = std::move(m_pending.front());
            m_pending.pop_front();
            write();
        }
        Record(RecordType::MessageEnd);
        return std::move(m_out);
    }

private:
    // Ids start at 1, which leaves 0 free to mean "no metadata yet" in m_metadataIds.
    std::int32_t NewId() {
        assert(m_nextId < std::numeric_limits<std::int32_t>::max() && "object ids exhausted");
        return m_nextId++;
    }

    void Byte(std::uint8_t b) { m_out.push_back(b); }
    void Record(RecordType type) { Byte(static_cast<std::uint8_t>(type)); }

    // Four bytes, lowest first, whatever the host's byte order: 300 becomes 2C 01 00 00 and -1
    // becomes FF FF FF FF.
    void Int32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(static_cast<std::uint8_t>(u >> shift));
        }
    }

    /// Length-prefixed string: 7 bits of the length per byte, low bits first.
    void String(std::string_view s) {
        assert(s.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
               "string too long for the stream");
        auto length = static_cast<std::uint32_t>(s.size());
        // The high bit says that another length byte follows: 300 gives AC 02. The test comes last
        // so that an empty string still writes its single zero byte.
        do {
            auto b = static_cast<std::uint8_t>(length & 0x7fu);
            length >>= 7;
            if (length != 0) {
                b = static_cast<std::uint8_t>(b | 0x80u);
            }
            Byte(b);
        } while (length != 0);
        m_out.insert(m_out.end(), s.begin(), s.end());
    }

    // The first object of a class carries the full metadata; later ones name that first object's
    // id instead. The values then follow in ForEachField order, the same order in which the
    // metadata listed the names.
    template <typename C> void WriteClass(const C& object, std::int32_t id) {
        std::int32_t& metadataId = m_metadataIds[k_ClassIndex<C>];
        if (metadataId != 0) {
            Record(RecordType::ClassWithId);
            Int32(id);
            Int32(metadataId);
        } else {
            metadataId = id;
            WriteMetadata<C>(id);
        }
        ForEachField<C>([&](std::size_t, const auto& field) { WriteMember(object.*(field.member)); });
    }

    template <typename C> void WriteMetadata(std::int32_t id) {
        Record(RecordType::ClassWithMembersAndTypes);
        Int32(id);
        String(SaveClass<C>::k_Name);
        Int32(static_cast<std::int32_t>(k_FieldCount<C>));
        ForEachField<C>([&](std::size_t, const auto& field) { String(field.name); });
        const ClassInfo& info = k_ClassInfos[k_ClassIndex<C>];
        // The format wants the type bytes of all fields together, then the extra type details of
        // all fields, hence two passes over the same list.
        for (std::size_t i = 0; i < info.fieldCount; ++i) {
            switch (info.fields[i].kind) {
            case FieldKind::Int32:
            case FieldKind::Boolean:
                Byte(static_cast<std::uint8_t>(BinaryType::Primitive));
                break;
            case FieldKind::String:
                Byte(static_cast<std::uint8_t>(BinaryType::String));
                break;
            case FieldKind::Object:
            case FieldKind::ObjectArray:
                Byte(static_cast<std::uint8_t>(BinaryType::Class));
                break;
            }
        }
        for (std::size_t i = 0; i < info.fieldCount; ++i) {
            const FieldInfo& field = info.fields[i];
            switch (field.kind) {
            case FieldKind::Int32:
                Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
                break;
            case FieldKind::Boolean:
                Byte(static_cast<std::uint8_t>(PrimitiveType::Boolean));
                break;
            case FieldKind::String:
                // Strings have no extra type details, so nothing may be written here or the reader
                // would lose its place.
                break;
            case FieldKind::Object:
                String(k_ClassInfos[field.target].name);
                Int32(m_libraryId);
                break;
            case FieldKind::ObjectArray:
                String(std::string(k_ClassInfos[field.target].name) + "[]");
                Int32(m_libraryId);
                break;
            }
        }
        Int32(m_libraryId);
    }

    void WriteMember(std::int32_t v) { Int32(v); }
    void WriteMember(bool v) { Byte(v ? 1 : 0); }

    // Unlike objects, a string is written in place at its first use. An absent string becomes a
    // null record, while an empty one is a real string with its own id.
    void WriteMember(const std::optional<std::string>& s) {
        if (!s) {
            Record(RecordType::ObjectNull);
            return;
        }
        // Equal strings share one record, as the interned literals of the earlier builds did.
        if (auto it = m_stringIds.find(*s); it != m_stringIds.end()) {
            Record(RecordType::MemberReference);
            Int32(it->second);
            return;
        }
        const std::int32_t id = NewId();
        m_stringIds.emplace(*s, id);
        Record(RecordType::BinaryObjectString);
        Int32(id);
        String(*s);
    }

    template <typename C> void WriteMember(const std::optional<C>& object) {
        if (!object) {
            Record(RecordType::ObjectNull);
            return;
        }
        // The id is reserved now and the body is queued, so the parent's remaining members stay
        // directly behind one another. The body later uses this same id.
        const std::int32_t id = Reference();
        m_pending.emplace_back([this, &value = *object, id] { WriteClass(value, id); });
    }

    // Being more specialised, this overload is chosen over the plain optional one for arrays. An
    // empty array is still written as an array of length 0; only an absent one is null.
    template <typename C> void WriteMember(const std::optional<std::vector<std::optional<C>>>& array) {
        if (!array) {
            Record(RecordType::ObjectNull);
            return;
        }
        const std::int32_t id = Reference();
        m_pending.emplace_back([this, &value = *array, id] { WriteArray(value, id); });
    }

    /// Writes a reference to a new object and returns the id the object will be written with.
    std::int32_t Reference() {
        const std::int32_t id = NewId();
        Record(RecordType::MemberReference);
        Int32(id);
        return id;
    }

    template <typename C> void WriteArray(const std::vector<std::optional<C>>& slots, std::int32_t id) {
        assert(slots.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
               "array too long for the stream");
        Record(RecordType::BinaryArray);
        Int32(id);
        Byte(k_ArrayTypeSingle);
        Int32(1); // rank
        Int32(static_cast<std::int32_t>(slots.size()));
        Byte(static_cast<std::uint8_t>(BinaryType::Class));
        String(SaveClass<C>::k_Name);
        Int32(m_libraryId);

        // Null slots are counted and written as one run before the next reference. Slots A, null,
        // null, B, null give a reference, a run of 2, a reference and a single null.
        std::size_t nulls = 0;
        for (const auto& slot : slots) {
            if (!slot) {
                ++nulls;
                continue;
            }
            WriteNullRun(nulls);
            nulls = 0;
            const std::int32_t elementId = Reference();
            m_pending.emplace_back([this, &value = *slot, elementId] { WriteClass(value, elementId); });
        }
        // Nulls at the end have no later element to flush them; without this call the array would
        // hold fewer entries than its stated length.
        WriteNullRun(nulls);
    }

    // Picks the shortest record for the run: 1 needs no count, 2 to 255 fit a one-byte count, and
    // 256 or more take a four-byte count.
    void WriteNullRun(std::size_t count) {
        if (count == 0) {
            return;
        }
        if (count == 1) {
            Record(RecordType::ObjectNull);
        } else if (count < 256) {
            Record(RecordType::ObjectNullMultiple256);
            Byte(static_cast<std::uint8_t>(count));
        } else {
            Record(RecordType::ObjectNullMultiple);
            Int32(static_cast<std::int32_t>(count));
        }
    }

    std::vector<std::uint8_t> m_out;
    std::int32_t m_nextId = 1;
    std::int32_t m_libraryId = 0;
    std::array<std::int32_t, k_SaveClassCount> m_metadataIds{}; ///< Id of the first object of each class.
    std::unordered_map<std::string, std::int32_t> m_stringIds;
    std::deque<std::function<void()>> m_pending;
};

} // namespace

std::vector<std::uint8_t> EncodeSave(const GameData& data) {
    Encoder encoder;
    return encoder.Encode(data);
}

} // namespace game
