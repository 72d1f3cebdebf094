/*
 * Mixes voices into interleaved stereo floats, on orders queued by other threads. Start, Change
 * and Stop add commands under a lock; Render takes the whole queue, applies it, advances the
 * voices and publishes a report, which Collect picks up. The lock is held only for these
 * exchanges: the voice list belongs to the rendering thread, and volumes and switches cross over
 * as atomics. Voices go to a music or an effects bus, then RenderBlock lowers the music under loud
 * effects, applies master and pause gain, and limits the sum.
 */
#include "engine/audio/Mixer.h"

#include "engine/core/Assert.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// Shared by all mixers, so an id from one mixer does not name a voice in another.
std::atomic<VoiceId> g_nextVoice{1};

// How fast the ducking and the limiter move, as time constants.
constexpr double k_EnvelopeReleaseSeconds = 0.3; ///< The effects' peak envelope falls this slowly.
constexpr double k_DuckAttackSeconds = 0.02;
constexpr double k_DuckReleaseSeconds = 0.4;
constexpr double k_LimiterReleaseSeconds = 0.1;

/// The share of a one-pole filter's way it goes in one frame, for a time constant.
float OnePole(double seconds, int rate) {
    // With 0.02 s at 48000 Hz the constant spans 960 frames and the share is 1 - exp(-1/960),
    // about 0.00104. Applied each frame, it covers about 63% of the way in those 960 frames.
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * rate)));
}

// Stops exactly on the target instead of overshooting. The tests for a gain of 0 rely on this to
// recognise a finished fade.
float MoveTowards(float value, float target, float step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

} // namespace

Mixer::Mixer(int outputRate)
    : m_outputRate(outputRate), m_fadeStep(static_cast<float>(1.0 / (k_FadeSeconds * outputRate))),
      m_masterStep(static_cast<float>(1.0 / (k_MasterFadeSeconds * outputRate))) {
    VEL_ASSERT(outputRate > 0, "the output rate must be positive");
    // Two floats per frame, so k_Block is the most frames RenderBlock can take in one call.
    m_musicBus.resize(2 * k_Block);
    m_effectsBus.resize(2 * k_Block);
    // Reserved up front so the rendering thread does not allocate in the usual case.
    m_voices.reserve(k_MaxVoices);
    m_retiring.reserve(k_MaxVoices);
    m_ending.reserve(k_MaxVoices);
    m_applying.reserve(k_MaxVoices);
    m_report.positions.reserve(k_MaxVoices);
}

VoiceId Mixer::Start(ClipPtr clip, const VoiceParams& params, double startSeconds) {
    VEL_ASSERT(clip != nullptr, "a voice needs a clip");
    // Relaxed order is enough: the id only has to be unique, and the lock below orders the command
    // itself.
    const VoiceId id = g_nextVoice.fetch_add(1, std::memory_order_relaxed);
    Command command;
    command.kind = Command::Kind::Start;
    command.id = id;
    command.params = params;
    // Counted in the clip's own frames, not the output's: 0.5 s of a 44100 Hz clip is frame 22050.
    // It has to be worked out before the clip is moved away on the next line.
    command.startFrame = std::max(0.0, startSeconds) * clip->SampleRate();
    command.clip = std::move(clip);
    std::lock_guard lock(m_lock);
    m_pending.push_back(std::move(command));
    return id;
}

// Needs no check of the id here: if the voice has gone by the time the command is applied, Apply
// finds no match and nothing happens.
void Mixer::Change(VoiceId id, const VoiceParams& params) {
    Command command;
    command.kind = Command::Kind::Change;
    command.id = id;
    command.params = params;
    std::lock_guard lock(m_lock);
    m_pending.push_back(std::move(command));
}

void Mixer::Stop(VoiceId id) {
    Command command;
    command.kind = Command::Kind::Stop;
    command.id = id;
    std::lock_guard lock(m_lock);
    m_pending.push_back(std::move(command));
}

