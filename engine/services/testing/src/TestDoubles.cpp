/*
 * Simulates ad networks, a native ad plugin and local notifications in memory, writing the ad
 * calls to a common journal. Load only marks an ad as pending; the result arrives through
 * callbacks when FakeAdNetwork::Poll runs, and CloseAll plays the user closing full-screen ads.
 * The network and its ads hold one Shared block, which carries the fill and throw switches and the
 * list of live ads. The plugin likewise queues emitted events until its Poll. FakeServices builds
 * the doubles, gives them to Services and keeps plain pointers for the test to steer them.
 */
#include "engine/services/testing/TestDoubles.h"

#include <algorithm>
#include <stdexcept>

namespace engine::services {

namespace {
const char* PositionWord(AdPosition p) {
    switch (p) {
    case AdPosition::Top:
        return "top";
    case AdPosition::Bottom:
        return "bottom";
    case AdPosition::TopLeft:
        return "top-left";
    case AdPosition::TopRight:
        return "top-right";
    case AdPosition::BottomLeft:
        return "bottom-left";
    case AdPosition::BottomRight:
        return "bottom-right";
    case AdPosition::MiddleLeft:
        return "middle-left";
    case AdPosition::Custom:
        return "custom";
    }
    return "?";
}
// A smart size ignores width and height; a fixed one reads like "320x50".
std::string SizeWord(AdSize s) {
    return s.smart ? std::string("smart") : std::to_string(s.width) + "x" + std::to_string(s.height);
}
} // namespace

// Owned jointly by the network and each of its ads through shared_ptr, so an ad that outlives the
// network can still write to the journal and leave the live list.
struct FakeAdNetwork::Shared {
    std::string name;
    std::shared_ptr<CallJournal> journal;
    // Both arrays are indexed by the numeric value of AdKind, so a kind used here must lie in 0 to
    // 2.
    bool fills[3] = {true, true, true};
    bool throws[3] = {false, false, false};
    // Not owning: each ad adds itself in its constructor and removes itself in its destructor.
    std::vector<class FakeObject*> live;
    // Points at the network's own counter while the network lives, and is redirected by its
    // destructor.
    int* shown = nullptr;

    void Note(const std::string& line) {
        if (journal)
            journal->push_back(line);
    }
};

// The common face of full-screen ads and banners, which lets Poll and CloseAll walk one list.
// Close does nothing unless overridden, so CloseAll leaves banners alone.
class FakeObject {
public:
    virtual ~FakeObject() = default;
    virtual void Deliver() = 0;
    virtual void Close() {}
};

namespace {

class FakeFullScreen final : public FullScreenAd, public FakeObject {
public:
    FakeFullScreen(std::shared_ptr<FakeAdNetwork::Shared> shared, AdKind kind, std::string unit)
        : m_shared(std::move(shared)), m_kind(kind),
          m_prefix(m_shared->name + " " + KindName(kind) + " " + unit) {
        m_shared->live.push_back(this);
    }
    ~FakeFullScreen() override { std::erase(m_shared->live, this); }

    // Call comes before the state changes, so a load that throws leaves the ad as it was. A load
    // that succeeds drops an ad already loaded.
    void Load(const AdRequest&) override {
        Call("load");
        m_pending = true;
        m_loaded = false;
    }
    // The query itself is journalled and can throw like the other calls, hence the const_cast; the
    // loaded state does not change.
    bool IsLoaded() const override {
        const_cast<FakeFullScreen*>(this)->Call("ready?");
        return m_loaded;
    }
    // Showing uses up the loaded ad: a second Show returns false until another Load has been
    // filled by Poll. The journal has the attempt either way, but the counter rises only on
    // success.
    bool Show() override {
        Call("show");
        if (!m_loaded)
            return false;
        m_loaded = false;
        m_showing = true;
        ++*m_shared->shown;
        return true;
    }
    bool IsShowing() const override { return m_showing; }

    void Deliver() override {
        if (!m_pending)
            return;
        // Cleared before the callbacks, so a Load made from inside one stays pending for the next
        // Poll.
        m_pending = false;
        m_loaded = m_shared->fills[static_cast<int>(m_kind)];
        if (m_loaded) {
            // The callback is copied to a local, so it stays alive even if the handler replaces it
            // while it runs.
            if (auto cb = callbacks.loaded)
                cb();
        } else if (auto cb = callbacks.failed) {
            cb("No fill");
        }
    }
    void Close() override {
        if (!m_showing)
            return;
        // A rewarded ad reports its reward here, at closing, and before the closed callback. The
        // flag is already down, so a callback that asks IsShowing gets false.
        m_showing = false;
        if (m_kind == AdKind::Rewarded)
            if (auto cb = callbacks.rewarded)
                cb("coins", 1.0);
        if (auto cb = callbacks.closed)
            cb();
    }

private:
    // Notes the call first and throws afterwards, so the journal also lists calls that failed.
    void Call(const std::string& what) {
        m_shared->Note(m_prefix + ": " + what);
        if (m_shared->throws[static_cast<int>(m_kind)])
            throw std::runtime_error(m_prefix + " broke during " + what);
    }
    std::shared_ptr<FakeAdNetwork::Shared> m_shared;
    AdKind m_kind;
    std::string m_prefix;
    bool m_pending = false;
    bool m_loaded = false;
    bool m_showing = false;
};

class FakeBanner final : public BannerView, public FakeObject {
public:
    FakeBanner(std::shared_ptr<FakeAdNetwork::Shared> shared, FakeAdNetwork::BannerInfo described)
        : m_shared(std::move(shared)), info(std::move(described)) {
        m_shared->live.push_back(this);
    }
    // The drop is journalled, so a test can tell a destroyed banner from a hidden one.
    ~FakeBanner() override {
        m_shared->Note(Prefix() + ": dropped");
        std::erase(m_shared->live, this);
    }

