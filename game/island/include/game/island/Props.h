#pragma once

// Building blocks shared by the island's components and the mini-games' props: child objects,
// baked renderers, a few low-poly shapes the engine's primitives do not cover, and baking into
// spatial chunks.
// Where a prop goes: a static world prop that scene files place (torches, turntables, collider
// and mesh helpers) in game/island/WorldProps.h; a prop a mini-game builds in code in
// game/minigames/MiniGameProps.h; shapes and mesh baking both of them share in
// game/island/Props.h (building blocks, not props).

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine::render {
class MeshRenderer;
}

namespace game::island {

using engine::math::Color;
using engine::math::Matrix4;
using engine::math::Quaternion;
using engine::math::Vector2;
using engine::math::Vector3;
using engine::render::Mesh;
using engine::render::MeshBuilder;
using engine::render::MeshPtr;

/// A MeshRenderer drawing `mesh` with the shared opaque white material (the vertex colours carry
/// the colour), or with a blended one of `color` when `transparent`.
void AddRenderer(engine::GameObject& go, MeshPtr mesh, bool transparent = false,
                 const Color& color = Color::k_White);

/// Rotation about Y by `degrees` (+Z turns toward +X).
Quaternion Yaw(float degrees);
Matrix4 Place(const Vector3& position, float yawDegrees, const Vector3& scale = Vector3(1.0f));

/// A flat triangle of `color` whose front faces away from `inside`.
void AddOutward(MeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2, const Vector3& inside,
                const Color& color);

/// Gable roof: a prism of `width` (X) by `length` (Z) rising `height` to a ridge along Z, its
/// base at y = 0, centred on the origin. Eaves overhang is up to the caller's sizes.
std::shared_ptr<Mesh> GableRoof(float width, float length, float height, const Color& color);
/// Side surface of a cone (no base), apex at y = height, base of `radius` at y = 0.
std::shared_ptr<Mesh> ConeSides(float radius, float height, int segments, const Color& color);
/// Side surface of a cylinder (no caps) from y = 0 to y = height.
std::shared_ptr<Mesh> Tube(float radius, float height, int segments, const Color& color);
/// A faceted blob: a low sphere with its corners pushed in and out by values hashed from `seed`.
/// Fewer `segments` and `rings` make a simpler stand-in of about the same size and shape.
std::shared_ptr<Mesh> Boulder(uint32_t seed, const Color& color, int segments = 7, int rings = 5);
/// Eight flat faces around the origin, corners at 0.5 along each axis.
std::shared_ptr<Mesh> Octahedron(const Color& color);
/// Square pyramid over the unit square (x, z in -0.5..0.5), apex at y = 1; scale it to fit.
std::shared_ptr<Mesh> Pyramid(const Color& color);
/// A boat hull `width` by `length` (bow toward +Z), keel at y = 0, deck at y = `height`.
std::shared_ptr<Mesh> Hull(float width, float length, float height, const Color& hull, const Color& deck);
/// A triangle seen from both sides (sails, flags).
void AddTwoSided(MeshBuilder& b, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Color& color);
/// A box of `size` with its base at y = 0 and every vertex of `color`.
std::shared_ptr<Mesh> Block(const Vector3& size, const Color& color);

/// Bakes meshes into one builder per square cell of `cellSize` metres (by the position each
/// piece is placed at), so far-away chunks can be culled while the whole stays a few meshes.
/// With `lodDistances` each cell also bakes simpler levels of detail, drawn from those distances
/// (metres from the camera to the cell's box) on.
/// One non-empty cell of a ChunkBaker, built: its centre in the parent's space, its full-detail
/// mesh and its levels (distance, mesh; null where the level leaves the cell out). Meshes are
/// immutable, so one bake can be placed again on a later load of the same island.
struct BakedCell {
    Vector3 centre;
    MeshPtr full;
    size_t triangles = 0;
    std::vector<std::pair<float, MeshPtr>> levels;
};

class ChunkBaker {
public:
    explicit ChunkBaker(float cellSize, std::vector<float> lodDistances = {})
        : m_cellSize(cellSize), m_lodDistances(std::move(lodDistances)) {}
    /// `lods[i]` stands in for `mesh` at level i (null: the piece is left out there); missing
    /// entries leave it out too.
    void Append(const Mesh& mesh, const Matrix4& transform, const Color& tint = Color::k_White,
                std::initializer_list<const Mesh*> lods = {});
    /// One child "<prefix><n>" of `parent` per non-empty cell. Returns the triangles made at full
    /// detail. With `host`, a cell goes into the renderer `host` gives for the world position of
    /// its centre instead (engine::render::MergeInto), so that it costs no draw call of its own; cells it
    /// gives no renderer for still get their child. The cells' geometry moves into the meshes: a
    /// baker builds once.
    size_t Build(engine::Transform& parent, const std::string& prefix, int layer,
                 const std::function<engine::render::MeshRenderer*(const Vector3&)>& host = {}) {
        return Place(Bake(), parent, prefix, layer, host);
    }
    /// The cells as meshes, in cell order; the geometry moves out of the baker.
    std::vector<BakedCell> Bake();
    /// What Build does with cells already baked. Merging the same cells into renderers that hold
    /// the same meshes as before gives the same meshes as before, so such a merge is made once
    /// per process and shared.
    /// With `hostedTakenIn`, the cells `host` gives a renderer for are already in it (TakeIn put
    /// them there): they are only counted.
    static size_t Place(const std::vector<BakedCell>& cells, engine::Transform& parent,
                        const std::string& prefix, int layer,
                        const std::function<engine::render::MeshRenderer*(const Vector3&)>& host = {},
                        bool hostedTakenIn = false);
    /// Several plantings' cells merged at once into the renderers `host` gives for them, as Place
    /// with `parent` of each would merge them one planting after the other: the same meshes, made
    /// in one merge per renderer. Each entry is (cells, parent).
    static void
    TakeIn(const std::vector<std::pair<const std::vector<BakedCell>*, engine::Transform*>>& plantings,
           const std::function<engine::render::MeshRenderer*(const Vector3&)>& host);

private:
    struct Cell {
        MeshBuilder full;
        std::vector<MeshBuilder> lods;
    };
    float m_cellSize;
    std::vector<float> m_lodDistances;
    std::map<std::pair<int, int>, Cell> m_cells;
};

/// Puts `levels` (distance, mesh) on the renderer of `go` as its levels of detail.
void AddLods(engine::GameObject& go, std::vector<std::pair<float, MeshPtr>> levels);

} // namespace game::island
