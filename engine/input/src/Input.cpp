/*
 * Turns SDL events into per-frame input state that game code can poll. HandleEvent translates an
 * event and passes it to an Inject method, which tells the recorder if one is set and then updates
 * switches, touches, axes or focus. BeginFrame ages that state, so a press or release edge lasts
 * one frame, and it has to run before the frame's events are injected. A press and release
 * arriving in the same frame are spread over two, for buttons and touches alike. The left mouse
 * button also acts as a touch while no finger is down.
 */
#include "engine/input/Input.h"

#include "engine/core/Assert.h"
#include "engine/core/Screen.h"
#include "engine/input/InputRecorder.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace engine::input {
namespace {

// Set through SetCurrent and not owned here. It starts null, so a caller of Current can get null.
Input* s_current = nullptr;

// The three range cases add an offset to the first enumerator, so Key must keep A to Z, Alpha1 to
// Alpha9 and F1 to F12 contiguous and in this order. For example, SDL_SCANCODE_C is two past
// SDL_SCANCODE_A and gives Key::A + 2. Keys with no mapping give nullopt, and HandleEvent drops
// them.
std::optional<Key> KeyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    }
    // SDL orders the digit row 1..9 then 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    }
    switch (code) {
    // Zero follows 9 in SDL's order, so the Alpha1 offset above cannot be used for it.
    case SDL_SCANCODE_0:
        return Key::Alpha0;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftControl;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_RETURN:
        return Key::Return;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_UP:
        return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
        return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
        return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return Key::RightArrow;
    default:
        return std::nullopt;
    }
}

/// SDL numbers buttons left 1, middle 2, right 3, side 4-5; the game numbers them left 0, right 1,
/// middle 2, side 3-4.
int ButtonFromSdl(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        // Out of range on purpose: InjectMouseButton does not record it and PressMouse ignores it.
        return -1;
    }
}

/// SDL's window coordinates have a top-left origin.
glm::vec2 FromWindow(Sint32 x, Sint32 y) {
    // Flips y to a bottom-left origin: with a height of 720, a window y of 20 becomes 700.
    return {static_cast<float>(x), static_cast<float>(Screen::Height()) - static_cast<float>(y)};
}

// A touch in one of these phases is shown for the rest of the frame and erased by the next
// BeginFrame.
bool Ending(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// In enumerator order.
constexpr std::array<std::string_view, k_PadButtonCount> k_PadButtonNames = {"A",
                                                                             "B",
                                                                             "X",
                                                                             "Y",
                                                                             "Back",
                                                                             "Start",
                                                                             "LeftStick",
                                                                             "RightStick",
                                                                             "LeftShoulder",
                                                                             "RightShoulder",
                                                                             "DpadUp",
                                                                             "DpadDown",
                                                                             "DpadLeft",
                                                                             "DpadRight"};
// Also in enumerator order: the index is cast to PadAxis and back, so a reordered enum needs a
// reordered table.
constexpr std::array<std::string_view, k_PadAxisCount> k_PadAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};

// Maps by case rather than by cast, so PadButton's order need not follow SDL's. Buttons without a
// counterpart give nullopt and are dropped.
std::optional<PadButton> PadButtonFromSdl(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::DpadRight;
    default:
        return std::nullopt;
    }
}

// The index is the game's button number, as returned by ButtonFromSdl.
constexpr std::array<std::string_view, Input::k_MouseButtonCount> k_MouseButtonNames = {
    "Left", "Right", "Middle", "Back", "Forward"};

// A stick resting near its centre is not the player choosing the pad.
constexpr float k_PadActivity = 0.5f;

} // namespace

// The match is exact and case-sensitive, and the index found is the enumerator's value: "Back"
// sits at index 4 and gives the PadButton with value 4.
std::optional<PadButton> PadButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < k_PadButtonNames.size(); ++i)
        if (k_PadButtonNames[i] == name)
            return static_cast<PadButton>(i);
    return std::nullopt;
}

std::optional<PadAxis> PadAxisFromName(std::string_view name) {
    for (std::size_t i = 0; i < k_PadAxisNames.size(); ++i)
        if (k_PadAxisNames[i] == name)
            return static_cast<PadAxis>(i);
    return std::nullopt;
}

// There is no range check, so the value must be a real enumerator below k_PadButtonCount.
std::string_view PadButtonName(PadButton button) {
    return k_PadButtonNames[static_cast<std::size_t>(button)];
}

