#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::ui {

/// Decoded RGBA pixels, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Largest width or height of a picture the UI loads, in pixels.
inline constexpr int k_MaxPictureDimension = 4096;
/// Largest picture file the UI reads, in bytes.
inline constexpr std::uintmax_t k_MaxPictureFileBytes = 32u * 1024u * 1024u;

/// True for the names of the built-in shapes ("white", "rounded", "circle"; "" is "white").
bool IsBuiltInPicture(std::string_view name);

/// Reads a PNG at the relative path `name` under `contentDir`. Empty, with one error line
/// naming the file, when the name leaves the content folder, the file is missing, larger than
/// the caps or not a decodable image. The size is checked before any pixel is decoded.
std::optional<Picture> LoadPicture(const std::filesystem::path& contentDir, std::string_view name,
                                   int maxDimension = k_MaxPictureDimension);

} // namespace engine::ui
