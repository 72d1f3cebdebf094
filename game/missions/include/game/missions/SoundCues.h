#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <string_view>

namespace game {

/// The action sounds of the levels, played from where they happen: a few speakers (spatial audio
/// sources) made in the running world on first use and again after a scene change took them. A
/// sound with a place is panned towards its side of the camera and fades with distance; one
/// without is heard centred (the player's own dash). Without an audio system nothing sounds.
class SoundCues {
public:
    /// Plays `clip` (a clip name: a built-in sound or a WAV under content/) once at `at`'s position,
    /// or centred when `at` is null, at `volume` (0..1) and `pitch` (1 = as made).
    static void Play(std::string_view clip, const engine::GameObject* at = nullptr, float volume = 1.0f,
                     float pitch = 1.0f);
    /// Ducks the music while a dialogue is on screen.
    static void DuckMusic(bool ducked);
};

/// The dragon's own sounds, following its animation: a wing beat each flap cycle in flight, the
/// take-off, the landing and the jump as their states begin, and a footstep each half walk cycle
/// (on planks over a pier, boat or raft, on grass elsewhere). Sits on an object with an Animator.
class DragonSounds : public engine::Behaviour {
public:
    float volume = 1.0f;    ///< Of every sound it makes.
    float stepEvery = 0.5f; ///< Share of a walk cycle between footsteps.

    static void Bind(engine::TypeBuilder<DragonSounds>& t);

protected:
    void OnFrame() override;

private:
    std::string m_state;     ///< State of the last frame.
    float m_lastTime = 0.0f; ///< Its normalised time then.
};

} // namespace game
