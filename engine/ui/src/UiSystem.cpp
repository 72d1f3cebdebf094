/*
 * Turns touches, mouse, keyboard and gamepad into presses, drags and focus moves on the widgets.
 * Update hands the pointers to UpdatePointers, where a finger is captured by what it lands on
 * until it comes up, and then ReadNavigation handles shortcuts, focus and submit. Questions about
 * place are answered from a layout built for the current world: HitNode finds the topmost blocking
 * node and HandlerAt climbs its parents to the widget that reacts. Sticks, pads and touch buttons
 * write virtual axes and buttons to input::TouchControls, and Release sets them back. Listeners
 * may change the world, so layouts are rebuilt after they run within pointer handling.
 */
#include "engine/ui/UiSystem.h"

#include "LayoutTree.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// The most recently constructed system. Each one remembers its predecessor, so nested systems must
// be destroyed in reverse order for the chain to hold.
UiSystem* g_current = nullptr;

// The order matters: UpdatePointers tests kind >= Kind::Joystick to mean a touch control that
// depends on the rig. A new kind must go on the right side of that line.
enum class Kind { None, Button, Slider, Joystick, Pad, TouchButton };

// The component that reacts to a pointer, borrowed from the world. It is null when kind is None.
struct Handler {
    Component* component = nullptr;
    Kind kind = Kind::None;
};

input::TouchControls* Controls() {
    return input::TouchControls::Current();
}

// Whether touch controls take part at all. Without a TouchControls object they do, and their
// writes then go nowhere.
bool RigOn() {
    const input::TouchControls* controls = Controls();
    return !controls || (controls->RigEnabled() && controls->WidgetsShown());
}

// Copies the value to two named virtual axes; without TouchControls it does nothing.
void WriteAxes(const std::string& x, const std::string& y, math::Vector2 value) {
    if (input::TouchControls* controls = Controls()) {
        controls->SetAxis(x, value.x);
        controls->SetAxis(y, value.y);
    }
}

void WriteButton(const std::string& name, bool down) {
    if (input::TouchControls* controls = Controls())
        controls->SetButton(name, down);
}

bool IsTouchWidget(const Component& c) {
    return dynamic_cast<const TouchJoystick*>(&c) || dynamic_cast<const TouchPad*>(&c) ||
           dynamic_cast<const TouchButton*>(&c);
}

// The first enabled widget in component order wins. Buttons and sliders count with the rig off
// too, and a button that is not interactable still counts, so it blocks what lies behind it.
Handler HandlerOn(const GameObject& object, bool rigOn) {
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        Component& c = object.ComponentAt(i);
        if (!c.IsActiveAndEnabled())
            continue;
        if (dynamic_cast<Button*>(&c))
            return {&c, Kind::Button};
        if (dynamic_cast<Slider*>(&c))
            return {&c, Kind::Slider};
        if (!rigOn)
            continue;
        if (dynamic_cast<TouchJoystick*>(&c))
            return {&c, Kind::Joystick};
        if (dynamic_cast<TouchPad*>(&c))
            return {&c, Kind::Pad};
        if (dynamic_cast<TouchButton*>(&c))
            return {&c, Kind::TouchButton};
    }
    return {};
}

// A node stops pointers when a raycast-target graphic is on it or a widget that takes pointers
// is (such a widget is hit inside its own rectangle even without a graphic).
bool StopsPointers(const LayoutNode& node, bool rigOn) {
    // With the rig off, graphics that are touch widgets let pointers through to whatever is behind
    // them.
    bool stops = false;
    node.object->ForEachComponent<Graphic>([&](const Graphic* graphic) {
        stops = stops || (graphic->IsActiveAndEnabled() && graphic->raycastTarget &&
                          (rigOn || !IsTouchWidget(*graphic)));
    });
    return stops || HandlerOn(*node.object, rigOn).kind != Kind::None;
}

bool TouchWidgetsShown() {
    const input::TouchControls* controls = Controls();
    return !controls || controls->WidgetsShown();
}

// Returns the index of the topmost node that stops a pointer at p, or -1.
int HitNode(const LayoutTree& tree, math::Vector2 p, bool rigOn) {
    const bool touchShown = TouchWidgetsShown();
    // Later nodes are drawn on top, so the search runs from the end. Testing before decrementing
    // lets the unsigned index reach 0 without wrapping, and an empty tree skips the loop.
    for (size_t i = tree.nodes.size(); i-- > 0;) {
        const LayoutNode& node = tree.nodes[i];
        if (node.touchWidget && !touchShown)
            continue;
        if (node.blocksRaycasts && node.screen.Contains(p) && StopsPointers(node, rigOn))
            return static_cast<int>(i);
    }
    return -1;
}

