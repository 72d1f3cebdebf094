/*
 * Passes game events on to the event-analytics service. The switch it obeys is the one the web
 * hits use, and the service is fetched anew for each event.
 */
#include "game/analytics/firebaseAnalytics.h"

#include "engine/services/Services.h"
#include "game/analytics/GoogleAnalytics.h"

namespace game {

void firebaseAnalytics::Bind(engine::TypeBuilder<firebaseAnalytics>& t) {
    t.Operation("FireBaseScreenChecker", &firebaseAnalytics::FireBaseScreenChecker);
}

void firebaseAnalytics::OnFirstFrame() {
    if (!MeasurementProtocol::Enabled())
        return;
    if (engine::services::EventAnalytics* events = engine::services::Events())
        events->LogEvent("Game Started");
}

void firebaseAnalytics::FireBaseScreenChecker(const std::string& menuName) {
    if (!MeasurementProtocol::Enabled())
        return;
    // Widening 0.4f gives about 0.400000006, which does not compare equal to the double 0.4.
    if (engine::services::EventAnalytics* events = engine::services::Events())
        events->LogEvent(menuName, "percent", static_cast<double>(0.4f));
}

} // namespace game
