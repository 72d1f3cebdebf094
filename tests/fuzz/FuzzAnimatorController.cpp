// Animator controller files: any text goes through the game's JSON reader and, when it is JSON, into
// a controller (every clip it names is missing); problems are error lines, never a crash.
#include "engine/anim/AnimatorController.h"
#include "engine/io/Json.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto document =
        engine::io::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!document)
        return 0;
    std::vector<std::string> errors;
    const auto noClip = [](const std::string& name,
                           std::string& why) -> std::shared_ptr<const engine::anim::AnimationClip> {
        why = "no clip '" + name + "'";
        return nullptr;
    };
    engine::anim::AnimatorController::FromJson(*document, "Fuzz", "fuzz.controller.json", noClip, errors);
    return 0;
}
