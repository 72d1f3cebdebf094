#pragma once

// The image decoder built with its PNG reader only: no other format's code is in the game, so
// bytes from outside can reach nothing but the PNG path.

#include <cstddef>
#include <span>

namespace engine::ui::detail {

/// True when `bytes` start with the eight-byte PNG signature.
bool HasPngSignature(std::span<const unsigned char> bytes);
/// What is wrong with the chunk list, or null: an image-data chunk (IDAT) of no bytes, or a chunk
/// whose length runs past the end. The decoder would copy from a buffer it has not made for the one
/// and allocate the claimed length for the other, so both are refused before decoding.
const char* ChunkFault(std::span<const unsigned char> bytes);
/// Width and height from a PNG header; false (with `reason` set) when it cannot be read.
bool PngSize(std::span<const unsigned char> bytes, int& width, int& height, const char*& reason);
/// Decodes a PNG to RGBA rows, top row first; null (with `reason` set) on failure. FreePng releases it.
unsigned char* DecodePng(std::span<const unsigned char> bytes, int& width, int& height, const char*& reason);
void FreePng(unsigned char* pixels);

} // namespace engine::ui::detail
