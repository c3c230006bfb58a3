// One camera area of a mission's camera file: a horizontal circle in which the game camera takes a
// fixed pitch and range (kind 0), stands at a fixed point (kind 1) or looks at a fixed point (kind 2).
//
// The file is configuration-language text, one top-level scope per area; scope and key names are
// compared by their case-blind name CRC, and only the CRCs of the three scope names are fixed (data
// files write them as forged names with a readable word in front).
#pragma once

#include "engine/core/KedoVector.h"

class FScope;

struct GameCameraArea {
    enum Kind : int { kFixedPitch = 0, kCameraPoint = 1, kLookAt = 2 };
    static constexpr unsigned int kFixedPitchScope = 0xF4F0C71Eu;
    static constexpr unsigned int kCameraPointScope = 0x3D9C1996u;
    static constexpr unsigned int kLookAtScope = 0x8F6C40D1u;

    KedoVector3 position{0.0f, 0.0f, 0.0f}; // centre; only x and z are used
    float radius = 0.0f;
    int kind = kFixedPitch;
    KedoVector3 cameraPosition{0.0f, 0.0f, 0.0f}; // kind 1: where the camera stands
    KedoVector3 targetPosition{0.0f, 0.0f, 0.0f}; // kind 2: what it looks at
    float distance = 0.0f;                        // kinds 0 and 2: the range
    float pitch = 0.0f;                           // kind 0 (the file's key "yaw" holds it)
    float height = 0.0f;                          // kind 2: kept, not used

    // The area's wish for a camera aiming at point; outputs it does not set keep their values.
    void GetData(const KedoVector3& point, float& pitchOut, float& yawOut, float& rangeOut) const;
    // The area's weight at a horizontal distance d from its centre: 0 at or beyond the radius, rising
    // over the outer fifth to 1.
    float Weight(const KedoVector3& point) const;

    // Reads one top-level scope of a camera file. False, with a message, for a scope that names no
    // kind; keys that name nothing are reported and skipped, omitted ones stay 0.
    static bool FromScope(FScope* scope, GameCameraArea& out);
};
