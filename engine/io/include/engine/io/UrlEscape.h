#pragma once

#include <string>
#include <string_view>

namespace engine::io {

/// `text` made safe to place inside an address (a query value, a path part), byte by byte as UTF-8:
/// a space becomes '+'; a byte below 32 or above 126, and each of @ & ; : < > = ? " ' / \ ! # % + $ ,
/// { } | ^ [ ] ` becomes '%' and the byte's two lowercase hexadecimal digits; every other byte stays
/// as it is. An empty text gives an empty result.
std::string EscapeUrl(std::string_view text);

} // namespace engine::io
