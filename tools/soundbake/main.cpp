// Synthesises the game's built-in sounds into the sound cache of the baked folder, at build time.
//
//   velmora-soundbake OUTPUT.pcm
//
// Runs with a sound device then read the samples instead of making them at start-up. The file is
// keyed with the hash of the code that made it, so a stale one is never used. Exit 0 on success,
// 1 with one error line otherwise.
#include "engine/audio/SoundCache.h"
#include "engine/audio/Sounds.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-soundbake OUTPUT.pcm\n");
        return 2;
    }
    using engine::audio::Sounds;
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path output = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    std::vector<engine::audio::AudioClip> clips;
    for (const std::string_view name : Sounds::Names())
        clips.push_back(*Sounds::ByName(name));
    std::string error;
    if (!engine::audio::SoundCache::Write(output, clips, engine::audio::SoundCache::Key(), &error)) {
        std::fprintf(stderr, "velmora-soundbake: cannot write %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("velmora-soundbake: %zu sounds in %.2f s\n", clips.size(), seconds);
    return 0;
}
