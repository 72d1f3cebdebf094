#pragma once

#include "engine/services/AdNetwork.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/NativeAdPlugin.h"
#include "engine/services/Services.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::services {

/// Every call the doubles receive, in order, as one line each ("AudienceNetwork interstitial
/// FBInit: load", "... ready?", "... show"), so a test can see which sources were asked and in
/// what order. Shared by all doubles of one test.
using CallJournal = std::vector<std::string>;

/// A network whose loads complete at the next poll with the answer the test set for that kind.
class FakeAdNetwork : public AdNetwork, public Polled {
public:
    FakeAdNetwork(std::string name, std::shared_ptr<CallJournal> journal);
    ~FakeAdNetwork() override;

    /// What the next loads of `kind` do (default: fill).
    void SetFill(AdKind kind, bool fills);
    /// Every call on ad objects of `kind` throws from now on.
    void SetThrows(AdKind kind, bool throws);
    /// Closes every shown full-screen ad (rewarded ones reward first).
    void CloseAll();
    /// Banners of this network that are visible now.
    std::vector<const BannerView*> VisibleBanners() const;
    int ShownCount() const { return m_shown; }

    const std::string& Name() const override { return m_name; }
    void Initialize(const std::string& appKey) override;
    std::unique_ptr<FullScreenAd> CreateInterstitial(const std::string& unit) override;
    std::unique_ptr<FullScreenAd> CreateRewarded(const std::string& unit) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize size, AdPosition position, int x,
                                             int y) override;
    void Poll(double unscaledNow) override;

    struct Shared;
    struct BannerInfo {
        std::string unit;
        AdSize size;
        AdPosition position = AdPosition::Top;
        int x = 0, y = 0;
    };
    /// Unit, size and place of a banner made by this network.
    static BannerInfo Describe(const BannerView& banner);

private:
    std::string m_name;
    std::shared_ptr<Shared> m_shared;
    int m_shown = 0;
};

/// The native plug-in double: records calls, keeps named banners, sends events the test asks
/// for on the next poll.
class FakeNativeAdPlugin : public NativeAdPlugin, public Polled {
public:
    FakeNativeAdPlugin(std::string name, std::shared_ptr<CallJournal> journal);
    void Emit(Channel channel, std::string eventName, std::string message);

    void Subscribe(Channel channel, Handler handler) override;
    void Initialize() override;
    void ShowBannerRelative(const std::string& unit, AdSize size, AdPosition position, int marginY,
                            const std::string& instanceName) override;
    void RemoveBanner(const std::string& instanceName) override;
    bool HasBanner(const std::string& instanceName) const override;
    void LoadInterstitial(const std::string& unit) override;
    void ShowInterstitial() override;
    void Poll(double unscaledNow) override;

    std::map<std::string, std::string> banners; ///< instance name -> "unit WxH position"

private:
    std::string m_name;
    std::shared_ptr<CallJournal> m_journal;
    std::multimap<Channel, Handler> m_handlers;
    std::vector<std::tuple<Channel, std::string, std::string>> m_queued;
};

/// Notifications double: keeps what was scheduled.
class FakeLocalNotifications : public LocalNotifications {
public:
    void Initialize(bool cancelPending) override;
    int Schedule(const Notification& notification) override;
    std::string OpenedNotificationData() const override { return openedData; }
    int PendingCount() const override { return static_cast<int>(scheduled.size()); }

    std::vector<Notification> scheduled;
    std::string openedData;
    int initialisations = 0;
};

/// Installs a FakeAdNetwork for every network of `names` (in that order), the fake plug-in under
/// the native plug-in's name (when there is one) and fake notifications into `services`, all
/// writing into one journal.
struct FakeServices {
    FakeServices(Services& services, const AdNetworkNames& names);
    /// The double of the named network; the first one for a name it does not have.
    FakeAdNetwork& Network(std::string_view name) const;

    std::shared_ptr<CallJournal> journal;
    std::vector<FakeAdNetwork*> networks;
    FakeNativeAdPlugin* native = nullptr;
    FakeLocalNotifications* notifications = nullptr;
};

} // namespace engine::services
