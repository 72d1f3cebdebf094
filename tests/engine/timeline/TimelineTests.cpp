/*
 * Plays small JSON timelines in a test world and checks what they do to transforms, animation,
 * activation, signals, audio and cameras, then feeds malformed files to the content check. The
 * fixture owns a temporary content folder; a test writes its files there first and then builds a
 * runtime over it. Playback tests add a director, call Play and step with a fixed frame time,
 * where the first step shows time 0 without advancing, so n steps reach (n - 1) * dt. Rejection
 * tests never play anything: they call CheckContent and look at the list of error lines it
 * returns.
 */
#include "TestRuntime.h"
#include "engine/anim/AnimationClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineSystem.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using engine::timeline::DirectorWrapMode;
using engine::timeline::PlayableDirector;

// Records the signals it is sent.
class SignalProbe : public engine::Behaviour {
public:
    std::vector<int> hits;
    void Hit(int value) { hits.push_back(value); }
    // The bound name "Hit" is what a signal clip gives as its "operation", so renaming one means
    // changing the JSON in the signal test as well.
    static void Bind(engine::TypeBuilder<SignalProbe>& t) { t.Operation("Hit", &SignalProbe::Hit); }
};

// A content folder of its own, with timeline and scene files written by each test.
class Timelines : public ::testing::Test {
protected:
    Timelines() {
        engine::RegisterEngineTypes();
        // Signal clips find this component by the registered string "SignalProbe", not by the C++
        // type. GoogleTest builds a new fixture for each test, so both registrations run again
        // every time.
        engine::RegisterType<SignalProbe, engine::Behaviour>("SignalProbe");
        // Write does not create folders, so both must exist before a test writes its first file.
        std::filesystem::create_directories(content.Path() / "timelines");
        std::filesystem::create_directories(content.Path() / "scenes");
    }

    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a runtime reads it. Opening truncates an existing file, which the looping tests rely on
        // when they reuse one file name for every case.
        std::ofstream(content.Path() / relative) << text;
    }

    // Builds a fresh world over the content folder and adds the one animation clip that k_Flight
    // refers to by the name "Wave". The caller owns the runtime; objects and components taken from
    // its world must not be used after it is destroyed.
    std::unique_ptr<test::TestRuntime> MakeRuntime() {
        auto rt = std::make_unique<test::TestRuntime>(content.Path());
        auto clip = std::make_shared<engine::anim::AnimationClip>();
        clip->name = "Wave";
        clip->loop = true;
        // The first and last keys are equal, so the one-second loop has no jump at its seam. The
        // curve is keyed by the object name "Arm", which the flight test gives to a child of the
        // animated object.
        clip->Curve("Arm").rotation = {{0.0f, engine::math::Euler(0, 0, 0)},
                                       {0.5f, engine::math::Euler(0, 0, 80)},
                                       {1.0f, engine::math::Euler(0, 0, 0)}};
        clip->Prepare();
        (*rt)->GetAnimation().AddClip(clip);
        return rt;
    }

    // Adds a director set up for one timeline but does not start it, so a test can still set
    // bindings before calling Play. The timeline is named without folder or extension: "Flight"
    // stands for timelines/Flight.timeline.json.
    PlayableDirector& MakeDirector(test::TestRuntime& rt, const std::string& timeline,
                                   DirectorWrapMode wrap = DirectorWrapMode::None) {
        engine::GameObject& go = rt.World().CreateGameObject("Director");
        auto* director = go.AddComponent<PlayableDirector>();
        director->playableAsset = timeline;
        director->extrapolationMode = wrap;
        return *director;
    }

    test::TempFolder content;
    engine::io::LogCapture log;
};

// The transform clips overlap from 1.5 s to 2 s, which makes a cross-blend there. Key times count
// from the start of their own clip: the second clip's keys run from 0 to 2.5 although it starts at
// 1.5 s. Its first position equals the first clip's last one, (8, 0, 3).
constexpr const char* k_Flight = R"({
  "duration": 4,
  "tracks": [
    {"kind": "transform", "name": "Flyer", "binding": "Flyer",
     "clips": [{"start": 0, "duration": 2, "easeIn": 0.5,
                "position": [[0, 0, 0, 0], [1, 4, 2, 0], [2, 8, 0, 3]],
                "look": [[0, 0, 0, 10], [2, 10, 0, 10]]},
               {"start": 1.5, "duration": 2.5, "hold": true,
                "position": [[0, 8, 0, 3], [2.5, 0, 5, 9]], "rotation": [[0, 0, 90, 0], [2.5, 0, 180, 0]]}]},
    {"kind": "animation", "name": "Flyer", "binding": "Flyer",
     "clips": [{"start": 0, "duration": 4, "clip": "Wave", "easeIn": 1}]}
  ]
})";

