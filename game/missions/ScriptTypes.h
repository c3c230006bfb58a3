// The value types of the script API: a position, a rotation (w first) and a transform laid out as
// the engine's matrix, four rows with the translation last.
#pragma once

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Quat {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// An object (by handle) and an offset from it, in its frame.
struct Target {
    int handle = 0;
    Vector offset;
};

struct Matrix {
    float m[16] = {};
};