// A touch control (stick, pad, button) is laid out under `p`, whether or not it can take a
// pointer now (covered by a blocker such as the screen fader, hidden, or the rig off).
bool TouchControlUnder(const LayoutTree& tree, math::Vector2 p) {
    for (const LayoutNode& node : tree.nodes) {
        if (!node.screen.Contains(p))
            continue;
        bool control = false;
        node.object->ForEachComponent<Graphic>([&](const Graphic* graphic) {
            control = control || (graphic->IsActiveAndEnabled() && IsTouchWidget(*graphic));
        });
        if (control)
            return true;
    }
    return false;
}

// Climbs from the hit node to the nearest ancestor with a widget, so a press on a text inside a
// button reaches the button. A negative index, as input or as a root's parent, ends the walk.
Handler HandlerAt(const LayoutTree& tree, int node, bool rigOn) {
    for (int i = node; i >= 0; i = tree.nodes[static_cast<size_t>(i)].parent) {
        const Handler h = HandlerOn(*tree.nodes[static_cast<size_t>(i)].object, rigOn);
        if (h.kind != Kind::None)
            return h;
    }
    return {};
}

// Sets the slider from the pointer's place along its own rectangle. Listeners may run, so callers
// rebuild the layout afterwards.
void DragSlider(Slider& slider, const LayoutNode& node, math::Vector2 p) {
    const bool vertical =
        slider.direction == SliderDirection::BottomToTop || slider.direction == SliderDirection::TopToBottom;
    const bool reversed =
        slider.direction == SliderDirection::RightToLeft || slider.direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    // A rectangle with no length has no positions to choose from, and dividing by it would fail.
    const float extent = node.screen.Size()[axis];
    if (extent <= 0.0f)
        return;
    // On a track from 100 to 300 a pointer at 150 gives 0.25, and 0.75 when reversed; beyond the
    // ends it sticks at 0 or 1.
    float n = std::clamp((p[axis] - node.screen.min[axis]) / extent, 0.0f, 1.0f);
    if (reversed)
        n = 1.0f - n;
    slider.SetNormalizedValue(n);
}

// The pointer's offset from the stick's centre in radii.
math::Vector2 StickOffset(const TouchJoystick& stick, const LayoutNode& node, math::Vector2 p) {
    // With a scaled radius of 100, a pointer 50 pixels right of the centre gives (0.5, 0). Lengths
    // above 1 are passed on as they are; a zero radius gives no offset.
    const float radius = std::abs(stick.radius * TouchControlScale() * node.scale.x);
    return radius > 0.0f ? (p - node.screen.Center()) / radius : math::Vector2{0.0f};
}

} // namespace

// One finger the UI has taken. Kind None is a valid capture: the finger landed on a mere blocker,
// or its widget went away, and it stays the UI's without moving anything.
struct UiSystem::Capture {
    int fingerId = 0;
    Kind kind = Kind::None;
    // Looked up anew at each use, since the widget may be destroyed while the finger is down.
    Ref<Component> target;
    // A copy of the name, so Release can reset the axis or button even after the widget has gone.
    std::string first;  ///< horizontal axis, or the virtual button's name
    std::string second; ///< vertical axis
    // The position last handled; pads measure their drag from it and sliders skip a finger that
    // has not moved.
    math::Vector2 last{0.0f};
    bool ended = false; ///< came up this frame; forgotten at the next update
};

UiSystem::UiSystem() : m_previous(g_current) {
    g_current = this;
}

// When another system is current, the current pointer is left alone.
UiSystem::~UiSystem() {
    if (g_current == this)
        g_current = m_previous;
}

UiSystem* UiSystem::Current() {
    return g_current;
}

// Pointers go first, so a focus they drop is already gone when the keys are read.
void UiSystem::Update(const input::Input& input) {
    std::vector<input::Touch> touches;
    const int count = input.TouchCount();
    // A negative count would turn into a huge size in the cast, hence the max.
    touches.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        touches.push_back(input.GetTouch(i));
    // A phone has no resting pointer: only a mouse hovers.
    const bool mouse = input.LastDevice() == input::InputDevice::KeyboardMouse;
    UpdatePointers(touches, mouse ? std::optional<math::Vector2>(input.MousePosition()) : std::nullopt);
    ReadNavigation(input);
}

