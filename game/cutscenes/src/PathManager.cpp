/*
 * Draws the way from the player to a target as a ribbon and keeps it current. FindPath picks the
 * two ends, CalculateRoute makes a new ribbon object and RouteRibbon fills it from the navigation
 * mesh; Fade and, when wanted, Follow then run as sequences over later frames. They share
 * `corners`, the material's "_Alpha" and `canFindPath`, which Fade sets again at its end to let
 * the next FindPath through. GuideKeeper polls that flag each frame, asks for a new path or
 * reroutes the present ribbon, and shows or hides the marker and area.
 */
#include "game/cutscenes/PathManager.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "game/camera/CameraManager.h"
#include "game/core/Accessibility.h"
#include "game/core/Layers.h"

#include <cmath>

namespace game {

namespace {
constexpr float k_FadeStep = 0.05f;   ///< seconds between fade steps, and alpha taken off per step
constexpr float k_ReachCorner = 1.0f; ///< units: the follow object has reached a corner
constexpr float k_LookAhead = 6.0f;   ///< units: the camera turns toward the first corner this far off

// Distance over the ground with height ignored: (0, 10, 0) and (3, 0, 4) are 5 apart.
float Across(const engine::math::Vector3& a, const engine::math::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
} // namespace

void PathManager::Bind(engine::TypeBuilder<PathManager>& t) {
    t.Field("m_PlayerNode", &PathManager::m_PlayerNode)
        .Field("m_TargetNode", &PathManager::m_TargetNode)
        .Field("pathOffset", &PathManager::pathOffset)
        .Field("pathWidth", &PathManager::pathWidth)
        .Field("pathTime", &PathManager::pathTime)
        .Field("pathAlpha", &PathManager::pathAlpha)
        .Field("followSpeed", &PathManager::followSpeed)
        .Field("GradientColor", &PathManager::GradientColor)
        .Property<engine::math::Color>("pathMaterial",
                                       [](PathManager& m, const engine::math::Color& c) {
                                           // The bound value is a colour, not a material: this
                                           // manager builds a material of its own from it, so
                                           // fading "_Alpha" changes no other object's material.
                                           // Without the property pathMaterial stays null, which
                                           // the code below allows for.
                                           m.pathMaterial = std::make_shared<engine::render::Material>();
                                           m.pathMaterial->color = c;
                                           m.pathMaterial->transparent = true;
                                           m.pathMaterial->name = "PathLine";
                                       })
        .Field("textreMode", &PathManager::textreMode)
        .Field("hasFollowTrail", &PathManager::hasFollowTrail)
        .Field("followObject", &PathManager::followObject)
        .Operation("FindPath", &PathManager::FindPath)
        .Operation("AssignPath", static_cast<void (PathManager::*)()>(&PathManager::AssignPath))
        .Operation("InitPath", &PathManager::InitPath)
        .Operation("DeletePath", &PathManager::DeletePath);
}

void PathManager::OnCreated() {
    _instance.Record(this);
}

// Overwrites pathLine without destroying what it referred to, so an existing ribbon must go
// through DeletePath first, as in CalculateRoute. pathTrail is looked up again here too and is
// null when no followObject is set.
void PathManager::InitPath() {
    engine::GameObject& line = GetGameObject().GetWorld().CreateGameObject("PathLine");
    // Lies flat, facing up.
    line.GetTransform().SetEulerAngles(engine::math::Vector3(90.0f, 0.0f, 0.0f));
    auto* renderer = line.AddComponent<engine::render::LineRenderer>();
    renderer->textureMode = textreMode;
    // The ribbon takes its facing from the object's Z axis, which the 90 degree turn above makes
    // vertical; the two settings have to change together.
    renderer->alignment = engine::render::LineAlignment::TransformZ;
    if (pathMaterial)
        renderer->materialColor = engine::math::Color(pathMaterial->color.r, pathMaterial->color.g,
                                                      pathMaterial->color.b, pathMaterial->EffectiveAlpha());
    pathLine = renderer;
    pathTrail =
        followObject ? followObject->GetComponentInChildren<engine::render::ParticleSystem>(true) : nullptr;
}

void PathManager::DeletePath() {
    if (engine::render::LineRenderer* line = pathLine.Get())
        engine::DestroyImmediate(line->GetGameObject());
    pathLine.Reset();
}

void PathManager::CalculateRoute(engine::Transform& source, engine::Transform& destination) {
    DeletePath();
    InitPath();
    RouteRibbon(source, destination);
}

// Without a mesh, or when the route is invalid or empty, `corners` keeps the last good route and
// the ribbon is drawn from that.
void PathManager::RouteRibbon(engine::Transform& source, engine::Transform& destination) {
    if (const engine::nav::NavMesh* mesh = engine::nav::NavMesh::Current()) {
        mesh->CalculatePath(source.Position(), destination.Position(), engine::nav::k_AllAreas, path);
        if (path.status != engine::nav::PathStatus::Invalid && !path.corners.empty()) {
            corners.assign(path.corners.begin(), path.corners.end());
            // The corners were just copied afresh from `path`, so the offset is added once per
            // routing and does not build up when this runs every frame.
            for (auto& corner : corners)
                corner.y += pathOffset;
        }
    }
    if (engine::render::LineRenderer* line = pathLine.Get()) {
        line->startWidth = pathWidth;
        line->endWidth = pathWidth;
        line->SetPositions(corners);
    }
}

// Unlike FindPath this does not look at canFindPath: given both ends, it replaces the ribbon and
// starts a fade at once.
void PathManager::AssignPath(engine::Transform* source, engine::Transform* destination) {
    if (!source || !destination)
        return;
    CalculateRoute(*source, *destination);
    engine::StartSequence(this, Fade());
}

void PathManager::AssignPath() {
    AssignPath(m_PlayerNode.Get(), m_TargetNode.Get());
    canFindPath = false;
    if (pathTrail)
        pathTrail->Play();
}

// Both error returns leave canFindPath true, so a later call can succeed once a player and a
// target exist.
void PathManager::FindPath() {
    if (!canFindPath)
        return;
    engine::GameObject* player = GetGameObject().GetWorld().FindWithTag(layers::k_PlayerTag);
    if (!player) {
        engine::io::LogError("No Player TAG Found");
        return;
    }
    pathtargets.clear();
    for (PathTarget* target : engine::FindObjectsOfType<PathTarget>())
        pathtargets.emplace_back(target);
    if (pathtargets.empty()) {
        engine::io::LogError("No Path Found");
        return;
    }
    // Kept for later: Follow and RouteFromPlayer read the player from here, and the target from
    // the front of pathtargets.
    m_PlayerNode = &player->GetTransform();
    AssignPath(m_PlayerNode.Get(), &pathtargets.front()->GetTransform());
    // Has to come after AssignPath, because Follow starts from the corners that call has just
    // routed.
    if (hasFollowTrail && followObject)
        engine::StartSequence(this, Follow());
    canFindPath = false;
    if (pathTrail)
        pathTrail->Play();
}

void PathManager::RouteFromPlayer() {
    engine::Transform* player = m_PlayerNode.Get();
    if (!player || !pathLine || pathtargets.empty() || !pathtargets.front())
        return;
    RouteRibbon(*player, pathtargets.front()->GetTransform());
}

// The alpha is stored in the material rather than the ribbon, so it outlives a replaced ribbon and
// Follow can read it back.
void PathManager::ApplyAlpha(float alpha) {
    if (!pathMaterial)
        return;
    pathMaterial->SetFloat("_Alpha", alpha);
    // The ribbon shows the material's colour at its current transparency.
    if (engine::render::LineRenderer* line = pathLine.Get())
        line->materialColor = engine::math::Color(pathMaterial->color.r, pathMaterial->color.g,
                                                  pathMaterial->color.b, pathMaterial->EffectiveAlpha());
}

engine::Sequence PathManager::Fade() {
    ApplyAlpha(pathAlpha);
    co_await engine::Seconds(pathTime);
    // The bound lies one step below zero so that the pass with `a` near 0 still runs. From 0.5 the
    // applied values are 0.5, 0.45 and so on down to about 0, taking a little over half a second;
    // stopping at 0 could leave the ribbon faintly visible.
    for (float a = pathAlpha; a > -k_FadeStep;) {
        co_await engine::Seconds(k_FadeStep);
        ApplyAlpha(a);
        a -= k_FadeStep;
    }
    // The faded ribbon object is still there; the next CalculateRoute deletes it.
    canFindPath = true;
}

engine::Sequence PathManager::Follow() {
    // A route of one corner (the player already at the target) has nowhere to run to.
    if (corners.size() < 2) {
        if (pathTrail)
            pathTrail->Stop();
        co_return;
    }
    // `k` is the corner being run to. It wraps to 0 after the last one, which ends the loop: with
    // 3 corners it goes 1, 2, 0.
    size_t k = 1;
    engine::GameObject* follower = followObject.Get();
    follower->GetTransform().SetPosition(corners.front());
    follower->SetActive(true);
    while (k != 0) {
        // Fetched again after every wait, since the object may have gone in the meantime.
        follower = followObject.Get();
        if (!follower || corners.empty())
            co_return;
        // The rerouting below can leave fewer corners than `k` counts on: with k at 4 and 3
        // corners left, the target is corner 2, the last.
        const size_t target = std::min(k, corners.size() - 1);
        engine::Transform& t = follower->GetTransform();
        // Scaled by frame time, so speed does not depend on frame rate: 5 units per second over
        // 0.02 s is 0.1 units.
        const float step = followSpeed * engine::Clock::Current().DeltaTime();
        t.SetPosition(engine::math::MoveTowards(t.Position(), corners[target], step));
        if (glm::distance(t.Position(), corners[target]) < k_ReachCorner)
            k = (k + 1) % corners.size();
        // The ribbon follows the player: routed from where they stand now, without a new fade;
        // the same ribbon object while it lasts.
        if (engine::Transform* player = m_PlayerNode.Get();
            player && !pathtargets.empty() && pathtargets.front()) {
            if (pathLine)
                RouteRibbon(*player, pathtargets.front()->GetTransform());
            else
                CalculateRoute(*player, pathtargets.front()->GetTransform());
            if (engine::render::LineRenderer* line = pathLine.Get())
                line->colorGradient = GradientColor;
            // Writes the current alpha back unchanged, which gives a ribbon made just above the
            // right colour without disturbing the fade running alongside.
            ApplyAlpha(pathMaterial ? pathMaterial->GetFloat("_Alpha") : 1.0f);
        }
        co_await engine::NextFrame();
    }
    if (pathTrail)
        pathTrail->Stop();
}

// --- GuideKeeper ----------------------------------------------------------------------------

void GuideKeeper::Bind(engine::TypeBuilder<GuideKeeper>& t) {
    t.Field("strayDistance", &GuideKeeper::strayDistance)
        .Field("arriveRadius", &GuideKeeper::arriveRadius)
        .Field("turnCamera", &GuideKeeper::turnCamera)
        .Field("marker", &GuideKeeper::marker)
        .Field("arrivalArea", &GuideKeeper::arrivalArea);
}

engine::Transform* GuideKeeper::Player() const {
    engine::GameObject* player = GetGameObject().GetWorld().FindWithTag(layers::k_PlayerTag);
    return player ? &player->GetTransform() : nullptr;
}

// Prefers the target FindPath chose, so that marker, arrival test and ribbon agree; before any
// path exists it takes the first one in the scene.
engine::Transform* GuideKeeper::Objective() const {
    PathManager* paths = PathManager::Instance();
    if (paths && !paths->pathtargets.empty() && paths->pathtargets.front())
        return &paths->pathtargets.front()->GetTransform();
    PathTarget* first = engine::FindObjectOfType<PathTarget>();
    return first ? &first->GetTransform() : nullptr;
}

// False when the player or the objective is missing, so Keep then carries on as if still under
// way.
bool GuideKeeper::Arrived() const {
    const engine::Transform* player = Player();
    const engine::Transform* objective = Objective();
    return player && objective && Across(player->Position(), objective->Position()) <= arriveRadius;
}

// Rounds to the nearest whole metre and holds negatives at zero: 124.6 gives "125 m", -3 gives "0
// m".
std::string GuideKeeper::DistanceLabel(float metres) {
    return std::to_string(static_cast<int>(std::lround(std::max(metres, 0.0f)))) + " m";
}

void GuideKeeper::OnEnabled() {
    // Comes first because it may build a path, and the camera turn below reads that path's
    // corners.
    Keep();
    if (!turnCamera)
        return;
    const engine::Transform* player = Player();
    PathManager* paths = PathManager::Instance();
    AS::CameraManager* camera = AS::CameraManager::Instance();
    if (!player || !camera)
        return;
    // Down the route: the first corner far enough off to give a direction, else the objective.
    const engine::math::Vector3 from = player->Position();
    // The first corners lie close to the player and give a poor direction: with corners 0, 4 and 9
    // units off, the one at 9 is used.
    if (paths)
        for (const engine::math::Vector3& corner : paths->corners)
            if (Across(corner, from) >= k_LookAhead) {
                camera->LookToward(corner);
                return;
            }
    if (const engine::Transform* objective = Objective())
        camera->LookToward(objective->Position());
}

void GuideKeeper::OnDisabled() {
    Show(false);
}

void GuideKeeper::OnFrame() {
    Keep();
}

void GuideKeeper::Keep() {
    if (Arrived()) {
        Show(false);
        return;
    }
    Show(true);
    PathManager* paths = PathManager::Instance();
    if (!paths)
        return;
    // A new path is only asked for once the last has faded. Until then a player more than
    // strayDistance from the first corner gets the same ribbon rerouted, which puts that corner
    // back near them and so restarts the test.
    if (paths->canFindPath) {
        paths->FindPath();
    } else if (const engine::Transform* player = Player();
               player && !paths->corners.empty() &&
               Across(player->Position(), paths->corners.front()) > strayDistance) {
        paths->RouteFromPlayer();
    }
    // The label gives the straight-line distance with height included, not the length of the
    // route, while Arrived ignores height.
    if (engine::ui::NavigationIndicator* shown = marker.Get())
        if (const engine::Transform* player = Player(); player && Objective())
            shown->label = DistanceLabel(glm::distance(player->Position(), Objective()->Position()));
}

void GuideKeeper::Show(bool shown) {
    if (engine::ui::NavigationIndicator* objective = marker.Get()) {
        objective->SetEnabled(shown);
        // Keep comes through here every frame, so a changed cue colour reaches a visible marker by
        // itself. The marker's own alpha is kept.
        if (const auto colour = Accessibility::Current().CueColour(Accessibility::Cue::Marker);
            colour && shown)
            objective->color = {colour->r, colour->g, colour->b, objective->color.a};
    }
    // Compared first so that SetActive is called only on a change, not on every frame.
    if (engine::GameObject* area = arrivalArea.Get(); area && area->ActiveSelf() != shown)
        area->SetActive(shown);
}

} // namespace game
