#include "engine/io/Files.h"
#include "engine/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/actors/VillagerModel.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/autopilot/GameAutopilot.h"
#include "game/camera/CameraManager.h"
#include "game/core/DataManager.h"
#include "game/core/HubServices.h"
#include "game/missions/Activity.h"
#include "game/missions/ActivityManager.h"
#include "game/player/ASMethods.h"
#include "game/player/DragonModel.h"
#include "game/promo/MoreAppsHandler.h"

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
    // A marker faces the way the player goes on: the camera looks that way from behind, as
    // it does once the dragon is walked, instead of keeping its heading from the last place.
    void PlayerPlaced(const engine::Transform& player) override {
        if (AS::CameraManager* cameras = AS::CameraManager::Instance())
            cameras->LookToward(player.Position() + player.Forward());
    }
};

/// The save file is read back whole; no save the game writes comes near this.
constexpr std::size_t k_MaxDigestedSave = 64u << 20;

/// The game's part of the run digest: the save file as it stands on disk, the activity that runs
/// (its path and whether it is on) and the run's mission counts.
void AddGameState(engine::io::Digest& digest) {
    digest.AddString(engine::io::ReadFile(SaveLoadData::FilePath(), k_MaxDigestedSave).value_or(""));
    const ActivityManager* manager = ActivityManager::Instance();
    const Activity* current = manager ? manager->currentActivity.Get() : nullptr;
    digest.AddString(current ? current->GetGameObject().GetTransform().Path() : "");
    digest.AddValue(current != nullptr && current->IsActiveAndEnabled());
    const engine::RunStats& stats = engine::RunStats::Current();
    digest.AddValue(stats.Get(k_MissionsCompleted));
    digest.AddValue(stats.Get(k_MissionsFailed));
}

} // namespace

void InstallGameServices(engine::RuntimeConfig& config) {
    static GameHubServices services;
    HubServices::Install(&services);
    engine::Runtime::SetSummaryHook(&MissionSummary);
    engine::Runtime::SetDigestHook(&AddGameState);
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

std::vector<std::string> CheckGameContent(const std::filesystem::path& content) {
    std::vector<std::string> errors;
    if (std::optional<std::string> problem = MoreAppsHandler::CheckShipped(content))
        errors.push_back(std::move(*problem));
    return errors;
}

std::unique_ptr<engine::input::InputDriver> MakeAutopilot() {
    return MakeCampaignAutopilot();
}

} // namespace game
