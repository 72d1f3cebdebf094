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
    float pan = 0.0f;    ///< -1 left only .. 0 both sides at full level .. +1 right only.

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
/// clip plays at full level on both sides unless panned). Music and effects are mixed apart: the
/// music is ducked while effects are loud or a duck is asked for (dialogue), then the sum passes a
/// peak limiter whose ceiling no output sample exceeds. A deferred clip that is not ready yet plays in
/// silence, its position moving as if heard, and fades in from there once its samples arrive. The main thread
/// starts, changes and stops voices and collects reports; one rendering thread (the device callback, or the
/// main thread itself when there is no device) calls Render. The two meet only for short swaps under a lock,
/// never while samples are mixed.
class Mixer {
public:
    /// Voices beyond this many at once end at once without sounding.
    static constexpr std::size_t k_MaxVoices = 64;
    /// Volume, mute, stop, pause and hold changes fade over this long, so they do not click; so does
    /// the start of a voice that begins mid-waveform (a loop, or a start past the clip's first frame).
    static constexpr double k_FadeSeconds = 0.004;
    /// The master volume (the sound switch) moves over this long.
    static constexpr double k_MasterFadeSeconds = 0.02;
    /// Largest output sample: -1.9 dBFS, leaving room for the peaks between samples.
    static constexpr float k_Ceiling = 0.8f;
    /// Gain of the music while ducked at most (-6 dB).
    static constexpr float k_DuckedMusic = 0.5f;
    /// Effects whose peak envelope passes this begin to duck the music; fully ducked k_DuckRange above.
    static constexpr float k_DuckThreshold = 0.15f;
    static constexpr float k_DuckRange = 0.25f;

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
    /// Once paused, Render fades out over k_FadeSeconds, then writes silence and no position moves;
    /// going on fades back in.
    void SetPaused(bool paused) { m_paused.store(paused, std::memory_order_relaxed); }
    bool Paused() const { return m_paused.load(std::memory_order_relaxed); }
    /// Gains of the two groups, 0..1, on top of each voice's own.
    void SetGroupVolumes(float music, float effects);
    /// While set, effect voices hold silent where they are (a paused game); music goes on.
    void SetEffectsPaused(bool paused) { m_effectsPaused.store(paused, std::memory_order_relaxed); }
    /// While set, the music is ducked to k_DuckedMusic (a dialogue is on screen).
    void SetMusicDucked(bool ducked) { m_musicDucked.store(ducked, std::memory_order_relaxed); }
    /// Seconds of output written so far by Render (frames given an output buffer / output rate).
    double RenderedSeconds() const {
        return static_cast<double>(m_renderedFrames.load(std::memory_order_relaxed)) / m_outputRate;
    }
    /// Gain the music had at the end of the last Render for ducking, 0..1 (1 = not ducked).
    float MusicDuckGain() const { return m_duckReport.load(std::memory_order_relaxed); }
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
        bool heard = false; ///< Has been rendered once; a voice stopped before that never sounds.
    };

    void Apply(Command& command);
    float TargetGain(const Voice& voice) const;
    /// Mixes (or only advances) one voice; marks it done when it ends or has faded out.
    void RenderVoice(Voice& voice, float* out, std::size_t frames, bool& ended);
    /// Mixes up to k_Block frames of every voice into the two buses and from them into `out`.
    void RenderBlock(float* out, std::size_t frames);
    static constexpr std::size_t k_Block = 256;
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
    std::atomic<bool> m_musicDucked{false};
    std::atomic<float> m_duckReport{1.0f};
    std::atomic<uint64_t> m_renderedFrames{0};
    bool Held(const Voice& voice) const {
        return voice.params.paused ||
               (!voice.params.music && m_effectsPaused.load(std::memory_order_relaxed));
    }
    const float m_masterStep;
    // Rendering thread only: gains as faded so far, and the two buses of one block.
    float m_masterGain = 1.0f;
    float m_pauseGain = 1.0f;
    float m_duckGain = 1.0f;
    float m_effectsEnvelope = 0.0f;
    float m_limiterGain = 1.0f;
    bool m_rendered = false; ///< A buffer has been mixed.
    std::vector<float> m_musicBus;
    std::vector<float> m_effectsBus;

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
