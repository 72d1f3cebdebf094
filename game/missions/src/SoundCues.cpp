/*
 * Plays short sound effects by name and works out when a dragon's animation should make one. Play
 * sends a sound either to one centred speaker or, when given an object, to the next of a ring of
 * placed speakers, creating them on first use. DragonSounds watches the animator each frame and
 * calls Play when a state begins or its time crosses a beat.
 */
#include "game/missions/SoundCues.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/CharacterController.h"

#include <array>
#include <cmath>

namespace game {
namespace {

/// Round-robin speakers: a new sound takes the one that started longest ago, so up to this many
/// overlap from different places.
constexpr std::size_t k_Speakers = 8;

struct Speakers {
    std::array<engine::Ref<engine::audio::AudioSource>, k_Speakers> placed;
    engine::Ref<engine::audio::AudioSource> centred;
    std::size_t next = 0;
};

// One set for the whole program, made on the first call. It outlives any single world, so a slot
// must be tested before use and refilled if empty.
Speakers& TheSpeakers() {
    static Speakers speakers;
    return speakers;
}

engine::audio::AudioSource* MakeSpeaker(bool spatial) {
    engine::GameObject& go =
        engine::World::Current().CreateGameObject(spatial ? "SoundCue" : "SoundCueCentred");
    auto* source = go.AddComponent<engine::audio::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetSpatial(spatial);
    source->SetDistances(8.0f, 120.0f);
    return source;
}

/// Footsteps sound of wood over the harbour's planks and the raft, of grass elsewhere.
bool OnWood(const engine::Transform& feet) {
    // The ray starts 0.5 above the feet and runs 2 down, so it still meets ground level with the
    // feet and reaches 1.5 below them.
    const auto hit = engine::physics::Raycast(feet.Position() + engine::math::Vector3(0.0f, 0.5f, 0.0f),
                                              engine::math::Vector3(0.0f, -1.0f, 0.0f), 2.0f);
    if (!hit || !hit->collider)
        return false;
    // The surface is judged by object name, by a case-sensitive part match: "Pier_03" counts as
    // wood, "pier" does not. Renaming scene objects can therefore change the footsteps.
    const std::string& name = hit->collider->GetGameObject().GetName();
    for (const std::string_view wood : {"Pier", "Raft", "Boat", "Deck", "Plank"})
        if (name.find(wood) != std::string::npos)
            return true;
    return false;
}

} // namespace

void SoundCues::Play(std::string_view clip, const engine::GameObject* at, float volume, float pitch) {
    // Leaving here, before any speaker is made, keeps a run without audio from creating objects.
    if (engine::audio::AudioSystem::Current() == nullptr)
        return;
    Speakers& speakers = TheSpeakers();
    engine::audio::AudioSource* source = nullptr;
    if (at == nullptr) {
        if (!speakers.centred)
            speakers.centred = MakeSpeaker(false);
        source = speakers.centred.Get();
    } else {
        engine::Ref<engine::audio::AudioSource>& slot = speakers.placed[speakers.next];
        // Wraps from 7 back to 0, so the ninth placed sound reuses the first speaker.
        speakers.next = (speakers.next + 1) % k_Speakers;
        if (!slot)
            slot = MakeSpeaker(true);
        source = slot.Get();
        // A new sound on this speaker: the one it played before has had the longest to finish.
        source->Stop();
        // The position is copied once, so the sound stays where it began while the object moves
        // on.
        source->GetTransform().SetPosition(at->GetTransform().Position());
    }
    source->PlayOneShot(clip, volume, pitch);
}

void SoundCues::DuckMusic(bool ducked) {
    engine::audio::AudioSystem::SetMusicDucked(ducked);
}

void DragonSounds::Bind(engine::TypeBuilder<DragonSounds>& t) {
    t.Field("volume", &DragonSounds::volume).Field("stepEvery", &DragonSounds::stepEvery);
}

void DragonSounds::OnFrame() {
    const auto* animator = GetComponent<engine::anim::Animator>();
    if (animator == nullptr)
        return;
    const engine::anim::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    const bool entered = state.name != m_state;
    const float time = state.normalizedTime;
    // In a new state the old state's time means nothing, so beats are counted from 0.
    const float last = entered ? 0.0f : m_lastTime;
    m_state = state.name;
    m_lastTime = time;
    const engine::GameObject* self = &GetGameObject();
    if (entered) {
        if (state.name == "TakeOff")
            SoundCues::Play("takeoff", self, volume);
        else if (state.name == "Land" || state.name == "RunLand")
            SoundCues::Play("land", self, volume);
        else if (state.name == "Jump")
            SoundCues::Play("jump", self, volume);
    }
    // A wing beat sounds when the time passes a whole number: from 2.95 to 3.02 the floor goes
    // from 2 to 3. A long frame that passes two still plays one.
    if (state.name == "Fly" && std::floor(time) > std::floor(last))
        SoundCues::Play("wing", self, 0.8f * volume);
    // The check on stepEvery also guards the divisions below against zero.
    if (state.name == "Locomotion" && stepEvery > 0.0f) {
        const auto* controller = GetComponent<AS::CharacterController>();
        const bool walking =
            controller != nullptr && controller->IsGrounded() && controller->ForwardAmount() > 0.1f;
        // With stepEvery at 0.5, going from 0.49 to 0.51 moves the quotient from 0.98 to 1.02,
        // which is one step. The ground is probed only when a step is due.
        if (walking && std::floor(time / stepEvery) > std::floor(last / stepEvery))
            SoundCues::Play(OnWood(GetTransform()) ? "step_wood" : "step_grass", self, 0.7f * volume);
    }
}

} // namespace game
