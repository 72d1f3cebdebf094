// The more-apps descriptor as downloaded: any bytes are parsed and checked field by field; a fault is
// one error line and no descriptor, never a crash.
#include "engine/io/Log.h"
#include "game/promo/MoreAppsHandler.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::io::SetLogToStderr(false);
        return true;
    }();
    (void)quiet;
    game::MoreAppsHandler::parseResponse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
