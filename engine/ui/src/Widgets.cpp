/*
 * Exposes the UI widgets to the type system under string names and implements the state logic of
 * the button, slider and touch joystick. The Bind functions list fields, properties and
 * operations, and RegisterUiTypes ties enum values and widget types to their names. Slider input
 * is first constrained to the range and stored, then turned into anchors for the fill and handle
 * rectangles, and only some paths raise the change event. Button tint depends on a walk up the
 * transform hierarchy, so a group on an ancestor can disable it.
 */
#include "engine/ui/Widgets.h"

#include "engine/core/Transform.h"
#include "engine/ui/ImmediateScreen.h"
#include "engine/ui/NavigationIndicator.h"
#include "engine/ui/TouchWidgets.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void Graphic::Bind(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

// fillAmount goes through a setter that clamps to 0..1, so a bound value of 1.5 is stored as 1.
// Code that writes the member directly bypasses this clamp.
void Image::Bind(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Property<float>("fillAmount",
                         [](Image& image, float v) { image.fillAmount = std::clamp(v, 0.0f, 1.0f); });
}

void Text::Bind(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("bestFit", &Text::bestFit)
        .Field("minFontSize", &Text::minFontSize)
        .Field("outline", &Text::outline)
        .Operation("SetText", &Text::SetText);
}

// Blocking is one-way: a single enabled group with interactable off, on the widget's own object or
// an ancestor, is enough, and no other group can override it. Disabled groups are ignored.
bool IsInteractableInHierarchy(const Behaviour& widget, bool ownFlag) {
    if (!ownFlag || !widget.IsActiveAndEnabled())
        return false;
    // Starts at the widget's own transform, so a group on the same object counts too.
    for (const Transform* t = &widget.GetTransform(); t; t = t->Parent())
        for (const CanvasGroup* group : t->GetGameObject().GetComponents<CanvasGroup>())
            if (group->IsActiveAndEnabled() && !group->interactable)
                return false;
    return true;
}

// The order of the tests sets the priority: disabled beats pressed, and pressed beats hovered or
// focused, which share one colour.
math::Color Button::CurrentTint() const {
    if (!IsInteractable())
        return disabledColor;
    if (m_pressed)
        return pressedColor;
    return m_hovered || m_focused ? highlightedColor : normalColor;
}

void Button::Bind(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("isDefault", &Button::isDefault)
        .Field("shortcuts", &Button::shortcuts)
        .Field("touchOnly", &Button::touchOnly)
        .Operation("SetInteractable", &Button::SetInteractable);
}

// Position of the value between the limits, as 0..1. It also works for an inverted range: with min
// 10, max 0 and value 7 it gives -3 / -10 = 0.3.
float Slider::NormalizedValue() const {
    // An empty range would divide by zero.
    if (m_max == m_min)
        return 0.0f;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0f, 1.0f);
}

// Every stored value passes through here after a setter runs. The limits are sorted first because
// min may be larger than max, and std::clamp needs ordered bounds.
float Slider::Constrain(float v) const {
    const float low = std::min(m_min, m_max);
    const float high = std::max(m_min, m_max);
    // NaN would pass through std::clamp unchanged and then never compare equal in Assign, so it
    // becomes the low limit.
    if (std::isnan(v))
        v = low;
    v = std::clamp(v, low, high);
    // Rounding can leave the range, hence the second clamp to the whole numbers inside it: for
    // 0.5..3.7, an input of 3.7 rounds to 4 and comes back to 3. The inner max keeps the bounds
    // ordered when the range holds no whole number.
    if (m_wholeNumbers)
        v = std::clamp(std::round(v), std::ceil(low), std::max(std::ceil(low), std::floor(high)));
    return v;
}

// Returns true only if the constrained value differs from the stored one; SetValue relies on this
// to decide whether to notify.
bool Slider::Assign(float v) {
    const float constrained = Constrain(v);
    if (constrained == m_value)
        return false;
    m_value = constrained;
    UpdateVisuals();
    return true;
}

// Changing a limit can move the value, but onValueChanged is not raised. The same holds for
// SetMaxValue and SetWholeNumbers. Visuals are refreshed even if the value stays, since its
// normalized position may have shifted.
void Slider::SetMinValue(float v) {
    m_min = v;
    m_value = Constrain(m_value);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    m_max = v;
    m_value = Constrain(m_value);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    m_wholeNumbers = whole;
    m_value = Constrain(m_value);
    UpdateVisuals();
}

// Listeners receive the constrained value, not the argument, and run after the visuals are
// updated. A listener that sets the same value again causes no further event.
void Slider::SetValue(float v) {
    if (Assign(v))
        onValueChanged.Invoke(m_value);
}

void Slider::SetValueWithoutNotify(float v) {
    Assign(v);
}

// Maps 0..1 onto the range, so 0.25 with limits 10 and 30 gives 15. Whole-number rounding and
// notification still apply through SetValue.
void Slider::SetNormalizedValue(float n) {
    SetValue(m_min + (m_max - m_min) * std::clamp(n, 0.0f, 1.0f));
}

