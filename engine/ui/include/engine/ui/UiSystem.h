#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/ui/Layout.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::input {
class Input;
struct Touch;
} // namespace engine::input

namespace engine {
class GameObject;
}

namespace engine::ui {

class Button;
class Graphic;
class Text;

/// Pointer handling for the retained widgets; one per run. Works the same with and without a
/// window: layout, hit-testing, presses, clicks, drags and the touch controls need no drawing.
///
/// Each pointer (touch finger, or the mouse as finger 0) that goes down on a widget is taken
/// by it until it comes up: the topmost widget under it wins (higher canvas sortingOrder first,
/// within a canvas later siblings and children above earlier ones and parents), canvas groups
/// with blocksRaycasts off let it through, and any raycast-target graphic stops it even if
/// nothing there takes pointers (a full-screen blocker). Each update tells input::TouchControls
/// whether the pointer belongs to the UI (held by a widget or resting over one), so a mouse press
/// on a widget neither turns the camera nor counts as the world's "Mouse0".
class UiSystem {
public:
    UiSystem();
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The newest live UiSystem, or null.
    static UiSystem* Current();

    /// Once per frame, after input has been read and before the per-frame game calls: lays out
    /// every canvas for engine::Screen and handles this frame's pointers.
    void Update(const input::Input& input);
    /// The same with the touches given directly (input scripts, tests); `hoverPoint` is where the
    /// mouse rests (none on a phone).
    void UpdatePointers(std::span<const input::Touch> touches,
                        std::optional<math::Vector2> hoverPoint = std::nullopt);

    /// Screen centre (pixels, bottom-left origin) of the widget object at `objectPath`
    /// ("Canvas/MainMenu/Play"); empty when no such object is active under a canvas.
    std::optional<math::Vector2> LocateWidget(const std::string& objectPath) const;
    /// Where a widget object is laid out now: its screen rectangle (pixels, bottom-left origin) and
    /// the pixels per canvas unit of its canvas; empty when it is not active under a canvas.
    struct Area {
        Rect screen;
        math::Vector2 scale{1.0f};
    };
    std::optional<Area> LocateArea(const GameObject& object) const;
    /// The object of the topmost raycast target under a screen point, or null.
    GameObject* Raycast(math::Vector2 screenPoint) const;
    /// True while `fingerId` is held by a widget (and on the frame it came up).
    bool IsPointerTaken(int fingerId) const;
    /// As reported to the touch controls by the last update: some pointer is held by a widget,
    /// or the mouse rests over one.
    bool PointerOverUi() const { return m_pointerOverUi; }

    /// Clicks the button as a pointer would, without geometry: only an interactable button
    /// clicks. True when onClick fired.
    bool Click(Button& button);

    /// Keyboard and pad navigation, read by Update: the arrows, the pad's d-pad and left stick move
    /// the focus to the nearest reachable button that way (the default button, else the top-left
    /// one, when nothing has it); Tab moves to the next; Enter and the pad's A click the focused
    /// button, or the default one when none is focused. Reachable: active, interactable, inside
    /// the screen and not covered at its centre by anything else.
    enum class Direction { Up, Down, Left, Right };
    void Navigate(Direction direction);
    void FocusNext();
    /// Clicks the focused (else the default) button; true when one clicked.
    bool Submit();
    Button* Focused() const;
    void SetFocus(Button* button);
    /// While the arrows drive the player the game asks the next update to leave them alone.
    void SuppressNavigationNextUpdate() { m_suppressNavigation = true; }

    struct Placed {
        Button* button = nullptr;
        Rect screen;
    };
    /// Every active button with a visible graphic as laid out now, in drawing order.
    std::vector<Placed> VisibleButtons() const;
    /// The reachable ones (see Navigate).
    std::vector<Placed> ReachableButtons() const;
    struct PlacedText {
        Text* text = nullptr;
        Rect screen;
        float unit = 1.0f; ///< screen pixels per canvas unit
    };
    /// Every active text widget with text to show (alpha above zero, a hidden touch control's
    /// excepted) as laid out now.
    std::vector<PlacedText> VisibleTexts() const;
    struct PlacedGraphic {
        Graphic* graphic = nullptr;
        Rect screen;
        float alpha = 1.0f; ///< the enclosing canvas groups' alpha, which the graphic's colour is drawn with
    };
    /// Every active graphic (image or text) with a colour of alpha above zero, a hidden touch
    /// control's excepted, as laid out now, in drawing order: what each one is drawn over
    /// comes before it.
    std::vector<PlacedGraphic> VisibleGraphics() const;

private:
    struct Capture;
    void Release(Capture& capture);
    void ReadNavigation(const input::Input& input);
    /// Clicks every reachable button one of whose shortcuts went down this frame; true when one did.
    bool ClickShortcuts(const input::Input& input);
    std::vector<Capture> m_captures;
    /// Fingers held on a touch control that could not take them when they landed (covered,
    /// hidden): the control takes each as soon as it can.
    std::vector<int> m_waiting;
    Ref<Button> m_hovered;
    Ref<Button> m_focused;
    bool m_suppressNavigation = false;
    bool m_stickCentred = true;
    bool m_pointerOverUi = false;
    UiSystem* m_previous = nullptr;
};

} // namespace engine::ui
