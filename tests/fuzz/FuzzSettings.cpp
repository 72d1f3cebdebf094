// The settings file reader, through a file as the game reads it, then every getter on what it read.
#include "engine/io/Settings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("velmora-fuzz-settings-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::io::Settings settings;
    std::string error;
    if (settings.LoadFile(file, &error)) {
        settings.GetString("ids.AppName");
        settings.GetInt("web.connectTimeoutMs");
        settings.GetFloat("web.maxBodyBytes");
        settings.GetBool("web.offline");
        settings.Set("ids.AppName", "x");
    }
    return 0;
}