// Reads keys, d-pad and left stick, performs at most one focus move per frame, then Submit.
void UiSystem::ReadNavigation(const input::Input& input) {
    using input::Key;
    using input::PadAxis;
    using input::PadButton;
    // Taken and cleared in one go, so a request to suppress navigation holds for a single call.
    const bool suppressed = m_suppressNavigation;
    m_suppressNavigation = false;
    // A stick pushed past half way is one step; it must come back before the next.
    const float sx = input.GetPadAxis(PadAxis::LeftX), sy = input.GetPadAxis(PadAxis::LeftY);
    const bool centred = std::abs(sx) < 0.5f && std::abs(sy) < 0.5f;
    // With sx going 0.2, 0.7, 0.8 over three frames, just the second counts as a step.
    const bool stickStep = m_stickCentred && !centred;
    // Updated even while suppressed; otherwise a stick already pushed would step as soon as the
    // suppression ends.
    m_stickCentred = centred;
    // Shortcuts work while the arrows walk the dragon too: they name keys of their own.
    const bool shortcut = ClickShortcuts(input);
    if (suppressed)
        return;
    const auto pressed = [&](Key key, PadButton pad) {
        return input.GetKeyDown(key) || input.GetPadButtonDown(pad);
    };
    // The else chain gives up precedence over down, left, right and Tab when several come
    // together.
    if (pressed(Key::UpArrow, PadButton::DpadUp) || (stickStep && sy >= 0.5f))
        Navigate(Direction::Up);
    else if (pressed(Key::DownArrow, PadButton::DpadDown) || (stickStep && sy <= -0.5f))
        Navigate(Direction::Down);
    else if (pressed(Key::LeftArrow, PadButton::DpadLeft) || (stickStep && sx <= -0.5f))
        Navigate(Direction::Left);
    else if (pressed(Key::RightArrow, PadButton::DpadRight) || (stickStep && sx >= 0.5f))
        Navigate(Direction::Right);
    else if (input.GetKeyDown(Key::Tab))
        FocusNext();
    // A shortcut may itself be bound to Return or the pad's A; without this test one press could
    // click two buttons.
    if (!shortcut && pressed(Key::Return, PadButton::A))
        Submit();
}

// Clicks the enabled buttons whose shortcut went down this frame and returns whether a click went
// through.
bool UiSystem::ClickShortcuts(const input::Input& input) {
    // Most frames press nothing: the layout is built only for a frame that does.
    bool anyDown = false;
    for (std::size_t k = 0; k < input::k_KeyCount && !anyDown; ++k)
        anyDown = input.GetKeyDown(static_cast<input::Key>(k));
    for (std::size_t b = 0; b < input::k_PadButtonCount && !anyDown; ++b)
        anyDown = input.GetPadButtonDown(static_cast<input::PadButton>(b));
    if (!anyDown)
        return false;
    const input::TouchControls* controls = Controls();
    // Without TouchControls the default bindings apply and the gamepad counts as enabled.
    const input::KeyBindings bindings = controls ? controls->Bindings() : input::KeyBindings{};
    const input::PadBindings padBindings = controls ? controls->PadButtons() : input::PadBindings{};
    const bool padOn = !controls || controls->GamepadEnabled();
    const auto pressed = [&](const std::string& name) {
        // An action name is tried first and follows the player's bindings. Next a name like "PadX"
        // is looked up as pad button "X", and what is left is tried as a key name.
        if (const auto action = input::ActionFromName(name)) {
            const auto pad = padBindings.ButtonFor(*action);
            return input.GetKeyDown(bindings.KeyFor(*action)) ||
                   (padOn && pad && input.GetPadButtonDown(*pad));
        }
        if (name.starts_with("Pad"))
            if (const auto pad = input::PadButtonFromName(std::string_view(name).substr(3)))
                return padOn && input.GetPadButtonDown(*pad);
        const auto key = input::KeyFromName(name);
        return key && input.GetKeyDown(*key);
    };
    const LayoutTree tree = BuildLayout(ScreenSize());
    const bool rigOn = RigOn();
    const bool touchShown = TouchWidgetsShown();
    // Clicks wait until the walk is over, because a listener may change the world that the tree's
    // nodes point into.
    std::vector<Button*> targets;
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const LayoutNode& node = tree.nodes[i];
        auto* button = node.object->GetComponent<Button>();
        if (!button || button->shortcuts.empty() || !button->IsActiveAndEnabled() || node.alpha <= 0.0f ||
            !button->IsInteractable())
            continue;
        if (std::none_of(button->shortcuts.begin(), button->shortcuts.end(), pressed))
            continue;
        // On top at its centre, or hidden as a touch control with nothing drawn above its place.
        const int hit = HitNode(tree, node.screen.Center(), rigOn);
        // The button must be what a press at its centre would reach, so one covered by a dialog
        // does not answer its shortcut.
        const bool onTop = hit >= 0 && HandlerAt(tree, hit, rigOn).component == button;
        // A higher index means drawn above. For a hidden button at node 12, a hit at 4 is a panel
        // behind it and the shortcut works; a hit at 20 covers it and it does not.
        const bool hiddenUncovered = node.touchWidget && !touchShown && hit < static_cast<int>(i);
        if (onTop || hiddenUncovered)
            targets.push_back(button);
    }
    bool any = false;
    // Click stands before the or, so later buttons are still clicked once any is true.
    for (Button* button : targets)
        any = Click(*button) || any;
    return any;
}

