#include "engine/ui/Widgets.h"

namespace engine::ui {

void RegisterUiTypes() {
    RegisterType<Text, Behaviour>("Text");
    RegisterType<CanvasGroup, Behaviour>("CanvasGroup");
}

} // namespace engine::ui
