#pragma once

#include "engine/core/Ref.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/TargetGroup.h"
#include "engine/rig/VirtualCamera.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine::rig::detail {

/// The enabled cameras, brains and groups, in the order they were enabled. Entries whose
/// component has been destroyed read empty and are dropped on the next walk.
std::vector<Ref<VirtualCameraBase>>& Cameras();
std::vector<Ref<CameraBrain>>& Brains();
std::vector<Ref<TargetGroup>>& Groups();
/// Ever increasing; orders cameras of equal priority.
uint64_t NextQueueOrder();

template <class T> void Remove(std::vector<Ref<T>>& list, const T* item) {
    std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

/// Updates every active virtual camera of `world`, in the order they were enabled.
void UpdateAllCameras(const World& world, const Vector3& worldUp, float deltaTime);

/// Share of a remaining gap to close this step so that `dampTime` seconds close 99% of it,
/// whatever the frame rate. 1 (close it all) without damping or when the previous state is
/// not to be trusted.
float DampShare(float dampTime, float deltaTime, bool previousValid);

/// The frame of `mode` for a target turned `targetRotation`, with +Y along `worldUp`.
Quaternion BindingFrame(BindingMode mode, const Quaternion& targetRotation, const Vector3& worldUp);

/// Moves `tracked` towards `target` with per-axis damping measured in `frame`.
Vector3 TrackDamped(const Vector3& tracked, const Vector3& target, const Quaternion& frame,
                    const Vector3& damping, float deltaTime, bool previousValid);

/// The rotation of a camera at `position`, currently turned `current`, after one composer step
/// towards putting `aimPoint` at the composer's screen point.
Quaternion Compose(const Quaternion& current, const Vector3& position, const Vector3& aimPoint,
                   const Vector3& worldUp, const ComposerSettings& composer, const LensSettings& lens,
                   float deltaTime, bool previousValid);

/// The aim shared by plain and orbit cameras; leaves `state.rotation` as it is for DoNothing.
void Aim(CameraState& state, AimMode mode, const Transform& target, const ComposerSettings& composer,
         const Vector3& worldUp, float deltaTime, bool previousValid);

} // namespace engine::rig::detail
