/*
 * Runs a course of rings flown through one after another. StartTraining hides the whole course,
 * then shows the current ring with its marker and the next one without. When a collider with a
 * matching tag enters a ring, PickRing calls ShowRings on the shared collector, which counts it,
 * moves both indices on and shows the next pair, and then starts the dash effect. Once the count
 * reaches the number of rings, Result invokes OnComplete.
 */
#include "game/minigames/RingCollector.h"

#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/NavigationIndicator.h"
#include "game/core/Accessibility.h"
#include "game/missions/ActivityManager.h"
#include "game/missions/SoundCues.h"

#include <cmath>

namespace game {

namespace {
// Gives null for an index outside the list as well as for an emptied reference. The callers count
// on it: after the last ring, currentRing and nextRing can point past the end.
engine::GameObject* RingAt(const std::vector<engine::Ref<engine::GameObject>>& rings, int index) {
    return index >= 0 && index < static_cast<int>(rings.size()) ? rings[static_cast<size_t>(index)].Get()
                                                                : nullptr;
}

using Cue = Accessibility::Cue;

// The ring's mesh takes `material`, in the player's palette's colour for `cue` where it has one
// (glowing as the designed rings do, at six tenths of the colour).
void SetMaterial(engine::GameObject* ring, const MaterialSpec& material, Cue cue) {
    if (!ring || ring->GetTransform().ChildCount() == 0)
        return;
    // Worked on as a copy, so the palette's colours don't reach the collector's own ActiveMaterial
    // and DeactiveMaterial.
    MaterialSpec shown = material;
    if (const auto colour = Accessibility::Current().CueColour(cue)) {
        shown.color = *colour;
        shown.emission = *colour * 0.6f;
        // Set after the scaling, so alpha is full whatever the multiplication made of it.
        shown.emission.a = 1.0f;
    }
    if (auto* renderer =
            ring->GetTransform().GetChild(0).GetGameObject().GetComponent<engine::render::MeshRenderer>())
        renderer->SetSharedMaterial(shown.Get());
}

void SetMarker(engine::GameObject* ring, bool on) {
    if (!ring)
        return;
    if (auto* marker = ring->GetComponentInChildren<engine::ui::NavigationIndicator>(true)) {
        marker->SetEnabled(on);
        if (const auto colour = Accessibility::Current().CueColour(Cue::Marker); colour && on)
            marker->color = {colour->r, colour->g, colour->b, marker->color.a};
    }
}
} // namespace

void RingCollector::Bind(engine::TypeBuilder<RingCollector>& t) {
    t.Field("Rings", &RingCollector::Rings)
        .Field("ActiveMaterial", &RingCollector::ActiveMaterial)
        .Field("DeactiveMaterial", &RingCollector::DeactiveMaterial)
        .Field("DashEffect", &RingCollector::DashEffect)
        .Field("MainVolume", &RingCollector::MainVolume)
        .Field("OnComplete", &RingCollector::OnComplete)
        .Field("currentRing", &RingCollector::currentRing)
        .Field("nextRing", &RingCollector::nextRing)
        .Operation("StartTraining", &RingCollector::StartTraining)
        .Operation("ShowRings", &RingCollector::ShowRings)
        .Operation("ShowDashEffect", &RingCollector::ShowDashEffect)
        .Operation("Result", &RingCollector::Result);
}

void RingCollector::OnFirstFrame() {
    _Instance.Replace(this);
    UI = RingHud::Instance();
}

std::string RingCollector::CounterText() const {
    return std::to_string(collect) + "/" + std::to_string(Rings.size());
}

void RingCollector::ReportRings() const {
    ActivityManager::ReportAchieved(std::to_string(collect) + " of " + std::to_string(Rings.size()) +
                                    " rings");
}

// Starts from the indices the collector holds, and reports at once, so there is a result such as
// "0 of 8 rings" before the first ring is flown through.
void RingCollector::StartTraining() {
    if (!UI)
        UI = RingHud::Instance();
    RingHud* counter = UI.Get();
    if (counter)
        counter->ShowRingCounter(CounterText());
    ReportRings();
    // The markers fade with the HUD, so a result panel or another focus hides them too.
    engine::ui::CanvasGroup* hud = counter ? counter->RingMarkerGroup() : nullptr;
    for (const auto& ring : Rings)
        if (engine::GameObject* go = ring.Get()) {
            // Every ring is hidden before the two are shown below; the other way round, this loop
            // would hide them again.
            go->SetActive(false);
            SetMarker(go, false);
            if (auto* marker = go->GetComponentInChildren<engine::ui::NavigationIndicator>(true);
                marker && hud && !marker->group)
                marker->group = hud;
        }
    if (engine::GameObject* current = RingAt(Rings, currentRing)) {
        current->SetActive(true);
        // The first ring keeps the look it was made with, unless the palette recolours it.
        if (Accessibility::Current().CueColour(Cue::CurrentRing))
            SetMaterial(current, ActiveMaterial, Cue::CurrentRing);
    }
    if (engine::GameObject* next = RingAt(Rings, nextRing)) {
        next->SetActive(true);
        SetMaterial(next, DeactiveMaterial, Cue::OtherRing);
    }
    SetMarker(RingAt(Rings, currentRing), true);
}

// Takes no ring as argument: whichever ring was touched, the count and both indices move on by
// one.
void RingCollector::ShowRings() {
    // A ring passed over earlier and flown through after the last count changes nothing.
    if (collect >= static_cast<int>(Rings.size()))
        return;
    ++collect;
    if (RingHud* counter = UI.Get())
        counter->SetRingCounter(CounterText());
    ActivityManager::ReportAchieved(std::to_string(collect) + " of " + std::to_string(Rings.size()) +
                                    " rings");
    // Fetched before the indices move, since the sound and the change of look below belong to the
    // ring just passed. The pitch is 2^((collect - 1) / 12): 1.0 for the first ring, about 1.06
    // for the second and 2.0 for the thirteenth.
    engine::GameObject* passed = RingAt(Rings, currentRing);
    // A semitone higher with each ring: the course is heard climbing to its end.
    SoundCues::Play("ring", passed, 1.0f, std::exp2(static_cast<float>(collect - 1) / 12.0f));
    SetMaterial(passed, DeactiveMaterial, Cue::OtherRing);
    SetMarker(passed, false);
    ++currentRing;
    ++nextRing;
    // Comes before the next rings are shown, so OnComplete listeners run when the indices have
    // already moved on.
    Result();
    if (engine::GameObject* current = RingAt(Rings, currentRing)) {
        current->SetActive(true);
        SetMaterial(current, ActiveMaterial, Cue::CurrentRing);
        SetMarker(current, true);
    }
    if (nextRing <= static_cast<int>(Rings.size()) - 1)
        if (engine::GameObject* next = RingAt(Rings, nextRing)) {
            next->SetActive(true);
            SetMaterial(next, DeactiveMaterial, Cue::OtherRing);
        }
}

void RingCollector::Result() {
    if (collect >= static_cast<int>(Rings.size()))
        OnComplete.Invoke();
}

void RingCollector::ShowDashEffect() {
    engine::StartSequence(this, Dash());
}

// Swaps MainVolume for DashEffect for one second. The setting is read once at the start, so a dash
// that has begun puts both back even if the overlay is switched off meanwhile.
engine::Sequence RingCollector::Dash() {
    SoundCues::Play("dash");
    // With the speed overlay off the dash changes nothing on screen.
    if (!Accessibility::Current().dashOverlay)
        co_return;
    if (DashEffect)
        DashEffect->SetActive(true);
    if (MainVolume)
        MainVolume->SetActive(false);
    co_await engine::Seconds{1.0f};
    // Both are tested again, as either may have gone during the wait.
    if (DashEffect)
        DashEffect->SetActive(false);
    if (MainVolume)
        MainVolume->SetActive(true);
}

void PickRing::Bind(engine::TypeBuilder<PickRing>& t) {
    t.Field("CollectParticle", &PickRing::CollectParticle);
}

void PickRing::OnFirstFrame() {
    ringCollector = RingCollector::Instance();
}

void PickRing::OnTriggerEnter(engine::Collider& other) {
    TriggerEvents::OnTriggerEnter(other);
    // RingPicked can set off OnComplete listeners, and one of them may destroy this behaviour, so
    // the loop checks for that before each tag.
    const engine::Ref<PickRing> alive(this);
    for (const std::string& tag : TriggerTags) {
        if (!alive)
            return;
        if (CheckTags(other, tag))
            RingPicked(other.GetGameObject().GetComponent<engine::anim::Animator>());
    }
}

void PickRing::RingPicked(engine::anim::Animator* animator) {
    if (animator)
        animator->CrossFadeInFixedTime("Glide", 0.1f);
    if (CollectParticle)
        CollectParticle->Play();
    if (!ringCollector)
        ringCollector = RingCollector::Instance();
    if (RingCollector* collector = ringCollector.Get()) {
        collector->ShowRings();
        collector->ShowDashEffect();
    }
    // ShowRings only recolours the passed ring and turns its marker off; hiding is done here. The
    // dash sequence was started on the collector, so it doesn't belong to the ring being hidden.
    GetGameObject().SetActive(false);
}

} // namespace game
