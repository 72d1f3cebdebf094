/*
 * Supplies the Linux desktop versions of the platform services: popups drawn with the engine's own
 * UI, a lookup of installed applications through .desktop files, and a network check over the
 * machine's interfaces. InstallDesktopPlatformServices builds them, together with analytics and
 * device identity, and hands them to a Services object. Popups are driven by polling: a Show call
 * only queues, and Poll builds the dialog, reads the answer and calls the handlers. The other two
 * answer at the time of the call, reachability from a result it keeps for up to a second.
 */
#include "engine/services/DesktopPlatform.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/io/Log.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "engine/services/Services.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <sys/socket.h>

namespace engine::services {

namespace {

using math::Color;
using math::Vector2;

// Popups stand above everything else the game draws, ad creatives included.
constexpr int k_PopupOrder = 31000;

ui::RectTransform& Place(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                         Vector2 size) {
    auto* rect = go.AddComponent<ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return *rect;
}

void Label(GameObject& go, std::string text, int size, Color color, bool bold) {
    auto* t = go.AddComponent<ui::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    t->alignment = ui::TextAnchor::MiddleCenter;
}

const Color k_ButtonColor{0.22f, 0.36f, 0.62f, 1.0f};
const Color k_FocusColor{0.9f, 0.5f, 0.1f, 1.0f};

// Shows one popup at a time, in the order asked for. A popup moves from m_waiting to m_up, where
// it stays until a click or key fills m_answer; m_root and m_buttons refer to the objects on
// screen for it.
class DesktopPopups final : public NativePopups, public Polled {
public:
    ~DesktopPopups() override { Close(); }

    // Tokens start at 1 and only count up, so an old token cannot remove a later subscription. The
    // map is ordered by token, which makes handlers run in the order they subscribed.
    int Subscribe(Kind kind, Handler handler) override {
        m_handlers.emplace(++m_nextToken, std::make_pair(kind, std::move(handler)));
        return m_nextToken;
    }
    void Unsubscribe(int token) override { m_handlers.erase(token); }

    void ShowMessage(const std::string& title, const std::string& message) override {
        Queue({Kind::Message, title, message, {}, {{"OK", MessageState::OK}}});
    }
    void ShowRateUs(const std::string& title, const std::string& message,
                    const std::string& storeLink) override {
        Queue({Kind::RateUs,
               title,
               message,
               storeLink,
               {{"Rate", MessageState::RATED},
                {"Later", MessageState::REMIND},
                {"No, thanks", MessageState::DECLINED}}});
    }
    void ShowDialog(const std::string& title, const std::string& message, const std::string& link) override {
        Queue({Kind::Dialog, title, message, link, {{"Yes", MessageState::YES}, {"No", MessageState::NO}}});
    }
    // True from the moment a popup is queued, before anything is on screen.
    bool Showing() const override { return m_up.has_value() || !m_waiting.empty(); }

    // Takes at most one popup from the queue per call, so the next one appears no earlier than the
    // poll after an answer.
    void Poll(double) override {
        if (!m_up && !m_waiting.empty()) {
            m_up = std::move(m_waiting.front());
            m_waiting.pop_front();
            Build();
        }
        if (!m_up)
            return;
        // Build leaves m_root empty when there is no current world, so such a popup ends here too:
        // it is dropped without calling a handler, and the next poll turns to the one behind it.
        if (!m_root) {
            // The dialog went with the world (a test tearing down); nothing can answer it.
            m_up.reset();
            return;
        }
        ReadKeys();
        if (!m_answer)
            return;
        // Popup and answer are taken out first because Close resets both. Closing before the
        // handlers run means they find no popup up, and one they ask for simply joins the queue.
        const Popup popup = std::move(*m_up);
        const MessageState answer = *m_answer;
        Close();
        // Only the two agreeing answers open the link. A plain message carries none, and Escape
        // yields CLOSED, which opens nothing.
        if ((answer == MessageState::RATED || answer == MessageState::YES) && !popup.link.empty())
            io::OpenUrl(popup.link);
        // Handlers may subscribe, unsubscribe or show another popup: call the list as it stood.
        std::vector<Handler> handlers;
        // The handlers are copied, so one that is unsubscribed by an earlier handler in this round
        // is still called, and one that is added waits for the next answer.
        for (const auto& [token, entry] : m_handlers)
            if (entry.first == popup.kind)
                handlers.push_back(entry.second);
        for (const Handler& handler : handlers)
            handler(answer);
    }

private:
    // A popup as data, independent of any world. The order of its buttons is the order on screen,
    // left to right, and the index that m_focus uses.
    struct Popup {
        Kind kind;
        std::string title;
        std::string message;
        std::string link;
        std::vector<std::pair<std::string, MessageState>> buttons;
    };

