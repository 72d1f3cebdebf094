#pragma once

// Strict reading of animation files: every problem becomes one line "FILE: where: what".

#include "engine/reflect/TypeBuilder.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim::detail {

using Json = nlohmann::json;

// The message list belongs to the caller and must outlive this object.
class Problems {
public:
    Problems(std::string file, std::vector<std::string>& out) : m_file(std::move(file)), m_out(&out) {}

    // For file a.json, Add("states", "bad") gives "a.json: states: bad"; an empty `where` drops
    // the middle part and gives "a.json: bad".
    void Add(const std::string& where, const std::string& what) {
        m_out->push_back(where.empty() ? m_file + ": " + what : m_file + ": " + where + ": " + what);
        ++m_count;
    }
    // Counts only what was added through this object; the list itself may already hold other
    // messages.
    size_t Count() const { return m_count; }
    const std::string& File() const { return m_file; }

private:
    std::string m_file;
    std::vector<std::string>* m_out;
    size_t m_count = 0;
};

/// Reports keys of `object` that are not in `allowed`.
inline void UnknownKeys(const Json& object, std::initializer_list<std::string_view> allowed,
                        Problems& problems, const std::string& where) {
    // `object` must be a JSON object here: key() throws on the elements of an array.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            problems.Add(where, "unknown key '" + it.key() + "'");
}

/// Optional members: absent keeps `out`; present with the wrong type is a problem (false).
inline bool ReadNumber(const Json& object, const char* key, float& out, Problems& problems,
                       const std::string& where) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    // Integers pass too, so 3 reads as 3.0f.
    if (!it->is_number()) {
        problems.Add(where, std::string("\"") + key + "\" must be a number, got " + JsonTypeName(*it));
        return false;
    }
    const double value = it->get<double>();
    if (!std::isfinite(value)) {
        problems.Add(where, std::string("\"") + key + "\" must be finite");
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

/// Bound of every time in a controller (a transition's duration, exit time and offset, a state's
/// cycle offset): an hour when counted in seconds, as many lengths of a state when normalised.
/// Past it a float no longer moves by a frame's time, and a transition would never end.
inline constexpr float k_MaxControllerTime = 3600.0f;

/// A time member: ReadNumber, then within k_MaxControllerTime either side of 0.
inline bool ReadTime(const Json& object, const char* key, float& out, Problems& problems,
                     const std::string& where) {
    float value = out;
    if (!ReadNumber(object, key, value, problems, where))
        return false;
    if (std::abs(value) > k_MaxControllerTime) {
        problems.Add(where, std::string("\"") + key + "\" must lie within " +
                                std::to_string(static_cast<int>(k_MaxControllerTime)) + ", got " +
                                object.at(key).dump());
        return false;
    }
    out = value;
    return true;
}

inline bool ReadBool(const Json& object, const char* key, bool& out, Problems& problems,
                     const std::string& where) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    // No conversion from numbers: 0 and 1 are refused.
    if (!it->is_boolean()) {
        problems.Add(where, std::string("\"") + key + "\" must be true or false, got " + JsonTypeName(*it));
        return false;
    }
    out = it->get<bool>();
    return true;
}

inline bool ReadString(const Json& object, const char* key, std::string& out, Problems& problems,
                       const std::string& where) {
    auto it = object.find(key);
    if (it == object.end())
        return true;
    if (!it->is_string()) {
        problems.Add(where, std::string("\"") + key + "\" must be a string, got " + JsonTypeName(*it));
        return false;
    }
    out = it->get<std::string>();
    return true;
}

/// A list member: absent gives an empty list; anything but an array is a problem (null).
inline const Json* ReadList(const Json& object, const char* key, Problems& problems,
                            const std::string& where) {
    // Static, so the pointer returned for an absent list stays valid after the call.
    static const Json empty = Json::array();
    auto it = object.find(key);
    if (it == object.end())
        return &empty;
    if (!it->is_array()) {
        problems.Add(where, std::string("\"") + key + "\" must be a list, got " + JsonTypeName(*it));
        return nullptr;
    }
    // Points into `object`, so it is good only while that document lives and this member is not
    // replaced or erased.
    return &*it;
}

} // namespace engine::anim::detail
