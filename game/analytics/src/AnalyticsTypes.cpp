/*
 * Enters the five analytics components in the engine's type registry, each under its class name
 * and with engine::Behaviour as the stated base; MeasurementProtocol, which they share, gets no
 * entry of its own.
 */
#include "game/analytics/AnalyticsTypes.h"

#include "game/analytics/GoogleAnalytics.h"
#include "game/analytics/firebaseAnalytics.h"

namespace game {

void RegisterAnalyticsTypes() {
    engine::RegisterType<GoogleAnalytics, engine::Behaviour>("GoogleAnalytics");
    engine::RegisterType<GoogleAnalytics_Amazon, engine::Behaviour>("GoogleAnalytics_Amazon");
    engine::RegisterType<GoogleAnalytics_Android, engine::Behaviour>("GoogleAnalytics_Android");
    engine::RegisterType<GoogleAnalytics_iOS, engine::Behaviour>("GoogleAnalytics_iOS");
    engine::RegisterType<firebaseAnalytics, engine::Behaviour>("firebaseAnalytics");
}

} // namespace game
