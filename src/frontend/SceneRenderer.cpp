/*
 * Draws the 3D view: boxes, cylinders and spheres as instanced meshes, with a shadow map, a sky
 * and particles. draw() runs the frame: it steps the particles, fits the light's box in front of
 * the camera and has collect() sort the renderers into instance lists per mesh, then renders
 * shadow depth, opaque shapes, sky, translucent shapes and particles in that order. The meshes
 * share one instance buffer, refilled before each of their draw calls. init() has to succeed
 * first, with the GL context current.
 */
#include "frontend/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace frontend {
namespace {

// Locations 2 to 7 have to match the six vec4s of Instance that make_mesh() sets up. For the
// normal, a shape scaled by 2 along x has a first column of length 2; divided by its squared
// length 4 it scales the normal's x by 0.5, which keeps the normal perpendicular to the stretched
// surface. The alpha of the emission colour acts as its strength.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec4 i_m1;
layout(location = 4) in vec4 i_m2;
layout(location = 5) in vec4 i_m3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_emission;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_emission;
void main() {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec4 w = m * vec4(a_pos, 1.0);
    v_world = w.xyz;
    // The model matrix is translation * rotation * scale, so its columns are orthogonal and
    // its inverse transpose is each column divided by its squared length.
    mat3 r = mat3(m);
    v_normal = mat3(r[0] / dot(r[0], r[0]), r[1] / dot(r[1], r[1]), r[2] / dot(r[2], r[2])) * a_normal;
    v_color = i_color;
    v_emission = i_emission.rgb * i_emission.a;
    gl_Position = u_view_proj * w;
}
)";

// The compare bias grows from 0.0006 facing the light to 0.0018 at grazing angles, which is 0.3 to
// 0.9 units of the light's 500. An edge value of 0.45 gives a fade of 0.5, half way to unshadowed.
// Surfaces turned from the light skip the lookups, as their direct term is zero anyway; those in
// full shadow keep a quarter of theirs. Fog reaches about 63 percent at a distance of 1 /
// u_fog_density.
const char* kLitFs = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_emission;
uniform vec3 u_light_dir;     // the direction the light travels
uniform vec3 u_light_color;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform vec3 u_eye;
uniform mat4 u_light_vp;
uniform sampler2DShadow u_shadow;
uniform int u_shadow_on;
uniform float u_shadow_texel;
out vec4 frag;
// Four compare lookups half a texel off the centre. Each is filtered by the sampler over 2 x 2
// texels, so together they weigh a 3 x 3 texel area with a flat top: soft edges for a quarter
// of the lookups of a 3 x 3 grid. The shadow fades out over the outer tenth of the map.
float shadow_at(vec3 n, float ndl) {
    if (u_shadow_on == 0) return 1.0;
    vec3 p = v_world + n * 0.06;
    vec3 s = (u_light_vp * vec4(p, 1.0)).xyz * 0.5 + 0.5;  // orthographic: w is 1
    vec2 edge = abs(s.xy - 0.5);
    float fade = clamp((max(edge.x, edge.y) - 0.4) * 10.0, 0.0, 1.0);
    if (fade >= 1.0 || s.z >= 1.0) return 1.0;
    float z = s.z - (0.0006 + 0.0012 * (1.0 - ndl));
    float h = 0.5 * u_shadow_texel;
    float sum = texture(u_shadow, vec3(s.x - h, s.y - h, z)) + texture(u_shadow, vec3(s.x + h, s.y - h, z)) +
                texture(u_shadow, vec3(s.x - h, s.y + h, z)) + texture(u_shadow, vec3(s.x + h, s.y + h, z));
    return mix(sum * 0.25, 1.0, fade);
}
void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -u_light_dir), 0.0);
    float sh = ndl > 0.0 ? shadow_at(n, ndl) : 0.0;
    vec3 ambient = mix(u_ground, u_sky, n.y * 0.5 + 0.5);
    vec3 c = v_color.rgb * (ambient * 0.6 + u_light_color * ndl * mix(0.25, 1.0, sh) * 0.75);
    c += v_emission;
    float d = length(v_world - u_eye) * u_fog_density;
    float fog = 1.0 - exp(-d * d);
    frag = vec4(mix(c, u_fog_color, clamp(fog, 0.0, 1.0)), v_color.a);
}
)";

