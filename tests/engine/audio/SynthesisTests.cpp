/*
 * Checks the building blocks of synthesis first and then the finished sounds made for the game.
 * Signals are judged by measurable traits: cycles counted at zero crossings, peaks, exact sums and
 * the step between neighbouring samples. Sounds are looked up by name and held to a table of
 * lengths and channels, with different rules for the ends of one-shots and loops. The music loop
 * gets a closer look at its seam and its bars.
 */
#include "engine/audio/Sounds.h"
#include "engine/audio/Synthesis.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace engine::audio {
namespace {

using namespace synth;

/// Sign changes from below to at-or-above zero: one per cycle of a clean tone.
int RisingCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int count = 0;
    // Starts one past `from` because each step looks back one sample. A tone that begins exactly
    // at zero does not count that first rise, hence the tolerance of the callers.
    for (std::size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            ++count;
    return count;
}

float PeakOf(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float peak = 0.0f;
    // The default `to` is clamped to the signal's size, so callers may also pass a range that runs
    // past the end.
    for (std::size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::abs(s[i]));
    return peak;
}

std::vector<float> Channel(const AudioClip& clip, int channel) {
    std::vector<float> out(clip.FrameCount());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = clip.Sample(i, channel);
    return out;
}

TEST(Synthesis, OscillatorsHaveTheirLengthPitchAndLevel) {
    for (const Wave wave : {Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle}) {
        SCOPED_TRACE(static_cast<int>(wave));
        Tone tone;
        tone.wave = wave;
        tone.startHz = 1000.0f;
        tone.seconds = 0.5f;
        tone.amplitude = 0.8f;
        const Signal s = Oscillator(tone);
        ASSERT_EQ(s.samples.size(), 24000u);
        // 1000 Hz for 0.5 s is 500 cycles; the tolerance covers those cut off at either end.
        EXPECT_NEAR(RisingCrossings(s.samples, 0, s.samples.size()), 500, 2);
        EXPECT_LE(PeakOf(s.samples), 0.8f + 1e-6f);
        EXPECT_GT(PeakOf(s.samples), 0.7f);
        if (wave == Wave::Sine) {
            // A cycle is 48 samples long and shares no factor with 37, so the stride visits every
            // phase instead of the same few points.
            for (std::size_t i = 0; i < s.samples.size(); i += 37) {
                const double t = static_cast<double>(i) / 48000.0;
                ASSERT_NEAR(s.samples[i], 0.8 * std::sin(2.0 * std::numbers::pi * 1000.0 * t), 1e-5) << i;
            }
        }
    }
    Tone noise;
    noise.wave = Wave::Noise;
    noise.seconds = 0.1f;
    const Signal a = Oscillator(noise);
    EXPECT_EQ(Oscillator(noise).samples, a.samples) << "same seed, same noise";
    noise.seed = 2;
    EXPECT_NE(Oscillator(noise).samples, a.samples);
    EXPECT_LE(PeakOf(a.samples), 1.0f);
}

TEST(Synthesis, SweepsMoveThePitchFromStartToEnd) {
    Tone tone;
    tone.startHz = 200.0f;
    tone.endHz = 800.0f;
    tone.seconds = 1.0f;
    const Signal s = Oscillator(tone);
    // Over the first and last tenth the frequency is close to 200 and 800 Hz (exponential: 200 to ~230
    // and ~700 to 800).
    EXPECT_NEAR(RisingCrossings(s.samples, 0, 4800), 21, 2);
    // With pitch 200 * 4^t the cycles between two times are 200 * (4^t2 - 4^t1) / ln 4. That gives
    // about 21 for the first tenth of a second and about 75 for the last.
    EXPECT_NEAR(RisingCrossings(s.samples, 43200, 48000), 75, 3);
}

TEST(Synthesis, EnvelopeRisesToItsPeakAndEndsSilent) {
    Signal s = Silence(0.5);
    std::fill(s.samples.begin(), s.samples.end(), 1.0f);
    // On a constant 1 the result is the envelope itself. The attack ends at frame 4800 and the
    // decay at 9600, the release begins at 19200, so frame 12000 lies in the sustain.
    ApplyEnvelope(s, {0.1f, 0.1f, 0.5f, 0.1f});
    EXPECT_FLOAT_EQ(s.samples.front(), 0.0f);
    EXPECT_NEAR(s.samples[4800], 1.0f, 1e-3f) << "peak at the end of the attack";
    EXPECT_NEAR(s.samples[12000], 0.5f, 1e-3f) << "sustain level";
    EXPECT_LT(s.samples.back(), 1e-3f);

    Signal brief = Silence(0.01);
    std::fill(brief.samples.begin(), brief.samples.end(), 1.0f);
    // The attack, decay and release add up to 0.3 s but the note has only 0.01 s, so unshrunk
    // segments would cut it off in the middle of the attack.
    ApplyEnvelope(brief, {0.1f, 0.1f, 0.5f, 0.1f});
    EXPECT_FLOAT_EQ(brief.samples.front(), 0.0f) << "segments shrink to fit a short note";
    EXPECT_LT(brief.samples.back(), 0.01f);
}

TEST(Synthesis, LowPassKeepsLowTonesAndRemovesHighOnes) {
    Tone low;
    low.startHz = 100.0f;
    low.seconds = 0.2f;
    Tone high = low;
    high.startHz = 8000.0f;
    Signal lowOut = Oscillator(low);
    Signal highOut = Oscillator(high);
    LowPass(lowOut, 500.0f);
    LowPass(highOut, 500.0f);
    // The first 4800 samples, 0.1 s, are skipped because the filter needs time to settle after the
    // tone's sudden start.
    EXPECT_GT(PeakOf(lowOut.samples, 4800), 0.9f);
    EXPECT_LT(PeakOf(highOut.samples, 4800), 0.01f);
}

TEST(Synthesis, MixingAndJoiningLineSignalsUp) {
    Signal a = Silence(0.0);
    a.samples = {1.0f, 1.0f};
    Signal b = Silence(0.0);
    b.samples = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(Concat({&a, &b}).samples, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f, 0.5f}));
    // The shorter signal counts as silence after its end: 1 + 0.5 twice, then 0.5 alone.
    EXPECT_EQ(Mix({&a, &b}).samples, (std::vector<float>{1.5f, 1.5f, 0.5f}));

    Signal loop = Silence(4.0 / k_DefaultRate);
    // `b` enters at frame 2 with gain 2, so its samples become 1.0. Two fit into frames 2 and 3,
    // and the third wraps to frame 0.
    MixInto(loop, b, 2.0 / k_DefaultRate, 2.0f, true);
    EXPECT_EQ(loop.samples, (std::vector<float>{1.0f, 0.0f, 1.0f, 1.0f})) << "the tail wraps to the start";
    Signal grow = Silence(1.0 / k_DefaultRate);
    // Without wrapping the target grows instead: from one frame to 2 + 3 = 5, with silence in the
    // gap at frame 1.
    MixInto(grow, b, 2.0 / k_DefaultRate);
    EXPECT_EQ(grow.samples, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, 0.5f}));
}

