// The strict flat-object reader behind the preferences store, with the store's own rule for values
// (32-bit integers only).
#include "FlatJson.h"

#include <cstdint>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::io::detail::ParseFlatObject(
        text, [](const std::string& key, engine::io::detail::FlatValue&& value) {
            const auto* number = std::get_if<std::int64_t>(&value);
            if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
                *number > std::numeric_limits<std::int32_t>::max())
                return "key " + engine::io::detail::Quoted(key) + " holds " +
                       engine::io::detail::DescribeKind(value);
            return std::string();
        });
    return 0;
}