// Lists enabled buttons that have a visible graphic on the same object; graphics on child objects
// do not count. A button may still be covered or off the screen.
std::vector<UiSystem::Placed> UiSystem::VisibleButtons() const {
    std::vector<Placed> placed;
    const LayoutTree tree = BuildLayout(ScreenSize());
    for (const LayoutNode& node : tree.nodes) {
        auto* button = node.object->GetComponent<Button>();
        if (!button || !button->IsActiveAndEnabled() || node.alpha <= 0.0f)
            continue;
        bool drawn = false;
        for (const Graphic* graphic : node.object->GetComponents<Graphic>())
            drawn = drawn || (graphic->IsActiveAndEnabled() && graphic->color.a > 0.0f);
        if (drawn)
            placed.push_back({button, node.screen});
    }
    return placed;
}

// Looks at one Text per object and returns the vertical scale beside the rectangle, the same
// factor DrawText applies to the font size.
std::vector<UiSystem::PlacedText> UiSystem::VisibleTexts() const {
    std::vector<PlacedText> placed;
    const LayoutTree tree = BuildLayout(ScreenSize());
    const bool touchShown = TouchWidgetsShown();
    for (const LayoutNode& node : tree.nodes)
        if (node.alpha > 0.0f && (touchShown || !node.touchWidget))
            if (auto* text = node.object->GetComponent<Text>();
                text && text->IsActiveAndEnabled() && !text->text.empty() && text->color.a > 0.0f)
                placed.push_back({text, node.screen, std::abs(node.scale.y)});
    return placed;
}

// The node's alpha is returned separately from the graphic's colour. Being covered by another
// graphic or lying outside the screen does not exclude one.
std::vector<UiSystem::PlacedGraphic> UiSystem::VisibleGraphics() const {
    std::vector<PlacedGraphic> placed;
    const LayoutTree tree = BuildLayout(ScreenSize());
    const bool touchShown = TouchWidgetsShown();
    for (const LayoutNode& node : tree.nodes)
        if (node.alpha > 0.0f && (touchShown || !node.touchWidget))
            for (Graphic* graphic : node.object->GetComponents<Graphic>())
                if (graphic->IsActiveAndEnabled() && graphic->color.a > 0.0f)
                    placed.push_back({graphic, node.screen, node.alpha});
    return placed;
}

// The buttons the keyboard and pad may move to: visible, interactable, wholly on the screen, and
// topmost at their centre. The order is that of the layout tree, which FocusNext follows.
std::vector<UiSystem::Placed> UiSystem::ReachableButtons() const {
    const math::Vector2 screen = ScreenSize();
    const LayoutTree tree = BuildLayout(screen);
    const bool rigOn = RigOn();
    std::vector<Placed> reachable;
    for (const Placed& p : VisibleButtons()) {
        if (!p.button->IsInteractable() || p.screen.min.x < 0.0f || p.screen.min.y < 0.0f ||
            p.screen.max.x > screen.x || p.screen.max.y > screen.y)
            continue;
        // The hit may be a child such as the button's text, so the handlers are compared and not
        // the nodes.
        const int hit = HitNode(tree, p.screen.Center(), rigOn);
        if (hit >= 0 && HandlerAt(tree, hit, rigOn).component == p.button)
            reachable.push_back(p);
    }
    return reachable;
}

Button* UiSystem::Focused() const {
    return m_focused.Get();
}

// The one place that moves the focus, keeping the m_focused flag of the old and the new button in
// step with the reference. Null clears it.
void UiSystem::SetFocus(Button* button) {
    if (Button* old = m_focused.Get())
        old->m_focused = false;
    m_focused = button;
    if (button)
        button->m_focused = true;
}

