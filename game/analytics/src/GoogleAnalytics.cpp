#include "game/analytics/GoogleAnalytics.h"

#include "engine/core/Screen.h"
#include "engine/io/UrlEscape.h"
#include "engine/io/WebRequest.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

namespace game {

void GoogleAnalytics::Bind(engine::TypeBuilder<GoogleAnalytics>& t) {
    t.Field("propertyID", &GoogleAnalytics::propertyID)
        .Field("bundleID", &GoogleAnalytics::bundleID)
        .Field("appName", &GoogleAnalytics::appName)
        .Field("appVersion", &GoogleAnalytics::appVersion)
        .Operation("LogScreen", &GoogleAnalytics::LogScreen);
}

void GoogleAnalytics::OnCreated() {
    s_instance.Claim(this, SurvivingInstance<GoogleAnalytics>::Removal::AtOnce);
}

void GoogleAnalytics::OnFirstFrame() {
    bundleID = GameSettings::String("ids.Package");
    appName = GameSettings::String("ids.AppName");
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 1) {
        propertyID = GameSettings::String("ids.AmazonPropertyID");
        appVersion = std::to_string(GameSettings::Int("ids.ABundle"));
    } else {
        propertyID = GameSettings::String("ids.propertyID");
        appVersion = std::to_string(GameSettings::Int("ids.Bundle"));
    }
    screenRes = std::to_string(engine::Screen::Width()) + "x" + std::to_string(engine::Screen::Height());
    clientID = GameSettings::String("device.id");
}

std::string GoogleAnalytics::Common(const char* hitType) const {
    using engine::io::EscapeUrl;
    return GameSettings::String("analytics.endpoint") + "/collect?v=1&ul=en-us&t=" + hitType +
           "&sr=" + screenRes + "&an=" + EscapeUrl(appName) + "&a=448166238&tid=" + propertyID +
           "&aid=" + bundleID + "&cid=" + EscapeUrl(clientID) + "&_u=.sB&av=" + appVersion + "&_v=ma1b3";
}

std::string GoogleAnalytics::ScreenHitUrl(const std::string& title) const {
    return Common("appview") + "&cd=" + engine::io::EscapeUrl(title) + "&qt=2500&z=185";
}

std::string GoogleAnalytics::EventHitUrl(const std::string& titleCat, const std::string& titleAction) const {
    return Common("event") + "&ec=" + engine::io::EscapeUrl(titleCat) +
           "&ea=" + engine::io::EscapeUrl(titleAction) + "&qt=2500&z=185";
}

void GoogleAnalytics::LogScreen(const std::string& title) {
    Send(ScreenHitUrl(title));
}

void GoogleAnalytics::LogEvent(const std::string& titleCat, const std::string& titleAction) {
    Send(EventHitUrl(titleCat, titleAction));
}

void GoogleAnalytics::Send(const std::string& url) {
    engine::io::WebClient* client = engine::io::WebClient::Current();
    if (!client)
        return;
    engine::StartSequence(this, Process(client->Get(url)));
}

engine::Sequence GoogleAnalytics::Process(std::shared_ptr<engine::io::WebRequest> request) {
    const auto done = [request] { return !request || request->IsDone(); };
    co_await engine::Until(done);
}

} // namespace game
