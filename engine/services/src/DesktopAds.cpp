/*
 * Simulates an ad network in process: loads complete by timer, and full-screen ads and banners are
 * built from the engine's own widgets. A Load reads its policy from the settings and notes a due
 * time, and the network's per-frame Poll, through PollSim, steps the ad objects, which is where
 * their callbacks fire. Each network shares one Sim with its ads, while the count of ads holding
 * game time stopped is common to the full-screen ads of all networks. A full-screen ad dropped
 * while on screen leaves an Orphan in the Sim, which PollSim runs until it closes. Without polls
 * no load completes and no shown ad opens or closes.
 */
#include "engine/services/DesktopAds.h"

#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/time/Clock.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace engine::services {

namespace {

using math::Color;
using math::Vector2;

// Full-screen creatives stand above every game canvas, banners above the game's but below them.
constexpr int k_FullScreenOrder = 30000;
constexpr int k_BannerOrder = 20000;

/// What one simulated network shares with its ad objects: its name and the time of the last poll.
/// Ad objects hold it weakly, so an ad the game keeps after the services went stays harmless.
/// A shown creative whose ad object the game dropped while it was up (the networks keep a shown
/// ad on screen until the player closes it, whatever the app does with its handle).
struct Orphan {
    Ref<GameObject> creative;
    Ref<GameObject> closeButton;
    // The same flag the close button's listener sets, so a tap still arrives after the ad object
    // has gone.
    std::shared_ptr<bool> clicked;
    // Unscaled time from which the close button is active, fixed when the ad is dropped: opened at
    // 10 with a delay of 3 gives 13.
    double closeAt = 0.0;
    // True when this creative holds one count of g_pauseDepth, taken over from the ad; closing the
    // orphan gives it back.
    bool paused = false;
    float pausedScale = 1.0f;
    std::string description;
    // True when the ad was dropped between Show and its next Step, so that opening and impression
    // are still owed.
    bool pendingOpen = false;
    bool rewarded = false;
    AdCallbacks callbacks; ///< the dropped ad's, for the events still to come
};

// SimNetwork keeps the lasting strong reference. Once it is destroyed, lock() fails in the ad
// objects, and their methods take that as the network being gone.
struct Sim {
    std::string name;
    // Unscaled seconds, 0 until the first poll. Loads and shows made between polls are timed from
    // this value, so they go on while an ad has game time stopped.
    double now = 0.0;
    bool initialised = false;
    // Not owned. Ads enter in their constructor and leave in their destructor, so no entry
    // outlives its object.
    std::vector<class SimObject*> live;
    std::vector<Orphan> orphans;
};

// Full-screen ads of every network share one pause: game time stops when the first opens and
// goes on when the last closes.
int g_pauseDepth = 0;
// The time scale found when the depth went from 0 to 1. Ads that open later leave it alone, since
// they would read the 0 set by the first.
float g_pausedScale = 1.0f;

// Takes one count of the pause and returns true, or does nothing and returns false when there is
// no World. The result must be handed to ResumeTime, so that an ad which took no count gives none
// back. Two overlapping ads at scale 1 go 0, 1, 2, then 1, 0, and the scale returns to 1 only at
// the last step.
bool PauseTime() {
    if (!World::CurrentOrNull())
        return false;
    if (g_pauseDepth++ == 0) {
        g_pausedScale = Clock::Current().TimeScale();
        Clock::Current().SetTimeScale(0.0f);
    }
    return true;
}

void ResumeTime(bool paused, float) {
    if (!paused || g_pauseDepth == 0)
        return;
    // Whoever set another scale while the ad was up has the last word.
    if (--g_pauseDepth == 0 && World::CurrentOrNull() && Clock::Current().TimeScale() == 0.0f)
        Clock::Current().SetTimeScale(g_pausedScale);
}

// What PollSim drives. Step runs once a poll and may call game callbacks, which may destroy the
// very object being stepped.
class SimObject {
public:
    virtual ~SimObject() = default;
    virtual void Step(double now) = 0;
};

void Register(const std::shared_ptr<Sim>& sim, SimObject* object) {
    sim->live.push_back(object);
}
void Unregister(const std::weak_ptr<Sim>& weak, SimObject* object) {
    if (auto sim = weak.lock())
        std::erase(sim->live, object);
}

void DestroyCreative(Ref<GameObject>& creative);

// Runs one poll: first the orphans, then the live ads. The time is stored before anything else, so
// a Load or Show made from a callback counts from this poll. An ad dropped while the live ads are
// stepped becomes an orphan that is first handled at the next poll.
void PollSim(Sim& sim, double now) {
    sim.now = now;
    for (size_t i = 0; i < sim.orphans.size();) {
        Orphan& o = sim.orphans[i];
        if (o.pendingOpen) {
            // Cleared before the callbacks so that the second pass over this orphan goes on to the
            // close test instead of opening again.
            o.pendingOpen = false;
            // Copied because a callback may drop another shown ad, which appends to the orphans
            // and can move this element while its functions run.
            const AdCallbacks cb = o.callbacks;
            if (cb.opening)
                cb.opening();
            if (cb.impression)
                cb.impression();
            continue; // the callbacks may have changed the list
        }
        if (now >= o.closeAt)
            if (GameObject* close = o.closeButton.Get())
                close->SetActive(true);
        // Closes on a tap, or when something else has destroyed the creative; without the second
        // test such an orphan would hold the pause for good.
        if (*o.clicked || !o.creative) {
            io::LogInfo("Test ad closed: " + o.description);
            DestroyCreative(o.creative);
            ResumeTime(o.paused, o.pausedScale);
            const AdCallbacks cb = o.callbacks;
            const bool rewarded = o.rewarded;
            // The orphan leaves the list before its last callbacks run, because they may add
            // orphans; from here only the copies are used, as the reference is no longer valid.
            sim.orphans.erase(sim.orphans.begin() + static_cast<long>(i));
            if (rewarded && cb.rewarded)
                cb.rewarded("coins", 1.0);
            if (cb.closed)
                cb.closed();
            continue;
        }
        ++i;
    }
    // Callbacks may create or drop ads, so the loop walks a copy and looks each pointer up in the
    // real list before using it. An ad destroyed earlier in this poll is skipped, and one created
    // in this poll gets its first Step at the next.
    const auto live = sim.live;
    for (SimObject* object : live)
        if (std::find(sim.live.begin(), sim.live.end(), object) != sim.live.end())
            object->Step(now);
}

engine::ui::RectTransform& AddRect(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                                   Vector2 position, Vector2 size) {
    auto* rect = go.AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return *rect;
}

engine::ui::Text& AddText(GameObject& go, std::string text, int size, Color color, bool bold = false) {
    auto* t = go.AddComponent<engine::ui::Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->bold = bold;
    t->alignment = engine::ui::TextAnchor::MiddleCenter;
    return *t;
}

// Removes the object at once and empties the handle. When the World is already gone, only the
// handle is reset.
void DestroyCreative(Ref<GameObject>& creative) {
    if (GameObject* go = creative.Get())
        if (World::CurrentOrNull())
            DestroyImmediate(*go);
    creative.Reset();
}

/// The policy word of a setting, or empty when none of the names is set.
std::string PolicyWord(const io::Settings& s, const std::vector<std::string>& names, std::string* from) {
    for (const auto& name : names)
        if (s.Has(name)) {
            *from = name;
            return s.GetString(name);
        }
    // Reached only when no name is set, which also leaves the caller's from untouched.
    return {};
}

// ---------------------------------------------------------------------------------------------

class SimFullScreen final : public FullScreenAd, public SimObject {
public:
    // Registers itself by raw pointer, so the object must stay at its address; it is made on the
    // heap and handed out by unique_ptr.
    SimFullScreen(std::shared_ptr<Sim> sim, AdKind kind, std::string unit)
        : m_sim(sim), m_kind(kind), m_unit(std::move(unit)) {
        Register(sim, this);
    }
    // A creative that is still up passes to the Sim as an Orphan together with its callbacks, its
    // click flag and its share of the pause, which is why that branch returns without Resume. In
    // the other states the creative is removed and the pause given back here. When the network is
    // gone there is nobody to hand the creative to.
    ~SimFullScreen() override {
        *m_alive = false;
        Unregister(m_sim, this);
        auto sim = m_sim.lock();
        if (!sim)
            return;
        if (m_state == State::Showing && m_creative) {
            Orphan orphan;
            orphan.creative = m_creative;
            orphan.closeButton = m_closeButton;
            orphan.clicked = m_closeClicked;
            orphan.closeAt = m_openedAt + CloseButtonDelay();
            orphan.paused = m_paused;
            orphan.pausedScale = m_pausedScale;
            orphan.description = sim->name + " " + KindName(m_kind) + " " + m_unit;
            orphan.pendingOpen = m_pendingOpen;
            orphan.rewarded = m_kind == AdKind::Rewarded;
            orphan.callbacks = callbacks;
            sim->orphans.push_back(std::move(orphan));
            return;
        }
        DestroyCreative(m_creative);
        Resume();
    }

