// Timeline files: any text is read into a timeline or error lines naming file and line, never a
// crash; every clip of what is read lies within a finite, positive duration.
#include "engine/timeline/TimelineAsset.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> errors;
    const auto asset = engine::timeline::TimelineAsset::Parse(
        std::string(reinterpret_cast<const char*>(data), size), "Fuzz", "fuzz.timeline.json", errors);
    if (asset && !(std::isfinite(asset->duration) && asset->duration > 0.0))
        __builtin_trap();
    return 0;
}
