#include "game/GameTypes.h"

#include "game/flow/Fading.h"
#include "game/flow/UIManager.h"

namespace game {

void RegisterFlowTypes() {
    engine::EnumNames<FadingMode>::Set("FadingMode", {{"FadeOut", FadingMode::FadeOut}, {"FadeIn", FadingMode::FadeIn}});
    engine::RegisterType<UIManager, engine::Behaviour>("UIManager");
    engine::RegisterType<Fading, engine::Behaviour>("Fading");
}

} // namespace game
