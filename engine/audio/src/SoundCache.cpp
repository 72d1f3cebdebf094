/*
 * Keeps synthesised built-in sounds in one file and fills deferred clips from it. Write builds the
 * file in memory and saves it in one go; Read checks the header, then each record, and returns the
 * sounds that pass together with a description of what did not. Supply runs on the library's
 * worker thread: it takes what Read returns and synthesises the rest, so a missing, stale or
 * damaged file costs time but no sound. Write and Read must agree on field order, limits and
 * checksum input.
 */
#include "engine/audio/SoundCache.h"

#include "engine/audio/Sounds.h"
#include "engine/core/Assert.h"
#include "engine/io/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace engine::audio {
namespace {

// File layout, all integers little-endian (samples are the host's floats; the key names the byte
// order, so a file from a machine of the other order is stale, not misread):
//   "VELSOUND", u32 format, u32 key length, key, u32 record count, then per record:
//   u32 name length, name, u32 channels, u32 sample rate, u64 frames, u64 checksum, the samples as
//   interleaved float32. The checksum covers the record's name, shape and samples.
constexpr char k_Magic[8] = {'V', 'E', 'L', 'S', 'O', 'U', 'N', 'D'};
// Read refuses any other number, so a change to the layout needs a new one here.
constexpr uint32_t k_Format = 1;
// These limits bind both sides: Write asserts them, and Read checks lengths against them before
// using them.
constexpr std::size_t k_MaxKey = 256;
constexpr std::size_t k_MaxName = 64;
constexpr std::size_t k_MaxRecords = 64;

/// FNV-1a over 64-bit words (a short tail byte by byte): quick over megabytes, and any changed
/// byte changes it.
class Checksum {
public:
    // The split into calls matters, because each call handles its own tail: 10 bytes are hashed as
    // one word and two single bytes, but as ten single bytes when added in two fives. Writer and
    // reader must therefore add the same pieces in the same order.
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word = 0;
            // Copied because the bytes need not be aligned for a 64-bit read.
            std::memcpy(&word, bytes + i, 8);
            m_hash = (m_hash ^ word) * k_Prime;
        }
        for (; i < size; ++i)
            m_hash = (m_hash ^ bytes[i]) * k_Prime;
    }
    // Hashes the value's bytes as they lie in memory, so it suits plain integers but not types
    // with padding.
    template <class T> void AddValue(T value) { Add(&value, sizeof value); }
    uint64_t Value() const { return m_hash; }

private:
    static constexpr uint64_t k_Prime = 0x100000001b3ull;
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

// Used by both Write and Read, which keeps the order and the integer widths identical on both
// sides.
uint64_t RecordChecksum(std::string_view name, uint32_t channels, uint32_t rate, uint64_t frames,
                        const float* samples, std::size_t count) {
    Checksum sum;
    sum.Add(name.data(), name.size());
    sum.AddValue(channels);
    sum.AddValue(rate);
    sum.AddValue(frames);
    sum.Add(samples, count * sizeof(float));
    return sum.Value();
}

void PutBytes(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}

// Writes the lowest byte first on any host: 258 as a 32-bit value becomes 02 01 00 00.
template <class T> void Put(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    PutBytes(out, bytes, sizeof bytes);
}

/// Reads forward through the file's bytes; every read checks there are enough left.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t Left() const { return m_bytes.size() - m_at; }
    std::optional<std::string_view> Take(std::size_t size) {
        // Comparing with what is left avoids adding a huge size to the position, which could wrap
        // around. A failed read does not move the cursor.
        if (size > Left())
            return std::nullopt;
        const std::string_view part = m_bytes.substr(m_at, size);
        m_at += size;
        return part;
    }
    template <class T> std::optional<T> Get() {
        const auto bytes = Take(sizeof(T));
        if (!bytes)
            return std::nullopt;
        uint64_t value = 0;
        // The inverse of Put. The cast to unsigned char comes first, since a byte of 0x80 or more
        // could otherwise be sign-extended and set all the higher bits.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>((*bytes)[i])) << (8 * i);
        return static_cast<T>(value);
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

/// The key with the host's byte order, which the samples are written in.
std::string FullKey(std::string_view key) {
    return std::string(key) + (std::endian::native == std::endian::little ? "/le" : "/be");
}

} // namespace

