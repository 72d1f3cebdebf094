/*
 * Boils the names and contents of the regular files under a folder down to one short hex string,
 * so a rename shows up as well as an edit.
 */
#include "engine/io/Digest.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine::io {

// Continues from the current m_hash, so adding "ab" equals adding "a" and then "b".
void Digest::Add(const void* data, std::size_t size) {
    constexpr std::uint64_t k_Prime = 0x100000001b3ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        m_hash = (m_hash ^ bytes[i]) * k_Prime;
}

// The length marks where a text ends: without it, "ab" then "c" would hash like "a" then "bc".
void Digest::AddString(std::string_view text) {
    Add(text.data(), text.size());
    AddValue(static_cast<std::uint64_t>(text.size()));
}

std::string Digest::Hex() const {
    // Sixteen zero-padded hex digits plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
    return text;
}

std::string ContentVersion(const std::filesystem::path& contentDir) {
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(contentDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.emplace_back(std::filesystem::relative(it->path(), contentDir, ec).generic_string(),
                               it->path());
    }
    // Directory iteration order is unspecified, and the hash depends on order.
    std::sort(files.begin(), files.end());
    Digest digest;
    for (const auto& [relative, path] : files) {
        digest.AddString(relative);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        digest.AddString(bytes);
    }
    return digest.Hex();
}

} // namespace engine::io
