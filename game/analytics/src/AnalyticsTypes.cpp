#include "game/analytics/AnalyticsTypes.h"

#include "game/analytics/GoogleAnalytics.h"

namespace game {

void RegisterAnalyticsTypes() {
    engine::RegisterType<GoogleAnalytics, engine::Behaviour>("GoogleAnalytics");
}

} // namespace game