// Takes the position and the matrix columns from the same locations as the lit shader, so the
// shadow pass can draw with the same vertex arrays.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec4 i_m0;
layout(location = 3) in vec4 i_m1;
layout(location = 4) in vec4 i_m2;
layout(location = 5) in vec4 i_m3;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0); }
)";
// The shadow framebuffer has only a depth attachment, and depth is written without any fragment
// code.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// The sky sits on the far plane and is drawn after the opaque shapes with the depth test, so
// only the pixels they leave uncovered are shaded. The view ray is set up per vertex: the far
// point unprojected, less the eye, both in homogeneous form, is linear across the screen.
const char* kSkyVs = R"(#version 330 core
uniform mat4 u_inv_view_proj;
uniform vec3 u_eye;
out vec3 v_ray;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vec4 far = u_inv_view_proj * vec4(p, 1.0, 1.0);
    v_ray = far.xyz - u_eye * far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
// k is 0 at the horizon from either side, so the two halves meet without a seam. Below it the haze
// is complete at t = -0.625, where 0.625 * 1.6 = 1, and the min holds it there further down.
const char* kSkyFs = R"(#version 330 core
in vec3 v_ray;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_below;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
out vec4 frag;
void main() {
    vec3 dir = normalize(v_ray);
    float t = dir.y;
    // One power for both halves: up to the zenith above the horizon, down to the haze below.
    bool up = t >= 0.0;
    float k = pow(up ? t : min(-t * 1.6, 1.0), up ? 0.55 : 0.6);
    vec3 c = mix(u_horizon, up ? u_zenith : u_below, k);
    // Sun disc and glow: sun^400 and sun^12 by squaring (400 = 256 + 128 + 16, 12 = 8 + 4).
    float s = max(dot(dir, -u_light_dir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16;
    float s64 = s32 * s32, s128 = s64 * s64, s256 = s128 * s128;
    c += u_light_color * (s256 * s128 * s16 * 0.9 + s8 * s4 * 0.12);
    frag = vec4(c, 1.0);
}
)";

// Each corner is moved along the camera's right and up axes, so the quad faces the camera. Corners
// lie at plus or minus 0.5: i_pos_size.w is therefore the full width, and v_uv runs from -1 to 1.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_pos_size;
layout(location = 2) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec3 w = i_pos_size.xyz + (u_right * a_corner.x + u_up * a_corner.y) * i_pos_size.w;
    v_uv = a_corner * 2.0;
    v_color = i_color;
    gl_Position = u_view_proj * vec4(w, 1.0);
}
)";
// r is the squared distance from the centre, and the discard cuts the quad to a disc. Half way to
// the rim r is 0.25 and the alpha factor 1 - 0.0625 = 0.9375; at the rim it is 0. The colour
// leaves multiplied by alpha, as the blend function in draw_particles() expects.
const char* kParticleFs = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 frag;
void main() {
    float r = dot(v_uv, v_uv);
    if (r > 1.0) discard;
    float a = (1.0 - r * r) * v_color.a;
    frag = vec4(min(v_color.rgb * 1.25, 1.0) * a, a);
}
)";

