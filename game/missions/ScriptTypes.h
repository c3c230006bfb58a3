// The value types of the script API: a position, a rotation (w first) and a transform laid out as
// the engine's matrix, four rows with the translation last. All are plain values, copied bit for bit;
// the scripts build them in place with the constructors (Vector(x, y, z)) or with braces.
#pragma once

struct Vector {
    Vector() = default;
    constexpr Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Quat {
    // The identity rotation.
    Quat() = default;
    constexpr Quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An object (by handle) and an offset from it, in its frame.
struct Target {
    Target() = default;
    constexpr Target(int handle_, Vector offset_) : handle(handle_), offset(offset_) {}

    int handle = 0;
    Vector offset;
};

struct Matrix {
    float m[16] = {};
};
