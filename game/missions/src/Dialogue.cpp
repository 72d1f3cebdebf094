#include "game/missions/Dialogue.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/rig/CameraBrain.h"
#include "engine/time/Clock.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/UpdateOptimizer.h"
#include "game/missions/MissionUI.h"
#include "game/missions/SoundCues.h"

#include <cstdint>

namespace AS {

namespace {

constexpr int k_FocusPriority = 20;

/// The scene's camera brain switches with `blend` from now on (what the camera manager's blend
/// switch does, without the missions reaching up to the camera module).
void Blend(const engine::rig::BlendDefinition& blend) {
    // Without a world there is no scene to search, so the blend request is dropped.
    if (engine::World::CurrentOrNull())
        if (auto* brain = engine::FindObjectOfType<engine::rig::CameraBrain>())
            brain->SetDefaultBlend(blend);
}

/// Splits UTF-8 text into code points, each with the number of UTF-16 units it takes. A byte
/// that starts no valid sequence stands for itself as one replacement character.
struct CodePoint {
    std::string bytes;
    int units;
};
// The typing sequence needs whole characters, because appending single bytes would put broken
// UTF-8 in the widget between frames.
std::vector<CodePoint> CodePoints(const std::string& text) {
    std::vector<CodePoint> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the sequence length: 0xC3 starts two bytes, 0xE2
        // three and 0xF0 four. A continuation byte such as 0x82 matches none and gets 0.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        // The length test comes before the loop so that a sequence cut off at the end of the text
        // is not read past its last byte.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out.push_back({"\xEF\xBF\xBD", 1});
            // Only one byte is skipped, so decoding picks up again at the next possible start. A
            // text ending in 0xE2 0x82 yields two replacement characters.
            ++i;
            continue;
        }
        // Four-byte sequences lie outside the basic plane and need a surrogate pair in UTF-16,
        // hence two units; shorter ones need one.
        out.push_back({text.substr(i, length), length == 4 ? 2 : 1});
        i += length;
    }
    return out;
}

/// Finishes every running tween of the box at once.
void FinishRunning(engine::GameObject& box) {
    for (auto* tween : box.GetComponentsInChildren<engine::tween::TweenAnimation>(true))
        if (tween->IsPlaying())
            tween->Complete();
}

} // namespace

void Dialogue::Bind(engine::FieldsBuilder<Dialogue>& b) {
    b.Field("sentences", &Dialogue::sentences)
        .Field("Actions", &Dialogue::Actions)
        .Field("TriggerEvents", &Dialogue::TriggerEvents);
}

void Dialogues::Bind(engine::FieldsBuilder<Dialogues>& b) {
    b.Field("Human", &Dialogues::Human)
        .Field("AtEndDefaultState", &Dialogues::AtEndDefaultState)
        .Field("dialogue", &Dialogues::dialogue)
        .Field("DialogueEndEvent", &Dialogues::DialogueEndEvent)
        .Field("Focus", &Dialogues::Focus)
        .Field("FiledOfview", &Dialogues::FiledOfview)
        .Field("BlendModeStart", &Dialogues::BlendModeStart)
        .Field("BlendModeEnd", &Dialogues::BlendModeEnd);
}

void DialogueTrigger::Bind(engine::TypeBuilder<DialogueTrigger>& t) {
    t.Field("isPlayer", &DialogueTrigger::isPlayer)
        .Field("dialogues", &DialogueTrigger::dialogues)
        .Operation("TriggerDialogue", &DialogueTrigger::TriggerDialogue)
        .Check([](const DialogueTrigger& trigger, std::vector<std::string>& problems) {
            if (!trigger.dialogues.Focus)
                problems.emplace_back("dialogues.Focus: no close-up camera, the conversation cannot start");
            // With isPlayer on, an empty speaker is accepted because OnFirstFrame looks it up on
            // the player.
            if (!trigger.isPlayer && !trigger.dialogues.Human)
                problems.emplace_back("dialogues.Human: no speaker (and isPlayer is off)");
        });
}

