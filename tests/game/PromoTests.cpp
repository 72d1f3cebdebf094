// The more-apps page against a local server: what it shows, what it keeps in the data folder,
// what it refuses; and the popups it and other scenes raise.
#include "GameRuntime.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "engine/io/Files.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/UrlEscape.h"
#include "engine/services/testing/PlatformDoubles.h"
#include "engine/time/Clock.h"
#include "engine/ui/UiSystem.h"
#include "game/GameTypes.h"
#include "game/ads/AddIds.h"
#include "game/promo/MoreAppsHandler.h"
#include "game/promo/PopupView.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using engine::services::MessageState;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error, so a comparison with expected bytes also covers the file being
// there.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The icon as the content folder holds it. The server sends these bytes, and the same call later
// gives the expected content of the copy in the data folder.
std::string Icon(int index) {
    return ReadBytes(std::filesystem::path(VELMORA_CONTENT) / "promo" /
                     ("MoreAppIcon_" + std::to_string(index) + ".png"));
}

// The CRC-32 that PNG puts after each chunk, computed bit by bit, low bit first: the register
// starts as all ones and is inverted at the end. Empty input therefore gives 0.
uint32_t Crc(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        // Each of the eight rounds shifts out one bit. `0u - (crc & 1u)` is all ones when that bit
        // is 1 and zero when it is 0, so the polynomial is mixed in without a branch.
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A PNG whose header claims `width` x 1 pixels (the pixels themselves never matter: the size is
/// refused before any is decoded).
std::string WidePng(uint32_t width) {
    // PNG numbers are big-endian, most significant byte first: 30000 is 0x7530 and becomes the
    // bytes 00 00 75 30.
    const auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The explicit length 5 is needed because the literal holds zero bytes; without it the string
    // would end after two characters. Four bytes of width, four of height and these five make the
    // 13 announced as the chunk's length below. The chunk name is part of this string because the
    // checksum covers name and data but not the length.
    const std::string ihdr = "IHDR" + be(width) + be(1) + std::string("\x08\x06\x00\x00\x00", 5);
    // Signature, header chunk and an empty end chunk, with no pixel data between them. Both
    // checksums are right, so a reader that verifies them still gets as far as the width.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(Crc(ihdr)) + be(0) + "IEND" +
           be(Crc("IEND"));
}

struct App {
    std::string title, id;
};

std::filesystem::path Utilswl_Icon(int index);

// The tests rely on the order: in a descriptor made from the whole list, app i has its icon at
// /icon/i. The "&" in the second title matters too, since it has to be escaped when the title is
// sent in a URL.
const std::vector<App> k_Apps = {{"Skyforge Racers", "com.velmora.skyforge"},
                                 {"Tide & Storm", "com.velmora.tidecatcher"},
                                 {"Emberwing Rescue", "com.velmora.emberwing"}};

/// A descriptor whose icons the server answers at /icon/N.
std::string Descriptor(const test::TestHttpServer& server, int version, std::vector<App> apps = k_Apps) {
    // Made an array explicitly because a default json value is null: with no apps the descriptor
    // would otherwise carry null in place of an empty list.
    nlohmann::json list = nlohmann::json::array();
    // The icon number is the app's place in `apps`, not in `k_Apps`: a descriptor made from
    // {k_Apps[2]} alone points to /icon/0.
    for (size_t i = 0; i < apps.size(); ++i)
        list.push_back({{"AppTitle", apps[i].title},
                        {"IconUrl", server.Url("/icon/" + std::to_string(i))},
                        {"Id", apps[i].id},
                        {"Extra", 1}});
    // The extra key in each entry and the number under "AppsList-iOS" are there to be ignored:
    // descriptors carrying them must still be accepted. dump() writes the same text for the same
    // values, so a test can compare the cached file with the string it served.
    return nlohmann::json{{"Version", version}, {"AppsList-Android", list}, {"AppsList-iOS", 5}}.dump();
}

/// The MoreApps scene on a runtime that talks to the test's server, with doubles for the
/// installed-app query, the popups and the reachability.
class MoreAppsPage : public ::testing::Test {
protected:
    // The internet flag is static and outlives a test, so it is set again before each one. The
    // descriptor is not served here; each test decides what /desc answers.
    MoreAppsPage() {
        game::PopupView::internet = true;
        for (int i = 0; i < 3; ++i)
            server.Serve("/icon/" + std::to_string(i), Icon(i), 200, "image/png");
    }

    // One call stands for one launch of the game. The data folder and the log belong to the
    // fixture, so a second call in the same test finds the files the first one kept, and its log
    // lines add to the earlier ones unless the test clears them.
    void Start(std::vector<std::pair<std::string, std::string>> settings = {}, int amazon = 0) {
        engine::RuntimeConfig config;
        config.offline = false;
        config.dataDir = data.Path();
        config.prefs = {{"AmazonAds", amazon}};
        // The 400 ms limit on web requests is well inside the three seconds that StepUntil waits,
        // so a request that gets no answer still fails in time to be seen.
        config.settings = {{"promo.descriptorUrl", server.Url("/desc")},
                           {"analytics.endpoint", server.Url()},
                           {"web.totalTimeoutMs", "400"},
                           {"url.open", "log"}};
        // Appended after the defaults, so a key can occur twice. Tests that pass their own
        // "promo.descriptorUrl" count on the later entry winning.
        for (auto& s : settings)
            config.settings.push_back(std::move(s));
        // Ends the old runtime before the new one is built. Assigning alone would construct the
        // new one first, and two would be alive on the same data folder.
        rt.reset();
        rt = std::make_unique<test::GameRuntime>(VELMORA_CONTENT, config);
        // The doubles and the seed have to be in place before the scene loads, so that the page
        // meets them from its first moment. Every call makes a new FakePlatform, which drops the
        // installed apps, failures and recorded popups of the launch before.
        platform = std::make_unique<engine::services::FakePlatform>((*rt)->GetServices());
        game::MoreAppsHandler::SeedRandom(7);
        ASSERT_TRUE((*rt)->GetSceneManager().LoadSceneNow("MoreApps"));
    }

    /// Runs frames until `done` holds or three seconds passed.
    template <class F> bool StepUntil(F done) {
        // The limit is in real time because the server's answers take real time, while frames are
        // stepped as fast as the loop allows. How many frames run therefore varies, and a test
        // must not depend on it. If `done` already holds, no frame is run at all.
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            rt->Step();
            std::this_thread::sleep_for(1ms);
        }
        // Asked once more, since the last frame before the limit may have been the one that
        // fulfilled it.
        return done();
    }

    /// The titles of the tiles on the page now.
    std::vector<std::string> Tiles() {
        std::vector<std::string> titles;
        engine::GameObject* tiles = rt->World().Find("Canvas/Tiles");
        if (!tiles)
            return titles;
        // Children without an ItemView, or whose view has no name text, are left out, so the
        // result can be shorter than the list of children.
        for (engine::Transform* child : tiles->GetTransform().Children())
            if (auto* view = child->GetGameObject().GetComponent<game::ItemView>())
                if (view->appName)
                    titles.push_back(view->appName->text);
        return titles;
    }
    bool TileShown() {
        // Exactly one tile is required: none or two keep it waiting until the limit. It is true at
        // once when a tile from an earlier pick is still there, so it does not prove that a new
        // pick happened.
        return StepUntil([this] { return Tiles().size() == 1; });
    }
    std::size_t ErrorsStartingWith(const std::string& prefix) const {
        std::size_t n = 0;
        // rfind with start 0 can match only at the beginning of the line, so the prefix appearing
        // later in a text does not count. Lines of other levels are ignored, even with the same
        // prefix.
        for (const auto& line : log.Lines())
            if (line.level == engine::io::LogLevel::Error && line.text.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    // Members are destroyed from the last to the first: the doubles go before the runtime whose
    // services they were made from, and the runtime goes before the log, the data folder and the
    // server it uses.
    test::TestHttpServer server;
    test::TempFolder data;
    engine::io::LogCapture log;
    std::unique_ptr<test::GameRuntime> rt;
    std::unique_ptr<engine::services::FakePlatform> platform;
};

TEST_F(MoreAppsPage, ShowsADownloadedAppKeepsItsFilesAndReportsIt) {
    const std::string descriptor = Descriptor(server, 1);
    server.Serve("/desc", descriptor);
    Start();
    ASSERT_TRUE(TileShown());
    // The pick is random, so any of the three titles will do; the checks on the icon file and the
    // report are derived from the title that came up.
    const std::string title = Tiles()[0];
    EXPECT_TRUE(title == k_Apps[0].title || title == k_Apps[1].title || title == k_Apps[2].title) << title;
    EXPECT_EQ(ReadBytes(data.Path() / "Pelorin_MoreApps.json"), descriptor);
    EXPECT_TRUE(log.Contains("MoreAppsPage: First time file load"));
    game::BundleIdList* ids = game::BundleIdList::instance();
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->urls.size(), 1u);
    // Turns the title back into its place in the descriptor, which numbers the icon file: "Tide &
    // Storm" gives 1 and so MoreAppIcon_1.png.
    size_t shown = 0;
    while (k_Apps[shown].title != title)
        ++shown;
    EXPECT_EQ(ReadBytes(data.Path() / ("MoreAppIcon_" + std::to_string(shown) + ".png")),
              Icon(static_cast<int>(shown)));
    // The title went out as a screen hit through the Play variant of the scene.
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& t : server.Targets())
            if (t.find("/collect?") == 0)
                return true;
        return false;
    }));
    std::string hit;
    for (const auto& t : server.Targets())
        if (t.find("/collect?") == 0)
            hit = t;
    EXPECT_NE(hit.find("&tid=UA-000000000-03&"), std::string::npos) << hit;
    // The title is compared in escaped form, since a raw "&" would end the parameter. The "&" on
    // both sides makes the whole value match, not just a part of it.
    EXPECT_NE(hit.find("&cd=" + engine::io::EscapeUrl(title) + "&"), std::string::npos) << hit;
    EXPECT_EQ(ErrorsStartingWith("MoreAppsPage"), 0u);
}

