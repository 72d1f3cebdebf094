#include "Shaders.h"

namespace engine::render::shaders {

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

out vec3 v_WorldPosition;
out vec3 v_Normal;
out vec4 v_Color;
out vec3 v_Emission;
out vec2 v_Uv;

void main() {
    mat4 model = mat4(a_Model0, a_Model1, a_Model2, a_Model3);
    vec4 world = model * vec4(a_Position, 1.0);
    v_WorldPosition = world.xyz;
    v_Normal = mat3(a_NormalMatrix0, a_NormalMatrix1, a_NormalMatrix2) * a_Normal;
    v_Color = a_Color * a_Tint;
    v_Emission = a_Emission.rgb;
    v_Uv = a_Uv;
    gl_Position = u_ViewProjection * world;
}
)";

const char* const k_Fragment = R"(#version 330 core
precision highp float;

in vec3 v_WorldPosition;
in vec3 v_Normal;
in vec4 v_Color;
in vec3 v_Emission;
in vec2 v_Uv;

uniform vec3 u_LightDirection; // the way the sunlight travels, unit length
uniform vec3 u_LightColor;     // colour times intensity; black without a sun
uniform vec3 u_Ambient;
uniform vec3 u_CameraPosition;
uniform vec4 u_Fog;            // mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density
uniform vec3 u_FogColor;
uniform float u_Unlit;         // 1: colour as given (lines, particles)

layout(location = 0) out vec4 o_Color;

void main() {
    vec3 color = v_Color.rgb;
    if (u_Unlit < 0.5) {
        float lengthSquared = dot(v_Normal, v_Normal);
        vec3 n = lengthSquared > 0.0 ? v_Normal * inversesqrt(lengthSquared) : vec3(0.0, 1.0, 0.0);
        float diffuse = max(dot(n, -u_LightDirection), 0.0);
        color = color * (u_Ambient + u_LightColor * diffuse);
    }
    color += v_Emission;

    float distanceToEye = distance(v_WorldPosition, u_CameraPosition);
    float visible = 1.0;
    if (u_Fog.x > 2.5) {
        float x = u_Fog.w * distanceToEye;
        visible = exp(-x * x);
    } else if (u_Fog.x > 1.5) {
        visible = exp(-u_Fog.w * distanceToEye);
    } else if (u_Fog.x > 0.5) {
        visible = clamp((u_Fog.z - distanceToEye) / max(u_Fog.z - u_Fog.y, 0.0001), 0.0, 1.0);
    }
    o_Color = vec4(mix(u_FogColor, color, visible), v_Color.a);
}
)";

} // namespace engine::render::shaders
