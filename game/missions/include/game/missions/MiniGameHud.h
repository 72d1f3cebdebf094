#pragma once

#include "game/core/Singletons.h"

#include <string>

namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Slider;
} // namespace engine::ui

namespace game {

// What each mini-game asks of the in-game HUD, one small interface per game. The UI manager
// implements them all, so a mini-game never depends on the UI and a test can hand it a HUD of
// its own. Each one's implementer is recorded when created and looked up on first use; a widget
// a scene leaves out is skipped, and an accessor returns null for it.

/// The ring training's counter.
class RingHud {
public:
    static RingHud* Instance() { return s_instance.Get(); }

    /// Shows the counter's background and sets the counter to `text`.
    virtual void ShowRingCounter(const std::string& text) = 0;
    /// Sets the counter to `text`; the background stays as it is.
    virtual void SetRingCounter(const std::string& text) = 0;
    /// The group the ring markers fade with (the HUD indicators), or null.
    virtual engine::ui::CanvasGroup* RingMarkerGroup() = 0;

protected:
    ~RingHud() = default;
    /// The implementer calls this when it is created.
    void RecordRingHud() { s_instance.Record(this); }

private:
    static inline LookedUpInterface<RingHud> s_instance;
};

/// Fish catching's panel: its counters, the alert line and the Start and Jump buttons.
class FishHud {
public:
    static FishHud* Instance() { return s_instance.Get(); }

    /// Shows or hides the whole fish-catching panel.
    virtual void ShowFishPanel(bool shown) = 0;
    /// The label beside the catch count that names the catches needed.
    virtual void SetCatchGoal(const std::string& text) = 0;
    /// The label of the throws left in the bucket.
    virtual void SetThrowsLeft(const std::string& text) = 0;
    /// The alert line that tells the player what to do.
    virtual void SetCatchAlert(const std::string& text) = 0;
    /// The label of the fish caught so far.
    virtual void SetCatchCount(const std::string& text) = 0;
    /// Shows `text` over the game for the fish just scored; empty hides it.
    virtual void ShowCatchResult(const std::string& text) = 0;
    /// The button that starts the throws, or null.
    virtual engine::ui::Button* FishStartButton() = 0;
    /// The button that makes the catching dragon jump, or null.
    virtual engine::ui::Button* DragonJumpButton() = 0;

protected:
    ~FishHud() = default;
    /// The implementer calls this when it is created.
    void RecordFishHud() { s_instance.Record(this); }

private:
    static inline LookedUpInterface<FishHud> s_instance;
};

/// Egg hatching's panel and its tap progress bar.
class EggHud {
public:
    static EggHud* Instance() { return s_instance.Get(); }

    /// True: the on-screen movement controls off, then the egg panel on; false: the controls
    /// back on, then the panel off.
    virtual void ShowEggPanel(bool shown) = 0;
    /// The bar the taps fill, or null.
    virtual engine::ui::Slider* HatchProgressBar() = 0;
    /// True while the egg panel is on screen (the taps count only then).
    virtual bool EggPanelShown() const = 0;

protected:
    ~EggHud() = default;
    /// The implementer calls this when it is created.
    void RecordEggHud() { s_instance.Record(this); }

private:
    static inline LookedUpInterface<EggHud> s_instance;
};

/// Fireball shooting's panel: the crosshair, the fire button, the Start button, the tutorial, the
/// one-line instruction and the counter of targets left.
class FireballHud {
public:
    static FireballHud* Instance() { return s_instance.Get(); }

    /// Shows or hides the whole fireball panel; shown, it carries the tutorial and the instruction
    /// naming what fires.
    virtual void ShowFireballPanel(bool shown) = 0;
    /// The counter of targets still standing, of both groups (`left` >= 0).
    virtual void SetTargetsLeft(int left) = 0;
    /// Hides the Start button and the tutorial, once the player has pressed Start.
    virtual void HideFireballTutorial() = 0;
    /// Shows the fire button, once the targets are in place.
    virtual void ShowFireButton() = 0;
    /// The crosshair drawn over the aim point, or null.
    virtual engine::ui::Image* FireballCrosshair() = 0;
    /// The button that starts the game, or null.
    virtual engine::ui::Button* FireballStartButton() = 0;

protected:
    ~FireballHud() = default;
    /// The implementer calls this when it is created.
    void RecordFireballHud() { s_instance.Record(this); }

private:
    static inline LookedUpInterface<FireballHud> s_instance;
};

} // namespace game