struct Pose {
    engine::math::Vector3 position;
    engine::math::Quaternion rotation;
    engine::math::Quaternion arm;
};

TEST_F(Timelines, AnyFrameTimeGivesTheSamePosesAtTheSameMoment) {
    Write("timelines/Flight.timeline.json", k_Flight);
    // Plays the timeline in a runtime of its own, so no state passes from one frame rate to the
    // next, and returns the pose after the given number of frames.
    auto poseAt = [&](float dt, int frames) {
        auto rt = MakeRuntime();
        engine::GameObject& flyer = rt->World().CreateGameObject("Flyer");
        // A starting position away from the path's origin gives the first clip's ease-in something
        // to blend from, so a result that depended on the number of frames spent easing would show
        // up in the comparison.
        flyer.GetTransform().SetPosition({3, 0, 0});
        engine::GameObject& arm = rt->World().CreateGameObject("Arm");
        arm.GetTransform().SetParent(&flyer.GetTransform(), false);
        PlayableDirector& director = MakeDirector(*rt, "Flight");
        director.Play();
        rt->Step(1, dt); // the first step shows the starting moment
        rt->Step(frames, dt);
        // The starting step is not counted: 105 frames of 1/60 s, 7 of 0.25 s and 35 of 0.05 s all
        // come to 1.75 s.
        EXPECT_NEAR(director.Time(), dt * static_cast<float>(frames), 1e-4);
        return Pose{flyer.GetTransform().Position(), flyer.GetTransform().Rotation(),
                    arm.GetTransform().LocalRotation()};
    };
    // 1.75 s: inside the cross-blend of the two transform clips and the animation's loop.
    const Pose a = poseAt(1.0f / 60.0f, 105);
    const Pose b = poseAt(0.25f, 7);
    const Pose c = poseAt(0.05f, 35);
    for (const Pose* other : {&b, &c}) {
        EXPECT_NEAR(glm::distance(a.position, other->position), 0.0f, 1e-3f);
        EXPECT_NEAR(engine::math::Angle(a.rotation, other->rotation), 0.0f, 0.05f);
        EXPECT_NEAR(engine::math::Angle(a.arm, other->arm), 0.0f, 0.05f);
    }
    // The blend is under way: not the first clip's end, not the second's start alone.
    EXPECT_GT(glm::distance(a.position, engine::math::Vector3(8, 0, 3)), 0.1f);
    // At 1.75 s the looping clip is at 0.75 s, between its 80 degree key and its closing zero key,
    // so the arm must be visibly turned.
    EXPECT_GT(engine::math::Angle(a.arm, engine::math::k_Identity), 1.0f);
}

