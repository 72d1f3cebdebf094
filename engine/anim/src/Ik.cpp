/*
 * Bends and turns bones after they have been posed, so that heads look at goals, hands reach
 * targets, fingers copy a pose and feet meet the ground. Each solver goes through IkSolver::Solve,
 * which collects its bones, has BoneMemory take back the previous result and record the pose, runs
 * OnSolve, and records what was written. CollectBones must therefore list every bone that OnSolve
 * may change. Arms and legs share SolveTwoBone, which works on world positions and leaves the end
 * bone's rotation to its callers.
 */
#include "Registry.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/FootGrounder.h"
#include "engine/anim/HandPoser.h"
#include "engine/anim/LookAtIK.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

namespace {
constexpr float k_MinLength = 1e-5f;

// One probe shared by all grounders that have none of their own. It is empty until
// SetDefaultGroundProbe is called, and OnSolve does nothing while both probes are empty.
FootGrounder::GroundProbe& DefaultProbe() {
    static FootGrounder::GroundProbe probe;
    return probe;
}

// Parents come before their children and siblings keep their order; the root itself is left out.
// HandPoser pairs two hierarchies by position in this list, so the order matters.
void CollectDepthFirst(const Transform& root, std::vector<Transform*>& out) {
    for (Transform* child : root.Children()) {
        out.push_back(child);
        CollectDepthFirst(*child, out);
    }
}
} // namespace

// --- Bone memory -------------------------------------------------------------------------------

namespace detail {

// Puts back the pose from before the last solve, but only where the bone still holds the solver's
// own values. Rotation and position are tested separately, so an animation that rewrites just the
// rotation keeps it while the solved position is still taken back.
void BoneMemory::Undo() {
    for (const Entry& e : m_entries) {
        Transform* t = e.bone.Get();
        if (!t || !e.written)
            continue;
        // Exact comparison on purpose: the values were read back from the bone after the solve,
        // so any other writer since then shows as a difference.
        if (t->LocalRotation() == e.writtenRotation)
            t->SetLocalRotation(e.baseRotation);
        if (t->LocalPosition() == e.writtenPosition)
            t->SetLocalPosition(e.basePosition);
    }
}

void BoneMemory::Begin(const std::vector<Transform*>& bones) {
    // Has to come before the base values are read. Otherwise a bone that nothing else rewrote
    // would start from its solved pose and the effect would pile up: a half-weight turn towards a
    // goal 40 degrees away gives 20 degrees, then 30, and so on.
    Undo();
    m_entries.clear();
    for (Transform* t : bones) {
        if (!t)
            continue;
        Entry e;
        e.bone = Ref<Transform>(t);
        e.basePosition = t->LocalPosition();
        e.baseRotation = t->LocalRotation();
        m_entries.push_back(e);
    }
}

// Reads the values back from the bones instead of keeping what the solver computed, because the
// conversion from world to local space can round and Undo compares exactly.
void BoneMemory::End() {
    for (Entry& e : m_entries)
        if (Transform* t = e.bone.Get()) {
            e.writtenPosition = t->LocalPosition();
            e.writtenRotation = t->LocalRotation();
            e.written = true;
        }
}

void BoneMemory::Restore() {
    Undo();
    m_entries.clear();
}

} // namespace detail

// --- Solver base -------------------------------------------------------------------------------

void IkSolver::Solve() {
    // With weight 0 most solvers collect no bones, yet Begin still runs and undoes the last solve,
    // so fading a solver out gives its bones back.
    m_bones.clear();
    CollectBones(m_bones);
    m_memory.Begin(m_bones);
    OnSolve();
    m_memory.End();
}

void IkSolver::OnEnabled() {
    detail::AddSolver(*this);
}

void IkSolver::OnDisabled() {
    detail::RemoveSolver(*this);
    // Returns the bones to their unsolved pose, since no further Solve is expected to do so while
    // the solver is disabled. Clearing the entries makes a second call harmless.
    m_memory.Restore();
}

