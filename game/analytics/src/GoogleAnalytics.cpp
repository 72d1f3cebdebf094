/*
 * Builds analytics hits as URLs and hands them to the hit service, one request per hit. The public
 * log calls compose an address from the component's current fields, and a shared send step decides
 * whether it goes out, then starts a sequence that waits for the request. Those fields must be
 * filled first: the device facts, and for the game's own variant the ids too, arrive on the first
 * frame. The platform variants also check on every frame whether to change to the dummy property
 * id.
 */
#include "game/analytics/GoogleAnalytics.h"

#include "engine/core/Screen.h"
#include "engine/io/UrlEscape.h"
#include "engine/io/WebRequest.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

namespace game {

// A missing setting counts as enabled.
bool MeasurementProtocol::Enabled() {
    return GameSettings::Bool("analytics.enabled", true);
}

// On a 1920 by 1080 screen, screenRes becomes "1920x1080". A stored "device.id" wins; the identity
// service is asked only when that is empty, and without the service clientID stays empty.
void MeasurementProtocol::TakeDeviceFacts() {
    screenRes = std::to_string(engine::Screen::Width()) + "x" + std::to_string(engine::Screen::Height());
    clientID = GameSettings::String("device.id");
    // A player who switched analytics off gets no identifier made or kept for them.
    if (clientID.empty() && Enabled())
        if (engine::services::DeviceIdentity* identity = engine::services::Identity())
            clientID = identity->UniqueId();
}

// The first scene is recognised by comparing the active scene's name with the first entry of the
// build list; with no active scene or an empty list the id is left alone. Nothing here puts the
// former id back once the scene changes.
void MeasurementProtocol::DummyWhileFirstScene(bool condition) {
    if (!condition)
        return;
    const auto& build = engine::SceneManager::Current().BuildScenes();
    const engine::Scene* active = engine::SceneManager::Current().ActiveScene();
    if (active && !build.empty() && active->Name() == build.front())
        propertyID = k_DummyPropertyID;
}

// The part both hit types share; callers append their own parameters, each starting with "&". Only
// appName and clientID are escaped here, so propertyID, bundleID and appVersion must already be
// fit for a URL.
std::string MeasurementProtocol::Common(const char* hitType) const {
    using engine::io::EscapeUrl;
    return GameSettings::String("analytics.endpoint") + "/collect?v=1&ul=en-us&t=" + hitType +
           "&sr=" + screenRes + "&an=" + EscapeUrl(appName) + "&a=448166238&tid=" + propertyID +
           "&aid=" + bundleID + "&cid=" + EscapeUrl(clientID) + "&_u=.sB&av=" + appVersion + "&_v=ma1b3";
}

std::string MeasurementProtocol::ScreenHitUrl(const std::string& title) const {
    return Common("appview") + "&cd=" + engine::io::EscapeUrl(title) + "&qt=2500&z=185";
}

std::string MeasurementProtocol::EventHitUrl(const std::string& titleCat,
                                             const std::string& titleAction) const {
    return Common("event") + "&ec=" + engine::io::EscapeUrl(titleCat) +
           "&ea=" + engine::io::EscapeUrl(titleAction) + "&qt=2500&z=185";
}

void MeasurementProtocol::LogScreen(const std::string& title) {
    Send(ScreenHitUrl(title));
}

void MeasurementProtocol::LogEvent(const std::string& titleCat, const std::string& titleAction) {
    Send(EventHitUrl(titleCat, titleAction));
}

// The switch is read for each hit, so a change applies from the next one. The URL builders don't
// check it and work with analytics off too.
void MeasurementProtocol::Send(const std::string& url) {
    if (!Enabled())
        return;
    engine::services::HitAnalytics* hits = engine::services::Hits();
    if (!hits)
        return;
    engine::StartSequence(this, Process(hits->SendHit(url)));
}

// The request is taken by value so the coroutine shares ownership of it across the wait. A null
// request counts as done, and the outcome is not looked at.
engine::Sequence MeasurementProtocol::Process(std::shared_ptr<engine::io::WebRequest> request) {
    const auto done = [request] { return !request || request->IsDone(); };
    co_await engine::Until(done);
}

// --- GoogleAnalytics -------------------------------------------------------------------------

void GoogleAnalytics::OnCreated() {
    s_instance.Claim(this, SurvivingInstance<GoogleAnalytics>::Removal::AtOnce);
}

void GoogleAnalytics::OnFirstFrame() {
    bundleID = GameSettings::String("ids.Package");
    appName = GameSettings::String("ids.AppName", ProductDefaults::k_AppName);
    // Property id and version are chosen together, so a hit never pairs one store's id with the
    // other's bundle number. A bundle number of 57 would be sent as version "57".
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 1) {
        propertyID = GameSettings::String("ids.AmazonPropertyID");
        appVersion = std::to_string(GameSettings::Int("ids.ABundle", ProductDefaults::k_Bundle));
    } else {
        propertyID = GameSettings::String("ids.propertyID");
        appVersion = std::to_string(GameSettings::Int("ids.Bundle", ProductDefaults::k_Bundle));
    }
    TakeDeviceFacts();
}

// --- the platform variants -------------------------------------------------------------------

void GoogleAnalytics_Amazon::OnCreated() {
    s_instance.Claim(this, SurvivingInstance<GoogleAnalytics_Amazon>::Removal::AtOnce);
}

// The preference is read again every frame, so a change made while the first scene is up still
// takes effect. This test and the Android one are opposites for 0 and 1; any other value triggers
// neither.
void GoogleAnalytics_Amazon::OnFrame() {
    DummyWhileFirstScene(Prefs::GetInt(PrefKeys::AmazonAds) == 0);
}

void GoogleAnalytics_Android::OnCreated() {
    s_instance.Claim(this, SurvivingInstance<GoogleAnalytics_Android>::Removal::AtOnce);
}

void GoogleAnalytics_Android::OnFrame() {
    DummyWhileFirstScene(Prefs::GetInt(PrefKeys::AmazonAds) == 1);
}

void GoogleAnalytics_iOS::OnCreated() {
    s_instance.Claim(this, SurvivingInstance<GoogleAnalytics_iOS>::Removal::AtOnce);
}

void GoogleAnalytics_iOS::OnFrame() {
    DummyWhileFirstScene(true);
}

} // namespace game
