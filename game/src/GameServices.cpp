#include "CampaignAutopilot.h"
#include "MissionAutopilot.h"
#include "engine/input/TouchControls.h"
#include "engine/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/HubServices.h"
#include "game/gameplay/VillagerModel.h"
#include "game/missions/Activity.h"
#include "game/player/ASMethods.h"
#include "game/player/Autopilot.h"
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

/// The autopilot: through the menus and the result panels to the levels, and in each level the
/// bots of its mission (flying a route, the mini-games, on foot), fresh for every scene.
class GameAutopilot final : public engine::input::InputDriver {
public:
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override {
        using engine::input::TouchControls;
        const bool menus = m_campaign.Feed(input, unscaledTime);
        if (m_campaign.SceneChanged() || !m_flight) {
            m_flight = std::make_unique<Autopilot>();
            m_onFoot = std::make_unique<MissionAutopilot>();
        }
        if (menus) {
            for (const auto axis : {TouchControls::k_Vertical, TouchControls::k_Horizontal,
                                    TouchControls::k_MouseX, TouchControls::k_MouseY})
                controls.SetAxis(axis, 0.0f);
            return;
        }
        m_flight->Feed(input, controls, unscaledTime);
        m_onFoot->Feed(input, controls, unscaledTime);
    }

private:
    CampaignAutopilot m_campaign;
    std::unique_ptr<Autopilot> m_flight;
    std::unique_ptr<MissionAutopilot> m_onFoot;
};

} // namespace

void InstallGameServices(engine::RuntimeConfig& config) {
    static GameHubServices services;
    HubServices::Install(&services);
    engine::Runtime::SetSummaryHook(&MissionSummary);
    config.adNetworks = AdNetworks();
}

void RegisterCodeClips(engine::anim::AnimationSystem& animation) {
    dragon::RegisterClips(animation);
    villager::RegisterClips(animation);
}

std::unique_ptr<engine::input::InputDriver> MakeAutopilot() {
    return std::make_unique<GameAutopilot>();
}

} // namespace game
