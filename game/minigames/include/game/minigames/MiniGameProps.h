#pragma once

// The mini-games' props, built by code when their objects are created: low-poly, flat-shaded
// meshes in vertex colours, with the colliders, markers and effects each game expects.
// Where a prop goes: a static world prop that scene files place (torches, turntables, collider
// and mesh helpers) in game/island/WorldProps.h; a prop a mini-game builds in code in
// game/minigames/MiniGameProps.h; shapes and mesh baking both of them share in
// game/island/Props.h (building blocks, not props).

#include "engine/anim/Animator.h"
#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"

namespace game {

/// A glowing flight ring standing upright, its hole along the object's +Z: the mesh as first
/// child "Mesh" (the renderer the ring course swaps materials on), a trigger disc, a HUD marker
/// (off until the course marks it) and a collect burst beside it that its PickRing plays.
class GlowRing : public engine::Behaviour {
public:
    float radius = 4.0f;    ///< to the tube's centre, world units
    float thickness = 0.4f; ///< tube radius
    engine::math::Color color{1.0f, 0.78f, 0.22f, 1.0f};

    static void Bind(engine::TypeBuilder<GlowRing>& t);

protected:
    void OnCreated() override;
};

/// The fisherman's wooden bucket with fish heads showing over the rim.
class FishBucket : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<FishBucket>&) {}

protected:
    void OnCreated() override;
};

/// A fish's body, tail and eyes (the thrown fish's template).
class FishModel : public engine::Behaviour {
public:
    engine::math::Color color{0.55f, 0.68f, 0.78f, 1.0f};
    static void Bind(engine::TypeBuilder<FishModel>& t);

protected:
    void OnCreated() override;
};

/// A thrown fish that never reaches the catch volume is scored as a miss once it has fallen
/// `dropBelow` units under where it was thrown or `timeout` seconds have passed, so the game
/// goes on with the next throw.
class ThrownFish : public engine::Behaviour {
public:
    float dropBelow = 4.0f;
    float timeout = 4.0f;
    static void Bind(engine::TypeBuilder<ThrownFish>& t);

protected:
    void OnFrame() override;

private:
    bool m_thrown = false;
    float m_startY = 0.0f;
    float m_age = 0.0f;
};

/// A lever on a post. `Pull` (wired to the puller's pull-lever animation event) throws its
/// stick over; the stick swings back once `hold` seconds have passed.
class Lever : public engine::Behaviour {
public:
    float hold = 1.0f;
    void Pull() { m_sincePull = 0.0f; }
    /// How far the stick is over, 0 (up) to 1 (pulled).
    float Pulled() const { return m_pull; }
    static void Bind(engine::TypeBuilder<Lever>& t);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    engine::Ref<engine::Transform> m_stick;
    float m_pull = 0.0f;
    float m_sincePull = 1e9f;
};

/// Stands its object `offset` units over the ground below when created (markers on uneven
/// ground: the ends of an aim sweep at a target's height).
class GroundSnap : public engine::Behaviour {
public:
    float offset = 0.0f;
    static void Bind(engine::TypeBuilder<GroundSnap>& t);

protected:
    void OnCreated() override;
};

enum class PropStyle { Board, Barrel, Egg };

/// A round target board on two legs (Board) or a barrel (Barrel), drawn by a renderer on its
/// own object so the game can switch it off when it breaks; a trigger box around it.
class TargetProp : public engine::Behaviour {
public:
    PropStyle style = PropStyle::Board;
    float size = 1.0f; ///< board radius or barrel height, world units
    /// Stand on the ground below when created (a board on uneven ground).
    bool snapToGround = false;
    float stand = 0.0f; ///< height of a crate under a barrel (the barrel stands on it)
    static void Bind(engine::TypeBuilder<TargetProp>& t);

protected:
    void OnCreated() override;
};

/// The broken version of a prop: pieces with bodies that burst outward when it appears.
class BrokenPieces : public engine::Behaviour {
public:
    PropStyle style = PropStyle::Board;
    int count = 9;
    float size = 1.0f;
    float speed = 6.0f; ///< outward speed of the pieces, units per second
    static void Bind(engine::TypeBuilder<BrokenPieces>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
};

/// A nest of twigs and straw.
class Nest : public engine::Behaviour {
public:
    float radius = 1.4f;
    static void Bind(engine::TypeBuilder<Nest>& t);

protected:
    void OnCreated() override;
};

/// The dragon egg: a speckled shell that bursts into shards when its animator's "Hatch" turns
/// true. A solid collider makes it tappable.
class EggModel : public engine::Behaviour {
public:
    float height = 1.2f;
    static void Bind(engine::TypeBuilder<EggModel>& t);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    bool m_hatched = false;
};

void RegisterPropTypes();

} // namespace game
