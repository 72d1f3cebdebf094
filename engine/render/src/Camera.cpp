/*
 * Keeps process-wide lists of the enabled cameras, lights and settings objects, picks from them
 * per world, and converts between world points and screen pixels. A component enters its list in
 * OnEnabled and leaves it in OnDisabled or its destructor, with m_enabledIndex recording its slot.
 * Projection goes through ViewMatrix, ProjectionMatrix and ViewProjection, while the way back is
 * computed directly from the pose and the field of view or orthographic size, so a change to one
 * direction must be matched in the other.
 */
#include "engine/render/Camera.h"

#include "EnabledList.h"
#include "engine/core/Layers.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace engine::render {

namespace {

// Built on first use, so the list exists before a camera registers, whatever the order of static
// initialisation.
EnabledList<Camera>& Cameras() {
    static EnabledList<Camera> list;
    return list;
}
EnabledList<Light>& Lights() {
    static EnabledList<Light> list;
    return list;
}
EnabledList<RenderSettings>& Settings() {
    static EnabledList<RenderSettings> list;
    return list;
}

glm::ivec2 ScreenSize() {
    return {Screen::Width(), Screen::Height()};
}

// Width over height, 2 for 800 x 400; a height of zero or less gives 1 instead of a division by
// zero.
float Aspect(glm::ivec2 size) {
    return size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f;
}

// A null world matches every component, which lets Camera::Main search all worlds when none is
// current.
bool InWorld(const Component& c, const World* world) {
    return !world || &c.GetGameObject().GetWorld() == world;
}

} // namespace

// --- Camera ------------------------------------------------------------------------------------

Camera* Camera::Main() {
    const World* world = World::CurrentOrNull();
    Camera* tagged = nullptr;
    Camera* deepest = nullptr;
    for (Camera* c : Cameras().Items()) {
        if (!InWorld(*c, world))
            continue;
        // A tagged camera wins over untagged ones whatever their depth: tagged at 0 beats untagged
        // at 5. Depth only decides within each group.
        if (c->GetGameObject().CompareTag(names::k_MainCameraTag) && (!tagged || c->depth > tagged->depth))
            tagged = c;
        if (!deepest || c->depth > deepest->depth)
            deepest = c;
    }
    return tagged ? tagged : deepest;
}

std::vector<Camera*> Camera::AllEnabled(const World& world) {
    std::vector<Camera*> found;
    AllEnabled(world, found);
    return found;
}

void Camera::AllEnabled(const World& world, std::vector<Camera*>& found) {
    // The buffer is refilled, not appended to, so a caller can pass the same one each frame and
    // reuse its capacity. The pointers are borrowed and last only as long as the cameras.
    found.clear();
    for (Camera* c : Cameras().Items())
        if (InWorld(*c, &world))
            found.push_back(c);
    // Equal depths keep a fixed order (by object id) so that frames do not flicker between them.
    std::sort(found.begin(), found.end(), [](const Camera* a, const Camera* b) {
        if (a->depth != b->depth)
            return a->depth < b->depth;
        return a->Id().slot < b->Id().slot;
    });
}

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // Rigid inverse of the camera's pose (scale never affects what a camera sees) gives the
    // left-handed camera frame looking down +Z; negating z turns that into OpenGL's
    // right-handed eye frame looking down -Z. Winding flips with it, which the renderer
    // answers by treating clockwise triangles as front faces.
    const Matrix4 rotation = glm::mat4_cast(glm::conjugate(t.Rotation()));
    // Read right to left: the point is moved so that the camera sits at the origin, then turned.
    // Swapping the two would turn it about the world's origin instead.
    const Matrix4 worldToCamera = rotation * glm::translate(Matrix4(1.0f), -t.Position());
    return glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    // Perspective needs a near plane above zero, and equal planes would divide by zero in either
    // projection. Near 0.1 with far 0.05 gives a far plane of 0.1001.
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    // orthographicSize is half the visible height: 5 at aspect 2 shows 10 units by 20. fieldOfView
    // is likewise the vertical angle, so widening the target shows more at the sides.
    if (orthographic)
        return glm::orthoRH_NO(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize,
                               orthographicSize, nearPlane, farPlane);
    return glm::perspectiveRH_NO(fieldOfView * math::k_Deg2Rad, aspect, nearPlane, farPlane);
}

