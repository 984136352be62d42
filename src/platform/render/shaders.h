// Internal: the renderer's shader sources, without their version line (added at load for
// desktop GL 3.3 or GL ES 3.0).
#pragma once

namespace aranea::render::shaders {

// Version lines: desktop GL 3.3, and GL ES 3.0 for phones (checked by a test on this machine).
inline const char* desktop_header = "#version 330 core\n";
// The version directive has to come first in the source, so this goes in front of the body. GLSL
// ES fragment shaders have no default float precision, hence the precision lines.
inline const char* es_header = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

// Lighting and fog are worked out per pixel, so the world position is passed on beside the clip
// position. The normal leaves here without being normalised, because interpolation would change
// its length anyway; surface_fs does that. Attribute locations 0 to 3 must match the mesh's vertex
// layout.
inline const char* surface_vs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_mat;
uniform vec2 u_uv_scale;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normal_mat * a_normal;
    v_uv = a_uv * u_uv_scale;
    v_color = a_color;
    gl_Position = u_view_proj * w;
}
)";

inline const char* surface_fs = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_use_tex;
uniform int u_lit;
uniform vec3 u_ambient;
uniform int u_dir_count;
uniform vec3 u_dir_dir[2];
uniform vec3 u_dir_color[2];
uniform int u_point_count;
uniform vec4 u_point_pos_range[8];
uniform vec3 u_point_color[8];
uniform vec3 u_emission;
uniform float u_fog_density;
uniform vec3 u_fog_color;
uniform vec3 u_cam_pos;
uniform float u_exposure;
// Shadows of the marked casters from the first directional light (high quality only).
uniform int u_shadow;
uniform mat4 u_shadow_mat;          // world to shadow map texture space (xy) and depth (z)
uniform highp sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;       // one texel, in texture space
uniform float u_shadow_offset;      // m along the normal, so lit faces never shadow themselves
uniform float u_shadow_ambient;     // share of the ambient light a shadow takes
layout(location = 0) out vec4 frag;
// Share of the main light that reaches p: a 3x3 filtered lookup, fading out at the edge of
// the shadowed square so its border never shows.
float light_reach(vec3 n) {
    vec4 s = u_shadow_mat * vec4(v_world + n * u_shadow_offset, 1.0);
    vec3 c = s.xyz / s.w;
    if (c.z >= 1.0) return 1.0;
    vec2 edge = min(c.xy, 1.0 - c.xy);
    float fade = clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0);
    if (fade <= 0.0) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(u_shadow_map, vec3(c.xy + vec2(float(x), float(y)) * u_shadow_texel, c.z));
    return mix(1.0, lit / 9.0, fade);
}
// Colours and light colours are authored as sRGB; light adds up in linear space and a soft
// curve folds any sum back into range: only light eight times white reaches flat white, so
// a lit room under a lightning flash keeps its shades.
vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 to_display(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
vec3 filmic(vec3 x) { return clamp(x * (1.0 + x / 64.0) / (1.0 + x), 0.0, 1.0); }
void main() {
    vec4 base = u_color * v_color;
    if (u_use_tex != 0) base *= texture(u_tex, v_uv);
    vec3 rgb = base.rgb;
    if (u_lit != 0) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float reach = u_shadow != 0 ? light_reach(n) : 1.0;
        vec3 light = to_linear(u_ambient) * mix(1.0 - u_shadow_ambient, 1.0, reach);
        for (int i = 0; i < u_dir_count; ++i)
            light += u_dir_color[i] * max(dot(n, -u_dir_dir[i]), 0.0) * (i == 0 ? reach : 1.0);
        for (int i = 0; i < u_point_count; ++i) {
            vec3 d = u_point_pos_range[i].xyz - v_world;
            float dist = length(d);
            float r = u_point_pos_range[i].w;
            // Inverse square softened near the lamp, windowed to reach zero at the range.
            float win = clamp(1.0 - (dist * dist) / (r * r), 0.0, 1.0);
            float k = win * win / (1.0 + 4.0 * dist * dist / (r * r));
            light += u_point_color[i] * k * max(dot(n, d / max(dist, 0.0001)), 0.0);
        }
        rgb = to_display(filmic(to_linear(rgb) * light * u_exposure));
    }
    rgb += u_emission;
    if (u_fog_density > 0.0) {
        float z = length(v_world - u_cam_pos) * u_fog_density;
        float f = clamp(exp(-z * z), 0.0, 1.0);
        rgb = mix(u_fog_color, rgb, f);
    }
    frag = vec4(rgb, base.a);
}
)";

// There is no model matrix: corners must arrive in world space, already turned to the camera and,
// for systems simulated in local space, already moved by the object's transform.
inline const char* particle_vs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_pos, 1.0);
}
)";

// Without a texture the alpha falls off from the quad's centre: 1.6 times at the middle, 0.4 times
// halfway to an edge, and zero from the edge out to the corners. Neither lighting nor fog is
// applied.
inline const char* particle_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_use_tex;
layout(location = 0) out vec4 frag;
void main() {
    vec4 c = v_color;
    if (u_use_tex != 0) {
        c *= texture(u_tex, v_uv);
    } else {
        float r = length(v_uv * 2.0 - 1.0);
        c.a *= clamp(1.0 - r, 0.0, 1.0) * clamp(1.0 - r, 0.0, 1.0) * 1.6;
    }
    frag = c;
}
)";

// The shadow map: depth only, seen from the main light.
inline const char* depth_vs = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * u_model * vec4(a_pos, 1.0); }
)";

inline const char* depth_fs = R"(
void main() {}
)";

// The UI's draw lists: positions in pixels, one picture, colours per vertex.
inline const char* gui_vs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";

inline const char* gui_fs = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
layout(location = 0) out vec4 frag;
void main() { frag = v_color * texture(u_tex, v_uv); }
)";

struct Source {
    const char* name;
    bool vertex;   // else fragment
    const char* body;
};
// Every shader the renderer compiles.
inline const Source all[] = {
    {"surface", true, surface_vs},
    {"surface", false, surface_fs},
    {"particle", true, particle_vs},
    {"particle", false, particle_fs},
    {"depth", true, depth_vs},
    {"depth", false, depth_fs},
    {"gui", true, gui_vs},
    {"gui", false, gui_fs},
};

}  // namespace aranea::render::shaders
