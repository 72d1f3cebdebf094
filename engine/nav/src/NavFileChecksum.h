#pragma once

#include <cstdint>
#include <string_view>

namespace engine::nav {

/// Checksum of a navigation mesh file's payload, as stored in its header.
uint64_t NavFileChecksum(std::string_view payload);

/// Where the checksum sits in the file header, and where the payload starts.
inline constexpr size_t k_NavFileChecksumOffset = 72;
inline constexpr size_t k_NavFileHeaderBytes = 80;

} // namespace engine::nav