TEST_F(MoreAppsPage, WithTheServerGoneTheCachedDescriptorAndIconsAreShown) {
    server.Serve("/desc", Descriptor(server, 1, {k_Apps[1]}));
    Start();
    ASSERT_TRUE(TileShown());
    // From here both requests fail, but the data folder still holds what the first launch stored,
    // and the second launch has to live on that.
    server.Serve("/desc", "", 503);
    server.Serve("/icon/0", "", 503);
    Start();
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[1].title);
    EXPECT_TRUE(log.Contains("MoreAppsPage: using the cached descriptor"));
    EXPECT_EQ(ErrorsStartingWith("MoreAppsPage: WWW error: HTTP 503"), 2u); // descriptor, icon
}

TEST_F(MoreAppsPage, OfflineOnAFirstRunTheShippedDescriptorIsShownAndTheFirstDownloadStillCounts) {
    Start({{"web.offline", "true"}});
    ASSERT_TRUE(TileShown());
    EXPECT_TRUE(log.Contains("MoreAppsPage: using the descriptor shipped with the game"));
    // Shown, not kept as a download: the data folder holds nothing of the page.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "Pelorin_MoreApps.json"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(std::filesystem::exists(Utilswl_Icon(i))) << i;
    // The first real download, of version 0, is the first one: it is shown and kept.
    const std::string descriptor = Descriptor(server, 0, {k_Apps[1]});
    // Version 0 is the telling value. Had the shipped descriptor been recorded as a download, a 0
    // could be turned down as not new, as happens to version 0 against a cached version 1 in
    // BadDownloadsNeverReplaceTheCache.
    server.Serve("/desc", descriptor);
    // Without this, a matching line from the offline launch could satisfy the check for "First
    // time file load".
    log.Clear();
    Start();
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[1].title);
    EXPECT_TRUE(log.Contains("MoreAppsPage: First time file load"));
    EXPECT_EQ(ReadBytes(data.Path() / "Pelorin_MoreApps.json"), descriptor);
}

