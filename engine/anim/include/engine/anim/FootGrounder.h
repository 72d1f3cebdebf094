#pragma once

#include "engine/anim/IkSolver.h"
#include "engine/reflect/TypeBuilder.h"

#include <functional>
#include <optional>
#include <vector>

namespace engine::anim {

/// One leg of a FootGrounder.
struct GrounderLeg {
    static void Bind(FieldsBuilder<GrounderLeg>& t);

    Ref<Transform> upper; ///< thigh
    Ref<Transform> lower; ///< shin
    Ref<Transform> foot;
};

/// Puts the feet on the ground: each foot moves up or down (by at most `maxStep`) to the ground
/// height found under it, the pelvis drops so the lowest foot can reach, and the legs bend to
/// match. Feet keep their animated rotation.
class FootGrounder : public IkSolver {
public:
    /// Ground height (world y) under a world point, or nothing when there is no ground there.
    using GroundProbe = std::function<std::optional<float>(Vector3)>;

    static void Bind(TypeBuilder<FootGrounder>& t);

    float weight = 1.0f; ///< 0 leaves the legs alone, 1 grounds fully
    Ref<Transform> pelvis;
    std::vector<GrounderLeg> legs;
    float footHeight = 0.0f; ///< height of the foot bone above the sole, world units
    float maxStep = 0.5f;    ///< furthest a foot is moved, world units

    /// This grounder's probe; when empty the default probe is used; with neither it does nothing.
    GroundProbe groundHeight;
    /// The probe of every grounder that has none of its own (physics sets it to a raycast).
    static void SetDefaultGroundProbe(GroundProbe probe);

    int SolveOrder() const override { return 0; }

protected:
    void CollectBones(std::vector<Transform*>& out) const override;
    void OnSolve() override;

private:
    struct LegPlan {
        const GrounderLeg* leg;
        Vector3 foot;
        float offset;
    };
    std::vector<LegPlan> m_plans; ///< scratch of OnSolve, kept for its storage
};

} // namespace engine::anim
