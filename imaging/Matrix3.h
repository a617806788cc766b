#pragma once

// A 3 x 3 single-precision matrix, row-major. A point is the row vector (x, y, 1) transformed as
// p x M, so the translation lies in the third row and M.Multiply(A) means "first M, then A".
struct Matrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    struct Vec2 {
        float x = 0;
        float y = 0;
    };

    static Matrix3 Identity() { return {}; }
    static Matrix3 Rotation(float radians);
    static Matrix3 Translation(float tx, float ty);
    static Matrix3 Scale(float s);
    static Matrix3 ScaleAxes(float sx, float sy);

    // This becomes this x a.
    Matrix3& Multiply(const Matrix3& a);
    Vec2 Transform(Vec2 p) const
    {
        return {p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
    }
};
