#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

/// An HTTP server on 127.0.0.1 (a free port) for one test: fixed answers by path, a path that
/// hangs until the test ends, one that answers 500, one that streams a huge body, and a record
/// of every request as its raw target (path and query exactly as sent).
class TestHttpServer {
public:
    TestHttpServer() {
        // A proxy from the environment must not stand between the game and this server.
        ::setenv("no_proxy", "127.0.0.1", 1);
        m_server.Get(R"(/.*)",
                     [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
        m_server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            Answer(req, res);
            std::lock_guard lock(m_mutex);
            m_posts.push_back(req.body);
            m_answered.push_back({req.path, req.body, res.status});
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestHttpServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    /// Answers GETs and POSTs of `path` with `body` and `status`.
    void Serve(const std::string& path, std::string body, int status = 200,
               std::string type = "application/json") {
        std::lock_guard lock(m_mutex);
        m_routes[path] = {std::move(body), status, std::move(type)};
    }
    // Paths beginning "/hang" hold their answer until the server goes, "/fail" ones answer 500,
    // "/huge" ones stream 50 MB.

    std::vector<std::string> Targets() {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    std::vector<std::string> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    /// A POST as answered: its path, its body and the status it got.
    struct Post {
        std::string path;
        std::string body;
        int status = 0;
    };
    /// Every POST in the order its answer went.
    std::vector<Post> Answered() {
        std::lock_guard lock(m_mutex);
        return m_answered;
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
    }

private:
    struct Route {
        std::string body;
        int status = 200;
        std::string type;
    };

    void Answer(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_mutex);
        m_targets.push_back(req.target);
        if (req.path.rfind("/hang", 0) == 0) {
            m_release.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            res.set_content("late", "text/plain");
            return;
        }
        if (req.path.rfind("/fail", 0) == 0) {
            res.status = 500;
            res.set_content("server error", "text/plain");
            return;
        }
        if (req.path.rfind("/huge", 0) == 0) {
            res.set_chunked_content_provider("application/json",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 static const std::string chunk(64 * 1024, ' ');
                                                 if (offset >= std::size_t{50} << 20) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
            return;
        }
        const auto it = m_routes.find(req.path);
        if (it == m_routes.end()) {
            res.status = 404;
            return;
        }
        res.status = it->second.status;
        res.set_content(it->second.body, it->second.type.c_str());
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_targets;
    std::vector<std::string> m_posts;
    std::vector<Post> m_answered;
};

} // namespace test
