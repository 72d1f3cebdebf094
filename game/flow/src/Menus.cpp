/*
 * Runs the screens around the levels: a splash that waits and then loads the menu scene, the
 * menu's button operations, and small components that move an object round a point, log the
 * graphics device or show a panel ad. The menu's operations share no fixed order; they act on
 * preferences, the saved game options and the scene manager. The audio manager and analytics are
 * fetched at each use and tested for null, so the menu also works without them.
 */
#include "game/flow/Menus.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Screen.h"
#include "engine/io/Log.h"
#include "engine/io/OpenUrl.h"
#include "engine/time/Clock.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"
#include "game/flow/AudioManager.h"
#include "game/flow/GameOptions.h"
#include "game/flow/UiStrings.h"

#include <cmath>

namespace game {

namespace {
// The instance is looked up on every click and may be absent, in which case the button simply
// makes no sound.
void ButtonClick() {
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
}
} // namespace

// --- splash ----------------------------------------------------------------------------------

void splash::OnFirstFrame() {
    engine::Time::SetTimeScale(1.0f);
    engine::Screen::SetNeverSleep(true);
    engine::StartSequence(this, ShowThenMenu());
}

// A sequence suspends at co_await and lets frames go on, so the splash stays on screen for the
// eight seconds without blocking the engine.
engine::Sequence splash::ShowThenMenu() {
    co_await engine::Seconds(8.0f);
    engine::SceneManager::Current().LoadScene("MainMenu");
}

// --- IslandFlyover --------------------------------------------------------------------------

void IslandFlyover::Bind(engine::TypeBuilder<IslandFlyover>& t) {
    // Each string is a name of its own, separate from the C++ member, so renaming a member does
    // not change the name it is bound under.
    t.Field("centre", &IslandFlyover::centre)
        .Field("radius", &IslandFlyover::radius)
        .Field("height", &IslandFlyover::height)
        .Field("lookHeight", &IslandFlyover::lookHeight)
        .Field("degreesPerSecond", &IslandFlyover::degreesPerSecond)
        .Field("startAngle", &IslandFlyover::startAngle);
}

void IslandFlyover::OnFirstFrame() {
    m_angle = startAngle;
    // Placing once here puts the object on its orbit before the first OnFrame step, instead of
    // leaving it where the scene had it.
    Place();
}

void IslandFlyover::OnFrame() {
    // Scaling by the frame time makes the speed independent of the frame rate. The remainder keeps
    // the angle small over a long run: 359 degrees plus 2 gives 1. With a negative speed fmod
    // returns a negative angle, which sine and cosine take just as well.
    m_angle = std::fmod(m_angle + degreesPerSecond * engine::Time::DeltaTime(), 360.0f);
    Place();
}

// The orbit is a level circle around centre: 0 degrees lies on +z and 90 on +x. With radius 100
// and height 40, an angle of 90 gives centre + (100, 40, 0). The position is set before LookAt, so
// that the object is turned from its new place and not from that of the last frame.
void IslandFlyover::Place() {
    const float a = m_angle * 3.14159265f / 180.0f;
    engine::Transform& t = GetTransform();
    t.SetPosition(centre + engine::math::Vector3(std::sin(a) * radius, height, std::cos(a) * radius));
    t.LookAt(centre + engine::math::Vector3(0.0f, lookHeight, 0.0f));
}

// --- DeviceTypeUI ----------------------------------------------------------------------------

void DeviceTypeUI::OnFirstFrame() {
    // The player has no use for the driver's name; whoever reads a bug report does.
    engine::io::LogInfo("Graphics device: " + engine::Screen::GraphicsDevice() + ", " +
                        engine::Screen::GraphicsApi());
    if (auto* text = GetComponent<engine::ui::Text>())
        text->text.clear();
}

// --- GoAwayAtEscapeKey -----------------------------------------------------------------------

void GoAwayAtEscapeKey::OnFrame() {
    // Both preferences must be 0. Refresh is set to 1 at the end of every frame, so this block
    // runs on one frame at most until something sets Refresh back to 0.
    if (Prefs::GetInt(PrefKeys::Banner) == 0 && Prefs::GetInt(PrefKeys::Refresh) == 0) {
        engine::GameObject* banner = engine::World::Current().Find("Ban(Clone)");
        // The panel is the banner's second child, hence the test for more than one child before
        // index 1 is read.
        engine::Transform* panel = banner && banner->GetTransform().Children().size() > 1
                                       ? banner->GetTransform().Children()[1]
                                       : nullptr;
        // A level started without the splash and the menu has no in-house banner object: the
        // panel ad is skipped, which is not a fault, and "refresh" below makes this the only line.
        if (panel)
            panel->GetGameObject().SetActive(true);
        else
            engine::io::LogInfo("GoAwayAtEscapeKey: no in-house panel ad to show");
    }
    // Written even when Banner is not 0, so a Banner that turns 0 later does not bring the panel
    // up by itself.
    Prefs::SetInt(PrefKeys::Refresh, 1);
}

// --- MainMenu --------------------------------------------------------------------------------

void MainMenu::Bind(engine::TypeBuilder<MainMenu>& t) {
    t.Field("Loading", &MainMenu::Loading)
        .Operation("SceneLoad", &MainMenu::SceneLoad)
        .Operation("MoreGames", &MainMenu::MoreGames)
        .Operation("Rating", &MainMenu::Rating)
        .Operation("setPref", &MainMenu::setPref)
        .Field("SoundLabel", &MainMenu::SoundLabel)
        .Operation("Sound", &MainMenu::Sound)
        .Operation("ToggleSound", &MainMenu::ToggleSound)
        .Operation("PrivacyPolicy", &MainMenu::PrivacyPolicy)
        .Operation("GoogleAnalytic", &MainMenu::GoogleAnalytic);
}

void MainMenu::OnFirstFrame() {
    engine::Time::SetTimeScale(1.0f);
    ShowSound();
    GoogleAnalytic("MainMenu");
    engine::Resources::Current().UnloadUnused();
}

void MainMenu::SceneLoad() {
    // The sequence is given the scene name and goes on over later frames, while this method
    // returns after the click.
    engine::StartSequence(this, LoadingSequence("LevelSelection"));
    ButtonClick();
}

void MainMenu::MoreGames() {
    AddsCalling::More_Games();
    ButtonClick();
    // Where the button opens the maker's page, the game's own page of the other games opens too.
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 0 && Prefs::GetInt(PrefKeys::IsFamily) == 0)
        engine::SceneManager::Current().LoadScene("MoreApps");
}

