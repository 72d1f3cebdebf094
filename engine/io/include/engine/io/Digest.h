#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::io {

/// The 64-bit FNV-1a hash (offset basis 0xcbf29ce484222325, prime 0x100000001b3) over bytes
/// added in turn. The same bytes in the same order always give the same value, on any machine of
/// the same byte order; any changed byte changes it.
class Digest {
public:
    void Add(const void* data, std::size_t size);
    /// The bytes of `text`, then its length, so "ab"+"c" and "a"+"bc" differ.
    void AddString(std::string_view text);
    template <class T> void AddValue(const T& value) { Add(&value, sizeof value); }
    std::uint64_t Value() const { return m_hash; }
    /// Sixteen lower-case hex digits.
    std::string Hex() const;

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

/// The content version a recorded replay names: the digest, as sixteen hex digits, of every
/// regular file below `contentDir`, taken in the order of their paths relative to it (with '/'
/// separators), each as its relative path and then its bytes. Any edit of a scene, prefab,
/// resource, animator, timeline, build.json or settings.json changes it; the folder's location
/// does not. A folder that cannot be read gives the digest of what could be.
std::string ContentVersion(const std::filesystem::path& contentDir);

} // namespace engine::io