    // Unlike a full-screen ad, a banner keeps m_loaded while it reloads, so one already on screen
    // stays visible until Deliver decides the new result.
    void Load(const AdRequest&) override {
        Call("load");
        m_pending = true;
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override {
        Call("show");
        m_wanted = true;
    }
    void Hide() override {
        Call("hide");
        m_wanted = false;
    }
    void SetPosition(AdPosition position, int x, int y) override {
        // Set before Call, because Prefix reads the position: a move from top to bottom is noted
        // under "bottom", and the new place stays even if Call throws.
        info.position = position;
        info.x = x;
        info.y = y;
        Call(std::string("move ") + PositionWord(position));
    }
    // Show and the fill may come in either order; a banner shown before it has loaded becomes
    // visible once Poll fills it.
    bool IsVisible() const override { return m_loaded && m_wanted; }
    void Deliver() override {
        if (!m_pending)
            return;
        m_pending = false;
        m_loaded = m_shared->fills[static_cast<int>(AdKind::Banner)];
        if (m_loaded) {
            if (auto cb = callbacks.loaded)
                cb();
        } else if (auto cb = callbacks.failed) {
            cb("No fill");
        }
    }

    // Built anew for each line because the position can change. Network "net", unit "u1", size
    // 320x50 at the bottom gives "net banner u1 320x50 bottom".
    std::string Prefix() const {
        return m_shared->name + " banner " + info.unit + " " + SizeWord(info.size) + " " +
               PositionWord(info.position);
    }

private:
    void Call(const std::string& what) {
        m_shared->Note(Prefix() + ": " + what);
        if (m_shared->throws[static_cast<int>(AdKind::Banner)])
            throw std::runtime_error(Prefix() + " broke during " + what);
    }
    std::shared_ptr<FakeAdNetwork::Shared> m_shared;

public:
    FakeAdNetwork::BannerInfo info;

private:
    bool m_pending = false;
    bool m_loaded = false;
    bool m_wanted = false;
};

} // namespace

FakeAdNetwork::FakeAdNetwork(std::string name, std::shared_ptr<CallJournal> journal)
    : m_name(name), m_shared(std::make_shared<Shared>()) {
    // The member m_name took a copy, so the parameter still holds its text here and can be moved.
    m_shared->name = std::move(name);
    m_shared->journal = std::move(journal);
    m_shared->shown = &m_shown;
}

FakeAdNetwork::~FakeAdNetwork() {
    // Ads the game still holds outlive the network; they must not count into a freed counter.
    static int sink = 0;
    m_shared->shown = &sink;
}

void FakeAdNetwork::SetFill(AdKind kind, bool fills) {
    m_shared->fills[static_cast<int>(kind)] = fills;
}
void FakeAdNetwork::SetThrows(AdKind kind, bool throws) {
    m_shared->throws[static_cast<int>(kind)] = throws;
}
void FakeAdNetwork::CloseAll() {
    // Callbacks may create or destroy ads, so the walk uses a copy of the list and looks each
    // pointer up in the real one before touching it. Ads created meanwhile are left out of this
    // pass.
    const auto live = m_shared->live;
    for (FakeObject* o : live)
        if (std::find(m_shared->live.begin(), m_shared->live.end(), o) != m_shared->live.end())
            o->Close();
}
std::vector<const BannerView*> FakeAdNetwork::VisibleBanners() const {
    std::vector<const BannerView*> out;
    for (FakeObject* o : m_shared->live)
        if (auto* b = dynamic_cast<FakeBanner*>(o); b && b->IsVisible())
            out.push_back(b);
    return out;
}
// A view that is not a FakeBanner yields a default BannerInfo rather than an error.
FakeAdNetwork::BannerInfo FakeAdNetwork::Describe(const BannerView& banner) {
    const auto* b = dynamic_cast<const FakeBanner*>(&banner);
    return b ? b->info : BannerInfo{};
}
void FakeAdNetwork::Initialize(const std::string& appKey) {
    m_shared->Note(m_name + ": initialise " + appKey);
}
std::unique_ptr<FullScreenAd> FakeAdNetwork::CreateInterstitial(const std::string& unit) {
    return std::make_unique<FakeFullScreen>(m_shared, AdKind::Interstitial, unit);
}
std::unique_ptr<FullScreenAd> FakeAdNetwork::CreateRewarded(const std::string& unit) {
    return std::make_unique<FakeFullScreen>(m_shared, AdKind::Rewarded, unit);
}
std::unique_ptr<BannerView> FakeAdNetwork::CreateBanner(const std::string& unit, AdSize size,
                                                        AdPosition position, int x, int y) {
    return std::make_unique<FakeBanner>(m_shared, BannerInfo{unit, size, position, x, y});
}
void FakeAdNetwork::Poll(double) {
    // Same copy and lookup as in CloseAll: a loaded callback may drop another ad, which must then
    // be skipped.
    const auto live = m_shared->live;
    for (FakeObject* o : live)
        if (std::find(m_shared->live.begin(), m_shared->live.end(), o) != m_shared->live.end())
            o->Deliver();
}

// ---------------------------------------------------------------------------------------------

FakeNativeAdPlugin::FakeNativeAdPlugin(std::string name, std::shared_ptr<CallJournal> journal)
    : m_name(std::move(name)), m_journal(std::move(journal)) {}

// Nothing reaches the handlers until Poll, so a test can queue several events and deliver them in
// order.
void FakeNativeAdPlugin::Emit(Channel channel, std::string eventName, std::string message) {
    m_queued.emplace_back(channel, std::move(eventName), std::move(message));
}
void FakeNativeAdPlugin::Subscribe(Channel channel, Handler handler) {
    m_handlers.emplace(channel, std::move(handler));
}
void FakeNativeAdPlugin::Initialize() {
    m_journal->push_back(m_name + ": initialise");
}
void FakeNativeAdPlugin::ShowBannerRelative(const std::string& unit, AdSize size, AdPosition position,
                                            int marginY, const std::string& instanceName) {
    const std::string what =
        unit + " " + SizeWord(size) + " " + PositionWord(position) + " " + std::to_string(marginY);
    m_journal->push_back(m_name + " banner " + instanceName + ": show " + what);
    // One entry per instance name: showing the same instance again replaces its description.
    banners[instanceName] = what;
}
void FakeNativeAdPlugin::RemoveBanner(const std::string& instanceName) {
    m_journal->push_back(m_name + " banner " + instanceName + ": remove");
    banners.erase(instanceName);
}
bool FakeNativeAdPlugin::HasBanner(const std::string& instanceName) const {
    return banners.count(instanceName) != 0;
}
void FakeNativeAdPlugin::LoadInterstitial(const std::string& unit) {
    m_journal->push_back(m_name + " interstitial " + unit + ": load");
}
void FakeNativeAdPlugin::ShowInterstitial() {
    m_journal->push_back(m_name + " interstitial: show");
}
void FakeNativeAdPlugin::Poll(double) {
    // The queue is taken out whole, so an event emitted by a handler waits for the next Poll
    // instead of extending this one.
    const auto queued = std::move(m_queued);
    // A moved-from vector has no promised content; clearing makes it surely empty for new events.
    m_queued.clear();
    for (const auto& [channel, name, message] : queued) {
        auto [first, last] = m_handlers.equal_range(channel);
        // Copied for each event, so a handler may subscribe during the call; the newcomer is first
        // called for the next event on its channel.
        std::vector<Handler> handlers;
        for (auto it = first; it != last; ++it)
            handlers.push_back(it->second);
        for (const auto& h : handlers)
            h(name, message);
    }
}

// ---------------------------------------------------------------------------------------------

void FakeLocalNotifications::Initialize(bool cancelPending) {
    ++initialisations;
    if (cancelPending)
        scheduled.clear();
}
int FakeLocalNotifications::Schedule(const Notification& notification) {
    scheduled.push_back(notification);
    // The number is the list's length after adding: 1, then 2, and from 1 again once Initialize
    // has cleared the list.
    return static_cast<int>(scheduled.size());
}

// ---------------------------------------------------------------------------------------------

FakeServices::FakeServices(Services& services, const AdNetworkNames& names)
    : journal(std::make_shared<CallJournal>()) {
    // Services takes ownership, so each plain pointer is saved before the move. The order of names
    // is kept, and Network relies on the first one.
    for (const std::string& name : names.networks) {
        auto n = std::make_unique<FakeAdNetwork>(name, journal);
        networks.push_back(n.get());
        services.Provide(std::move(n));
    }
    if (!names.nativePlugin.empty()) {
        auto plugin = std::make_unique<FakeNativeAdPlugin>(names.nativePlugin, journal);
        native = plugin.get();
        services.Provide(std::move(plugin));
    }
    auto n = std::make_unique<FakeLocalNotifications>();
    notifications = n.get();
    services.Provide(std::move(n));
}

// An unknown name falls back to the first network, so at least one network must have been
// configured.
FakeAdNetwork& FakeServices::Network(std::string_view name) const {
    for (FakeAdNetwork* n : networks)
        if (n->Name() == name)
            return *n;
    return *networks.front();
}

} // namespace engine::services
