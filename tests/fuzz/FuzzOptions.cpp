// options.json: any text is read into options or refused with a reason; what the game writes reads
// back the same (a hand-written value may be tidied to the options screen's precision once, when it
// is first written, and never drifts after that).
#include "game/flow/GameOptions.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto options =
        game::GameOptions::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!options)
        return 0;
    const auto written = game::GameOptions::FromJson(options->ToJson(), &error);
    if (!written || game::GameOptions::FromJson(written->ToJson(), &error) != written)
        __builtin_trap();
    return 0;
}
