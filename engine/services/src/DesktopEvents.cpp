#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/io/Log.h"
#include "engine/io/WebRequest.h"
#include "engine/services/DesktopPlatform.h"
#include "engine/services/Services.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

namespace engine::services {

namespace {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // gmtime_r fills the caller's own struct, where gmtime would share a static one between
    // threads.
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

/// Identity of a file's contents as the upload mark knows them: its inode. Appends keep it;
/// replacing the file (rotation) gives a new one, so a mark left from before a replacement that
/// did not get its new mark is recognised as another file's.
uint64_t FileIdentity(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

/// A digest of the file's first bytes, up to `length` (at most 256): appends never change them, so
/// with the identity it tells the file a mark was written for from one made anew in its place.
uint64_t HeadDigest(const std::filesystem::path& file, uint64_t length) {
    std::ifstream in(file, std::ios::binary);
    char head[256];
    in.read(head, static_cast<std::streamsize>(std::min<uint64_t>(length, sizeof head)));
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (std::streamsize i = 0; i < in.gcount(); ++i)
        hash = (hash ^ static_cast<unsigned char>(head[i])) * 1099511628211ull;
    return hash;
}

bool Accepted(const io::WebRequest& request) {
    // The status decides: a 2xx whose body was cut off, too long or garbage is still accepted.
    return request.Status() >= 200 && request.Status() <= 299;
}

class DesktopEventAnalytics final : public EventAnalytics, public Polled, public FinishedAtExit {
public:
    explicit DesktopEventAnalytics(EventLogOptions options) : m_options(std::move(options)) {
        if (m_options.batchSize == 0)
            m_options.batchSize = 1;
        if (m_options.maxPending < m_options.batchSize)
            m_options.maxPending = m_options.batchSize;
        m_markFile = m_options.file;
        m_markFile += ".mark";
        if (!m_options.enabled || m_options.file.empty())
            return;
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_options.file, ec);
        m_fileSize = ec ? 0 : size;
        if (Uploading())
            TakeOverEarlierRuns();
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
            if (!Settle())
                // A dead endpoint is tried again only after a whole flush interval.
                m_retryAt = unscaledNow + m_options.flushSeconds;
        }
        if (!Uploading() || m_pending.empty())
            return;
        const bool full = m_pending.size() >= m_options.batchSize;
        const bool old = unscaledNow - m_pending.front().since >= m_options.flushSeconds;
        if ((!full && !old) || unscaledNow < m_retryAt)
            return;
        SendBatch();
    }

    void FinishAtExit() override {
        if (!Uploading())
            return;
        using Clock = std::chrono::steady_clock;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(std::max(0.0, m_options.exitWaitSeconds)));
        io::WebClient* web = io::WebClient::Current();
        while (web) {
            if (!m_inFlight) {
                if (m_pending.empty() || Clock::now() >= deadline || !SendBatch())
                    break;
            }
            while (!m_inFlight->IsDone() && Clock::now() < deadline) {
                web->Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!m_inFlight->IsDone()) {
                // The endpoint keeps the run waiting: what is left goes at the next start.
                m_inFlight->Abort();
                m_inFlight.reset();
                m_sent = 0;
                break;
            }
            if (!Settle())
                break;
        }
    }

private:
    struct Pending {
        nlohmann::json event;
        uint64_t end = 0;   ///< offset in the file just past this event's line
        double since = 0.0; ///< unscaled time it was logged; earlier runs' events count as old
    };

    bool Uploading() const { return !m_options.endpoint.empty() && !m_options.file.empty(); }

    /// Starts the POST of the oldest waiting events; false when nothing could be started.
    bool SendBatch() {
        io::WebClient* web = io::WebClient::Current();
        if (!web || web->IsOffline())
            return false;
        nlohmann::json batch = nlohmann::json::array();
        m_sent = std::min(m_pending.size(), m_options.batchSize);
        for (std::size_t i = 0; i < m_sent; ++i)
            batch.push_back(m_pending[i].event);
        m_inFlight =
            web->Post(m_options.endpoint, nlohmann::json{{"events", batch}}.dump(), "application/json");
        return true;
    }

