/*
 * Builds small RIFF/WAVE files byte by byte in memory and checks what AudioClip::ParseWav makes of
 * them, then checks how ClipLibrary finds, shares, releases and reports clips by name. The helpers
 * nest: sample bytes and a format body each go into Chunk, the chunks go into Riff, and the result
 * goes either straight to Parse or through the fixture's Write to a file on disk. ClipLibrary is
 * used through static calls, so its state outlives a single test; the fixture therefore points it
 * at a fresh folder before each one.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/io/Log.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <unistd.h>

namespace engine::audio {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

// Low byte first, as RIFF files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(std::byte(v & 0xFF));
    b.push_back(std::byte((v >> 8) & 0xFF));
}
// The low half goes first so that all four bytes end up little-endian: 0x7FFFFFFF becomes FF FF FF
// 7F.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Reads exactly four characters, so shorter ids must be filled up with spaces, as in "fmt ".
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::byte(static_cast<unsigned char>(tag[i])));
}

// Overwrites four bytes in place, so sizes already written stay right. at() throws if the tag
// would run past the end.
void SetTag(Bytes& b, std::size_t at, const char* tag) {
    for (std::size_t i = 0; i < 4; ++i)
        b.at(at + i) = std::byte(static_cast<unsigned char>(tag[i]));
}

/// A chunk: id, size, body and the pad byte an odd size needs.
Bytes Chunk(const char* id, const Bytes& body, std::optional<uint32_t> claimedSize = std::nullopt) {
    // claimedSize changes only the number in the header, never the bytes that follow, which lets a
    // test make a chunk that lies about its length.
    Bytes b;
    PutTag(b, id);
    Put32(b, claimedSize.value_or(static_cast<uint32_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte is not counted in the size: a 3-byte body is written with size 3 but takes 4 +
    // 4 + 3 + 1 = 12 bytes.
    if (body.size() % 2 == 1)
        b.push_back(std::byte{0});
    return b;
}

Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    // Bytes in one frame: 2 channels of 16 bits give 4, and at 22050 Hz the byte rate below
    // becomes 88200.
    const auto block = static_cast<uint16_t>(channels * bits / 8);
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * block);
    Put16(b, block);
    Put16(b, bits);
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks, const char* type = "WAVE") {
    Bytes body;
    PutTag(body, type);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutTag(b, "RIFF");
    // The size covers the type tag and the chunks but not the eight bytes before them. A 16-byte
    // fmt body and four 16-bit samples give 4 + 24 + 16 = 44, in a file of 52 bytes.
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Each value passes through int16_t and uint16_t so that negative ones keep their two's complement
// bits: -32768 is written as 00 80.
Bytes Int16Data(std::initializer_list<int> samples) {
    Bytes b;
    for (const int s : samples)
        Put16(b, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))));
    return b;
}

Bytes FloatData(std::initializer_list<float> samples) {
    Bytes b;
    for (const float s : samples) {
        uint32_t raw = 0;
        // Copies the bit pattern rather than converting the value, so a NaN also reaches the file
        // as it is.
        std::memcpy(&raw, &s, sizeof raw);
        Put32(b, raw);
    }
    return b;
}

std::optional<AudioClip> Parse(const Bytes& bytes, std::string* error = nullptr) {
    return AudioClip::ParseWav("test.wav", bytes, error);
}

TEST(Wav, Reads16BitMono) {
    const auto clip = Parse(
        Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({0, 16384, -32768, 32767}))}));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Format(), SampleFormat::Int16);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), 22050);
    ASSERT_EQ(clip->FrameCount(), 4u);
    // 16-bit samples are divided by 32768, so 16384 reads as 0.5 and -32768 as exactly -1, while
    // the largest value, 32767, stays just below 1.
    EXPECT_FLOAT_EQ(clip->Sample(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip->Sample(2, 0), -1.0f);
    EXPECT_FLOAT_EQ(clip->Sample(3, 0), 32767.0f / 32768.0f);
    EXPECT_DOUBLE_EQ(clip->Length(), 4.0 / 22050.0);
}

TEST(Wav, ReadsFloatStereoClampingLoudSamples) {
    // Samples of a frame lie side by side, so four floats in two channels make two frames; 1.5 is
    // the first channel of frame 1 and is held to 1.
    const auto clip = Parse(
        Riff({Chunk("fmt ", Fmt(3, 2, 48000, 32)), Chunk("data", FloatData({0.25f, -0.5f, 1.5f, 0.0f}))}));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Format(), SampleFormat::Float32);
    EXPECT_EQ(clip->Channels(), 2);
    ASSERT_EQ(clip->FrameCount(), 2u);
    EXPECT_FLOAT_EQ(clip->Sample(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(clip->Sample(0, 1), -0.5f);
    EXPECT_FLOAT_EQ(clip->Sample(1, 0), 1.0f);
}

TEST(Wav, Reads8BitAndExtensibleFilesAndSkipsOtherChunks) {
    // 8-bit samples are unsigned with silence at 128: 255 gives (255 - 128) / 128 and 0 gives -1.
    // The 3-byte LIST chunk puts a pad byte before the data chunk; a reader that did not step over
    // it would look for the next id one byte too early.
    const auto eight = Parse(Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("LIST", Bytes(3, std::byte{'x'})),
                                   Chunk("data", Bytes{std::byte{128}, std::byte{255}, std::byte{0}})}));
    ASSERT_TRUE(eight) << "odd-sized chunks are padded";
    ASSERT_EQ(eight->FrameCount(), 3u);
    EXPECT_FLOAT_EQ(eight->Sample(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(eight->Sample(1, 0), 127.0f / 128.0f);
    EXPECT_FLOAT_EQ(eight->Sample(2, 0), -1.0f);

    // This tag says that the real format stands in an extension after the usual 16 bytes. The 22
    // counts what follows it: 2 + 4 + 2 + 14 bytes.
    Bytes fmt = Fmt(0xFFFE, 2, 44100, 32);
    Put16(fmt, 22);
    Put16(fmt, 32);
    Put32(fmt, 3);
    Put16(fmt, 3); // IEEE float sub-format
    for (const int b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        fmt.push_back(std::byte(b));
    const auto extensible = Parse(Riff({Chunk("fmt ", fmt), Chunk("data", FloatData({0.5f, -0.5f}))}));
    ASSERT_TRUE(extensible);
    EXPECT_EQ(extensible->Format(), SampleFormat::Float32);
    EXPECT_FLOAT_EQ(extensible->Sample(0, 1), -0.5f);
}

TEST(Wav, BadFilesGiveOneClearProblem) {
    const Bytes good = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({1, 2, 3, 4}))});
    // Three sample bytes go but the RIFF size still counts them, so the outer size check reports
    // the problem rather than the chunk's.
    Bytes truncated(good.begin(), good.end() - 3);
    Bytes wrongMagic = good;
    SetTag(wrongMagic, 0, "RIFX");
    Bytes notWave = good;
    // Offset 8 is the type tag, after "RIFF" and the four size bytes.
    SetTag(notWave, 8, "AVI ");
    Bytes hugeRiff = good;
    // Byte 7 is the highest byte of the little-endian size, so 44 (0x2C) becomes 0x7F00002C.
    hugeRiff[7] = std::byte{0x7F};
    Bytes nanSample = Riff({Chunk("fmt ", Fmt(3, 1, 48000, 32)),
                            Chunk("data", FloatData({0.0f, std::numeric_limits<float>::quiet_NaN()}))});
    Bytes shortFmt = Riff({Chunk("fmt ", Bytes(12, std::byte{0})), Chunk("data", Int16Data({1}))});
    Bytes badBlock = Fmt(1, 2, 22050, 16);
    // Offset 12 is the low byte of the block size, after the tag, channels, rate and byte rate (2
    // + 2 + 4 + 4). Two 16-bit channels need 4, so 3 contradicts the other fields.
    badBlock[12] = std::byte{3};

    // `problem` is a part of the expected message, so the wording around it may change without
    // breaking the case.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "too short for a RIFF header"},
        {"truncated in the samples", truncated, "RIFF header claims"},
        {"wrong magic", wrongMagic, "not a RIFF file (starts with 'RIFX')"},
        {"not WAVE", notWave, "not a WAVE file"},
        {"huge RIFF size", hugeRiff, "RIFF header claims"},
        {"huge chunk size in a tiny file",
         Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({1, 2}), 0xFFFFFFF0u)}),
         "chunk 'data' claims 4294967280 bytes but only 4 remain"},
        {"huge fmt size", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16), 0x7FFFFFFFu)}), "chunk 'fmt ' claims"},
        {"24-bit", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 24)), Chunk("data", Bytes(3, std::byte{0}))}),
         "unsupported sample format (tag 1, 24 bits)"},
        {"compressed", Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4)), Chunk("data", Int16Data({1}))}),
         "unsupported sample format (tag 2"},
        {"three channels", Riff({Chunk("fmt ", Fmt(1, 3, 22050, 16)), Chunk("data", Int16Data({1, 2, 3}))}),
         "3 channels"},
        {"zero rate", Riff({Chunk("fmt ", Fmt(1, 1, 0, 16)), Chunk("data", Int16Data({1}))}),
         "sample rate 0 Hz"},
        {"block size", Riff({Chunk("fmt ", badBlock), Chunk("data", Int16Data({1, 2}))}), "block size 3"},
        {"short fmt", shortFmt, "fmt chunk is 12 bytes"},
        {"data first", Riff({Chunk("data", Int16Data({1})), Chunk("fmt ", Fmt(1, 1, 22050, 16))}),
         "data chunk comes before the fmt chunk"},
        {"no data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16))}), "no data chunk"},
        {"no fmt", Riff({Chunk("LIST", Bytes(4, std::byte{0}))}), "no fmt chunk"},
        {"two fmt", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("fmt ", Fmt(1, 1, 22050, 16))}),
         "more than one fmt chunk"},
        {"partial frame", Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Int16Data({1, 2, 3}))}),
         "not a whole number of 4-byte frames"},
        {"no samples", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {})}), "holds no samples"},
        {"not a number", nanSample, "sample 1 is not a finite number"},
    };
    // The trace puts the case's name on a failure, and EXPECT lets the remaining cases run after
    // one fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, &error));
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}

class ClipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // apart the tests within one process.
        static std::atomic<int> counter{0};
        m_folder = fs::temp_directory_path() /
                   ("velmora-audio-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_folder / "sounds");
        ClipLibrary::SetContentFolder(m_folder);
        // Several tests cause errors on purpose; `log` still records them. TearDown turns the
        // output back on because the setting outlives the fixture.
        io::SetLogToStderr(false);
    }
    void TearDown() override {
        io::SetLogToStderr(true);
        std::error_code ec;
        // With an error code given, a folder that cannot be removed does not make the tear-down
        // throw.
        fs::remove_all(m_folder, ec);
    }
    // The stream closes on return, so the whole file is there before a lookup reads it. SetUp
    // makes only the "sounds" folder, so a name in another folder needs that folder made first.
    void Write(const fs::path& name, const Bytes& bytes) {
        std::ofstream out(m_folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path m_folder;
    io::LogCapture log;
};

TEST_F(ClipLibraryTest, NamesResolveToBuiltInsOrWavFilesUnderTheContentFolderOnce) {
    Write("sounds/beep.wav", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({5, 6}))}));
    const ClipPtr beep = ClipLibrary::Get("sounds/beep.wav");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->Name(), "sounds/beep.wav");
    // Compares pointers: the second lookup must return the same object, not an equal copy.
    EXPECT_EQ(ClipLibrary::Get("sounds/beep.wav"), beep) << "read once, then shared";
    const ClipPtr click = ClipLibrary::Get("click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->Name(), "click");
    EXPECT_EQ(ClipLibrary::Get(""), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ClipLibraryTest, LowMemoryForgetsTheClipsNobodyHoldsAndTheyComeBackTheSame) {
    Write("sounds/beep.wav", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({5, 6}))}));
    Write("sounds/boop.wav",
          Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Int16Data({900, -7}))}));
    const ClipPtr beep = ClipLibrary::Get("sounds/beep.wav");
    const ClipPtr click = ClipLibrary::Get("click");
    ClipPtr boop = ClipLibrary::Get("sounds/boop.wav");
    ASSERT_TRUE(beep && click && boop);
    // A weak pointer watches the clip without holding it. Once `boop` is reset, only the library
    // can keep it alive, so expiry shows that the library let go.
    const std::weak_ptr<const AudioClip> old = boop;
    boop.reset();

    const size_t before = ClipLibrary::CachedCount();
    const size_t released = ClipLibrary::ReleaseUnheld();
    // At least one, not exactly one, because the library may also hold other clips that nobody
    // uses.
    EXPECT_GE(released, 1u);
    EXPECT_EQ(ClipLibrary::CachedCount(), before - released);
    EXPECT_TRUE(old.expired()) << "the library let go of the clip nobody held";
    EXPECT_EQ(ClipLibrary::Get("sounds/beep.wav"), beep) << "held clips stay the same object";
    EXPECT_EQ(ClipLibrary::Get("click"), click);

    const ClipPtr again = ClipLibrary::Get("sounds/boop.wav");
    ASSERT_TRUE(again);
    // The released clip is loaded again from its file; 900 and -7 differ from beep's samples, so a
    // mix-up of the two would show.
    ASSERT_EQ(again->FrameCount(), 2u);
    EXPECT_FLOAT_EQ(again->Sample(0, 0), 900.0f / 32768.0f);
    EXPECT_FLOAT_EQ(again->Sample(1, 0), -7.0f / 32768.0f);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ClipLibraryTest, BadNamesAndFilesAreLoggedOnceEach) {
    // Forty bytes are enough for a RIFF header, so this fails on its first tag and not for being
    // too short.
    Write("sounds/broken.wav", Bytes(40, std::byte{'x'}));
    for (const char* name :
         {"sounds/broken.wav", "sounds/missing.wav", "../outside.wav", "/etc/abs.wav", "beep"}) {
        SCOPED_TRACE(name);
        // Clearing here makes the count below apply to this name alone: two failed lookups must
        // leave one error.
        log.Clear();
        EXPECT_EQ(ClipLibrary::Get(name), nullptr);
        EXPECT_EQ(ClipLibrary::Get(name), nullptr);
        // ASSERT, because the next line reads the first log entry and needs it to exist.
        ASSERT_EQ(log.Count(io::LogLevel::Error), 1u);
        EXPECT_NE(log.Lines()[0].text.find(name), std::string::npos) << log.Lines()[0].text;
    }
    // Find hands the reason back through `error`, even for names that Get has already failed on.
    std::string error;
    EXPECT_EQ(ClipLibrary::Find("../outside.wav", &error), nullptr);
    EXPECT_NE(error.find("inside the content folder"), std::string::npos) << error;
    EXPECT_EQ(ClipLibrary::Find("sounds/broken.wav", &error), nullptr);
    EXPECT_NE(error.find("not a RIFF file"), std::string::npos) << error;
}

} // namespace
} // namespace engine::audio
