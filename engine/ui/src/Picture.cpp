#include "engine/ui/Picture.h"

#include "engine/io/Log.h"

#include <fstream>
#include <stb_image.h>
#include <string>

namespace engine::ui {

bool IsBuiltInPicture(std::string_view name) {
    return name.empty() || name == "white" || name == "rounded" || name == "circle";
}

std::optional<Picture> LoadPicture(const std::filesystem::path& contentDir, std::string_view name,
                                   int maxDimension) {
    const std::string what = "Picture '" + std::string(name) + "'";
    const std::filesystem::path relative{std::string(name)};
    bool escapes = relative.empty() || relative.is_absolute() || relative.has_root_name();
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
    if (bytes > k_MaxPictureFileBytes) {
        io::LogError(what + ": file of " + std::to_string(bytes) + " bytes is over the limit");
        return std::nullopt;
    }
    std::vector<unsigned char> data(static_cast<size_t>(bytes));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
        io::LogError(what + ": cannot read " + file.string());
        return std::nullopt;
    }
    const int length = static_cast<int>(data.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data.data(), length, &width, &height, &channels)) {
        io::LogError(what + ": not a readable image (" + std::string(stbi_failure_reason()) + ")");
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension) {
        io::LogError(what + ": " + std::to_string(width) + "x" + std::to_string(height) +
                     " is larger than the limit of " + std::to_string(maxDimension) + " pixels a side");
        return std::nullopt;
    }
    unsigned char* pixels = stbi_load_from_memory(data.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        io::LogError(what + ": not a readable image (" + std::string(stbi_failure_reason()) + ")");
        return std::nullopt;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    stbi_image_free(pixels);
    return picture;
}

} // namespace engine::ui
