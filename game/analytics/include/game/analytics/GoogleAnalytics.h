#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "game/core/Singletons.h"

#include <memory>
#include <string>

namespace engine::io {
class WebRequest;
}

namespace game {

/// Screen and event hits in the measurement-protocol form: one HTTP GET per hit to the
/// collection endpoint (setting `analytics.endpoint`) at its "/collect" path, sent through the
/// hit-analytics service (none installed: nothing is sent). A hit that fails is lost; nothing is
/// reported. With the setting `analytics.enabled` false nothing is sent at all.
/// The four component types below share this and differ in where their settings come from and
/// when they switch to the dummy property id.
class MeasurementProtocol : public engine::Behaviour {
public:
    /// The property id every variant switches to while it must not count (see the variants).
    static constexpr const char* k_DummyPropertyID = "00-00000000-0";

    std::string propertyID; ///< sent as tid
    std::string bundleID;   ///< sent as aid
    std::string appName;    ///< sent as an
    std::string appVersion; ///< sent as av
    std::string screenRes;  ///< "WIDTHxHEIGHT", taken on the first frame
    std::string clientID;   ///< device identifier, taken on the first frame

    void LogScreen(const std::string& title);
    void LogEvent(const std::string& titleCat, const std::string& titleAction);

    /// The address of a screen hit / an event hit with the current settings.
    std::string ScreenHitUrl(const std::string& title) const;
    std::string EventHitUrl(const std::string& titleCat, const std::string& titleAction) const;

    /// False when the player has switched analytics off (setting `analytics.enabled`).
    static bool Enabled();

    template <class T> static void BindCommon(engine::TypeBuilder<T>& t) {
        t.Field("propertyID", static_cast<std::string T::*>(&T::propertyID))
            .Field("bundleID", static_cast<std::string T::*>(&T::bundleID))
            .Field("appName", static_cast<std::string T::*>(&T::appName))
            .Field("appVersion", static_cast<std::string T::*>(&T::appVersion))
            .Operation("LogScreen", static_cast<void (T::*)(const std::string&)>(&T::LogScreen));
    }

protected:
    /// Screen size and device id: what every variant takes on its first frame.
    void TakeDeviceFacts();
    /// While the build's first scene is the active one and `condition` holds, the property id
    /// becomes the dummy one.
    void DummyWhileFirstScene(bool condition);

private:
    void Send(const std::string& url);
    engine::Sequence Process(std::shared_ptr<engine::io::WebRequest> request);
    std::string Common(const char* hitType) const;
};

/// The game's own analytics: its settings come from the account table on its first frame.
class GoogleAnalytics : public MeasurementProtocol {
public:
    /// The live component, or null when the loaded scenes have none.
    static GoogleAnalytics* Instance() { return s_instance.Recorded(); }
    static void Bind(engine::TypeBuilder<GoogleAnalytics>& t) { BindCommon(t); }

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    static inline SurvivingInstance<GoogleAnalytics> s_instance;
};

/// The more-apps page's analytics in the Amazon build; its settings are designer-set. Switches
/// to the dummy id while the first scene is up and "AmazonAds" is 0.
class GoogleAnalytics_Amazon : public MeasurementProtocol {
public:
    static GoogleAnalytics_Amazon* Instance() { return s_instance.Recorded(); }
    static void Bind(engine::TypeBuilder<GoogleAnalytics_Amazon>& t) { BindCommon(t); }

protected:
    void OnCreated() override;
    void OnFirstFrame() override { TakeDeviceFacts(); }
    void OnFrame() override;

private:
    static inline SurvivingInstance<GoogleAnalytics_Amazon> s_instance;
};

/// The more-apps page's analytics in the Play build; switches to the dummy id while the first
/// scene is up and "AmazonAds" is 1.
class GoogleAnalytics_Android : public MeasurementProtocol {
public:
    static GoogleAnalytics_Android* Instance() { return s_instance.Recorded(); }
    static void Bind(engine::TypeBuilder<GoogleAnalytics_Android>& t) { BindCommon(t); }

protected:
    void OnCreated() override;
    void OnFirstFrame() override { TakeDeviceFacts(); }
    void OnFrame() override;

private:
    static inline SurvivingInstance<GoogleAnalytics_Android> s_instance;
};

/// Carried for an iOS build; nothing calls it. Always on the dummy id while the first scene is up.
class GoogleAnalytics_iOS : public MeasurementProtocol {
public:
    static GoogleAnalytics_iOS* Instance() { return s_instance.Recorded(); }
    static void Bind(engine::TypeBuilder<GoogleAnalytics_iOS>& t) { BindCommon(t); }

protected:
    void OnCreated() override;
    void OnFirstFrame() override { TakeDeviceFacts(); }
    void OnFrame() override;

private:
    static inline SurvivingInstance<GoogleAnalytics_iOS> s_instance;
};

} // namespace game
