// options.json: any text is read into options or refused with a reason; what is read writes out and
// reads back the same.
#include "game/flow/GameOptions.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto options =
        game::GameOptions::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (options && game::GameOptions::FromJson(options->ToJson(), &error) != options)
        __builtin_trap();
    return 0;
}
