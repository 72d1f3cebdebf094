/*
 * Runs AudioSystem against the driver named through AudioDriverEnv and checks which driver it ends
 * up with, what it logs and that a clip is really consumed. The tests build the env before the
 * system, so the name is in place while the device opens and is withdrawn only after the system is
 * gone. Playback takes real time, so a test plays a short beep and keeps updating until its voice
 * has ended.
 */
#include "AudioDriverEnv.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/io/Log.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace engine::audio {
namespace {

using test::AudioDriverEnv;

/// Updates until `voice` has ended, sleeping between updates: the device consumes samples in real
/// time. The bound is only there so a broken callback fails instead of hanging.
bool PlaysToTheEnd(AudioSystem& audio, VoiceId voice) {
    for (int i = 0; i < 1000 && audio.IsActive(voice); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The device starts with the first update, so waiting without this call would not get the
        // clip consumed.
        audio.Update(0.01f);
    }
    return !audio.IsActive(voice);
}

ClipPtr Beep() {
    // 2400 frames at 48000 Hz last 50 ms, far below the ten seconds or more that PlaysToTheEnd
    // allows.
    return std::make_shared<const AudioClip>(
        AudioClip::FromFloat("beep", std::vector<float>(2400, 0.1f), 1, 48000));
}

TEST(AudioDevice, TheDummyDriverOpensARealDeviceWhoseCallbackMixes) {
    io::SetLogToStderr(false);
    io::LogCapture log;
    AudioDriverEnv env("dummy");
    AudioSystem audio(AudioSystem::Mode::Device);
    EXPECT_EQ(audio.GetMode(), AudioSystem::Mode::Device);
    EXPECT_EQ(audio.DriverName(), "dummy");
    EXPECT_GT(audio.OutputRate(), 0);
    // The message is evaluated only when the check fails, and then there is a first line to show.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    const VoiceId voice = audio.Play(Beep(), {});
    EXPECT_TRUE(PlaysToTheEnd(audio, voice)) << "the device callback never consumed the clip";
    io::SetLogToStderr(true);
}

TEST(AudioDevice, TheDeviceStartsWithTheFirstUpdateSoWhatTheFirstFrameSetsHoldsFromTheFirstSample) {
    AudioDriverEnv env("dummy");
    AudioSystem audio(AudioSystem::Mode::Device);
    const VoiceId voice = audio.Play(Beep(), {});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    MixerReport report;
    audio.GetMixer().Collect(report);
    EXPECT_TRUE(report.positions.empty()) << "nothing was mixed before the first update";
    EXPECT_TRUE(PlaysToTheEnd(audio, voice));
}

TEST(AudioDevice, WhenNoDeviceOpensTheDummyDriverIsUsedInstead) {
    io::SetLogToStderr(false);
    io::LogCapture log;
    AudioDriverEnv env("velmora-no-such-driver");
    AudioSystem audio(AudioSystem::Mode::Device);
    EXPECT_EQ(audio.GetMode(), AudioSystem::Mode::Device);
    EXPECT_EQ(audio.DriverName(), "dummy");
    // Ends the test here unless exactly one line was logged, because the next check indexes it.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("using the dummy driver"), std::string::npos) << log.Lines()[0].text;
    EXPECT_TRUE(PlaysToTheEnd(audio, audio.Play(Beep(), {})));
    io::SetLogToStderr(true);
}

TEST(AudioDevice, SilentSystemsOpenNoDevice) {
    AudioDriverEnv env("dummy");
    AudioSystem audio(AudioSystem::Mode::Silent);
    EXPECT_EQ(audio.GetMode(), AudioSystem::Mode::Silent);
    EXPECT_TRUE(audio.DriverName().empty());
    EXPECT_EQ(audio.OutputRate(), AudioSystem::k_OutputRate);
}

} // namespace
} // namespace engine::audio