// Moves the focus to the best reachable button in the given direction.
void UiSystem::Navigate(Direction direction) {
    const std::vector<Placed> reachable = ReachableButtons();
    if (reachable.empty()) {
        SetFocus(nullptr);
        return;
    }
    const auto current = std::find_if(reachable.begin(), reachable.end(),
                                      [&](const Placed& p) { return p.button == m_focused.Get(); });
    // With nothing reachable focused, the first press does not move but shows the focus, on the
    // default button if there is one.
    if (current == reachable.end()) {
        const auto preferred = std::find_if(reachable.begin(), reachable.end(),
                                            [](const Placed& p) { return p.button->isDefault; });
        if (preferred != reachable.end()) {
            SetFocus(preferred->button);
            return;
        }
        // Reading order: the highest row first, then the leftmost.
        const auto first =
            std::min_element(reachable.begin(), reachable.end(), [](const Placed& a, const Placed& b) {
                const float ay = a.screen.Center().y, by = b.screen.Center().y;
                // Centres within one pixel of height count as the same row. The y axis points up,
                // so the greater y comes first.
                return std::abs(ay - by) > 1.0f ? ay > by : a.screen.Center().x < b.screen.Center().x;
            });
        SetFocus(first->button);
        return;
    }
    const math::Vector2 from = current->screen.Center();
    const math::Vector2 way = direction == Direction::Up     ? math::Vector2{0.0f, 1.0f}
                              : direction == Direction::Down ? math::Vector2{0.0f, -1.0f}
                              : direction == Direction::Left ? math::Vector2{-1.0f, 0.0f}
                                                             : math::Vector2{1.0f, 0.0f};
    const Placed* best = nullptr;
    float bestScore = 0.0f;
    for (const Placed& p : reachable) {
        if (p.button == current->button)
            continue;
        const math::Vector2 d = p.screen.Center() - from;
        const float along = d.x * way.x + d.y * way.y;
        // Candidates beside or behind are skipped; the pixel of slack ignores rounding between
        // buttons of one row.
        if (along <= 1.0f)
            continue;
        // The size of the cross product with the unit vector way, which is the distance off the
        // straight line.
        const float across = std::abs(d.x * way.y - d.y * way.x);
        // Straight ahead wins over nearer but far to the side.
        const float score = along + 2.0f * across;
        // A button 100 ahead and 10 aside scores 120 and beats one 60 ahead and 40 aside with 140.
        // On a tie the earlier one stays.
        if (!best || score < bestScore) {
            best = &p;
            bestScore = score;
        }
    }
    // With nothing in that direction the focus stays where it is; it does not wrap round.
    if (best)
        SetFocus(best->button);
}

// Steps in layout order and wraps from the last button to the first. A focus that is missing or
// unreachable also starts at the first.
void UiSystem::FocusNext() {
    const std::vector<Placed> reachable = ReachableButtons();
    if (reachable.empty())
        return;
    const auto current = std::find_if(reachable.begin(), reachable.end(),
                                      [&](const Placed& p) { return p.button == m_focused.Get(); });
    SetFocus(current == reachable.end() || current + 1 == reachable.end() ? reachable.front().button
                                                                          : (current + 1)->button);
}

// Clicks the focused button, or the default one when the focus is missing or not reachable now.
// Returns false if neither exists.
bool UiSystem::Submit() {
    const std::vector<Placed> reachable = ReachableButtons();
    const auto focused = std::find_if(reachable.begin(), reachable.end(),
                                      [&](const Placed& p) { return p.button == m_focused.Get(); });
    Button* target = nullptr;
    if (focused != reachable.end()) {
        target = focused->button;
    } else {
        const auto preferred = std::find_if(reachable.begin(), reachable.end(),
                                            [](const Placed& p) { return p.button->isDefault; });
        if (preferred != reachable.end())
            target = preferred->button;
    }
    return target && Click(*target);
}

// Lets go of what the finger was holding. If the widget was destroyed the casts give null and its
// flags are skipped, but the virtual axes and button are still reset from the copied names.
void UiSystem::Release(Capture& capture) {
    Component* target = capture.target.Get();
    switch (capture.kind) {
    case Kind::Button:
        if (auto* button = dynamic_cast<Button*>(target))
            button->m_pressed = false;
        break;
    case Kind::Joystick:
        if (auto* stick = dynamic_cast<TouchJoystick*>(target)) {
            stick->m_held = false;
            stick->m_value = stick->m_knob = {0.0f, 0.0f};
        }
        WriteAxes(capture.first, capture.second, {0.0f, 0.0f});
        break;
    case Kind::Pad:
        if (auto* pad = dynamic_cast<TouchPad*>(target))
            pad->m_held = false;
        WriteAxes(capture.first, capture.second, {0.0f, 0.0f});
        break;
    case Kind::TouchButton:
        if (auto* button = dynamic_cast<TouchButton*>(target))
            button->m_held = false;
        WriteButton(capture.first, false);
        break;
    // A slider keeps the value it was dragged to.
    case Kind::Slider:
    case Kind::None:
        break;
    }
    // From here the capture moves nothing, so a second Release is harmless, while the finger still
    // counts as taken until its entry is erased.
    capture.kind = Kind::None;
}

