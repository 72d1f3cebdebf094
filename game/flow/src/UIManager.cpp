/*
 * Gives the rest of the game one place to change a level's on-screen texts, panels and buttons,
 * and moves between level scenes. Creation records the object, then Init runs either through the
 * hub or on the first frame. The focus flag links the result panels to play: it switches the
 * controls through the hub and sets the direction of the fade in TickUpdate. The Activity
 * preference holds the index of the level, which the scene table turns into a scene name for the
 * loading sequence.
 */
#include "game/flow/UIManager.h"

#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/core/PrefKeys.h"
#include "game/flow/Loading.h"
#include "game/missions/ActivityManager.h"

namespace game {

namespace {
const char* const k_LevelPageScene = "LevelSelection";

// A label that is not set is skipped, so a level needs to supply only the widgets it uses.
// SetShown follows the same rule for objects.
void SetText(const engine::Ref<engine::ui::Text>& label, const std::string& text) {
    if (engine::ui::Text* widget = label.Get())
        widget->text = text;
}
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* go = object.Get())
        go->SetActive(shown);
}
} // namespace

void UIManager::Bind(engine::TypeBuilder<UIManager>& t) {
    t.Field("InitFromGameManager", &UIManager::InitFromGameManager)
        .Field("ActionButton", &UIManager::ActionButton)
        .Field("ControlsGroup", &UIManager::ControlsGroup)
        .Field("HUDIndicatorGroup", &UIManager::HUDIndicatorGroup)
        .Field("MissionRewardTxt", &UIManager::MissionRewardTxt)
        .Field("CompleteDetailTxt", &UIManager::CompleteDetailTxt)
        .Field("FailedDetailTxt", &UIManager::FailedDetailTxt)
        .Field("MissionCompletePanel", &UIManager::MissionCompletePanel)
        .Field("MissionFailedPanel", &UIManager::MissionFailedPanel)
        .Field("Loading", &UIManager::Loading)
        .Field("LoadingSlider", &UIManager::LoadingSlider)
        .Field("LoadingText", &UIManager::LoadingText)
        .Field("UIHolder", &UIManager::UIHolder)
        .Field("JumpBtn", &UIManager::JumpBtn)
        .Field("TotalCatchTxt", &UIManager::TotalCatchTxt)
        .Field("currentCatchTxt", &UIManager::currentCatchTxt)
        .Field("TotalFishesBucketTxt", &UIManager::TotalFishesBucketTxt)
        .Field("AlertTxt", &UIManager::AlertTxt)
        .Field("CatchResultTxt", &UIManager::CatchResultTxt)
        .Field("StartBtn", &UIManager::StartBtn)
        .Field("EggUIHolder", &UIManager::EggUIHolder)
        .Field("ProgressSlider", &UIManager::ProgressSlider)
        .Field("Cfg", &UIManager::Cfg)
        .Field("RingTxtBG", &UIManager::RingTxtBG)
        .Field("CollectTxt", &UIManager::CollectTxt)
        .Field("FireUIHolder", &UIManager::FireUIHolder)
        .Field("CrossHair", &UIManager::CrossHair)
        .Field("FireBtn", &UIManager::FireBtn)
        .Field("StartGame", &UIManager::StartGame)
        .Field("TutorialPanel", &UIManager::TutorialPanel)
        .Field("TutorialTxt", &UIManager::TutorialTxt)
        .Field("FireHintTxt", &UIManager::FireHintTxt)
        .Field("TargetsLeftTxt", &UIManager::TargetsLeftTxt)
        .Operation("Init", &UIManager::Init)
        .Operation("MissionComplete", &UIManager::MissionComplete)
        .Operation("MissionFailed", &UIManager::MissionFailed)
        .Operation("Focus", &UIManager::Focus)
        .Operation("SkipLevel", &UIManager::SkipLevel)
        .Operation("Restart", &UIManager::Restart)
        .Operation("Next", &UIManager::Next)
        .Operation("ResetGame", &UIManager::ResetGame)
        .Operation("LoadScene", &UIManager::LoadScene);
}