TEST_F(Timelines, WeightsEaseInAndOutAndCrossBlendToOne) {
    using engine::timeline::ClipAsset;
    // The first clip covers 0 to 4 s and the second 3 to 6 s. The shared second from 3 to 4 is the
    // cross-blend, though neither clip asks for an ease there.
    std::vector<ClipAsset> clips(2);
    clips[0].start = 0;
    clips[0].duration = 4;
    clips[0].easeIn = 1;
    clips[1].start = 3;
    clips[1].duration = 3;
    clips[1].easeOut = 2;
    struct Case {
        // At 3.25 s a quarter of the overlap has passed, giving 0.75 and 0.25. At 4.5 s the first
        // clip is over and the second has 1.5 s left of its 2 s ease-out, giving 0.75. At 6.5 s
        // both have ended.
        double t;
        float first, second;
    } cases[] = {{0.5, 0.5f, 0.0f},  {2.0, 1.0f, 0.0f}, {3.25, 0.75f, 0.25f}, {3.75, 0.25f, 0.75f},
                 {4.5, 0.0f, 0.75f}, {5.0, 0.0f, 0.5f}, {6.5, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        float w0 = 0, w1 = 0;
        double local = 0;
        // A false return means the clip does not apply at this time, so the weight is set to 0
        // here instead of trusting whatever the out parameter holds.
        if (!engine::timeline::ClipWeightAt(clips, 0, c.t, w0, local))
            w0 = 0;
        if (!engine::timeline::ClipWeightAt(clips, 1, c.t, w1, local))
            w1 = 0;
        EXPECT_NEAR(w0, c.first, 1e-5f) << "t=" << c.t;
        EXPECT_NEAR(w1, c.second, 1e-5f) << "t=" << c.t;
    }
}

TEST_F(Timelines, WrapModesAtTheEnd) {
    Write("timelines/Blink.timeline.json", R"({"duration": 1, "tracks": [
      {"kind": "activation", "name": "Lamp", "binding": "Lamp", "post": "inactive",
       "clips": [{"start": 0.2, "duration": 0.8}]}]})");
    struct Case {
        DirectorWrapMode wrap;
        bool playingAfter;
        double timeAfter; // after 1.5 s
        // With None the director stops and the track's "post" setting leaves the lamp off. Hold
        // stays at 1.0 s, where the clip's end still counts as inside it. Loop wraps 1.5 s to 0.5
        // s, inside the clip that begins at 0.2 s.
        bool lampAfter;
    } cases[] = {{DirectorWrapMode::None, false, 0.0, false},
                 {DirectorWrapMode::Hold, true, 1.0, true},
                 {DirectorWrapMode::Loop, true, 0.5, true}};
    for (const Case& c : cases) {
        auto rt = MakeRuntime();
        engine::GameObject& lamp = rt->World().CreateGameObject("Lamp");
        PlayableDirector& director = MakeDirector(*rt, "Blink", c.wrap);
        director.Play();
        rt->Step(1, 0.05f);
        EXPECT_FALSE(lamp.ActiveSelf()); // before its clip
        // Thirty steps of 0.05 s make the 1.5 s that the expected times are based on; the step
        // before only showed time 0.
        rt->Step(30, 0.05f);
        EXPECT_EQ(director.IsPlaying(), c.playingAfter);
        EXPECT_NEAR(director.Time(), c.timeAfter, 1e-3);
        EXPECT_EQ(lamp.ActiveSelf(), c.lampAfter);
    }
}

TEST_F(Timelines, JumpingAheadSendsTheSignalsPassedAndLeavesTheRest) {
    Write("timelines/Signals.timeline.json", R"({"duration": 10, "tracks": [
      {"kind": "signal", "name": "Events", "binding": "Probe",
       "clips": [{"start": 0, "component": "SignalProbe", "operation": "Hit", "argument": 1},
                 {"start": 5, "component": "SignalProbe", "operation": "Hit", "argument": 2},
                 {"start": 9.95, "component": "SignalProbe", "operation": "Hit", "argument": 3}]}]})");
    auto rt = MakeRuntime();
    auto* probe = rt->World().CreateGameObject("Probe").AddComponent<SignalProbe>();
    PlayableDirector& director = MakeDirector(*rt, "Signals");
    director.Play();
    // The two steps show 0 s and 0.1 s. The signal at 0 must arrive once, not again on the second
    // step.
    rt->Step(2, 0.1f);
    EXPECT_EQ(probe->hits, std::vector<int>{1});
    // The jump passes the signal at 5 s but stops short of the one at 9.95 s. Even after a full
    // step of 0.02 s the time is at most 9.92 s, so the third must still be waiting.
    director.SetTime(9.9);
    rt->Step(1, 0.02f);
    EXPECT_EQ(probe->hits, (std::vector<int>{1, 2}));
    // Another 0.1 s carries playback over 9.95 s and to the end at 10 s, so the last signal must
    // be sent even though the director stops within these steps.
    rt->Step(5, 0.02f);
    EXPECT_EQ(probe->hits, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(director.IsPlaying());
}

