#pragma once

#include "engine/input/InputDriver.h"

#include <memory>

namespace game {

/// The whole autopilot as one input driver: the campaign through the menus and result panels,
/// and in each level the bots of its mission (flight, mini-games, on foot).
std::unique_ptr<engine::input::InputDriver> MakeCampaignAutopilot();

} // namespace game
