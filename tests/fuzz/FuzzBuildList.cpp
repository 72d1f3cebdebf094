// build.json, through a file in a scratch content folder as the scene manager reads it at start-up:
// any bytes give the build's scene list or one error line.
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/scene/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        engine::io::SetLogToStderr(false);
        const auto path =
            std::filesystem::temp_directory_path() / ("velmora-fuzz-build-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    {
        std::ofstream out(folder / "build.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::World world;
    engine::SceneManager scenes(world, folder, true);
    return 0;
}
