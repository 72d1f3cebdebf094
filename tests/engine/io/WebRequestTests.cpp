/*
 * Runs a WebClient against a small HTTP server inside the test process and checks what its
 * requests report: body, status, error text and when they count as done. A transfer advances while
 * the test calls Poll, so nearly all tests start a request, drive it with PollUntilDone or PollFor
 * and then read the result from the shared handle. The server answers on its own threads; the test
 * thread steers it through Release and reads its hit counter. Failures come back as text in Error
 * with an empty body, so the tests compare strings and expect no exceptions.
 */
#include "engine/io/Log.h"
#include "engine/io/WebRequest.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace engine::io {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The length is spelled out because the first byte is zero: built from the bare literal, the
// string would end there and be empty. The 14 bytes are three raw bytes, a space, seven letters,
// CR, LF and one byte above 0x7f.
const std::string k_Binary{"\x00\xff\x01 velmora\r\n\x80", 14};

/// An HTTP server on 127.0.0.1 (any free port) for the lifetime of one test. Its slow route holds
/// its answer until Release (or five seconds), so a test can keep a transfer running as long as it
/// needs and teardown never waits on it.
class LocalServer {
public:
    // Routes and logger are registered before the listening thread starts, so no request can meet
    // a half-filled route table. Binding comes before listening because Url needs the port that
    // the system picked. The loop at the end holds the constructor back until the server is
    // running; a test can then connect at once, and the stop call in the destructor finds a
    // running server.
    LocalServer() {
        m_server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("Island ready", "text/plain");
        });
        m_server.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(k_Binary, "application/octet-stream");
        });
        m_server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            // A 304 carries no body; sending one would garble the next answer on the connection.
            if (res.status != 304) {
                res.set_content("status page", "text/plain");
            }
        });
        // Announces its length up front.
        m_server.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The number in the path is the body size, so /sized/1001 answers with 1001 bytes and
            // /sized/0 with an empty body.
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        // Streams in chunks of 100 bytes without announcing a length.
        m_server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
                    // The provider is called again with a growing offset, and the last chunk is
                    // whatever remains. For a total of 1001 it sends ten chunks of 100 and then
                    // one byte at offset 1000, where offset plus chunk size equals the total and
                    // done ends the stream.
                    const std::string chunk(std::min<std::size_t>(100, total - offset), 'y');
                    sink.write(chunk.data(), chunk.size());
                    if (offset + chunk.size() == total) {
                        sink.done();
                    }
                    return true;
                });
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            // Waiting gives up the mutex, so several slow requests can be held at the same time
            // and Release can still take the lock. The predicate covers spurious wakeups, and also
            // a request that arrives after Release, which passes straight through.
            m_released.wait_for(lock, 5s, [this] { return m_open; });
            res.set_content("late", "text/plain");
        });
        m_server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("landed", "text/plain");
            } else {
                // Each hop redirects to the next lower number, so /hop/N costs exactly N redirects
                // before "landed" is sent.
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        m_server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        m_server.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/secret");
        });
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Runs on the server's threads while a test reads Hits from its own, which is why the
        // counter is atomic.
        m_server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++m_hits; });

        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // The order matters: held slow handlers are let go first, then the server stops accepting,
    // then the thread is joined. Without Release, shutdown could sit out the five seconds of a
    // held answer, and destroying a thread that was not joined would terminate the program.
    ~LocalServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// "127.0.0.1:<port><path>", for building addresses with any scheme.
    std::string HostAndPath(const std::string& path) const {
        return "127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::string Url(const std::string& path) const { return "http://" + HostAndPath(path); }
    /// How many requests the server has answered.
    int Hits() const { return m_hits; }
    /// Lets every held and future slow answer go out.
    void Release() {
        {
            // The flag changes under the mutex so that a handler which has just checked it, but is
            // not yet asleep, cannot miss the notification. The flag is not set back, so a server
            // stays released for the rest of its test.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_hits{0};
    std::mutex m_mutex;
    std::condition_variable m_released;
    // Guarded by m_mutex; the slow route waits for it to become true.
    bool m_open = false;
};

/// Polls the way the frame loop does until `request` is done or `limit` has passed.
bool PollUntilDone(WebClient& client, const WebRequest& request, std::chrono::milliseconds limit = 5s) {
    // The deadline uses the steady clock, so a change of the system time cannot shorten or stretch
    // the wait.
    const auto end = Clock::now() + limit;
    while (!request.IsDone() && Clock::now() < end) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    // Asks the request rather than the clock, so one that finishes in the very last Poll still
    // counts as done.
    return request.IsDone();
}

/// Polls for `duration` regardless of progress.
void PollFor(WebClient& client, std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
}

// GoogleTest builds a new fixture for each test, so every test here gets its own server, port and
// hit counter, with the slow route closed again. Clients are locals of the test body and are
// therefore destroyed before the server they talk to.
class WebRequestTest : public ::testing::Test {
protected:
    // A proxy from the environment must not stand between the client and the local server.
    void SetUp() override { ::setenv("no_proxy", "127.0.0.1", 1); }

    LocalServer server;
};

TEST_F(WebRequestTest, TextBodyArrivesAfterPolling) {
    WebClient client;
    const std::shared_ptr<WebRequest> request = client.Get(server.Url("/text"));
    // Poll has not run yet, so the request must still be open and empty, however quickly the
    // server could answer.
    EXPECT_FALSE(request->IsDone());
    EXPECT_TRUE(request->Text().empty());
    EXPECT_EQ(client.ActiveCount(), 1u);

    ASSERT_TRUE(PollUntilDone(client, *request));
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->Text(), "Island ready");
    EXPECT_EQ(request->Url(), server.Url("/text"));
    // A finished request leaves the active count even though the test still holds its handle.
    EXPECT_EQ(client.ActiveCount(), 0u);

    // The scheme is matched without regard to case, as addresses allow.
    const auto upper = client.Get("HTTP://" + server.HostAndPath("/text"));
    ASSERT_TRUE(PollUntilDone(client, *upper));
    EXPECT_EQ(upper->Error(), "");
    EXPECT_EQ(upper->Text(), "Island ready");
}

TEST_F(WebRequestTest, BinaryBodyArrivesByteForByte) {
    WebClient client;
    const auto request = client.Get(server.Url("/binary"));
    ASSERT_TRUE(PollUntilDone(client, *request));
    ASSERT_EQ(request->Error(), "");
    const std::span<const std::byte> bytes = request->Bytes();
    ASSERT_EQ(bytes.size(), k_Binary.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast to std::byte compares bit patterns, so the bytes 0xff and 0x80 match whether
        // char is signed or not.
        EXPECT_EQ(bytes[i], static_cast<std::byte>(k_Binary[i])) << "byte " << i;
    }
    // String comparison goes by length and content, so this also shows that Text does not stop at
    // the leading zero byte.
    EXPECT_EQ(request->Text(), k_Binary);
}

TEST_F(WebRequestTest, FinalStatusOutside2xxIsAnErrorWithNoBody) {
    struct Case {
        int status;
        std::string error;
    };
    // 200 and 299 are the two ends of the accepted range. 304 is no failure on the server's side,
    // but it lies outside 2xx and so is reported as an error like the rest.
    const Case cases[] = {{200, ""},         {201, ""},         {299, ""},         {304, "HTTP 304"},
                          {404, "HTTP 404"}, {410, "HTTP 410"}, {500, "HTTP 500"}, {503, "HTTP 503"}};
    WebClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto request = client.Get(server.Url("/status/" + std::to_string(c.status)));
        ASSERT_TRUE(PollUntilDone(client, *request));
        EXPECT_EQ(request->Error(), c.error);
        EXPECT_EQ(request->Status(), c.status);
        // The server does send "status page" with a 404 or 500, so an empty text here means that
        // the client dropped the body of a failed answer. The status stays readable in both cases.
        EXPECT_EQ(request->Text(), c.error.empty() ? "status page" : "");
        EXPECT_EQ(request->Bytes().size(), request->Text().size());
    }
}

