#pragma once

#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <cstddef>

namespace game {

/// The single-instance rules of the game's managers. Each manager holds one of these as its
/// static `Instance` and calls Record when it is created.

/// Recorded when created, looked up on first use: the accessor finds the live one by type
/// when nothing is recorded or the recorded one is gone (after a scene change, the new scene's).
template <class T> class LookedUpInstance {
public:
    /// Records `self` unless a live instance is already recorded.
    void Record(T* self) {
        if (!m_ref)
            m_ref = self;
    }
    /// Records `self` in place of whatever is recorded.
    void Replace(T* self) { m_ref = self; }
    T* Get() {
        if (!m_ref && engine::World::CurrentOrNull())
            m_ref = engine::FindObjectOfType<T>();
        return m_ref.Get();
    }
    T* operator->() { return Get(); }

private:
    engine::Ref<T> m_ref;
};

/// A weak handle to a component seen through one of the interfaces it implements, for
/// interfaces that are not engine objects themselves (a HUD a mini-game writes to): the same
/// lifetime rules as Ref, empty once the component is destroyed.
template <class I> class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    InterfaceRef(I* target) : m_target(dynamic_cast<engine::Object*>(target)) {}

    /// The target, or null when it was never set or has been destroyed.
    I* Get() const { return dynamic_cast<I*>(m_target.Get()); }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return m_target.Get() != nullptr; }

private:
    engine::Ref<engine::Object> m_target;
};

/// LookedUpInstance for an interface: the implementer records itself when created; the accessor
/// finds a live implementer by type when nothing is recorded or the recorded one is gone.
template <class I> class LookedUpInterface {
public:
    /// Records `self` unless a live implementer is already recorded.
    void Record(I* self) {
        if (!m_ref)
            m_ref = self;
    }
    I* Get() {
        if (!m_ref && engine::World::CurrentOrNull())
            m_ref = engine::FindObjectOfType<I>();
        return m_ref.Get();
    }

private:
    InterfaceRef<I> m_ref;
};

/// Recorded when created only: the accessor returns what was recorded (empty if none, or once
/// it has been destroyed).
template <class T> class RecordedInstance {
public:
    void Record(T* self) {
        if (!m_ref)
            m_ref = self;
    }
    T* Get() const { return m_ref.Get(); }
    T* operator->() const { return Get(); }

private:
    engine::Ref<T> m_ref;
};

/// Last one wins: every new one replaces the recorded one.
template <class T> class LastInstance {
public:
    void Record(T* self) { m_ref = self; }
    T* Get() const { return m_ref.Get(); }

private:
    engine::Ref<T> m_ref;
};

/// First one survives scene changes; a later copy removes its whole object (at the end of the
/// frame, or at once for the types that say so) and Claim returns false for it.
template <class T> class SurvivingInstance {
public:
    enum class Removal { EndOfFrame, AtOnce };
    bool Claim(T* self, Removal removal) {
        if (m_ref && m_ref.Get() != self) {
            if (removal == Removal::AtOnce)
                engine::DestroyImmediate(self->GetGameObject());
            else
                engine::Destroy(self->GetGameObject());
            return false;
        }
        m_ref = self;
        engine::World::Current().SurviveLoads(self->GetGameObject());
        return true;
    }
    T* Recorded() const { return m_ref.Get(); }
    /// With the look-up on first use of the first variant.
    T* Get() {
        if (!m_ref && engine::World::CurrentOrNull())
            m_ref = engine::FindObjectOfType<T>();
        return m_ref.Get();
    }

private:
    engine::Ref<T> m_ref;
};

} // namespace game
