#pragma once

#include "engine/math/Math.h"

#include <optional>

namespace game {

/// The player's accessibility choices as the game modules read them. The options (which keep
/// them in the options file) fill this in at start-up and on every change; a test sets it
/// directly. Every default plays the game exactly as it plays without the options.
struct Accessibility {
    /// Colours for what a state must be told by (the crosshair on or off a target), each set kept apart
    /// for one kind of colour blindness; every state also differs by shape or by marker.
    enum class Palette { Standard, Deuteranopia, Protanopia, Tritanopia };
    /// What a colour on screen tells: the crosshair on or off a target, the ring to fly through
    /// next or a later one, the HUD markers (the current ring's, the objective's), the power bar
    /// with a shot ready or still filling.
    enum class Cue { OnTarget, OffTarget, CurrentRing, OtherRing, Marker, PowerReady, PowerCharging };
    enum class TypingSpeed { Slow, Normal, Fast, Instant };
    /// How forgiving the mini-games' windows are: Standard as designed, Relaxed wider.
    enum class Assist { Standard, Relaxed };
    /// How Fire is worked: Press shoots once a press; Hold keeps shooting while Fire is held;
    /// Toggle keeps shooting from one press of Fire to the next.
    enum class FireMode { Press, Hold, Toggle };

    /// Every widget's text grows by this where its box has room, 1 .. 2.
    float textScale = 1.0f;
    Palette palette = Palette::Standard;
    /// Opaque backdrops behind the HUD's text and stronger outlines.
    bool highContrast = false;
    TypingSpeed typing = TypingSpeed::Normal;
    /// A finished dialogue line moves on by itself after its reading time.
    bool autoAdvance = false;
    /// 0 no camera shake, 1 as designed.
    float shake = 1.0f;
    /// The full-screen speed overlay of a ring dash.
    bool dashOverlay = true;
    /// Vertical field of view of the following camera, degrees.
    float fieldOfView = k_DefaultFieldOfView;
    /// Time scale of the mini-games' timing windows (fish jumps, ring countdown), 0.5 .. 1.
    float gameSpeed = 1.0f;
    Assist assist = Assist::Standard;
    /// Auto-run while flying: the dragon flies at full speed without Run.
    bool simpleControls = false;
    /// Run lasts while its button is held (off: one press turns it on, the next off).
    bool holdRun = false;
    FireMode fire = FireMode::Press;
    /// The fireball levels count a ball that passes within `k_AimAssistMetres` of a target as a hit
    /// on it (the ball itself stays as large as designed, so it meets nothing else sooner).
    bool aimAssist = false;

    static constexpr float k_DefaultFieldOfView = 60.0f;
    static constexpr float k_MinFieldOfView = 60.0f;
    static constexpr float k_MaxFieldOfView = 100.0f;
    static constexpr float k_MinGameSpeed = 0.5f;
    /// How near a fireball must pass a target's box to break it while aim assist is on, metres.
    static constexpr float k_AimAssistMetres = 1.5f;

    /// The run's choices (defaults until the options are applied).
    static Accessibility& Current();

    /// Characters a dialogue line shows per second of real time at `typing`, given the frame
    /// rate; Normal is one per frame, Slow never faster than 15 a second, Fast never slower than
    /// 90 a second; Instant shows the whole line at once (infinite).
    static float CharactersPerSecond(TypingSpeed typing, float framesPerSecond);
    /// Seconds a finished line of `characters` stays before auto-advance moves on.
    static float ReadingSeconds(int characters);

    /// The crosshair's colour when its aim is on a target and when it is not.
    engine::math::Color CrosshairColour(bool onTarget) const;
    /// The palette's colour for `cue`, or nothing where the palette keeps the designed colour
    /// (the standard palette keeps every designed colour; its crosshair is green and red).
    std::optional<engine::math::Color> CueColour(Cue cue) const;
    /// How much longer the visible countdown is (1 as designed).
    float ToleranceScale() const { return assist == Assist::Relaxed ? 1.5f : 1.0f; }
    /// Whether fireballs break targets they pass near: its own option, or part of simple controls.
    bool AimAssisted() const { return aimAssist || simpleControls; }

    bool operator==(const Accessibility&) const = default;
};

} // namespace game
