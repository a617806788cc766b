#pragma once

// The gallery's vector and matrix arithmetic: left-handed coordinates with y up, row vectors
// times matrices, matrices as 16 floats row by row (translation in row 3). Single precision,
// as the camera's motion is defined in it.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float at(int row, int column) const { return m[row * 4 + column]; }
};

namespace gallerymath {

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kTwoPi = 6.2831855f;

Vec3 add(const Vec3& a, const Vec3& b);
Vec3 subtract(const Vec3& a, const Vec3& b);
Vec3 scale(const Vec3& v, float s);
Vec3 cross(const Vec3& a, const Vec3& b);
float dot(const Vec3& a, const Vec3& b);
float length(const Vec3& v);
// v / length; a zero vector stays zero.
Vec3 normalised(const Vec3& v);

Matrix identity();
Matrix translation(float x, float y, float z);
Matrix scaling(float x, float y, float z);
Matrix multiply(const Matrix& a, const Matrix& b);
// (v, 1) times the matrix, first three components.
Vec3 transformPoint(const Vec3& v, const Matrix& m);
// (v, 1) times the matrix, divided by its fourth component.
Vec3 transformCoordinate(const Vec3& v, const Matrix& m);
// The rotation about a unit axis by an angle in radians.
Matrix rotationAxis(const Vec3& axis, float radians);
// The view from the eye toward the point, with the up direction.
Matrix lookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Perspective with the vertical field of view in radians; depth 0 at the near plane, 1 at the far.
Matrix perspectiveFovLH(float fovY, float aspect, float nearPlane, float farPlane);

}  // namespace gallerymath
