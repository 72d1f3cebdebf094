/*
 * Connects callers to a mixer that is driven either by an SDL device callback or, without a
 * device, by Update from the elapsed time. Volumes and pause switches live in file-wide variables,
 * so they outlast a system and the constructor hands them to each new mixer. Play, Change and Stop
 * pass requests to the mixer and keep a table of live voices, whose positions Update refreshes
 * from the mixer's report. The first Update also starts the device, so nothing is heard until it
 * has run.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/ClipLibrary.h"
#include "engine/core/Assert.h"
#include "engine/io/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine::audio {
namespace {

// The system the static setters reach. With none alive they still store their value, and the next
// constructor applies it.
AudioSystem* g_current = nullptr;
float g_masterVolume = 1.0f;
bool g_paused = false;
float g_musicVolume = 1.0f;
float g_effectsVolume = 1.0f;
bool g_effectsPaused = false;
bool g_musicDucked = false;

// The longest step a silent system takes in one Update; a stall longer than this (a debugger
// break) does not fast-forward every sound to its end.
constexpr double k_MaxSilentStep = 10.0;

} // namespace

AudioSystem::AudioSystem(Mode mode, std::filesystem::path contentFolder, std::filesystem::path bakedFolder)
    : m_previous(g_current) {
    g_current = this;
    if (!contentFolder.empty())
        ClipLibrary::SetContentFolder(std::move(contentFolder));
    // The first test keeps a silent system from touching SDL at all. A successful OpenDevice has
    // already made the mixer at the device's rate, so this one is made only when there is no
    // device; after this line m_mixer is set either way.
    if (mode != Mode::Device || !OpenDevice())
        m_mixer = std::make_unique<Mixer>(k_OutputRate);
    // The device is still paused here, so the first block rendered already has these levels and no
    // change from the defaults is heard.
    m_mixer->SetMasterVolume(g_masterVolume);
    m_mixer->SetPaused(g_paused);
    m_mixer->SetGroupVolumes(g_musicVolume, g_effectsVolume);
    m_mixer->SetEffectsPaused(g_effectsPaused);
    m_mixer->SetMusicDucked(g_musicDucked);
    if (m_device != 0) {
        if (const char* events = std::getenv("VELMORA_SOUND_EVENTS"); events != nullptr && *events != '\0') {
            m_events = std::fopen(events, "w");
            if (m_events == nullptr)
                io::LogError(std::string("Audio: cannot write the sound-event list ") + events);
        }
        m_soundMaker = ClipLibrary::MakeBuiltInsInBackground(std::move(bakedFolder));
    }
}

AudioSystem::~AudioSystem() {
    // A std::thread destroyed while joinable ends the program, so the destructor waits here until
    // the background work is finished.
    if (m_soundMaker.joinable())
        m_soundMaker.join();
    if (m_events != nullptr)
        std::fclose(m_events);
    // Must come before the members are destroyed: the callback reaches m_mixer through its user
    // pointer, and closing the device ends the callbacks.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    // Each way of starting audio has its own way of ending it; OpenDevice records which one
    // applies.
    if (m_subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else if (m_driverStarted)
        SDL_AudioQuit();
    // Systems can nest: when the inner one goes, the static setters act on the outer one again.
    if (g_current == this)
        g_current = m_previous;
}

AudioSystem* AudioSystem::Current() {
    return g_current;
}

bool AudioSystem::TryOpen() {
    SDL_AudioSpec want{};
    want.freq = k_OutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = k_DeviceFrames;
    want.callback = &AudioSystem::DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Devices open paused: the callback cannot run before the mixer below exists.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0)
        return false;
    m_device = device;
    // Only the frequency may differ from what was requested, so the mixer takes the rate obtained.
    // Mixing at the requested rate instead would shift pitch and tempo by the ratio of the two.
    m_mixer = std::make_unique<Mixer>(have.freq);
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver != nullptr ? driver : "";
    return true;
}

void AudioSystem::DeviceCallback(void* user, std::uint8_t* stream, int length) {
    // The device is always float stereo (SDL converts if the hardware wants something else).
    auto* self = static_cast<AudioSystem*>(user);
    // SDL gives the length in bytes and a stereo float frame takes 8, so 4096 bytes are 512
    // frames.
    self->m_mixer->Render(reinterpret_cast<float*>(stream),
                          static_cast<std::size_t>(length) / (2 * sizeof(float)));
}

bool AudioSystem::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_subsystemStarted = true;
        if (TryOpen())
            return true;
    }
    // Copied before the dummy driver is tried, because those calls can replace SDL's error text.
    const std::string reason = SDL_GetError();
    // Machines without a sound card (build servers, containers) still get a device that consumes
    // samples in real time, so the callback path runs as it does on a desktop.
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) {
        // True only if SDL_InitSubSystem failed; otherwise quitting the subsystem covers this
        // driver as well.
        m_driverStarted = !m_subsystemStarted;
        if (TryOpen()) {
            io::LogInfo("Audio: no sound device could be opened (" + reason + "); using the dummy driver");
            return true;
        }
    }
    io::LogError("Audio: no sound device could be opened (" + reason + "), not even the dummy one (" +
                 std::string(SDL_GetError()) + "); running without sound");
    return false;
}

void AudioSystem::Update(float unscaledDelta) {
    if (m_device != 0 && !m_deviceStarted) {
        SDL_PauseAudioDevice(m_device, 0);
        m_deviceStarted = true;
    }
    // A paused silent system does not call Render, so queued commands wait there until the pause
    // ends.
    if (m_device == 0 && !m_mixer->Paused()) {
        const double delta =
            std::isfinite(unscaledDelta) ? std::clamp<double>(unscaledDelta, 0.0, k_MaxSilentStep) : 0.0;
        // Fractions of a frame carry over, so short updates do not lose time: at 48000 Hz a delta
        // of 0.00003 s is 1.44 frames, of which 1 is rendered and 0.44 kept. Render is called even
        // for 0 whole frames, since it also applies the queued commands.
        m_pendingFrames += delta * m_mixer->OutputRate();
        const double whole = std::floor(m_pendingFrames);
        m_pendingFrames -= whole;
        m_mixer->Render(nullptr, static_cast<std::size_t>(whole));
    }
    m_mixer->Collect(m_report);
    for (const VoiceId ended : m_report.ended)
        m_voices.erase(ended);
    // A voice stopped since the last render may still be in the report; it has left m_voices, so
    // its position is ignored rather than added again.
    for (const MixerReport::Position& p : m_report.positions)
        if (auto it = m_voices.find(p.id); it != m_voices.end())
            it->second = p.seconds;
}

void AudioSystem::SetMasterVolume(float volume) {
    g_masterVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (g_current != nullptr)
        g_current->m_mixer->SetMasterVolume(g_masterVolume);
}

float AudioSystem::MasterVolume() {
    return g_masterVolume;
}

void AudioSystem::SetPaused(bool paused) {
    g_paused = paused;
    if (g_current != nullptr)
        g_current->m_mixer->SetPaused(paused);
}

bool AudioSystem::Paused() {
    return g_paused;
}

void AudioSystem::SetGroupVolumes(float music, float effects) {
    const auto clean = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    g_musicVolume = clean(music);
    g_effectsVolume = clean(effects);
    if (g_current != nullptr)
        g_current->m_mixer->SetGroupVolumes(g_musicVolume, g_effectsVolume);
}

float AudioSystem::MusicVolume() {
    return g_musicVolume;
}

float AudioSystem::EffectsVolume() {
    return g_effectsVolume;
}

void AudioSystem::SetEffectsPaused(bool paused) {
    g_effectsPaused = paused;
    if (g_current != nullptr)
        g_current->m_mixer->SetEffectsPaused(paused);
}

bool AudioSystem::EffectsPaused() {
    return g_effectsPaused;
}

void AudioSystem::SetMusicDucked(bool ducked) {
    g_musicDucked = ducked;
    if (g_current != nullptr)
        g_current->m_mixer->SetMusicDucked(ducked);
}

bool AudioSystem::MusicDucked() {
    return g_musicDucked;
}

void AudioSystem::SetListener(const math::Vector3& position, const math::Vector3& right) {
    m_listenerPosition = position;
    m_listenerRight = right;
    m_hasListener = true;
}

// Returns the voice's id at once; the mixer starts the sound on its next render. Until the first
// report arrives, Position gives the clamped start time.
VoiceId AudioSystem::Play(ClipPtr clip, const VoiceParams& params, double startSeconds) {
    VEL_ASSERT(clip != nullptr, "Play needs a clip");
    const double start = std::clamp(startSeconds, 0.0, clip->Length());
    // Written before the clip is moved into the mixer below, after which its name is out of reach
    // here.
    if (m_events != nullptr)
        std::fprintf(m_events, "%.3f %s\n", m_mixer->RenderedSeconds(), clip->Name().c_str());
    const VoiceId voice = m_mixer->Start(std::move(clip), params, start);
    m_voices.emplace(voice, start);
    return voice;
}

void AudioSystem::Change(VoiceId voice, const VoiceParams& params) {
    if (m_voices.contains(voice))
        m_mixer->Change(voice, params);
}

// The erase makes a second Stop do nothing, and Position returns 0 from here on even while the
// mixer is still fading the voice out.
void AudioSystem::Stop(VoiceId voice) {
    if (m_voices.erase(voice) > 0)
        m_mixer->Stop(voice);
}

// As of the last Update, not the current instant; an ended or unknown voice gives 0.
double AudioSystem::Position(VoiceId voice) const {
    const auto it = m_voices.find(voice);
    return it != m_voices.end() ? it->second : 0.0;
}

} // namespace engine::audio