TEST_F(MoreAppsPage, ADescriptorWithOneBadEntryShowsTheOthers) {
    nlohmann::json descriptor = nlohmann::json::parse(Descriptor(server, 1, {k_Apps[0], k_Apps[1]}));
    // The id becomes a query value in the store link, where "&" and "=" would start a further
    // parameter.
    descriptor["AppsList-Android"][0]["Id"] = "com.x&y=1";
    server.Serve("/desc", descriptor.dump());
    Start();
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[1].title);
    EXPECT_EQ(ErrorsStartingWith("MoreAppsPage: skipped app 0: \"Id\" is not a package id"), 1u);
    EXPECT_EQ(ErrorsStartingWith("MoreAppsPage: Json parse error"), 0u);
    // The cache keeps the download as it came, refused entry included; the entry is left out when
    // the text is read, not when it is stored.
    EXPECT_EQ(ReadBytes(data.Path() / "Pelorin_MoreApps.json"), descriptor.dump());
}

// Asks the game for the path, so the offline test looks where the game itself would put the icon.
std::filesystem::path Utilswl_Icon(int index) {
    return game::Utilswl::GetImagePath(index);
}

TEST(MoreAppsDescriptor, IsReadStrictlyWithOneLinePerRefusal) {
    const std::string app = R"({"AppTitle": "A", "IconUrl": "https://x.example/a.png", "Id": "com.a"})";
    // An empty list is a valid descriptor, but a list whose entries were all skipped is refused.
    // "missing id" thus gives two lines, one for the entry and one for the verdict, while "one bad
    // entry among good ones" gives one line and is accepted.
    struct Case {
        const char* what;
        std::string json;
        bool accepted;
        std::size_t skipped = 0; ///< lines for app entries skipped before the verdict
    };
    // Each text is meant to break one rule. "huge" is well-formed JSON with the right keys, so
    // nothing but its 300000 characters of padding can get it refused.
    const std::vector<Case> cases = {
        {"valid", R"({"Version": 2, "AppsList-Android": [)" + app + "], \"Other\": [1]}", true},
        {"no apps", R"({"Version": 0, "AppsList-Android": []})", true},
        {"missing version", R"({"AppsList-Android": [)" + app + "]}", false},
        {"missing list", R"({"Version": 1})", false},
        {"missing id", R"({"Version": 1, "AppsList-Android": [{"AppTitle": "A", "IconUrl": "https://x/a"}]})",
         false, 1},
        {"version as text", R"({"Version": "1", "AppsList-Android": []})", false},
        {"version fraction", R"({"Version": 1.5, "AppsList-Android": []})", false},
        {"list as object", R"({"Version": 1, "AppsList-Android": {"a": 1}})", false},
        {"title as number",
         R"({"Version": 1, "AppsList-Android": [{"AppTitle": 3, "IconUrl": "https://x/a", "Id": "a"}]})",
         false, 1},
        {"one bad entry among good ones",
         R"({"Version": 1, "AppsList-Android": [)" + app +
             R"(, {"AppTitle": "B", "IconUrl": "https://x/b", "Id": "com.x&y=1"}]})",
         true, 1},
        {"garbage", "\x89PNG not json {{{", false},
        {"array root", "[1, 2]", false},
        {"huge", R"({"Version": 1, "AppsList-Android": [], "pad": ")" + std::string(300000, 'x') + "\"}",
         false},
        {"id leaving the folder",
         R"({"Version": 1, "AppsList-Android": [{"AppTitle": "A", "IconUrl": "https://x/a", "Id": "../../etc/passwd"}]})",
         false, 1},
        {"icon from a file",
         R"({"Version": 1, "AppsList-Android": [{"AppTitle": "A", "IconUrl": "file:///etc/passwd", "Id": "com.a"}]})",
         false, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the line count starts at zero.
        engine::io::LogCapture log;
        const auto parsed = game::MoreAppsHandler::parseResponse(c.json);
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.what;
        // Has to be an ASSERT: the checks below index into the lines and take the last one, which
        // needs this count to hold.
        ASSERT_EQ(log.Lines().size(), c.skipped + (c.accepted ? 0u : 1u)) << c.what;
        for (std::size_t i = 0; i < c.skipped; ++i)
            EXPECT_EQ(log.Lines()[i].text.rfind("MoreAppsPage: skipped app ", 0), 0u) << log.Lines()[i].text;
        if (!c.accepted)
            EXPECT_EQ(log.Lines().back().text.rfind("MoreAppsPage: Json parse error", 0), 0u)
                << log.Lines().back().text;
        // `what` is a plain char pointer; comparing with a std::string compares the text, where
        // two pointers would compare addresses.
        if (parsed && c.what == std::string("one bad entry among good ones")) {
            ASSERT_EQ(parsed->AppsCount, 1);
            EXPECT_EQ(parsed->Items[0].Id, "com.a");
        }
        if (parsed && c.what == std::string("valid")) {
            EXPECT_EQ(parsed->Version, 2);
            ASSERT_EQ(parsed->AppsCount, 1);
            EXPECT_EQ(parsed->Items[0].Id, "com.a");
            EXPECT_EQ(parsed->Items[0].IconUrl, "https://x.example/a.png");
        }
    }
}

