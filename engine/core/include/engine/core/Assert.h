#pragma once

namespace engine {

/// Reports a broken programmer assumption at `file`:`line` and aborts. Never used for bad data.
/// (File and line come from the macro rather than std::source_location, which some compilers
/// the fuzzing build uses do not provide with this standard library.)
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, unsigned line);

} // namespace engine

/// Programmer mistakes only: bad data at run time is logged and survived instead.
#define VEL_ASSERT(cond, message)                                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::engine::AssertFailed(#cond, message, __FILE__, __LINE__);                                      \
    } while (false)
