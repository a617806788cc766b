/*
 * Implements the header's vector and matrix helpers for row vectors multiplied on the left.
 * Because of that convention, multiply(a, b) applies a before b, and translation sits in elements
 * 12 to 14.
 */
#include "gallery/GalleryMath.h"

#include <cmath>

namespace gallerymath {

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec3 normalised(const Vec3& v)
{
    const float l = length(v);
    // A zero-length vector comes back unchanged rather than divided by zero, so (0, 0, 0) stays
    // (0, 0, 0).
    if (l == 0.0f)
        return v;
    return {v.x / l, v.y / l, v.z / l};
}

Matrix identity() { return Matrix{}; }

Matrix translation(float x, float y, float z)
{
    Matrix r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix scaling(float x, float y, float z)
{
    Matrix r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

// r[i][j] is the sum over k of a[i][k] x b[k][j]. With row vectors, v times the result equals (v
// times a) times b, so a's transform happens first.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

namespace {

// Treats v as the row (x, y, z, 1) and takes column j of m. Row 3, elements 12 to 15, is added
// with weight 1, which is how translation enters.
void rowTimes(const Vec3& v, const Matrix& m, float out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = v.x * m.m[j] + v.y * m.m[4 + j] + v.z * m.m[8 + j] + m.m[12 + j];
}

}  // namespace

Vec3 transformPoint(const Vec3& v, const Matrix& m)
{
    // The fourth component is discarded, which suits matrices whose last column is (0, 0, 0, 1).
    float r[4];
    rowTimes(v, m, r);
    return {r[0], r[1], r[2]};
}

Vec3 transformCoordinate(const Vec3& v, const Matrix& m)
{
    float r[4];
    rowTimes(v, m, r);
    // With w equal to zero the undivided components are returned instead of dividing by zero.
    if (r[3] == 0.0f)
        return {r[0], r[1], r[2]};
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// The axis is used as given, without normalising. With c = cos, s = sin and t = 1 - c, an angle of
// 0 gives c = 1 and s = t = 0, which is the identity.
Matrix rotationAxis(const Vec3& a, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;
    Matrix r;
    const float rows[16] = {
        t * a.x * a.x + c,       t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y, 0,
        t * a.x * a.y + s * a.z, t * a.y * a.y + c,       t * a.y * a.z - s * a.x, 0,
        t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c,       0,
        0,                       0,                       0,                       1,
    };
    for (int i = 0; i < 16; ++i)
        r.m[i] = rows[i];
    return r;
}

// z points from the eye to the target, x = up x z and y = z x x. The basis sits in the columns and
// row 3 holds the negated dot products, so the eye maps to the origin and the target to (0, 0,
// distance). If up is parallel to the view direction, x and y stay zero.
Matrix lookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    const Vec3 z = normalised(subtract(at, eye));
    const Vec3 x = normalised(cross(up, z));
    const Vec3 y = cross(z, x);
    Matrix r;
    const float rows[16] = {
        x.x,           y.x,           z.x,           0,
        x.y,           y.y,           z.y,           0,
        x.z,           y.z,           z.z,           0,
        -dot(x, eye),  -dot(y, eye),  -dot(z, eye),  1,
    };
    for (int i = 0; i < 16; ++i)
        r.m[i] = rows[i];
    return r;
}

// w takes the view z through the 1 in row 2. A point at the near plane gives z' = n x depth - n x
// depth = 0, so depth 0. At the far plane it gives (f - n) x depth = f, divided by w = f, so depth
// 1. For example, n = 1 and f = 101 give depth = 1.01.
Matrix perspectiveFovLH(float fovY, float aspect, float nearPlane, float farPlane)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    const float depth = farPlane / (farPlane - nearPlane);
    Matrix r;
    const float rows[16] = {
        xScale, 0,      0,                      0,
        0,      yScale, 0,                      0,
        0,      0,      depth,                  1,
        0,      0,      -nearPlane * depth,     0,
    };
    for (int i = 0; i < 16; ++i)
        r.m[i] = rows[i];
    return r;
}

}  // namespace gallerymath