// The content check reads the descriptor the game ships as the page would: one line naming the file
// when it is broken, nothing when it reads or is not shipped at all.
TEST(MoreAppsShipped, ContentCheckNamesABrokenDescriptorInOneLine) {
    const struct {
        const char* what;
        std::optional<std::string> text; // nothing: no file
        std::string problem;             // empty: no line
    } cases[] = {
        {"the game's own", ReadBytes(std::filesystem::path(VELMORA_CONTENT) / "promo" / "MoreApps.json"), ""},
        {"none shipped", std::nullopt, ""},
        {"cut short", std::string(R"({"Version": 1, "AppsList-Android": [)"), "not valid JSON"},
        {"a wrong type", std::string(R"({"Version": "1", "AppsList-Android": []})"),
         "\"Version\" is not an integer"},
        {"a key twice", std::string(R"({"Version": 1, "Version": 2, "AppsList-Android": []})"),
         "appears twice"},
        {"too large", R"({"Version": 1, "AppsList-Android": [], "pad": ")" + std::string(300000, 'x') + "\"}",
         "too large"},
    };
    // In the "a key twice" case the JSON library by itself would keep the last value without
    // complaint, so the repeated key has to be looked for separately.
    for (const auto& c : cases) {
        // Each case gets its own content folder, so "none shipped" cannot find a descriptor
        // written by the case before it.
        test::TempFolder content;
        std::filesystem::create_directories(content / "promo");
        if (c.text)
            std::ofstream(content / "promo" / "MoreApps.json", std::ios::binary) << *c.text;
        const std::optional<std::string> problem = game::MoreAppsHandler::CheckShipped(content.Path());
        if (c.problem.empty()) {
            EXPECT_FALSE(problem) << c.what << ": " << problem.value_or("");
            continue;
        }
        ASSERT_TRUE(problem) << c.what;
        // The line starts with the content folder's own name, not its full path, followed by the
        // place of the file inside it.
        EXPECT_TRUE(problem->starts_with(content.Path().filename().string() + "/promo/MoreApps.json: "))
            << *problem;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
    }
}