TEST_F(WebRequestTest, BodyAboveTheCapIsAbortedWithAnError) {
    struct Case {
        std::string path;
        bool fits;
    };
    // Announced lengths are refused before the body arrives; streamed ones as soon as they pass.
    const Case cases[] = {{"/sized/1000", true},   {"/sized/1001", false},   {"/sized/500000", false},
                          {"/chunked/1000", true}, {"/chunked/1001", false}, {"/chunked/500000", false},
                          {"/sized/0", true}};
    WebLimits limits;
    // The cap is inclusive: a body of exactly 1000 bytes passes, 1001 fails. The chunked route
    // reaches 1001 only with its eleventh chunk, so there the client has to count while it
    // receives.
    limits.maxBodyBytes = 1000;
    WebClient client(limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = client.Get(server.Url(c.path));
        ASSERT_TRUE(PollUntilDone(client, *request));
        if (c.fits) {
            EXPECT_EQ(request->Error(), "");
            // The expected size is read back from the path: for "/sized/1000" the last slash is at
            // index 6, and the text from index 7 on gives 1000.
            EXPECT_EQ(request->Text().size(), std::stoul(c.path.substr(c.path.rfind('/') + 1)));
        } else {
            EXPECT_EQ(request->Error(), "body larger than 1000 bytes");
            // Bytes received before the cap was passed must not show up as a truncated body.
            EXPECT_EQ(request->Text(), "");
        }
    }
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST_F(WebRequestTest, SlowServerHitsTheTotalTimeout) {
    WebLimits limits;
    limits.connectTimeoutMs = 1000;
    // Far below the five seconds for which the route holds its answer, and below the connect
    // timeout too, so the total limit is the one that ends this request.
    limits.totalTimeoutMs = 200;
    WebClient client(limits);
    const auto start = Clock::now();
    const auto request = client.Get(server.Url("/slow"));
    ASSERT_TRUE(PollUntilDone(client, *request, 3s));
    // The bound leaves room for a busy machine but stays under the five second hold, so passing it
    // means the client gave up by itself.
    EXPECT_LT(Clock::now() - start, 2s);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The wording after the prefix is left open, and the message prints the full error on
    // failure.
    EXPECT_EQ(request->Error().rfind("timed out: ", 0), 0u) << request->Error();
    EXPECT_EQ(request->Text(), "");
}

TEST_F(WebRequestTest, PollNeverWaitsForASlowResponse) {
    WebClient client;
    const auto request = client.Get(server.Url("/slow"));
    const auto end = Clock::now() + 300ms;
    Clock::duration longest{};
    while (Clock::now() < end) {
        const auto before = Clock::now();
        client.Poll();
        // Only the Poll call is timed, not the sleep after it. The longest single call counts,
        // because an average over 300 ms would hide one long stall.
        longest = std::max(longest, Clock::now() - before);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(request->IsDone());
    EXPECT_LT(longest, 20ms);

    // Until here the answer was held back; releasing it shows that the request was merely waiting
    // and still completes normally.
    server.Release();
    ASSERT_TRUE(PollUntilDone(client, *request));
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Text(), "late");
}

TEST_F(WebRequestTest, OtherSchemesFailAtOnceWithoutTouchingTheNetwork) {
    const std::string hostAndPath = server.HostAndPath("/text");
    // Besides plain foreign schemes the list holds near misses: upper case, "httpx", which merely
    // begins with http, a leading space before a good address, and an empty string.
    const std::string urls[] = {"file:///etc/passwd",
                                "FILE:///etc/hosts",
                                "ftp://" + hostAndPath,
                                "gopher://" + hostAndPath,
                                "httpx://" + hostAndPath,
                                "javascript:alert(1)",
                                hostAndPath, // no scheme: must not be guessed as http
                                " " + server.Url("/text"),
                                ""};
    WebClient client;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const auto request = client.Get(url);
        // There is no Poll between Get and this check: a refused address yields a handle that is
        // finished from the start and does not enter the active count.
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->Error(), "not an http or https address");
        EXPECT_EQ(request->Status(), 0);
        EXPECT_EQ(client.ActiveCount(), 0u);
    }
    // Polling for a while gives a transfer that was started by mistake time to reach the server,
    // so the zero hits below carry some weight.
    PollFor(client, 50ms);
    EXPECT_EQ(server.Hits(), 0);
}