std::string_view PadAxisName(PadAxis axis) {
    return k_PadAxisNames[static_cast<std::size_t>(axis)];
}

std::optional<int> MouseButtonFromName(std::string_view name) {
    for (std::size_t i = 0; i < k_MouseButtonNames.size(); ++i)
        if (k_MouseButtonNames[i] == name)
            return static_cast<int>(i);
    return std::nullopt;
}

// Takes a plain int, so unlike the pad lookups it checks the range and returns an empty view for
// an unknown button.
std::string_view MouseButtonName(int button) {
    if (button < 0 || button >= Input::k_MouseButtonCount)
        return {};
    return k_MouseButtonNames[static_cast<std::size_t>(button)];
}

// Only a press makes the pad the last used device. Letting go of a pad button after moving on to
// the keyboard does not switch back.
void Input::InjectPadButton(PadButton button, bool down) {
    if (m_recorder)
        m_recorder->OnPadButton(button, down);
    Press(m_padButtons[static_cast<std::size_t>(button)], down);
    if (down)
        m_lastDevice = InputDevice::Gamepad;
}

void Input::InjectPadAxis(PadAxis axis, float value) {
    // NaN would pass through std::clamp unchanged, since its comparisons are all false, so
    // non-finite values become zero first.
    if (!std::isfinite(value))
        value = 0.0f;
    const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
    // Triggers run from 0 to 1, sticks from -1 to 1. The recorder is given the value after this
    // clamp, so a recording holds what the game saw.
    value = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
    if (m_recorder)
        m_recorder->OnPadAxis(axis, value);
    m_padAxes[static_cast<std::size_t>(axis)] = value;
    if (std::abs(value) > k_PadActivity)
        m_lastDevice = InputDevice::Gamepad;
}

void Input::InjectPadConnected(bool connected) {
    if (m_recorder)
        m_recorder->OnPadConnected(connected);
    if (connected) {
        ++m_padCount;
        return;
    }
    // The floor keeps an unmatched disconnect from making the count negative, which would hide the
    // next real connection.
    m_padCount = std::max(0, m_padCount - 1);
    // All pads share one set of buttons and axes, so the state is cleared only when the last pad
    // goes. Going through Press lets the game see an up for buttons that were held.
    if (m_padCount == 0) {
        for (Switch& b : m_padButtons)
            Press(b, false);
        m_padAxes.fill(0.0f);
        if (m_lastDevice == InputDevice::Gamepad)
            m_lastDevice = InputDevice::KeyboardMouse;
    }
}

