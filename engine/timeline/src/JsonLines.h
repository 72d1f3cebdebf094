#pragma once

#include <string>
#include <unordered_map>

namespace engine::timeline::detail {

/// Line (1-based) where each value of a JSON text starts, keyed by its pointer ("" for the
/// document, "/tracks/0/clips/2", "/tracks/0/binding"). Object keys are taken as they are
/// written. The text must already have parsed as JSON; on anything odd the scan stops and the
/// map holds what was found so far.
std::unordered_map<std::string, int> LocateLines(const std::string& text);

} // namespace engine::timeline::detail
