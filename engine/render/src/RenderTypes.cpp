/*
 * Makes the render module's enums and components known to the engine's type registry under text
 * names. A single function first fills the name tables of six enums, then registers six component
 * types, all with Behaviour as their base. It holds no state of its own.
 */
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void RegisterRenderTypes() {
    // Each pair ties a text to an enumerator by its C++ name, so reordering the enum does not
    // upset the table. A new enumerator gets no entry until one is added here.
    EnumNames<MeshShape>::Set("MeshShape", {{"None", MeshShape::None},
                                            {"Box", MeshShape::Box},
                                            {"Sphere", MeshShape::Sphere},
                                            {"Capsule", MeshShape::Capsule},
                                            {"Cylinder", MeshShape::Cylinder},
                                            {"Cone", MeshShape::Cone},
                                            {"Torus", MeshShape::Torus},
                                            {"Plane", MeshShape::Plane}});
    EnumNames<CameraClear>::Set("CameraClear", {{"Skybox", CameraClear::Skybox},
                                                {"SolidColor", CameraClear::SolidColor},
                                                {"Depth", CameraClear::Depth},
                                                {"Nothing", CameraClear::Nothing}});
    EnumNames<FogMode>::Set("FogMode", {{"Linear", FogMode::Linear},
                                        {"Exponential", FogMode::Exponential},
                                        {"ExponentialSquared", FogMode::ExponentialSquared}});
    EnumNames<LineTextureMode>::Set("LineTextureMode",
                                    {{"Stretch", LineTextureMode::Stretch}, {"Tile", LineTextureMode::Tile}});
    EnumNames<LineAlignment>::Set("LineAlignment",
                                  {{"View", LineAlignment::View}, {"TransformZ", LineAlignment::TransformZ}});
    // These names serve the shape field that ParticleSystem::Bind exposes.
    EnumNames<ParticleShape>::Set(
        "ParticleShape",
        {{"Point", ParticleShape::Point}, {"Sphere", ParticleShape::Sphere}, {"Cone", ParticleShape::Cone}});

    // The registered name is a separate string, so renaming a class in C++ leaves it unchanged;
    // the two have to be kept in step by hand.
    RegisterType<MeshRenderer, Behaviour>("MeshRenderer");
    RegisterType<Camera, Behaviour>("Camera");
    RegisterType<Light, Behaviour>("Light");
    RegisterType<RenderSettings, Behaviour>("RenderSettings");
    RegisterType<LineRenderer, Behaviour>("LineRenderer");
    RegisterType<ParticleSystem, Behaviour>("ParticleSystem");
}

} // namespace engine::render