void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vector3& target,
                  const Vector3* bendGoal) {
    // Assumes end hangs below lower and lower below upper, because each rotation is expected to
    // carry the bones beneath it. The bend goal is a world position, not a direction. Bones or a
    // target distance close to zero give no usable direction, so the pose is left alone.
    const Vector3 a = upper.Position();
    const Vector3 b = lower.Position();
    const Vector3 c = end.Position();
    const float l1 = math::Distance(a, b);
    const float l2 = math::Distance(b, c);
    const Vector3 toTarget = target - a;
    const float reach = math::Magnitude(toTarget);
    if (l1 < k_MinLength || l2 < k_MinLength || reach < k_MinLength)
        return;
    const Vector3 direction = toTarget / reach;
    // Out of reach the chain stretches straight along the line to the target; too close, it
    // folds as far as it can.
    const float lo = std::fabs(l1 - l2) + 1e-4f;
    // For two bones of length 1 the distance is kept between 0.0001 and 1.9999, so a target 3 away
    // gives d = 1.9999. The outer max keeps the range in order when the bones are shorter than the
    // margin.
    const float hi = std::max(lo, l1 + l2 - 1e-4f);
    const float d = math::Clamp(reach, lo, hi);

    // Picks the side the joint bends to: towards the goal if there is one, otherwise the way it
    // bends already. Only the part at right angles to the target line counts. If that vanishes,
    // cross products supply a perpendicular; the last one switches from up to right near vertical,
    // where a cross product with up would vanish too.
    Vector3 hint = bendGoal ? *bendGoal - a : b - a;
    Vector3 perpendicular = hint - math::Dot(hint, direction) * direction;
    if (math::Magnitude(perpendicular) < k_MinLength)
        perpendicular = glm::cross(direction, (c - b) - math::Dot(c - b, direction) * direction);
    if (math::Magnitude(perpendicular) < k_MinLength)
        perpendicular = glm::cross(direction, std::fabs(direction.y) < 0.99f ? math::k_Up : math::k_Right);
    perpendicular = math::Normalized(perpendicular);

    // Law of cosines for the angle at the upper joint. With both bones 1 long and d = 1, cosA is
    // 0.5, so the upper bone leans 60 degrees off the target line and the elbow sits 0.5 along it
    // and 0.866 to the side.
    const float cosA = math::Clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const Vector3 elbow = a + l1 * (cosA * direction + sinA * perpendicular);
    upper.SetRotation(math::Normalized(math::FromToRotation(b - a, elbow - a) * upper.Rotation()));

    // Read again because turning the upper bone has moved both joints. The goal uses the limited
    // distance d, not the raw target, so it is a point the lower bone can reach from the new
    // elbow.
    const Vector3 b2 = lower.Position();
    const Vector3 c2 = end.Position();
    const Vector3 endGoal = a + direction * d;
    lower.SetRotation(math::Normalized(math::FromToRotation(c2 - b2, endGoal - b2) * lower.Rotation()));
}

// --- Look-at -----------------------------------------------------------------------------------

void LookAtIK::Bind(TypeBuilder<LookAtIK>& t) {
    t.Field("target", &LookAtIK::target)
        .Field("targetPosition", &LookAtIK::targetPosition)
        .Field("weight", &LookAtIK::weight)
        .Field("bodyWeight", &LookAtIK::bodyWeight)
        .Field("headWeight", &LookAtIK::headWeight)
        .Field("clampWeight", &LookAtIK::clampWeight)
        .Field("head", &LookAtIK::head)
        .Field("spine", &LookAtIK::spine)
        .Field("axis", &LookAtIK::axis);
}

void LookAtIK::CollectBones(std::vector<Transform*>& out) const {
    if (weight <= 0.0f)
        return;
    for (const Ref<Transform>& s : spine)
        out.push_back(s.Get());
    out.push_back(head.Get());
}

