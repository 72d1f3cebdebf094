/*
 * Turns a zero-based level index into its scene name; an index outside the table is logged and
 * gives an empty string.
 */
#include "game/flow/SceneDataHandler.h"

#include "engine/io/Log.h"

namespace game {

std::string SceneDataHandler::SceneOf(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= scenesData.size()) {
        engine::io::LogError("The scene table has no entry for level " + std::to_string(index));
        return {};
    }
    return scenesData[static_cast<size_t>(index)].SceneName;
}

} // namespace game
