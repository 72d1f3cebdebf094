// Downloaded pictures (the more-apps icons): any bytes reach the decoder with the icon caps; what is
// not a PNG within them is refused, never read past its end.
#include "engine/ui/Picture.h"

#include <cstddef>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto picture = engine::ui::DecodePicture(std::as_bytes(std::span(data, size)), 1024, 1024 * 1024);
    if (picture && picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4u)
        __builtin_trap();
    return 0;
}