TEST_F(Timelines, AudioTrackStartsOneShotsWhenReachedAndLoopsWhileInside) {
    Write("timelines/Sounds.timeline.json", R"({"duration": 6, "tracks": [
      {"kind": "audio", "name": "Sound", "binding": "Speaker",
       "clips": [{"start": 0.5, "duration": 0.5, "clip": "win"},
                 {"start": 2, "duration": 2, "clip": "music", "loop": true},
                 {"start": 5, "duration": 0.5, "clip": "win"}]}]})");
    auto rt = MakeRuntime();
    engine::audio::AudioSource* source = nullptr;
    {
        engine::GameObject& speaker = rt->World().CreateGameObject("Speaker");
        source = speaker.AddComponent<engine::audio::AudioSource>();
        // Without this the source could start by itself, and the playing checks below would no
        // longer speak for the timeline alone.
        source->SetPlayOnAwake(false);
    }
    PlayableDirector& director = MakeDirector(*rt, "Sounds");
    director.Play();
    rt->Step(10, 0.05f); // 0.45 s
    EXPECT_EQ(source->OneShotCount(), 0);
    rt->Step(2, 0.05f); // 0.55 s
    EXPECT_EQ(source->OneShotCount(), 1);
    // The loop begins at 2 s, so its clip must not be on the source this early.
    EXPECT_NE(source->ClipName(), "music");
    rt->Step(40, 0.05f); // 2.55 s: inside the loop
    EXPECT_EQ(source->ClipName(), "music");
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Loop());
    rt->Step(40, 0.05f); // 4.55 s: past the loop, and the first one-shot has finished
    EXPECT_FALSE(source->IsPlaying());
    // Signals differ here: a jump sends the ones it passes, while a one-shot whose start at 5 s
    // was jumped over stays silent, even though 5.2 s lies inside its clip.
    director.SetTime(5.2); // a skip over the last one-shot does not start it
    rt->Step(2, 0.05f);
    EXPECT_EQ(source->OneShotCount(), 0);
}

TEST_F(Timelines, CameraTrackPutsItsCamerasOnTheBrainAndGivesThemBack) {
    Write("timelines/Shots.timeline.json", R"({"duration": 3, "tracks": [
      {"kind": "camera", "name": "Camera", "binding": null,
       "clips": [{"start": 0, "duration": 2, "camera": "ShotA"},
                 {"start": 1, "duration": 2, "camera": "ShotB"}]}]})");
    auto rt = MakeRuntime();
    auto* brain = rt->World().CreateGameObject("Brain").AddComponent<engine::rig::CameraBrain>();
    // The game camera gets priority 10 and both shots 0, so the brain would not choose a shot by
    // itself. Seeing one therefore proves that the track overrides the priorities.
    auto camera = [&](const char* name, engine::math::Vector3 at, int priority) {
        engine::GameObject& go = rt->World().CreateGameObject(name);
        go.GetTransform().SetPosition(at);
        go.AddComponent<engine::rig::VirtualCamera>()->priority = priority;
    };
    camera("Game", {0, 0, -20}, 10);
    camera("ShotA", {0, 0, 0}, 0);
    camera("ShotB", {10, 0, 0}, 0);
    auto shown = [&] { return brain->GetTransform().Position(); };
    PlayableDirector& director = MakeDirector(*rt, "Shots");
    // The track's binding is null in the file, so the brain is supplied here under the track's
    // name. This must happen before Play for the first step to show the right camera.
    director.SetGenericBinding("Camera", brain);
    director.Play();
    rt->Step(11, 0.05f); // 0.5 s
    EXPECT_NEAR(glm::distance(shown(), engine::math::Vector3(0, 0, 0)), 0.0f, 1e-3f);
    // The shots overlap from 1 s to 2 s, so at 1.5 s each has half the weight and the view lies
    // midway between x = 0 and x = 10.
    rt->Step(20, 0.05f); // 1.5 s: halfway through the cross-blend
    EXPECT_NEAR(glm::distance(shown(), engine::math::Vector3(5, 0, 0)), 0.0f, 1e-3f);
    rt->Step(30, 0.05f); // 3 s: the end; the brain blends back to its own choice
    EXPECT_FALSE(director.IsPlaying());
    rt->Step(10, 0.05f);
    // Half a second after the end the view must still be on its way, which tells a blend from a
    // cut. The 3 s stepped next are enough for it to arrive.
    EXPECT_GT(glm::distance(shown(), engine::math::Vector3(0, 0, -20)), 1.0f);
    rt->Step(60, 0.05f);
    EXPECT_NEAR(glm::distance(shown(), engine::math::Vector3(0, 0, -20)), 0.0f, 1e-3f);
}

