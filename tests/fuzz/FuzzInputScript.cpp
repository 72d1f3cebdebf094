// The input script reader: any text gives a script or error lines, never a crash.
#include "engine/input/InputScript.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> errors;
    engine::input::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                      "fuzz.json", errors);
    return 0;
}
