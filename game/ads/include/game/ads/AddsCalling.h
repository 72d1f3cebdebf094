#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"

#include <string>
#include <vector>

namespace game {

/// Entry points of the ad layer that game code calls. None of them lets an ad client's failure
/// through: a source that breaks is logged ("Ads Error: ...") and the next one is asked.
class AddsCalling {
public:
    /// Shows a full-screen ad through the interstitial waterfall. False when the waterfall could
    /// not run (its first holder is missing); a request that finds nothing to show logs why and
    /// returns true.
    static bool Show_Ads();
    /// Shows the AdMob interstitial of the Amazon build when one is loaded and requests the next.
    static bool Amazon_Show_Ads();
    /// Shows a rewarded video through the rewarded path. No reward is granted.
    static bool Show_Rewarded_Ads();
    /// Opens this app's store page and sends the screen hit "RU".
    static bool Show_Rating();
    /// Opens the store page of the maker's other apps, or this app's page in the Amazon and
    /// family builds.
    static bool More_Games();
    /// Requests the top banner: Audience Network first, AdMob when it fails.
    static void Top_Banner();
    /// With "POP" 1: the native plug-in banner of 290 by 240 at the middle of the left edge.
    static void Pannels_Banner();
    /// Hides every banner and turns banners off ("banner" = 0).
    static void Remove_Banner();
    /// Replaces a failed network banner by the in-house banner strip.
    static void Admob_Banner_Failed();
    /// Opens the privacy-policy document.
    static void Open_PrivacyPolicy();

    /// Hides every banner: AdMob, ironSource, the in-house strip, the Audience Network view.
    static void HideEveryBanner();
};

/// The ads bootstrap: writes the ad preference keys at creation, starts the ad clients and makes
/// the reminder notification on its first frame; it stays for the whole run.
class Adds : public engine::Behaviour {
public:
    bool SmartBanner = false; ///< the top banner is a smart (full-width) banner
    bool TopBanner = false;   ///< otherwise a standard fixed-size banner at the top
    bool IsFamily = false;    ///< family build: no in-house cross-promotion
    bool IsAmazon = false;    ///< Amazon Appstore build

    static void Bind(engine::TypeBuilder<Adds>& t);

    /// The hidden key that opens the ad test screens (scene "Test").
    static constexpr const char* k_TestScreenKey = "F9";

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
};

/// The reminder notification: scheduled 3 hours after the game loses focus, cancelled when it
/// comes back; shows the data of the notification that opened the game.
class TestNotifications : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> openText; ///< shows the opening notification's data
    engine::Ref<engine::GameObject> input;  ///< not used by the reminder
    std::vector<std::string> messeges;      ///< reminder texts, one picked at random each time
    std::string messege;                    ///< the text picked last
    int index = 0;                          ///< the index picked last

    /// The custom data the reminder carries.
    static constexpr const char* k_ReminderData = "Opened from the minimised-app notification";
    /// Three hours, in seconds.
    static constexpr double k_ReminderDelay = 3.0 * 60.0 * 60.0;

    /// The focus handlers (called by the frame when the window's focus changes).
    void OnApplicationFocus(bool focused);

    static void Bind(engine::TypeBuilder<TestNotifications>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

} // namespace game