    /// Reads the finished batch's outcome: accepted events leave the queue and the mark moves past
    /// them. False when the batch was not accepted.
    bool Settle() {
        const bool accepted = Accepted(*m_inFlight);
        if (accepted) {
            const std::size_t done = std::min(m_sent, m_pending.size());
            if (done > 0)
                Advance(m_pending[done - 1].end);
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
        } else {
            const std::string why = m_inFlight->Error().empty()
                                        ? "HTTP " + std::to_string(m_inFlight->Status())
                                        : m_inFlight->Error();
            io::LogError("Event upload failed: " + why + "; " + std::to_string(m_pending.size()) +
                         " event(s) kept for the next batch");
        }
        m_inFlight.reset();
        m_sent = 0;
        return accepted;
    }

    void Keep(nlohmann::json event) {
        if (!m_options.enabled)
            return;
        const uint64_t end = Append(event);
        if (!Uploading())
            return;
        m_pending.push_back({std::move(event), end, m_now});
        DropBeyondCap();
    }

    /// Events the batch in flight holds stay; only older waiting ones beyond the cap go (the file
    /// keeps them, the mark passes them).
    void DropBeyondCap() {
        bool dropped = false;
        while (m_pending.size() > m_options.maxPending && m_pending.size() > m_sent) {
            if (m_sent == 0)
                Advance(m_pending.front().end);
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(m_sent));
            dropped = true;
        }
        if (dropped && !m_reportedDrop) {
            io::LogError("Event upload: more than " + std::to_string(m_options.maxPending) +
                         " events waiting; the oldest are dropped");
            m_reportedDrop = true;
        }
    }

    /// Appends the event's line; gives the file offset just past it (the previous end when the
    /// line could not be written: the event is then only sent, not kept).
    uint64_t Append(const nlohmann::json& event) {
        if (m_options.file.empty())
            return m_fileSize;
        if (m_fileSize > m_options.maxFileBytes)
            Rotate();
        std::string line = event.dump() + "\n";
        // A line cut short (a power cut mid-write) ends here, so the next one starts on its own.
        if (m_needsNewline)
            line.insert(line.begin(), '\n');
        std::string error;
        if (!io::AppendToFile(m_options.file, line, &error)) {
            if (!m_reportedWrite)
                io::LogError("Event log " + m_options.file.string() + " cannot be written: " + error);
            m_reportedWrite = true;
            return m_fileSize;
        }
        m_needsNewline = false;
        m_fileSize += line.size();
        if (m_markStale)
            WriteMark();
        return m_fileSize;
    }

    /// The file moves to FILE.1; what the endpoint has not accepted yet starts the new file, so
    /// rotation never loses an event still to be sent.
    void Rotate() {
        std::error_code ec;
        auto older = m_options.file;
        older += ".1";
        if (!Uploading() || m_mark >= m_fileSize) {
            std::filesystem::rename(m_options.file, older, ec);
            if (ec)
                return;
            m_fileSize = 0;
            m_mark = 0;
            // The new file does not exist until the next line; its mark follows that line.
            m_markStale = Uploading();
            return;
        }
        std::string error;
        const std::optional<std::string> all = io::ReadFile(m_options.file, k_MaxReadBytes, &error);
        if (!all || all->size() < m_mark || !io::WriteFileAtomic(older, *all, &error) ||
            !io::WriteFileAtomic(m_options.file, std::string_view(*all).substr(m_mark), &error)) {
            if (!m_reportedWrite)
                io::LogError("Event log " + m_options.file.string() + " cannot be rotated: " + error);
            m_reportedWrite = true;
            return;
        }
        const uint64_t shift = m_mark;
        for (Pending& p : m_pending)
            p.end = p.end >= shift ? p.end - shift : 0;
        m_fileSize -= shift;
        m_mark = 0;
        WriteMark();
    }

    void Advance(uint64_t mark) {
        if (mark <= m_mark)
            return;
        m_mark = mark;
        WriteMark();
    }

    void WriteMark() {
        const uint64_t identity = FileIdentity(m_options.file);
        m_markStale = identity == 0;
        if (m_markStale)
            return;
        std::string error;
        const nlohmann::json mark{
            {"file", identity}, {"sent", m_mark}, {"head", HeadDigest(m_options.file, m_mark)}};
        if (!io::WriteFileAtomic(m_markFile, mark.dump() + "\n", &error) && !m_reportedMark) {
            io::LogError("Event upload mark " + m_markFile.string() + " cannot be written: " + error);
            m_reportedMark = true;
        }
    }

    /// Queues what earlier runs logged and the endpoint has not accepted, from the mark on.
    void TakeOverEarlierRuns() {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m_options.file, ec))
            return;
        std::string error;
        const std::optional<std::string> all = io::ReadFile(m_options.file, k_MaxReadBytes, &error);
        if (!all) {
            io::LogError("Event log " + m_options.file.string() + " cannot be read for upload: " + error);
            return;
        }
        m_fileSize = all->size();
        m_needsNewline = !all->empty() && all->back() != '\n';
        m_mark = ReadMark(all->size());
        std::size_t at = m_mark;
        std::size_t unreadable = 0;
        while (at < all->size()) {
            const std::size_t newline = all->find('\n', at);
            if (newline == std::string::npos)
                break; // a line cut short: never complete, never sent
            const auto event = io::ParseJson(std::string_view(*all).substr(at, newline - at));
            at = newline + 1;
            if (event && event->is_object() && event->contains("name"))
                m_pending.push_back({*event, at, -std::numeric_limits<double>::infinity()});
            else
                ++unreadable;
        }
        if (unreadable > 0)
            io::LogError("Event log " + m_options.file.string() + ": " + std::to_string(unreadable) +
                         " line(s) are not events and are not sent");
        if (m_pending.empty())
            Advance(at);
        DropBeyondCap();
    }

    /// The accepted length of the file the mark describes, or 0 when it describes another file
    /// (or none can be read: then everything in the file is sent, not lost).
    uint64_t ReadMark(uint64_t fileSize) const {
        const std::optional<std::string> text = io::ReadFile(m_markFile, 256);
        if (!text)
            return 0;
        const auto mark = io::ParseJson(*text);
        if (!mark || !mark->is_object())
            return 0;
        const auto file = mark->find("file");
        const auto sent = mark->find("sent");
        const auto head = mark->find("head");
        if (file == mark->end() || sent == mark->end() || head == mark->end() ||
            !file->is_number_unsigned() || !sent->is_number_unsigned() || !head->is_number_unsigned())
            return 0;
        const uint64_t length = sent->get<uint64_t>();
        if (file->get<uint64_t>() != FileIdentity(m_options.file) || length > fileSize ||
            head->get<uint64_t>() != HeadDigest(m_options.file, length))
            return 0;
        return length;
    }

    static constexpr std::size_t k_MaxReadBytes = std::size_t{64} << 20;

    EventLogOptions m_options;
    std::filesystem::path m_markFile;
    std::deque<Pending> m_pending;
    std::shared_ptr<io::WebRequest> m_inFlight;
    std::size_t m_sent = 0; ///< events of m_pending's front that the batch in flight carries
    uint64_t m_fileSize = 0;
    uint64_t m_mark = 0; ///< the file's bytes before this are accepted (or dropped past the cap)
    double m_now = 0.0;
    double m_retryAt = 0.0;
    bool m_needsNewline = false;
    bool m_markStale = false; ///< the mark on disk describes a file no longer there
    bool m_reportedDrop = false;
    bool m_reportedWrite = false;
    bool m_reportedMark = false;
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
