#include "PngReader.h"

#include <algorithm>
#include <array>
#include <climits>

// The decoder's own functions stay local to this file, so they never replace or meet the copy of
// the full decoder other parts of the program may link.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace engine::ui::detail {

namespace {
constexpr std::array<unsigned char, 8> k_PngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

int Length(std::span<const unsigned char> bytes) {
    return static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
}
} // namespace

bool HasPngSignature(std::span<const unsigned char> bytes) {
    return bytes.size() >= k_PngSignature.size() &&
           std::equal(k_PngSignature.begin(), k_PngSignature.end(), bytes.begin());
}

const char* ChunkFault(std::span<const unsigned char> bytes) {
    // Chunks after the signature: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte CRC.
    std::size_t at = k_PngSignature.size();
    while (at + 8 <= bytes.size()) {
        const std::size_t length = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | std::size_t{bytes[at + 3]};
        const bool imageData = std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT");
        if (imageData && length == 0)
            return "an empty image data chunk";
        if (length > bytes.size() - at - 8)
            return "a chunk runs past the end of the file";
        at += 12 + length;
    }
    return nullptr;
}

bool PngSize(std::span<const unsigned char> bytes, int& width, int& height, const char*& reason) {
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), Length(bytes), &width, &height, &channels))
        return true;
    reason = stbi_failure_reason();
    return false;
}

unsigned char* DecodePng(std::span<const unsigned char> bytes, int& width, int& height, const char*& reason) {
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), Length(bytes), &width, &height, &channels, 4);
    if (!pixels)
        reason = stbi_failure_reason();
    return pixels;
}

void FreePng(unsigned char* pixels) {
    stbi_image_free(pixels);
}

} // namespace engine::ui::detail