void Mixer::SetMasterVolume(float volume) {
    m_master.store(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

void Mixer::Collect(MixerReport& out) {
    std::vector<ClipPtr> released;
    {
        std::lock_guard lock(m_lock);
        // Positions are a snapshot and are copied, so they can be read again. Endings are swapped
        // out, so each is delivered once, and the caller's old vector goes back as the next
        // buffer.
        out.positions = m_report.positions;
        out.ended.swap(m_report.ended);
        m_report.ended.clear();
        released.swap(m_retired);
    }
    // `released` goes out of scope here, outside the lock: a clip's last owner may free megabytes.
}

// Runs on the rendering thread without the lock. Commands come in queue order, so a Change or Stop
// queued right after its Start finds the voice.
void Mixer::Apply(Command& command) {
    if (command.kind == Command::Kind::Start) {
        // With no free place, or nothing to play, the voice counts as ended at once, so the
        // caller's bookkeeping still closes. The clip goes through m_retiring so that it is not
        // freed on this thread.
        if (m_voices.size() >= k_MaxVoices || command.clip->FrameCount() == 0) {
            m_retiring.push_back(std::move(command.clip));
            m_ending.push_back(command.id);
            return;
        }
        Voice voice;
        voice.id = command.id;
        voice.params = command.params;
        voice.position = std::min(command.startFrame, static_cast<double>(command.clip->FrameCount()));
        voice.clip = std::move(command.clip);
        // A sound starts at its own level: clips carry their own attack, and a fade-in would blunt it.
        // A loop (the music, a bed) or a start past the first frame begins mid-waveform, so it fades in.
        voice.gain = voice.params.loop || voice.position > 0.0 ? 0.0f : TargetGain(voice);
        if (voice.position >= static_cast<double>(voice.clip->FrameCount()))
            voice.position = voice.params.loop ? 0.0 : voice.position;
        m_voices.push_back(std::move(voice));
        return;
    }
    // A voice that is fading out ignores further commands, so a late Change cannot bring it back.
    for (Voice& voice : m_voices) {
        if (voice.id != command.id || voice.stopping)
            continue;
        if (command.kind == Command::Kind::Change)
            voice.params = command.params;
        else if (!voice.heard)
            voice.done = true; // never sounded, so it ends without a fade (and without an end report)
        else
            voice.stopping = true;
        return;
    }
}

void Mixer::SetGroupVolumes(float music, float effects) {
    const auto clean = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    m_musicVolume.store(clean(music), std::memory_order_relaxed);
    m_effectsVolume.store(clean(effects), std::memory_order_relaxed);
}

// Stop, mute and hold all work by aiming at 0, which makes them fade instead of cut. Otherwise a
// volume of 0.8 in a group at 0.5 gives 0.4.
float Mixer::TargetGain(const Voice& voice) const {
    if (voice.stopping || voice.params.mute || Held(voice) || !std::isfinite(voice.params.volume))
        return 0.0f;
    const float group =
        (voice.params.music ? m_musicVolume : m_effectsVolume).load(std::memory_order_relaxed);
    return std::clamp(voice.params.volume, 0.0f, 1.0f) * group;
}

// Adds one voice to a bus, resampling by linear interpolation. `scale` brings the stored sample
// type to the range of -1 to 1. `ended` is set only when a clip runs out by itself, not when a
// stop has faded it.
template <class Sample>
void Mixer::MixSamples(Voice& voice, const Sample* samples, float scale, float* out, std::size_t frames,
                       bool& ended) {
    const AudioClip& clip = *voice.clip;
    const std::size_t count = clip.FrameCount();
    const auto channels = static_cast<std::size_t>(clip.Channels());
    const double length = static_cast<double>(count);
    const float pitch = std::isfinite(voice.params.pitch)
                            ? std::clamp(voice.params.pitch, VoiceParams::k_MinPitch, VoiceParams::k_MaxPitch)
                            : 1.0f;
    // Clip frames per output frame: a 22050 Hz clip at pitch 2 on a 44100 Hz output advances by
    // 1.0.
    const double step = static_cast<double>(pitch) * clip.SampleRate() / m_outputRate;
    const float target = TargetGain(voice);
    const bool held = Held(voice);
    const bool loop = voice.params.loop;
    const float pan = std::isfinite(voice.params.pan) ? std::clamp(voice.params.pan, -1.0f, 1.0f) : 0.0f;
    // Panning only lowers the far side: -0.5 gives left 1 and right 0.5, and the centre leaves
    // both at 1.
    const float leftGain = std::min(1.0f, 1.0f - pan);
    const float rightGain = std::min(1.0f, 1.0f + pan);
    for (std::size_t i = 0; i < frames; ++i) {
        // Moves frame by frame, so changes of volume, mute or hold spread over several frames and
        // do not click.
        voice.gain = MoveTowards(voice.gain, target, m_fadeStep);
        if (voice.stopping && voice.gain <= 0.0f) {
            voice.done = true;
            return;
        }
        if (held && voice.gain <= 0.0f)
            return; // faded out; the position holds here until the hold ends
        // Position 10.25 reads frames 10 and 11 and mixes them 75% to 25%.
        const auto i0 = static_cast<std::size_t>(voice.position);
        const float frac = static_cast<float>(voice.position - static_cast<double>(i0));
        std::size_t i1 = i0 + 1;
        // Past the last frame a looping clip continues from its first; any other clip fades into silence.
        const bool haveNext = i1 < count || loop;
        // Keeps the index in range for both cases. For a clip that does not loop, haveNext is
        // false here, so the wrapped index is not read.
        if (i1 >= count)
            i1 = 0;
        const float l0 = static_cast<float>(samples[i0 * channels]) * scale;
        const float l1 = haveNext ? static_cast<float>(samples[i1 * channels]) * scale : 0.0f;
        const float left = l0 + (l1 - l0) * frac;
        float right = left;
        if (channels == 2) {
            const float r0 = static_cast<float>(samples[i0 * channels + 1]) * scale;
            const float r1 = haveNext ? static_cast<float>(samples[i1 * channels + 1]) * scale : 0.0f;
            right = r0 + (r1 - r0) * frac;
        }
        // Adds rather than assigns, because all voices of a group share the bus.
        out[2 * i] += left * voice.gain * leftGain;
        out[2 * i + 1] += right * voice.gain * rightGain;
        voice.position += step;
        if (voice.position >= length) {
            if (!loop) {
                voice.done = true;
                ended = true;
                return;
            }
            // A remainder rather than one subtraction, as a single step can exceed a very short
            // clip: with length 100, position 250 becomes 50.
            voice.position = std::fmod(voice.position, length);
        }
    }
}

// Settles the cases that need no samples, then hands over to MixSamples. A null `out` means that
// nobody listens: time passes, but nothing is mixed.
void Mixer::RenderVoice(Voice& voice, float* out, std::size_t frames, bool& ended) {
    // Without output there is no fade to wait for, so a stopped voice is finished immediately.
    if (voice.stopping && (out == nullptr || voice.gain <= 0.0f)) {
        voice.done = true;
        return;
    }
    // From here on, a Stop has to fade the voice out instead of dropping it. Held voices and those
    // still waiting for samples count as well.
    voice.heard = true;
    if (Held(voice) && (out == nullptr || voice.gain <= 0.0f)) {
        voice.gain = 0.0f; // resumes with a short fade-in instead of a click
        return;
    }
    const AudioClip& clip = *voice.clip;
    // A clip whose samples are still being made plays on in silence, so it ends when it would have
    // and is heard from where it has got to once they arrive (fading in, without a click).
    const bool ready = clip.Ready();
    if (out == nullptr || !ready) {
        const float pitch =
            std::isfinite(voice.params.pitch)
                ? std::clamp(voice.params.pitch, VoiceParams::k_MinPitch, VoiceParams::k_MaxPitch)
                : 1.0f;
        const double length = static_cast<double>(clip.FrameCount());
        // The same advance as in MixSamples, taken in one go for the whole stretch of frames, so a
        // silent run ends its sounds after the same playing time.
        voice.position +=
            static_cast<double>(pitch) * clip.SampleRate() / m_outputRate * static_cast<double>(frames);
        if (voice.position >= length) {
            if (voice.params.loop) {
                voice.position = std::fmod(voice.position, length);
            } else {
                voice.done = true;
                ended = true;
            }
        }
        // An unheard voice needs no fade and takes its level directly. One without samples stays
        // at 0, from where MixSamples fades it in.
        voice.gain = ready ? TargetGain(voice) : 0.0f;
        return;
    }
    // A null result means the clip stores floats. Dividing by 32768 maps the lowest 16-bit value
    // to exactly -1.
    if (const int16_t* ints = clip.Int16Samples())
        MixSamples(voice, ints, 1.0f / 32768.0f, out, frames, ended);
    else
        MixSamples(voice, clip.FloatSamples(), 1.0f, out, frames, ended);
}

void Mixer::RenderBlock(float* out, std::size_t frames) {
    const bool paused = m_paused.load(std::memory_order_relaxed);
    const float master = m_master.load(std::memory_order_relaxed);
    if (!m_rendered) {
        // The first buffer starts at the levels set before it: a start with the sound off or paused
        // lets nothing through.
        m_masterGain = master;
        m_pauseGain = paused ? 0.0f : 1.0f;
        m_rendered = true;
    }
    // Once the pause has faded out, the voices are not touched, so they keep their positions and
    // go on from there. Until then they play on beneath the fade.
    if (paused && m_pauseGain <= 0.0f) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    float* music = m_musicBus.data();
    float* effects = m_effectsBus.data();
    std::fill(music, music + 2 * frames, 0.0f);
    std::fill(effects, effects + 2 * frames, 0.0f);
    for (Voice& voice : m_voices) {
        if (voice.done)
            continue;
        bool ended = false;
        RenderVoice(voice, voice.params.music ? music : effects, frames, ended);
        if (ended)
            m_ending.push_back(voice.id);
    }
    // The filter shares depend on the output rate alone, so they are worked out once per block,
    // not per frame.
    const float envelopeFall = 1.0f - OnePole(k_EnvelopeReleaseSeconds, m_outputRate);
    const float duckAttack = OnePole(k_DuckAttackSeconds, m_outputRate);
    const float duckRelease = OnePole(k_DuckReleaseSeconds, m_outputRate);
    const float limiterRelease = OnePole(k_LimiterReleaseSeconds, m_outputRate);
    const bool ducked = m_musicDucked.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < frames; ++i) {
        const float peak = std::max(std::abs(effects[2 * i]), std::abs(effects[2 * i + 1]));
        // Jumps to a new peak at once and then falls slowly, so the music does not flutter with
        // each swing of the waveform.
        m_effectsEnvelope = std::max(peak, m_effectsEnvelope * envelopeFall);
        // 0 up to the threshold and 1 from threshold plus range upwards, which ducks the music
        // gradually in between. With a k_DuckedMusic of 0.4, a loudness of 0.5 would give a target
        // of 0.7.
        const float loudness = std::clamp((m_effectsEnvelope - k_DuckThreshold) / k_DuckRange, 0.0f, 1.0f);
        float duckTarget = 1.0f - (1.0f - k_DuckedMusic) * loudness;
        // The switch and loud effects do not add up: the lower of the two targets counts.
        if (ducked)
            duckTarget = std::min(duckTarget, k_DuckedMusic);
        // Falls with the fast share and recovers with the slow one, so music gives way quickly and
        // returns gently.
        m_duckGain += (duckTarget - m_duckGain) * (duckTarget < m_duckGain ? duckAttack : duckRelease);
        m_masterGain = MoveTowards(m_masterGain, master, m_masterStep);
        m_pauseGain = MoveTowards(m_pauseGain, paused ? 0.0f : 1.0f, m_fadeStep);
        const float gain = m_masterGain * m_pauseGain;
        const float left = (music[2 * i] * m_duckGain + effects[2 * i]) * gain;
        const float right = (music[2 * i + 1] * m_duckGain + effects[2 * i + 1]) * gain;
        // Instant attack, so no sample passes the ceiling; a smooth release, so it does not pump.
        const float level = std::max(std::abs(left), std::abs(right));
        // With a ceiling of 0.9, a level of 2 sets the gain to 0.45. Both channels share one gain,
        // which keeps the stereo image in place.
        if (level * m_limiterGain > k_Ceiling)
            m_limiterGain = k_Ceiling / level;
        else
            m_limiterGain += (1.0f - m_limiterGain) * limiterRelease;
        // The release step above raises the gain after the test, which can push a sample slightly
        // past the ceiling; the clamp catches that.
        out[2 * i] = std::clamp(left * m_limiterGain, -k_Ceiling, k_Ceiling);
        out[2 * i + 1] = std::clamp(right * m_limiterGain, -k_Ceiling, k_Ceiling);
    }
    m_duckReport.store(m_duckGain, std::memory_order_relaxed);
}

// One thread at a time may call this, since the voices and the working lists are used without the
// lock.
void Mixer::Render(float* out, std::size_t frames) {
    {
        std::lock_guard lock(m_lock);
        // m_applying was cleared by the last call, so the swap leaves an empty queue that keeps
        // its memory, and the lock is held only for an instant.
        m_applying.swap(m_pending);
    }
    for (Command& command : m_applying)
        Apply(command);
    // Apply has moved the clip out of each Start command, so clearing the list frees no clip here.
    m_applying.clear();

    if (out != nullptr) {
        // Splits a request to fit the buses: 1000 frames with a block of 256 become 256, 256, 256
        // and 232.
        for (std::size_t done = 0; done < frames; done += k_Block)
            RenderBlock(out + 2 * done, std::min(k_Block, frames - done));
        // Frames of paused silence count too, while the branch without output does not add to this
        // counter.
        m_renderedFrames.fetch_add(frames, std::memory_order_relaxed);
    } else if (!m_paused.load(std::memory_order_relaxed)) {
        for (Voice& voice : m_voices) {
            if (voice.done)
                continue;
            bool ended = false;
            RenderVoice(voice, nullptr, frames, ended);
            if (ended)
                m_ending.push_back(voice.id);
        }
        // Nobody hears a fade in this branch, so the gains go straight to their final values.
        m_masterGain = m_master.load(std::memory_order_relaxed);
        m_pauseGain = 1.0f;
        m_rendered = true;
    }
    // The clips are taken out before the voices are erased; otherwise the erase could drop a
    // clip's last owner and free its memory on the rendering thread.
    for (Voice& voice : m_voices)
        if (voice.done)
            m_retiring.push_back(std::move(voice.clip));
    std::erase_if(m_voices, [](const Voice& voice) { return voice.done; });

    std::lock_guard lock(m_lock);
    // Positions are replaced at each render, while endings pile up until Collect takes them, so
    // none is lost when several renders run in between.
    m_report.positions.clear();
    // A voice that is fading out after a Stop is no longer reported. Dividing by the clip's own
    // rate turns its frame position into seconds.
    for (const Voice& voice : m_voices)
        if (!voice.stopping)
            m_report.positions.push_back({voice.id, voice.position / voice.clip->SampleRate()});
    m_report.ended.insert(m_report.ended.end(), m_ending.begin(), m_ending.end());
    m_ending.clear();
    // Handed on for Collect to release on its caller's thread.
    for (ClipPtr& clip : m_retiring)
        m_retired.push_back(std::move(clip));
    m_retiring.clear();
}

} // namespace engine::audio