// Six floats a vertex, position then normal, which is the 24-byte stride make_mesh() declares. The
// box and cylinder builders divide v.size() by 6 to find their next vertex index.
void push(std::vector<float>& v, Vec3 p, Vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// Triangles are wound so that cross(b - a, c - a) points out of the shape.
void box_mesh(std::vector<float>& v, std::vector<unsigned>& idx) {
    struct Face {
        Vec3 n, u, w;
    };
    // In each row cross(u, w) equals n, which gives both triangles of the face their outward
    // winding. Keep that when changing a row, or the face is culled. Faces share no vertices
    // because their normals differ, so a box has 24.
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const Face& f : faces) {
        unsigned base = static_cast<unsigned>(v.size() / 6);
        Vec3 c = f.n * 0.5f, u = f.u * 0.5f, w = f.w * 0.5f;
        push(v, c - u - w, f.n);
        push(v, c + u - w, f.n);
        push(v, c + u + w, f.n);
        push(v, c - u + w, f.n);
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

// Side vertices are shared between neighbouring segments (smooth normals), and each cap is a
// fan around one centre vertex: the triangles of a segment-by-segment mesh with under half
// its vertices, which the vertex stage is then run on.
void cylinder_mesh(std::vector<float>& v, std::vector<unsigned>& idx, int seg) {
    // The modulo puts the closing column, i = seg, at exactly the position of the first, so
    // rounding leaves no crack in the side.
    auto rim = [seg](int i) {
        float a = 2 * kPi * (i % seg) / seg;
        return Vec3{std::cos(a), 0, std::sin(a)};
    };
    unsigned side = static_cast<unsigned>(v.size() / 6);
    for (int i = 0; i <= seg; ++i) {
        Vec3 n = rim(i);
        push(v, n * 0.5f + Vec3{0, -0.5f, 0}, n);
        push(v, n * 0.5f + Vec3{0, 0.5f, 0}, n);
    }
    for (unsigned i = 0; i < static_cast<unsigned>(seg); ++i) {
        // Vertices alternate bottom and top, so segment 3 uses side + 6 to side + 9.
        unsigned b0 = side + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        idx.insert(idx.end(), {b0, t0, t1, b0, t1, b1});
    }
    for (float y : {0.5f, -0.5f}) {
        Vec3 n{0, y * 2, 0};
        unsigned centre = static_cast<unsigned>(v.size() / 6);
        push(v, {0, y, 0}, n);
        for (int i = 0; i < seg; ++i) push(v, rim(i) * 0.5f + Vec3{0, y, 0}, n);
        for (unsigned i = 0; i < static_cast<unsigned>(seg); ++i) {
            // The modulo closes the fan: of 28 segments, the last joins rim vertices 27 and 0.
            unsigned a = centre + 1 + i, b = centre + 1 + (i + 1) % static_cast<unsigned>(seg);
            // The rim runs from +x towards +z, an order whose cross product points down. The top
            // cap therefore takes its rim vertices in reverse to face up.
            if (y > 0)
                idx.insert(idx.end(), {centre, b, a});
            else
                idx.insert(idx.end(), {centre, a, b});
        }
    }
}

// Builds rows of latitude from the bottom pole to the top, each with seg + 1 vertices so that the
// last column meets the first. Indices count from 0, so v has to be empty on entry. With 14 rings
// and 24 segments this gives 375 vertices and 672 triangles. In the rows at the poles one triangle
// of each cell shrinks to almost no area.
void sphere_mesh(std::vector<float>& v, std::vector<unsigned>& idx, int rings, int seg) {
    for (int i = 0; i <= rings; ++i) {
        float lat = -kPi / 2 + kPi * i / rings;
        for (int j = 0; j <= seg; ++j) {
            float lon = 2 * kPi * j / seg;
            Vec3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
            push(v, n * 0.5f, n);
        }
    }
    auto at = [seg](int i, int j) { return static_cast<unsigned>(i * (seg + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < seg; ++j)
            idx.insert(idx.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                   at(i + 1, j + 1), at(i, j + 1)});
}

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace

SceneRenderer::SceneRenderer() = default;

// The glDelete calls skip names that are 0. The context that made the objects has to be current
// still.
SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    glDeleteBuffers(1, &instance_vbo_);
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteVertexArrays(1, &particle_vao_);
    glDeleteBuffers(1, &particle_quad_);
    glDeleteBuffers(1, &particle_vbo_);
    glDeleteFramebuffers(1, &shadow_fbo_);
    glDeleteTextures(1, &shadow_tex_);
}

// Records the vertex, index and instance layout in one vertex array, so that a draw has only to
// bind it. instance_vbo_ has to exist by now, because each attribute pointer captures the buffer
// bound at that moment. The index buffer binding belongs to the vertex array too, and so is made
// while the array is bound.
SceneRenderer::Mesh SceneRenderer::make_mesh(const std::vector<float>& verts,
                                             const std::vector<unsigned>& idx) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)),
                 verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)),
                 idx.data(), GL_STATIC_DRAW);
    m.count = static_cast<GLsizei>(idx.size());
    // Per-instance attributes: the model matrix's columns, the colour and the emission.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    for (int i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(16 * i)));
        // Advances the attribute once per instance instead of once per vertex. The colour, i = 4,
        // starts at byte 64 of Instance and the emission at byte 80.
        glVertexAttribDivisor(2 + i, 1);
    }
    glBindVertexArray(0);
    return m;
}