// The instance is recorded at creation, ahead of the first frame. The flag then picks one of two
// routes to Init: with it set the object joins the hub's initialisation, without it OnFirstFrame
// makes the call.
void UIManager::OnCreated() {
    s_instance.Record(this);
    RecordMissionUI();
    RecordFocusHud();
    RecordRingHud();
    RecordFishHud();
    RecordEggHud();
    RecordFireballHud();
    if (InitFromGameManager)
        JoinHubInit(this);
}

void UIManager::OnFirstFrame() {
    if (!InitFromGameManager)
        Init();
}

void UIManager::Init() {
    gameManager = GameManager::Instance();
    // The controls fade in over the first second of a level.
    if (ControlsGroup)
        ControlsGroup->alpha = 0.0f;
    // The handler may still be null after this; TableScene and Next look it up again when they
    // need it.
    dataHandler = SceneDataHandler::Instance();
    if (ActionButton)
        ActionButton->GetGameObject().SetActive(false);
}

void UIManager::MissionComplete(int Coins) {
    if (MissionCompletePanel)
        MissionCompletePanel->SetActive(true);
    if (MissionRewardTxt)
        MissionRewardTxt->text = "X" + std::to_string(Coins);
    // Taking the focus hands control from the player to the panel: the hub's controls go off and
    // the HUD starts to fade out. MissionFailed does the same.
    Focus(true);
}

void UIManager::MissionFailed() {
    if (MissionFailedPanel)
        MissionFailedPanel->SetActive(true);
    Focus(true);
}

// Both panels get the text, so the caller can set it without knowing which of the two will be
// shown.
void UIManager::SetResultDetail(const std::string& text) {
    SetText(CompleteDetailTxt, text);
    SetText(FailedDetailTxt, text);
}

// True means the interface has the focus and the player's controls are off. Before Init has stored
// the hub, the current instance is asked instead, and with no hub only the flag changes.
void UIManager::Focus(bool focus) {
    isFocus = focus;
    if (GameManager* hub = gameManager ? gameManager.Get() : GameManager::Instance())
        hub->SetControlls(!focus);
}

// Skipping goes through the activity's normal completion call rather than loading the next scene
// directly.
void UIManager::SkipLevel() {
    if (ActivityManager* manager = ActivityManager::Instance())
        manager->CurrentActivityComplete();
    else
        engine::io::LogError("Skip: there is no current activity");
}

// An empty string means that no scene was found. Restart and Next test for it and then load
// nothing.
std::string UIManager::TableScene(int index) {
    if (!dataHandler)
        dataHandler = SceneDataHandler::Instance();
    if (!dataHandler) {
        engine::io::LogError("'" + GetName() + "' finds no scene table (SceneDataHandler)");
        return {};
    }
    return dataHandler->SceneOf(index);
}

void UIManager::Restart() {
    // The level is taken from the preference and not from the running scene, so the stored index
    // has to match the level in play.
    const std::string scene = TableScene(Prefs::GetInt(PrefKeys::Activity));
    if (!scene.empty())
        engine::StartSequence(this, LoadingSequence(scene));
}

void UIManager::Next() {
    const int32_t activity = Prefs::GetInt(PrefKeys::Activity);
    if (!dataHandler)
        dataHandler = SceneDataHandler::Instance();
    // The levels follow each other in the table's order; after the last one the level page shows
    // the whole campaign open.
    const int32_t levels = dataHandler ? static_cast<int32_t>(dataHandler->scenesData.size()) : 0;
    // With ten levels, activity 8 goes on to 9, while 9 gives 10 >= 10 and returns to the level
    // page, leaving the preference at 9. Without a table the count is 0, so an activity of 0 or
    // more ends up on the level page too.
    if (activity + 1 >= levels) {
        engine::io::LogInfo("The last level is done: back to the level page");
        engine::StartSequence(this, LoadingSequence(k_LevelPageScene));
        return;
    }
    const int32_t next = activity + 1;
    // Stored before loading starts, so that the preference already names the new level when its
    // scene runs and a later Restart reloads that one.
    Prefs::SetInt(PrefKeys::Activity, next);
    engine::io::LogInfo(std::to_string(next));
    const std::string scene = TableScene(next);
    if (!scene.empty())
        engine::StartSequence(this, LoadingSequence(scene));
}

// Only the stored index changes; the current scene stays loaded.
void UIManager::ResetGame() {
    Prefs::SetInt(PrefKeys::Activity, 0);
}