TEST_F(Timelines, BadFilesAreRejectedNamingFileAndLine) {
    // Line numbers below are those of this text.
    Write("timelines/Broken.timeline.json", R"({
  "duration": 5,
  "tracks": [
    {"kind": "fireworks", "name": "A", "clips": []},
    {"kind": "activation", "name": "B", "binding": "Nowhere/To/Be/Found",
     "clips": [
       {"start": 1, "duration": 2},
       {"start": 4, "duration": 3}
     ]},
    {"kind": "transform", "name": "C", "binding": "Lamp",
     "clips": [{"start": 0, "duration": 1, "position": [[0, 1, 2]]}]}
  ]
})");
    // The director in the scene refers to the broken timeline, and the scene's objects are what
    // its bindings are checked against: "Lamp" resolves, so track C fails only for its key of
    // three numbers.
    Write("scenes/Stage.scene.json", R"({"objects": [
      {"name": "Lamp"},
      {"name": "Cutscene", "components": [{"type": "PlayableDirector", "fields": {"playableAsset": "Broken"}}]}]})");
    auto rt = MakeRuntime();
    const auto errors = (*rt)->GetTimelines().CheckContent(rt->World());
    const std::string file = content.Path().filename().string() + "/timelines/Broken.timeline.json";
    // Matches the file and line at the start of an error and looks for the message anywhere after
    // it, so the order of the errors does not matter.
    auto has = [&](int line, const std::string& part) {
        for (const auto& e : errors)
            if (e.starts_with(file + ":" + std::to_string(line) + ": ") && e.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(4, "unknown track kind 'fireworks'"));
    // The second clip runs from 4 s to 7 s in a timeline of 5 s. The first ends at 3 s and must
    // not be reported; the count of four below makes sure of that.
    EXPECT_TRUE(has(8, "past the end of the timeline"));
    EXPECT_TRUE(has(11, "keys must be [t, x, y, z]"));
    EXPECT_TRUE(has(5, "binding 'Nowhere/To/Be/Found' names no object"));
    EXPECT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
}

TEST_F(Timelines, FilesTooDeepOrWithNumbersOutOfRangeAreOneLineNamingTheField) {
    // The depth case just past the limit has 100 arrays inside one object, which makes 101 levels.
    // 9e999 is too large even for a double, while 1e39 fits a double but not a float, so the two
    // numbers test different range checks.
    const struct {
        const char* what;
        std::string text;
        std::string problem;
    } cases[] = {
        {"50,000 levels deep", std::string(50000, '[') + std::string(50000, ']'), "nested 50000 levels deep"},
        {"one level past the limit",
         "{\"duration\": 1, \"tracks\": " + std::string(100, '[') + std::string(100, ']') + "}",
         "nested 101 levels deep"},
        {"a duration overflowing", R"({"duration": 9e999, "tracks": []})",
         "field \"/duration\" (line 1): the number is out of range"},
        {"a clip's start past a float", R"({"duration": 1, "tracks": [{"kind": "activation", "name": "A",
          "clips": [{"start": 1e39, "duration": 1}]}]})",
         "field \"/tracks/0/clips/0/start\": the number 1e39 is out of range"},
    };
    for (const auto& c : cases) {
        Write("timelines/Bad.timeline.json", c.text);
        Write("scenes/Stage.scene.json", R"({"objects": [
          {"name": "Cutscene", "components": [{"type": "PlayableDirector", "fields": {"playableAsset": "Bad"}}]}]})");
        auto rt = MakeRuntime();
        const auto errors = (*rt)->GetTimelines().CheckContent(rt->World());
        const std::string file = content.Path().filename().string() + "/timelines/Bad.timeline.json: ";
        ASSERT_EQ(errors.size(), 1u) << c.what << ": " << ::testing::PrintToString(errors);
        EXPECT_TRUE(errors[0].starts_with(file)) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << c.what << ": " << errors[0];
    }
}