bool SceneRenderer::init(std::string& error) {
    if (!lit_.build(kLitVs, kLitFs, error) || !depth_.build(kDepthVs, kDepthFs, error) ||
        !sky_.build(kSkyVs, kSkyFs, error) || !particle_.build(kParticleVs, kParticleFs, error))
        return false;
    // Made before the meshes, as make_mesh() ties their instance attributes to it.
    glGenBuffers(1, &instance_vbo_);
    std::vector<float> v;
    std::vector<unsigned> idx;
    auto mesh = [&](auto fill) {
        // Emptied for each mesh, so that indices start at 0, which sphere_mesh() relies on.
        v.clear(), idx.clear();
        fill();
        return make_mesh(v, idx);
    };
    meshes_[0] = mesh([&] { box_mesh(v, idx); });
    meshes_[kCylinder] = mesh([&] { cylinder_mesh(v, idx, 28); });
    meshes_[kSphere] = mesh([&] { sphere_mesh(v, idx, 14, 24); });
    // With 12 segments the outline strays from the circle by up to 3.4 percent of the radius,
    // against 0.6 percent with 28. collect() chooses between the two by size on screen.
    meshes_[kCylinderFar] = mesh([&] { cylinder_mesh(v, idx, 12); });
    meshes_[kSphereFar] = mesh([&] { sphere_mesh(v, idx, 7, 12); });
    // The sky shader makes its corners from gl_VertexID and needs no attributes, but a core
    // profile still draws only with a vertex array bound.
    glGenVertexArrays(1, &sky_vao_);

    // Particles: one quad, instanced.
    glGenVertexArrays(1, &particle_vao_);
    glBindVertexArray(particle_vao_);
    const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                          -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenBuffers(1, &particle_quad_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_quad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glGenBuffers(1, &particle_vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    // A particle is eight floats, 32 bytes: position and size, then colour, in the order
    // draw_particles() writes them.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    // Shadow map.
    glGenTextures(1, &shadow_tex_);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    // 16-bit depth: the light's 500 m range in steps of under a centimetre, far finer than the
    // comparison's bias, at half the memory (and half the clearing) of 24-bit depth.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadow_size_, shadow_size_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, the linear filter blends the results of the depth tests and not the
    // depths themselves. This is the 2 x 2 filtering that shadow_at() builds on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
    // There is no colour attachment, and a framebuffer that still names one as its draw or read
    // buffer can count as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // Without a usable framebuffer the scene is drawn unshadowed and init() still succeeds.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) shadows = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Fills the per-mesh lists for the coming draws: shadow casters, opaque shapes and translucent
// ones. The caster test does not depend on the camera test, since a shape outside the view can
// still throw a shadow into it. A null light_vp leaves the shadow lists empty. forward has to be
// of unit length, because its dot products are compared with radii.
void SceneRenderer::collect(const Mat4& view_proj, Vec3 eye, Vec3 forward, float pixels_per_unit,
                            const Mat4* light_vp, float light_radius) {
    for (auto& s : batches_)
        for (auto& b : s) b.clear();
    for (auto& b : shadow_batches_) b.clear();
    for (auto& k : opaque_keys_) k.clear();
    stats_ = {};
    // Frustum planes (Gribb-Hartmann) for culling by bounding sphere.
    float planes[6][4];
    for (int i = 0; i < 3; ++i)
        for (int sgn = 0; sgn < 2; ++sgn) {
            // Row 3 plus or minus row i gives a plane that is positive inside: for i = 0 these are
            // w + x >= 0 and w - x >= 0, the left and right sides.
            float* p = planes[i * 2 + sgn];
            for (int c = 0; c < 4; ++c)
                p[c] = view_proj.at(3, c) + (sgn ? -1.0f : 1.0f) * view_proj.at(i, c);
        }
    for (MeshRenderer* r : find_objects_of_type<MeshRenderer>()) {
        if (!r->visible || !r->material) continue;
        Transform& t = r->transform();
        Vec3 ls = t.lossy_scale();
        // A cylinder takes x as its diameter and ignores z; a sphere takes x for all three axes.
        // An uneven object scale can still stretch either one below.
        Vec3 size = r->size;
        int shape = 0;
        if (r->shape == RenderShapeKind::Cylinder) {
            shape = kCylinder;
            size = {r->size.x, r->size.y, r->size.x};
        } else if (r->shape == RenderShapeKind::Sphere) {
            shape = kSphere;
            size = {r->size.x, r->size.x, r->size.x};
        }
        Quat q = t.rotation();
        Vec3 centre =
            t.position() + q * Vec3{r->offset.x * ls.x, r->offset.y * ls.y, r->offset.z * ls.z};
        Vec3 s{size.x * ls.x, size.y * ls.y, size.z * ls.z};
        // Half the diagonal of the scaled box encloses the box and the round shapes inside it: a
        // size of 2 x 2 x 1 has a diagonal of 3 and a radius of 1.5.
        float radius = 0.5f * Vec3{s.x, s.y, s.z}.length();
        bool visible = true;
        for (auto& p : planes) {
            // The planes are not normalised, so dividing by n turns the value into a distance that
            // can be compared with the radius. A sphere that only touches the view is kept.
            float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if ((p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3]) / n < -radius) {
                visible = false;
                break;
            }
        }
        // Round shapes whose cross-section stays under kFarPixels in radius on screen (at the
        // near side of their bounding sphere) take the coarser mesh: its outline is then within
        // about half a pixel of the fine one.
        if (shape != kBox) {
            float cross = 0.5f * std::max(s.x, s.z);
            // The floor of 0.01 keeps the depth positive when the sphere reaches the eye, which
            // then selects the fine mesh for all but tiny shapes. For scale: at 1080 pixels high
            // and 60 degrees pixels_per_unit is about 935, so a radius of 0.5 at depth 100 covers
            // 4.7 pixels.
            float depth = std::max(Vec3::dot(centre - eye, forward) - radius, 0.01f);
            if (cross * pixels_per_unit < kFarPixels * depth)
                shape = shape == kCylinder ? kCylinderFar : kSphereFar;
        }
        Mat4 m = Mat4::trs(centre, q, s);
        Instance in;
        std::copy(m.m.begin(), m.m.end(), in.m);
        Color c = r->material->color();
        Color e = r->material->color("_EmissionColor");
        in.color[0] = c.r, in.color[1] = c.g, in.color[2] = c.b, in.color[3] = c.a;
        in.emission[0] = e.r, in.emission[1] = e.g, in.emission[2] = e.b, in.emission[3] = e.a;
        bool transparent = c.a < 0.999f;
        if (r->cast_shadows && !transparent && light_vp) {
            // Only casters whose bounding sphere reaches into the light's box.
            Vec3 l = light_vp->transform_point(centre);
            // The light's box runs from -1 to 1 on each axis here, so a radius is divided by half
            // the box's extent. The 250 is half the depth range draw() gives the light, and the
            // two have to change together. A radius of 5 lets a centre lie 0.02 past the end in
            // depth.
            float mx = 1 + radius / light_radius, mz = 1 + radius / 250.0f;
            if (std::fabs(l.x) <= mx && std::fabs(l.y) <= mx && std::fabs(l.z) <= mz)
                shadow_batches_[shape].push_back(in);
        }
        if (!visible) {
            // Counts what the camera does not see; such a shape may still be in the shadow list.
            ++stats_.culled;
            continue;
        }
        // Pushed in step with the opaque list, because the sort below pairs key i with instance i.
        if (!transparent) opaque_keys_[shape].push_back(Vec3::dot(centre - eye, forward) - radius);
        batches_[shape][transparent ? 1 : 0].push_back(in);
        ++stats_.instances;
    }
    // Opaque shapes nearest first (by the near side of their bounding sphere), so that the
    // depth test rejects hidden pixels before the lit shader runs on them.
    for (int shape = 0; shape < kMeshes; ++shape) {
        auto& list = batches_[shape][0];
        auto& keys = opaque_keys_[shape];
        order_.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) order_[i] = {keys[i], static_cast<unsigned>(i)};
        // Pairs compare by depth and then by index, so shapes at equal depth keep the order they
        // were collected in.
        std::sort(order_.begin(), order_.end());
        sorted_.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) sorted_[i] = list[order_[i].second];
        // Swapping hands the old storage to sorted_ for the next mesh, so neither vector has to be
        // allocated anew.
        list.swap(sorted_);
    }
}

