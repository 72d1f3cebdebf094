#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/io/WebRequest.h"
#include "engine/services/DesktopPlatform.h"
#include "engine/services/Services.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine::services {

namespace {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

class DesktopEventAnalytics final : public EventAnalytics, public Polled {
public:
    explicit DesktopEventAnalytics(EventLogOptions options) : m_options(std::move(options)) {
        if (m_options.batchSize == 0)
            m_options.batchSize = 1;
        if (m_options.maxPending < m_options.batchSize)
            m_options.maxPending = m_options.batchSize;
    }

    void LogEvent(const std::string& name) override { Keep({{"name", name}, {"time", UtcNow()}}); }

    void LogEvent(const std::string& name, const std::string& parameter, double value) override {
        nlohmann::json event{{"name", name}, {"time", UtcNow()}, {"parameter", parameter}};
        // JSON has no NaN or infinity; such a value is kept as null rather than losing the event.
        event["value"] = std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
        Keep(std::move(event));
    }

    void Poll(double unscaledNow) override {
        m_now = unscaledNow;
        if (m_inFlight) {
            if (!m_inFlight->IsDone())
                return;
            if (m_inFlight->Error().empty()) {
                m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                           m_sent, m_pending.size())));
            } else {
                io::LogError("Event upload failed: " + m_inFlight->Error() + "; " +
                             std::to_string(m_pending.size()) + " event(s) kept for the next batch");
                // A dead endpoint is tried again only after a whole flush interval.
                m_retryAt = unscaledNow + m_options.flushSeconds;
            }
            m_inFlight.reset();
            m_sent = 0;
        }
        if (m_options.endpoint.empty() || m_pending.empty())
            return;
        const bool full = m_pending.size() >= m_options.batchSize;
        const bool old = unscaledNow - m_pending.front().since >= m_options.flushSeconds;
        if ((!full && !old) || unscaledNow < m_retryAt)
            return;
        io::WebClient* web = io::WebClient::Current();
        if (!web || web->IsOffline())
            return;
        nlohmann::json batch = nlohmann::json::array();
        m_sent = std::min(m_pending.size(), m_options.batchSize);
        for (std::size_t i = 0; i < m_sent; ++i)
            batch.push_back(m_pending[i].event);
        m_inFlight =
            web->Post(m_options.endpoint, nlohmann::json{{"events", batch}}.dump(), "application/json");
    }

private:
    struct Pending {
        nlohmann::json event;
        double since = 0.0;
    };

    void Keep(nlohmann::json event) {
        if (!m_options.enabled)
            return;
        Append(event);
        if (m_options.endpoint.empty())
            return;
        m_pending.push_back({std::move(event), m_now});
        // Events the batch in flight holds stay; only older waiting ones beyond the cap go.
        if (m_pending.size() > m_options.maxPending && m_pending.size() > m_sent) {
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(m_sent));
            if (!m_reportedDrop)
                io::LogError("Event upload: more than " + std::to_string(m_options.maxPending) +
                             " events waiting; the oldest are dropped");
            m_reportedDrop = true;
        }
    }

    void Append(const nlohmann::json& event) {
        if (m_options.file.empty())
            return;
        std::error_code ec;
        if (std::filesystem::file_size(m_options.file, ec) > m_options.maxFileBytes && !ec) {
            auto older = m_options.file;
            older += ".1";
            std::filesystem::rename(m_options.file, older, ec);
        }
        std::string error;
        if (!io::AppendToFile(m_options.file, event.dump() + "\n", &error) && !m_reportedWrite) {
            io::LogError("Event log " + m_options.file.string() + " cannot be written: " + error);
            m_reportedWrite = true;
        }
    }

    EventLogOptions m_options;
    std::deque<Pending> m_pending;
    std::shared_ptr<io::WebRequest> m_inFlight;
    std::size_t m_sent = 0; ///< events of m_pending's front that the batch in flight carries
    double m_now = 0.0;
    double m_retryAt = 0.0;
    bool m_reportedDrop = false;
    bool m_reportedWrite = false;
};

} // namespace

std::unique_ptr<HitAnalytics> MakeDesktopHitAnalytics() {
    class DesktopHitAnalytics final : public HitAnalytics {
    public:
        std::shared_ptr<io::WebRequest> SendHit(const std::string& url) override {
            io::WebClient* web = io::WebClient::Current();
            return web ? web->Get(url) : nullptr;
        }
    };
    return std::make_unique<DesktopHitAnalytics>();
}

std::unique_ptr<EventAnalytics> MakeDesktopEventAnalytics(EventLogOptions options) {
    return std::make_unique<DesktopEventAnalytics>(std::move(options));
}

} // namespace engine::services