TEST_F(MoreAppsPage, BadDownloadsNeverReplaceTheCache) {
    const std::string good = Descriptor(server, 1, {k_Apps[2]});
    server.Serve("/desc", good);
    Start();
    ASSERT_TRUE(TileShown());
    // The only app sits at place 0, so its icon is number 0 although it is the third in `k_Apps`.
    // This copy is the state every case below must leave untouched.
    const std::string icon = ReadBytes(data.Path() / "MoreAppIcon_0.png");
    ASSERT_EQ(icon, Icon(0));

    // `line` is the start of the error expected. Null marks the case that is no error: an older
    // version is turned down with an ordinary message.
    struct Case {
        const char* what;
        std::string descriptor;
        std::string icon;
        const char* line;
    };
    // The icon cases serve the descriptor that is already cached, so they rely on icons being
    // fetched even when the version is not new. The last one is a valid icon followed by 2u << 20
    // = 2097152 zero bytes: its header is fine and the size alone must get it refused.
    const std::vector<Case> cases = {
        {"garbage descriptor", "<html>oops</html>", Icon(0),
         "MoreAppsPage: Error parsing downloaded descriptor file"},
        {"version 0", Descriptor(server, 0, {k_Apps[0]}), Icon(0), nullptr},
        {"icon not an image", good, "GIF89a not really", "MoreAppsPage: icon 0 refused"},
        {"icon 30000 pixels wide", good, WidePng(30000), "MoreAppsPage: icon 0 refused"},
        {"icon over the byte cap", good, Icon(0) + std::string(2u << 20, '\0'),
         "MoreAppsPage: icon 0 refused"},
    };
    // All cases share one data folder, so each begins with the cache that the one before had to
    // leave intact.
    for (const Case& c : cases) {
        server.Serve("/desc", c.descriptor);
        server.Serve("/icon/0", c.icon, 200, "image/png");
        log.Clear();
        Start();
        if (c.line)
            EXPECT_TRUE(StepUntil([&] { return ErrorsStartingWith(c.line) == 1; })) << c.what;
        else
            EXPECT_TRUE(StepUntil([&] {
                return log.Contains("MoreAppsPage: Downloaded version is not new.");
            })) << c.what;
        // Ten more frames, so that a write coming after the log line would still be caught by the
        // comparisons.
        rt->Step(10);
        EXPECT_EQ(ReadBytes(data.Path() / "Pelorin_MoreApps.json"), good) << c.what;
        EXPECT_EQ(ReadBytes(data.Path() / "MoreAppIcon_0.png"), icon) << c.what;
    }
}