    void Queue(Popup popup) { m_waiting.push_back(std::move(popup)); }

    // Creates the dialog for m_up, which must be set. m_root is assigned only near the end, so an
    // early return leaves it empty for Poll to notice.
    void Build() {
        World* world = World::CurrentOrNull();
        if (!world)
            return;
        GameObject& root = world->CreateGameObject("NativePopup");
        world->SurviveLoads(root);
        auto* canvas = root.AddComponent<ui::Canvas>();
        canvas->sortingOrder = k_PopupOrder;
        canvas->matchWidthOrHeight = 0.5f;

        // The backdrop takes every pointer: the game below cannot be touched while a popup is up.
        GameObject& backdrop = root.CreateChild("Backdrop");
        Place(backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        backdrop.AddComponent<ui::Image>()->color = Color{0.0f, 0.0f, 0.0f, 0.55f};

        // Three buttons with their gaps take 3 * 200 + 2 * 24 = 648 units, more than the narrower
        // frame holds.
        const float width = m_up->buttons.size() > 2 ? 760.0f : 640.0f;
        GameObject& frame = root.CreateChild("Frame");
        Place(frame, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, 330});
        auto* frameImage = frame.AddComponent<ui::Image>();
        frameImage->sprite = "rounded";
        frameImage->color = Color{0.96f, 0.96f, 0.94f, 1.0f};

        GameObject& title = frame.CreateChild("Title");
        Place(title, {0, 1}, {1, 1}, {0, -55}, {-60, 60});
        Label(title, m_up->title, 34, Color{0.1f, 0.1f, 0.12f, 1.0f}, true);
        GameObject& message = frame.CreateChild("Message");
        Place(message, {0, 0.5f}, {1, 0.5f}, {0, 20}, {-80, 110});
        Label(message, m_up->message, 24, Color{0.2f, 0.2f, 0.24f, 1.0f}, false);

        const float count = static_cast<float>(m_up->buttons.size());
        const float buttonWidth = 200.0f, gap = 24.0f;
        // Centre of the first button, measured from the middle of the frame, so that the row is
        // centred. One button gives 0; two give -424 / 2 + 100 = -112, then 112; three give -224,
        // 0 and 224.
        const float start = -(count * buttonWidth + (count - 1.0f) * gap) / 2.0f + buttonWidth / 2.0f;
        m_buttons.clear();
        for (std::size_t i = 0; i < m_up->buttons.size(); ++i) {
            const auto& [text, state] = m_up->buttons[i];
            GameObject& go = frame.CreateChild(text);
            Place(go, {0.5f, 0}, {0.5f, 0}, {start + static_cast<float>(i) * (buttonWidth + gap), 60},
                  {buttonWidth, 64});
            auto* image = go.AddComponent<ui::Image>();
            image->sprite = "rounded";
            auto* button = go.AddComponent<ui::Button>();
            // The click only records the answer, and Poll does the rest: closing here would
            // destroy the button while its own listener is running. The state is copied into the
            // lambda because the binding refers into m_up, which Close resets.
            button->onClick.AddListener([this, answer = state] { m_answer = answer; });
            GameObject& label = go.CreateChild("Label");
            Place(label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            Label(label, text, 24, Color::k_White, true);
            // Kept in step with m_up->buttons: the same index must mean the same button, since
            // ShowFocus colours by it and ReadKeys answers by it.
            m_buttons.emplace_back(image);
        }
        m_root = &root;
        m_focus = 0;
        // An answer belongs to one popup; a leftover here would close the new one at once.
        m_answer.reset();
        ShowFocus();
    }

    // Colours every button anew, so the one that lost focus needs no tracking. An image that no
    // longer exists is skipped.
    void ShowFocus() {
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            if (ui::Image* image = m_buttons[i].Get())
                image->color = i == m_focus ? k_FocusColor : k_ButtonColor;
    }

    void ReadKeys() {
        const input::Input* in = input::Input::Current();
        if (!in || m_buttons.empty())
            return;
        using input::Key;
        const std::size_t n = m_buttons.size();
        if (in->GetKeyDown(Key::RightArrow) || in->GetKeyDown(Key::Tab))
            m_focus = (m_focus + 1) % n;
        if (in->GetKeyDown(Key::LeftArrow))
            m_focus = (m_focus + n - 1) % n;
        ShowFocus();
        // The focus has already moved by now, so an arrow and Return in the same frame choose the
        // newly focused button. Escape is tested last and wins over both Return and a recorded
        // click.
        if (in->GetKeyDown(Key::Return) || in->GetKeyDown(Key::Space))
            m_answer = m_up->buttons[m_focus].second;
        if (in->GetKeyDown(Key::Escape))
            m_answer = MessageState::CLOSED;
    }

    // Ends the popup that is up and leaves the queue and the subscriptions alone. The destructor
    // calls it too, possibly with nothing up or after the world has gone, hence both checks before
    // the root is destroyed.
    void Close() {
        if (GameObject* root = m_root.Get())
            if (World::CurrentOrNull())
                DestroyImmediate(*root);
        m_root.Reset();
        m_buttons.clear();
        m_up.reset();
        m_answer.reset();
    }

    std::map<int, std::pair<Kind, Handler>> m_handlers;
    int m_nextToken = 0;
    std::deque<Popup> m_waiting;
    std::optional<Popup> m_up;
    std::optional<MessageState> m_answer;
    Ref<GameObject> m_root;
    std::vector<Ref<ui::Image>> m_buttons;
    std::size_t m_focus = 0;
};

// The id becomes part of a file name, so the characters are limited to letters, digits, '_', '-'
// and '.'. Without a slash it cannot name another folder, and a leading dot is refused.
bool IsPackageId(const std::string& id) {
    if (id.empty() || id.size() > 255 || id.front() == '.')
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

class DesktopInstalledApps final : public InstalledApps {
public:
    // Sets the error only for a malformed id. An application that is merely absent returns false
    // and leaves the error untouched, so a caller can tell the two apart.
    bool IsInstalled(const std::string& id, std::string* error) override {
        if (!IsPackageId(id)) {
            if (error)
                *error = "'" + id + "' is not a package id";
            return false;
        }
        for (const auto& folder : DesktopApplicationFolders()) {
            std::error_code ec;
            // The error_code overload does not throw for a folder that is missing or unreadable;
            // the search goes on to the next one.
            if (std::filesystem::is_regular_file(folder / (id + ".desktop"), ec))
                return true;
        }
        return false;
    }
};

/// Reachable while the machine has a network interface up beyond loopback, as a phone reports
/// its connectivity: one address failing to resolve or answer says nothing about the network.
/// A run kept offline (headless, offscreen, `web.offline`) counts as reachable.
class DesktopReachability final : public Reachability {
public:
    bool IsReachable() const override {
        // A run that chose to stay offline has not lost the network.
        if (const io::WebClient* web = io::WebClient::Current(); web && web->IsOffline())
            return true;
        // Asked every frame; the interfaces are read again at most once a second.
        const auto now = std::chrono::steady_clock::now();
        // A zero time point means nothing has been read yet. Without that test, a call within a
        // second of the clock's epoch would return the initial value instead of looking.
        if (now - m_checked < std::chrono::seconds(1) && m_checked.time_since_epoch().count() != 0)
            return m_reachable;
        // Stamped before the query, so a failed query is also kept for a second rather than
        // repeated every frame.
        m_checked = now;
        m_reachable = false;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return m_reachable = true; // cannot tell: do not claim the network is gone
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            const unsigned flags = entry->ifa_flags;
            const bool up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
            // getifaddrs lists an entry per address, and ifa_addr may be null. Only IPv4 and IPv6
            // entries count, so an interface that is running but has no IP address does not make
            // the machine reachable.
            const int family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
            if (up && (family == AF_INET || family == AF_INET6))
                m_reachable = true;
        }
        freeifaddrs(list);
        return m_reachable;
    }

private:
    mutable std::chrono::steady_clock::time_point m_checked{};
    mutable bool m_reachable = true;
};

/// An absolute path from the environment, or nothing (the XDG rules ignore relative ones).
std::optional<std::filesystem::path> AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path path(value);
    return path.is_absolute() ? std::optional(path) : std::nullopt;
}

} // namespace

// Folders in order of preference: the user's own first, then the system's. HOME is consulted only
// when XDG_DATA_HOME is unset, empty or relative, and with neither usable the list holds system
// folders alone.
std::vector<std::filesystem::path> DesktopApplicationFolders() {
    std::vector<std::filesystem::path> folders;
    if (auto home = AbsoluteFromEnv("XDG_DATA_HOME"))
        folders.push_back(*home / "applications");
    else if (auto user = AbsoluteFromEnv("HOME"))
        folders.push_back(*user / ".local/share/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t begin = 0;
    while (begin <= list.size()) {
        // Clamping turns "no more colons" into the end of the text, so begin ends up past the size
        // and the loop stops; npos + 1 would wrap round to 0 and start over. For "/a::b:/c" the
        // pieces are "/a", "", "b" and "/c", of which only the first and last are absolute and
        // kept.
        const std::size_t end = std::min(list.find(':', begin), list.size());
        const std::filesystem::path dir(list.substr(begin, end - begin));
        if (dir.is_absolute())
            folders.push_back(dir / "applications");
        begin = end + 1;
    }
    return folders;
}

std::unique_ptr<NativePopups> MakeDesktopPopups() {
    return std::make_unique<DesktopPopups>();
}

std::unique_ptr<InstalledApps> MakeDesktopInstalledApps() {
    return std::make_unique<DesktopInstalledApps>();
}

std::unique_ptr<Reachability> MakeDesktopReachability() {
    return std::make_unique<DesktopReachability>();
}

// Settings are read once, here, so a later change does not reach the event options built from
// them. Without a Settings object analytics is enabled and the remaining options keep their
// defaults, apart from the file.
void InstallDesktopPlatformServices(Services& services, const std::filesystem::path& dataFolder) {
    EventLogOptions events;
    const io::Settings* settings = io::Settings::Current();
    events.enabled = !settings || settings->GetBool("analytics.enabled", true);
    events.file = dataFolder / "events.jsonl";
    if (settings) {
        events.endpoint = settings->GetString("events.endpoint");
        // The lower bound is applied while the value is still signed: -5 becomes 1, whereas
        // casting it directly would give an enormous size. maxPending is treated the same way.
        events.batchSize = static_cast<std::size_t>(std::max(1, settings->GetInt("events.batchSize", 20)));
        events.flushSeconds = settings->GetFloat("events.flushSeconds", 30.0);
        events.maxPending =
            static_cast<std::size_t>(std::max(1, settings->GetInt("events.maxPending", 1000)));
        events.exitWaitSeconds = std::clamp(settings->GetFloat("events.exitWaitSeconds", 2.0), 0.0, 10.0);
    }
    services.Provide(MakeDesktopEventAnalytics(std::move(events)));
    services.Provide(MakeDesktopHitAnalytics());
    services.Provide(MakeDesktopPopups());
    services.Provide(MakeDesktopInstalledApps());
    services.Provide(MakeDesktopReachability());
    services.Provide(MakeDesktopDeviceIdentity(dataFolder / "device-id"));
}

} // namespace engine::services
