#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"
#include "game/core/DeviceType.h"

#include <memory>
#include <string>

namespace game {

/// The splash screen: 8 seconds of game time after its first frame, the main menu replaces it.
class splash : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<splash>&) {}

protected:
    void OnFirstFrame() override;

private:
    engine::Sequence ShowThenMenu();
};

/// Hides its own object 3 seconds after its first frame.
class load : public engine::Behaviour {
public:
    void NOW() { GetGameObject().SetActive(false); }
    static void Bind(engine::TypeBuilder<load>& t) { t.Operation("NOW", &load::NOW); }

protected:
    void OnFirstFrame() override { engine::Schedule(this, "NOW", 3.0f); }
};

/// Hides its own object on its first frame.
class disable_em : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<disable_em>&) {}

protected:
    void OnFirstFrame() override { GetGameObject().SetActive(false); }
};

/// Shows the graphics device and API on the text widget of its own object.
class DeviceTypeUI : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<DeviceTypeUI>&) {}

protected:
    void OnFirstFrame() override;
};

/// On the first frame of a run (while "banner" and "refresh" are 0) shows the in-house panel ad,
/// then stores 1 under "refresh".
class GoAwayAtEscapeKey : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<GoAwayAtEscapeKey>&) {}

protected:
    void OnFrame() override;
};

/// The title screen's view of the island: the object (the menu's camera) circles `centre` at
/// `radius` metres, `height` metres above it, `degreesPerSecond` of game time, always looking at
/// the point `lookHeight` metres above the centre. It starts at `startAngle` (degrees about the
/// vertical, 0 on +Z) so the first frame of every visit shows the same picture.
class IslandFlyover : public engine::Behaviour {
public:
    engine::math::Vector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 1500.0f;        ///< metres from the centre, horizontally
    float height = 420.0f;         ///< metres above the centre
    float lookHeight = 60.0f;      ///< metres above the centre that the camera looks at
    float degreesPerSecond = 1.5f; ///< turn rate of game time
    float startAngle = 0.0f;       ///< degrees about the vertical at the first frame

    static void Bind(engine::TypeBuilder<IslandFlyover>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Place();
    float m_angle = 0.0f;
};

/// The main menu: play, more games, rating, sound, privacy policy.
class MainMenu : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Loading;
    std::shared_ptr<engine::AsyncOperation> operation;
    /// The label of the one sound toggle, which says whether sound is on.
    engine::Ref<engine::ui::Text> SoundLabel;

    void SceneLoad();
    void MoreGames();
    void Rating();
    void setPref(int num);
    void Sound(bool status);
    /// The sound toggle: flips sound on or off (kept in the options) and shows which.
    void ToggleSound();
    void PrivacyPolicy();
    /// Logs `Msg`, then sends it as a screen hit; "Analytic Error" when it cannot be sent.
    void GoogleAnalytic(const std::string& Msg);

    static void Bind(engine::TypeBuilder<MainMenu>& t);

protected:
    void OnFirstFrame() override;

private:
    engine::Sequence LoadingSequence(std::string scene);
    void ShowSound();
};

} // namespace game
