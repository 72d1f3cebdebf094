#pragma once

namespace app {

/// The game's version, from the build's project version ("1.0.1").
extern const char* const k_Version;
/// The commit the binary was built from (12 hex digits), or "" when the build did not know it.
extern const char* const k_Commit;

} // namespace app
