#pragma once

#include <source_location>

namespace engine {

/// Reports a broken programmer assumption and aborts. Never used for bad data.
[[noreturn]] void AssertFailed(const char* condition, const char* message,
                               std::source_location where = std::source_location::current());

} // namespace engine

/// Programmer mistakes only: bad data at run time is logged and survived instead.
#define VEL_ASSERT(cond, message)                                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::engine::AssertFailed(#cond, message);                                                          \
    } while (false)