    // Reads the policy afresh, so a changed setting counts from the next load. Under the error
    // policy it throws before the state changes. A load during a show leaves the show as it is;
    // otherwise the timer starts over and an ad already loaded is given up.
    void Load(const AdRequest&) override {
        auto sim = m_sim.lock();
        const std::string network = sim ? sim->name : std::string("?");
        m_policy = PolicyFor(network, m_kind);
        Check("load");
        if (m_state == State::Showing)
            return;
        m_state = State::Loading;
        // At time 12 with a delay of 1 the load completes at the first poll at or after 13.
        // Hanging uses infinity, which no poll time reaches, so Step needs no case for it.
        m_due = m_policy.fill == FillPolicy::Hang ? std::numeric_limits<double>::infinity()
                                                  : (sim ? sim->now : 0.0) + m_policy.delaySeconds;
    }
    bool IsLoaded() const override {
        Check("ready query");
        return m_state == State::Loaded;
    }
    bool IsShowing() const override { return m_state == State::Showing; }
    // Moves a loaded ad to Showing, builds its creative and stops game time. The opening callback
    // is left to the next Step, so none runs inside this call. Each load serves one show: after
    // closing, the state is Idle and a new Load is needed.
    bool Show() override {
        Check("show");
        auto sim = m_sim.lock();
        if (m_state != State::Loaded || !sim)
            return false;
        m_state = State::Showing;
        m_openedAt = sim->now;
        m_closeShown = false;
        *m_closeClicked = false;
        m_pendingOpen = true;
        BuildCreative(sim->name);
        Pause();
        io::LogInfo("Test ad shown: " + sim->name + " " + KindName(m_kind) + " " + m_unit);
        return true;
    }

