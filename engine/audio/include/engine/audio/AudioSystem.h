#pragma once

#include "engine/audio/Mixer.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine::audio {

/// The run's sound output, one per run. With a device, an SDL audio callback mixes the playing
/// voices; silent runs (headless, tests) have no device but advance every voice by the frame time
/// in Update, so a sound lasts as long in game time as it would be heard and game logic that
/// waits for one behaves the same. Main thread only, apart from the callback.
class AudioSystem {
public:
    enum class Mode {
        Device, ///< Open the desktop's sound device; if none opens, SDL's dummy driver; if even that
                ///< fails, one error line and the run goes on as Silent.
        Silent, ///< No device at all (headless runs, tests).
    };
    /// Rate asked of the device; silent runs mix at it as well.
    static constexpr int k_OutputRate = 48000;
    /// Device buffer in frames (about 11 ms at 48 kHz): short enough for a click to feel immediate.
    static constexpr int k_DeviceFrames = 512;

    /// Becomes Current(). `contentFolder` (when not empty) is where clip paths are looked up. With a
    /// device, the built-in sounds are made on a worker thread from here on, from the sound cache in
    /// `bakedFolder` when it is good (ClipLibrary::MakeBuiltInsInBackground); silent systems never
    /// make them.
    ///
    /// With a device and $VELMORA_SOUND_EVENTS naming a file, every sound started is written there as
    /// one line "SECONDS CLIP" (seconds of output mixed so far, so the times match a recording of the
    /// output): what tools/audio-check lists.
    explicit AudioSystem(Mode mode, std::filesystem::path contentFolder = {},
                         std::filesystem::path bakedFolder = {});
    /// Waits for the built-in sounds still being made, closes the device; the previous system (if
    /// any) becomes current again.
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The newest live system, or null.
    static AudioSystem* Current();

    /// Silent when asked for, or when no device could be opened.
    Mode GetMode() const { return m_device != 0 ? Mode::Device : Mode::Silent; }
    /// SDL's name of the driver in use ("alsa", "pulseaudio", "dummy"), or empty when silent.
    const std::string& DriverName() const { return m_driver; }
    /// Rate voices are mixed at: the device's (which may differ from k_OutputRate) or k_OutputRate.
    int OutputRate() const { return m_mixer->OutputRate(); }

    /// Once a frame, from the frame loop: silent systems advance every voice by `unscaledDelta`
    /// seconds (unless paused); both kinds then learn which voices ended and where the others are.
    /// The first call starts the device, so what the first frame sets (the stored sound switch and
    /// volumes) holds from the first sample on.
    void Update(float unscaledDelta);

    /// Gain of everything, 0..1 (values outside are clamped). Kept for the whole process, so it
    /// holds across scene loads and applies to systems made later.
    static void SetMasterVolume(float volume);
    static float MasterVolume();
    /// Pauses every voice (nothing sounds, no position moves) until resumed. Kept like the volume.
    static void SetPaused(bool paused);
    static bool Paused();
    /// Gain of the music and of every other sound, 0..1, on top of the master. Kept like the volume.
    static void SetGroupVolumes(float music, float effects);
    static float MusicVolume();
    static float EffectsVolume();
    /// Holds every sound but the music where it is (a paused game). Kept like the volume.
    static void SetEffectsPaused(bool paused);
    static bool EffectsPaused();
    /// Ducks the music while set (a dialogue on screen). Kept like the volume.
    static void SetMusicDucked(bool ducked);
    static bool MusicDucked();

    /// Where the ears are (the main camera), for sources that play in space: their position and the
    /// direction of the right ear. Set once a frame by the frame loop; none until then.
    void SetListener(const math::Vector3& position, const math::Vector3& right);
    bool HasListener() const { return m_hasListener; }
    const math::Vector3& ListenerPosition() const { return m_listenerPosition; }
    const math::Vector3& ListenerRight() const { return m_listenerRight; }

    // --- Voices (AudioSource plays through these) --------------------------------------------
    /// Starts `clip` and returns its voice; the voice counts as playing from now on.
    VoiceId Play(ClipPtr clip, const VoiceParams& params, double startSeconds = 0.0);
    void Change(VoiceId voice, const VoiceParams& params);
    /// Ends the voice at once as far as IsActive is concerned (the sound fades out over a few ms).
    void Stop(VoiceId voice);
    /// True from Play until the voice is stopped or Update learns it has reached its end.
    bool IsActive(VoiceId voice) const { return m_voices.contains(voice); }
    /// Seconds into the voice's clip as of the last Update (its start offset before that); 0 for
    /// voices that are not active.
    double Position(VoiceId voice) const;
    /// How many voices are active.
    std::size_t ActiveVoices() const { return m_voices.size(); }

    /// The mixer behind the device, for tools and tests that render by hand.
    Mixer& GetMixer() { return *m_mixer; }

private:
    bool OpenDevice();
    bool TryOpen();
    static void DeviceCallback(void* user, std::uint8_t* stream, int length);

    AudioSystem* m_previous = nullptr;
    std::unique_ptr<Mixer> m_mixer;
    std::uint32_t m_device = 0;
    std::string m_driver;
    bool m_subsystemStarted = false; ///< SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded.
    bool m_driverStarted = false;    ///< SDL_AudioInit was called directly (the dummy fallback).
    double m_pendingFrames = 0.0;    ///< Silent mode: fraction of a frame carried to the next Update.
    std::unordered_map<VoiceId, double> m_voices; ///< Active voices and their positions in seconds.
    MixerReport m_report;
    std::thread m_soundMaker;      ///< Makes the built-in sounds (device systems only).
    std::FILE* m_events = nullptr; ///< The sound-event list, when asked for.
    bool m_deviceStarted =
        false; ///< The device starts with the first Update, once the game has set its volumes.
    bool m_hasListener = false;
    math::Vector3 m_listenerPosition;
    math::Vector3 m_listenerRight{1.0f, 0.0f, 0.0f};
};

} // namespace engine::audio