TEST(Sounds, EveryBuiltInSoundIsAudibleBoundedAndAsLongAsPromised) {
    struct Case {
        std::string_view name;
        int channels;
        double minSeconds;
        double maxSeconds;
    };
    const std::vector<Case> cases = {
        {"click", 1, 0.03, 0.1},     {"whoosh", 2, 0.4, 0.7},   {"win", 1, 1.0, 2.0},
        {"fail", 1, 1.0, 2.0},       {"music", 2, 8.0, 40.0},   {"wing", 1, 0.2, 0.5},
        {"takeoff", 1, 0.5, 1.2},    {"land", 1, 0.2, 0.8},     {"step_grass", 1, 0.05, 0.2},
        {"step_wood", 1, 0.05, 0.2}, {"jump", 1, 0.15, 0.5},    {"ring", 1, 0.4, 1.2},
        {"dash", 1, 0.3, 0.8},       {"throw", 1, 0.15, 0.5},   {"splash", 1, 0.3, 1.0},
        {"eat", 1, 0.2, 0.6},        {"fireball", 1, 0.3, 1.0}, {"fireloop", 1, 1.0, 3.0},
        {"explosion", 1, 0.8, 2.0},  {"break", 1, 0.3, 1.0},    {"tap", 1, 0.05, 0.2},
        {"crack", 1, 0.1, 0.5},      {"hatch", 1, 0.8, 2.0},    {"type", 1, 0.01, 0.06},
        {"next", 1, 0.08, 0.3},      {"tick", 1, 0.08, 0.3},    {"sea", 2, 6.0, 12.0},
        {"wind", 2, 6.0, 12.0},      {"village", 2, 6.0, 12.0},
    };
    // Loops are heard end to start, so they are held to a smooth seam instead of silent ends.
    const auto looped = [](std::string_view name) {
        return name == "music" || name == "fireloop" || name == "sea" || name == "wind" || name == "village";
    };
    // The names in the table are distinct, so a sound added to Names() without a row here fails at
    // this point.
    ASSERT_EQ(Sounds::Names().size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const std::optional<AudioClip> clip = Sounds::ByName(c.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Name(), c.name);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->SampleRate(), k_DefaultRate);
        EXPECT_GE(clip->Length(), c.minSeconds);
        EXPECT_LE(clip->Length(), c.maxSeconds);
        // Audible, and with headroom: the mixer adds sounds together.
        EXPECT_GT(clip->Peak(), 0.2f);
        EXPECT_LT(clip->Peak(), 0.95f);
        // Runs that hear nothing wait exactly as long on a silent stand-in.
        const std::optional<AudioClip> standIn = Sounds::SilentStandIn(c.name);
        ASSERT_TRUE(standIn);
        EXPECT_EQ(standIn->Name(), c.name);
        EXPECT_EQ(standIn->Channels(), clip->Channels());
        EXPECT_EQ(standIn->SampleRate(), clip->SampleRate());
        // Equal frame counts at equal rates are what make the waits the same; comparing lengths in
        // seconds could hide a rounding difference.
        EXPECT_EQ(standIn->FrameCount(), clip->FrameCount());
        EXPECT_EQ(standIn->Peak(), 0.0f);
        for (int ch = 0; ch < clip->Channels(); ++ch) {
            const std::vector<float> s = Channel(*clip, ch);
            // A NaN compares false with everything, so std::max in the step scan below would pass
            // over it unnoticed.
            EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
            if (!looped(c.name)) {
                EXPECT_LT(std::abs(s.front()), 0.02f) << "starts without a click";
                EXPECT_LT(std::abs(s.back()), 0.02f) << "ends without a click";
            } else {
                float step = 0.0f;
                for (std::size_t i = 1; i < s.size(); ++i)
                    step = std::max(step, std::abs(s[i] - s[i - 1]));
                // When the loop repeats, the last sample is followed by the first, so that jump
                // may not exceed the largest step inside the sound.
                EXPECT_LE(std::abs(s.front() - s.back()), step) << "the seam is no rougher than the rest";
            }
            // No offset pushes the speaker off centre (a 30 % square once left the jingle at -0.038).
            double sum = 0.0;
            // Summed in double, since a long loop adds up hundreds of thousands of small values
            // whose positive and negative parts nearly cancel.
            for (const float v : s)
                sum += v;
            EXPECT_LT(std::abs(sum / static_cast<double>(s.size())), 1e-3) << "DC on channel " << ch;
        }
    }
    // Names are matched with their case, and an unknown one gives an empty optional.
    EXPECT_FALSE(Sounds::ByName("Click"));
    EXPECT_FALSE(Sounds::SilentStandIn("Click"));
}

