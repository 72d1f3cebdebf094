/*
 * Decodes PNG pictures to RGBA pixels and keeps a table of pictures added while running.
 * LoadPicture checks the name and the file size, reads the file and passes the bytes to
 * DecodePicture, which runs its cheap checks before the real decoding. Failure is an empty result,
 * with the reason logged by LoadPicture or written to `error` by DecodePicture. The table is
 * separate from both: the name AddRuntimePicture returns is the key for finding and releasing the
 * picture, and no lock guards it.
 */
#include "engine/ui/Picture.h"

#include "PngReader.h"
#include "engine/io/Log.h"

#include <fstream>
#include <map>
#include <string>

namespace engine::ui {

bool IsBuiltInPicture(std::string_view name) {
    return name.empty() || name == "white" || name == "rounded" || name == "circle" || name == "ring" ||
           name == "ring-locked";
}

std::optional<Picture> LoadPicture(const std::filesystem::path& contentDir, std::string_view name,
                                   int maxDimension) {
    const std::string what = "Picture '" + std::string(name) + "'";
    const std::filesystem::path relative{std::string(name)};
    // On Windows "C:x.png" is not absolute yet has a root name, and joining it would replace the
    // content folder.
    bool escapes = relative.empty() || relative.is_absolute() || relative.has_root_name();
    // Compares whole path parts: "a..b.png" passes, while "icons/../x.png" is refused although it
    // would end up inside.
    for (const auto& part : relative)
        escapes = escapes || part == "..";
    if (escapes) {
        io::LogError(what + ": not a path inside the content folder");
        return std::nullopt;
    }
    const std::filesystem::path file = contentDir / relative;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) {
        io::LogError(what + ": cannot read " + file.string());
        return std::nullopt;
    }
    // Comes before the buffer is made, so an oversized file costs no memory.
    if (bytes > k_MaxPictureFileBytes) {
        io::LogError(what + ": file of " + std::to_string(bytes) + " bytes is over the limit");
        return std::nullopt;
    }
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    std::ifstream in(file, std::ios::binary);
    // A read that falls short, say because the file shrank after it was measured, counts as
    // failure. An empty file gets past here and is refused by DecodePicture.
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        io::LogError(what + ": cannot read " + file.string());
        return std::nullopt;
    }
    std::string error;
    std::optional<Picture> picture = DecodePicture(std::as_bytes(std::span(data)), maxDimension,
                                                   static_cast<std::size_t>(k_MaxPictureFileBytes), &error);
    if (!picture)
        io::LogError(what + ": " + error);
    return picture;
}

std::optional<Picture> DecodePicture(std::span<const std::byte> bytes, int maxDimension, std::size_t maxBytes,
                                     std::string* error) {
    const auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > maxBytes)
        return fail(std::to_string(bytes.size()) + " bytes is over the limit of " + std::to_string(maxBytes));
    if (bytes.empty())
        return fail("not a readable image (no data)");
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size());
    // ChunkFault starts right after the eight signature bytes without checking them, so this test
    // must come first.
    if (!detail::HasPngSignature(data))
        return fail("not a PNG image");
    if (const char* fault = detail::ChunkFault(data))
        return fail("not a readable PNG image (" + std::string(fault) + ")");
    int width = 0, height = 0;
    const char* reason = "";
    if (!detail::PngSize(data, width, height, reason))
        return fail("not a readable PNG image (" + std::string(reason) + ")");
    // The size comes from the header alone, so a small file that claims huge dimensions is turned
    // away before its pixels are allocated.
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension)
        return fail(std::to_string(width) + "x" + std::to_string(height) + " is larger than the limit of " +
                    std::to_string(maxDimension) + " pixels a side");
    unsigned char* pixels = detail::DecodePng(data, width, height, reason);
    if (!pixels)
        return fail("not a readable PNG image (" + std::string(reason) + ")");
    Picture picture;
    picture.width = width;
    picture.height = height;
    // DecodePng returns four channels whatever the file holds, so 2048x1024 is 8,388,608 bytes.
    // Widening before the multiplication keeps it out of int range trouble. The pixels are copied,
    // and the decoder's buffer is then released.
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    detail::FreePng(pixels);
    return picture;
}

namespace {
// Created on first use. The transparent comparison lets a string_view be looked up without
// building a string.
std::map<std::string, Picture, std::less<>>& RuntimePictures() {
    static std::map<std::string, Picture, std::less<>> pictures;
    return pictures;
}
} // namespace

// The serial only counts up, from "runtime:1", so a released name does not come back for another
// picture.
std::string AddRuntimePicture(Picture picture) {
    static unsigned long long serial = 0;
    std::string name = "runtime:" + std::to_string(++serial);
    RuntimePictures().emplace(name, std::move(picture));
    return name;
}

// The pointer stays valid while other pictures come and go, until this one is released.
const Picture* FindRuntimePicture(std::string_view name) {
    const auto it = RuntimePictures().find(name);
    return it == RuntimePictures().end() ? nullptr : &it->second;
}

// An unknown name does nothing.
void ReleaseRuntimePicture(std::string_view name) {
    const auto it = RuntimePictures().find(name);
    if (it != RuntimePictures().end())
        RuntimePictures().erase(it);
}

} // namespace engine::ui