bool SoundCache::Write(const std::filesystem::path& file, std::span<const AudioClip> clips,
                       std::string_view key, std::string* error) {
    const std::string fullKey = FullKey(key);
    VEL_ASSERT(fullKey.size() <= k_MaxKey && clips.size() <= k_MaxRecords, "a sound cache is small");
    std::string out;
    PutBytes(out, k_Magic, sizeof k_Magic);
    Put<uint32_t>(out, k_Format);
    Put<uint32_t>(out, static_cast<uint32_t>(fullKey.size()));
    PutBytes(out, fullKey.data(), fullKey.size());
    Put<uint32_t>(out, static_cast<uint32_t>(clips.size()));
    for (const AudioClip& clip : clips) {
        VEL_ASSERT(clip.Ready() && clip.FloatSamples() != nullptr && clip.Name().size() <= k_MaxName,
                   "the cache keeps made float clips with short names");
        const auto channels = static_cast<uint32_t>(clip.Channels());
        const auto rate = static_cast<uint32_t>(clip.SampleRate());
        const uint64_t frames = clip.FrameCount();
        // Samples, not frames: 1000 stereo frames hold 2000 floats, or 8000 bytes.
        const std::size_t count = clip.FrameCount() * channels;
        Put<uint32_t>(out, static_cast<uint32_t>(clip.Name().size()));
        PutBytes(out, clip.Name().data(), clip.Name().size());
        Put<uint32_t>(out, channels);
        Put<uint32_t>(out, rate);
        Put<uint64_t>(out, frames);
        Put<uint64_t>(out, RecordChecksum(clip.Name(), channels, rate, frames, clip.FloatSamples(), count));
        PutBytes(out, clip.FloatSamples(), count * sizeof(float));
    }
    return io::WriteFileAtomic(file, std::string_view(out), error);
}

