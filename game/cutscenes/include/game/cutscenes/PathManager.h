#pragma once

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Curves.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Sequence.h"
#include "engine/ui/NavigationIndicator.h"
#include "game/core/Singletons.h"

#include <string>
#include <vector>

namespace game {

/// Marks a guide path's destination; the first one found in the scene is used.
class PathTarget : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<PathTarget>&) {}
};

/// Marks the follow object of a guide path.
class PathFollow : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<PathFollow>&) {}
};

/// Holds a list of points; no behaviour of its own.
class Curve : public engine::Behaviour {
public:
    std::vector<engine::math::Vector3> points;
    static void Bind(engine::TypeBuilder<Curve>& t) { t.Field("points", &Curve::points); }
};

/// Shows the way to the current objective: a ribbon along the navigation-mesh route from the
/// player to a target, lifted `pathOffset` above the ground, held at `pathAlpha` for `pathTime`
/// seconds and then faded out; optionally a follow object runs along the route ahead.
class PathManager : public engine::Behaviour {
public:
    static PathManager* Instance() { return _instance.Get(); }

    engine::Ref<engine::Transform> m_PlayerNode;
    engine::Ref<engine::Transform> m_TargetNode;
    float pathOffset = 0.0f; ///< units added to every corner's height
    float pathWidth = 0.0f;  ///< units, at both ends
    float pathTime = 2.0f;   ///< seconds at pathAlpha before the fade
    float pathAlpha = 0.5f;
    float followSpeed = 5.0f; ///< units per second
    engine::render::Gradient GradientColor;
    /// The ribbon's material; its "_Alpha" fades. Scene files give its colour.
    engine::render::MaterialPtr pathMaterial;
    engine::render::LineTextureMode textreMode = engine::render::LineTextureMode::Stretch;
    bool hasFollowTrail = false;
    engine::Ref<engine::GameObject> followObject;
    std::vector<engine::math::Vector3> corners; ///< the route's corners, lifted by pathOffset
    engine::nav::NavPath path;
    engine::Ref<engine::render::LineRenderer> pathLine;
    bool canFindPath = true;
    engine::Ref<engine::render::ParticleSystem> pathTrail;
    std::vector<engine::Ref<PathTarget>> pathtargets;

    /// Builds a path from the object tagged "Player" to the first PathTarget, with the follow
    /// object when set; ignored until the last path has faded.
    void FindPath();
    /// Builds a path from m_PlayerNode to m_TargetNode.
    void AssignPath();
    void AssignPath(engine::Transform* source, engine::Transform* destination);
    /// Creates the ribbon object "PathLine".
    void InitPath();
    /// Destroys the ribbon object at once.
    void DeletePath();
    /// Routes the current ribbon again from the player of the last FindPath to its target, with
    /// no new fade (as the follow object's run does each frame). Nothing without a ribbon.
    void RouteFromPlayer();

    static void Bind(engine::TypeBuilder<PathManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override { InitPath(); }

private:
    /// A new ribbon object along the route from `source` to `destination`.
    void CalculateRoute(engine::Transform& source, engine::Transform& destination);
    /// Routes the current ribbon (when there is one) from `source` to `destination`.
    void RouteRibbon(engine::Transform& source, engine::Transform& destination);
    void ApplyAlpha(float alpha);
    engine::Sequence Fade();
    engine::Sequence Follow();

    static inline LookedUpInstance<PathManager> _instance;
};

/// Keeps the way to the objective in view until the player gets there. While enabled it asks the
/// scene's PathManager for a new path as soon as the last one has faded (so a request swallowed
/// by an earlier path's hold is made good and the ribbon never stays gone), routes the ribbon
/// again from the player when they stray `strayDistance` from its start, keeps `marker` (a HUD
/// marker on the objective) on with the distance left as its label, and shows `arrivalArea`.
/// Within `arriveRadius` of the objective it rests: no new path, marker and area hidden, until
/// the player walks off again. Being enabled turns the camera down the route; disabling it
/// (scene-wired when the objective is met) hides everything it showed.
class GuideKeeper : public engine::Behaviour {
public:
    float strayDistance = 5.0f; ///< units from the ribbon's start before it is routed again
    float arriveRadius = 8.0f;  ///< units, across the ground, from the objective
    bool turnCamera = true;
    engine::Ref<engine::ui::NavigationIndicator> marker;
    engine::Ref<engine::GameObject> arrivalArea;

    /// True when the player stands within `arriveRadius` of the objective.
    bool Arrived() const;
    /// The marker's label for `metres` left: "125 m".
    static std::string DistanceLabel(float metres);

    static void Bind(engine::TypeBuilder<GuideKeeper>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    engine::Transform* Player() const;
    engine::Transform* Objective() const;
    void Keep();
    void Show(bool shown);
};

} // namespace game
