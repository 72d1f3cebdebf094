#include "game/GameTypes.h"
#include "game/analytics/GoogleAnalytics.h"

namespace game {

void RegisterAnalyticsTypes() {
    engine::RegisterType<GoogleAnalytics, engine::Behaviour>("GoogleAnalytics");
}

} // namespace game
