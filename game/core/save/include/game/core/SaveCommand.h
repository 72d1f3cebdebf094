#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace game {

/// `velmora save ...` for players and support. `args` are the words after `save`:
///   show FILE      prints the save as JSON (one object per class, `$type` first)
///   copy IN OUT    reads IN and writes it to OUT as the game writes saves (atomically)
///   default OUT    writes the tree of a new player to OUT
/// Returns 0 on success; 1 with one error line on `err` when a file cannot be read, decoded or
/// written; 2 with a usage line on `err` for bad arguments.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace game