TEST_F(WebRequestTest, RedirectsAreFollowedUpToFiveAndOnlyToHttp) {
    WebClient client;
    // Goes 5, 4, 3, 2, 1, 0: five redirects, exactly the number allowed. The status checked below
    // is that of the final answer, not of a redirect.
    const auto five = client.Get(server.Url("/hop/5"));
    ASSERT_TRUE(PollUntilDone(client, *five));
    EXPECT_EQ(five->Error(), "");
    EXPECT_EQ(five->Status(), 200);
    EXPECT_EQ(five->Text(), "landed");

    struct Case {
        const char* path;
        const char* reason; ///< A word curl's error text must contain.
    };
    // /hop/6 needs one redirect more than allowed. The other two point away from http, and the
    // quoted scheme in the error shows that the target's scheme was the reason, not a failed
    // connection.
    const Case cases[] = {{"/hop/6", "redirects"}, {"/to-file", "\"file\""}, {"/to-ftp", "\"ftp\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = client.Get(server.Url(c.path));
        ASSERT_TRUE(PollUntilDone(client, *request));
        EXPECT_NE(request->Error().find(c.reason), std::string::npos) << request->Error();
        EXPECT_EQ(request->Text(), "");
    }
}

TEST_F(WebRequestTest, OfflineFailsNewRequestsAtOnce) {
    WebClient client;
    const auto running = client.Get(server.Url("/text"));
    client.SetOffline(true);
    EXPECT_TRUE(client.IsOffline());
    // The address is a good one that worked a moment ago, so going offline is the only reason left
    // to refuse it.
    const auto refused = client.Get(server.Url("/text"));
    EXPECT_TRUE(refused->IsDone());
    EXPECT_EQ(refused->Error(), "offline");

    // A request started before going offline finishes normally.
    ASSERT_TRUE(PollUntilDone(client, *running));
    EXPECT_EQ(running->Text(), "Island ready");
    // The single hit belongs to the request that was already running; the refused one did not
    // reach the server.
    EXPECT_EQ(server.Hits(), 1);

    client.SetOffline(false);
    const auto again = client.Get(server.Url("/text"));
    ASSERT_TRUE(PollUntilDone(client, *again));
    EXPECT_EQ(again->Text(), "Island ready");
}

TEST_F(WebRequestTest, UnreachableServerGivesAnErrorNotAHang) {
    // A bound socket that never listens: connecting to its port is refused straight away.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(blocker, 0);
    sockaddr_in address{};
    // The port stays zero, which asks the system to pick a free one. getsockname then writes the
    // chosen port back into the same structure, in network byte order, hence the ntohs below. The
    // socket stays open during the request, which keeps the port reserved.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length), 0);

    WebClient client;
    const auto request = client.Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ASSERT_TRUE(PollUntilDone(client, *request, 3s));
    EXPECT_NE(request->Error(), "");
    // A refusal must be reported as such. Being told "timed out" would mean that the client had
    // waited instead of noticing the refused connection.
    EXPECT_EQ(request->Error().rfind("timed out", 0), std::string::npos) << request->Error();
    EXPECT_EQ(request->Status(), 0);
    ::close(blocker);
}

TEST_F(WebRequestTest, PostSendsItsBodyAndTypeAndReadsTheAnswer) {
    WebClient client;
    // The explicit length carries the body past the zero byte that follows the 18 characters of
    // JSON, so a Post that measured its body as a C string would lose the end and fail the
    // comparison.
    const std::string body{"{\"events\": [1, 2]}\0tail", 22};
    const auto request = client.Post(server.Url("/echo"), body, "application/json");
    ASSERT_TRUE(PollUntilDone(client, *request));
    EXPECT_EQ(request->Error(), "");
    // The route answers with content type, a bar and the body, so one comparison covers both the
    // header and every byte sent.
    EXPECT_EQ(request->Text(), "application/json|" + body);
    // The same rules as a GET: no other schemes, nothing while offline.
    EXPECT_EQ(client.Post("file:///tmp/x", "a", "text/plain")->Error(), "not an http or https address");
    client.SetOffline(true);
    EXPECT_EQ(client.Post(server.Url("/echo"), "a", "text/plain")->Error(), "offline");
}

TEST_F(WebRequestTest, AbortStopsARunningRequestOnly) {
    WebClient client;
    const auto slow = client.Get(server.Url("/slow"));
    // Some polling first, so that Abort meets a transfer in progress and not one that was merely
    // queued.
    PollFor(client, 20ms);
    slow->Abort();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_EQ(slow->Error(), "aborted");
    // Abort takes effect at once; no further Poll is needed for the request to be done and off the
    // active count.
    EXPECT_EQ(client.ActiveCount(), 0u);
    slow->Abort();
    EXPECT_EQ(slow->Error(), "aborted");

    const auto done = client.Get(server.Url("/text"));
    ASSERT_TRUE(PollUntilDone(client, *done));
    // Aborting after completion changes nothing: the result stays readable and no error is added.
    done->Abort();
    EXPECT_EQ(done->Error(), "");
    EXPECT_EQ(done->Text(), "Island ready");
}

TEST_F(WebRequestTest, DroppedHandleStopsItsTransfer) {
    WebClient client;
    // The returned handle is dropped at the end of this statement. The transfer still counts as
    // active until the next Poll notices that nobody holds it, hence 2 before that call and 1
    // after it.
    client.Get(server.Url("/slow"));
    const auto kept = client.Get(server.Url("/slow"));
    EXPECT_EQ(client.ActiveCount(), 2u);
    client.Poll();
    EXPECT_EQ(client.ActiveCount(), 1u);

    server.Release();
    ASSERT_TRUE(PollUntilDone(client, *kept));
    EXPECT_EQ(kept->Text(), "late");
}

TEST_F(WebRequestTest, ClientGoingAwayAbortsRunningRequests) {
    auto client = std::make_unique<WebClient>();
    WebClient::SetCurrent(client.get());
    EXPECT_EQ(WebClient::Current(), client.get());
    const auto request = client->Get(server.Url("/slow"));
    PollFor(*client, 20ms);

    // Destroying the client ends its running request and also clears the current client, so
    // Current does not hand out a dangling pointer.
    client.reset();
    EXPECT_EQ(WebClient::Current(), nullptr);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "aborted");
    // The handle outlives its client, so Abort must work without reaching back into it.
    request->Abort();
    EXPECT_EQ(request->Error(), "aborted");
}

TEST(WebLimitsTest, LimitsThatAreNotPositiveFallBackToDefaults) {
    // The errors are expected here, so they are kept off the console. The capture is created
    // before the client because the messages come from the client's constructor.
    SetLogToStderr(false);
    LogCapture capture;
    WebClient client(WebLimits{0, -5, 0});
    SetLogToStderr(true);

    const WebLimits defaults;
    EXPECT_EQ(client.Limits().connectTimeoutMs, defaults.connectTimeoutMs);
    EXPECT_EQ(client.Limits().totalTimeoutMs, defaults.totalTimeoutMs);
    EXPECT_EQ(client.Limits().maxBodyBytes, defaults.maxBodyBytes);
    // One message per rejected value: 0, -5 and 0. Each limit is checked separately, so a bad one
    // does not hide the next.
    EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(capture.Contains("Web limit totalTimeoutMs must be positive, not -5; using 30000"));
}

} // namespace
} // namespace engine::io