    // Moves a due load to Loaded or Idle, or runs the shown ad through opening, close button and
    // closing. Each callback is copied before it is called, because the game may destroy this
    // object, and the stored function with it, from inside the call.
    void Step(double now) override {
        // A local share of the flag, readable after the object is gone. The destructor sets it to
        // false, and no member may be touched after a callback until it has been tested.
        const auto alive = m_alive;
        if (m_state == State::Loading && now >= m_due) {
            const bool filled = m_policy.fill == FillPolicy::Fill;
            m_state = filled ? State::Loaded : State::Idle;
            if (filled) {
                if (auto cb = callbacks.loaded)
                    cb();
            } else if (auto cb = callbacks.failed) {
                cb("No fill");
            }
            // Nothing may follow the load callbacks here: they may have dropped the ad, or called
            // Load or Show and so changed the state.
            return;
        }
        if (m_state != State::Showing)
            return;
        if (m_pendingOpen) {
            // Cleared first, so an ad dropped from its opening handler is not announced as opened
            // a second time by its orphan.
            m_pendingOpen = false;
            if (auto cb = callbacks.opening)
                cb();
            if (!*alive)
                return;
            if (auto cb = callbacks.impression)
                cb();
            if (!*alive)
                return;
        }
        // The delay is read from the settings at each step while the button is hidden, and is
        // compared in unscaled time, as game time stands still during the ad.
        if (!m_closeShown && now - m_openedAt >= CloseButtonDelay()) {
            m_closeShown = true;
            if (GameObject* close = m_closeButton.Get())
                close->SetActive(true);
        }
        // A creative taken away by someone else (a scene tool, a test) counts as closed.
        if (*m_closeClicked || !m_creative) {
            // Idle is set, the creative removed and time resumed before the callbacks. A closed
            // handler can therefore call Load at once, and dropping the ad there makes no orphan.
            m_state = State::Idle;
            DestroyCreative(m_creative);
            Resume();
            if (auto sim = m_sim.lock())
                io::LogInfo("Test ad closed: " + sim->name + " " + KindName(m_kind) + " " + m_unit);
            if (m_kind == AdKind::Rewarded)
                if (auto cb = callbacks.rewarded)
                    cb("coins", 1.0);
            if (!*alive)
                return;
            if (auto cb = callbacks.closed)
                cb();
        }
    }

private:
    enum class State { Idle, Loading, Loaded, Showing };

