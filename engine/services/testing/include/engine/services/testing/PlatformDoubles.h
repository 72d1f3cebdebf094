#pragma once

#include "engine/services/EventAnalytics.h"
#include "engine/services/HitAnalytics.h"
#include "engine/services/InstalledApps.h"
#include "engine/services/NativePopups.h"
#include "engine/services/Services.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine::services {

/// Keeps every event it is given.
class FakeEventAnalytics : public EventAnalytics {
public:
    struct Event {
        std::string name;
        std::string parameter; ///< empty for an event without one
        double value = 0.0;
    };
    void LogEvent(const std::string& name) override { events.push_back({name, {}, 0.0}); }
    void LogEvent(const std::string& name, const std::string& parameter, double value) override {
        events.push_back({name, parameter, value});
    }
    std::vector<Event> events;
};

/// Keeps the address of every hit it is given and sends nothing.
class FakeHitAnalytics : public HitAnalytics {
public:
    std::shared_ptr<io::WebRequest> SendHit(const std::string& url) override {
        hits.push_back(url);
        return nullptr;
    }
    std::vector<std::string> hits;
};

/// Records the popups shown; Answer closes the one up with a button at the next poll.
class FakePopups : public NativePopups, public Polled {
public:
    struct Shown {
        Kind kind;
        std::string title;
        std::string message;
        std::string link;
    };
    int Subscribe(Kind kind, Handler handler) override;
    void Unsubscribe(int token) override { m_handlers.erase(token); }
    void ShowMessage(const std::string& title, const std::string& message) override;
    void ShowRateUs(const std::string& title, const std::string& message,
                    const std::string& storeLink) override;
    void ShowDialog(const std::string& title, const std::string& message, const std::string& link) override;
    bool Showing() const override { return m_open.has_value(); }
    void Poll(double unscaledNow) override;

    /// Closes the popup that is up with `state`, delivered at the next poll.
    void Answer(MessageState state) { m_answer = state; }
    std::size_t HandlerCount() const { return m_handlers.size(); }

    std::vector<Shown> shown;

private:
    std::map<int, std::pair<Kind, Handler>> m_handlers;
    int m_next = 0;
    std::optional<Kind> m_open;
    std::optional<MessageState> m_answer;
};

/// Installed exactly when the id is in `installed`; ids in `failing` fail the query.
class FakeInstalledApps : public InstalledApps {
public:
    bool IsInstalled(const std::string& id, std::string* error) override {
        asked.push_back(id);
        if (failing.count(id)) {
            if (error)
                *error = "query failed for " + id;
            return false;
        }
        return installed.count(id) > 0;
    }
    std::set<std::string> installed;
    std::set<std::string> failing;
    std::vector<std::string> asked;
};

class FakeReachability : public Reachability {
public:
    bool IsReachable() const override { return reachable; }
    bool reachable = true;
};

/// Installs the four doubles into `services`.
struct FakePlatform {
    explicit FakePlatform(Services& services);
    FakeEventAnalytics* events = nullptr;
    FakePopups* popups = nullptr;
    FakeInstalledApps* apps = nullptr;
    FakeReachability* network = nullptr;
};

} // namespace engine::services
