#pragma once

#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::audio {

/// Names one playing sound. Ids are unique in the process (never reused, never 0), so an id kept
/// after its mixer is gone simply matches nothing.
using VoiceId = uint64_t;

/// How one voice plays. The mixer applies changes at the start of its next Render.
struct VoiceParams {
    float volume = 1.0f; ///< Gain, clamped to 0..1.
    float pitch = 1.0f;  ///< Speed and pitch factor, clamped to [k_MinPitch, k_MaxPitch].
    bool loop = false;   ///< At the end, go on from the start instead of ending.
    bool mute = false;   ///< Silent, but the position keeps advancing.
    bool paused = false; ///< Silent and the position holds.
    bool music = false;  ///< Music follows the music volume; everything else is an effect.

    static constexpr float k_MinPitch = 0.05f;
    static constexpr float k_MaxPitch = 4.0f;
};

/// What the rendering side last saw: each live voice's position and the voices that ended.
struct MixerReport {
    struct Position {
        VoiceId id = 0;
        double seconds = 0.0; ///< Into the clip, at the clip's own rate.
    };
    std::vector<Position> positions; ///< Every voice alive after the last Render.
    std::vector<VoiceId>
        ended; ///< Voices that reached their end (or could not start) since the last Collect.
};

/// Mixes clips into interleaved stereo float frames at one output rate, resampling linearly (a mono
/// clip plays at full level on both sides). A deferred clip that is not ready yet plays in silence,
/// its position moving as if heard, and fades in from there once its samples arrive. The main thread starts,
/// changes and stops voices and collects reports; one rendering thread (the device callback, or the main
/// thread itself when there is no device) calls Render. The two meet only for short swaps under a lock, never
/// while samples are mixed.
class Mixer {
public:
    /// Voices beyond this many at once end at once without sounding.
    static constexpr std::size_t k_MaxVoices = 64;
    /// Volume, mute and stop changes fade over this long, so they do not click.
    static constexpr double k_FadeSeconds = 0.004;

    explicit Mixer(int outputRate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int OutputRate() const { return m_outputRate; }

    // --- Main thread ---------------------------------------------------------------------------
    /// Starts `clip` (which must not be null) `startSeconds` into it. Returns the new voice's id.
    VoiceId Start(ClipPtr clip, const VoiceParams& params, double startSeconds = 0.0);
    /// Changes a live voice; an unknown or ended id is ignored.
    void Change(VoiceId id, const VoiceParams& params);
    /// Ends a voice (fading out over k_FadeSeconds); an unknown or ended id is ignored. A stopped
    /// voice is not reported as ended.
    void Stop(VoiceId id);
    /// Gain applied to everything, 0..1. Takes effect within one Render.
    void SetMasterVolume(float volume);
    float MasterVolume() const { return m_master.load(std::memory_order_relaxed); }
    /// While paused, Render writes silence and no position moves.
    void SetPaused(bool paused) { m_paused.store(paused, std::memory_order_relaxed); }
    bool Paused() const { return m_paused.load(std::memory_order_relaxed); }
    /// Gains of the two groups, 0..1, on top of each voice's own.
    void SetGroupVolumes(float music, float effects);
    /// While set, effect voices hold silent where they are (a paused game); music goes on.
    void SetEffectsPaused(bool paused) { m_effectsPaused.store(paused, std::memory_order_relaxed); }
    /// Replaces `out` with the latest report and clears the list of ended voices. Clips of voices
    /// that are over are released here, on the calling thread, never on the rendering one.
    void Collect(MixerReport& out);

    // --- Rendering thread ----------------------------------------------------------------------
    /// Applies pending changes, then writes `frames` stereo frames (2 x frames floats) to `out`,
    /// clamped to [-1, 1]; with a null `out` it only advances the voices as if it had.
    void Render(float* out, std::size_t frames);

private:
    struct Command {
        enum class Kind { Start, Change, Stop } kind = Kind::Start;
        VoiceId id = 0;
        ClipPtr clip;
        VoiceParams params;
        double startFrame = 0.0;
    };
    struct Voice {
        VoiceId id = 0;
        ClipPtr clip;
        VoiceParams params;
        double position = 0.0; ///< In clip frames.
        float gain = 0.0f;     ///< Current gain, moving towards the target by at most m_fadeStep a frame.
        bool stopping = false;
        bool done = false;
    };

    void Apply(Command& command);
    float TargetGain(const Voice& voice) const;
    /// Mixes (or only advances) one voice; marks it done when it ends or has faded out.
    void RenderVoice(Voice& voice, float* out, std::size_t frames, bool& ended);
    template <class Sample>
    void MixSamples(Voice& voice, const Sample* samples, float scale, float* out, std::size_t frames,
                    bool& ended);

    const int m_outputRate;
    const float m_fadeStep;
    std::atomic<float> m_master{1.0f};
    std::atomic<bool> m_paused{false};
    std::atomic<float> m_musicVolume{1.0f};
    std::atomic<float> m_effectsVolume{1.0f};
    std::atomic<bool> m_effectsPaused{false};
    bool Held(const Voice& voice) const {
        return voice.params.paused ||
               (!voice.params.music && m_effectsPaused.load(std::memory_order_relaxed));
    }
    float m_masterGain = 1.0f; ///< Rendering thread: the master gain as faded so far.
    bool m_rendered = false;   ///< Rendering thread: a buffer has been mixed.

    std::mutex m_lock;
    // Shared under m_lock.
    std::vector<Command> m_pending;
    MixerReport m_report;
    std::vector<ClipPtr> m_retired;

    // Rendering thread only.
    std::vector<Command> m_applying;
    std::vector<Voice> m_voices;
    std::vector<ClipPtr> m_retiring;
    std::vector<VoiceId> m_ending;
};

} // namespace engine::audio