void DialogueTrigger::OnFirstFrame() {
    if (isPlayer && !dialogues.Human)
        if (game::GameManager* hub = game::GameManager::Instance())
            if (engine::Transform* player = hub->Player.Get())
                dialogues.Human =
                    player->GetGameObject().GetComponentInChildren<game::HumanoidBehavior>(true);
    // The close-up camera stays off until SetView switches it on for the conversation.
    if (engine::rig::VirtualCamera* focus = dialogues.Focus.Get())
        focus->GetGameObject().SetActive(false);
}

void DialogueTrigger::TriggerDialogue() {
    if (DialogueManager* manager = DialogueManager::Instance())
        manager->StartDialogue(dialogues);
    else
        engine::io::LogError("'" + GetName() + "' has a dialogue but the scene has no DialogueManager");
}

void DialogueManager::Bind(engine::TypeBuilder<DialogueManager>& t) {
    t.Field("InitFromGameManager", &DialogueManager::InitFromGameManager)
        .Field("nameText", &DialogueManager::nameText)
        .Field("dialogueText", &DialogueManager::dialogueText)
        .Field("DialogueBox", &DialogueManager::DialogueBox)
        .Operation("Init", &DialogueManager::Init)
        .Operation("DisplayNextSentence", &DialogueManager::DisplayNextSentence)
        .Operation("EndDialogue", &DialogueManager::EndDialogue);
}

void DialogueManager::OnCreated() {
    s_instance.Record(this);
    if (InitFromGameManager)
        game::JoinHubInit(this);
}

void DialogueManager::OnFirstFrame() {
    // With the flag set, initialisation is left to the hub that OnCreated joined, so Init is not
    // run a second time here.
    if (!InitFromGameManager)
        Init();
}

void DialogueManager::Init() {
    AllDialogues.clear();
    UI = game::MissionUI::Instance();
    // The box starts closed: put at the close tween's end at once, not slid there from the open
    // place, which would show an empty box over the level's first frames and its loading screen.
    if (engine::tween::TweenAnimation* box = DialogueBox.Get())
        engine::tween::TweenAnimation::CompleteById(box->GetGameObject(), "IsClose");
}

void DialogueManager::StartDialogue(const Dialogues& dialogues) {
    // Checked before any state changes, so a refused request leaves a running conversation as it
    // was.
    if (!dialogues.Focus) {
        engine::io::LogError("There is No Focus For Dialogue");
        return;
    }
    BlendModeStart = dialogues.BlendModeStart;
    BlendModeEnd = dialogues.BlendModeEnd;
    m_Character = dialogues.Human;
    // The full copy keeps the end event available until EndDialogue, long after this call has
    // returned.
    currentDialogue = dialogues;
    Focus = dialogues.Focus;
    filedOfView = dialogues.FiledOfview;
    defaultState = dialogues.AtEndDefaultState;
    // SetView reads Focus and filedOfView, so both must be stored before this call.
    SetView(true);
    if (engine::ui::Text* name = nameText.Get())
        name->text = m_Character ? m_Character->CharacterName : std::string();
    // Replaces any lines left from an interrupted conversation. With no lines at all, the
    // DisplayNextSentence call below ends the conversation at once.
    AllDialogues.assign(dialogues.dialogue.begin(), dialogues.dialogue.end());
    Blend(BlendModeStart);
    DisplayNextSentence();
}

void DialogueManager::SetView(bool on) {
    isDialoging = on;
    game::SoundCues::DuckMusic(on);
    if (engine::rig::VirtualCamera* focus = Focus.Get()) {
        focus->lens.fieldOfView = filedOfView;
        focus->GetGameObject().SetActive(on);
        focus->SetPriority(on ? k_FocusPriority : 0);
    }
    if (game::MissionUI* ui = UI.Get() ? UI.Get() : game::MissionUI::Instance())
        ui->Focus(on);
    if (engine::tween::TweenAnimation* box = DialogueBox.Get()) {
        FinishRunning(box->GetGameObject());
        engine::tween::TweenAnimation::RestartById(box->GetGameObject(), on ? "IsOpen" : "IsClose");
        // A closing box still shows its Next for a moment (longer while an ad holds game time):
        // a press on it then must not end the finished conversation a second time.
        for (engine::ui::Button* next :
             box->GetGameObject().GetComponentsInChildren<engine::ui::Button>(true))
            next->interactable = on;
    }
}

