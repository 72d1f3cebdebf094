#include "game/autopilot/GameAutopilot.h"

#include "engine/input/TouchControls.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/CampaignAutopilot.h"
#include "game/autopilot/MissionAutopilot.h"
#include "game/autopilot/TouchPilot.h"

namespace game {

namespace {

/// The autopilot: through the menus and the result panels to the levels, and in each level the
/// bots of its mission (flying a route, the mini-games, on foot), fresh for every scene.
class GameAutopilot final : public engine::input::InputDriver {
public:
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override {
        using engine::input::TouchControls;
        const bool menus = m_campaign.Feed(input, controls, unscaledTime);
        if (m_campaign.SceneChanged() || !m_flight) {
            m_flight = std::make_unique<Autopilot>(m_hands);
            m_onFoot = std::make_unique<MissionAutopilot>(m_hands);
        }
        if (menus) {
            m_hands.Move(0.0f, 0.0f);
            m_hands.Look(0.0f, 0.0f);
            return;
        }
        m_flight->Feed(input, controls, unscaledTime);
        m_onFoot->Feed(input, controls, unscaledTime);
    }

private:
    /// One pair of hands for every bot: a key the walk holds is the key the flight sees.
    bots::Hands m_hands{bots::DeviceFromSettings(), 7};
    CampaignAutopilot m_campaign{m_hands};
    std::unique_ptr<Autopilot> m_flight;
    std::unique_ptr<MissionAutopilot> m_onFoot;
};

} // namespace

std::unique_ptr<engine::input::InputDriver> MakeCampaignAutopilot() {
    return WithTouchOnly(std::make_unique<GameAutopilot>());
}

} // namespace game
