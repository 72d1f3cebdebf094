/*
 * Drives a Mixer by hand, without a device, and compares the samples it renders with values worked
 * out on paper. A test starts voices, renders some frames, changes something and renders again, so
 * the number of frames asked for is the only clock. Collect brings back what the mixer has to
 * tell: the voices that ran out and the positions of those still alive. Many checks first render
 * past a fade or a gain change, because levels move gradually once a voice has been heard.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace engine::audio {
namespace {

// The default rate equals that of the mixers here, so a clip plays sample for sample unless a test
// passes another rate or a pitch.
ClipPtr Mono(std::vector<float> samples, int rate = 48000) {
    return std::make_shared<const AudioClip>(AudioClip::FromFloat("mono", std::move(samples), 1, rate));
}

/// Renders `frames` stereo frames and returns them interleaved.
std::vector<float> Render(Mixer& mixer, std::size_t frames) {
    // The odd fill value exposes a Render that skips samples or adds to the buffer instead of
    // overwriting it.
    std::vector<float> out(2 * frames, 123.0f);
    mixer.Render(out.data(), frames);
    return out;
}

std::vector<VoiceId> Ended(Mixer& mixer) {
    MixerReport report;
    // Collecting hands over the ends gathered so far, so a second call without new ends returns an
    // empty list.
    mixer.Collect(report);
    return report.ended;
}

float PeakOf(const std::vector<float>& out) {
    float peak = 0.0f;
    for (const float v : out)
        peak = std::max(peak, std::abs(v));
    return peak;
}

void ExpectFrames(const std::vector<float>& out, const std::vector<float>& expected) {
    // Guards the indexing below; a failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6f) << "at sample " << i;
}

TEST(Mixer, AKnownClipAtHalfVolumeComesOutHalvedOnBothSidesThenEnds) {
    Mixer mixer(48000);
    const VoiceId voice = mixer.Start(Mono({0.2f, -0.4f, 0.6f, 1.0f}), {.volume = 0.5f});
    // Each sample is halved and copied to both sides, 0.2 to 0.1 and 0.1. The clip has four
    // frames, so the last two of the six must be silence.
    ExpectFrames(Render(mixer, 6),
                 {0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Ended(mixer), std::vector<VoiceId>{voice});
    ExpectFrames(Render(mixer, 2), {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Ended(mixer).empty()) << "an end is reported once";
}

TEST(Mixer, StereoSixteenBitClipsKeepTheirSides) {
    Mixer mixer(48000);
    const auto clip = std::make_shared<const AudioClip>(
        AudioClip::FromInt16("stereo", {16384, -8192, -16384, 0}, 2, 48000));
    // 16 bit samples are divided by 32768: the first frame, 16384 and -8192, becomes 0.5 left and
    // -0.25 right.
    mixer.Start(clip, {});
    ExpectFrames(Render(mixer, 2), {0.5f, -0.25f, -0.5f, 0.0f});
}

TEST(Mixer, ClipsAtAnotherRateAreResampledLinearly) {
    Mixer mixer(48000);
    const VoiceId voice = mixer.Start(Mono({0.0f, 0.8f, 0.4f}, 24000), {});
    // At half the output rate each output frame moves half a source frame: position 0.5 gives (0 +
    // 0.8) / 2 = 0.4. Past the last sample the clip blends towards zero, so position 2.5 gives 0.2
    // and position 3 is the end.
    ExpectFrames(Render(mixer, 7),
                 {0.0f, 0.0f, 0.4f, 0.4f, 0.8f, 0.8f, 0.6f, 0.6f, 0.4f, 0.4f, 0.2f, 0.2f, 0.0f, 0.0f});
    EXPECT_EQ(Ended(mixer), std::vector<VoiceId>{voice});

    Mixer fast(48000);
    fast.Start(Mono({0.0f, 0.1f, 0.2f, 0.3f, 0.4f}), {.pitch = 2.0f});
    // Double pitch moves two source frames per output frame, which picks samples 0, 2 and 4.
    ExpectFrames(Render(fast, 3), {0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f});
}

TEST(Mixer, LoopingVoicesFadeInThenWrapAndNeverEnd) {
    Mixer mixer(48000);
    mixer.Start(Mono({0.1f, 0.2f, 0.3f}), {.loop = true});
    const auto fade = static_cast<std::size_t>(Mixer::k_FadeSeconds * 48000);
    // Rounds up to a multiple of the three-frame clip that is longer than the fade, so the next
    // render begins on the clip's first sample at full level. A fade of 240 frames would give 3 *
    // 81 = 243.
    const std::vector<float> start = Render(mixer, 3 * (fade / 3 + 1));
    EXPECT_LT(start[0], 0.01f) << "a loop begins mid-waveform, so it fades in";
    const std::vector<float> out = Render(mixer, 7);
    ExpectFrames(out, {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f, 0.1f});
    EXPECT_TRUE(Ended(mixer).empty());
}

TEST(Mixer, VoicesAddUpAndTheLimiterHoldsTheSumUnderTheCeiling) {
    Mixer mixer(48000);
    mixer.Start(Mono({0.4f, 0.5f}), {});
    mixer.Start(Mono({0.3f, -0.3f}), {});
    ExpectFrames(Render(mixer, 2), {0.7f, 0.7f, 0.2f, 0.2f});

    Mixer loud(48000);
    loud.Start(Mono(std::vector<float>(4800, 0.9f)), {});
    loud.Start(Mono(std::vector<float>(4800, 0.8f)), {});
    const std::vector<float> out = Render(loud, 4800);
    // The raw sum is 0.9 + 0.8 = 1.7, so every frame needs limiting.
    EXPECT_LE(PeakOf(out), Mixer::k_Ceiling);
    EXPECT_NEAR(out[0], Mixer::k_Ceiling, 1e-6f) << "limited at once, not after the first sample";

    Mixer quiet(48000);
    quiet.SetMasterVolume(0.5f);
    quiet.Start(Mono({0.7f, 0.8f}), {});
    quiet.Start(Mono({0.7f, -0.3f}), {});
    // The raw sums 1.4 and 0.5 are halved to 0.7 and 0.25. The master volume was set before
    // anything was rendered, so it holds from the first frame without a fade.
    ExpectFrames(Render(quiet, 2), {0.7f, 0.7f, 0.25f, 0.25f});
}

TEST(Mixer, PauseFadesOutThenHoldsEveryPositionAndMuteKeepsItMoving) {
    Mixer mixer(48000);
    const auto fade = static_cast<std::size_t>(Mixer::k_FadeSeconds * 48000);
    mixer.Start(Mono(std::vector<float>(4 * fade, 0.25f)), {});
    mixer.Start(Mono(std::vector<float>(4 * fade, 0.5f)), {.mute = true});
    // One frame makes the voice audible, so that the pause has a level to fade from.
    Render(mixer, 1);
    mixer.SetPaused(true);
    // One frame more than the fade, so the last one must be exactly zero.
    const std::vector<float> fading = Render(mixer, fade + 1);
    EXPECT_GT(fading[0], 0.2f);
    EXPECT_EQ(fading.back(), 0.0f);
    MixerReport report;
    mixer.Collect(report);
    ASSERT_EQ(report.positions.size(), 2u);
    const double held = report.positions[0].seconds;
    EXPECT_EQ(PeakOf(Render(mixer, 2 * fade)), 0.0f);
    mixer.Collect(report);
    EXPECT_EQ(report.positions[0].seconds, held) << "nothing moves while paused";
    mixer.SetPaused(false);
    // Both clips are four fades long and have already moved on a little, so this is enough to
    // finish them.
    Render(mixer, 4 * fade);
    EXPECT_EQ(Ended(mixer).size(), 2u) << "the muted voice ends with the other";
}

/// The largest step between neighbouring samples of one side.
float LargestStep(const std::vector<float>& out) {
    float step = 0.0f;
    // Samples are interleaved, so the previous sample of the same side lies two places back.
    for (std::size_t i = 2; i < out.size(); ++i)
        step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

TEST(Mixer, PauseHoldMuteUnmuteAndStopNeverStepFasterThanTheFade) {
    // A steady level makes any cut show as one large step; a fade moves at most level / fade frames.
    constexpr float k_Level = 0.5f;
    // A linear fade over 240 frames, for example, would move 0.5 / 240, about 0.0021, per frame;
    // the extra 5 % is tolerance.
    const float bound = 1.05f * k_Level / static_cast<float>(Mixer::k_FadeSeconds * 48000);
    struct Case {
        const char* name;
        void (*act)(Mixer&, VoiceId);
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in the table.
    const Case cases[] = {
        {"pause", [](Mixer& m, VoiceId) { m.SetPaused(true); }},
        {"hold effects", [](Mixer& m, VoiceId) { m.SetEffectsPaused(true); }},
        {"sound off", [](Mixer& m, VoiceId) { m.SetMasterVolume(0.0f); }},
        {"mute", [](Mixer& m, VoiceId v) { m.Change(v, {.mute = true}); }},
        {"stop", [](Mixer& m, VoiceId v) { m.Stop(v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer(48000);
        const VoiceId voice = mixer.Start(Mono(std::vector<float>(48000, k_Level)), {});
        Render(mixer, 100);
        c.act(mixer, voice);
        std::vector<float> out = Render(mixer, 1000);
        EXPECT_LE(LargestStep(out), bound) << "going silent";
        EXPECT_EQ(out.back(), 0.0f);
        // And back: the same fade the other way.
        mixer.SetPaused(false);
        mixer.SetEffectsPaused(false);
        mixer.SetMasterVolume(1.0f);
        // Empty parameters put the defaults back, which lifts the mute. Every case runs all four
        // calls; only the stopped voice has nothing that brings it back.
        mixer.Change(voice, {});
        out = Render(mixer, 2000);
        // LargestStep sees only neighbours inside the buffer, so a silent frame in front makes a
        // jump from silence to the first sample count too.
        out.insert(out.begin(), {0.0f, 0.0f});
        EXPECT_LE(LargestStep(out), bound) << "coming back";
    }
}

TEST(Mixer, AVoiceStoppedBeforeItIsHeardLetsNothingThrough) {
    Mixer mixer(48000);
    const VoiceId voice = mixer.Start(Mono(std::vector<float>(4800, 0.5f)), {.loop = true, .music = true});
    // No frame was rendered since the start, so there is no level to fade from and the voice
    // vanishes without a position or an end.
    mixer.Stop(voice);
    EXPECT_EQ(PeakOf(Render(mixer, 512)), 0.0f);
    MixerReport report;
    mixer.Collect(report);
    EXPECT_TRUE(report.positions.empty());
    EXPECT_TRUE(report.ended.empty());

    Mixer off(48000);
    off.SetMasterVolume(0.0f);
    off.Start(Mono(std::vector<float>(4800, 0.5f)), {});
    EXPECT_EQ(PeakOf(Render(off, 512)), 0.0f) << "a start with the sound off is silent from its first sample";
}

TEST(Mixer, MusicIsDuckedUnderLoudEffectsAndWhenAskedAndComesBackAfter) {
    Mixer mixer(48000);
    mixer.Start(Mono(std::vector<float>(48000, 0.3f)), {.loop = true, .music = true});
    // Lets the fade-in of the loop pass before its level is measured.
    Render(mixer, 4800);
    EXPECT_NEAR(Render(mixer, 1).back(), 0.3f, 1e-4f);

    const VoiceId effect = mixer.Start(Mono(std::vector<float>(48000, 0.5f)), {});
    Render(mixer, 9600);
    // After 0.2 s the duck has settled: the effect stays at 0.5 and only the music is scaled by
    // k_DuckedMusic.
    EXPECT_NEAR(Render(mixer, 1).back(), 0.5f + 0.3f * Mixer::k_DuckedMusic, 0.01f);
    mixer.Stop(effect);
    // The gain recovers more slowly than it drops, so three seconds are allowed here.
    Render(mixer, 48000 * 3);
    EXPECT_NEAR(Render(mixer, 1).back(), 0.3f, 0.005f) << "back to full once the effect is over";

    const VoiceId quiet = mixer.Start(Mono(std::vector<float>(48000, 0.05f)), {});
    Render(mixer, 9600);
    // The full sum, 0.05 + 0.3 = 0.35, shows that ducking depends on the effect's level, not on
    // its mere presence.
    EXPECT_NEAR(Render(mixer, 1).back(), 0.35f, 0.005f) << "quiet effects leave the music alone";
    mixer.Stop(quiet);

    mixer.SetMusicDucked(true);
    Render(mixer, 9600);
    EXPECT_NEAR(Render(mixer, 1).back(), 0.3f * Mixer::k_DuckedMusic, 0.005f);
    EXPECT_NEAR(mixer.MusicDuckGain(), Mixer::k_DuckedMusic, 0.01f);
}

TEST(Mixer, PannedVoicesLeanToTheirSide) {
    Mixer mixer(48000);
    mixer.Start(Mono(std::vector<float>(10, 0.4f)), {.pan = -0.5f});
    std::vector<float> out = Render(mixer, 1);
    // Panning lowers the far side only: at -0.5 the left keeps 0.4 and the right gets 0.4 * 0.5 =
    // 0.2.
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    EXPECT_NEAR(out[1], 0.2f, 1e-6f);
    Mixer right(48000);
    right.Start(Mono(std::vector<float>(10, 0.4f)), {.pan = 1.0f});
    out = Render(right, 1);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.4f, 1e-6f);
}

TEST(Mixer, StopFadesOutInsteadOfCuttingAndIsNotReportedAsAnEnd) {
    Mixer mixer(48000);
    const VoiceId voice = mixer.Start(Mono(std::vector<float>(4800, 0.5f)), {});
    Render(mixer, 10);
    mixer.Stop(voice);
    const std::vector<float> out = Render(mixer, 400);
    const auto fade = static_cast<std::size_t>(Mixer::k_FadeSeconds * 48000);
    EXPECT_GT(out[0], 0.45f);
    for (std::size_t i = 1; i < 400; ++i)
        EXPECT_LE(out[2 * i], out[2 * i - 2]) << "falls steadily at frame " << i;
    // Two frames beyond the nominal length leave room for rounding in the fade.
    EXPECT_FLOAT_EQ(out[2 * (fade + 2)], 0.0f);
    MixerReport report;
    mixer.Collect(report);
    EXPECT_TRUE(report.ended.empty());
    EXPECT_TRUE(report.positions.empty());
}

TEST(Mixer, WithoutAnOutputPositionsAdvanceAsIfRendered) {
    Mixer mixer(48000);
    const VoiceId looping = mixer.Start(Mono(std::vector<float>(48000, 0.1f)), {.loop = true});
    const VoiceId once = mixer.Start(Mono(std::vector<float>(24000, 0.1f)), {});
    // A null buffer still moves time: 36000 frames are 0.75 s, past the 0.5 s clip and into the 1
    // s loop.
    mixer.Render(nullptr, 36000);
    MixerReport report;
    mixer.Collect(report);
    EXPECT_EQ(report.ended, std::vector<VoiceId>{once});
    ASSERT_EQ(report.positions.size(), 1u);
    EXPECT_EQ(report.positions[0].id, looping);
    EXPECT_DOUBLE_EQ(report.positions[0].seconds, 0.75);
    mixer.Render(nullptr, 24000);
    mixer.Collect(report);
    // 36000 + 24000 frames less one turn of 48000 leaves 12000, which is 0.25 s. The report is
    // reused, so Collect has to replace the old positions.
    EXPECT_DOUBLE_EQ(report.positions[0].seconds, 0.25) << "wrapped around";
}

TEST(Mixer, AClipPlayedBeforeItsSamplesArriveKeepsTimeInSilenceThenFadesInWhereItHasGot) {
    auto samples = std::make_shared<DeferredSamples>(1, 48000, 4800);
    // The clip shares `samples` with the test, so it knows its length at once, 4800 / 48000 = 0.1
    // s, and sees the data when Supply is called.
    const auto clip = std::make_shared<const AudioClip>(AudioClip::Deferred("late", samples));
    EXPECT_FALSE(clip->Ready());
    EXPECT_EQ(clip->Length(), 0.1);
    EXPECT_EQ(clip->Sample(10, 0), 0.0f);
    Mixer mixer(48000);
    const VoiceId voice = mixer.Start(clip, {});
    const std::vector<float> early = Render(mixer, 1000);
    EXPECT_EQ(PeakOf(early), 0.0f);
    MixerReport report;
    mixer.Collect(report);
    ASSERT_EQ(report.positions.size(), 1u);
    EXPECT_DOUBLE_EQ(report.positions[0].seconds, 1000.0 / 48000) << "time went on in silence";

    samples->Supply(Mono(std::vector<float>(4800, 0.5f)));
    EXPECT_TRUE(clip->Ready());
    EXPECT_EQ(clip->Sample(10, 0), 0.5f);
    const std::vector<float> late = Render(mixer, 3000);
    EXPECT_LT(late[0], 0.05f) << "fades in instead of clicking";
    EXPECT_NEAR(late[2 * 999], 0.5f, 1e-6f);
    EXPECT_TRUE(Ended(mixer).empty());
    // 1000 + 3000 + 800 frames make up the 4800 of the clip; the silent ones count as played.
    Render(mixer, 800);
    EXPECT_EQ(Ended(mixer), std::vector<VoiceId>{voice}) << "ends when it would have had it been heard";
}

TEST(Mixer, VoicesBeyondTheLimitEndAtOnce) {
    Mixer mixer(48000);
    const ClipPtr clip = Mono(std::vector<float>(100, 0.001f));
    std::vector<VoiceId> voices;
    for (std::size_t i = 0; i < Mixer::k_MaxVoices + 2; ++i)
        voices.push_back(mixer.Start(clip, {.loop = true}));
    Render(mixer, 1);
    EXPECT_EQ(Ended(mixer),
              (std::vector<VoiceId>{voices[Mixer::k_MaxVoices], voices[Mixer::k_MaxVoices + 1]}));
}

} // namespace
} // namespace engine::audio

namespace engine::audio {
namespace {

TEST(Mixer, GroupVolumesScaleMusicAndEffectsApartAndPausedEffectsHoldWhileMusicPlays) {
    Mixer mixer(48000);
    mixer.Start(Mono(std::vector<float>(48000, 0.4f)), {.loop = true, .music = true});
    const VoiceId effect = mixer.Start(Mono(std::vector<float>(48000, 0.2f)), {});
    mixer.SetGroupVolumes(0.5f, 0.25f);
    auto out = Render(mixer, 4000);
    EXPECT_NEAR(out.back(), 0.4f * 0.5f + 0.2f * 0.25f, 1e-5f);

    mixer.SetEffectsPaused(true);
    out = Render(mixer, 4000);
    EXPECT_NEAR(out.back(), 0.4f * 0.5f, 1e-5f);
    MixerReport report;
    mixer.Collect(report);
    const auto held = std::find_if(report.positions.begin(), report.positions.end(),
                                   [&](const MixerReport::Position& p) { return p.id == effect; });
    ASSERT_NE(held, report.positions.end());
    // Copied because `held` points into report.positions, which the next Collect refills.
    const double before = held->seconds;
    Render(mixer, 4000);
    mixer.Collect(report);
    for (const auto& p : report.positions)
        if (p.id == effect)
            EXPECT_EQ(p.seconds, before) << "a paused effect does not move on";
}

} // namespace
} // namespace engine::audio