std::vector<AudioClip> SoundCache::Read(const std::filesystem::path& file, std::string_view key,
                                        std::string* problem) {
    std::vector<AudioClip> clips;
    std::string why;
    // Every return goes through here. It overwrites the problem even with empty text, so success
    // clears an old message, and it moves the clips out, so it can be used just once per call.
    const auto done = [&](std::string text) {
        if (problem != nullptr)
            *problem = std::move(text);
        return std::move(clips);
    };
    const std::optional<std::string> bytes = io::ReadFile(file, k_MaxBytes, &why);
    if (!bytes)
        return done(why);
    Cursor in(*bytes);
    const auto magic = in.Take(sizeof k_Magic);
    // The header is checked from the most general part to the most specific: the key's place is
    // known only once the format matches, and the records matter only if the key does.
    if (!magic || std::memcmp(magic->data(), k_Magic, sizeof k_Magic) != 0)
        return done("not a sound cache");
    const auto format = in.Get<uint32_t>();
    if (!format || *format != k_Format)
        return done("format " + (format ? std::to_string(*format) : std::string("?")) + ", not " +
                    std::to_string(k_Format));
    const auto keySize = in.Get<uint32_t>();
    // The length is tested before the bytes are taken. A missing, oversized or different key all
    // lead to the same stale answer.
    const auto fileKey = keySize && *keySize <= k_MaxKey ? in.Take(*keySize) : std::nullopt;
    if (!fileKey || *fileKey != FullKey(key))
        return done("stale: made by other sound code or build settings");
    const auto count = in.Get<uint32_t>();
    if (!count || *count > k_MaxRecords)
        return done("damaged: bad record count");
    std::vector<std::string> damaged;
    for (uint32_t i = 0; i < *count; ++i) {
        const auto nameSize = in.Get<uint32_t>();
        // Each field is read only if the one before it was, so a file that ends anywhere in the
        // record leaves the later ones empty and is caught by the single test on the data.
        const auto name = nameSize && *nameSize <= k_MaxName ? in.Take(*nameSize) : std::nullopt;
        const auto channels = name ? in.Get<uint32_t>() : std::nullopt;
        const auto rate = channels ? in.Get<uint32_t>() : std::nullopt;
        const auto frames = rate ? in.Get<uint64_t>() : std::nullopt;
        const auto checksum = frames ? in.Get<uint64_t>() : std::nullopt;
        // No record is bigger than the file, so a size that overflows here is simply too big.
        const uint64_t count64 =
            checksum && *channels <= 2 && *frames <= k_MaxBytes ? *frames * *channels : 0;
        const auto data = checksum && count64 * sizeof(float) <= in.Left()
                              ? in.Take(static_cast<std::size_t>(count64) * sizeof(float))
                              : std::nullopt;
        if (!data) {
            damaged.push_back("record " + std::to_string(i) + " is cut short");
            // The end of this record is unknown, so the next cannot be found. The failures further
            // down have used up their whole record and can continue with the one after.
            break;
        }
        const std::string label(*name);
        const std::optional<Sounds::Shape> shape = Sounds::ShapeOf(*name);
        // Comparing with the shape the code would produce keeps out sounds of another length or
        // rate, and does so before the samples are allocated.
        if (!shape || static_cast<uint32_t>(shape->channels) != *channels ||
            static_cast<uint32_t>(shape->sampleRate) != *rate || shape->frames != *frames) {
            damaged.push_back(label + " is not the built-in sound of that name");
            continue;
        }
        std::vector<float> samples(static_cast<std::size_t>(count64));
        // Names of varying length leave the samples at arbitrary offsets in the file, so they are
        // copied into properly aligned floats.
        std::memcpy(samples.data(), data->data(), data->size());
        if (RecordChecksum(*name, *channels, *rate, *frames, samples.data(), samples.size()) != *checksum) {
            damaged.push_back(label + " is damaged");
            continue;
        }
        // If a name appears twice, the first good record is kept and the repeat is dropped without
        // a message.
        const bool seen = std::any_of(clips.begin(), clips.end(),
                                      [&](const AudioClip& clip) { return clip.Name() == label; });
        if (!seen)
            clips.push_back(
                AudioClip::FromFloat(label, std::move(samples), shape->channels, shape->sampleRate));
    }
    // Looked at only when the records were fine, because stopping at a cut-short one leaves bytes
    // behind anyway.
    if (damaged.empty() && in.Left() > 0)
        damaged.push_back(std::to_string(in.Left()) + " stray bytes at the end");
    std::string text;
    for (const std::string& d : damaged)
        text += (text.empty() ? "damaged: " : ", ") + d;
    // The good clips are returned even when the text is not empty, so one damaged record does not
    // cost the others.
    return done(text);
}

std::string SoundCache::Supply(const std::filesystem::path& file, std::span<const Pending> pending) {
    std::string problem;
    std::vector<AudioClip> cached;
    // An empty path means no cache, and every sound is then synthesised.
    if (!file.empty())
        cached = Read(file, Key(), &problem);
    std::string synthesised;
    for (const Pending& sound : pending) {
        auto it = std::find_if(cached.begin(), cached.end(),
                               [&](const AudioClip& clip) { return clip.Name() == sound.name; });
        if (it == cached.end()) {
            std::optional<AudioClip> made = Sounds::ByName(sound.name);
            VEL_ASSERT(made.has_value(), "only built-in sounds are made in the background");
            // Handed over as soon as it is made, so sounds early in the list do not wait for later
            // ones.
            sound.samples->Supply(std::make_shared<const AudioClip>(std::move(*made)));
            synthesised += (synthesised.empty() ? "" : ", ") + sound.name;
            continue;
        }
        sound.samples->Supply(std::make_shared<const AudioClip>(std::move(*it)));
        // The clip was moved from, so it must not be found again.
        cached.erase(it);
    }
    // Without a cache file there is nothing to report, and a fault in the file goes unmentioned
    // when every sound needed still came from it.
    if (file.empty() || synthesised.empty())
        return {};
    // An empty problem here means the file read well but lacked the listed sounds.
    return file.string() + ": " + (problem.empty() ? "does not hold them" : problem) + "; synthesised " +
           synthesised;
}

} // namespace engine::audio
