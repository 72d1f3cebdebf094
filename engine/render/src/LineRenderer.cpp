/*
 * Stores a polyline and turns it into a camera-facing ribbon of triangles. BuildRibbon brings the
 * points into world space, measures the length along them, places two vertices across the line at
 * each point and joins neighbouring pairs with two triangles. Width and colour come from WidthAt
 * and ColorAt, sampled by the fraction of length covered. The enabled list is maintained by the
 * lifecycle methods and exposed through Enabled.
 */
#include "engine/render/LineRenderer.h"

#include "EnabledList.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine::render {

namespace {

EnabledList<LineRenderer>& Lines() {
    static EnabledList<LineRenderer> list;
    return list;
}

} // namespace

void LineRenderer::SetPositionCount(int count) {
    count = std::max(count, 0);
    // Added points repeat the last one, so growing the line does not draw a stray segment to the
    // origin.
    const Vector3 fill = positions.empty() ? Vector3(0.0f) : positions.back();
    positions.resize(static_cast<size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index >= 0 && index < PositionCount())
        positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index >= 0 && index < PositionCount())
        return positions[static_cast<size_t>(index)];
    // An index out of range reads as the origin, which a caller cannot tell from a point stored
    // there.
    return Vector3(0.0f);
}

float LineRenderer::WidthAt(float t) const {
    // A curve with keys replaces both end widths, but the multiplier applies either way: widths 1
    // and 3 at t = 0.5 with multiplier 2 give 4.
    const float base = widthCurve.keys.empty() ? math::Lerp(startWidth, endWidth, t) : widthCurve.Evaluate(t);
    return base * widthMultiplier;
}

Color LineRenderer::ColorAt(float t) const {
    return colorGradient.keys.empty() ? math::Lerp(startColor, endColor, t) : colorGradient.Evaluate(t);
}

void LineRenderer::BuildRibbon(const Vector3& viewPoint, std::vector<Vertex>& vertices,
                               std::vector<uint32_t>& indices) const {
    // Cleared before the early return, so a line too short to draw leaves no geometry from an
    // earlier call.
    vertices.clear();
    indices.clear();
    if (positions.size() < 2)
        return;
    std::vector<Vector3> points;
    points.reserve(positions.size() + 1);
    if (useWorldSpace) {
        points = positions;
    } else {
        const Matrix4 toWorld = GetTransform().LocalToWorldMatrix();
        for (const Vector3& p : positions)
            points.push_back(math::MultiplyPoint3x4(toWorld, p));
    }
    // Repeating the first point makes the closing segment an ordinary one for the loops below.
    if (loop)
        points.push_back(points.front());

    std::vector<float> along(points.size(), 0.0f);
    // Running length up to each point: points at x = 0, 3 and 4 give 0, 3, 4 and later t = 0,
    // 0.75, 1, so uneven spacing does not distort width or colour.
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + math::Distance(points[i], points[i - 1]);
    const float total = along.back();

    for (size_t i = 0; i < points.size(); ++i) {
        const Vector3& p = points[i];
        // The tangent at a corner bisects its two segments, so joints neither gap nor overlap
        // much; a closed loop's ends share the tangent of the joint they meet at.
        Vector3 before = i > 0 ? points[i - 1] : p;
        Vector3 after = i + 1 < points.size() ? points[i + 1] : p;
        if (loop && points.size() > 2) {
            if (i == 0)
                before = points[points.size() - 2];
            if (i + 1 == points.size())
                after = points[1];
        }
        Vector3 tangent = math::Normalized(after - before);
        // Neighbours that coincide leave no direction, and a zero tangent would collapse the
        // ribbon's width.
        if (tangent == Vector3(0.0f))
            tangent = math::k_Forward;
        Vector3 toCamera = alignment == LineAlignment::TransformZ ? -GetTransform().Forward()
                                                                  : math::Normalized(viewPoint - p);
        if (toCamera == Vector3(0.0f))
            toCamera = math::k_Back;
        Vector3 side = math::Normalized(math::Cross(tangent, toCamera));
        // A segment pointing straight at the camera has no sideways direction, so up stands in for
        // the view direction; a vertical tangent fails that too and takes the right axis.
        if (side == Vector3(0.0f))
            side = math::Normalized(math::Cross(tangent, math::k_Up));
        if (side == Vector3(0.0f))
            side = math::k_Right;

        const float t = total > 0.0f ? along[i] / total : 0.0f;
        const float width = WidthAt(t);
        Color c = ColorAt(t) * materialColor;
        // Outside Stretch, u counts widths along the line: 6 units at width 2 gives 3. The floor
        // guards against zero width.
        const float u = textureMode == LineTextureMode::Stretch ? t : along[i] / std::max(width, 1e-4f);
        vertices.push_back(Vertex{p - side * (width * 0.5f), toCamera, c, Vector2(u, 0.0f)});
        vertices.push_back(Vertex{p + side * (width * 0.5f), toCamera, c, Vector2(u, 1.0f)});
    }
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(points.size()); ++i) {
        // Point i owns vertices 2i and 2i + 1, so segment 1 joins 2, 3 to 4, 5 as triangles 2, 4,
        // 3 and 3, 4, 5.
        const uint32_t a = 2 * i;
        for (auto [x, y, z] :
             {std::array<uint32_t, 3>{a, a + 2, a + 1}, std::array<uint32_t, 3>{a + 1, a + 2, a + 3}}) {
            // Checked per triangle, as the sideways direction can flip between points. The stored
            // normal points towards the viewer, so a negative dot product means the triangle faces
            // away.
            const Vector3 n = math::Cross(vertices[y].position - vertices[x].position,
                                          vertices[z].position - vertices[x].position);
            // Front faces (clockwise) towards the camera.
            if (math::Dot(n, vertices[x].normal) < 0.0f)
                std::swap(y, z);
            indices.insert(indices.end(), {x, y, z});
        }
    }
}

void LineRenderer::OnEnabled() {
    Lines().Add(this, m_enabledIndex);
}
void LineRenderer::OnDisabled() {
    Lines().Remove(m_enabledIndex);
}
LineRenderer::~LineRenderer() {
    Lines().Remove(m_enabledIndex);
}
// Refers to the live list: enabling or disabling a line while walking it can invalidate iterators
// or move entries.
const std::vector<LineRenderer*>& LineRenderer::Enabled() {
    return Lines().Items();
}

void LineRenderer::Bind(TypeBuilder<LineRenderer>& t) {
    t.Field("positions", &LineRenderer::positions)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("loop", &LineRenderer::loop)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("widthCurve", &LineRenderer::widthCurve)
        .Field("widthMultiplier", &LineRenderer::widthMultiplier)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("colorGradient", &LineRenderer::colorGradient)
        .Field("textureMode", &LineRenderer::textureMode)
        .Field("alignment", &LineRenderer::alignment)
        .Field("materialColor", &LineRenderer::materialColor);
}

} // namespace engine::render
