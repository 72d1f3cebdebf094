/*
 * Plays a clip as one main voice, plus any number of overlapping one-shots, through the current
 * AudioSystem. The source keeps only voice ids, with 0 for no main voice, and the scale each
 * one-shot was started with. Setters store their value and call PushParams, which sends full
 * parameters to the voices it knows. Voices can end on their own, so a kept id may be stale and is
 * checked with IsActive. Without a current system nothing sounds, but settings are still stored
 * for the next Play.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// NaN and infinities give `fallback` instead of a limit: silence for volumes, normal speed for
// pitch.
float Clamped(float value, float low, float high, float fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

// Properties go through the setters, so bound values are clamped and reach playing voices as calls
// from code do.
void AudioSource::Bind(TypeBuilder<AudioSource>& t) {
    t.Property<ClipPtr>("clip", [](AudioSource& s, const ClipPtr& clip) { s.SetClip(clip); })
        .Property<float>("volume", [](AudioSource& s, float v) { s.SetVolume(v); })
        .Property<float>("pitch", [](AudioSource& s, float v) { s.SetPitch(v); })
        .Property<bool>("loop", [](AudioSource& s, bool v) { s.SetLoop(v); })
        .Property<bool>("playOnAwake", [](AudioSource& s, bool v) { s.SetPlayOnAwake(v); })
        .Property<bool>("mute", [](AudioSource& s, bool v) { s.SetMute(v); })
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

void AudioSource::SetClip(ClipPtr clip) {
    // Setting the same clip again leaves its voice playing. A different one stops the main voice
    // but not the one-shots, and waits for Play to start.
    if (clip == m_clip)
        return;
    if (AudioSystem* system = AudioSystem::Current(); system != nullptr && m_main != 0)
        system->Stop(m_main);
    m_main = 0;
    m_clip = std::move(clip);
}

bool AudioSource::SetClip(std::string_view name) {
    ClipPtr clip = ClipLibrary::Get(name);
    // An unknown name keeps the current clip and returns false; an empty name clears the clip and
    // returns true.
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

VoiceParams AudioSource::MainParams() const {
    // Values go by position, so they must follow the field order of VoiceParams; swapped bools
    // would still compile.
    return VoiceParams{m_volume, m_pitch, m_loop, m_mute, m_paused, m_music};
}

// One-shots never loop. The scale multiplies the source's volume: 0.5 scaled by 0.5 plays at 0.25.
VoiceParams AudioSource::OneShotParams(float scale) const {
    return VoiceParams{m_volume * scale, m_pitch, false, m_mute, m_paused, m_music};
}

void AudioSource::PushParams() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr)
        return;
    if (m_main != 0)
        system->Change(m_main, MainParams());
    // Each one-shot's own scale is applied again, so a volume change keeps their relative
    // loudness.
    for (const auto& [voice, scale] : m_oneShots)
        system->Change(voice, OneShotParams(scale));
}

// Forgets voices that have ended. PlayOneShot calls this before adding one, or the list would grow
// with every shot.
void AudioSource::Prune() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr) {
        m_main = 0;
        m_oneShots.clear();
        return;
    }
    if (m_main != 0 && !system->IsActive(m_main))
        m_main = 0;
    std::erase_if(m_oneShots, [&](const auto& shot) { return !system->IsActive(shot.first); });
}

void AudioSource::Play() {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || !IsActiveAndEnabled() || !m_clip)
        return;
    if (m_main != 0)
        system->Stop(m_main);
    if (m_paused) {
        // Play goes on from a pause as far as the one-shots are concerned; the main clip restarts.
        m_paused = false;
        PushParams();
    }
    // MainParams is read after the pause is cleared; otherwise the new voice would start paused.
    m_main = system->Play(m_clip, MainParams());
}

void AudioSource::Stop() {
    if (AudioSystem* system = AudioSystem::Current(); system != nullptr) {
        if (m_main != 0)
            system->Stop(m_main);
        for (const auto& shot : m_oneShots)
            system->Stop(shot.first);
    }
    // Ids and pause are reset even without a system, so calling Stop again does nothing more.
    m_main = 0;
    m_oneShots.clear();
    m_paused = false;
}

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

// False while paused, even though the voices are still alive and will go on after UnPause.
bool AudioSource::IsPlaying() const {
    const AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || m_paused)
        return false;
    if (m_main != 0 && system->IsActive(m_main))
        return true;
    return std::any_of(m_oneShots.begin(), m_oneShots.end(),
                       [&](const auto& shot) { return system->IsActive(shot.first); });
}

double AudioSource::Time() const {
    const AudioSystem* system = AudioSystem::Current();
    return system != nullptr && m_main != 0 ? system->Position(m_main) : 0.0;
}

void AudioSource::PlayOneShot(const ClipPtr& clip, float volumeScale) {
    AudioSystem* system = AudioSystem::Current();
    if (system == nullptr || !IsActiveAndEnabled() || !clip)
        return;
    Prune();
    const float scale = Clamped(volumeScale, 0.0f, 1.0f, 0.0f);
    // Uses the current pause state, so a shot started while paused is held until UnPause or Play.
    m_oneShots.emplace_back(system->Play(clip, OneShotParams(scale)), scale);
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
    PlayOneShot(ClipLibrary::Get(clipName), volumeScale);
}

int AudioSource::OneShotCount() const {
    const AudioSystem* system = AudioSystem::Current();
    if (system == nullptr)
        return 0;
    // Asks the system about each shot, because ended ones stay in the list until the next Prune.
    return static_cast<int>(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                                          [&](const auto& shot) { return system->IsActive(shot.first); }));
}

// Runs on each enabling, not just the first. As OnDisabled stops all voices, the clip then starts
// over.
void AudioSource::OnEnabled() {
    if (m_playOnAwake)
        Play();
}

void AudioSource::OnDisabled() {
    Stop();
}

void AudioSource::OnDestroyed() {
    Stop();
}

void RegisterAudioTypes() {
    RegisterType<AudioSource, Behaviour>("AudioSource");
}

} // namespace engine::audio
