#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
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

/// Decodes PNG bytes into pixels; no other format is read. Empty, with `error` (if given) saying
/// why, when there are more than `maxBytes` bytes, the bytes are not a PNG (its signature is checked
/// first), or a side is larger than `maxDimension`; the size is checked before any pixel is decoded.
std::optional<Picture> DecodePicture(std::span<const std::byte> bytes, int maxDimension, std::size_t maxBytes,
                                     std::string* error = nullptr);

/// Keeps a picture made at run time (a downloaded icon) for Image widgets and returns the sprite
/// name that shows it; every call gets a new name, so a widget never shows a stale copy.
/// Main thread only.
std::string AddRuntimePicture(Picture picture);
/// The picture kept under a name from AddRuntimePicture, or null.
const Picture* FindRuntimePicture(std::string_view name);
/// Lets the picture go; an Image still naming it draws a plain rectangle.
void ReleaseRuntimePicture(std::string_view name);

} // namespace engine::ui
