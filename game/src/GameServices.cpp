#include "engine/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/actors/VillagerModel.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/autopilot/GameAutopilot.h"
#include "game/core/DataManager.h"
#include "game/core/HubServices.h"
#include "game/missions/Activity.h"
#include "game/player/ASMethods.h"
#include "game/player/DragonModel.h"

namespace game {

namespace {

/// The hub's services over the game's own ad layer, analytics layer and movement helpers.
class GameHubServices final : public HubServices {
public:
    bool ShowAds() override { return AddsCalling::Show_Ads(); }
    void LogScreen(const std::string& screen) override {
        if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
            analytics->LogScreen(screen);
    }
    void Align(engine::Transform* target, const engine::Transform* to) override {
        AS::ASMethods::Align(target, to);
    }
};

} // namespace

void InstallGameServices(engine::RuntimeConfig& config) {
    static GameHubServices services;
    HubServices::Install(&services);
    engine::Runtime::SetSummaryHook(&MissionSummary);
    // A phone may end a backgrounded app without another frame: the save goes to disk now.
    engine::Runtime::SetAppEventHook([](engine::input::AppEvent event) {
        using engine::input::AppEvent;
        if (event == AppEvent::Background || event == AppEvent::Terminating)
            if (DataManager* data = DataManager::Instance())
                data->Save();
    });
    config.adNetworks = AdNetworks();
}

void RegisterCodeClips(engine::anim::AnimationSystem& animation) {
    dragon::RegisterClips(animation);
    villager::RegisterClips(animation);
}

std::unique_ptr<engine::input::InputDriver> MakeAutopilot() {
    return MakeCampaignAutopilot();
}

} // namespace game