void UIManager::LoadScene(const std::string& str) {
    engine::StartSequence(this, LoadingSequence(str));
}

// The name is a copy because the sequence can outlive the caller's string. The operation is kept
// in a member while FollowLoading reports its progress to the slider and text.
engine::Sequence UIManager::LoadingSequence(std::string scene) {
    operation = StartLoadingScreen(scene, Loading.Get());
    co_await FollowLoading(operation, LoadingSlider, LoadingText);
}

// Alpha moves by the frame time, so a full fade takes one second at any frame rate: 0.30 with a
// frame of 0.02 s becomes 0.32, or 0.28 while the interface has the focus.
void UIManager::TickUpdate() {
    const float target = isFocus ? 0.0f : 1.0f;
    const float step = engine::Time::DeltaTime();
    if (ControlsGroup)
        ControlsGroup->alpha = engine::math::MoveTowards(ControlsGroup->alpha, target, step);
    if (HUDIndicatorGroup)
        HUDIndicatorGroup->alpha = engine::math::MoveTowards(HUDIndicatorGroup->alpha, target, step);
}

void UIManager::ShowRingCounter(const std::string& text) {
    SetShown(RingTxtBG, true);
    SetText(CollectTxt, text);
}

// Changes the text alone; the background appears only through ShowRingCounter, so that one comes
// first.
void UIManager::SetRingCounter(const std::string& text) {
    SetText(CollectTxt, text);
}

void UIManager::ShowFishPanel(bool shown) {
    SetShown(UIHolder, shown);
}

void UIManager::SetCatchGoal(const std::string& text) {
    SetText(TotalCatchTxt, text);
}

void UIManager::SetThrowsLeft(const std::string& text) {
    SetText(TotalFishesBucketTxt, text);
}

void UIManager::SetCatchAlert(const std::string& text) {
    SetText(AlertTxt, text);
}

void UIManager::SetCatchCount(const std::string& text) {
    SetText(currentCatchTxt, text);
}

// An empty text hides the label, so the same call both shows and clears a result.
void UIManager::ShowCatchResult(const std::string& text) {
    SetText(CatchResultTxt, text);
    if (engine::ui::Text* label = CatchResultTxt.Get())
        label->GetGameObject().SetActive(!text.empty());
}

void UIManager::ShowEggPanel(bool shown) {
    // Cfg and the egg panel take turns: showing one hides the other.
    SetShown(Cfg, !shown);
    SetShown(EggUIHolder, shown);
}

std::string UIManager::FireInstruction() {
    // The rig's primary pointer button ("Mouse0") fires; on a touch screen it is pressed through
    // the on-screen Fire button, with a mouse by a left click on the view or the bound Fire key.
    const engine::input::TouchControls* controls = engine::input::TouchControls::Current();
    // Three cases follow. Visible touch widgets ask for a tap; no touch controls at all means
    // there are no bindings to read, so only the left click is named; otherwise the key bound to
    // Fire is named as well.
    const bool touch = controls && controls->WidgetsShown();
    if (touch || !controls)
        return std::string(touch ? "Tap Fire" : "Left-click") + " when the ring locks on a target";
    const engine::input::Key fire = controls->Bindings().KeyFor(engine::input::Action::Fire);
    return "Left-click or press " + std::string(engine::input::KeyName(fire)) +
           " when the ring locks on a target";
}

void UIManager::ShowFireballPanel(bool shown) {
    SetShown(FireUIHolder, shown);
    if (!shown)
        return;
    // The line is built at each showing, so it names the key bound at that moment. Hiding the
    // panel returns earlier and leaves the texts as they were.
    const std::string line = FireInstruction();
    SetText(TutorialTxt, line);
    SetText(FireHintTxt, line);
}

void UIManager::SetTargetsLeft(int left) {
    SetText(TargetsLeftTxt, "Targets left: " + std::to_string(left));
}

void UIManager::HideFireballTutorial() {
    // StartGame refers to a button and not to an object, so it is hidden through the object that
    // carries it instead of through SetShown.
    if (engine::ui::Button* start = StartGame.Get())
        start->GetGameObject().SetActive(false);
    SetShown(TutorialPanel, false);
}

void UIManager::ShowFireButton() {
    SetShown(FireBtn, true);
}

} // namespace game