// Works in a fixed order: forget fingers that ended, let go of those that vanished, handle each
// touch, then settle hover and focus on the resulting world. An empty hoverPoint means that no
// pointer rests on the screen.
void UiSystem::UpdatePointers(std::span<const input::Touch> touches,
                              std::optional<math::Vector2> hoverPoint) {
    // Pointers that came up last frame stay taken through that frame, so game code reading the
    // ended touch still sees it as the UI's; now they are let go.
    std::erase_if(m_captures, [](const Capture& c) { return c.ended; });

    // A finger that vanished without coming up (focus lost, device reset) is let go as canceled.
    for (Capture& c : m_captures) {
        const bool present = std::any_of(touches.begin(), touches.end(),
                                         [&](const input::Touch& t) { return t.fingerId == c.fingerId; });
        if (!present) {
            Release(c);
            // The entry is kept for this update and erased at the start of the next, like a finger
            // that came up normally.
            c.ended = true;
        }
    }
    // A waiting finger that vanished must be dropped as well, or a later touch with the same id
    // would inherit the wait.
    std::erase_if(m_waiting, [&](int fingerId) {
        return std::none_of(touches.begin(), touches.end(),
                            [&](const input::Touch& t) { return t.fingerId == fingerId; });
    });

    const math::Vector2 screen = ScreenSize();
    const bool rigOn = RigOn();
    // Kept from frame to frame for their storage (the UI runs on the main thread only).
    static LayoutTree s_tree, s_settled;
    LayoutTree& tree = s_tree;
    // Each rebuild refills the same storage, so node pointers and indexes taken before it must not
    // be used after it.
    BuildLayout(screen, tree);

    // The widget of `handler` takes the pointer `fingerId` at `p`, as when it goes down there.
    const auto take = [&](int fingerId, const Handler& handler, math::Vector2 p) {
        Capture capture;
        capture.fingerId = fingerId;
        capture.kind = handler.kind;
        capture.target = handler.component;
        capture.last = p;
        switch (handler.kind) {
        case Kind::Button: {
            auto* button = static_cast<Button*>(handler.component);
            // A button that is not interactable still captures the finger but does not look
            // pressed.
            button->m_pressed = button->IsInteractable();
            break;
        }
        case Kind::Slider: {
            auto* slider = static_cast<Slider*>(handler.component);
            // Captured before the drag, so listeners asking IsPointerTaken already see this
            // finger. The return below keeps the push at the end from adding it twice.
            m_captures.push_back(std::move(capture));
            if (slider->IsInteractable()) {
                DragSlider(*slider, *tree.Find(&slider->GetGameObject()), p);
                BuildLayout(screen, tree); // listeners may have changed the world
            }
            return;
        }
        case Kind::Joystick: {
            auto* stick = static_cast<TouchJoystick*>(handler.component);
            capture.first = stick->horizontalAxis;
            capture.second = stick->verticalAxis;
            stick->m_held = true;
            // The offset counts from the stick's centre, so landing away from the centre tilts the
            // stick at once. Find cannot fail here, as the handler came from this same tree.
            stick->Place(StickOffset(*stick, *tree.Find(&stick->GetGameObject()), p));
            WriteAxes(capture.first, capture.second, stick->m_value);
            break;
        }
        case Kind::Pad: {
            auto* pad = static_cast<TouchPad*>(handler.component);
            capture.first = pad->horizontalAxis;
            capture.second = pad->verticalAxis;
            pad->m_held = true;
            // Landing is no movement: the drag starts at zero and later moves are measured from
            // capture.last.
            WriteAxes(capture.first, capture.second, {0.0f, 0.0f});
            break;
        }
        case Kind::TouchButton: {
            auto* button = static_cast<TouchButton*>(handler.component);
            capture.first = button->buttonName;
            button->m_held = true;
            WriteButton(capture.first, true);
            break;
        }
        case Kind::None:
            break;
        }
        m_captures.push_back(std::move(capture));
    };

    for (const input::Touch& touch : touches) {
        // Ended captures do not match, so an id used again within the same update gets a capture
        // of its own.
        auto it = std::find_if(m_captures.begin(), m_captures.end(),
                               [&](const Capture& c) { return c.fingerId == touch.fingerId && !c.ended; });
        const math::Vector2 p = touch.position;

        if (touch.phase == input::TouchPhase::Began) {
            // A new press on an id still held means that its end was not seen; the old widget is
            // let go first so that it does not stay pressed.
            if (it != m_captures.end()) {
                Release(*it);
                m_captures.erase(it);
            }
            std::erase(m_waiting, touch.fingerId);
            const int hit = HitNode(tree, p, rigOn);
            const Handler handler = hit < 0 ? Handler{} : HandlerAt(tree, hit, rigOn);
            // A finger that lands on a touch control which cannot take it yet (the fader still
            // covers the screen) waits for it: it starts acting as soon as the control accepts it.
            if (handler.kind == Kind::None && TouchControlUnder(tree, p))
                m_waiting.push_back(touch.fingerId);
            // Nothing of the UI is here, so the finger is left to the game.
            if (hit < 0)
                continue;
            take(touch.fingerId, handler, p);
            continue;
        }

        const bool ending =
            touch.phase == input::TouchPhase::Ended || touch.phase == input::TouchPhase::Canceled;
        if (std::find(m_waiting.begin(), m_waiting.end(), touch.fingerId) != m_waiting.end()) {
            const int hit = ending ? -1 : HitNode(tree, p, rigOn);
            const Handler handler = hit < 0 ? Handler{} : HandlerAt(tree, hit, rigOn);
            // The wait ends when the finger comes up or a touch control accepts it, whichever
            // comes first.
            if (ending || handler.kind >= Kind::Joystick)
                std::erase(m_waiting, touch.fingerId);
            // An ordinary button or slider that appears under a waiting finger does not take it.
            // The blocker's capture has kind None and holds nothing, so it can be erased without
            // Release.
            if (handler.kind >= Kind::Joystick) {
                // Taken over from the blocker that had it, as if it had landed now.
                if (it != m_captures.end())
                    m_captures.erase(it);
                take(touch.fingerId, handler, p);
                continue;
            }
        }
        if (it == m_captures.end())
            continue; // a pointer that went down outside the UI stays outside it
        Capture& capture = *it;
        Component* target = capture.target.Get();
        // Looked up for each touch, because an earlier one in this loop may have run listeners and
        // rebuilt the tree.
        const LayoutNode* node = target ? tree.Find(&target->GetGameObject()) : nullptr;
        // A widget that went away (destroyed, hidden, disabled, rig off) lets go of its pointer,
        // which stays taken until it comes up.
        if (capture.kind != Kind::None &&
            (!node || !target->IsActiveAndEnabled() || (capture.kind >= Kind::Joystick && !rigOn)))
            Release(capture);

        if (ending) {
            bool click = false;
            // Release above sets the kind to None, so a button that was hidden or disabled while
            // held gets no click.
            Button* button = capture.kind == Kind::Button ? dynamic_cast<Button*>(target) : nullptr;
            // A canceled touch lets the button go without a click.
            if (button && touch.phase == input::TouchPhase::Ended && button->IsInteractable()) {
                // The finger must come up over the button it went down on; sliding off first is
                // how a player backs out.
                const int hit = HitNode(tree, p, rigOn);
                click = hit >= 0 && HandlerAt(tree, hit, rigOn).component == button;
            }
            // The press is settled before onClick runs, so listeners find the button released. The
            // rebuild after it serves the touches still to come.
            Release(capture);
            capture.ended = true;
            if (click) {
                button->onClick.Invoke();
                BuildLayout(screen, tree);
            }
            continue;
        }

        switch (capture.kind) {
        case Kind::Button: {
            auto* button = static_cast<Button*>(target);
            const int hit = HitNode(tree, p, rigOn);
            // The pressed look goes when the finger slides off and comes back when it returns,
            // matching what letting go would do.
            button->m_pressed =
                button->IsInteractable() && hit >= 0 && HandlerAt(tree, hit, rigOn).component == button;
            break;
        }
        case Kind::Slider: {
            auto* slider = static_cast<Slider*>(target);
            // A resting finger sets nothing, so listeners are not run again and a value set by
            // other code is left alone.
            if (slider->IsInteractable() && p != capture.last) {
                DragSlider(*slider, *node, p);
                BuildLayout(screen, tree);
            }
            break;
        }
        case Kind::Joystick: {
            auto* stick = static_cast<TouchJoystick*>(target);
            stick->Place(StickOffset(*stick, *node, p));
            WriteAxes(capture.first, capture.second, stick->m_value);
            break;
        }
        case Kind::Pad: {
            auto* pad = static_cast<TouchPad*>(target);
            // Dividing by the scale turns pixels into layout units: a move of 30 pixels at scale
            // 1.5 with sensitivity 0.2 gives 4. A zero scale is replaced by 1 to avoid dividing by
            // it.
            const float scale = std::abs(node->scale.x) > 0.0f ? std::abs(node->scale.x) : 1.0f;
            // The player's look sensitivity and inverted look reach the drag as they reach the mouse.
            math::Vector2 look = (p - capture.last) / scale * pad->sensitivity;
            if (const input::TouchControls* controls = input::TouchControls::Current()) {
                // A ratio to the default, so the default setting leaves the drag unchanged and
                // twice the setting doubles it.
                look *= controls->LookSensitivity() / input::TouchControls::k_DefaultLookSensitivity;
                if (controls->InvertLookY())
                    look.y = -look.y;
            }
            // The axes carry this update's movement and not a position, so a finger that rests
            // writes zero.
            WriteAxes(capture.first, capture.second, look);
            break;
        }
        // The virtual button was set when the finger landed and holds until Release.
        case Kind::TouchButton:
        case Kind::None:
            break;
        }
        capture.last = p;
    }

    // The touch controls decide from this, when the mouse button goes down, whether the press is
    // the UI's or a camera drag on the world; a pointer resting over a widget counts already.
    LayoutTree& settled = s_settled;
    // Built once more because listeners may have moved or removed widgets since; RigOn is asked
    // again for the same reason.
    BuildLayout(screen, settled);
    const int hover = hoverPoint ? HitNode(settled, *hoverPoint, RigOn()) : -1;
    // Captures that ended in this update are still in the list, so the frame of a release counts
    // as the UI's too.
    m_pointerOverUi = !m_captures.empty() || hover >= 0;
    if (Button* old = m_hovered.Get())
        old->m_hovered = false;
    m_hovered = nullptr;
    if (hover >= 0) {
        const Handler handler = HandlerAt(settled, hover, RigOn());
        if (handler.kind == Kind::Button) {
            auto* button = static_cast<Button*>(handler.component);
            // The old flag was cleared above, so at most one button is lit. One that is not
            // interactable is remembered but not lit.
            button->m_hovered = button->IsInteractable();
            m_hovered = button;
        }
    }
    // A focused button that went away (hidden, covered, disabled) gives the focus up.
    if (Button* focused = m_focused.Get(); focused && !focused->IsInteractable())
        SetFocus(nullptr);
    if (input::TouchControls* controls = Controls())
        controls->SetPointerTakenByUi(m_pointerOverUi);
}

