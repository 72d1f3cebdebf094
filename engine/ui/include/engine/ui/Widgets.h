#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>

namespace engine::ui {

/// A text widget: the string it shows.
class Text : public Behaviour {
public:
    std::string text; ///< shown as written

    static void Bind(TypeBuilder<Text>& t) { t.Field("text", &Text::text); }
};

/// Groups widgets for fading and input: its alpha multiplies its children's, and while it
/// blocks input no pointer reaches what lies behind it.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;          ///< 0 transparent .. 1 opaque
    bool interactable = true;    ///< false: buttons below ignore clicks
    bool blocksRaycasts = true;  ///< true: pointers stop here

    static void Bind(TypeBuilder<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::alpha)
            .Field("interactable", &CanvasGroup::interactable)
            .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    }
};

/// Registers the widget types for scene files.
void RegisterUiTypes();

} // namespace engine::ui
