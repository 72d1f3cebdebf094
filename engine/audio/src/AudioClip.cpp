/*
 * Builds clips from float or 16-bit samples, reads them from WAV files, and lets a clip stand in
 * for samples that arrive later. LoadWav reads the file and hands its bytes to ParseWav, which
 * checks every chunk before converting the data and passing it to FromFloat or FromInt16; both end
 * in FromSamples. A deferred clip holds a shared DeferredSamples instead of samples of its own,
 * and its accessors forward to the made clip once there is one. DeferredSamples::Supply publishes
 * that clip once and wakes the threads blocked in Wait.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Assert.h"
#include "engine/io/Files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace engine::audio {
namespace {

constexpr uint16_t k_TagPcm = 1;
constexpr uint16_t k_TagFloat = 3;
// Means that the real tag sits in the sub-format GUID further on; ReadFormat replaces it, so later
// code sees only PCM or float.
constexpr uint16_t k_TagExtensible = 0xFFFE;
// The 14 bytes after the format tag in the sub-format GUID of WAVE_FORMAT_EXTENSIBLE.
constexpr std::array<uint8_t, 14> k_GuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

/// Little-endian reads over a span whose bounds the caller has already checked.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}
    uint8_t U8(std::size_t at) const { return std::to_integer<uint8_t>(m_bytes[at]); }
    // The bytes widen to int before the shift, so no bits are lost: 0x80 then 0xBB gives 0xBB80,
    // which is 48000.
    uint16_t U16(std::size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
    uint32_t U32(std::size_t at) const {
        // The upper half is made unsigned before shifting; as a plain int, a value of 0x8000 or
        // more would run into the sign bit.
        return static_cast<uint32_t>(U16(at)) | (static_cast<uint32_t>(U16(at + 2)) << 16);
    }
    // The array type takes exactly four characters and the terminator, so a tag of another length
    // does not compile.
    bool Tag(std::size_t at, const char (&tag)[5]) const {
        return std::memcmp(m_bytes.data() + at, tag, 4) == 0;
    }
    // For messages only: bytes outside printable ASCII become '?', so a damaged file cannot put
    // control characters into an error text.
    std::string TagText(std::size_t at) const {
        std::string text;
        for (std::size_t i = 0; i < 4; ++i) {
            const uint8_t c = U8(at + i);
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
        return text;
    }

private:
    std::span<const std::byte> m_bytes;
};

// The fields of a fmt chunk that matter for decoding. Once ReadFormat has returned one, its tag,
// bits, channels, rate and block size are known to fit together.
struct WavFormat {
    uint16_t tag = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// `body` is the offset of the chunk's content. ParseWav has already checked that `size` bytes from
// there lie inside the file, so comparing `size` with the offsets read is enough here.
std::optional<WavFormat> ReadFormat(const Reader& in, std::size_t body, std::size_t size,
                                    std::string& error) {
    if (size < 16) {
        error = "fmt chunk is " + std::to_string(size) + " bytes, less than the 16 it needs";
        return std::nullopt;
    }
    WavFormat f;
    f.tag = in.U16(body);
    f.channels = in.U16(body + 2);
    const uint32_t rate = in.U32(body + 4);
    f.blockAlign = in.U16(body + 12);
    f.bits = in.U16(body + 14);
    if (f.tag == k_TagExtensible) {
        // 40 bytes are the 16 basic ones, a 2-byte extension size and the 22-byte extension. The
        // size test comes first because the extension size itself lies beyond a 16-byte chunk.
        if (size < 40 || in.U16(body + 16) < 22) {
            error = "extensible fmt chunk is too short for its sub-format";
            return std::nullopt;
        }
        // The GUID starts at offset 24: its first two bytes are the real format tag, and the other
        // 14 must equal k_GuidTail.
        f.tag = in.U16(body + 24);
        for (std::size_t i = 0; i < k_GuidTail.size(); ++i)
            if (in.U8(body + 26 + i) != k_GuidTail[i]) {
                error = "extensible fmt chunk has an unknown sub-format";
                return std::nullopt;
            }
    }
    if (!((f.tag == k_TagPcm && (f.bits == 8 || f.bits == 16)) || (f.tag == k_TagFloat && f.bits == 32))) {
        error = "unsupported sample format (tag " + std::to_string(f.tag) + ", " + std::to_string(f.bits) +
                " bits); only PCM 8 or 16 bit and float 32 bit are read";
        return std::nullopt;
    }
    if (f.channels != 1 && f.channels != 2) {
        error = std::to_string(f.channels) + " channels; only mono and stereo are read";
        return std::nullopt;
    }
    // Compared while still unsigned, so a huge rate cannot turn negative in the cast to int and
    // slip past the upper limit.
    if (rate < static_cast<uint32_t>(AudioClip::k_MinSampleRate) ||
        rate > static_cast<uint32_t>(AudioClip::k_MaxSampleRate)) {
        error = "sample rate " + std::to_string(rate) + " Hz is out of range";
        return std::nullopt;
    }
    f.sampleRate = static_cast<int>(rate);
    // 16-bit stereo must give 2 * 16 / 8 = 4. This also guarantees a block size above zero, which
    // ParseWav divides by.
    if (f.blockAlign != f.channels * f.bits / 8) {
        error = "block size " + std::to_string(f.blockAlign) + " does not match " +
                std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
        return std::nullopt;
    }
    return f;
}

// Limits samples to [-1, 1]. NaN and infinities become silence; clamp alone would let a NaN
// through into the mix.
std::vector<float> ClampedCopy(std::vector<float> samples) {
    for (float& s : samples)
        s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return samples;
}

} // namespace

template <class SampleType>
AudioClip AudioClip::FromSamples(std::string name, std::vector<SampleType> interleaved, int channels,
                                 int sampleRate) {
    VEL_ASSERT(channels == 1 || channels == 2, "clips are mono or stereo");
    VEL_ASSERT(sampleRate >= k_MinSampleRate && sampleRate <= k_MaxSampleRate, "sample rate out of range");
    AudioClip clip;
    clip.m_name = std::move(name);
    clip.m_channels = channels;
    clip.m_sampleRate = sampleRate;
    // An incomplete last frame is dropped: 5 stereo samples give 2 frames, and the resize cuts the
    // buffer to 4 samples.
    clip.m_frames = interleaved.size() / static_cast<std::size_t>(channels);
    interleaved.resize(clip.m_frames * static_cast<std::size_t>(channels));
    clip.m_samples = std::move(interleaved);
    return clip;
}

AudioClip AudioClip::FromFloat(std::string name, std::vector<float> interleaved, int channels,
                               int sampleRate) {
    return FromSamples(std::move(name), ClampedCopy(std::move(interleaved)), channels, sampleRate);
}

// Needs no clamping, since every 16-bit value is a valid sample.
AudioClip AudioClip::FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                               int sampleRate) {
    return FromSamples(std::move(name), std::move(interleaved), channels, sampleRate);
}

AudioClip AudioClip::FromStereo(std::string name, const std::vector<float>& left,
                                const std::vector<float>& right, int sampleRate) {
    // The longer side sets the length; the shorter one ends in the zeros the buffer was filled
    // with.
    const std::size_t frames = std::max(left.size(), right.size());
    std::vector<float> interleaved(frames * 2, 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i)
        interleaved[2 * i] = left[i];
    for (std::size_t i = 0; i < right.size(); ++i)
        interleaved[2 * i + 1] = right[i];
    return FromFloat(std::move(name), std::move(interleaved), 2, sampleRate);
}

// Starts as an empty float clip with the promised channels and rate, then takes over the promised
// length, so the length is right before any sample exists. Its own sample buffer stays empty for
// good, which is why the accessors must test m_deferred first.
AudioClip AudioClip::Deferred(std::string name, std::shared_ptr<DeferredSamples> samples) {
    VEL_ASSERT(samples != nullptr, "a deferred clip needs its samples to come");
    AudioClip clip =
        FromSamples(std::move(name), std::vector<float>{}, samples->Channels(), samples->SampleRate());
    clip.m_frames = samples->FrameCount();
    clip.m_deferred = std::move(samples);
    return clip;
}

// Call only on a deferred clip: m_deferred is used without a check. Null means the samples have
// not come yet.
const AudioClip* AudioClip::Supplied() const {
    return m_deferred->Made();
}

bool AudioClip::Ready() const {
    return !m_deferred || Supplied() != nullptr;
}

void AudioClip::WaitUntilReady() const {
    if (m_deferred)
        m_deferred->Wait();
}

float AudioClip::DeferredSample(std::size_t frame, int channel) const {
    const AudioClip* made = Supplied();
    return made != nullptr ? made->Sample(frame, channel) : 0.0f;
}

// A deferred clip reports Float32 until its samples arrive and their real format afterwards, so
// the answer may change between calls.
SampleFormat AudioClip::Format() const {
    if (m_deferred) {
        const AudioClip* made = Supplied();
        return made != nullptr ? made->Format() : SampleFormat::Float32;
    }
    return std::holds_alternative<std::vector<int16_t>>(m_samples) ? SampleFormat::Int16
                                                                   : SampleFormat::Float32;
}

// Null both for float clips and for deferred ones still waiting. Forwarding goes one level deep,
// because Supply accepts only clips that are not deferred themselves.
const int16_t* AudioClip::Int16Samples() const {
    if (m_deferred) {
        const AudioClip* made = Supplied();
        return made != nullptr ? made->Int16Samples() : nullptr;
    }
    const auto* ints = std::get_if<std::vector<int16_t>>(&m_samples);
    return ints != nullptr ? ints->data() : nullptr;
}

const float* AudioClip::FloatSamples() const {
    if (m_deferred) {
        const AudioClip* made = Supplied();
        return made != nullptr ? made->FloatSamples() : nullptr;
    }
    const auto* floats = std::get_if<std::vector<float>>(&m_samples);
    return floats != nullptr ? floats->data() : nullptr;
}

// Scans all samples on each call. A deferred clip gives 0 until it is supplied.
float AudioClip::Peak() const {
    if (m_deferred) {
        const AudioClip* made = Supplied();
        return made != nullptr ? made->Peak() : 0.0f;
    }
    float peak = 0.0f;
    std::visit(
        [&](const auto& samples) {
            for (const auto s : samples)
                peak = std::max(peak, std::abs(static_cast<float>(s)));
        },
        m_samples);
    // Brings 16-bit peaks to the float scale: -32768 gives 1.0 and 16384 gives 0.5.
    return Format() == SampleFormat::Int16 ? peak / 32768.0f : peak;
}

// Works in two passes: the loop walks the chunks and notes the format and where the data lies,
// then the samples are converted. `error` is written only on failure.
std::optional<AudioClip> AudioClip::ParseWav(std::string name, std::span<const std::byte> bytes,
                                             std::string* error) {
    std::string problem;
    const auto fail = [&](std::string text) -> std::optional<AudioClip> {
        if (error != nullptr)
            *error = std::move(text);
        return std::nullopt;
    };
    const Reader in(bytes);
    if (bytes.size() < 12)
        return fail("too short for a RIFF header (" + std::to_string(bytes.size()) + " bytes)");
    if (!in.Tag(0, "RIFF"))
        return fail("not a RIFF file (starts with '" + in.TagText(0) + "')");
    if (!in.Tag(8, "WAVE"))
        return fail("not a WAVE file (RIFF type '" + in.TagText(8) + "')");
    const std::size_t riffSize = in.U32(4);
    // The RIFF size leaves out the first 8 bytes but includes the 4 of "WAVE". It may be smaller
    // than the file; bytes after it are ignored.
    if (riffSize < 4 || riffSize > bytes.size() - 8)
        return fail("RIFF header claims " + std::to_string(riffSize) + " bytes but the file holds " +
                    std::to_string(bytes.size() - 8));
    const std::size_t end = 8 + riffSize;

    std::optional<WavFormat> format;
    std::size_t dataAt = 0;
    std::size_t dataSize = 0;
    bool haveData = false;
    // The first chunk follows the 12-byte header. With a 16-byte fmt chunk, its body is at 20, the
    // next chunk at 36 and that chunk's body at 44.
    std::size_t pos = 12;
    while (pos < end) {
        if (end - pos < 8)
            return fail(std::to_string(end - pos) + " stray bytes after the last chunk");
        const std::string id = in.TagText(pos);
        const std::size_t size = in.U32(pos + 4);
        const std::size_t body = pos + 8;
        // Compares with what remains instead of adding `size` to `body`, so a huge claimed size
        // cannot overflow. The check for 8 bytes above keeps `end - body` from going below zero.
        if (size > end - body)
            return fail("chunk '" + id + "' claims " + std::to_string(size) + " bytes but only " +
                        std::to_string(end - body) + " remain");
        if (in.Tag(pos, "fmt ")) {
            if (format)
                return fail("more than one fmt chunk");
            format = ReadFormat(in, body, size, problem);
            if (!format)
                return fail(problem);
        } else if (in.Tag(pos, "data")) {
            if (haveData)
                return fail("more than one data chunk");
            if (!format)
                return fail("data chunk comes before the fmt chunk");
            haveData = true;
            dataAt = body;
            dataSize = size;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        pos = body + size + (size & 1);
        if (pos > end)
            pos = end;
    }
    if (!format)
        return fail("no fmt chunk");
    if (!haveData)
        return fail("no data chunk");
    const auto block = static_cast<std::size_t>(format->blockAlign);
    if (dataSize % block != 0)
        return fail("data chunk holds " + std::to_string(dataSize) + " bytes, not a whole number of " +
                    std::to_string(block) + "-byte frames");
    if (dataSize == 0)
        return fail("data chunk holds no samples");

    // Counts samples, not frames: 8 bytes of 16-bit stereo in 4-byte blocks have 2 bytes a sample,
    // giving 4 samples.
    const std::size_t count = dataSize / (block / static_cast<std::size_t>(format->channels));
    if (format->tag == k_TagFloat) {
        std::vector<float> samples(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Builds the bits from single bytes and copies them into the float, so neither
            // alignment nor the machine's byte order matters.
            const uint32_t raw = in.U32(dataAt + 4 * i);
            float value = 0.0f;
            std::memcpy(&value, &raw, sizeof value);
            // FromFloat would turn such a value into silence; a file holding one is rejected
            // instead.
            if (!std::isfinite(value))
                return fail("sample " + std::to_string(i) + " is not a finite number");
            samples[i] = value;
        }
        return FromFloat(std::move(name), std::move(samples), format->channels, format->sampleRate);
    }
    std::vector<int16_t> samples(count);
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    if (format->bits == 8) {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int16_t>((in.U8(dataAt + i) - 128) * 256);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int16_t>(in.U16(dataAt + 2 * i));
    }
    return FromInt16(std::move(name), std::move(samples), format->channels, format->sampleRate);
}

// The given clip must have exactly the promised channels, rate and length, since deferred clips
// already report them.
void DeferredSamples::Supply(ClipPtr made) {
    VEL_ASSERT(made != nullptr && made->m_deferred == nullptr, "deferred samples come from a made clip");
    VEL_ASSERT(made->Channels() == m_channels && made->SampleRate() == m_sampleRate &&
                   made->FrameCount() == m_frames,
               "supplied samples must have the shape their clips were promised");
    {
        std::lock_guard lock(m_lock);
        // The first clip wins. Replacing it could free samples that pointers handed out by the
        // accessors still refer to.
        if (m_keep)
            return;
        m_keep = std::move(made);
        // Stored after m_keep owns the clip. The release order lets a thread that loads the
        // pointer with acquire see the finished samples.
        m_made.store(m_keep.get(), std::memory_order_release);
    }
    m_supplied.notify_all();
}

void DeferredSamples::Wait() const {
    std::unique_lock lock(m_lock);
    // The predicate covers samples supplied before the wait and wake-ups without cause. If nobody
    // calls Supply, this blocks forever.
    m_supplied.wait(lock, [this] { return m_keep != nullptr; });
}

std::optional<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, std::string* error) {
    std::string problem;
    const std::optional<std::string> text = io::ReadFile(file, k_MaxWavBytes, &problem);
    std::optional<AudioClip> clip;
    if (text)
        clip =
            ParseWav(file.generic_string(), std::as_bytes(std::span(text->data(), text->size())), &problem);
    // Reading and parsing both leave their reason in `problem`, so either failure is reported with
    // the path in front.
    if (!clip && error != nullptr)
        *error = file.generic_string() + ": " + problem;
    return clip;
}

} // namespace engine::audio
