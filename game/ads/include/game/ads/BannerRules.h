#pragma once

#include "engine/reflect/TypeBuilder.h"

namespace game {

/// On a banner-free screen: clears every banner while the screen is open, brings the in-house
/// banner object and the top banner back when it closes, on every opening and closing. Over the
/// main menu before the player has first left it, closing brings back only the banner object.
class HideBanner : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<HideBanner>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

/// Lifts the in-house banner object behind its screen for one second, once per run.
class disapleit : public engine::Behaviour {
public:
    void disable();

    static void Bind(engine::TypeBuilder<disapleit>& t);

protected:
    void OnFirstFrame() override;
};

/// While a panel is open: the in-house panel ads, or the plug-in's panel banner in the family build.
class NativeAdsController : public engine::Behaviour {
public:
    void NextScene();

    static void Bind(engine::TypeBuilder<NativeAdsController>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace game