void MainMenu::Rating() {
    // The result is kept rather than tested at once, so the click sounds whether or not a rating
    // was shown. The log line appears if either the rating or the audio manager was not there.
    const bool shown = AddsCalling::Show_Rating();
    AudioManager* audio = AudioManager::Instance();
    if (audio)
        audio->buttonClick();
    if (!shown || !audio)
        engine::io::LogInfo("Rating");
}

void MainMenu::setPref(int num) {
    Prefs::SetInt(PrefKeys::Mode, num);
}

void MainMenu::Sound(bool status) {
    engine::audio::AudioSystem::SetMasterVolume(status ? 1.0f : 0.0f);
}

void MainMenu::ToggleSound() {
    GameOptions& options = GameOptions::Current();
    options.soundOn = !options.soundOn;
    // The volume is set before the click is played, so the click falls under the new setting. The
    // option is flipped first because both Save and ShowSound work from the stored value.
    Sound(options.soundOn);
    GameOptions::Save();
    ShowSound();
    ButtonClick();
}

// Reads the stored option rather than taking a parameter, so the label agrees with GameOptions
// both at start and after a toggle.
void MainMenu::ShowSound() {
    if (engine::ui::Text* label = SoundLabel.Get())
        label->text = UiString(GameOptions::Current().soundOn ? "sound_on" : "sound_off");
}

void MainMenu::PrivacyPolicy() {
    engine::io::OpenUrl(GameSettings::String("urls.PrivacyPolicy"));
    ButtonClick();
}

void MainMenu::GoogleAnalytic(const std::string& Msg) {
    engine::io::LogInfo(Msg);
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen(Msg);
    else
        engine::io::LogInfo("Analytic Error");
}

// The scene name is taken by value because the sequence outlives the call that started it; a
// reference could dangle after the first co_await. A null operation ends the loop at once,
// otherwise it is polled once a frame.
engine::Sequence MainMenu::LoadingSequence(std::string scene) {
    if (Loading)
        Loading->SetActive(true);
    operation = engine::SceneManager::Current().LoadSceneAsync(scene);
    while (operation && !operation->IsDone())
        co_await engine::NextFrame();
}

} // namespace game