TEST_F(MoreAppsPage, ADescriptorServerThatFailsCostsOneLine) {
    for (const char* path : {"/down", "/fail", "/hang", "/huge"}) {
        std::string url = server.Url(path);
        if (std::string(path) == "/down") {
            // This server ends with the block, so the address it gave out no longer has anyone
            // answering; the copied string stays usable.
            test::TestHttpServer gone;
            url = gone.Url("/desc");
        }
        log.Clear();
        Start({{"promo.descriptorUrl", url}, {"web.offline", "false"}});
        const int64_t before = (*rt)->GetClock().FrameCount();
        ASSERT_TRUE(StepUntil([&] { return ErrorsStartingWith("MoreAppsPage: WWW error: ") >= 1; })) << path;
        // Shows that the failure arrived while frames were running. If it had already been logged
        // when Start returned, StepUntil would not have stepped and the difference would be 0.
        EXPECT_GT((*rt)->GetClock().FrameCount() - before, 0) << path;
        size_t descriptorLines = 0;
        // Counting stops at the line that names the replacement, because a failed icon request
        // afterwards logs the same prefix and would be counted as well.
        for (const auto& line : log.Lines()) {
            if (line.text == "MoreAppsPage: using the descriptor shipped with the game" ||
                line.text == "MoreAppsPage: using the cached descriptor")
                break;
            descriptorLines += line.text.rfind("MoreAppsPage: WWW error: ", 0) == 0;
        }
        EXPECT_EQ(descriptorLines, 1u) << path;
    }
}

TEST_F(MoreAppsPage, PicksSkipInstalledAppsAndRepeatWhenAllWereShown) {
    server.Serve("/desc", Descriptor(server, 1));
    Start();
    // The pick waits for the descriptor, so the doubles can still be filled after Start. With two
    // of three apps installed, just one candidate is left and the result no longer depends on
    // chance.
    platform->apps->installed = {k_Apps[0].id, k_Apps[1].id};
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[2].title);
    EXPECT_TRUE(log.Contains(" ********LaunchOtherApp " + k_Apps[2].id));

    // One app, already shown and still on display: both passes run out and it comes again.
    server.Serve("/desc", Descriptor(server, 1, {k_Apps[1]}));
    // The new launch brings a new FakePlatform with nothing installed; otherwise the app offered
    // now would still count as installed from the first half.
    Start();
    game::BundleIdList::instance()->urls = {k_Apps[1].id};
    game::BundleIdList::instance()->onlyOnDisplay = {k_Apps[1].id};
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[1].title);
    // A failing query counts as not installed.
    platform->apps->failing = {k_Apps[1].id};
    game::BundleIdList::instance()->urls.clear();
    game::BundleIdList::instance()->onlyOnDisplay.clear();
    // Picks again within the same launch. The lists were emptied first, so the app counts as not
    // yet shown and the query is what decides.
    game::MoreAppsHandler::instance()->Refresh();
    // The tile from before may still be on the page, and TileShown would accept it at once; these
    // frames let the new pick run first.
    rt->Step(30);
    EXPECT_TRUE(log.Contains("exceptionquery failed for " + k_Apps[1].id));
    ASSERT_TRUE(TileShown());
    EXPECT_EQ(Tiles()[0], k_Apps[1].title);
}