// Shows the value purely through anchors; either rectangle may be absent.
void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (RectTransform* fill = fillRect.Get()) {
        // Both axes are reset first, so nothing remains from an earlier direction. At n = 0.25 the
        // fill then spans 0..0.25, or 0.75..1 when reversed.
        fill->anchorMin = {0.0f, 0.0f};
        fill->anchorMax = {1.0f, 1.0f};
        if (reversed)
            fill->anchorMin[axis] = 1.0f - n;
        else
            fill->anchorMax[axis] = n;
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin = {0.0f, 0.0f};
        handle->anchorMax = {1.0f, 1.0f};
        // Equal anchors on the slider's axis collapse the handle to one position, while it still
        // stretches across the other axis.
        handle->anchorMin[axis] = handle->anchorMax[axis] = reversed ? 1.0f - n : n;
    }
}

// The limits, wholeNumbers and value use setters so that constraints and visuals stay current.
// Binding value raises no event, whereas the SetValue operation does.
void Slider::Bind(TypeBuilder<Slider>& t) {
    t.Field("interactable", &Slider::interactable)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("backgroundColor", &Slider::backgroundColor)
        .Field("fillColor", &Slider::fillColor)
        .Property<float>("minValue", [](Slider& s, float v) { s.SetMinValue(v); })
        .Property<float>("maxValue", [](Slider& s, float v) { s.SetMaxValue(v); })
        .Property<bool>("wholeNumbers", [](Slider& s, bool v) { s.SetWholeNumbers(v); })
        .Property<float>("value", [](Slider& s, float v) { s.SetValueWithoutNotify(v); })
        .Operation("SetValue", &Slider::SetValue);
}

// Takes an offset in units where 1 is the rim. The knob keeps the offset limited to the rim, so it
// moves even inside the dead zone, where the value remains zero.
void TouchJoystick::Place(math::Vector2 offset) {
    const float length = glm::length(offset);
    if (length > 1.0f)
        offset /= length;
    m_knob = offset;
    const float reach = std::min(length, 1.0f);
    // The cap of 0.99 keeps the divisor 1 - dead above zero. With a dead zone of 0.2, a reach of
    // 0.6 gives a value of length 0.4 / 0.8 = 0.5.
    const float dead = std::clamp(deadZone, 0.0f, 0.99f);
    // Rescaled so the value grows from 0 at the edge of the dead zone to 1 at the rim.
    m_value = reach <= dead || reach <= 0.0f ? math::Vector2{0.0f}
                                             : offset * ((reach - dead) / (1.0f - dead) / reach);
}

void TouchJoystick::Bind(TypeBuilder<TouchJoystick>& t) {
    t.Field("horizontalAxis", &TouchJoystick::horizontalAxis)
        .Field("verticalAxis", &TouchJoystick::verticalAxis)
        .Field("radius", &TouchJoystick::radius)
        .Field("deadZone", &TouchJoystick::deadZone)
        .Field("knobColor", &TouchJoystick::knobColor);
}

void TouchPad::Bind(TypeBuilder<TouchPad>& t) {
    t.Field("horizontalAxis", &TouchPad::horizontalAxis)
        .Field("verticalAxis", &TouchPad::verticalAxis)
        .Field("sensitivity", &TouchPad::sensitivity);
}

void TouchButton::Bind(TypeBuilder<TouchButton>& t) {
    t.Field("buttonName", &TouchButton::buttonName)
        .Field("label", &TouchButton::label)
        .Field("pressedColor", &TouchButton::pressedColor);
}

// Enum names are set before the widget types, and Graphic is registered before the types that name
// it as their base.
void RegisterUiTypes() {
    EnumNames<ScaleMode>::Set("ScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                            {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize},
                                            {"FitReference", ScaleMode::FitReference}});
    EnumNames<ImageType>::Set("ImageType", {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
    EnumNames<FillMethod>::Set("FillMethod",
                               {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}});
    EnumNames<TextAnchor>::Set("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                              {"UpperCenter", TextAnchor::UpperCenter},
                                              {"UpperRight", TextAnchor::UpperRight},
                                              {"MiddleLeft", TextAnchor::MiddleLeft},
                                              {"MiddleCenter", TextAnchor::MiddleCenter},
                                              {"MiddleRight", TextAnchor::MiddleRight},
                                              {"LowerLeft", TextAnchor::LowerLeft},
                                              {"LowerCenter", TextAnchor::LowerCenter},
                                              {"LowerRight", TextAnchor::LowerRight}});
    EnumNames<SliderDirection>::Set("SliderDirection", {{"LeftToRight", SliderDirection::LeftToRight},
                                                        {"RightToLeft", SliderDirection::RightToLeft},
                                                        {"BottomToTop", SliderDirection::BottomToTop},
                                                        {"TopToBottom", SliderDirection::TopToBottom}});
    RegisterType<Canvas, Behaviour>("Canvas");
    RegisterType<RectTransform, Behaviour>("RectTransform");
    RegisterType<Graphic, Behaviour>("Graphic");
    RegisterType<Image, Graphic>("Image");
    RegisterType<Text, Graphic>("Text");
    RegisterType<CanvasGroup, Behaviour>("CanvasGroup");
    RegisterType<Button, Behaviour>("Button");
    RegisterType<Slider, Behaviour>("Slider");
    RegisterType<TouchJoystick, Graphic>("TouchJoystick");
    RegisterType<TouchPad, Graphic>("TouchPad");
    RegisterType<TouchButton, Graphic>("TouchButton");
    RegisterType<ImmediateScreen, Behaviour>("ImmediateScreen");
    RegisterType<NavigationIndicator, Behaviour>("NavigationIndicator");
}

} // namespace engine::ui