    // Throws when the last Load found the error policy. Before the first Load the default policy
    // applies, so nothing throws yet.
    void Check(const char* what) const {
        if (m_policy.fill == FillPolicy::Error) {
            auto sim = m_sim.lock();
            throw std::runtime_error((sim ? sim->name : std::string("ad")) + " client error during " +
                                     KindName(m_kind) + " " + what);
        }
    }

    void Pause() { m_paused = PauseTime(); }
    void Resume() {
        ResumeTime(m_paused, m_pausedScale);
        m_paused = false;
    }

    // Builds the creative's widget tree. Without a World it returns with no creative, which the
    // next Step treats as taken away: opening and closed then arrive in that same poll.
    void BuildCreative(const std::string& network) {
        World* world = World::CurrentOrNull();
        if (!world)
            return;
        DestroyCreative(m_creative);
        GameObject& root = world->CreateGameObject("TestAd");
        world->SurviveLoads(root);
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = k_FullScreenOrder;
        canvas->matchWidthOrHeight = 0.5f;
        canvas->safeArea = false; // a full-screen ad covers the banner too

        GameObject& backdrop = root.CreateChild("Backdrop");
        AddRect(backdrop, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        backdrop.AddComponent<engine::ui::Image>()->color = Color{0.05f, 0.06f, 0.09f, 0.96f};

        GameObject& frame = root.CreateChild("Frame");
        AddRect(frame, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 500});
        auto* frameImage = frame.AddComponent<engine::ui::Image>();
        frameImage->sprite = "rounded";
        frameImage->color =
            m_kind == AdKind::Rewarded ? Color{0.16f, 0.33f, 0.24f, 1.0f} : Color{0.17f, 0.24f, 0.42f, 1.0f};

        GameObject& title = frame.CreateChild("Title");
        AddRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-60, 90});
        AddText(title, "Test ad \u2014 " + network + " " + KindName(m_kind), 44, Color::k_White, true);
        GameObject& unit = frame.CreateChild("Unit");
        AddRect(unit, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 10}, {-60, 60});
        AddText(unit, m_unit.empty() ? std::string("(no unit id)") : m_unit, 26,
                Color{0.85f, 0.9f, 1.0f, 1.0f});
        GameObject& note = frame.CreateChild("Note");
        AddRect(note, {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-60, 70});
        AddText(note,
                m_kind == AdKind::Rewarded ? "Rewarded test creative: watch to the end to earn the reward"
                                           : "Test creative: no ad network runs on the desktop",
                22, Color{0.8f, 0.84f, 0.9f, 1.0f});

        // The close button waits a few seconds, as the networks' own creatives do.
        GameObject& close = root.CreateChild("Close");
        // Centred on the screen like the 900 by 500 frame, the button covers x 320 to 440 and y
        // 172 to 228. That is inside the frame's upper right corner at 450, 250.
        AddRect(close, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {380, 200}, {120, 56});
        close.AddComponent<engine::ui::Image>()->color = Color{0.92f, 0.3f, 0.25f, 1.0f};
        auto* button = close.AddComponent<engine::ui::Button>();
        // The listener holds the shared flag and not this object, so the button keeps working when
        // the ad object is dropped before the tap.
        button->onClick.AddListener([clicked = m_closeClicked] { *clicked = true; });
        GameObject& label = close.CreateChild("Label");
        AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        AddText(label, "Close", 26, Color::k_White, true);
        close.SetActive(false);

        // These handles are what Step and the destructor work with; an empty m_creative while
        // Showing means the ad is over.
        m_creative = &root;
        m_closeButton = &close;
    }

    std::weak_ptr<Sim> m_sim;
    AdKind m_kind;
    std::string m_unit;
    SimulatedPolicy m_policy;
    State m_state = State::Idle;
    double m_due = 0.0;
    double m_openedAt = 0.0;
    bool m_closeShown = false;
    // Set by Show, and cleared by the Step that delivers opening and impression.
    bool m_pendingOpen = false;
    bool m_paused = false;
    float m_pausedScale = 1.0f;
    Ref<GameObject> m_creative;
    Ref<GameObject> m_closeButton;
    std::shared_ptr<bool> m_closeClicked = std::make_shared<bool>(false);
    // False once the destructor has begun; Step keeps its own share to notice that.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// ---------------------------------------------------------------------------------------------

