/*
 * Plays one main clip and any number of overlapping one-shots for a scene object through the
 * current AudioSystem, holding voice ids instead of the sound itself. Setters store a clamped
 * value, then PushParams rebuilds the parameters of the held voices and sends them on. For spatial
 * sources, Place turns the listener's position into a pan and a distance gain, which must be up to
 * date before parameters are built. Ids can outlive their voices, so queries ask the system
 * whether each is still active. Without a current system settings are still stored, but nothing
 * plays.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// The finite check comes first because std::clamp would let NaN through. Infinity also takes the
// fallback, not the nearer limit: an infinite volume becomes 0, an infinite pitch 1.
float Clamped(float value, float low, float high, float fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

// Properties go through the setters, so bound values get the same clamping and reach playing
// voices. Each distance is set together with the stored other one, so raising minDistance above
// maxDistance lifts maxDistance too.
void AudioSource::Bind(TypeBuilder<AudioSource>& t) {
    t.Property<ClipPtr>("clip", [](AudioSource& s, const ClipPtr& clip) { s.SetClip(clip); })
        .Property<float>("volume", [](AudioSource& s, float v) { s.SetVolume(v); })
        .Property<float>("pitch", [](AudioSource& s, float v) { s.SetPitch(v); })
        .Property<bool>("loop", [](AudioSource& s, bool v) { s.SetLoop(v); })
        .Property<bool>("playOnAwake", [](AudioSource& s, bool v) { s.SetPlayOnAwake(v); })
        .Property<bool>("mute", [](AudioSource& s, bool v) { s.SetMute(v); })
        .Property<bool>("music", [](AudioSource& s, bool v) { s.SetMusic(v); })
        .Property<bool>("spatial", [](AudioSource& s, bool v) { s.SetSpatial(v); })
        .Property<float>("minDistance", [](AudioSource& s, float v) { s.SetDistances(v, s.m_maxDistance); })
        .Property<float>("maxDistance", [](AudioSource& s, float v) { s.SetDistances(s.m_minDistance, v); })
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause)
        .Operation("PlayOneShot", WithArg<std::string_view>(&AudioSource::PlayOneShot));
}

AudioSource::~AudioSource() {
    // Normally OnDestroyed has stopped everything; a source freed without its lifecycle ending
    // (a world torn down in a test) must not leave voices behind either.
    Stop();
}

// Setting the same clip again leaves its voice playing. A different clip ends the main voice but
// does not start the new one, and one-shots play on.
void AudioSource::SetClip(ClipPtr clip) {
    if (clip == m_clip)
        return;
    if (AudioSystem* system = AudioSystem::Current(); system != nullptr && m_main != 0)
        system->Stop(m_main);
    m_main = 0;
    m_clip = std::move(clip);
}

bool AudioSource::SetClip(std::string_view name) {
    ClipPtr clip = ClipLibrary::Get(name);
    // An empty name clears the clip and succeeds; a name that cannot be found keeps the current
    // clip.
    if (!clip && !name.empty())
        return false;
    SetClip(std::move(clip));
    return true;
}

void AudioSource::SetVolume(float volume) {
    m_volume = Clamped(volume, 0.0f, 1.0f, 0.0f);
    PushParams();
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = Clamped(pitch, VoiceParams::k_MinPitch, VoiceParams::k_MaxPitch, 1.0f);
    PushParams();
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    PushParams();
}

void AudioSource::SetMusic(bool music) {
    m_music = music;
    PushParams();
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    PushParams();
}

void AudioSource::SetSpatial(bool spatial) {
    m_spatial = spatial;
    // The result is ignored because the push follows anyway. Switching spatial off brings pan back
    // to 0 and distance gain to 1.
    Place();
    PushParams();
}

void AudioSource::SetDistances(float minDistance, float maxDistance) {
    m_minDistance = Clamped(minDistance, 0.0f, 1e6f, 0.0f);
    // Keeps a range for Place to divide by: distances 5 and 3 are stored as 5 and 5.01.
    m_maxDistance = std::max(Clamped(maxDistance, 0.0f, 1e6f, 0.0f), m_minDistance + 0.01f);
    if (m_spatial && Place())
        PushParams();
}

// Recomputes pan and distance gain, falling back to centred and full level when the source is not
// spatial, not created, or there is no listener.
bool AudioSource::Place() {
    float pan = 0.0f;
    float gain = 1.0f;
    const AudioSystem* system = AudioSystem::Current();
    if (m_spatial && system != nullptr && system->HasListener() && IsCreated()) {
        const math::Vector3 offset = GetTransform().Position() - system->ListenerPosition();
        const float distance = math::Magnitude(offset);
        const float fall =
            std::clamp((distance - m_minDistance) / (m_maxDistance - m_minDistance), 0.0f, 1.0f);
        // Squaring makes the level drop fastest near the minimum distance. With distances 1 and
        // 11, a source 6 away has fall 0.5 and gain 0.25; from 11 on it is silent.
        gain = (1.0f - fall) * (1.0f - fall);
        // Never fully to one side: a sound close by is still heard a little by the far ear.
        if (distance > 0.01f)
            pan = 0.8f * std::clamp(math::Dot(offset / distance, system->ListenerRight()), -1.0f, 1.0f);
    }
    const bool changed = std::abs(pan - m_pan) > 0.01f || std::abs(gain - m_distanceGain) > 0.005f;
    m_pan = pan;
    m_distanceGain = gain;
    return changed;
}

VoiceParams AudioSource::MainParams() const {
    // The values are matched to VoiceParams by position, so their order must follow its fields.
    VoiceParams params{m_volume * m_distanceGain, m_pitch, m_loop, m_mute, m_paused, m_music};
    params.pan = m_pan;
    return params;
}

VoiceParams AudioSource::OneShotParams(const OneShot& shot) const {
    // Each volume factor is within 0..1, so the product is too. Pitch factors can multiply out of
    // range: 3 times 2 is held to 4. Looping stays off even when the source loops, so a one-shot
    // can end.
    VoiceParams params{m_volume * shot.volume * m_distanceGain,
                       Clamped(m_pitch * shot.pitch, VoiceParams::k_MinPitch, VoiceParams::k_MaxPitch, 1.0f),
                       false,
                       m_mute,
                       m_paused,
                       m_music};
    params.pan = m_pan;
    return params;
}

void AudioSource::PushParams() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr)
        return;
    if (m_main != 0)
        system->Change(m_main, MainParams());
    for (const OneShot& shot : m_oneShots)
        system->Change(shot.voice, OneShotParams(shot));
}

// Forgets voices that have ended. PlayOneShot runs this before adding a shot, which keeps the list
// from growing with every sound played.
void AudioSource::Prune() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr) {
        m_main = 0;
        m_oneShots.clear();
        return;
    }
    if (m_main != 0 && !system->IsActive(m_main))
        m_main = 0;
    std::erase_if(m_oneShots, [&](const OneShot& shot) { return !system->IsActive(shot.voice); });
}

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || !IsActiveAndEnabled() || !m_clip)
        return;
    if (m_main != 0)
        system->Stop(m_main);
    // The flag must be cleared before MainParams is read below, or the new voice would start
    // paused.
    if (m_paused) {
        // Play goes on from a pause as far as the one-shots are concerned; the main clip restarts.
        m_paused = false;
        PushParams();
    }
    Place();
    m_main = system->Play(m_clip, MainParams());
}

// Also clears the pause, so the next sound is not held. Ids are never reused, so one from an
// earlier system cannot stop another source's voice.
void AudioSource::Stop() {
    if (AudioSystem* system = AudioSystem::Current(); system != nullptr) {
        if (m_main != 0)
            system->Stop(m_main);
        for (const OneShot& shot : m_oneShots)
            system->Stop(shot.voice);
    }
    m_main = 0;
    m_oneShots.clear();
    m_paused = false;
}

// The flag holds even with nothing playing: a one-shot started meanwhile waits at its start until
// UnPause.
void AudioSource::Pause() {
    if (m_paused)
        return;
    m_paused = true;
    PushParams();
}

void AudioSource::UnPause() {
    if (!m_paused)
        return;
    m_paused = false;
    PushParams();
}

bool AudioSource::IsPlaying() const {
    const AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || m_paused)
        return false;
    if (m_main != 0 && system->IsActive(m_main))
        return true;
    return std::any_of(m_oneShots.begin(), m_oneShots.end(),
                       [&](const OneShot& shot) { return system->IsActive(shot.voice); });
}

double AudioSource::Time() const {
    const AudioSystem* system = AudioSystem::Current();
    return system != nullptr && m_main != 0 ? system->Position(m_main) : 0.0;
}

void AudioSource::PlayOneShot(const ClipPtr& clip, float volumeScale, float pitchScale) {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || !IsActiveAndEnabled() || !clip)
        return;
    Prune();
    Place();
    OneShot shot;
    shot.volume = Clamped(volumeScale, 0.0f, 1.0f, 0.0f);
    shot.pitch = Clamped(pitchScale, VoiceParams::k_MinPitch, VoiceParams::k_MaxPitch, 1.0f);
    // Volume and pitch must be filled in first, since OneShotParams reads them; the id is known
    // only afterwards.
    shot.voice = system->Play(clip, OneShotParams(shot));
    m_oneShots.push_back(shot);
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale, float pitchScale) {
    PlayOneShot(ClipLibrary::Get(clipName), volumeScale, pitchScale);
}

int AudioSource::OneShotCount() const {
    const AudioSystem* system = AudioSystem::Current();
    if (system == nullptr)
        return 0;
    return static_cast<int>(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                                          [&](const OneShot& shot) { return system->IsActive(shot.voice); }));
}

// Runs on every enabling, so a source switched off and on again starts its clip from the
// beginning.
void AudioSource::OnEnabled() {
    if (m_playOnAwake)
        Play();
}

void AudioSource::OnDisabled() {
    Stop();
}

// With no voice ids held the position is not tracked, since Play and PlayOneShot call Place
// themselves.
void AudioSource::OnFrame() {
    // A spatial sound follows its object (a fireball in flight) and the listener as they move.
    if (m_spatial && (m_main != 0 || !m_oneShots.empty()) && Place())
        PushParams();
}

// Stop clears the ids, so repeating it after OnDisabled or in the destructor has no further
// effect.
void AudioSource::OnDestroyed() {
    Stop();
}

void RegisterAudioTypes() {
    RegisterType<AudioSource, Behaviour>("AudioSource");
}

} // namespace engine::audio
