#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::audio {

/// How a clip keeps its samples; every sample reads back as a float in [-1, 1].
enum class SampleFormat { Int16, Float32 };

class DeferredSamples;

/// Immutable PCM sound: one or two interleaved channels at a sample rate. Shared between the main
/// thread and the mixer through ClipPtr, so it never changes after construction, with one exception:
/// a deferred clip has its name, channels, rate and length from the start and gets its samples once,
/// later, from another thread (see Deferred). Until then it reads as silence and Ready() is false.
class AudioClip {
public:
    /// Largest WAV file accepted, in bytes (about six minutes of 48 kHz stereo 16-bit sound).
    static constexpr std::size_t k_MaxWavBytes = std::size_t{64} << 20;
    static constexpr int k_MinSampleRate = 1000;
    static constexpr int k_MaxSampleRate = 384000;

    /// A clip from interleaved float samples (values outside [-1, 1] are clamped, non-finite ones read
    /// as 0). `channels` is 1 or 2, `sampleRate` within [k_MinSampleRate, k_MaxSampleRate]; a trailing
    /// partial frame is dropped.
    static AudioClip FromFloat(std::string name, std::vector<float> interleaved, int channels,
                               int sampleRate);
    /// A clip from interleaved 16-bit samples; same rules as FromFloat.
    static AudioClip FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                               int sampleRate);
    /// A stereo clip from two channel buffers (the shorter one is padded with silence).
    static AudioClip FromStereo(std::string name, const std::vector<float>& left,
                                const std::vector<float>& right, int sampleRate);
    /// A clip of the shape `samples` was made for, whose samples it supplies later
    /// (DeferredSamples::Supply): code can hold it, play it and wait for its end before they exist.
    static AudioClip Deferred(std::string name, std::shared_ptr<DeferredSamples> samples);

    /// Parses a RIFF/WAVE file held in memory: PCM 8 or 16 bit, or IEEE float 32 bit (plain or
    /// WAVE_FORMAT_EXTENSIBLE), mono or stereo. Every size field is checked against the bytes there
    /// are. On a bad file returns nothing and sets `error` to what is wrong (without the file name).
    static std::optional<AudioClip> ParseWav(std::string name, std::span<const std::byte> bytes,
                                             std::string* error = nullptr);
    /// Reads and parses a WAV file of at most k_MaxWavBytes. On failure returns nothing and sets `error`
    /// to "<file>: <what is wrong>"; the caller decides whether to log it.
    static std::optional<AudioClip> LoadWav(const std::filesystem::path& file, std::string* error = nullptr);

    /// The name the clip was made or loaded under ("click", "sounds/door.wav").
    const std::string& Name() const { return m_name; }
    SampleFormat Format() const;
    int Channels() const { return m_channels; }
    /// Frames per second of the clip's own samples.
    int SampleRate() const { return m_sampleRate; }
    /// Number of frames (one sample per channel each).
    std::size_t FrameCount() const { return m_frames; }
    /// Duration in seconds at pitch 1.
    double Length() const { return static_cast<double>(m_frames) / m_sampleRate; }

    /// False while a deferred clip waits for its samples; true for every other clip.
    bool Ready() const;
    /// Returns once Ready() is true (at once for a clip that is not deferred).
    void WaitUntilReady() const;

    /// The sample of `channel` at `frame`, in [-1, 1] (0 while the clip is not ready). Both must be
    /// in range.
    float Sample(std::size_t frame, int channel) const {
        if (m_deferred)
            return DeferredSample(frame, channel);
        const std::size_t index =
            frame * static_cast<std::size_t>(m_channels) + static_cast<std::size_t>(channel);
        if (const auto* ints = std::get_if<std::vector<int16_t>>(&m_samples))
            return static_cast<float>((*ints)[index]) * (1.0f / 32768.0f);
        return std::get<std::vector<float>>(m_samples)[index];
    }
    /// Largest absolute sample value.
    float Peak() const;
    /// The interleaved samples when the clip holds 16-bit ones, else null (also while not ready).
    const int16_t* Int16Samples() const;
    /// The interleaved samples when the clip holds float ones, else null (also while not ready).
    const float* FloatSamples() const;

private:
    friend class DeferredSamples;
    AudioClip() = default;
    /// The clip holding a deferred clip's samples, or null while there is none yet.
    const AudioClip* Supplied() const;
    float DeferredSample(std::size_t frame, int channel) const;

    std::string m_name;
    std::variant<std::vector<int16_t>, std::vector<float>> m_samples;
    std::shared_ptr<DeferredSamples> m_deferred; ///< Set for deferred clips only.

    /// The shared part of FromFloat and FromInt16: checks, whole frames only.
    template <class SampleType>
    static AudioClip FromSamples(std::string name, std::vector<SampleType> interleaved, int channels,
                                 int sampleRate);
    int m_channels = 1;
    int m_sampleRate = 48000;
    std::size_t m_frames = 0;
};

/// Clips are shared read-only between sources, the clip library and the mixer.
using ClipPtr = std::shared_ptr<const AudioClip>;

/// The samples of deferred clips, handed over once by whoever makes them (a worker thread) and read
/// by the clips from any thread, the mixer's included: Ready is one atomic read, never a lock.
class DeferredSamples {
public:
    /// Samples to come of `frames` frames of `channels` channels (1 or 2) at `sampleRate`.
    DeferredSamples(int channels, int sampleRate, std::size_t frames)
        : m_channels(channels), m_sampleRate(sampleRate), m_frames(frames) {}
    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    std::size_t FrameCount() const { return m_frames; }

    /// Gives every clip made over this its samples. `made` must have this shape and must not be
    /// deferred itself; only the first call counts.
    void Supply(ClipPtr made);
    /// The clip holding the samples, or null before Supply.
    const AudioClip* Made() const { return m_made.load(std::memory_order_acquire); }
    /// Returns once Supply has been called.
    void Wait() const;

private:
    const int m_channels;
    const int m_sampleRate;
    const std::size_t m_frames;
    std::atomic<const AudioClip*> m_made{nullptr};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_supplied;
    ClipPtr m_keep; ///< Owns what m_made points at; written once, under m_lock, before m_made.
};

} // namespace engine::audio