TEST(Sounds, MusicLoopIsWholeBarsAndItsSeamIsAsSmoothAsItsSurroundings) {
    const AudioClip music = Sounds::MusicLoop();
    // Four beats of 60 / BPM seconds each: at 120 BPM, for example, a bar would last 2 s.
    const double bar = 4.0 * 60.0 / Sounds::k_MusicBpm;
    // The whole length is rounded once; rounding each bar by itself could add up to several frames
    // over the loop.
    EXPECT_EQ(music.FrameCount(),
              static_cast<std::size_t>(std::llround(Sounds::k_MusicBars * bar * k_DefaultRate)));
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        const std::vector<float> s = Channel(music, ch);
        const std::size_t n = s.size();
        // The largest step between neighbouring samples within 40 ms on either side of the seam.
        constexpr std::size_t k_Window = 1920;
        float largest = 0.0f;
        // Walks inwards from both ends at once. The step across the seam itself is left out, as it
        // is what gets compared with the result.
        for (std::size_t i = 1; i < k_Window; ++i) {
            largest = std::max(largest, std::abs(s[i] - s[i - 1]));
            largest = std::max(largest, std::abs(s[n - i] - s[n - i - 1]));
        }
        EXPECT_GT(PeakOf(s, 0, k_Window), 0.01f) << "the music is already sounding at the seam";
        EXPECT_LE(std::abs(s.front() - s.back()), largest);
    }
    // Every bar holds sound: no part of the loop drops out.
    for (int b = 0; b < Sounds::k_MusicBars; ++b) {
        const auto from = static_cast<std::size_t>(b * bar * k_DefaultRate);
        EXPECT_GT(PeakOf(Channel(music, 0), from, from + static_cast<std::size_t>(bar * k_DefaultRate)), 0.1f)
            << b;
    }
}

} // namespace
} // namespace engine::audio
