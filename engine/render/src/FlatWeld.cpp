/*
 * Rebuilds a faceted mesh with fewer vertices by reusing corners through two hash maps, one keyed
 * by position alone and one by position, normal and colour. Each triangle is written so that its
 * last index finds a vertex of its own face, while the other two accept whatever vertex sits at
 * the right place.
 */
#include "FlatWeld.h"

#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace engine::render {

namespace {

/// Exact bits of up to ten floats: corners are shared only where they are the same to the bit.
struct Key {
    // Position keys leave entries 3 to 9 at zero; they live in a map of their own, so they never
    // meet face keys.
    std::array<uint32_t, 10> bits{};
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = 1469598103934665603ull;
        // Unsigned overflow wraps by definition. A collision costs only time, since operator==
        // decides equality.
        for (const uint32_t b : k.bits)
            h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

Key PositionKey(const Vector3& p) {
    Key k;
    k.bits[0] = std::bit_cast<uint32_t>(p.x);
    k.bits[1] = std::bit_cast<uint32_t>(p.y);
    k.bits[2] = std::bit_cast<uint32_t>(p.z);
    return k;
}

Key FaceKey(const Vector3& p, const Vertex& face) {
    Key k = PositionKey(p);
    k.bits[3] = std::bit_cast<uint32_t>(face.normal.x);
    k.bits[4] = std::bit_cast<uint32_t>(face.normal.y);
    k.bits[5] = std::bit_cast<uint32_t>(face.normal.z);
    k.bits[6] = std::bit_cast<uint32_t>(face.color.r);
    k.bits[7] = std::bit_cast<uint32_t>(face.color.g);
    k.bits[8] = std::bit_cast<uint32_t>(face.color.b);
    k.bits[9] = std::bit_cast<uint32_t>(face.color.a);
    return k;
}

} // namespace

void WeldFaceted(const Mesh& mesh, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    const std::vector<Vertex>& source = mesh.Vertices();
    const std::vector<uint32_t>& triangles = mesh.Indices();
    std::unordered_map<Key, uint32_t, KeyHash> byPosition;
    std::unordered_map<Key, uint32_t, KeyHash> byFace;
    auto add = [&](const Vector3& position, const Vertex& face) {
        const auto index = static_cast<uint32_t>(vertices.size());
        Vertex v = face;
        v.position = position;
        vertices.push_back(v);
        // emplace keeps an existing entry, so the first vertex made at a position stays the one
        // later triangles share.
        byPosition.emplace(PositionKey(position), index);
        byFace.emplace(FaceKey(position, face), index);
        return index;
    };
    indices.reserve(triangles.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Vertex& face = source[triangles[t]];
        const Vector3 corner[3] = {source[triangles[t]].position, source[triangles[t + 1]].position,
                                   source[triangles[t + 2]].position};
        // The last corner gives the colour: a corner a neighbouring piece of the same face already
        // gives it from is the one to take.
        int last = 2;
        for (int c = 0; c < 3; ++c)
            if (byFace.contains(FaceKey(corner[c], face))) {
                last = c;
                break;
            }
        // Starts just after `last` and ends on it: last = 0 visits 1, 2, 0, a rotation that
        // preserves winding.
        for (int step = 1; step <= 3; ++step) {
            const int c = (last + step) % 3;
            if (c == last) {
                // This lookup must use the face key; a match by position alone could bring another
                // face's colour.
                const auto found = byFace.find(FaceKey(corner[c], face));
                indices.push_back(found != byFace.end() ? found->second : add(corner[c], face));
            } else {
                const auto found = byPosition.find(PositionKey(corner[c]));
                indices.push_back(found != byPosition.end() ? found->second : add(corner[c], face));
            }
        }
    }
}

} // namespace engine::render
