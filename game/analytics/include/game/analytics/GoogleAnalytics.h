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
/// collection endpoint's "/collect" path. A hit that fails is lost; nothing is reported.
class GoogleAnalytics : public engine::Behaviour {
public:
    /// The live component, or null when the loaded scenes have none.
    static GoogleAnalytics* Instance() { return s_instance.Recorded(); }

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

    static void Bind(engine::TypeBuilder<GoogleAnalytics>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    void Send(const std::string& url);
    engine::Sequence Process(std::shared_ptr<engine::io::WebRequest> request);
    std::string Common(const char* hitType) const;

    static inline SurvivingInstance<GoogleAnalytics> s_instance;
};

} // namespace game