// Draws one list of each mesh with whichever program is bound, so the caller binds it and sets its
// uniforms first.
void SceneRenderer::draw_instances(GlProgram&, bool transparent) {
    for (int s = 0; s < kMeshes; ++s) {
        auto& list = batches_[s][transparent ? 1 : 0];
        if (list.empty()) continue;
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        // Replaces the whole store, so draws already issued keep their data although the meshes
        // share the buffer. The vertex arrays refer to the buffer by name and need no new setup.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)),
                     list.data(), GL_STREAM_DRAW);
        glBindVertexArray(meshes_[s].vao);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[s].count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.size()));
    }
}

// Steps each effect by dt: it spawns, then moves and ages the particles, then drops those that
// reached their life. particles_[p] creates an effect's state on first sight, and the last line
// removes the state of effects no longer found.
void SceneRenderer::update_particles(float dt) {
    std::uniform_real_distribution<float> u(-1, 1);
    std::map<const Component*, bool> live;
    for (ParticleEffect* p : find_objects_of_type<ParticleEffect>()) {
        live[p] = true;
        Emitter& em = particles_[p];
        Vec3 origin = p->transform().position();
        auto spawn = [&](bool burst) {
            // u gives -1 to 1. A burst scatters in all directions, while a steady stream takes y
            // from 0.6 to 1 and so always rises at first.
            Vec3 d{u(rng_), burst ? u(rng_) : 0.6f + 0.4f * std::fabs(u(rng_)), u(rng_)};
            Particle pt;
            pt.pos = origin;
            pt.vel = d.normalized() * p->speed * (0.6f + 0.4f * std::fabs(u(rng_)));
            // Lives vary from 70 to 100 percent of the effect's. The floor of 0.05 also keeps the
            // division by life in draw_particles() finite.
            pt.life = std::max(0.05f, p->lifetime * (0.7f + 0.3f * std::fabs(u(rng_))));
            em.list.push_back(pt);
        };
        // However high the rate, an effect holds at most kMaxAlive particles.
        const size_t most = ParticleEffect::kMaxAlive;
        // Tested before subtracting, as an unsigned difference would wrap round to a huge number.
        const size_t room = em.list.size() < most ? most - em.list.size() : 0;
        if (p->one_shot) {
            // A burst each time emission switches on.
            if (p->emitting && !em.was_emitting) {
                // For a one-shot effect the rate is the size of the burst, not a number per
                // second. It is compared as a float first, since a value too large for size_t
                // cannot be converted. A rate of 40 with room for 25 spawns 25.
                const size_t burst =
                    p->rate < static_cast<float>(room) ? static_cast<size_t>(p->rate) : room;
                for (size_t i = 0; i < burst; ++i) spawn(true);
            }
        } else if (p->emitting) {
            // The fraction is carried over so that low rates are not rounded away: a rate of 50 at
            // 0.016 s adds 0.8, so the first frame spawns none and the second, at 1.6, spawns one
            // and keeps 0.6.
            em.carry += p->rate * dt;
            for (; em.carry >= 1 && em.list.size() < most; em.carry -= 1) spawn(false);
        }
        em.was_emitting = p->emitting;
        // New particles take this step too, so they are already dt old when first drawn.
        for (auto& pt : em.list) {
            pt.age += dt;
            pt.vel.y -= 2.5f * dt;
            pt.pos += pt.vel * dt;
        }
        std::erase_if(em.list, [](const Particle& pt) { return pt.age >= pt.life; });
    }
    std::erase_if(particles_, [&](const auto& kv) { return !live.count(kv.first); });
}