Matrix4 Camera::ViewProjection(glm::ivec2 screenSize) const {
    return ProjectionMatrix(Aspect(screenSize)) * ViewMatrix();
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return WorldToScreenPoint(world, ScreenSize());
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world, glm::ivec2 screenSize) const {
    const math::Vector4 clip = ViewProjection(screenSize) * math::Vector4(world, 1.0f);
    // In perspective w is zero for a point in the camera's own plane; the division is skipped
    // there to keep the result finite.
    const Vector3 ndc = clip.w != 0.0f ? Vector3(clip) / clip.w : Vector3(clip);
    const Transform& t = GetTransform();
    // The returned z is the distance along the view direction in world units, not a depth buffer
    // value, and is what ScreenToWorldPoint expects back. It is negative behind the camera, where
    // perspective x and y come out mirrored, so check it before using them.
    const float distance = math::Dot(world - t.Position(), t.Forward());
    return Vector3((ndc.x * 0.5f + 0.5f) * static_cast<float>(screenSize.x),
                   (ndc.y * 0.5f + 0.5f) * static_cast<float>(screenSize.y), distance);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const glm::ivec2 size = ScreenSize();
    const Vector3 p = WorldToScreenPoint(world, size);
    return Vector3(p.x / static_cast<float>(size.x), p.y / static_cast<float>(size.y), p.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ScreenToWorldPoint(screen, ScreenSize());
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen, glm::ivec2 screenSize) const {
    const float aspect = Aspect(screenSize);
    // Undoes the mapping to pixels: x = 600 on a width of 800 gives 0.5. The lower bound of 1
    // avoids dividing by an empty screen.
    const float nx = screen.x / static_cast<float>(std::max(screenSize.x, 1)) * 2.0f - 1.0f;
    const float ny = screen.y / static_cast<float>(std::max(screenSize.y, 1)) * 2.0f - 1.0f;
    Vector3 local;
    if (orthographic) {
        local = Vector3(nx * orthographicSize * aspect, ny * orthographicSize, screen.z);
    } else {
        const float tanHalf = std::tan(fieldOfView * math::k_Deg2Rad * 0.5f);
        // Half the visible height grows with distance: at 90 degrees and 10 units away it is 10,
        // so ny = 0.5 lands 5 units above the centre.
        local = Vector3(nx * tanHalf * aspect * screen.z, ny * tanHalf * screen.z, screen.z);
    }
    const Transform& t = GetTransform();
    // Only position and rotation are applied, because ViewMatrix leaves out the object's scale
    // too.
    return t.Position() + t.Rotation() * local;
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    return ScreenPointToRay(screen, ScreenSize());
}

Ray Camera::ScreenPointToRay(const Vector2& screen, glm::ivec2 screenSize) const {
    const Vector3 nearPoint = ScreenToWorldPoint(Vector3(screen, nearClipPlane), screenSize);
    if (orthographic)
        return Ray{nearPoint, GetTransform().Forward()};
    // Two points under the same pixel, one unit of depth apart, give the perspective direction.
    // The second is offset from the near plane, so they stay distinct even when that is 0.
    const Vector3 farPoint = ScreenToWorldPoint(Vector3(screen, nearClipPlane + 1.0f), screenSize);
    return Ray{nearPoint, math::Normalized(farPoint - nearPoint)};
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    const glm::ivec2 size = ScreenSize();
    return ScreenPointToRay(
        Vector2(viewport.x * static_cast<float>(size.x), viewport.y * static_cast<float>(size.y)), size);
}

void Camera::OnEnabled() {
    Cameras().Add(this, m_enabledIndex);
}
void Camera::OnDisabled() {
    Cameras().Remove(m_enabledIndex);
}
Camera::~Camera() {
    // Does nothing if OnDisabled already ran, since Remove resets the index to -1; otherwise it
    // keeps a dangling pointer out of the list.
    Cameras().Remove(m_enabledIndex);
}

void Camera::Bind(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("depth", &Camera::depth);
}

// --- Light -------------------------------------------------------------------------------------

Vector3 Light::Direction() const {
    return GetTransform().Forward();
}

Light* Light::Find(const World& world) {
    // The brightest one, so that the choice does not depend on the order of enabling.
    Light* best = nullptr;
    // Null when the world has no enabled light. One of intensity 0 still counts, because the first
    // candidate is taken unconditionally.
    for (Light* l : Lights().Items())
        if (InWorld(*l, &world) && (!best || l->intensity > best->intensity))
            best = l;
    return best;
}

void Light::OnEnabled() {
    Lights().Add(this, m_enabledIndex);
}
void Light::OnDisabled() {
    Lights().Remove(m_enabledIndex);
}
Light::~Light() {
    Lights().Remove(m_enabledIndex);
}

void Light::Bind(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color).Field("intensity", &Light::intensity);
}

