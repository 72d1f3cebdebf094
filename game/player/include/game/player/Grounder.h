#pragma once

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AS {

class CharacterController;

/// The ground probe settings asset: a fan of downward rays in the character's frame and the
/// speeds at which a hit pulls the character onto the ground. Keeps no state between calls, so
/// one asset serves any number of characters.
///
/// As a resource it is `content/resources/NAME.json`:
///     {"asset": "Grounder", "fields": {"HandleRotation": false, "PositionSpeed": 15, ...}}
/// and a component field of type GrounderAsset names it ("m_Grounder": "Grounder") or writes the
/// fields in place ("m_Grounder": {"GroundCheckOffset": [[0, 0, 0]]}).
struct Grounder {
    bool HandleRotation = false; ///< a hit also tilts the character toward the average ground normal
    float PositionSpeed = 15.0f; ///< damping rate (per second) of the height correction
    float RotationSpeed = 3.0f;  ///< slerp factor per second of the tilt correction
    /// Probe points in the character's local frame (rotated with it, not scaled); one ray each.
    std::vector<engine::math::Vector3> GroundCheckOffset;
    bool Debuging = false; ///< editor aid only

    /// Whether the character stands on ground. Each probe casts from `m_GroundCheckDistance`
    /// above the pivot (plus its offset) straight down over m_GroundCheckDistance +
    /// m_GroundCheckDistanceOffset against `GroundMask`, ignoring triggers. On any hit the
    /// character's height moves toward the mean of its own height and every probe's height (hit
    /// point, or its own height for a miss), damped by PositionSpeed over this frame's time, and
    /// with HandleRotation it tilts toward the mean hit normal. No hit: false, nothing touched.
    /// `m_CharacterController` is not consulted.
    bool Grounded(engine::Transform& m_Transform, float m_GroundCheckDistance,
                  float m_GroundCheckDistanceOffset, uint32_t GroundMask,
                  const CharacterController* m_CharacterController) const;

    static void Bind(engine::FieldsBuilder<Grounder>& t);

    /// The asset of the resource `name`, shared with every other user of that name while any
    /// holds it. Null, with one error line, when the resource is missing or not a Grounder.
    static std::shared_ptr<const Grounder> Load(const std::string& name);
};

/// A reference to a Grounder asset (empty when none is assigned).
using GrounderAsset = std::shared_ptr<const Grounder>;

} // namespace AS

namespace engine {

/// A resource name, or an object with the asset's fields in place.
template <> struct FieldCodec<AS::GrounderAsset> {
    static bool Read(AS::GrounderAsset& out, const nlohmann::json& v, LoadContext& context,
                     std::string& error);
};

} // namespace engine