// Gathers the particles of all effects into one buffer and draws them in a single call, with right
// and up being the camera's axes. Depth testing is on from draw(), so shapes in front hide them.
void SceneRenderer::draw_particles(const Mat4& view_proj, Vec3 right, Vec3 up) {
    std::vector<float> data;
    for (ParticleEffect* p : find_objects_of_type<ParticleEffect>()) {
        auto it = particles_.find(p);
        if (it == particles_.end()) continue;
        for (auto& pt : it->second.list) {
            // k falls from 1 to 0 over the particle's life. The alpha fades with it while the size
            // shrinks to half: half way through, the size is at 75 percent and the alpha at 50.
            float k = 1 - pt.age / pt.life;
            data.insert(data.end(), {pt.pos.x, pt.pos.y, pt.pos.z, p->size * (0.5f + 0.5f * k),
                                     p->color.r, p->color.g, p->color.b, p->color.a * k});
        }
    }
    stats_.particles = static_cast<int>(data.size() / 8);
    if (data.empty()) return;
    particle_.use();
    particle_.set("u_view_proj", view_proj);
    particle_.set("u_right", right);
    particle_.set("u_up", up);
    glBindVertexArray(particle_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // Premultiplied blending: soft round sparks that keep their colour where they pile up.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Particles write no depth, or the quad of a near one would cut away those drawn behind it
    // later.
    glDepthMask(GL_FALSE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, stats_.particles);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws one frame into the default framebuffer, with dt advancing only the particles. Without a
// camera or a directional light the view and sun set here stand in. h divides the aspect ratio and
// so must not be 0. Depth test, blending and culling are off again on return.
void SceneRenderer::draw(int w, int h, float dt) {
    Camera* cam = Camera::main();
    Vec3 eye{0, 8, -25};
    Quat rot = Quat::look_rotation(Vec3{0, -0.25f, 1}.normalized());
    float fov = 60, n = 0.3f, f = 1500;
    Color bg{0.55f, 0.75f, 0.95f, 1};
    if (cam) {
        eye = cam->transform().position();
        rot = cam->transform().rotation();
        fov = cam->field_of_view;
        // A perspective needs a near plane above 0, and keeping the far plane at least 1 beyond it
        // keeps f - n from reaching 0 in Mat4::perspective().
        n = std::max(0.01f, cam->near_clip);
        f = std::max(n + 1, cam->far_clip);
        bg = cam->background;
    }
    Vec3 light_dir = Vec3{0.35f, -0.8f, 0.45f}.normalized();
    Vec3 light_color{1, 0.97f, 0.9f};
    if (auto* light = find_object_of_type<DirectionalLight>()) {
        light_dir = light->transform().forward().normalized();
        light_color = rgb(light->color) * light->intensity;
    }
    Mat4 view = Mat4::view(eye, rot);
    Mat4 proj = Mat4::perspective(fov, static_cast<float>(w) / h, n, f);
    Mat4 view_proj = proj * view;

    Vec3 base = rgb(bg);
    // The sky's shades all derive from the background colour. The horizon is also the fog colour,
    // so distant shapes fade into the sky behind them.
    Vec3 horizon = mix(base, {1, 1, 1}, 0.45f);
    Vec3 zenith = base * 0.72f;
    Vec3 below = mix(horizon, Vec3{0.36f, 0.45f, 0.42f}, 0.55f);

    update_particles(dt);

    // Shadow map around the part of the world in front of the camera, snapped to its texels so
    // that it does not shimmer as the camera moves.
    const float radius = kShadowRadius;
    Mat4 light_vp;
    bool shadow_on = shadows;
    Vec3 fwd = rot * Vec3::forward();
    if (shadow_on) {
        // The view direction is flattened to the ground and the focus set 0.6 of the radius ahead,
        // so more of the map lies in front of the camera than behind it.
        Vec3 focus = eye + Vec3{fwd.x, 0, fwd.z}.normalized() * (radius * 0.6f);
        // The up vector must not be parallel to the direction, so a nearly vertical light takes
        // forward instead.
        Quat lrot = Quat::look_rotation(
            light_dir, std::fabs(light_dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
        // Placed at the origin and not at the eye, so that the texel grid stays fixed in the world
        // while the light's direction holds.
        Mat4 lview0 = Mat4::view({0, 0, 0}, lrot);
        Vec3 fl = lview0.transform_point(focus);
        float texel = 2 * radius / shadow_size_;
        // The focus moves in whole texels only: with a texel of 0.1, 3.27 becomes 3.2. Depth needs
        // no snapping, as the grid lies in x and y.
        fl.x = std::floor(fl.x / texel) * texel;
        fl.y = std::floor(fl.y / texel) * texel;
        // Puts the focus at depth 250, the middle of the 0 to 500 range, which leaves 250 units
        // towards the light for tall casters.
        Mat4 lview = Mat4::translate_view(lview0, fl, 250);
        light_vp = Mat4::ortho(-radius, radius, -radius, radius, 0, 500) * lview;
    }
    // Pixels a unit long spans, one unit in front of the eye.
    float pixels_per_unit = 0.5f * static_cast<float>(h) / std::tan(fov * kDegToRad * 0.5f);
    collect(view_proj, eye, fwd, pixels_per_unit, shadow_on ? &light_vp : nullptr, radius);
    if (shadow_on) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
        glViewport(0, 0, shadow_size_, shadow_size_);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Both sides of a shape go into the map. The polygon offset pushes the stored depths away
        // from the light and, with the shader's own bias, keeps lit surfaces from shadowing
        // themselves.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        depth_.use();
        depth_.set("u_view_proj", light_vp);
        for (int s = 0; s < kMeshes; ++s) {
            auto& list = shadow_batches_[s];
            if (list.empty()) continue;
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(Instance)),
                         list.data(), GL_STREAM_DRAW);
            glBindVertexArray(meshes_[s].vao);
            glDrawElementsInstanced(GL_TRIANGLES, meshes_[s].count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(list.size()));
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    glViewport(0, 0, w, h);
    // Depth only: every pixel is then covered by an opaque shape or by the sky.
    glClear(GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    // The sky is drawn at exactly the cleared depth of 1, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // view space keeps the world's left-handed axes
    lit_.use();
    lit_.set("u_view_proj", view_proj);
    lit_.set("u_light_dir", light_dir);
    lit_.set("u_light_color", light_color);
    lit_.set("u_sky", mix(base, {1, 1, 1}, 0.3f));
    lit_.set("u_ground", Vec3{0.42f, 0.38f, 0.34f});
    lit_.set("u_fog_color", horizon);
    // The fog distance is 60 percent of the far clip, at most 420: a far clip of 500 gives 300 and
    // one of 1500 gives 420. Shapes are thus about 94 percent fog or more where the far plane cuts
    // them off.
    lit_.set("u_fog_density", 1.0f / std::min(f * 0.6f, 420.0f));
    lit_.set("u_eye", eye);
    lit_.set("u_light_vp", light_vp);
    // With shadows off light_vp is still all zeros, and this flag makes the shader return before
    // using it.
    lit_.set("u_shadow_on", shadow_on ? 1 : 0);
    // One texel in texture coordinates, unlike `texel` above, which is in world units.
    lit_.set("u_shadow_texel", 1.0f / shadow_size_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    lit_.set("u_shadow", 0);
    draw_instances(lit_, false);

    // The sky where no opaque shape is: on the far plane, depth-tested, writing no depth.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    sky_.use();
    sky_.set("u_inv_view_proj", view_proj.inverse());
    sky_.set("u_eye", eye);
    sky_.set("u_zenith", zenith);
    sky_.set("u_horizon", horizon);
    sky_.set("u_below", below);
    sky_.set("u_light_dir", light_dir);
    sky_.set("u_light_color", light_color);
    glBindVertexArray(sky_vao_);
    // One triangle with corners at (-1, -1), (3, -1) and (-1, 3) covers the whole screen.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);

    // The uniforms set for the opaque pass are kept by the program, and the shadow map is still
    // bound, so rebinding is enough.
    lit_.use();
    // Translucent shapes after the opaque ones and the sky, without writing depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_instances(lit_, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // Comes last because neither the translucent shapes nor the particles write depth, so the
    // order of drawing decides what lies on top.
    draw_particles(view_proj, rot * Vec3::right(), rot * Vec3::up());
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace frontend
