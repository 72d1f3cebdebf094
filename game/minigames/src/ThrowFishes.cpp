/*
 * Plays a game in which a dragon must jump for fish thrown from a bucket. The start button begins
 * the first throw; ThrowObject puts a fish in the hand and later lets it go, with ThrowAim turning
 * it towards the target in between. CatchFish judges the fish when it enters its trigger and tells
 * ThrowFishes, which counts it and either begins the next throw or ends the level. PickFish must
 * come before Aim, and Aim before Throw, as each works on the fish the last one left.
 */
#include "game/minigames/ThrowFishes.h"

#include "engine/anim/LookAtIK.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "game/actors/VillagerModel.h"
#include "game/camera/CameraManager.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/Layers.h"
#include "game/missions/ActivityManager.h"
#include "game/missions/SoundCues.h"

#include <cmath>

namespace game {

void ThrowFishes::Bind(engine::TypeBuilder<ThrowFishes>& t) {
    t.Field("Viking", &ThrowFishes::Viking)
        .Field("Dragon", &ThrowFishes::Dragon)
        .Field("DragonLookAt", &ThrowFishes::DragonLookAt)
        .Field("cameraFocus", &ThrowFishes::cameraFocus)
        .Field("CamLookAt", &ThrowFishes::CamLookAt)
        .Field("targetGroup", &ThrowFishes::targetGroup)
        .Field("TotalFishesInBucket", &ThrowFishes::TotalFishesInBucket)
        .Field("TotalFishesCatch", &ThrowFishes::TotalFishesCatch)
        .Field("OnComplete", &ThrowFishes::OnComplete)
        .Field("OnFailed", &ThrowFishes::OnFailed)
        .Operation("StartLevel", &ThrowFishes::StartLevel)
        .Operation("ActiveChar", &ThrowFishes::ActiveChar)
        .Operation("ThrowFish", &ThrowFishes::ThrowFish)
        .Operation("JumpDragon", &ThrowFishes::JumpDragon)
        .Operation("RefreshLookAt", &ThrowFishes::RefreshLookAt)
        .Operation("CatchPause", &ThrowFishes::CatchPause)
        .Operation("ScoreChecker", &ThrowFishes::ScoreChecker)
        .Operation("PickFish", &ThrowFishes::PickFish);
}

void ThrowFishes::OnFirstFrame() {
    gameManager = GameManager::Instance();
    UI = FishHud::Instance();
    // Counts down with the throws, while TotalFishesInBucket keeps the bucket's size.
    totalChances = TotalFishesInBucket;
    FishHud* hud = UI.Get();
    if (!hud)
        return;
    hud->SetCatchGoal("/ " + std::to_string(TotalFishesCatch));
    hud->SetThrowsLeft(std::to_string(totalChances));
    hud->SetCatchAlert("You have to catch atleast " + std::to_string(TotalFishesCatch) + " fishes");
    if (engine::ui::Button* start = hud->FishStartButton()) {
        start->onClick.RemoveAllListeners();
        start->onClick.AddListener<&ThrowFishes::ThrowFish>(this);
    }
    jumpBtn = hud->DragonJumpButton();
    if (engine::ui::Button* jump = jumpBtn.Get()) {
        jump->GetGameObject().SetActive(true);
        jump->onClick.RemoveAllListeners();
        jump->onClick.AddListener<&ThrowFishes::JumpDragon>(this);
    }
}

// Only sets the scene; the first throw waits for the start button.
void ThrowFishes::StartLevel() {
    if (Viking)
        Viking->CrossFadeInFixedTime("Idle", 0.1f);
    if (cameraFocus)
        cameraFocus->Focus();
    ActiveChar(true);
}

// Swaps the player for the dragon, the Viking and the fish panel, and back again with false. At a
// game speed of 0.8, time runs at 0.8 while they are on and at 1.0 afterwards; at 1.0 the time
// scale isn't touched.
void ThrowFishes::ActiveChar(bool status) {
    GameManager* hub = gameManager ? gameManager.Get() : GameManager::Instance();
    if (hub && hub->Player)
        hub->Player->GetGameObject().SetActive(!status);
    if (Dragon)
        Dragon->GetGameObject().SetActive(status);
    if (Viking)
        Viking->GetGameObject().SetActive(status);
    if (FishHud* hud = UI.Get())
        hud->ShowFishPanel(status);
    // The player's game speed is the pace of the throws while the catch is on.
    if (const float speed = Accessibility::Current().gameSpeed; speed != 1.0f)
        engine::Time::SetTimeScale(status ? speed : 1.0f);
}

void ThrowFishes::ThrowFish() {
    engine::StartSequence(this, Throw());
}

engine::Sequence ThrowFishes::Throw() {
    co_await engine::Seconds{1.0f};
    if (FishHud* hud = UI.Get())
        hud->ShowCatchResult("");
    if (Viking)
        Viking->CrossFadeInFixedTime("Throw", 0.1f);
    m_fishComing = true;
    m_jumpedForFish = false;
    // The label shows the throws left before this one is taken: 10 on the first, 1 on the last.
    if (FishHud* hud = UI.Get())
        hud->SetThrowsLeft(std::to_string(totalChances));
    // Lowered here, so Score finds 0 after the last throw and ends the level.
    --totalChances;
}

void ThrowFishes::JumpDragon() {
    const double now = engine::Clock::Current().Time();
    // The first press after the fisherman starts his throw is that fish's one chance: a jump, or
    // lost to a jump still going on.
    const bool spent = m_jumpedForFish;
    // Noted before the checks below, so a press during an earlier jump still uses up the chance.
    // Between fish m_fishComing is false, and a press costs nothing.
    m_jumpedForFish = m_jumpedForFish || m_fishComing;
    if (!Dragon || spent || now < m_jumpReadyAt)
        return;
    m_jumpReadyAt = now + k_JumpCommit;
    Dragon->CrossFadeInFixedTime("Jump", 0.1f);
}

// Turns the dragon's gaze and the camera group's second target to the fish. The size test guards
// index 1; the first target is left alone.
void ThrowFishes::LookAtFish(engine::Transform* t) {
    if (Dragon)
        if (auto* look = Dragon->GetGameObject().GetComponent<engine::anim::LookAtIK>())
            look->target = t;
    if (engine::rig::TargetGroup* group = targetGroup.Get(); group && group->m_Targets.size() > 1)
        group->m_Targets[1].target = t;
}

// Undoes LookAtFish. CatchFish calls it before a caught fish is destroyed, so neither the dragon
// nor the camera group is left following it.
void ThrowFishes::RefreshLookAt() {
    if (Dragon)
        if (auto* look = Dragon->GetGameObject().GetComponent<engine::anim::LookAtIK>()) {
            look->target.Reset();
            look->target = DragonLookAt;
        }
    if (engine::rig::TargetGroup* group = targetGroup.Get(); group && group->m_Targets.size() > 1)
        group->m_Targets[1].target = CamLookAt;
}

void ThrowFishes::CatchPause() {
    engine::Time::SetTimeScale(0.3f);
    engine::StartSequence(this, SlowMotion());
}

engine::Sequence ThrowFishes::SlowMotion() {
    co_await engine::Seconds{0.2f};
    // Back to the player's own speed instead of 1.0, or a catch would cancel what ActiveChar set.
    engine::Time::SetTimeScale(Accessibility::Current().gameSpeed);
}

// Must be called once for each fish: a call begins the next throw while any are left, so a second
// one would set two throws going.
void ThrowFishes::ScoreChecker(bool pick) {
    engine::StartSequence(this, Score(pick));
}

engine::Sequence ThrowFishes::Score(bool pick) {
    m_fishComing = false;
    m_jumpedForFish = false;
    if (pick) {
        ++FishCount;
        // A time already past, so a catch frees the dragon to jump again at once; after a miss the
        // wait stands.
        m_jumpReadyAt = -1.0;
    }
    if (FishHud* hud = UI.Get()) {
        hud->SetCatchCount(std::to_string(FishCount));
        hud->ShowCatchResult(pick ? "Caught!" : "Missed");
    }
    const std::string caught = std::to_string(FishCount) + " of " + std::to_string(TotalFishesCatch);
    ActivityManager::ReportAchieved(caught + " fish caught");
    if (FishCount < TotalFishesCatch)
        ActivityManager::ReportFailReason("Only " + caught + " fish caught");
    // Reaching the goal doesn't end the level early. With 10 fish and a goal of 5, a fifth catch
    // on the seventh throw still leads to an eighth, and the outcome is settled when the bucket is
    // empty.
    if (totalChances >= 1) {
        co_await engine::Seconds{2.0f};
        ThrowFish();
        co_return;
    }
    co_await engine::Seconds{1.0f};
    if (FishCount < TotalFishesCatch)
        OnFailed.Invoke();
    else
        OnComplete.Invoke();
}

void ThrowObject::Bind(engine::TypeBuilder<ThrowObject>& t) {
    t.Field("Fish", &ThrowObject::Fish)
        .Field("FishPickPoint", &ThrowObject::FishPickPoint)
        .Field("Speed", &ThrowObject::Speed)
        .Field("ForceZ", &ThrowObject::ForceZ)
        .Field("forceMode", &ThrowObject::forceMode)
        .Operation("PickFish", &ThrowObject::PickFish)
        .Operation("Throw", &ThrowObject::Throw);
}

void ThrowObject::OnFirstFrame() {
    throwFishes = ThrowFishes::Instance();
}

void ThrowObject::PickFish() {
    engine::Transform* hand = FishPickPoint ? FishPickPoint.Get() : &GetTransform();
    fish = engine::Resources::Current().Instantiate(Fish);
    if (!fish)
        return;
    fish->GetTransform().SetPosition(hand->Position());
    fish->GetTransform().SetParent(hand, true);
}

void ThrowObject::Throw() {
    engine::GameObject* thrown = fish.Get();
    if (!thrown)
        return;
    thrown->GetTransform().SetParent(nullptr, true);
    SoundCues::Play("throw", thrown);
    if (auto* body = thrown->GetComponent<engine::Rigidbody>()) {
        // A kinematic body isn't moved by forces, so this comes before the launch.
        body->SetIsKinematic(false);
        body->AddForce(engine::math::Vector3(0.0f, 0.0f, ForceZ), forceMode);
        // The fish flies along its own up axis, which Aim has set: an up of (0, 0.6, 0.8) at Speed
        // 10 gives a velocity of (0, 6, 8).
        body->SetVelocity(thrown->GetTransform().Up() * Speed);
    }
    if (!throwFishes)
        throwFishes = ThrowFishes::Instance();
    if (throwFishes)
        throwFishes->LookAtFish(&thrown->GetTransform());
}

void ThrowAim::Bind(engine::TypeBuilder<ThrowAim>& t) {
    t.Field("Thrower", &ThrowAim::Thrower)
        .Field("Character", &ThrowAim::Character)
        .Field("Target", &ThrowAim::Target)
        .Operation("Aim", &ThrowAim::Aim);
}

// Fills in only what is empty; a pick point set beforehand wins over the hand found by name.
void ThrowAim::OnFirstFrame() {
    if (!Thrower)
        Thrower = GetComponent<ThrowObject>();
    ThrowObject* thrower = Thrower.Get();
    if (thrower && !thrower->FishPickPoint && Character)
        if (engine::Transform* hand = Character->Find(villager::k_RightHand))
            thrower->FishPickPoint = hand;
}

// Finds the unit direction in which a body launched at this speed passes through `to`. With speed
// 5, gravity 10 and a level target 2 away, root is 625 - 400 = 225, the tangent is (25 - 15) / 20
// = 0.5 and the angle about 26.6 degrees.
engine::math::Vector3 ThrowAim::LaunchDirection(const engine::math::Vector3& from,
                                                const engine::math::Vector3& to, float speed, float gravity) {
    using engine::math::Vector3;
    const Vector3 delta = to - from;
    const Vector3 flat(delta.x, 0.0f, delta.z);
    const float d = glm::length(flat);
    // Almost straight above or below, d would be a divisor near zero further down.
    if (d < 1e-4f)
        return delta.y < 0.0f ? -engine::math::k_Up : engine::math::k_Up;
    if (gravity <= 0.0f || speed <= 0.0f)
        return glm::normalize(delta);
    // tan(angle) = (v^2 -+ sqrt(v^4 - g (g d^2 + 2 h v^2))) / (g d); the minus sign is the flatter arc.
    const float v2 = speed * speed;
    const float root = v2 * v2 - gravity * (gravity * d * d + 2.0f * delta.y * v2);
    // A negative root means the target is out of reach: at distance 3 in the same example it is
    // 625 - 900 = -275. The throw then goes at 45 degrees, which carries farthest over level
    // ground.
    const float angle =
        root < 0.0f ? engine::math::k_Pi * 0.25f : std::atan((v2 - std::sqrt(root)) / (gravity * d));
    return flat / d * std::cos(angle) + engine::math::k_Up * std::sin(angle);
}

void ThrowAim::Aim() {
    ThrowObject* thrower = Thrower.Get();
    engine::GameObject* fish = thrower ? thrower->fish.Get() : nullptr;
    if (!fish || !Target)
        return;
    const engine::physics::PhysicsWorld* world = engine::physics::PhysicsWorld::Current();
    // World gravity points down, so its y is negated to give the positive value LaunchDirection
    // works with.
    const float gravity = world ? -world->Gravity().y : 9.81f;
    const engine::math::Vector3 direction =
        LaunchDirection(fish->GetTransform().Position(), Target->Position(), thrower->Speed, gravity);
    fish->GetTransform().SetRotation(engine::math::FromToRotation(engine::math::k_Up, direction));
}

void CatchFish::Bind(engine::TypeBuilder<CatchFish>& t) {
    t.Field("EatingClip", &CatchFish::EatingClip)
        .Field("EatingParticle", &CatchFish::EatingParticle)
        .Field("CatchParticle", &CatchFish::CatchParticle);
}

void CatchFish::OnFirstFrame() {
    audioSource = GetComponent<engine::audio::AudioSource>();
    throwFishes = ThrowFishes::Instance();
    m_Animator = GetGameObject().GetComponentInParent<engine::anim::Animator>();
}

// Keeps the eating particle in step with the Catch flag, then settles a fish waiting out the
// relaxed grace: a jump in time is a catch, running out is a miss.
void CatchFish::OnFrame() {
    if (EatingParticle && m_Animator)
        EatingParticle->GetGameObject().SetActive(m_Animator->GetBool("Catch"));
    if (!m_inGrace)
        return;
    ThrowFishes* referee = throwFishes ? throwFishes.Get() : ThrowFishes::Instance();
    engine::GameObject* fish = m_waiting.Get();
    m_graceLeft -= engine::Time::DeltaTime();
    if (fish && !Jumping() && m_graceLeft > 0.0f)
        return;
    // Cleared before the verdict, so one wait leads to one verdict.
    m_inGrace = false;
    m_waiting.Reset();
    if (fish && Jumping())
        Catch(*fish, referee);
    else if (fish)
        Miss(*fish, referee);
    else if (referee) // gone before the grace ran out: a miss all the same
        referee->ScoreChecker(false);
}

// False without an animator, which is why Catch can use m_Animator untested.
bool CatchFish::Jumping() const {
    return m_Animator && m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Jump");
}

void CatchFish::OnTriggerEnter(engine::Collider& other) {
    TriggerEvents::OnTriggerEnter(other);
    const engine::Ref<CatchFish> alive(this);
    const engine::Ref<engine::GameObject> fishObject(&other.GetGameObject());
    for (const std::string& tag : TriggerTags) {
        // A catch on one tag destroys the fish, so both are checked before the next.
        if (!alive || !fishObject)
            return;
        if (CheckTags(other, tag))
            PickFish(*fishObject);
    }
}

void CatchFish::PickFish(engine::GameObject& other) {
    ThrowFishes* referee = throwFishes ? throwFishes.Get() : ThrowFishes::Instance();
    if (referee)
        referee->RefreshLookAt();
    if (Jumping()) {
        Catch(other, referee);
        return;
    }
    // Only one fish can wait; another that comes in during the grace is a miss at once, unless the
    // dragon is jumping.
    if (Accessibility::Current().assist == Accessibility::Assist::Relaxed && !m_inGrace) {
        m_inGrace = true;
        m_waiting = &other;
        m_graceLeft = k_RelaxedGrace;
        return;
    }
    Miss(other, referee);
}

void CatchFish::Catch(engine::GameObject& other, ThrowFishes* referee) {
    engine::Destroy(other);
    m_Animator->SetBool("Catch", true);
    if (audioSource && !EatingClip.empty())
        audioSource->PlayOneShot(EatingClip);
    if (CatchParticle)
        CatchParticle->Play();
    if (AS::CameraManager* cameras = AS::CameraManager::Instance())
        if (cameras->DefaultCameraShaker)
            cameras->DefaultCameraShaker->GenerateImpulse();
    if (referee) {
        referee->CatchPause();
        referee->ScoreChecker(true);
    }
}

// Unlike a caught fish, a missed one isn't destroyed here; it stays under another tag.
void CatchFish::Miss(engine::GameObject& other, ThrowFishes* referee) {
    other.SetTag(layers::k_DashTag);
    SoundCues::Play("splash", &other);
    if (referee)
        referee->ScoreChecker(false);
}

} // namespace game
