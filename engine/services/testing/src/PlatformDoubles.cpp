/*
 * Stands in for the platform's event analytics, popups, installed apps and reachability. A Show
 * call records the popup and marks its kind as open, and Poll later passes a prepared answer to
 * the handlers subscribed for that kind. FakePlatform hands the four fakes to Services and keeps
 * plain pointers to them, so these are valid only while the objects in Services live.
 */
#include "engine/services/testing/PlatformDoubles.h"

namespace engine::services {

int FakePopups::Subscribe(Kind kind, Handler handler) {
    m_handlers.emplace(++m_next, std::make_pair(kind, std::move(handler)));
    return m_next;
}

void FakePopups::ShowMessage(const std::string& title, const std::string& message) {
    shown.push_back({Kind::Message, title, message, {}});
    m_open = Kind::Message;
}

void FakePopups::ShowRateUs(const std::string& title, const std::string& message,
                            const std::string& storeLink) {
    shown.push_back({Kind::RateUs, title, message, storeLink});
    m_open = Kind::RateUs;
}

void FakePopups::ShowDialog(const std::string& title, const std::string& message, const std::string& link) {
    shown.push_back({Kind::Dialog, title, message, link});
    m_open = Kind::Dialog;
}

void FakePopups::Poll(double) {
    if (!m_open || !m_answer)
        return;
    const Kind kind = *m_open;
    const MessageState state = *m_answer;
    // Both are cleared before any handler runs, so a popup opened from a handler stays open and
    // waits for an answer of its own.
    m_open.reset();
    m_answer.reset();
    // Handlers are copied out first, so one that subscribes another does not disturb the walk over
    // m_handlers.
    std::vector<Handler> handlers;
    for (const auto& [token, entry] : m_handlers)
        if (entry.first == kind)
            handlers.push_back(entry.second);
    for (const Handler& h : handlers)
        h(state);
}

FakePlatform::FakePlatform(Services& services) {
    auto e = std::make_unique<FakeEventAnalytics>();
    auto p = std::make_unique<FakePopups>();
    auto a = std::make_unique<FakeInstalledApps>();
    auto n = std::make_unique<FakeReachability>();
    events = e.get();
    popups = p.get();
    apps = a.get();
    network = n.get();
    services.Provide(std::unique_ptr<EventAnalytics>(std::move(e)));
    services.Provide(std::unique_ptr<NativePopups>(std::move(p)));
    services.Provide(std::unique_ptr<InstalledApps>(std::move(a)));
    services.Provide(std::unique_ptr<Reachability>(std::move(n)));
}

} // namespace engine::services
