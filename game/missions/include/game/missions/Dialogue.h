#pragma once

#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/rig/CameraState.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
#include "game/core/Singletons.h"
#include "game/missions/HumanoidBehavior.h"
#include "game/missions/MissionUI.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace AS {

/// One line of a conversation: its text, an optional action started when it shows, and the
/// callbacks invoked when it shows.
struct Dialogue {
    std::string sentences;
    engine::Ref<game::ActionTrigger> Actions;
    engine::Event<> TriggerEvents;

    static void Bind(engine::FieldsBuilder<Dialogue>& b);
};

/// One conversation: the speaker, its lines in order, what happens at the end, and the close-up
/// camera (required) with its lens and the blends in and out.
struct Dialogues {
    engine::Ref<game::HumanoidBehavior> Human;
    bool AtEndDefaultState = true;
    std::vector<Dialogue> dialogue;
    engine::Event<> DialogueEndEvent;
    engine::Ref<engine::rig::VirtualCamera> Focus;
    float FiledOfview = 22.0f;
    engine::rig::BlendDefinition BlendModeStart; ///< ease-in-out over 2 s unless set
    engine::rig::BlendDefinition BlendModeEnd;   ///< ease-in-out over 2 s unless set

    static void Bind(engine::FieldsBuilder<Dialogues>& b);
};

/// A conversation placed in the scene, started from designer-wired events.
class DialogueTrigger : public engine::Behaviour {
public:
    bool isPlayer = false; ///< the player's dragon speaks when no speaker is set
    Dialogues dialogues;

    /// Hands the conversation to the dialogue manager.
    void TriggerDialogue();

    static void Bind(engine::TypeBuilder<DialogueTrigger>& t);

protected:
    void OnFirstFrame() override;
};

/// Runs one conversation at a time: cuts to its close-up with its blend, takes the controls and
/// fades the HUD (focus mode), slides the box open, types each line at the player's typing speed
/// (normal: one UTF-16 unit per frame), starts each line's action and events, and on the request
/// after the last line slides the box shut, blends back, gives control back and fires the end
/// event. With auto-advance on, a typed-out line moves on by itself after its reading time.
class DialogueManager : public engine::Behaviour {
public:
    /// Recorded when created unless one is; found by type on first use otherwise.
    static DialogueManager* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::ui::Text> dialogueText;
    /// A tween on the dialogue box; the box's tweens with ids "IsOpen" and "IsClose" move it.
    engine::Ref<engine::tween::TweenAnimation> DialogueBox;
    std::deque<Dialogue> AllDialogues;
    bool isDialoging = false;
    engine::Ref<engine::rig::VirtualCamera> Focus;
    engine::Ref<game::MissionUI> UI;
    float filedOfView = 0.0f;
    bool defaultState = false;
    engine::Ref<game::HumanoidBehavior> m_Character;
    std::optional<Dialogues> currentDialogue;
    engine::rig::BlendDefinition BlendModeStart;
    engine::rig::BlendDefinition BlendModeEnd;

    void Init();
    void StartDialogue(const Dialogues& dialogues);
    /// The next line, or the end of the conversation when none is left.
    void DisplayNextSentence();
    void EndDialogue();

    /// A line is being typed (the next frame adds to the text).
    bool IsTyping() const { return m_typing.Running(); }

    static void Bind(engine::TypeBuilder<DialogueManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void SetView(bool on);
    engine::Sequence Type(std::string text);
    engine::SequenceHandle m_typing;
    /// Game seconds the typed-out line stays before auto-advance; none while typing or idle.
    std::optional<float> m_readLeft;
    static inline game::LookedUpInstance<DialogueManager> s_instance;
};

} // namespace AS
