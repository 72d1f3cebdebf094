#pragma once

#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Layout.h"

#include <string>

namespace engine::ui {

class UiSystem;

/// Something drawn in its RectTransform's rectangle. With raycastTarget on it stops pointers:
/// whatever lies behind it on screen is not hit, and the press goes to the nearest widget that
/// takes pointers on its object or above it (a button's label or icon presses the button).
class Graphic : public Behaviour {
public:
    math::Color color = math::Color::k_White; ///< multiplied by the canvas groups' alpha
    bool raycastTarget = true;

    static void Bind(TypeBuilder<Graphic>& t);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical };

/// A picture tinted by `color`. `sprite` names a built-in shape ("white" rectangle, "rounded"
/// rectangle, "circle" ellipse, "ring" outline circle, "ring-locked" ring with ticks and a centre
/// dot) or a PNG file under content/ ("ui/logo.png"); an unusable file
/// draws as "white" after one error line. Filled images show only the `fillAmount` part.
class Image : public Graphic {
public:
    std::string sprite = "white";
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0 fills from the left (or bottom), 1 from the right (or top).
    int fillOrigin = 0;
    float fillAmount = 1.0f; ///< 0..1, used by Filled images

    static void Bind(TypeBuilder<Image>& t);
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A text widget: the string it shows, wrapped at its rectangle's width. With bestFit, text that
/// would run below its rectangle is drawn smaller, down to minFontSize, so it stays inside.
/// Unlike other graphics a label lets pointers through unless raycastTarget is set on it.
class Text : public Graphic {
public:
    Text() {
        raycastTarget = false;
        color = math::Color{0.196f, 0.196f, 0.196f, 1.0f};
    }

    std::string text;  ///< shown as written; "\n" breaks lines
    int fontSize = 14; ///< canvas units (pixels at the reference resolution)
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool bestFit = false; ///< shrink to fit the rectangle's height
    int minFontSize = 10; ///< the smallest size bestFit goes down to
    /// Drawn round every glyph (a twelfth of the size wide) when its alpha is above zero, so
    /// text over a changing scene keeps its contrast.
    math::Color outline{0.0f, 0.0f, 0.0f, 0.0f};

    /// Shows `value` (bindable, for wired events).
    void SetText(const std::string& value) { text = value; }

    static void Bind(TypeBuilder<Text>& t);
};

/// Groups widgets for fading and input: its alpha multiplies its children's, and while it
/// blocks input no pointer reaches what lies behind it.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;         ///< 0 transparent .. 1 opaque
    bool interactable = true;   ///< false: buttons below ignore clicks
    bool blocksRaycasts = true; ///< true: pointers stop here

    static void Bind(TypeBuilder<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::alpha)
            .Field("interactable", &CanvasGroup::interactable)
            .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    }
};

/// True when the widget is active and enabled, its own flag allows it and no enclosing
/// CanvasGroup (up to the canvas) has interactable off.
bool IsInteractableInHierarchy(const Behaviour& widget, bool ownFlag);

/// A clickable widget. A click is a pointer going down and coming up over the same
/// interactable button, or Enter (a pad's A) while it has the keyboard focus; the tint of the
/// Graphic on the button's object shows its state (normal, hovered, pressed, disabled), and the
/// focused button is outlined.
class Button : public Behaviour {
public:
    bool interactable = true;
    Event<> onClick;
    math::Color normalColor = math::Color::k_White;
    math::Color highlightedColor{0.9f, 0.9f, 0.9f, 1.0f};
    math::Color pressedColor{0.72f, 0.72f, 0.72f, 1.0f};
    math::Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    /// Enter clicks it while no button has the focus (the panel's main choice).
    bool isDefault = false;
    /// Keys that click it while it is reachable, as the tap it stands for: an action's name
    /// ("Jump", "Fly", "Fire") is the key the player bound to it and its pad button, "Pad" and a
    /// pad button's name ("PadDpadUp") that pad button, any other entry names a key ("Return"). A press that
    /// clicks through a shortcut is that frame's only click: Enter or the pad's A do not also click the
    /// focused or default button.
    std::vector<std::string> shortcuts;
    /// An on-screen control for touch screens (a mini-game's big Jump or Fire button): hidden,
    /// with everything under it, while the touch controls are (with keyboard and mouse), when its
    /// shortcuts still click it as long as nothing drawn above it covers its place.
    bool touchOnly = false;

    /// Own flag, active and enabled, and every enclosing canvas group interactable.
    bool IsInteractable() const { return IsInteractableInHierarchy(*this, interactable); }
    /// A pointer went down on it and is over it now.
    bool IsPressed() const { return m_pressed; }
    /// The mouse rests over it.
    bool IsHovered() const { return m_hovered; }
    /// It has the keyboard and pad focus.
    bool IsFocused() const { return m_focused; }
    /// The tint for the current state.
    math::Color CurrentTint() const;
    void SetInteractable(bool value) { interactable = value; }

    static void Bind(TypeBuilder<Button>& t);

private:
    friend class UiSystem;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_focused = false;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// A value between minValue and maxValue set by dragging along the widget. The value always
/// lies in the range (rounded with wholeNumbers); onValueChanged fires only when a change of
/// the value goes through SetValue or a drag, never for a value that stays the same.
/// The optional fill and handle rectangles are re-anchored to show the value; without them
/// the slider draws a plain bar.
class Slider : public Behaviour {
public:
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;
    math::Color backgroundColor{0.25f, 0.25f, 0.25f, 1.0f}; ///< plain bar only
    math::Color fillColor = math::Color::k_White;           ///< plain bar only

    float MinValue() const { return m_min; }
    float MaxValue() const { return m_max; }
    bool WholeNumbers() const { return m_wholeNumbers; }
    float Value() const { return m_value; }
    /// 0 at minValue .. 1 at maxValue (0 when the range is empty).
    float NormalizedValue() const;

    /// Setting the range or wholeNumbers re-clamps the value without notifying.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);
    /// Clamps (and rounds); fires onValueChanged with the new value when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float n);
    bool IsInteractable() const { return IsInteractableInHierarchy(*this, interactable); }

    static void Bind(TypeBuilder<Slider>& t);

protected:
    void OnEnabled() override { UpdateVisuals(); }

private:
    float Constrain(float v) const;
    bool Assign(float v);
    void UpdateVisuals();

    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_value = 0.0f;
    bool m_wholeNumbers = false;
};

/// Registers the widget types for scene files.
void RegisterUiTypes();

} // namespace engine::ui
