/*
 * Checks clip data at the level of single calls: sampling keys, mapping time into a loop,
 * measuring root motion and collecting events between two times. The Clip tests build their clips
 * in memory and need neither world nor system. The ClipFile tests use the fixture, one loading a
 * clip from the content folder and the other feeding faulty documents straight to the parser and
 * comparing its error list.
 */
#include "AnimTestSupport.h"

using namespace animtest;
using engine::anim::Keyframe;

namespace {

TEST(Clip, PositionsInterpolateLinearlyAndRotationsBySlerp) {
    // A time of 0.5 is a quarter of the way between keys at 0 and 2, so x is 4 x 0.25 = 1. Times
    // before the first and after the last key hold that key's value.
    const std::vector<Keyframe<Vector3>> positions = {{0.0f, Vector3(0.0f)},
                                                      {2.0f, Vector3(4.0f, 0.0f, 0.0f)}};
    EXPECT_EQ(AnimationClip::Sample(positions, 0.5f, Vector3(9.0f)), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(AnimationClip::Sample(positions, -1.0f, Vector3(9.0f)), Vector3(0.0f));
    EXPECT_EQ(AnimationClip::Sample(positions, 5.0f, Vector3(9.0f)), Vector3(4.0f, 0.0f, 0.0f));
    // Only an empty track returns the fallback. Its value of 9 matches no key, so a wrong use in
    // the calls above would show.
    EXPECT_EQ(AnimationClip::Sample({}, 1.0f, Vector3(9.0f)), Vector3(9.0f));

    const std::vector<Keyframe<Quaternion>> rotations = {{0.0f, engine::math::k_Identity},
                                                         {1.0f, engine::math::Euler(0.0f, 120.0f, 0.0f)}};
    // Slerp keeps constant angular speed: a quarter of the way is exactly a quarter of the angle.
    const Quaternion q = AnimationClip::Sample(rotations, 0.25f, engine::math::k_Identity);
    // Normalised linear blending would give about 27.8 degrees here, far outside the tolerance.
    EXPECT_NEAR(engine::math::Angle(engine::math::k_Identity, q), 30.0f, 1e-3f);
}

TEST(Clip, LoopingClipsWrapAndOthersHoldTheirEnd) {
    AnimationClip clip;
    clip.length = 2.0f;
    clip.loop = true;
    // 5 s into a 2 s loop is two full passes plus 1 s. Without looping the same time is held at
    // the length, 2.
    EXPECT_FLOAT_EQ(clip.LocalTime(5.0f), 1.0f);
    clip.loop = false;
    EXPECT_FLOAT_EQ(clip.LocalTime(5.0f), 2.0f);
}

TEST(Clip, TurningRootMotionWalksACircleOverLoops) {
    // Each loop walks one unit forward while turning a quarter to the right: four loops come
    // back to the start facing the same way, however the frames cut the loops.
    AnimationClip clip;
    clip.loop = true;
    clip.Curve("").position = {{0.0f, Vector3(0.0f)}, {1.0f, Vector3(0.0f, 0.0f, 1.0f)}};
    clip.Curve("").rotation = {{0.0f, engine::math::k_Identity},
                               {1.0f, engine::math::Euler(0.0f, 90.0f, 0.0f)}};
    // Called once the curves are complete. No length is set, so the last keys at 1 s have to mean
    // a loop of one second for 4 s to be four loops.
    clip.Prepare();
    // 0.1 cuts each loop finely, 0.3 makes frames that straddle a loop's end, such as 0.9 to 1.2,
    // and 4.0 takes all four loops in one call.
    for (float step : {0.1f, 0.3f, 4.0f}) {
        Vector3 position(0.0f);
        Quaternion rotation = engine::math::k_Identity;
        // The small margin keeps rounding in t from adding a tiny extra frame at the end.
        for (float t = 0.0f; t < 4.0f - 1e-4f; t += step) {
            Vector3 dp;
            Quaternion dr;
            // The end is capped because steps of 0.3 would run from 3.9 to 4.2 and walk past the
            // fourth loop.
            clip.RootMotion(t, std::min(t + step, 4.0f), dp, dr);
            // dp is given in the facing at the start of the frame, so it is turned by the old
            // rotation before dr is added. Swapping these two lines would bend the path.
            position += rotation * dp;
            rotation = rotation * dr;
        }
        EXPECT_NEAR(engine::math::Magnitude(position), 0.0f, 1e-3f) << "step " << step;
        EXPECT_NEAR(engine::math::Angle(rotation, engine::math::k_Identity), 0.0f, 0.1f) << "step " << step;
    }
    Vector3 dp;
    Quaternion dr;
    clip.RootMotion(0.0f, 1.0f, dp, dr);
    // An interval that ends exactly on the loop's end gives the whole loop's motion, not the zero
    // that wrapping 1 to 0 would give.
    EXPECT_NEAR(dp.z, 1.0f, 1e-5f);
    // A start later than the end plays the clip backwards and returns the opposite turn.
    clip.RootMotion(1.0f, 0.0f, dp, dr);
    EXPECT_NEAR(engine::math::Angle(dr, engine::math::Euler(0.0f, -90.0f, 0.0f)), 0.0f, 0.1f) << "backwards";
}

TEST(Clip, EventsAreCrossedOncePerPassInBothDirections) {
    AnimationClip clip;
    clip.length = 1.0f;
    clip.loop = true;
    clip.events = {{0.0f, "Start", {}}, {0.5f, "Mid", {}}};
    // Holds pointers into clip.events, so that list must not change between a call and the reading
    // of its result. names() empties it again, so each check sees one call only.
    std::vector<const engine::anim::AnimationEvent*> crossed;
    auto names = [&] {
        std::string joined;
        for (const auto* e : crossed)
            joined += e->function + " ";
        crossed.clear();
        return joined;
    };
    // Frames that meet exactly at an event's time see it once, in the frame it starts.
    clip.EventsCrossed(0.0f, 0.5f, crossed);
    EXPECT_EQ(names(), "Start ");
    clip.EventsCrossed(0.5f, 1.0f, crossed);
    EXPECT_EQ(names(), "Mid ");
    // Passes Start at 1.0, Mid at 1.5, Start at 2.0 and Mid at 2.5.
    clip.EventsCrossed(0.9f, 2.6f, crossed);
    EXPECT_EQ(names(), "Start Mid Start Mid ");
    // Backwards from 1.2 the start at 1.0 is met first, then Mid at 0.5.
    clip.EventsCrossed(1.2f, 0.4f, crossed);
    EXPECT_EQ(names(), "Start Mid ");
    // Without looping the events lie at 0 and 0.5 only, both before 0.9, so nothing comes again.
    clip.loop = false;
    clip.EventsCrossed(0.9f, 2.6f, crossed);
    EXPECT_EQ(names(), "");
}

class ClipFile : public AnimFixture {};

TEST_F(ClipFile, ReadsCurvesEventsAndLoopFromTheContentFolder) {
    engine::io::LogCapture log;
    auto clip = system.LoadClip("Walk");
    // Stops the test on a failed load, since everything below reads through the pointer.
    ASSERT_TRUE(clip);
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_TRUE(clip->loop);
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    ASSERT_NE(clip->RootCurve(), nullptr);
    ASSERT_EQ(clip->events.size(), 1u);
    EXPECT_EQ(clip->events[0].function, "Footstep");
    // std::get throws if the argument holds another type than a string, so this checks the type as
    // well as the text.
    EXPECT_EQ(std::get<std::string>(clip->events[0].argument), "left");
    // The index relies on the order of the clip's curves; the path check below confirms that it is
    // the leg.
    const auto& leg = clip->curves[1];
    EXPECT_EQ(leg.path, "Hips/Leg");
    EXPECT_NEAR(
        engine::math::Angle(AnimationClip::Sample(leg.rotation, 0.5f, {}), engine::math::Euler(30, 0, 0)),
        0.0f, 1e-3f);
}

TEST_F(ClipFile, BadClipDocumentsGiveOneLinePerProblem) {
    // Each document has a single problem. The whole error list is compared, so a follow-up line
    // caused by the same problem would fail the case too.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"curves": [{"path": "A", "position": [[0, 1, 2]]}]})",
         "x.anim.json: curves[0] 'A'.position[0]: a key is [time, x, y, z]"},
        {R"({"curves": [{"path": "A", "position": [[1, 0, 0, 0], [0, 0, 0, 0]]}]})",
         "x.anim.json: curves[0] 'A'.position[1]: keys must be in time order"},
        {R"({"length": 1, "events": [{"time": 2, "function": "Late"}]})",
         "x.anim.json: event 'Late' lies past the clip's \"length\""},
        {R"({"events": [{"time": 0, "function": "Two", "int": 1, "string": "x"}]})",
         "x.anim.json: events[0]: an event takes at most one of \"int\", \"float\" and \"string\""},
        {R"({"loops": true})", "x.anim.json: unknown key 'loops'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        AnimationClip::FromJson(nlohmann::json::parse(c.json), "x", "x.anim.json", errors);
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.json;
    }
}

} // namespace