class SimBanner final : public BannerView, public SimObject {
public:
    SimBanner(std::shared_ptr<Sim> sim, std::string unit, AdSize size, AdPosition position, int x, int y)
        : m_sim(sim), m_unit(std::move(unit)), m_size(size), m_position(position), m_x(x), m_y(y) {
        Register(sim, this);
    }
    // Unlike a full-screen ad, a banner goes from the screen together with its object and leaves
    // no orphan.
    ~SimBanner() override {
        Unregister(m_sim, this);
        if (auto sim = m_sim.lock()) {
            if (m_shown)
                io::LogInfo("Test banner hidden: " + sim->name + " " + m_unit);
            DestroyCreative(m_creative);
        }
    }

    // Loading again takes the present strip off the screen until the new load fills. The error
    // policy throws before that, so a banner already showing stays up.
    void Load(const AdRequest&) override {
        auto sim = m_sim.lock();
        m_policy = PolicyFor(sim ? sim->name : std::string("?"), AdKind::Banner);
        if (m_policy.fill == FillPolicy::Error)
            throw std::runtime_error((sim ? sim->name : std::string("ad")) +
                                     " client error during banner load");
        m_loaded = false;
        m_loading = true;
        m_due = m_policy.fill == FillPolicy::Hang ? std::numeric_limits<double>::infinity()
                                                  : (sim ? sim->now : 0.0) + m_policy.delaySeconds;
        Refresh();
    }
    bool IsLoaded() const override { return m_loaded; }
    // May be called before the load completes: only the wish is recorded, and the strip appears
    // when Step marks the banner loaded.
    void Show() override {
        m_wanted = true;
        Refresh();
    }
    void Hide() override {
        m_wanted = false;
        Refresh();
    }
    void SetPosition(AdPosition position, int x, int y) override {
        m_position = position;
        m_x = x;
        m_y = y;
        // Anchors are set only in Build, so a move discards the strip and Refresh builds it anew
        // if it is visible. Visibility itself does not change, so no line is logged.
        DestroyCreative(m_creative);
        Refresh();
    }
    bool IsVisible() const override { return m_loaded && m_wanted; }