void Input::HandlePadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device, which is a device index; for a removed one it is an instance id.
        // The instance id is therefore looked up here and stored, so that removal can find the
        // pad.
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            const bool known =
                std::any_of(m_pads.begin(), m_pads.end(), [&](const auto& p) { return p.first == id; });
            if (known) {
                // SDL counts opens of the same controller, so this close only undoes the extra
                // open above and the stored handle stays valid.
                SDL_GameControllerClose(pad);
            } else {
                m_pads.emplace_back(id, pad);
                InjectPadConnected(true);
            }
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        const auto it = std::find_if(m_pads.begin(), m_pads.end(),
                                     [&](const auto& p) { return p.first == event.cdevice.which; });
        // A removal for a pad that is not in m_pads is ignored, which keeps m_padCount in step
        // with the opened pads.
        if (it != m_pads.end()) {
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
            m_pads.erase(it);
            InjectPadConnected(false);
        }
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const auto button = PadButtonFromSdl(event.cbutton.button))
            InjectPadButton(*button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION: {
        // SDL's range is -32768 to 32767, so full negative deflection gives slightly less than -1.
        // InjectPadAxis clamps that.
        const float raw = static_cast<float>(event.caxis.value) / 32767.0f;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            InjectPadAxis(PadAxis::LeftX, raw);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            InjectPadAxis(PadAxis::LeftY, -raw);
            break; // SDL: down positive
        case SDL_CONTROLLER_AXIS_RIGHTX:
            InjectPadAxis(PadAxis::RightX, raw);
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            InjectPadAxis(PadAxis::RightY, -raw);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            InjectPadAxis(PadAxis::LeftTrigger, raw);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            InjectPadAxis(PadAxis::RightTrigger, raw);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

Input* Input::Current() {
    return s_current;
}

void Input::SetCurrent(Input* input) {
    s_current = input;
}

// Updates held and the one-frame down and up edges. Repeated presses of a held switch make no new
// down. A press and release in one frame leaves held and down set with the release pending; the
// next Age then clears both and sets up. A release followed by a press in one frame shows both
// edges.
void Input::Press(Switch& s, bool down) {
    if (down) {
        if (s.releasePending) {
            s.releasePending = false; // pressed again in the same frame: simply still held
        } else if (!s.held) {
            s.held = true;
            s.down = true;
        }
        return;
    }
    // Releasing a switch that is not held makes no up edge, which is why ReleaseAll can run this
    // over all switches.
    if (!s.held) {
        return;
    }
    if (s.down) {
        // Up in the frame it went down: the down must still be seen, so the release waits a frame.
        s.releasePending = true;
    } else {
        s.held = false;
        s.up = true;
    }
}

// The old edges are cleared before a pending release is applied; the other way round, the new up
// would be lost at once.
void Input::Age(Switch& s) {
    s.down = false;
    s.up = false;
    if (s.releasePending) {
        s.releasePending = false;
        s.held = false;
        s.up = true;
    }
}

// Starts a new frame. Called after the frame's events instead of before them, it would wipe the
// edges, wheel and mouse movement they had just set.
void Input::BeginFrame() {
    for (Switch& key : m_keys) {
        Age(key);
    }
    for (Switch& button : m_mouseButtons) {
        Age(button);
    }
    for (Switch& button : m_padButtons) {
        Age(button);
    }
    m_mouseDelta = glm::vec2(0.0f);
    // A change noted by InjectFocus becomes visible here and lasts one frame, although m_focused
    // itself has already changed.
    m_focusChanged = m_focusChangePending;
    m_focusChangePending = false;
    m_appEvents = 0;
    m_mouseWheel = glm::vec2(0.0f);

    // Touches that ended last frame have been seen and can go. This must come before the loop
    // below, which turns pending ends into real ones that still need a frame of their own.
    std::erase_if(m_touches, [](const TouchRecord& r) { return Ending(r.touch.phase); });
    for (TouchRecord& record : m_touches) {
        record.touch.phase = record.pendingEnd ? *record.pendingEnd : TouchPhase::Stationary;
        record.pendingEnd.reset();
        record.touch.deltaPosition = glm::vec2(0.0f);
        // The starting point for this frame's deltaPosition, which MoveTouch and EndTouch measure
        // from.
        record.framePosition = record.touch.position;
    }
}

void Input::InjectKey(Key key, bool down) {
    if (m_recorder)
        m_recorder->OnKey(key, down);
    Press(m_keys[Index(key)], down);
    if (down)
        m_lastDevice = InputDevice::KeyboardMouse;
}

// Moves the pointer and, if the left button holds a mouse touch, drags that touch along.
void Input::InjectMouseMove(glm::vec2 position) {
    if (m_recorder)
        m_recorder->OnMouseMove(position);
    MoveMouse(position);
    if (TouchRecord* mouseTouch = LiveTouch(0, true)) {
        MoveTouch(*mouseTouch, position);
    }
}

void Input::InjectMouseMotion(glm::vec2 delta) {
    // Without capture, relative movement becomes an ordinary move, which also records it and drags
    // the mouse touch. With capture only the delta grows and m_mousePosition stays put.
    if (!m_pointerCaptured) {
        InjectMouseMove(m_mousePosition + delta);
        return;
    }
    m_mouseDelta += delta;
    m_mouseSeen = true;
}

void Input::SetPointerCaptured(bool captured) {
    // While captured, PressMouse returns before its touch code, so the button's release could no
    // longer end a touch already under way. It is canceled here when capture starts.
    if (captured && !m_pointerCaptured)
        if (TouchRecord* mouseTouch = LiveTouch(0, true))
            EndTouch(*mouseTouch, mouseTouch->touch.position, TouchPhase::Canceled);
    m_pointerCaptured = captured;
}

void Input::InjectMouseButton(int button, bool down) {
    if (m_recorder && button >= 0 && button < k_MouseButtonCount)
        m_recorder->OnMouseButton(button, down);
    PressMouse(button, down, true);
}

void Input::InjectMouseWheel(glm::vec2 delta) {
    if (m_recorder)
        m_recorder->OnWheel(delta);
    m_mouseWheel += delta;
}

void Input::MoveMouse(glm::vec2 position) {
    // The first position has nothing to be compared with, so it adds no delta; otherwise the
    // pointer would seem to jump from its initial value. Later moves add up: x going 100, 110, 105
    // within a frame gives 10 - 5 = 5.
    if (m_mouseSeen) {
        m_mouseDelta += position - m_mousePosition;
    }
    m_mousePosition = position;
    m_mouseSeen = true;
}

// With drivesTouch false, as for mouse events SDL makes from a finger, only the button's state
// changes: no touch starts or ends and the last used device stays as it was.
void Input::PressMouse(int button, bool down, bool drivesTouch) {
    if (button < 0 || button >= k_MouseButtonCount) {
        return;
    }
    Press(m_mouseButtons[static_cast<std::size_t>(button)], down);
    if (down && drivesTouch)
        m_lastDevice = InputDevice::KeyboardMouse;
    if (button != 0 || !drivesTouch || m_pointerCaptured) {
        return;
    }
    TouchRecord* mouseTouch = LiveTouch(0, true);
    if (down) {
        // A finger on the screen takes precedence, so a click made meanwhile stays a plain button
        // press.
        if (mouseTouch == nullptr && !HasLiveRealTouch()) {
            BeginTouch(0, m_mousePosition, true);
        }
    } else if (mouseTouch != nullptr) {
        // Not reached if the touch was canceled in the meantime, by a real finger or by
        // ReleaseAll, since LiveTouch then finds nothing.
        EndTouch(*mouseTouch, m_mousePosition, TouchPhase::Ended);
    }
}

bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < k_MouseButtonCount &&
           m_mouseButtons[static_cast<std::size_t>(button)].held;
}

bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < k_MouseButtonCount &&
           m_mouseButtons[static_cast<std::size_t>(button)].down;
}

bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < k_MouseButtonCount && m_mouseButtons[static_cast<std::size_t>(button)].up;
}

// Finds a touch that can still move or end. One with a pending end does not count, so a finger
// that taps twice in a frame gets a second record. The mouse touch and a real finger can share id
// 0, hence the fromMouse test. Do not keep the pointer across BeginTouch or BeginFrame, which add
// and erase records.
Input::TouchRecord* Input::LiveTouch(int fingerId, bool fromMouse) {
    for (TouchRecord& record : m_touches) {
        if (record.touch.fingerId == fingerId && record.fromMouse == fromMouse &&
            !Ending(record.touch.phase) && !record.pendingEnd) {
            return &record;
        }
    }
    return nullptr;
}

bool Input::HasLiveRealTouch() const {
    return std::any_of(m_touches.begin(), m_touches.end(), [](const TouchRecord& r) {
        return !r.fromMouse && !Ending(r.touch.phase) && !r.pendingEnd;
    });
}

void Input::BeginTouch(int fingerId, glm::vec2 position, bool fromMouse) {
    if (!fromMouse) {
        // The mouse stands in for a finger only while no finger is on the screen.
        if (TouchRecord* mouseTouch = LiveTouch(0, true)) {
            EndTouch(*mouseTouch, mouseTouch->touch.position, TouchPhase::Canceled);
        }
    }
    TouchRecord record;
    record.touch = Touch{fingerId, position, glm::vec2(0.0f), TouchPhase::Began};
    record.fromMouse = fromMouse;
    record.framePosition = position;
    m_touches.push_back(record);
}

void Input::MoveTouch(TouchRecord& record, glm::vec2 position) {
    if (position == record.touch.position) {
        return;
    }
    record.touch.position = position;
    // Measured from the start of the frame, not from the last move: starting at x 10 and moving to
    // 15, then 12, gives a delta of 2.
    record.touch.deltaPosition = position - record.framePosition;
    // A new touch that moves in its first frame stays Began, or the game would miss its start.
    if (record.touch.phase != TouchPhase::Began) {
        record.touch.phase = TouchPhase::Moved;
    }
}

// The final position and delta apply at once, even if the end itself has to wait. BeginFrame then
// puts the pending phase in place.
void Input::EndTouch(TouchRecord& record, glm::vec2 position, TouchPhase phase) {
    record.touch.position = position;
    record.touch.deltaPosition = position - record.framePosition;
    if (record.touch.phase == TouchPhase::Began) {
        record.pendingEnd = phase; // its Began must be seen first
    } else {
        record.touch.phase = phase;
    }
}