TEST_F(MoreAppsPage, TheInHouseTimerPicksTheNextAppEveryElevenSeconds) {
    server.Serve("/desc", Descriptor(server, 1));
    Start();
    ASSERT_TRUE(TileShown());
    // A reference, not a copy, so later picks show up in it as they are added.
    const std::vector<std::string>& picked = game::BundleIdList::instance()->urls;
    ASSERT_EQ(picked.size(), 1u);
    // Game time in steps of 0.1 s: nine seconds stay short of the eleven, and three more make
    // twelve and pass it. The frames TileShown already ran come on top, which is why the first
    // check keeps some distance.
    rt->StepSeconds(9.0f, 0.1f);
    EXPECT_EQ(picked.size(), 1u);
    rt->StepSeconds(3.0f, 0.1f);
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_TRUE(StepUntil([this] { return Tiles().size() == 1; }));
}

TEST_F(MoreAppsPage, ATapOpensTheStorePageReportsTheIdAndShowsTheNextApp) {
    server.Serve("/desc", Descriptor(server, 1, {k_Apps[0], k_Apps[1]}));
    Start();
    ASSERT_TRUE(TileShown());
    const std::string first = Tiles()[0];
    const std::string id = first == k_Apps[0].title ? k_Apps[0].id : k_Apps[1].id;
    engine::GameObject* tiles = rt->World().Find("Canvas/Tiles");
    auto* view = tiles->GetTransform().Children()[0]->GetGameObject().GetComponent<game::ItemView>();
    // With the scale at 0 game time stands still. The tap must work even then, and it sets the
    // scale to 0.01, so time moves again, if slowly.
    engine::Time::SetTimeScale(0.0f); // a paused screen
    ASSERT_TRUE((*rt)->GetUi().Click(*view->btn.Get()));
    EXPECT_EQ(engine::io::LastOpenedUrl(), "market://details?id=" + id);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.01f);
    // The tapped app left the display list; the next pick joined it at once.
    const std::string other = id == k_Apps[0].id ? k_Apps[1].id : k_Apps[0].id;
    EXPECT_EQ(game::BundleIdList::instance()->onlyOnDisplay, std::vector<std::string>{other});
    // Both conditions are needed: the old tile alone also makes one, and just its title tells it
    // from the next.
    ASSERT_TRUE(StepUntil([&] { return Tiles().size() == 1 && Tiles()[0] != first; }));
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& t : server.Targets())
            if (t.find("&cd=" + id + "&") != std::string::npos)
                return true;
        return false;
    }));
}

TEST_F(MoreAppsPage, TheAmazonBuildLinksToItsStoreAndReportsThroughItsVariant) {
    server.Serve("/desc", Descriptor(server, 1, {k_Apps[0]}));
    Start({}, 1);
    ASSERT_TRUE(TileShown());
    engine::GameObject* tiles = rt->World().Find("Canvas/Tiles");
    auto* view = tiles->GetTransform().Children()[0]->GetGameObject().GetComponent<game::ItemView>();
    ASSERT_TRUE((*rt)->GetUi().Click(*view->btn.Get()));
    EXPECT_EQ(engine::io::LastOpenedUrl(), "amzn://apps/android?p=" + k_Apps[0].id);
    // Both parts must be found in the same request, so an id reported through the other variant
    // does not pass.
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& t : server.Targets())
            if (t.find("&tid=UA-000000000-04&") != std::string::npos &&
                t.find("&cd=" + k_Apps[0].id + "&") != std::string::npos)
                return true;
        return false;
    }));
}

