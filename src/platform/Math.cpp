/*
 * Builds rotations from an axis, Euler angles or a direction, combines and blends them, and turns
 * them back into Euler degrees. Angles are degrees at the interface and radians inside. Lengths
 * too close to zero to divide by give a fixed result, such as a zero angle or the identity.
 */
#include "platform/Math.h"

float Vec3::angle(Vec3 a, Vec3 b) {
    float denom = std::sqrt(dot(a, a) * dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    float c = std::clamp(dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRadToDeg;
}

Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    // A quaternion holds half the angle: 90 degrees about up gives about (0.707, 0, 0.707, 0).
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {std::cos(h), n.x * s, n.y * s, n.z * s};
}

Quat Quat::euler(Vec3 d) {
    // q = qy * qx * qz: z applied first, then x, then y.
    return angle_axis(d.y, Vec3::up()) * angle_axis(d.x, Vec3::right()) *
           angle_axis(d.z, Vec3::forward());
}

// The order matters: the product applies o first, then this rotation.
Quat Quat::operator*(Quat o) const {
    return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

// Equals q * v * inverse for a unit quaternion, with two cross products in place of two full
// products. Other lengths would distort the vector.
Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(w * w + x * x + y * y + z * z);
    if (l < 1e-12f) return identity();
    return {w / l, x / l, y / l, z / l};
}

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -0.000001 rounds to exactly 360 when 360 is added, which would leave
    // the [0, 360) range.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 Quat::euler_angles() const {
    Quat q = normalized();
    // Rotation matrix entries needed for the y-x-z decomposition.
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    // With the pitch near 90 degrees up or down, yaw and roll turn about the same line and m02 and
    // m22 both approach zero. Roll is therefore fixed at 0 and yaw takes the whole turn.
    if (std::fabs(sx) > 0.99999f) {
        ex = std::asin(sx);
        ey = std::atan2(-m20, m00);
        ez = 0;
    } else {
        ex = std::asin(sx);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    }
    return {wrap360(ex * kRadToDeg), wrap360(ey * kRadToDeg), wrap360(ez * kRadToDeg)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.length() < 1e-6f) return identity();
    Vec3 r = Vec3::cross(up, f);
    if (r.length() < 1e-6f) r = Vec3::cross(Vec3::forward(), f);  // forward parallel to up
    r = r.normalized();
    Vec3 u = Vec3::cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    // Each branch takes the root for a component that is large in its case, so the divisions by s
    // stay well away from zero. For the identity matrix tr is 3, s is 4 and w is 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {0.25f * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {(m21 - m12) / s, 0.25f * s, (m01 + m10) / s, (m02 + m20) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25f * s};
    }
    return q.normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = dot(a, b);
    // q and -q are the same rotation; flipping one makes the blend take the shorter way.
    if (d < 0) {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    // For nearly equal rotations sin(th) approaches zero, so a straight blend replaces the
    // division by it.
    if (d > 0.9995f) {
        Quat r{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
               a.z + (b.z - a.z) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb}
        .normalized();
}

namespace mathf {
float ping_pong(float t, float length) {
    if (length <= 0) return 0;
    // With length 3, t = 4 gives m = 4 and a result of 3 - 1 = 2, already on the way down.
    float m = std::fmod(std::fabs(t), length * 2);
    return length - std::fabs(m - length);
}
double round_half_even(double v) { return std::nearbyint(v); }  // default FE_TONEAREST
}  // namespace mathf