// Gives the centre of the named object's rectangle in screen pixels, even if the widget is
// transparent or covered. Empty when there is no world, no such object, or it is inactive or not
// laid out.
std::optional<math::Vector2> UiSystem::LocateWidget(const std::string& objectPath) const {
    World* world = World::CurrentOrNull();
    GameObject* object = world ? world->Find(objectPath) : nullptr;
    if (!object || !object->ActiveInHierarchy())
        return std::nullopt;
    const LayoutTree tree = BuildLayout(ScreenSize());
    const LayoutNode* node = tree.Find(object);
    if (!node)
        return std::nullopt;
    return node->screen.Center();
}

// Like LocateWidget but for a known object, returning its whole rectangle and scale.
std::optional<UiSystem::Area> UiSystem::LocateArea(const GameObject& object) const {
    if (!object.ActiveInHierarchy())
        return std::nullopt;
    const LayoutTree tree = BuildLayout(ScreenSize());
    const LayoutNode* node = tree.Find(&object);
    if (!node)
        return std::nullopt;
    return Area{node->screen, node->scale};
}

// Returns the object that stops the pointer, which may be a text inside a button and not the
// button itself; null when nothing does.
GameObject* UiSystem::Raycast(math::Vector2 screenPoint) const {
    const LayoutTree tree = BuildLayout(ScreenSize());
    const int hit = HitNode(tree, screenPoint, RigOn());
    return hit < 0 ? nullptr : tree.nodes[static_cast<size_t>(hit)].object;
}

// Stays true through the update in which the finger comes up, so game code that reads the ended
// touch does not act on it as well.
bool UiSystem::IsPointerTaken(int fingerId) const {
    return std::any_of(m_captures.begin(), m_captures.end(),
                       [&](const Capture& c) { return c.fingerId == fingerId; });
}

// The route for shortcuts and Submit; pointers call onClick themselves after their own checks. The
// button is not touched after the listeners, which may have destroyed it.
bool UiSystem::Click(Button& button) {
    if (!button.IsInteractable())
        return false;
    button.onClick.Invoke();
    return true;
}

} // namespace engine::ui