void LookAtIK::OnSolve() {
    Transform* h = head.Get();
    const float w = math::Clamp01(weight);
    if (!h || w <= 0.0f || math::Magnitude(axis) < k_MinLength)
        return;
    const Vector3 goal = target ? target->Position() : targetPosition;
    const Vector3 localAxis = math::Normalized(axis);
    // Taken before any bone turns, so the clamp cone stays around the animated look and does not
    // drift along with the spine.
    const Vector3 animatedForward = h->Rotation() * localAxis;
    // Weight 0 allows the full 180 degrees, 0.5 allows 90, and 1 allows no turn at all.
    const float maxAngle = 180.0f * (1.0f - math::Clamp01(clampWeight));

    // Direction from the head to the goal, kept within the clamp cone around the animated look.
    auto aim = [&]() -> std::optional<Vector3> {
        const Vector3 to = goal - h->Position();
        if (math::Magnitude(to) < k_MinLength)
            return std::nullopt;
        Vector3 dir = math::Normalized(to);
        const float angle = math::Angle(math::k_Identity, math::FromToRotation(animatedForward, dir));
        // The strict comparison also guarantees a nonzero angle for the division below, even when
        // maxAngle is 0.
        if (clampWeight > 0.0f && angle > maxAngle)
            dir =
                math::Slerp(math::k_Identity, math::FromToRotation(animatedForward, dir), maxAngle / angle) *
                animatedForward;
        return dir;
    };
    auto turn = [&](Transform& bone, float amount) {
        const auto dir = aim();
        if (!dir || amount <= 0.0f)
            return;
        // The turn is measured at the head even when a spine bone is rotated, so a spine entry
        // only helps if the head hangs below it.
        const Quaternion full = math::FromToRotation(h->Rotation() * localAxis, *dir);
        bone.SetRotation(math::Normalized(math::Slerp(math::k_Identity, full, amount) * bone.Rotation()));
    };

    const auto live = static_cast<size_t>(std::count_if(
        spine.begin(), spine.end(), [](const Ref<Transform>& s) { return s.Get() != nullptr; }));
    // The spine takes w * bodyWeight of the whole turn, split evenly; the head then brings the
    // total up to w * headWeight. Each step aims afresh, so its fraction is of what is left.
    const float bodyShare = math::Clamp01(bodyWeight) * w;
    const float n = static_cast<float>(live);
    size_t i = 0;
    // With two spine bones and a body share of 0.5, the first step takes 0.5 / 2 = 0.25 of the
    // whole, and the second 0.5 / 1.5, a third of the remaining 0.75, again 0.25. The divisor
    // never drops below 1, as the share is at most 1.
    for (const Ref<Transform>& s : spine)
        if (Transform* t = s.Get())
            turn(*t, bodyShare / (n - static_cast<float>(i++) * bodyShare));
    const float left = live == 0 ? 1.0f : 1.0f - bodyShare;
    // If the spine has already turned further than the head weight asks for, this is not positive
    // and the head is not turned back. Without live spine bones nothing has been used up, so
    // nothing is subtracted.
    const float headShare = math::Clamp01(headWeight) * w - (live == 0 ? 0.0f : bodyShare);
    if (left > k_MinLength && headShare > 0.0f)
        turn(*h, headShare / left);
}

// --- Hands -------------------------------------------------------------------------------------

void HandEffector::Bind(FieldsBuilder<HandEffector>& t) {
    t.Field("upper", &HandEffector::upper)
        .Field("lower", &HandEffector::lower)
        .Field("hand", &HandEffector::hand)
        .Field("target", &HandEffector::target)
        .Field("bendGoal", &HandEffector::bendGoal)
        .Field("positionWeight", &HandEffector::positionWeight)
        .Field("rotationWeight", &HandEffector::rotationWeight);
}

void BipedIK::Bind(TypeBuilder<BipedIK>& t) {
    t.Field("leftHand", &BipedIK::leftHand).Field("rightHand", &BipedIK::rightHand);
}

namespace {
// Shared by CollectBones and SolveHand so that the bones remembered are exactly those that may be
// changed.
bool Active(const HandEffector& e) {
    return e.upper && e.lower && e.hand && e.target && (e.positionWeight > 0.0f || e.rotationWeight > 0.0f);
}

void SolveHand(const HandEffector& e) {
    if (!Active(e))
        return;
    Transform& hand = *e.hand;
    // Must be read before SolveTwoBone. The rotation is written back even at rotation weight 0,
    // which cancels the turn the hand picked up from the arm.
    const Quaternion animatedRotation = hand.Rotation();
    const float pw = math::Clamp01(e.positionWeight);
    if (pw > 0.0f) {
        const Vector3 goal = math::Lerp(hand.Position(), e.target->Position(), pw);
        const Vector3 bend = e.bendGoal ? e.bendGoal->Position() : Vector3(0.0f);
        SolveTwoBone(*e.upper, *e.lower, hand, goal, e.bendGoal ? &bend : nullptr);
    }
    // The arm turning carries the hand with it; the rotation weight blends from the animated
    // rotation, not from wherever the arm left the hand.
    const float rw = math::Clamp01(e.rotationWeight);
    hand.SetRotation(math::Slerp(animatedRotation, e.target->Rotation(), rw));
}
} // namespace

void BipedIK::CollectBones(std::vector<Transform*>& out) const {
    for (const HandEffector* e : {&leftHand, &rightHand})
        if (Active(*e)) {
            out.push_back(e->upper.Get());
            out.push_back(e->lower.Get());
            out.push_back(e->hand.Get());
        }
}

void BipedIK::OnSolve() {
    SolveHand(leftHand);
    SolveHand(rightHand);
}

// --- Fingers -----------------------------------------------------------------------------------

void HandPoser::Bind(TypeBuilder<HandPoser>& t) {
    t.Field("poseRoot", &HandPoser::poseRoot)
        .Field("weight", &HandPoser::weight)
        .Field("localRotationWeight", &HandPoser::localRotationWeight)
        .Field("localPositionWeight", &HandPoser::localPositionWeight);
}