// --- RenderSettings ----------------------------------------------------------------------------

float Environment::FogFactor(float distance) const {
    if (!fog)
        return 1.0f;
    // A negative distance would push the exponential factors above 1.
    distance = std::max(distance, 0.0f);
    switch (fogMode) {
    case FogMode::Linear:
        // An empty or reversed range would divide by zero or invert the ramp, so it becomes a hard
        // step at the start distance.
        if (fogEndDistance <= fogStartDistance)
            return distance < fogStartDistance ? 1.0f : 0.0f;
        // With start 10 and end 50, a distance of 20 gives 30 / 40 = 0.75; 1 means no fog and 0
        // full fog.
        return math::Clamp01((fogEndDistance - distance) / (fogEndDistance - fogStartDistance));
    case FogMode::Exponential:
        return std::exp(-fogDensity * distance);
    case FogMode::ExponentialSquared: {
        const float x = fogDensity * distance;
        // Stays clearer nearby than the plain exponential: density 0.01 at distance 50 gives about
        // 0.78 here against 0.61 there.
        return std::exp(-x * x);
    }
    }
    return 1.0f;
}

Environment RenderSettings::Values() const {
    // A detached copy, so later edits to the component do not reach it. A new setting must be
    // copied here too, or Of would report its default.
    Environment e;
    e.ambientColor = ambientColor;
    e.fog = fog;
    e.fogColor = fogColor;
    e.fogMode = fogMode;
    e.fogStartDistance = fogStartDistance;
    e.fogEndDistance = fogEndDistance;
    e.fogDensity = fogDensity;
    e.skyColor = skyColor;
    return e;
}

RenderSettings* RenderSettings::Find(const World& world) {
    RenderSettings* first = nullptr;
    // The lowest slot wins, so the choice does not depend on enabling order or on the list's
    // reshuffling.
    for (RenderSettings* s : Settings().Items())
        if (InWorld(*s, &world) && (!first || s->Id().slot < first->Id().slot))
            first = s;
    return first;
}

Environment RenderSettings::Of(const World& world) {
    const RenderSettings* s = Find(world);
    // Worlds without settings get the defaults, which spares callers a null check.
    return s ? s->Values() : Environment{};
}

void RenderSettings::OnEnabled() {
    Settings().Add(this, m_enabledIndex);
}
void RenderSettings::OnDisabled() {
    Settings().Remove(m_enabledIndex);
}
RenderSettings::~RenderSettings() {
    Settings().Remove(m_enabledIndex);
}

void RenderSettings::Bind(TypeBuilder<RenderSettings>& t) {
    t.Field("ambientColor", &RenderSettings::ambientColor)
        .Field("fog", &RenderSettings::fog)
        .Field("fogColor", &RenderSettings::fogColor)
        .Field("fogMode", &RenderSettings::fogMode)
        .Field("fogStartDistance", &RenderSettings::fogStartDistance)
        .Field("fogEndDistance", &RenderSettings::fogEndDistance)
        .Field("fogDensity", &RenderSettings::fogDensity)
        .Field("skyColor", &RenderSettings::skyColor);
}

} // namespace engine::render
