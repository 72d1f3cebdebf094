#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

template <class T> class EnabledList;

/// Shapes a MeshRenderer can generate from the fields of a scene file.
enum class MeshShape { None, Box, Sphere, Capsule, Cylinder, Cone, Torus, Plane };

/// Draws a mesh with a material at its object's transform.
///
/// From a scene file the mesh is described by `shape` and the size fields (which apply
/// depends on the shape), the material by `color`, `emission` and `transparent`. Renderers
/// with equal descriptions share one mesh and one material, so they draw in one batch. Code
/// may set any mesh or material instead; what code sets wins over the description.
class MeshRenderer : public Behaviour {
public:
    // --- Mesh description (scene files) -------------------------------------------------------
    MeshShape shape = MeshShape::None;
    Vector3 size{1.0f};      ///< Box: edge lengths; Plane: x and z extent
    float radius = 0.5f;     ///< Sphere, Capsule, Cylinder, Cone; Torus: ring radius
    float height = 2.0f;     ///< Capsule (total), Cylinder, Cone
    float tubeRadius = 0.2f; ///< Torus
    int segments = 16;       ///< around the axis
    int rings = 12;          ///< Sphere and Capsule: from bottom to top; Torus: around the tube
    bool flat = true;        ///< flat (faceted) or smooth normals

    // --- Material description (scene files) ---------------------------------------------------
    Color color = Color::k_White;
    Color emission = Color::k_Black;
    bool transparent = false;
    /// The name of the material this renderer draws with ("mat_torch_01"), which code looks
    /// materials up by; the renderer's own material (GetMaterial) carries it.
    std::string materialName;

    /// The mesh drawn: the one code set, else the one the description generates; null for
    /// shape None without a mesh.
    MeshPtr GetMesh() const;
    void SetMesh(MeshPtr mesh) { m_mesh = std::move(mesh); }

    /// A simpler stand-in drawn from `distance` metres on (null: nothing is drawn from there).
    struct Lod {
        float distance = 0.0f;
        MeshPtr mesh;
    };
    /// Levels of detail, nearest first: the camera's distance to the box of the full mesh
    /// (WorldBounds, 0 inside it) picks the last level whose distance it has reached, else the
    /// full mesh. Culling and the box always use the full mesh.
    void SetLods(std::vector<Lod> lods);
    /// The levels set by code; without them, a round shape generated from the description gets
    /// its own: half the segments and rings from k_CoarseShapeDistance times its world size
    /// (half the diagonal of WorldBounds) on, a quarter from k_FarShapeDistance times it.
    const std::vector<Lod>& Lods() const;
    /// The mesh drawn at `distance` metres: GetMesh() nearer than every level.
    MeshPtr MeshAt(float distance) const;

    /// The material shared with other renderers (code-set, else the one for the description).
    /// Changing it changes every renderer that shares it.
    MaterialPtr GetSharedMaterial() const;
    void SetSharedMaterial(MaterialPtr material);
    /// This renderer's own material: on first call a copy of the shared one is made and used
    /// from then on, so changes reach this renderer only.
    Material& GetMaterial();
    /// Whether GetMaterial has made this renderer's own copy.
    bool HasOwnMaterial() const { return m_ownMaterial; }

    /// Box around the mesh after the transform, in world space; empty box at the object's
    /// position when there is no mesh.
    Bounds WorldBounds() const;

    static void Bind(TypeBuilder<MeshRenderer>& t);

    /// Distances, in world sizes of the shape, from which generated round shapes draw simpler.
    static constexpr float k_CoarseShapeDistance = 40.0f;
    static constexpr float k_FarShapeDistance = 100.0f;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

public:
    ~MeshRenderer() override;

    /// Enabled renderers of every world, in no particular order (for the Renderer).
    static const std::vector<MeshRenderer*>& Enabled();

private:
    struct Description {
        MeshShape shape;
        Vector3 size;
        float radius, height, tubeRadius;
        int segments, rings;
        bool flat;
        friend bool operator==(const Description&, const Description&) = default;
    };
    Description Describe() const;

    MeshPtr m_mesh;
    std::vector<Lod> m_lods;
    mutable MeshPtr m_generated;
    mutable Description m_generatedFor{};
    /// Simpler versions of the generated mesh, and the levels drawing them at the world size
    /// they were placed for.
    mutable std::vector<MeshPtr> m_generatedSimpler;
    mutable std::vector<Lod> m_generatedLods;
    mutable float m_generatedLodsSize = -1.0f;
    MaterialPtr m_shared;
    bool m_ownMaterial = false;
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

/// One rigid part of a figure for SetFigureLods: a renderer on a bone with its simpler meshes.
struct FigurePart {
    MeshRenderer* renderer = nullptr;
    /// Simpler stand-ins for the renderer's mesh, one per FigureLevels::simpler distance, in the
    /// renderer's own space (missing ones: the last given, else the full mesh).
    std::vector<MeshPtr> simpler;
    /// Per FigureLevels::grouped distance, the index of the part that draws this one merged
    /// into its own mesh there; -1, its own index or a missing entry: this part leads a group.
    std::vector<int> groups;
    /// Whether the whole-figure level takes this part in; a part left out keeps its own levels
    /// (a wing that must go on flapping far away).
    bool inWhole = true;
};

/// Where a figure's levels start (metres from the camera to each part's box), nearest first.
struct FigureLevels {
    std::vector<float> simpler; ///< each part draws its simpler mesh i from simpler[i] on
    std::vector<float> grouped; ///< each group of level i draws as one mesh in its leader
    float whole = 0.0f;         ///< the whole figure draws as one mesh in one part (0: none)
};

/// Levels of detail for a figure of rigid parts (villagers, dragons) that share one material:
/// far away, fewer triangles and then fewer renderers. The merged meshes hold the parts as they
/// stand when this is called (the rest pose) and are built from each part's simplest mesh.
/// A part drawn by another renderer goes blank only the figure's size farther than the level
/// that merges it, so no part is ever missing while the parts stand at slightly different
/// distances from the camera. Parts whose material differs from the leader's stay on their own.
/// `wholePart` is the part that draws the whole figure (the one nearest its middle).
void SetFigureLods(const std::vector<FigurePart>& parts, size_t wholePart, const FigureLevels& levels);

/// Adds `full` and its levels of detail `levels` (moved by `toTarget` into the target's space) to
/// what `target` draws, so both draw in one call: at every distance from which either of them
/// changes level, the target draws its own mesh of that distance and the added one together.
void MergeInto(MeshRenderer& target, const Matrix4& toTarget, const MeshPtr& full,
               const std::vector<MeshRenderer::Lod>& levels);
/// One mesh with its levels of detail, moved by `toTarget` into a target's space.
struct MergedPart {
    Matrix4 toTarget;
    MeshPtr full;
    std::vector<MeshRenderer::Lod> levels;
};
/// The same for several parts at once, in order: what merging them one by one would give, with
/// the target's mesh built once instead of once per part.
void MergeInto(MeshRenderer& target, const std::vector<MergedPart>& parts);

/// The generated mesh for a description; equal descriptions give the same mesh object.
MeshPtr SharedMeshFor(MeshShape shape, const Vector3& size, float radius, float height, float tubeRadius,
                      int segments, int rings, Shading shading);
/// How many generated meshes SharedMeshFor keeps.
size_t SharedMeshCount();
/// Forgets the generated meshes no renderer holds (a later SharedMeshFor builds them again, the
/// same to the vertex); returns how many went.
size_t ReleaseUnheldSharedMeshes();

} // namespace engine::render
