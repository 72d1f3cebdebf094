#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

namespace AS {

/// What the game asks of a dragon model's animal controller: which of the model pack's dragon
/// types it drives, and the action (emotion) it is to play, -1 for none.
class IAnimalController {
public:
    static constexpr int k_NoAction = -1;
    /// The pack's dragon types, in the pack's order.
    static constexpr int k_FirstDragonType = 0;
    static constexpr int k_SecondDragonType = 1;

    virtual ~IAnimalController() = default;
    virtual int DragonType() const = 0;
    virtual int ActionID() const = 0;
    virtual void SetActionID(int id) = 0;
};

/// The animal controller on a dragon model: its type as designed and the action it is asked for.
class AnimalController : public engine::Behaviour, public IAnimalController {
public:
    int dragonType = k_FirstDragonType;
    int actionID = k_NoAction;

    int DragonType() const override { return dragonType; }
    int ActionID() const override { return actionID; }
    void SetActionID(int id) override { actionID = id; }

    static void Bind(engine::TypeBuilder<AnimalController>& t) {
        t.Field("dragonType", &AnimalController::dragonType).Field("actionID", &AnimalController::actionID);
    }
};

/// A zone in which animal-driven dragons play one action: a collider entering its trigger volume
/// whose object (or a parent of it) carries an animal controller gets `actionEmotions` as its
/// action id; leaving sets it back to none.
class DActionZone : public engine::Behaviour {
public:
    int actionEmotions = 0; ///< one entry of the pack's emotion list

    static void Bind(engine::TypeBuilder<DActionZone>& t) {
        t.Field("actionEmotions", &DActionZone::actionEmotions);
    }

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

} // namespace AS