// --- popups ------------------------------------------------------------------------------------

TEST_F(MoreAppsPage, TheRatePromptComesTwoSecondsInOnlyAfterTheMenuWasLeftAndNotSuppressed) {
    struct Case {
        int pop, mgru, amazon;
        bool prompt;
        const char* link;
    };
    // The prompt needs POP set and MGRU not set. The two Cases that meet this differ in the store
    // alone, and so in the link. Each round is a new launch, so the list of shown popups starts
    // empty.
    for (const Case c : {Case{0, 0, 0, false, ""}, Case{1, 1, 0, false, ""},
                         Case{1, 0, 0, true, "market://details?id=com.velmora.dragon"},
                         Case{1, 0, 1, true, "amzn://apps/android?p=com.velmora.dragon"}}) {
        server.Serve("/desc", Descriptor(server, 1));
        Start({{"web.offline", "true"}}, c.amazon);
        (*rt)->GetPreferences().SetInt("POP", c.pop);
        (*rt)->GetPreferences().SetInt("MGRU", c.mgru);
        // 1.9 s is just before the prompt is due and 1.9 + 0.2 = 2.1 s just after, which fixes the
        // delay at two seconds from both sides.
        rt->StepSeconds(1.9f);
        EXPECT_TRUE(platform->popups->shown.empty());
        rt->StepSeconds(0.2f);
        ASSERT_EQ(platform->popups->shown.size(), c.prompt ? 1u : 0u) << c.pop << c.mgru;
        if (!c.prompt)
            continue;
        const auto& shown = platform->popups->shown[0];
        EXPECT_EQ(shown.kind, engine::services::NativePopups::Kind::RateUs);
        EXPECT_EQ(shown.title, "Like this game?");
        EXPECT_EQ(shown.message, "Please take a moment to rate it. Thanks for your support!");
        EXPECT_EQ(shown.link, c.link);
    }
}

TEST_F(MoreAppsPage, PopupAnswersAreLoggedAndTheNoInternetMessageComesOnce) {
    server.Serve("/desc", Descriptor(server, 1));
    Start({{"web.offline", "true"}});
    auto* view = rt->World().Find("MoreApps")->GetComponent<game::PopupView>();
    struct Case {
        void (game::PopupView::*show)();
        MessageState answer;
        const char* line;
    };
    for (const Case c :
         {Case{&game::PopupView::OnRatePopUp, MessageState::RATED, "Rate Button pressed"},
          Case{&game::PopupView::OnRatePopUp, MessageState::REMIND, "Remind Button pressed"},
          Case{&game::PopupView::OnRatePopUp, MessageState::DECLINED, "Declined Button pressed"},
          Case{&game::PopupView::OnDialogPopUp, MessageState::YES, "Yes button pressed"},
          Case{&game::PopupView::OnDialogPopUp, MessageState::NO, "No button pressed"},
          Case{&game::PopupView::OnMessagePopUp, MessageState::OK, "Ok button Clicked"}}) {
        (view->*c.show)();
        platform->popups->Answer(c.answer);
        // One frame for the answer to reach its handler before the log is read.
        rt->Step();
        // Every answer has a line of its own, so exactly one means that its handler ran once; a
        // handler registered twice would give two.
        EXPECT_EQ(log.Count(c.line), 1u) << c.line;
    }
    // The network is lost, comes back and is lost again, with three frames for each state to be
    // noticed. The second loss must not raise the message again.
    platform->network->reachable = false;
    rt->Step(3);
    platform->network->reachable = true;
    rt->Step(3);
    platform->network->reachable = false;
    rt->Step(3);
    std::size_t messages = 0;
    for (const auto& s : platform->popups->shown)
        messages += s.title == "No Internet!" && s.message == "Please connect to internet and try again.";
    EXPECT_EQ(messages, 2u); // the one shown by hand above, and one for the lost network
    // Once the page is gone its handlers are too.
    ASSERT_TRUE((*rt)->GetSceneManager().LoadSceneNow("MainMenu"));
    EXPECT_EQ(platform->popups->HandlerCount(), 0u);
}

} // namespace
