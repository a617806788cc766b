/*
 * Builds rotation, translation and scale matrices for row vectors and composes them with an
 * in-place product.
 */
#include "imaging/Matrix3.h"

#include <cmath>

Matrix3 Matrix3::Rotation(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix3 r;
    // For a row vector, (1, 0) becomes (c, s), turning from x toward y.
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix3 Matrix3::Translation(float tx, float ty)
{
    Matrix3 t;
    t.m[2][0] = tx;
    t.m[2][1] = ty;
    return t;
}

Matrix3 Matrix3::Scale(float s) { return ScaleAxes(s, s); }

Matrix3 Matrix3::ScaleAxes(float sx, float sy)
{
    Matrix3 t;
    t.m[0][0] = sx;
    t.m[1][1] = sy;
    return t;
}

Matrix3& Matrix3::Multiply(const Matrix3& a)
{
    // Summed into a temporary, since each row of m is read again and a may be this itself.
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][0] * a.m[0][j] + m[i][1] * a.m[1][j] + m[i][2] * a.m[2][j];
    *this = r;
    return *this;
}