// Every time in a timeline lies within an hour: at the bound it reads, one past it is one line naming
// the field (a duration of 1e30 would never end, stalling the level that waits on it).
TEST_F(Timelines, TimesUpToAnHourReadAndOnePastIsOneLineNamingTheField) {
    // Wraps one clip in an otherwise valid timeline of the full hour, so that the clip is the only
    // possible source of an error.
    const auto clipAt = [](const std::string& clip) {
        return R"({"duration": 3600, "tracks": [{"kind": "transform", "name": "A", "clips": [)" + clip +
               "]}]}";
    };
    const struct {
        const char* what;
        std::string text;
        std::string problem; // empty: the file reads
    } cases[] = {
        {"a duration of an hour", R"({"duration": 3600, "tracks": []})", ""},
        {"a duration just past an hour", R"({"duration": 3600.001, "tracks": []})",
         "\"duration\" must not be above 3600 seconds, got 3600.001"},
        {"a duration of 1e30", R"({"duration": 1e30, "tracks": []})", "\"duration\" must not be above 3600"},
        {"a negative duration", R"({"duration": -1, "tracks": []})", "\"duration\" must not be below 0"},
        {"no duration", R"({"tracks": []})", "needs a \"duration\" above 0"},
        {"a clip filling the hour", clipAt(R"({"start": 0, "duration": 3600, "easeIn": 1800, "easeOut": 1800,
          "position": [[0, 0, 0, 0]]})"),
         ""},
        {"a clip starting past the hour", clipAt(R"({"start": 3601, "duration": 0})"),
         "\"start\" must not be above 3600"},
        {"a clip longer than an hour", clipAt(R"({"start": 0, "duration": 1e30})"),
         "\"duration\" must not be above 3600"},
        {"an ease-in past the hour", clipAt(R"({"start": 0, "duration": 1, "easeIn": 3601})"),
         "\"easeIn\" must not be above 3600"},
        {"an ease-out past the hour", clipAt(R"({"start": 0, "duration": 1, "easeOut": 3601})"),
         "\"easeOut\" must not be above 3600"},
        {"key times at an hour either side", clipAt(R"({"start": 0, "duration": 1,
          "position": [[-3600, 0, 0, 0], [3600, 1, 1, 1]]})"),
         ""},
        {"a key time past the hour",
         clipAt(R"({"start": 0, "duration": 1, "position": [[0, 0, 0, 0], [3601, 1, 1, 1]]})"),
         "\"position\" key times must lie within 3600 seconds"},
        {"a key time an hour before",
         clipAt(R"({"start": 0, "duration": 1, "rotation": [[-3601, 0, 0, 0]]})"),
         "\"rotation\" key times must lie within 3600 seconds"},
    };
    for (const auto& c : cases) {
        Write("timelines/Long.timeline.json", c.text);
        Write("scenes/Stage.scene.json", R"({"objects": [
          {"name": "Cutscene", "components": [{"type": "PlayableDirector", "fields": {"playableAsset": "Long"}}]}]})");
        auto rt = MakeRuntime();
        const auto errors = (*rt)->GetTimelines().CheckContent(rt->World());
        if (c.problem.empty()) {
            EXPECT_TRUE(errors.empty()) << c.what << ": " << ::testing::PrintToString(errors);
            continue;
        }
        const std::string file = content.Path().filename().string() + "/timelines/Long.timeline.json:1: ";
        ASSERT_EQ(errors.size(), 1u) << c.what << ": " << ::testing::PrintToString(errors);
        EXPECT_TRUE(errors[0].starts_with(file)) << c.what << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << c.what << ": " << errors[0];
    }
}

// A timeline file is read up to 4 MiB: a file of exactly that size reads, one byte more is refused
// before it is parsed; a FIFO in its place is refused, never waited on.
TEST_F(Timelines, FilesUpToTheSizeCapReadAndLargerOrOddFilesAreRefused) {
    const std::string small = R"({"duration": 1, "tracks": []})";
    // 4 << 20 is 4194304 bytes, so the refused file has the 4194305 bytes named in the expected
    // message.
    const std::size_t cap = std::size_t{4} << 20;
    Write("scenes/Stage.scene.json", R"({"objects": [
      {"name": "Cutscene", "components": [{"type": "PlayableDirector", "fields": {"playableAsset": "Big"}}]}]})");
    const std::filesystem::path file = content.Path() / "timelines/Big.timeline.json";
    for (const std::size_t size : {cap, cap + 1}) {
        // Spaces after the closing brace are legal JSON whitespace, so both files hold the same
        // valid timeline and differ only in size.
        Write("timelines/Big.timeline.json", small + std::string(size - small.size(), ' '));
        ASSERT_EQ(std::filesystem::file_size(file), size);
        auto rt = MakeRuntime();
        const auto errors = (*rt)->GetTimelines().CheckContent(rt->World());
        if (size == cap) {
            EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
        } else {
            ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
            EXPECT_NE(errors[0].find("Big.timeline.json: too large: 4194305 bytes"), std::string::npos)
                << errors[0];
        }
    }
    // mkfifo fails if the path already exists, so the regular file has to go first. Nothing ever
    // writes to the FIFO; a plain blocking open for reading would hang the test here.
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    auto rt = MakeRuntime();
    const auto errors = (*rt)->GetTimelines().CheckContent(rt->World());
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("Big.timeline.json: "), std::string::npos) << errors[0];
}

} // namespace