    void Step(double now) override {
        if (!m_loading || now < m_due)
            return;
        m_loading = false;
        m_loaded = m_policy.fill == FillPolicy::Fill;
        // Comes before the callbacks, so a loaded handler finds the strip already up and can hide
        // it. Nothing follows the callbacks, since they may drop the banner.
        Refresh();
        if (m_loaded) {
            if (auto cb = callbacks.loaded)
                cb();
        } else if (auto cb = callbacks.failed) {
            cb("No fill");
        }
    }

    AdSize Size() const { return m_size; }

private:
    // Brings the strip in line with IsVisible after each change of state. The strip is built when
    // first needed and then only switched on and off; one destroyed from outside is built again at
    // the next call that finds the banner visible.
    void Refresh() {
        const bool visible = IsVisible();
        if (visible && !m_creative)
            Build();
        if (GameObject* go = m_creative.Get())
            go->SetActive(visible);
        // m_shown keeps the last state logged, so repeated calls to Show or Hide write one line
        // per real change.
        if (visible != m_shown) {
            m_shown = visible;
            if (auto sim = m_sim.lock())
                io::LogInfo(std::string(visible ? "Test banner shown: " : "Test banner hidden: ") +
                            sim->name + " " + m_unit);
        }
    }

    void Build() {
        World* world = World::CurrentOrNull();
        auto sim = m_sim.lock();
        if (!world || !sim)
            return;
        GameObject& root = world->CreateGameObject("TestBanner " + sim->name);
        world->SurviveLoads(root);
        auto* canvas = root.AddComponent<engine::ui::Canvas>();
        canvas->sortingOrder = k_BannerOrder;
        // One canvas unit is one pixel here, so the banner's size and its Custom offsets can be
        // used as they are.
        canvas->scaleMode = engine::ui::ScaleMode::ConstantPixelSize;
        canvas->banner = true;

        // The given height holds for fixed sizes. Smart banners choose by screen height: 400 gives
        // 32, 720 gives 50 and 1080 gives 90.
        int height = m_size.height;
        if (m_size.smart)
            height = Screen::Height() <= 400 ? 32 : Screen::Height() <= 720 ? 50 : 90;
        Vector2 anchor{0.5f, 1.0f};
        Vector2 offset{0.0f, 0.0f};
        switch (m_position) {
        case AdPosition::Top:
            anchor = {0.5f, 1.0f};
            break;
        case AdPosition::Bottom:
            anchor = {0.5f, 0.0f};
            break;
        case AdPosition::TopLeft:
            anchor = {0.0f, 1.0f};
            break;
        case AdPosition::TopRight:
            anchor = {1.0f, 1.0f};
            break;
        case AdPosition::BottomLeft:
            anchor = {0.0f, 0.0f};
            break;
        case AdPosition::BottomRight:
            anchor = {1.0f, 0.0f};
            break;
        case AdPosition::MiddleLeft:
            anchor = {0.0f, 0.5f};
            break;
        case AdPosition::Custom:
            anchor = {0.0f, 1.0f};
            // y is given downwards from the top while the layout counts upwards, hence the sign:
            // (10, 40) becomes an offset of (10, -40) from the top-left corner.
            offset = {static_cast<float>(m_x), -static_cast<float>(m_y)};
            break;
        }
        GameObject& strip = root.CreateChild("Strip");
        Vector2 anchorMin = anchor, anchorMax = anchor;
        Vector2 size{static_cast<float>(m_size.width), static_cast<float>(height)};
        // A smart strip is anchored to both side edges with no width of its own, so it follows the
        // screen's width at any position.
        if (m_size.smart) {
            anchorMin.x = 0.0f;
            anchorMax.x = 1.0f;
            size.x = 0.0f;
        }
        // The anchor serves as the pivot too, so the strip's own corner or edge meets the
        // screen's: with BottomRight, {1, 0}, its lower right corner lies in the screen's.
        AddRect(strip, anchorMin, anchorMax, anchor, offset, size);
        strip.AddComponent<engine::ui::Image>()->color = Color{0.98f, 0.83f, 0.25f, 0.97f};
        GameObject& label = strip.CreateChild("Label");
        AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-8, -4});
        const std::string sizeText =
            m_size.smart ? std::string("smart") : std::to_string(m_size.width) + "x" + std::to_string(height);
        // The font follows the strip's height within limits: 50 gives 16, 32 gives 10 raised to
        // 11, and 90 gives 30 cut to 20.
        AddText(label, "Test ad \u2014 " + sim->name + " banner " + sizeText + " " + m_unit,
                std::clamp(height / 3, 11, 20), Color{0.15f, 0.12f, 0.05f, 1.0f}, true);
        m_creative = &root;
    }

    std::weak_ptr<Sim> m_sim;
    std::string m_unit;
    AdSize m_size;
    AdPosition m_position;
    int m_x, m_y;
    SimulatedPolicy m_policy;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_wanted = false;
    bool m_shown = false;
    double m_due = 0.0;
    Ref<GameObject> m_creative;
};

