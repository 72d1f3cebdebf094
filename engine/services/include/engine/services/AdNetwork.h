#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::services {

/// The ad kinds a network serves; each has its own fill policy on the desktop.
enum class AdKind { Interstitial, Rewarded, Banner };

/// The word for `kind` in settings and log lines: "interstitial", "rewarded" or "banner".
const char* KindName(AdKind kind);

/// Where a banner stands on the screen. Custom places it by its top-left corner (x, y) in
/// pixels from the top-left of the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, MiddleLeft, Custom };

/// A banner size in pixels; `smart` spans the screen width at the height the network picks.
struct AdSize {
    int width = 320;
    int height = 50;
    bool smart = false;

    static AdSize Smart() { return {0, 0, true}; }
    friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdGender { Unknown, Male, Female };

/// An ad request as the networks' request builders make it.
struct AdRequest {
    std::vector<std::string> testDevices;
    std::vector<std::string> keywords;
    AdGender gender = AdGender::Unknown;
    std::string birthday; ///< "YYYY-MM-DD", empty when not given
    bool childDirected = false;
    bool childDirectedSet = false;
    std::map<std::string, std::string> extras;
};

/// The request builder: settings are kept in the order they are given.
class AdRequestBuilder {
public:
    AdRequestBuilder& AddTestDevice(std::string id) {
        m_request.testDevices.push_back(std::move(id));
        return *this;
    }
    AdRequestBuilder& AddKeyword(std::string keyword) {
        m_request.keywords.push_back(std::move(keyword));
        return *this;
    }
    AdRequestBuilder& SetGender(AdGender gender) {
        m_request.gender = gender;
        return *this;
    }
    AdRequestBuilder& SetBirthday(int year, int month, int day);
    AdRequestBuilder& TagForChildDirectedTreatment(bool on) {
        m_request.childDirected = on;
        m_request.childDirectedSet = true;
        return *this;
    }
    AdRequestBuilder& AddExtra(std::string key, std::string value) {
        m_request.extras[std::move(key)] = std::move(value);
        return *this;
    }
    AdRequest Build() const { return m_request; }

private:
    AdRequest m_request;
};

/// Callbacks of one ad object. They arrive on the main thread, in the frame step that polls the
/// services, never from inside a call made by the game. A callback may drop the ad object that
/// calls it. A full-screen ad dropped while it is shown stays on screen until the player closes
/// it, and its opening, impression, rewarded and closed callbacks still arrive: they must not
/// reach into the dropped object.
struct AdCallbacks {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failed;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> leftApplication;
    /// Rewarded videos only: the player watched to the end.
    std::function<void(const std::string& type, double amount)> rewarded;
};

/// A full-screen ad (interstitial or rewarded video) for one unit.
///
/// A client may throw from any call (an SDK that breaks); callers that must go on catch.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    /// Starts loading; the loaded or failed callback follows later. A load while one is running
    /// starts over.
    virtual void Load(const AdRequest& request) = 0;
    /// True between the loaded callback and the show.
    virtual bool IsLoaded() const = 0;
    /// Shows a loaded ad over the game (opening, then closed when the player closes it); does
    /// nothing and returns false when none is loaded.
    virtual bool Show() = 0;
    /// True while it covers the game.
    virtual bool IsShowing() const = 0;

    AdCallbacks callbacks;
};

/// A banner view for one unit, size and position.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    /// Moves the banner; Custom uses `y` (pixels from the top) with x 0.
    virtual void SetPosition(AdPosition position, int x = 0, int y = 0) = 0;
    virtual bool IsVisible() const = 0;

    AdCallbacks callbacks;
};

/// The client of one ad network.
class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    /// The network's name in settings and log lines (one of the game's AdNetworkNames).
    virtual const std::string& Name() const = 0;
    /// Starts the client with the account's key (once; later calls change nothing).
    virtual void Initialize(const std::string& appKey) = 0;
    virtual std::unique_ptr<FullScreenAd> CreateInterstitial(const std::string& unit) = 0;
    virtual std::unique_ptr<FullScreenAd> CreateRewarded(const std::string& unit) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize size,
                                                     AdPosition position, int x = 0, int y = 0) = 0;
};

/// The ad networks a game uses, by their names in settings and log lines (`ads.NAME.KIND`). The
/// game supplies them; the engine knows no network by name.
struct AdNetworkNames {
    std::vector<std::string> networks; ///< the clients, reached through Services::Ads(name)
    std::string nativePlugin;          ///< the native plug-in's name; empty: there is none
};

} // namespace engine::services
