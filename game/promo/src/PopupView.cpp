/*
 * Shows the native rating, message and dialog pop-ups and logs how they were answered. Enabling
 * the view subscribes one handler per pop-up kind, and disabling it drops them through the stored
 * tokens. The rating request is scheduled from the first frame and depends on two preferences,
 * while the frame update watches the network for the offline message. Without a pop-up service
 * nothing is shown.
 */
#include "game/promo/PopupView.h"

#include "engine/io/Log.h"
#include "engine/io/UrlEscape.h"
#include "engine/services/Services.h"
#include "engine/time/Sequence.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

namespace game {

void PopupView::Bind(engine::TypeBuilder<PopupView>& t) {
    // OnFirstFrame schedules ShowRNow by this string, so the two must stay identical.
    t.Operation("ShowRNow", &PopupView::ShowRNow)
        .Operation("OnRatePopUp", &PopupView::OnRatePopUp)
        .Operation("OnMessagePopUp", &PopupView::OnMessagePopUp)
        .Operation("OnDialogPopUp", &PopupView::OnDialogPopUp);
}

void PopupView::OnEnabled() {
    using Kind = engine::services::NativePopups::Kind;
    if (engine::services::NativePopups* popups = engine::services::Popups()) {
        // No instance is passed along, so the handlers cannot reach this view's members; the token
        // is what OnDisabled needs to unsubscribe.
        m_tokens.push_back(popups->Subscribe(Kind::RateUs, &PopupView::OnRateUsComplete));
        m_tokens.push_back(popups->Subscribe(Kind::Dialog, &PopupView::OnDialogComplete));
        m_tokens.push_back(popups->Subscribe(Kind::Message, &PopupView::OnMessageComplete));
    }
}

void PopupView::OnDisabled() {
    if (engine::services::NativePopups* popups = engine::services::Popups())
        for (int token : m_tokens)
            popups->Unsubscribe(token);
    // Cleared even when the service is gone, so a later disable does not hand back old tokens.
    m_tokens.clear();
}

void PopupView::OnFirstFrame() {
    engine::Schedule(this, "ShowRNow", 2.0f);
}

void PopupView::OnFrame() {
    const engine::services::Reachability* network = engine::services::Network();
    // A null service does not count as offline. Clearing the flag after the message keeps it from
    // returning on every offline frame.
    if (network && !network->IsReachable() && internet) {
        OnMessagePopUp();
        internet = false;
    }
}

void PopupView::ShowRNow() {
    // Pop 1 with Mgru 0 asks for a rating; Pop 1 with Mgru 1, or Pop 0, stays silent.
    if (Prefs::GetInt(PrefKeys::Pop) == 1 && Prefs::GetInt(PrefKeys::Mgru) == 0)
        OnRatePopUp();
}

void PopupView::OnRatePopUp() {
    // Escaped because it is appended to a store link: AmazonAds 1 picks the Amazon link, any other
    // value the Play one.
    const std::string package = engine::io::EscapeUrl(GameSettings::String("ids.Package"));
    const std::string link = Prefs::GetInt(PrefKeys::AmazonAds) == 1
                                 ? GameSettings::String("store.AmazonAppLink") + package
                                 : GameSettings::String("store.PlayAppDetails") + package;
    if (engine::services::NativePopups* popups = engine::services::Popups())
        popups->ShowRateUs("Like this game?", "Please take a moment to rate it. Thanks for your support!",
                           link);
    // Sent straight to the analytics component: without one there is no hit.
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen("RUR");
}

void PopupView::OnMessagePopUp() {
    if (engine::services::NativePopups* popups = engine::services::Popups())
        popups->ShowMessage("No Internet!", "Please connect to internet and try again.");
}

void PopupView::OnDialogPopUp() {
    if (engine::services::NativePopups* popups = engine::services::Popups())
        popups->ShowDialog("More dragons?", "See the other games of the makers of Velmora?",
                           GameSettings::String("ids.MoreGamesURL"));
}

void PopupView::OnRateUsComplete(MessageState state) {
    switch (state) {
    case MessageState::RATED:
        engine::io::LogInfo("Rate Button pressed");
        break;
    case MessageState::REMIND:
        engine::io::LogInfo("Remind Button pressed");
        break;
    case MessageState::DECLINED:
        engine::io::LogInfo("Declined Button pressed");
        break;
    default:
        break;
    }
}

void PopupView::OnDialogComplete(MessageState state) {
    if (state == MessageState::NO)
        engine::io::LogInfo("No button pressed");
    else if (state == MessageState::YES)
        engine::io::LogInfo("Yes button pressed");
}

void PopupView::OnMessageComplete(MessageState) {
    engine::io::LogInfo("Ok button Clicked");
}

} // namespace game