// ---------------------------------------------------------------------------------------------

class SimNetwork final : public AdNetwork, public Polled {
public:
    explicit SimNetwork(std::string name) : m_sim(std::make_shared<Sim>()) { m_sim->name = std::move(name); }
    const std::string& Name() const override { return m_sim->name; }
    void Initialize(const std::string&) override { m_sim->initialised = true; }
    std::unique_ptr<FullScreenAd> CreateInterstitial(const std::string& unit) override {
        return std::make_unique<SimFullScreen>(m_sim, AdKind::Interstitial, unit);
    }
    std::unique_ptr<FullScreenAd> CreateRewarded(const std::string& unit) override {
        return std::make_unique<SimFullScreen>(m_sim, AdKind::Rewarded, unit);
    }
    std::unique_ptr<BannerView> CreateBanner(const std::string& unit, AdSize size, AdPosition position, int x,
                                             int y) override {
        return std::make_unique<SimBanner>(m_sim, unit, size, position, x, y);
    }
    void Poll(double now) override { PollSim(*m_sim, now); }

private:
    std::shared_ptr<Sim> m_sim;
};

// Puts named banners, one interstitial and event channels on top of a private SimNetwork. The ads'
// callbacks capture this object, which is sound for orphans as well, because they live in the Sim
// of its own network and are polled only through it.
class SimNativePlugin final : public NativeAdPlugin, public Polled {
public:
    explicit SimNativePlugin(std::string name) : m_network(std::move(name)) {}

    void Subscribe(Channel channel, Handler handler) override {
        m_handlers[channel].push_back(std::move(handler));
    }
    void Initialize() override { m_network.Initialize({}); }
    void ShowBannerRelative(const std::string& unit, AdSize size, AdPosition position, int marginY,
                            const std::string& instanceName) override {
        auto banner = m_network.CreateBanner(unit, size, position, 0, marginY);
        BannerView* raw = banner.get();
        raw->callbacks.loaded = [this] { Emit(Channel::Banner, k_Loaded, ""); };
        raw->callbacks.failed = [this](const std::string& error) {
            Emit(Channel::Banner, k_FailedToLoad, error);
        };
        // Storing the banner destroys an earlier one of the same name, whose strip goes with it.
        // This happens before Load, which throws under the error policy.
        m_banners[instanceName] = std::move(banner);
        raw->Load({});
        raw->Show();
    }
    void RemoveBanner(const std::string& instanceName) override { m_banners.erase(instanceName); }
    bool HasBanner(const std::string& instanceName) const override {
        return m_banners.count(instanceName) != 0;
    }
    void LoadInterstitial(const std::string& unit) override {
        // Replaces the previous interstitial. If that one is on screen it stays up as an orphan
        // and still sends its closed event through this plug-in.
        m_interstitial = m_network.CreateInterstitial(unit);
        m_interstitial->callbacks.loaded = [this] { Emit(Channel::Interstitial, k_Loaded, ""); };
        m_interstitial->callbacks.failed = [this](const std::string& e) {
            Emit(Channel::Interstitial, k_FailedToLoad, e);
        };
        m_interstitial->callbacks.opening = [this] { Emit(Channel::Interstitial, k_Opened, ""); };
        m_interstitial->callbacks.closed = [this] { Emit(Channel::Interstitial, k_Closed, ""); };
        m_interstitial->Load({});
    }
    void ShowInterstitial() override {
        if (m_interstitial)
            m_interstitial->Show();
    }
    void Poll(double now) override { m_network.Poll(now); }

private:
    void Emit(Channel channel, const std::string& name, const std::string& message) {
        // Copied because a handler may subscribe another one to the same channel; the new handler
        // first hears the next event.
        const auto handlers = m_handlers[channel];
        for (const auto& h : handlers)
            h(name, message);
    }

