// The save file decoder: any bytes give a tree or an error, and a tree encodes and decodes again
// to itself.
#include "game/core/SaveFormat.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const game::SaveResult<game::GameData> decoded =
        game::DecodeSave(std::span<const std::uint8_t>(data, size));
    if (decoded) {
        const game::SaveResult<game::GameData> again = game::DecodeSave(game::EncodeSave(*decoded));
        if (!again || !(*again == *decoded))
            std::abort();
    }
    return 0;
}
