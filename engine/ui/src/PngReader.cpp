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
