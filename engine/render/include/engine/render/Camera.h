#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

namespace engine::render {

template <class T> class EnabledList;

using math::Color;
using math::Matrix4;
using math::Vector2;
using math::Vector3;

/// A half line: `direction` is unit length.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// What a camera does with the target before drawing.
enum class CameraClear {
    Skybox,     ///< fill with the sky colour of the RenderSettings
    SolidColor, ///< fill with `backgroundColor`
    Depth,      ///< keep the colour, clear depth (draw over cameras of lower depth)
    Nothing
};

/// Looks along its transform's +Z with +Y up. Screen points are in pixels with the origin at
/// the bottom-left corner and y up; the screen is engine::Screen unless a size is given.
class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClipPlane = 0.3f; ///< world units
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; ///< half the view height in world units
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    CameraClear clearFlags = CameraClear::Skybox;
    float depth = 0.0f; ///< cameras draw in increasing depth; the highest is the main one

    /// The camera the game looks through: an enabled camera tagged "MainCamera" (the highest
    /// depth among them), else the enabled camera of the highest depth; null when none is.
    static Camera* Main();
    /// Every enabled camera of `world`, lowest depth first (the drawing order).
    static std::vector<Camera*> AllEnabled(const World& world);
    /// The same into `found` (cleared first), which keeps its storage from call to call.
    static void AllEnabled(const World& world, std::vector<Camera*>& found);

    /// World to camera space, converted to OpenGL's right-handed eye frame (looking down -Z).
    /// This is the one place where the engine's left-handed frame meets OpenGL's.
    Matrix4 ViewMatrix() const;
    /// OpenGL clip-space projection for a target of this aspect ratio (width / height).
    Matrix4 ProjectionMatrix(float aspect) const;

    /// x, y in pixels from the bottom-left corner; z the distance in front of the camera along
    /// its forward axis (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world, glm::ivec2 screenSize) const;
    /// x, y in 0..1 across the view (bottom-left 0,0); z as for WorldToScreenPoint.
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// The point at pixel (x, y) that lies `screen.z` in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen, glm::ivec2 screenSize) const;
    /// The ray from the camera through pixel (x, y), starting on the near plane.
    Ray ScreenPointToRay(const Vector2& screen) const;
    Ray ScreenPointToRay(const Vector2& screen, glm::ivec2 screenSize) const;
    Ray ViewportPointToRay(const Vector2& viewport) const;

    static void Bind(TypeBuilder<Camera>& t);
    ~Camera() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    Matrix4 ViewProjection(glm::ivec2 screenSize) const;
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

/// The one sun: a directional light shining along its transform's +Z.
class Light : public Behaviour {
public:
    Color color = Color::k_White;
    float intensity = 1.0f;

    /// Unit vector the light travels along (from the sun towards the ground).
    Vector3 Direction() const;
    /// The first enabled light of `world`, or null (then only ambient light shines).
    static Light* Find(const World& world);

    static void Bind(TypeBuilder<Light>& t);
    ~Light() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

/// The scene-wide look the renderer draws with (a RenderSettings' values, or the defaults).
struct Environment {
    Color ambientColor{0.45f, 0.47f, 0.52f, 1.0f}; ///< added to every lit surface
    bool fog = false;
    Color fogColor{0.6f, 0.7f, 0.8f, 1.0f};
    FogMode fogMode = FogMode::Linear;
    float fogStartDistance = 50.0f;            ///< Linear: where fog begins, world units from the camera
    float fogEndDistance = 300.0f;             ///< Linear: where fog is total
    float fogDensity = 0.01f;                  ///< Exponential modes, per world unit
    Color skyColor{0.53f, 0.73f, 0.92f, 1.0f}; ///< the clear colour of Skybox cameras

    /// How much of a surface at `distance` still shows through the fog: 1 near (and always
    /// without fog), 0 lost in it.
    float FogFactor(float distance) const;
};

/// Scene-wide look: ambient light, distance fog and the sky colour behind everything. A scene
/// without one is drawn with the defaults of Environment.
class RenderSettings : public Behaviour {
public:
    Color ambientColor = Environment{}.ambientColor;
    bool fog = Environment{}.fog;
    Color fogColor = Environment{}.fogColor;
    FogMode fogMode = Environment{}.fogMode;
    float fogStartDistance = Environment{}.fogStartDistance;
    float fogEndDistance = Environment{}.fogEndDistance;
    float fogDensity = Environment{}.fogDensity;
    Color skyColor = Environment{}.skyColor;

    Environment Values() const;

    /// The first enabled settings of `world`, or null.
    static RenderSettings* Find(const World& world);
    /// What `world` is drawn with: its settings' values, or the defaults.
    static Environment Of(const World& world);

    static void Bind(TypeBuilder<RenderSettings>& t);
    ~RenderSettings() override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    template <class> friend class EnabledList;
    int32_t m_enabledIndex = -1;
};

} // namespace engine::render
