#pragma once
// Small matrix helpers for the renderer: column-major 4x4 matrices as OpenGL takes them, and
// 2D affine maps for laying out and hit-testing UI elements.
#include <array>
#include <cmath>

#include "platform/Math.h"

namespace frontend {

struct Mat4 {
    std::array<float, 16> m{};  // column-major: m[col * 4 + row]
    static Mat4 identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vec3 transform_point(Vec3 p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        return w != 0 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
    }
    // Translation * rotation * scale.
    static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
        Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
        Mat4 r = identity();
        r.at(0, 0) = x.x * s.x;
        r.at(1, 0) = x.y * s.x;
        r.at(2, 0) = x.z * s.x;
        r.at(0, 1) = y.x * s.y;
        r.at(1, 1) = y.y * s.y;
        r.at(2, 1) = y.z * s.y;
        r.at(0, 2) = z.x * s.z;
        r.at(1, 2) = z.y * s.z;
        r.at(2, 2) = z.z * s.z;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    // View matrix of an eye at `eye` whose basis is the rotation `q`: the camera looks along its
    // +Z with +Y up and +X to the right, so view space keeps the world's left-handed axes.
    static Mat4 view(Vec3 eye, Quat q) {
        Vec3 x = q * Vec3{1, 0, 0}, y = q * Vec3{0, 1, 0}, z = q * Vec3{0, 0, 1};
        Mat4 r = identity();
        r.at(0, 0) = x.x;
        r.at(0, 1) = x.y;
        r.at(0, 2) = x.z;
        r.at(0, 3) = -Vec3::dot(x, eye);
        r.at(1, 0) = y.x;
        r.at(1, 1) = y.y;
        r.at(1, 2) = y.z;
        r.at(1, 3) = -Vec3::dot(y, eye);
        r.at(2, 0) = z.x;
        r.at(2, 1) = z.y;
        r.at(2, 2) = z.z;
        r.at(2, 3) = -Vec3::dot(z, eye);
        return r;
    }
    // Perspective for a view space looking along +Z (depth grows away from the eye).
    static Mat4 perspective(float fov_y_deg, float aspect, float n, float f) {
        float t = 1.0f / std::tan(fov_y_deg * kDegToRad * 0.5f);
        Mat4 r;
        r.at(0, 0) = t / aspect;
        r.at(1, 1) = t;
        r.at(2, 2) = (f + n) / (f - n);
        r.at(2, 3) = -2 * f * n / (f - n);
        r.at(3, 2) = 1;
        return r;
    }
    // Orthographic box for a view space looking along +Z.
    static Mat4 ortho(float l, float r_, float b, float t, float n, float f) {
        Mat4 r = identity();
        r.at(0, 0) = 2 / (r_ - l);
        r.at(1, 1) = 2 / (t - b);
        r.at(2, 2) = 2 / (f - n);
        r.at(0, 3) = -(r_ + l) / (r_ - l);
        r.at(1, 3) = -(t + b) / (t - b);
        r.at(2, 3) = -(f + n) / (f - n);
        return r;
    }
    // Shifts a view so that `centre` (in that view's space) lands at x = y = 0, z = depth.
    static Mat4 translate_view(const Mat4& v, Vec3 centre, float depth) {
        Mat4 t = identity();
        t.at(0, 3) = -centre.x;
        t.at(1, 3) = -centre.y;
        t.at(2, 3) = -centre.z + depth;
        return t * v;
    }
    Mat4 inverse() const;
};

// Maps a point p to (a*p.x + c*p.y + e, b*p.x + d*p.y + f).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    Affine2 operator*(const Affine2& o) const {  // this after o
        return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    static Affine2 translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine2 scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 rotate(float radians) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    bool invertible() const { return std::fabs(a * d - b * c) > 1e-12f; }
    Affine2 inverse() const {
        float det = a * d - b * c;
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
    }
};

}  // namespace frontend
