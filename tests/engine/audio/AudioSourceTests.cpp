/*
 * Checks what an AudioSource reports while it plays, pauses, loops, stops, or is placed in space,
 * using an audio system in silent mode. Time moves only when a test calls Advance, which feeds the
 * system fixed 60 Hz frames, so clip lengths and positions can be worked out beforehand. Sources
 * find the system through AudioSystem::Current rather than being handed it, and the last part of
 * the tests includes the case where there is none. Pause and master volume are shared by all
 * systems, so the fixture puts them back after each test.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace engine::audio {
namespace {

constexpr float k_Frame = 1.0f / 60.0f;

// A constant mono signal at 48000 samples a second, so the length follows from the count: 0.5 s is
// 24000 samples.
ClipPtr Tone(double seconds) {
    return std::make_shared<const AudioClip>(AudioClip::FromFloat(
        "tone", std::vector<float>(static_cast<std::size_t>(seconds * 48000), 0.25f), 1, 48000));
}

/// A silent audio system and a world, stepped in 60 Hz frames of unscaled time.
class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        io::SetLogToStderr(false);
        RegisterEngineTypes();
        RegisterAudioTypes();
    }
    void TearDown() override {
        // The pause flag and the master volume are static and outlive the fixture's system; left
        // as a test set them, they would carry over into the next one.
        AudioSystem::SetPaused(false);
        AudioSystem::SetMasterVolume(1.0f);
        io::SetLogToStderr(true);
    }
    void Advance(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product that lands just under a whole
        // number does not lose one: 0.45 s is 27 frames.
        for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n; ++i)
            audio.Update(k_Frame);
    }
    AudioSource& MakeSource(ClipPtr clip = nullptr) {
        GameObject& go = world.CreateGameObject("Speaker");
        auto* source = go.AddComponent<AudioSource>();
        // Play on awake is turned off before the clip is set, so a source from here stays silent
        // until a test plays it.
        source->SetPlayOnAwake(false);
        source->SetClip(std::move(clip));
        return *source;
    }

    // Members are destroyed in reverse order, so the world and its sources go while the audio
    // system still exists.
    AudioSystem audio{AudioSystem::Mode::Silent};
    World world;
    io::LogCapture log;
};

TEST_F(SilentAudio, APlayedClipReportsPlayingForItsLengthOfUnscaledTime) {
    AudioSource& source = MakeSource(Tone(1.0));
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_TRUE(source.IsPlaying()) << "playing at once, before any update";
    Advance(0.5);
    EXPECT_NEAR(source.Time(), 0.5, 1e-3);
    // 0.95 s in, the 1 s clip is still playing; the 0.1 s after it passes the end, which frees the
    // voice and returns the time to 0.
    Advance(0.45);
    EXPECT_TRUE(source.IsPlaying());
    Advance(0.1);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(audio.ActiveVoices(), 0u);
    EXPECT_EQ(source.Time(), 0.0);
}

TEST_F(SilentAudio, PitchChangesHowLongAClipLasts) {
    AudioSource& source = MakeSource(Tone(1.0));
    // At double pitch the 1 s clip lasts 0.5 s, so it is still heard at 0.45 s and over by 0.55 s.
    source.SetPitch(2.0f);
    source.Play();
    Advance(0.45);
    EXPECT_TRUE(source.IsPlaying());
    Advance(0.1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SilentAudio, OneShotsOverlapEachOtherAndTheMainClip) {
    AudioSource& source = MakeSource(Tone(2.0));
    source.Play();
    source.PlayOneShot(Tone(0.5));
    Advance(0.1);
    source.PlayOneShot(Tone(0.5), 0.5f);
    EXPECT_EQ(source.OneShotCount(), 2) << "a second click does not cut the first";
    // One voice for the main clip and one for each of the two overlapping one-shots.
    EXPECT_EQ(audio.ActiveVoices(), 3u);
    // The first one-shot is now 0.55 s old and has ended, while the second is 0.45 s old and ends
    // in the next 0.1 s.
    Advance(0.45);
    EXPECT_EQ(source.OneShotCount(), 1);
    Advance(0.1);
    EXPECT_EQ(source.OneShotCount(), 0);
    EXPECT_TRUE(source.IsPlaying()) << "the main clip goes on";

    // Playing again restarts the main clip only.
    source.PlayOneShot(Tone(0.5));
    source.Play();
    EXPECT_EQ(source.OneShotCount(), 1);
    EXPECT_EQ(source.Time(), 0.0);
}

TEST_F(SilentAudio, AOneShotAloneCountsAsPlaying) {
    // There is no main clip here, so whatever IsPlaying reports comes from the one-shot.
    AudioSource& source = MakeSource();
    source.PlayOneShot("click", 1.0f);
    EXPECT_TRUE(source.IsPlaying());
    Advance(0.2);
    EXPECT_FALSE(source.IsPlaying());
    source.PlayOneShot("no-such-sound", 1.0f);
    source.PlayOneShot("no-such-sound", 1.0f);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(log.Count(io::LogLevel::Error), 1u) << "an unknown clip is reported once";
}

TEST_F(SilentAudio, LoopingClipsPlayOnAndWrapTheirTime) {
    AudioSource& source = MakeSource(Tone(0.5));
    source.SetLoop(true);
    source.Play();
    Advance(2.3);
    EXPECT_TRUE(source.IsPlaying());
    // Four full passes of 0.5 s take 2.0 of the 2.3 s, which leaves 0.3 s into the fifth.
    EXPECT_NEAR(source.Time(), 0.3, 1e-3);
    source.SetLoop(false);
    // 0.2 s of the current pass remain, so 0.25 s runs past the end.
    Advance(0.25);
    EXPECT_FALSE(source.IsPlaying()) << "turning the loop off lets the clip finish";
}

TEST_F(SilentAudio, ChangingTheClipStopsTheOldOneAndPlayStartsTheNewOneFromItsStart) {
    AudioSource& source = MakeSource(Tone(1.0));
    source.Play();
    Advance(0.5);
    // Setting another clip stops playback without starting the new one; that takes the Play below.
    source.SetClip(ClipLibrary::Get("fail"));
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_EQ(source.ClipName(), "fail");
    // One voice means the old clip's voice was given up and not left running beside the new one.
    EXPECT_EQ(audio.ActiveVoices(), 1u);
    Advance(0.2);
    EXPECT_NEAR(source.Time(), 0.2, 1e-3);
}

TEST_F(SilentAudio, DisablingDeactivatingOrDestroyingStopsEverything) {
    AudioSource& source = MakeSource(Tone(5.0));
    source.SetPlayOnAwake(true);
    source.Play();
    source.PlayOneShot(Tone(5.0));
    // Both 5 s clips have almost all their length left, so only the disabling can account for the
    // voices dropping to 0.
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(audio.ActiveVoices(), 0u);
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "a disabled source does not play";

    source.SetEnabled(true);
    EXPECT_TRUE(source.IsPlaying()) << "play on awake plays again when enabled";
    EXPECT_EQ(source.Time(), 0.0);

    source.GetGameObject().SetActive(false);
    EXPECT_EQ(audio.ActiveVoices(), 0u);
    source.GetGameObject().SetActive(true);
    // Only the main clip comes back, through play on awake; the one-shot stopped earlier is not
    // resumed.
    EXPECT_EQ(audio.ActiveVoices(), 1u);

    // The source was playing until now, so destroying its object has to release the voice as well.
    world.DestroyImmediate(source.GetGameObject());
    EXPECT_EQ(audio.ActiveVoices(), 0u);
}

TEST_F(SilentAudio, PausingHoldsTheSourceOrEverySource) {
    AudioSource& source = MakeSource(Tone(1.0));
    source.Play();
    Advance(0.3);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    Advance(2.0);
    // The position holds while paused, and UnPause goes on from it instead of starting over.
    EXPECT_NEAR(source.Time(), 0.3, 1e-3);
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());

    // The static pause holds every source without touching their own pause state, though Update is
    // still being called.
    AudioSystem::SetPaused(true);
    Advance(2.0);
    EXPECT_NEAR(source.Time(), 0.3, 1e-3);
    AudioSystem::SetPaused(false);
    // From 0.3 s this reaches 0.95 s, just short of the end, and the next 0.1 s passes it. Had the
    // 2 s pauses counted, the clip would be long over.
    Advance(0.65);
    EXPECT_TRUE(source.IsPlaying());
    Advance(0.1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SilentAudio, TheMasterVolumeIsClampedAndOutlivesTheSystem) {
    AudioSystem::SetMasterVolume(2.0f);
    EXPECT_EQ(AudioSystem::MasterVolume(), 1.0f);
    AudioSystem::SetMasterVolume(0.0f);
    EXPECT_EQ(audio.GetMixer().MasterVolume(), 0.0f);
    // The newest system becomes the current one even while the fixture's is alive, and it takes
    // the shared volume over when it is made.
    AudioSystem later(AudioSystem::Mode::Silent);
    EXPECT_EQ(AudioSystem::Current(), &later);
    EXPECT_EQ(later.GetMixer().MasterVolume(), 0.0f) << "sound off holds for systems made later";
}

TEST_F(SilentAudio, SceneFilesSetTheFieldsAndPlayOnAwakeStartsTheClip) {
    const auto music = nlohmann::json::parse(R"({
        "name": "Music",
        "components": [{"type": "AudioSource",
                        "fields": {"clip": "music", "volume": 0.4, "loop": true, "mute": true,
                                   "music": true, "spatial": true}}]})");
    std::vector<std::string> errors;
    Scene& scene = world.CreateScene("Test");
    GameObject* root = SceneLoader::BuildObject(world, scene, music, "test.json", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The source is checked for playing only once its scene has been marked loaded and activated.
    world.MarkLoaded(scene);
    world.ActivateScene(scene);
    auto* source = root->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->ClipName(), "music");
    EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
    EXPECT_TRUE(source->Loop());
    EXPECT_TRUE(source->Mute());
    EXPECT_TRUE(source->IsMusic()) << "the scene says which source is music";
    EXPECT_TRUE(source->Spatial());
    EXPECT_TRUE(source->IsPlaying()) << "muted sources still play";

    const auto bad = nlohmann::json::parse(
        R"({"name": "Bad", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/none.wav"}}]})");
    // The list is still empty from the first build, so the single error counted below belongs to
    // this object. The clip's name must appear in it.
    SceneLoader::BuildObject(world, scene, bad, "test.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sounds/none.wav"), std::string::npos) << errors[0];
}

// This test does without the fixture, so no system is made, and the assert makes sure none is left
// from an earlier test. Play calls are then ignored rather than failing.
TEST(NoAudioSystem, SourcesDoNothingWithoutASystem) {
    ASSERT_EQ(AudioSystem::Current(), nullptr);
    World world;
    auto* source = world.CreateGameObject("Speaker").AddComponent<AudioSource>();
    source->SetClip(Tone(1.0));
    source->Play();
    source->PlayOneShot(Tone(1.0));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->OneShotCount(), 0);
}

TEST_F(SilentAudio, ASpatialSourceIsHeardFromItsSideAndFadesWithDistance) {
    // The listener sits at the origin with +x as its right-hand side, which is why a negative x
    // pans left.
    audio.SetListener({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    AudioSource& source = MakeSource(Tone(1.0));
    source.SetSpatial(true);
    source.SetDistances(2.0f, 40.0f);
    struct Case {
        Vector3 at;
        float pan;  ///< sign of the pan expected (0: centred)
        // A value of -1 asks only for a gain above 0. At 39 the falloff gives (1/38)^2, about
        // 0.0007, which the 1e-3 tolerance could not tell from silence.
        float gain; ///< distance gain expected
    };
    // The falloff runs from 2 to 40, so 9.6 lies (9.6 - 2) / 38 = 0.2 of the way out.
    const Case cases[] = {
        {{-1.0f, 0.0f, 0.0f}, -1.0f, 1.0f}, // left of the ears, inside the full-level distance
        {{9.6f, 0.0f, 0.0f}, 1.0f, 0.64f},  // right, a fifth of the way out: (1 - 0.2)^2
        {{0.0f, 0.0f, 5.0f}, 0.0f, -1.0f},  // straight ahead
        {{0.0f, 0.0f, 40.0f}, 0.0f, 0.0f},  // at the far distance: silent
        {{0.0f, 0.0f, 39.0f}, 0.0f, -1.0f}, // just inside it: still heard
    };
    for (const Case& c : cases) {
        source.GetTransform().SetPosition(c.at);
        // Pan and gain are read straight after the move and the new one-shot, with no update in
        // between.
        source.PlayOneShot(Tone(0.1));
        if (c.pan < 0.0f)
            EXPECT_LT(source.Pan(), -0.5f);
        else if (c.pan > 0.0f)
            EXPECT_GT(source.Pan(), 0.5f);
        else
            EXPECT_NEAR(source.Pan(), 0.0f, 1e-3f);
        if (c.gain >= 0.0f)
            EXPECT_NEAR(source.DistanceGain(), c.gain, 1e-3f);
        else
            EXPECT_GT(source.DistanceGain(), 0.0f);
    }
    // Without spatial sound the source is centred at full gain, even though it still stands at the
    // last case's distance.
    source.SetSpatial(false);
    EXPECT_EQ(source.Pan(), 0.0f);
    EXPECT_EQ(source.DistanceGain(), 1.0f);
}

} // namespace
} // namespace engine::audio