void HandPoser::CollectBones(std::vector<Transform*>& out) const {
    if (poseRoot && weight > 0.0f)
        CollectDepthFirst(GetTransform(), out);
}

void HandPoser::OnSolve() {
    Transform* root = poseRoot.Get();
    if (!root || weight <= 0.0f)
        return;
    // Bones are paired by index alone and names are not compared, so both hierarchies need the
    // same layout: one extra child in either shifts every pair after it. Surplus bones on the
    // longer side are left as they are.
    std::vector<Transform*> fingers;
    std::vector<Transform*> pose;
    CollectDepthFirst(GetTransform(), fingers);
    CollectDepthFirst(*root, pose);
    const float w = math::Clamp01(weight);
    // Weights multiply, so an overall weight of 0.5 with a rotation weight of 0.5 moves each
    // finger a quarter of the way to the pose.
    const float rw = w * math::Clamp01(localRotationWeight);
    const float pw = w * math::Clamp01(localPositionWeight);
    for (size_t i = 0; i < std::min(fingers.size(), pose.size()); ++i) {
        if (rw > 0.0f)
            fingers[i]->SetLocalRotation(
                math::Slerp(fingers[i]->LocalRotation(), pose[i]->LocalRotation(), rw));
        if (pw > 0.0f)
            fingers[i]->SetLocalPosition(
                math::Lerp(fingers[i]->LocalPosition(), pose[i]->LocalPosition(), pw));
    }
}

// --- Feet --------------------------------------------------------------------------------------

void GrounderLeg::Bind(FieldsBuilder<GrounderLeg>& t) {
    t.Field("upper", &GrounderLeg::upper)
        .Field("lower", &GrounderLeg::lower)
        .Field("foot", &GrounderLeg::foot);
}

void FootGrounder::Bind(TypeBuilder<FootGrounder>& t) {
    t.Field("weight", &FootGrounder::weight)
        .Field("pelvis", &FootGrounder::pelvis)
        .Field("legs", &FootGrounder::legs)
        .Field("footHeight", &FootGrounder::footHeight)
        .Field("maxStep", &FootGrounder::maxStep);
}

void FootGrounder::SetDefaultGroundProbe(GroundProbe probe) {
    DefaultProbe() = std::move(probe);
}

void FootGrounder::CollectBones(std::vector<Transform*>& out) const {
    if (weight <= 0.0f)
        return;
    out.push_back(pelvis.Get());
    for (const GrounderLeg& leg : legs) {
        out.push_back(leg.upper.Get());
        out.push_back(leg.lower.Get());
        out.push_back(leg.foot.Get());
    }
}

void FootGrounder::OnSolve() {
    const GroundProbe& probe = groundHeight ? groundHeight : DefaultProbe();
    const float w = math::Clamp01(weight);
    if (!probe || w <= 0.0f)
        return;
    std::vector<LegPlan>& plans = m_plans;
    plans.clear();
    float lowest = 0.0f;
    // Measures every foot before anything moves, because lowering the pelvis would shift the feet
    // and spoil the offsets. The plans point into legs and are only meaningful during this call.
    for (const GrounderLeg& leg : legs) {
        if (!leg.upper || !leg.lower || !leg.foot)
            continue;
        const Vector3 foot = leg.foot->Position();
        const std::optional<float> ground = probe(foot);
        // With ground at 0.2, a foot height of 0.1 and the foot at 0.1, the offset is 0.2, limited
        // by maxStep. Where the probe finds no ground the offset is 0 and the foot is held at its
        // animated position.
        const float offset = ground ? math::Clamp(*ground + footHeight - foot.y, -maxStep, maxStep) : 0.0f;
        plans.push_back(LegPlan{&leg, foot, offset});
        lowest = std::min(lowest, offset);
    }
    // The pelvis only goes down, by the largest drop any foot needs, so that this leg can reach:
    // offsets of -0.3 and 0.1 lower it by 0.3 at full weight. The other leg makes up the
    // difference by bending.
    if (Transform* p = pelvis.Get(); p && lowest < 0.0f)
        p->SetPosition(p->Position() + math::k_Up * (lowest * w));
    for (const LegPlan& plan : plans) {
        Transform& foot = *plan.leg->foot;
        // Moving the pelvis changed no rotation, so this is still the animated one. It is put back
        // after the solve because the turning leg carries the foot with it.
        const Quaternion rotation = foot.Rotation();
        SolveTwoBone(*plan.leg->upper, *plan.leg->lower, foot, plan.foot + math::k_Up * (plan.offset * w));
        foot.SetRotation(rotation);
    }
}

} // namespace engine::anim
