/*
 * Checks that built-in sounds have the same samples whether they are read from the cache file or
 * synthesised. The damage tests write a small valid cache, spoil copies of its bytes, and follow
 * them through Read, which reports what it kept, and Supply, which fills waiting clips and
 * synthesises what the file could not give. The last two tests go through AudioSystem and
 * ClipLibrary, first with a device and no cache, then in silent mode.
 */
#include "AudioDriverEnv.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/Sounds.h"
#include "engine/io/Log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace engine::audio {
namespace {

namespace fs = std::filesystem;

/// True when both clips hold the same samples bit for bit, in the same shape.
bool SameSamples(const AudioClip& a, const AudioClip& b) {
    if (a.Channels() != b.Channels() || a.SampleRate() != b.SampleRate() ||
        a.FrameCount() != b.FrameCount() || a.FloatSamples() == nullptr || b.FloatSamples() == nullptr)
        return false;
    // Comparing bytes is stricter than comparing floats: even 0.0 and -0.0 count as different. The
    // shapes were found equal above, so the size fits both buffers.
    return std::memcmp(a.FloatSamples(), b.FloatSamples(),
                       a.FrameCount() * static_cast<std::size_t>(a.Channels()) * sizeof(float)) == 0;
}

std::vector<std::string> NamesOf(const std::vector<AudioClip>& clips) {
    std::vector<std::string> names;
    for (const AudioClip& clip : clips)
        names.push_back(clip.Name());
    return names;
}

TEST(SoundCache, TheBuildsCacheHoldsEveryBuiltInSoundAsTheSynthesisMakesIt) {
    // The starting text shows that Read itself cleared the string; an untouched one would fail the
    // check below.
    std::string problem = "not read";
    const std::vector<AudioClip> cached =
        SoundCache::Read(fs::path(VELMORA_BAKED_DIR) / SoundCache::k_FileName, SoundCache::Key(), &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(cached.size(), Sounds::Names().size());
    for (const AudioClip& clip : cached) {
        SCOPED_TRACE(clip.Name());
        EXPECT_TRUE(SameSamples(clip, *Sounds::ByName(clip.Name())));
    }
}

class DamagedCache : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id and the counter together give each fixture its own folder, so tests
        // running side by side do not overwrite each other's cache.
        m_folder = fs::temp_directory_path() /
                   ("velmora-sound-cache-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_folder);
        const std::vector<AudioClip> clips = {m_click, m_whoosh};
        ASSERT_TRUE(SoundCache::Write(File(), clips, SoundCache::Key()));
        std::ifstream in(File(), std::ios::binary);
        // The intact bytes are kept in memory, so each case can start from them again.
        m_good.assign(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override {
        // Passing an error code keeps a failed removal from throwing.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    fs::path File() const { return m_folder / SoundCache::k_FileName; }
    void Replace(const std::string& bytes) const {
        // The stream is closed when the function returns, so the bytes are in the file before the
        // next Read.
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    /// Where the click's samples start: after the header, the key and the click's record header.
    std::size_t ClickSamplesAt() const {
        // The sum repeats the file layout by hand, so a change to the format must be made here
        // too. It also relies on the click being the first record written.
        return 8 + 4 + 4 + SoundCache::Key().size() + 3 + 4 + 4 + 5 + 4 + 4 + 8 + 8;
    }

    const AudioClip m_click = *Sounds::ByName("click");
    const AudioClip m_whoosh = *Sounds::ByName("whoosh");
    fs::path m_folder;
    std::string m_good;
};

TEST_F(DamagedCache, StaleOrDamagedRecordsAreLeftOutAndTheirSoundsAreSynthesisedTheSame) {
    struct Case {
        std::string name;
        std::function<void(std::string&)> damage;
        std::vector<std::string> kept; ///< What Read still trusts.
        std::string problem;
    };
    const std::size_t clickAt = ClickSamplesAt();
    // A flipped sample bit costs just its own record, as the lengths still lead to the next one. A
    // wrong length or an early cut in the click loses the whoosh behind it as well. Stray bytes
    // after the last record are reported but cost nothing. The key starts at byte 16, after the
    // first three fields, and one changed bit in it makes the whole file stale.
    const std::vector<Case> cases = {
        {"intact", [](std::string&) {}, {"click", "whoosh"}, ""},
        {"a flipped sample bit",
         [&](std::string& b) { b[clickAt + 100] ^= 0x10; },
         {"whoosh"},
         "click is damaged"},
        {"a longer length",
         [&](std::string& b) { b[clickAt - 16 + 1] ^= 0x04; },
         {},
         "click is not the built-in"},
        {"cut in the middle", [&](std::string& b) { b.resize(clickAt + 4000); }, {}, "record 0 is cut short"},
        {"cut in the last record", [&](std::string& b) { b.pop_back(); }, {"click"}, "record 1 is cut short"},
        {"stray bytes at the end", [](std::string& b) { b += "xy"; }, {"click", "whoosh"}, "2 stray bytes"},
        {"another key", [](std::string& b) { b[16] ^= 0x01; }, {}, "stale"},
        {"not a cache", [](std::string& b) { b[0] = 'X'; }, {}, "not a sound cache"},
        {"empty", [](std::string& b) { b.clear(); }, {}, "not a sound cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage goes into a fresh copy, so it does not add up from case to case.
        std::string bytes = m_good;
        c.damage(bytes);
        Replace(bytes);
        std::string problem;
        const std::vector<AudioClip> kept = SoundCache::Read(File(), SoundCache::Key(), &problem);
        EXPECT_EQ(NamesOf(kept), c.kept);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        for (const AudioClip& clip : kept)
            EXPECT_TRUE(SameSamples(clip, clip.Name() == "click" ? m_click : m_whoosh)) << clip.Name();

        // Whatever the file holds, the sounds come out exactly as synthesised.
        std::vector<SoundCache::Pending> pending;
        std::vector<ClipPtr> clips;
        // The sounds are asked for in the opposite order to the file, so handing records out by
        // position instead of by name would swap them.
        for (const AudioClip* made : {&m_whoosh, &m_click}) {
            auto samples =
                std::make_shared<DeferredSamples>(made->Channels(), made->SampleRate(), made->FrameCount());
            // The clip and the pending entry share one DeferredSamples, so what Supply fills in
            // there becomes audible through the clip.
            clips.push_back(std::make_shared<const AudioClip>(AudioClip::Deferred(made->Name(), samples)));
            pending.push_back({made->Name(), samples});
        }
        const std::string report = SoundCache::Supply(File(), pending);
        // The report is empty exactly when both sounds came from the file. That includes the case
        // with stray bytes, where Read names a problem but nothing has to be synthesised.
        EXPECT_EQ(report.empty(), c.kept.size() == 2) << report;
        EXPECT_TRUE(SameSamples(*clips[0], m_whoosh));
        EXPECT_TRUE(SameSamples(*clips[1], m_click));
    }
    std::string problem;
    EXPECT_TRUE(SoundCache::Read(m_folder / "missing.pcm", SoundCache::Key(), &problem).empty());
    EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;
}

using test::AudioDriverEnv;

TEST(SoundCache, WithADeviceTheBuiltInsComeFromAWorkerWithTheSynthesisedSamples) {
    io::SetLogToStderr(false);
    io::LogCapture log;
    AudioDriverEnv env("dummy");
    // Nothing is created at this path, so the worker finds no cache and has to synthesise.
    const fs::path noCache =
        fs::temp_directory_path() / ("velmora-no-sound-cache-" + std::to_string(::getpid()));
    // Clips made by earlier tests would otherwise be handed out again, and no synthesis would be
    // seen.
    ClipLibrary::ForgetBuiltIns();
    {
        AudioSystem audio(AudioSystem::Mode::Device, {}, noCache);
        ASSERT_EQ(audio.GetMode(), AudioSystem::Mode::Device);
        const ClipPtr music = ClipLibrary::Find("music");
        ASSERT_TRUE(music);
        EXPECT_EQ(music->FrameCount(), Sounds::ShapeOf("music")->frames) << "its length is known at once";
        // The voice starts while the samples may still be on their way. Looping keeps it from
        // ending however long they take.
        const VoiceId voice = audio.Play(music, {.loop = true});
        EXPECT_TRUE(audio.IsActive(voice));
        // The samples may be compared only after this wait, as the worker fills them in on its own
        // time.
        music->WaitUntilReady();
        EXPECT_TRUE(SameSamples(*music, Sounds::MusicLoop()));
        EXPECT_EQ(ClipLibrary::Find("music"), music) << "made once";
        const ClipPtr click = ClipLibrary::Find("click");
        click->WaitUntilReady();
        EXPECT_TRUE(SameSamples(*click, *Sounds::ByName("click")));
    }
    // The log is read after the block has destroyed the system. Both sounds share one line, in the
    // order they were asked for.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("synthesised music, click"), std::string::npos) << log.Lines()[0].text;
    io::SetLogToStderr(true);
}

TEST(SoundCache, SilentSystemsNeverSynthesise) {
    AudioSystem audio(AudioSystem::Mode::Silent);
    const ClipPtr music = ClipLibrary::Find("music");
    ASSERT_TRUE(music);
    // The clip is ready without any wait. It has the real length but no sound, so timing in silent
    // mode matches that with a device.
    EXPECT_TRUE(music->Ready());
    EXPECT_EQ(music->FrameCount(), Sounds::ShapeOf("music")->frames);
    EXPECT_EQ(music->Peak(), 0.0f) << "a silent stand-in";
}

} // namespace
} // namespace engine::audio
