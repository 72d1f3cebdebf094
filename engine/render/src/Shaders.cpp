#include "Shaders.h"

namespace engine::render::shaders {

// Light and fog are worked out per vertex and the fragment stage only writes the interpolated
// colour. On a software rasteriser the per-pixel cost dominates, and a fragment stage that
// interpolates one colour runs at a fraction of the cost of one that lights and fogs each pixel.
// The picture is the same: faces are flat-shaded (all three corners share the face normal, so
// the light is the same at every pixel), and fog is linear in distance at the scale of any one
// triangle as long as meshes that reach far across the view are split into cells (the sea is).
const char* const k_Vertex = R"(#version 330 core
precision highp float;

layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_Uv;
layout(location = 4) in vec4 a_Model0;
layout(location = 5) in vec4 a_Model1;
layout(location = 6) in vec4 a_Model2;
layout(location = 7) in vec4 a_Model3;
layout(location = 8) in vec3 a_NormalMatrix0;
layout(location = 9) in vec3 a_NormalMatrix1;
layout(location = 10) in vec3 a_NormalMatrix2;
layout(location = 11) in vec4 a_Tint;
layout(location = 12) in vec4 a_Emission;

uniform mat4 u_ViewProjection;
uniform vec3 u_LightDirection; // the way the sunlight travels, unit length
uniform vec3 u_LightColor;     // colour times intensity; black without a sun
uniform vec3 u_Ambient;
uniform vec3 u_CameraPosition;
uniform vec4 u_Fog;            // mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density
uniform vec3 u_FogColor;
uniform float u_Unlit;         // 1: colour as given (lines, particles)

out vec4 v_Color;

void main() {
    mat4 model = mat4(a_Model0, a_Model1, a_Model2, a_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    vec4 base = a_Color * a_Tint;
    vec3 color = base.rgb;
    if (u_Unlit < 0.5) {
        vec3 normal = mat3(a_NormalMatrix0, a_NormalMatrix1, a_NormalMatrix2) * a_Normal;
        float lengthSquared = dot(normal, normal);
        vec3 n = lengthSquared > 0.0 ? normal * inversesqrt(lengthSquared) : vec3(0.0, 1.0, 0.0);
        float diffuse = max(dot(n, -u_LightDirection), 0.0);
        color = color * (u_Ambient + u_LightColor * diffuse);
    }
    color += a_Emission.rgb;

    float distanceToEye = distance(world.xyz, u_CameraPosition);
    float visible = 1.0;
    if (u_Fog.x > 2.5) {
        float x = u_Fog.w * distanceToEye;
        visible = exp(-x * x);
    } else if (u_Fog.x > 1.5) {
        visible = exp(-u_Fog.w * distanceToEye);
    } else if (u_Fog.x > 0.5) {
        visible = clamp((u_Fog.z - distanceToEye) / max(u_Fog.z - u_Fog.y, 0.0001), 0.0, 1.0);
    }
    v_Color = vec4(mix(u_FogColor, color, visible), base.a);
    gl_Position = u_ViewProjection * world;
}
)";

const char* const k_Fragment = R"(#version 330 core
precision highp float;

in vec4 v_Color;

layout(location = 0) out vec4 o_Color;

void main() {
    o_Color = v_Color;
}
)";

} // namespace engine::render::shaders
