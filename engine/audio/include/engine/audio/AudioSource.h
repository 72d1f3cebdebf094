#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::audio {

/// Plays one main clip (looping or not) and any number of overlapping one-shots through the
/// current AudioSystem. Nothing sounds while the source is disabled or its object inactive:
/// disabling stops everything, and enabling plays the clip again when playOnAwake is set.
/// Without an AudioSystem nothing plays and IsPlaying stays false.
///
/// Scene fields: "clip" (a clip name, see ClipLibrary), "volume", "pitch", "loop", "playOnAwake",
/// "mute", "music" (plays on the music channel), "spatial" with "minDistance" and "maxDistance"
/// (heard from where its object is: panned towards its side of the listener, fading with distance
/// to silence at maxDistance). Operations: Play, Stop, Pause, UnPause, PlayOneShot(clip name).
class AudioSource : public Behaviour {
public:
    static void Bind(TypeBuilder<AudioSource>& t);

    /// The main clip; changing it stops the main clip (not the one-shots).
    const ClipPtr& Clip() const { return m_clip; }
    void SetClip(ClipPtr clip);
    /// Looks the clip up by name (logging an unknown one once); false, with the clip unchanged, when
    /// there is no such clip. An empty name clears the clip.
    bool SetClip(std::string_view name);
    /// The main clip's name, or empty.
    std::string ClipName() const { return m_clip ? m_clip->Name() : std::string(); }

    /// Gain of the main clip and of the one-shots, 0..1; applies at once to what is playing.
    float Volume() const { return m_volume; }
    void SetVolume(float volume);
    /// Speed and pitch factor (1 = as recorded), within [VoiceParams::k_MinPitch, k_MaxPitch].
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop);
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }
    /// Silences the source without stopping it: positions keep moving.
    /// A music source follows the music volume and plays on while effects are paused.
    bool IsMusic() const { return m_music; }
    void SetMusic(bool music);
    bool Mute() const { return m_mute; }
    void SetMute(bool mute);
    /// Heard from the object's place relative to the listener (AudioSystem::SetListener); without a
    /// listener a spatial source sounds as a plain one.
    bool Spatial() const { return m_spatial; }
    void SetSpatial(bool spatial);
    /// Full level up to minDistance metres, silent from maxDistance on.
    void SetDistances(float minDistance, float maxDistance);
    /// Pan and distance gain as last worked out (0 and 1 for a source that is not spatial).
    float Pan() const { return m_pan; }
    float DistanceGain() const { return m_distanceGain; }

    /// Plays the main clip from its start (restarting it if it was playing). Ignored while the
    /// source is not active and enabled, or has no clip.
    void Play();
    /// Stops the main clip and every one-shot.
    void Stop();
    /// Holds the main clip and the one-shots where they are; UnPause (or Play) goes on.
    void Pause();
    void UnPause();
    bool IsPaused() const { return m_paused; }
    /// True while the main clip or a one-shot is sounding (and not paused); muted sounds count.
    bool IsPlaying() const;
    /// Seconds into the main clip as of the last AudioSystem::Update; 0 when it is not playing.
    double Time() const;

    /// Plays `clip` once at Volume() x `volumeScale` on top of the main clip and other one-shots.
    /// Ignored while the source is not active and enabled, or for a null clip.
    void PlayOneShot(const ClipPtr& clip, float volumeScale = 1.0f, float pitchScale = 1.0f);
    /// The same by clip name (an unknown name is logged once and plays nothing).
    void PlayOneShot(std::string_view clipName, float volumeScale, float pitchScale = 1.0f);
    /// By clip name at full scale; the form scene events call.
    void PlayOneShot(std::string_view clipName) { PlayOneShot(clipName, 1.0f); }
    /// One-shots still sounding.
    int OneShotCount() const;

    ~AudioSource() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnFrame() override;

private:
    struct OneShot {
        VoiceId voice = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    VoiceParams MainParams() const;
    VoiceParams OneShotParams(const OneShot& shot) const;
    /// Works out pan and distance gain from the listener; true when they changed.
    bool Place();
    void PushParams();
    void Prune();

    ClipPtr m_clip;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_loop = false;
    bool m_playOnAwake = true;
    bool m_mute = false;
    bool m_music = false;
    bool m_paused = false;
    bool m_spatial = false;
    float m_minDistance = 5.0f;
    float m_maxDistance = 80.0f;
    float m_pan = 0.0f;
    float m_distanceGain = 1.0f;
    VoiceId m_main = 0;
    std::vector<OneShot> m_oneShots;
};

/// Registers AudioSource for scene files.
void RegisterAudioTypes();

} // namespace engine::audio

namespace engine {

/// Clip fields in scene files are clip names: a built-in sound ("click", "music") or a WAV path
/// relative to the content folder. null or "" leaves the field empty; an unknown or unreadable
/// clip is a load error.
template <> struct FieldCodec<audio::ClipPtr> {
    static bool Read(audio::ClipPtr& out, const nlohmann::json& v, LoadContext&, std::string& error) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!v.is_string()) {
            error = "expected a clip name, got " + JsonTypeName(v);
            return false;
        }
        const std::string& name = v.get_ref<const std::string&>();
        if (name.empty()) {
            out.reset();
            return true;
        }
        out = audio::ClipLibrary::Find(name, &error);
        return out != nullptr;
    }
};

} // namespace engine
