// The rigid-body answers of a behaviour that never moves (a turret part, a building, a stationary
// unit): at rest, infinitely heavy and impossible to turn, as a bare transform is, whatever rigid
// body its kind derives from. Used inside the class body.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

// Each member is marked override, so the class must derive from a body that declares them all, and
// it cannot define one of them again itself. The setters and ApplyKinematics are empty: a velocity
// written here is dropped and reads back as zero. The inverse mass is exactly 0, not 1 / 1.1e10,
// so an impulse of 1000 times it changes the velocity by 0 and not by a tiny drift. The expansion
// has no access specifier and takes the one in force where it stands. Keep // comments out of the
// body, as the continued lines would become part of them.
#define KEDO_IMMOVABLE_BODY()                                                                                \
    KedoVector3 GetVelocity() const override {                                                               \
        return {0.0f, 0.0f, 0.0f};                                                                           \
    }                                                                                                        \
    void SetVelocity(const KedoVector3&) override {}                                                         \
    KedoVector3 GetOmega() const override {                                                                  \
        return {0.0f, 0.0f, 0.0f};                                                                           \
    }                                                                                                        \
    void SetOmega(const KedoVector3&) override {}                                                            \
    KedoVector3 GetAcceleration() const override {                                                           \
        return {0.0f, 0.0f, 0.0f};                                                                           \
    }                                                                                                        \
    KedoVector3 GetAlpha() const override {                                                                  \
        return {0.0f, 0.0f, 0.0f};                                                                           \
    }                                                                                                        \
    float GetMass() const override {                                                                         \
        return 1.1e10f;                                                                                      \
    }                                                                                                        \
    float GetMassInv() const override {                                                                      \
        return 0.0f;                                                                                         \
    }                                                                                                        \
    const KedoMatrix& GetInertialMatrixInv() const override {                                                \
        return emptyMatrix;                                                                                  \
    }                                                                                                        \
    void ApplyKinematics(float) override {}
