#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {

class World;

/// Identity of a live engine object: a slot index plus the generation the slot had when the
/// object took it. Ids of destroyed objects never match a live object again.
struct ObjectId {
    uint32_t slot = 0;
    uint32_t generation = 0;

    explicit operator bool() const { return slot != 0; }
    friend bool operator==(ObjectId, ObjectId) = default;
};

/// Base of everything a Ref can point at (game objects and components). Registers itself in the
/// process-wide object registry on construction and leaves it on destruction, so that every Ref to
/// it reads empty from then on.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return m_id; }
    /// Name shown in logs and used by paths; a component reports its game object's name.
    virtual const std::string& GetName() const = 0;
    /// True once Destroy was called; the object still works until the end of the frame.
    bool IsDestroyPending() const { return m_destroyPending; }

private:
    friend class World;
    ObjectId m_id;
    bool m_destroyPending = false;
};

/// Slot table behind Ref: one entry per live object, generation bumped when a slot is freed.
/// Main thread only.
class ObjectRegistry {
public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    /// The live object with this id, or null.
    static Object* Resolve(ObjectId id) { return IsAlive(id) ? s_objects[id.slot] : nullptr; }
    /// Whether the object with this id is still alive; reads only the generation table.
    static bool IsAlive(ObjectId id) {
        return id.slot < s_generations.size() && s_generations[id.slot] == id.generation;
    }
    /// The cell holding the current generation of an issued id's slot. It never moves (the table
    /// only grows, in blocks that stay put, and slots are reused, never given back), so a hot loop
    /// can keep it and test liveness with one load: alive while the cell holds id.generation.
    static const uint32_t* GenerationCell(ObjectId id) { return &s_generations[id.slot]; }
    static size_t LiveCount() { return s_live; }

private:
    // Parallel tables indexed by slot; slot 0 stays empty: it is the null id. The generations sit
    // in a deque so that their cells keep their addresses as the table grows.
    static std::vector<Object*> s_objects;
    static std::deque<uint32_t> s_generations;
    static std::vector<uint32_t> s_free;
    static size_t s_live;
};

} // namespace engine