void Input::InjectTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
    // Stationary is a phase that BeginFrame assigns, not an input, so it is neither recorded nor
    // acted on below.
    if (m_recorder && phase != TouchPhase::Stationary)
        m_recorder->OnTouch(fingerId, position, phase);
    TouchRecord* record = LiveTouch(fingerId, false);
    switch (phase) {
    case TouchPhase::Began:
        // A second Began for a finger already down counts as a move, so one finger never has two
        // live records.
        if (record != nullptr) {
            MoveTouch(*record, position);
        } else {
            BeginTouch(fingerId, position, false);
            m_lastDevice = InputDevice::Touch;
        }
        break;
    case TouchPhase::Moved:
        // Moves and ends for a finger with no live touch are ignored, for instance after
        // ReleaseAll canceled it.
        if (record != nullptr) {
            MoveTouch(*record, position);
        }
        break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
        if (record != nullptr) {
            EndTouch(*record, position, phase);
        }
        break;
    case TouchPhase::Stationary:
        break;
    }
}

void Input::InjectFocus(bool focused) {
    if (m_recorder)
        m_recorder->OnFocus(focused);
    // Compared with the current state, not with the last frame's: losing and regaining focus
    // within one frame still reports a change next frame.
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_focusChangePending = true;
}

std::optional<AppEvent> AppEventFromName(std::string_view name) {
    if (name == "background")
        return AppEvent::Background;
    if (name == "foreground")
        return AppEvent::Foreground;
    if (name == "lowMemory")
        return AppEvent::LowMemory;
    if (name == "terminating")
        return AppEvent::Terminating;
    return std::nullopt;
}

void Input::InjectAppEvent(AppEvent event) {
    if (event == AppEvent::Background || event == AppEvent::Foreground) {
        const bool background = event == AppEvent::Background;
        // HandleEvent maps both the "will" and the "did" event of SDL to the same AppEvent. The
        // second one stops here, so the game is told once.
        if (background == m_inBackground)
            return;
        m_inBackground = background;
        if (background)
            ReleaseAll();
        // Seen by this frame's game code: a suspended app may run no next frame.
        if (m_focused != !background) {
            m_focused = !background;
            m_focusChanged = true;
            // The change has already been reported directly, so a pending one must not report it
            // again next frame.
            m_focusChangePending = false;
        }
    }
    // The enumerator's value is the bit number, so several events can be reported in one frame.
    // BeginFrame clears them.
    m_appEvents |= 1u << static_cast<unsigned>(event);
}

// Lets go of held buttons and live touches, for when their own release events may go elsewhere.
// Press and EndTouch do the work, so the game still sees up edges and canceled touches, a frame
// later for those begun in this one.
void Input::ReleaseAll() {
    for (Switch& key : m_keys) {
        Press(key, false);
    }
    for (Switch& button : m_mouseButtons) {
        Press(button, false);
    }
    for (Switch& button : m_padButtons) {
        Press(button, false);
    }
    for (TouchRecord& record : m_touches) {
        if (!Ending(record.touch.phase) && !record.pendingEnd) {
            EndTouch(record, record.touch.position, TouchPhase::Canceled);
        }
    }
    // A finger still on the glass loses its mapping, so HandleFinger ignores its later motion and
    // lift. Its next touch-down starts afresh.
    m_fingerIds.clear();
}

// Indexes include touches that ended this frame. The reference is into m_touches, so do not hold
// it across frames or new input.
const Touch& Input::GetTouch(int index) const {
    VEL_ASSERT(index >= 0 && index < TouchCount(), "GetTouch index must be below TouchCount()");
    return m_touches[static_cast<std::size_t>(index)].touch;
}

// One id can appear twice, as when the left button is released and pressed again within a frame.
// The touch that has not ended wins; failing that, the latest ended one is returned, or null for
// an unknown id.
const Touch* Input::FindTouch(int fingerId) const {
    const Touch* found = nullptr;
    for (const TouchRecord& record : m_touches) {
        if (record.touch.fingerId != fingerId) {
            continue;
        }
        if (!Ending(record.touch.phase)) {
            return &record.touch;
        }
        found = &record.touch;
    }
    return found;
}

