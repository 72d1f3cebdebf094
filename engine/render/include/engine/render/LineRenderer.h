#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Curves.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace engine::render {

template <class T> class EnabledList;

/// How the length of a line maps onto its texture coordinate u.
enum class LineTextureMode {
    Stretch, ///< u runs 0..1 over the whole line
    Tile     ///< u grows by 1 every `width` of length
};

/// Which way a line's ribbon faces.
enum class LineAlignment {
    View,      ///< towards the camera
    TransformZ ///< against its own transform's +Z (turned (90, 0, 0) it lies flat, facing up)
};

/// A ribbon through a list of points that faces the camera (or lies along its transform's plane). Unlit; its
/// colour is the gradient (or start/end colours) times the material colour.
class LineRenderer : public Behaviour {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true; ///< false: positions are in the object's local space
    bool loop = false;         ///< joins the last point back to the first
    float startWidth = 0.1f;   ///< world units
    float endWidth = 0.1f;
    /// When it has keys it replaces the start/end widths (times 0..1 along the line).
    Curve widthCurve;
    float widthMultiplier = 1.0f; ///< scales whichever width applies
    Color startColor = Color::k_White;
    Color endColor = Color::k_White;
    /// When it has keys it replaces the start/end colours (times 0..1 along the line).
    Gradient colorGradient;
    LineTextureMode textureMode = LineTextureMode::Stretch;
    LineAlignment alignment = LineAlignment::View;
    Color materialColor = Color::k_White; ///< tints the whole line; alpha below 1 blends

    int PositionCount() const { return static_cast<int>(positions.size()); }
    /// Grows with copies of the last point (or the origin) or drops points from the end.
    void SetPositionCount(int count);
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    /// Copies `points` into the line's own list, whose storage stays: a line set anew every
    /// frame allocates only when it grows.
    void SetPositions(const std::vector<Vector3>& points) { positions.assign(points.begin(), points.end()); }

    /// Width at `t` in 0..1 along the line, world units.
    float WidthAt(float t) const;
    Color ColorAt(float t) const;

    /// The ribbon in world space for a camera at `viewPoint`: two vertices per point (left,
    /// right), normals pointing back at the camera, two triangles per segment. Empty with
    /// fewer than two points.
    void BuildRibbon(const Vector3& viewPoint, std::vector<Vertex>& vertices,
                     std::vector<uint32_t>& indices) const;

    static void Bind(TypeBuilder<LineRenderer>& t);
    static const std::vector<LineRenderer*>& Enabled();
    ~LineRenderer() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

} // namespace engine::render