void DialogueManager::DisplayNextSentence() {
    if (AllDialogues.empty()) {
        if (defaultState)
            if (game::HumanoidBehavior* speaker = m_Character.Get())
                speaker->SetDefaultState();
        EndDialogue();
        return;
    }
    engine::StopAllSequences(this);
    game::SoundCues::Play("next");
    Dialogue line = std::move(AllDialogues.front());
    AllDialogues.pop_front();
    m_typing = engine::StartSequence(this, Type(line.sentences));
    if (game::ActionTrigger* action = line.Actions.Get())
        action->SetAction();
    line.TriggerEvents.Invoke();
}

engine::Sequence DialogueManager::Type(std::string text) {
    // The first unit shows in the frame of the call. At the normal speed a line of n UTF-16 units
    // takes n frames; a character outside the basic plane takes two and appears whole with its
    // second unit. The other speeds show as many units as their rate has earned by each frame
    // (real time, so pausing the game does not stall the reading).
    m_readLeft.reset();
    if (engine::ui::Text* widget = dialogueText.Get())
        widget->text.clear();
    const std::vector<CodePoint> points = CodePoints(text);
    const game::Accessibility::TypingSpeed speed = game::Accessibility::Current().typing;
    if (speed == game::Accessibility::TypingSpeed::Normal) {
        int typed = 0;
        for (const CodePoint& cp : points) {
            if (cp.units == 2)
                co_await engine::NextFrame();
            if (engine::ui::Text* widget = dialogueText.Get())
                widget->text += cp.bytes;
            // A tick for every third letter: the line is heard typing without a buzz.
            if (++typed % 3 == 1 && cp.bytes != " ")
                game::SoundCues::Play("type", nullptr, 0.6f);
            co_await engine::NextFrame();
        }
    } else {
        float earned = 1.0f;
        size_t shown = 0;
        for (;;) {
            const bool all = speed == game::Accessibility::TypingSpeed::Instant;
            while (shown < points.size() && (all || earned >= static_cast<float>(points[shown].units))) {
                earned -= static_cast<float>(points[shown].units);
                if (engine::ui::Text* widget = dialogueText.Get())
                    widget->text += points[shown].bytes;
                if (!all && shown % 3 == 0 && points[shown].bytes != " ")
                    game::SoundCues::Play("type", nullptr, 0.6f);
                ++shown;
            }
            if (shown == points.size())
                break;
            co_await engine::NextFrame();
            const float dt = engine::Time::UnscaledDeltaTime();
            earned += dt > 0.0f ? game::Accessibility::CharactersPerSecond(speed, 1.0f / dt) * dt : 0.0f;
        }
    }
    int units = 0;
    for (const CodePoint& cp : points)
        units += cp.units;
    m_readLeft = game::Accessibility::ReadingSeconds(units);
}

void DialogueManager::OnFrame() {
    // Auto-advance: a line typed out moves on once its reading time has passed in game time (a
    // paused game holds it).
    if (!m_readLeft || !isDialoging || !game::Accessibility::Current().autoAdvance)
        return;
    *m_readLeft -= engine::Time::DeltaTime();
    if (*m_readLeft <= 0.0f) {
        m_readLeft.reset();
        DisplayNextSentence();
    }
}

void DialogueManager::EndDialogue() {
    m_readLeft.reset();
    Blend(BlendModeEnd);
    SetView(false);
    if (currentDialogue)
        currentDialogue->DialogueEndEvent.Invoke();
}

} // namespace AS