// Picks the lowest free id. A touch that has ended keeps its id until BeginFrame erases it: if
// finger 0 lifts and another lands in the same frame, the new one gets 1. A live mouse touch
// occupies 0 in the same way.
int Input::UnusedFingerId() const {
    for (int id = 0;; ++id) {
        const bool used = std::any_of(m_touches.begin(), m_touches.end(),
                                      [id](const TouchRecord& r) { return r.touch.fingerId == id; }) ||
                          std::any_of(m_fingerIds.begin(), m_fingerIds.end(),
                                      [id](const FingerMapping& m) { return m.fingerId == id; });
        if (!used) {
            return id;
        }
    }
}

void Input::HandleFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& finger = event.tfinger;
    if (finger.touchId == SDL_MOUSE_TOUCHID) {
        return; // made up by SDL from the mouse, which already acts as a touch itself
    }
    // SDL gives finger positions as fractions from the top left. They become pixels from the
    // bottom left: y 0.25 at a height of 800 gives 600.
    const glm::vec2 position{finger.x * static_cast<float>(Screen::Width()),
                             (1.0f - finger.y) * static_cast<float>(Screen::Height())};
    // SDL's finger ids are only distinct within a device, so the pair is matched and mapped to a
    // small id of our own.
    const auto mapping = std::find_if(m_fingerIds.begin(), m_fingerIds.end(), [&](const FingerMapping& m) {
        return m.device == finger.touchId && m.finger == finger.fingerId;
    });
    if (event.type == SDL_FINGERDOWN) {
        if (mapping != m_fingerIds.end()) {
            InjectTouch(mapping->fingerId, position, TouchPhase::Moved);
            return;
        }
        const int id = UnusedFingerId();
        m_fingerIds.push_back(FingerMapping{finger.touchId, finger.fingerId, id});
        InjectTouch(id, position, TouchPhase::Began);
        return;
    }
    if (mapping == m_fingerIds.end()) {
        return;
    }
    if (event.type == SDL_FINGERMOTION) {
        InjectTouch(mapping->fingerId, position, TouchPhase::Moved);
    } else {
        InjectTouch(mapping->fingerId, position, TouchPhase::Ended);
        // Erased last, because the call above still reads the id through this iterator.
        m_fingerIds.erase(mapping);
    }
}

void Input::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat would not change a held key, but InjectKey would still record it.
        if (event.key.repeat == 0) {
            if (const std::optional<Key> key = KeyFromScancode(event.key.keysym.scancode)) {
                InjectKey(*key, event.type == SDL_KEYDOWN);
            }
        }
        break;
    case SDL_MOUSEMOTION: {
        const glm::vec2 position = FromWindow(event.motion.x, event.motion.y);
        // SDL made this from a finger that arrives as a touch too. The pointer follows, but
        // nothing is recorded and no mouse touch moves.
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            MoveMouse(position);
        } else if (m_pointerCaptured) {
            // The window holds a captured pointer in place: only the relative movement is real.
            InjectMouseMotion(
                {static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)});
        } else {
            InjectMouseMove(position);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool real = event.button.which != SDL_TOUCH_MOUSEID;
        const glm::vec2 position = FromWindow(event.button.x, event.button.y);
        // The pointer moves before the button changes, so that a mouse touch begins or ends where
        // the click happened.
        if (real) {
            InjectMouseMove(position);
        } else {
            MoveMouse(position);
        }
        if (real)
            InjectMouseButton(ButtonFromSdl(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        else
            PressMouse(ButtonFromSdl(event.button.button), event.type == SDL_MOUSEBUTTONDOWN, false);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
            // A flipped direction means SDL reports the values reversed; the sign undoes that.
            const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            InjectMouseWheel(sign * glm::vec2(event.wheel.preciseX, event.wheel.preciseY));
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        HandleFinger(event);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        HandlePadEvent(event);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        InjectAppEvent(AppEvent::Background);
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        InjectAppEvent(AppEvent::Foreground);
        break;
    case SDL_APP_LOWMEMORY:
        InjectAppEvent(AppEvent::LowMemory);
        break;
    case SDL_APP_TERMINATING:
        InjectAppEvent(AppEvent::Terminating);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Releases for keys held now may go to another window, which would leave them stuck
            // down.
            ReleaseAll();
            InjectFocus(false);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            InjectFocus(true);
        }
        break;
    default:
        break;
    }
}

} // namespace engine::input
