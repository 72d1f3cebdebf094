#pragma once

namespace game {

/// The player's control options that the gameplay layers below the menus read (the options
/// screen writes them through GameOptions::Apply).
struct ControlOptions {
    /// The camera swings back behind a dragon that is walked about once left alone for a moment.
    bool cameraRecentre = true;

    static ControlOptions& Current() {
        static ControlOptions options;
        return options;
    }
};

} // namespace game