    // Declared first and therefore destroyed last, so the banners' destructors still find the Sim
    // and can take their strips down.
    SimNetwork m_network;
    std::map<Channel, std::vector<Handler>> m_handlers;
    std::map<std::string, std::unique_ptr<BannerView>> m_banners;
    std::unique_ptr<FullScreenAd> m_interstitial;
};

} // namespace

// Policy and delay are looked up separately, each from the most specific name that is set. With
// ads.NAME.banner at "nofill" and ads.NAME.delay at 2, a banner load fails after 2 seconds,
// whatever ads.fill says. With no settings at all, loads fill after 1 second.
SimulatedPolicy PolicyFor(const std::string& network, AdKind kind) {
    SimulatedPolicy policy;
    const io::Settings* settings = io::Settings::Current();
    if (!settings)
        return policy;
    const std::string base = "ads." + network;
    const std::string specific = base + "." + KindName(kind);
    std::string from;
    const std::string word = PolicyWord(*settings, {specific, base, "ads.fill"}, &from);
    if (word == "nofill")
        policy.fill = FillPolicy::NoFill;
    else if (word == "error")
        policy.fill = FillPolicy::Error;
    else if (word == "hang")
        policy.fill = FillPolicy::Hang;
    else if (!word.empty() && word != "fill") {
        // Kept for the whole run because this function is called on each load: a bad word is
        // reported once for each setting, and again only if the setting changes to another bad
        // word.
        static std::set<std::string> reported;
        if (reported.insert(from + "=" + word).second)
            io::LogError("Setting \"" + from + "\" is \"" + word +
                         "\", not fill, nofill, error or hang; the simulated network fills");
    }
    for (const std::string& name : {specific + ".delay", base + ".delay", std::string("ads.delay")})
        if (settings->Has(name)) {
            // Negative delays count as 0. Such a load still completes at the next poll and not
            // inside Load.
            policy.delaySeconds = std::max(0.0, settings->GetFloat(name, 1.0));
            break;
        }
    return policy;
}

double CloseButtonDelay() {
    const io::Settings* settings = io::Settings::Current();
    return settings ? std::max(0.0, settings->GetFloat("ads.closeDelay", 3.0)) : 3.0;
}

// Call this while no simulated ad is up: at depth 0 ResumeTime returns early, so an ad that was
// holding the pause could no longer start time again.
std::unique_ptr<AdNetwork> MakeSimulatedNetwork(std::string name) {
    // A new set of networks starts with nothing on screen.
    g_pauseDepth = 0;
    return std::make_unique<SimNetwork>(std::move(name));
}

std::unique_ptr<NativeAdPlugin> MakeSimulatedNativePlugin(std::string name) {
    return std::make_unique<SimNativePlugin>(std::move(name));
}

} // namespace engine::services
