// A cut-scene key at a fixed place in the world, optionally with an orientation of its own.
#pragma once

#include "game/views/player/cinematic/CinInfo.h"

// Gives the cut-scene a key that needs no game object: its place is fixed when it is built.
class CinPosition : public CinInfo {
public:
    CinPosition(const KedoVector3& base, float travel, unsigned int id, float hold,
                const KedoVector3& offset);

    int GetSplineType() const override { return 0; }
    bool UseRotation() const override { return useRotation; }
    KedoQuaternion GetRotation() const override { return rotation; }
    KedoVector3 GetPosition() override { return base + offset; }
    GameObject* GetTarget() override { return nullptr; }
    unsigned int GetTargetCRC() const override { return 0; }
    // Zero because GetPosition has already added the stored offset; returning it here too would
    // let a caller count it twice.
    KedoVector3 GetOffset() const override { return KedoVector3(0.0f, 0.0f, 0.0f); }

    // Sets value and flag together, so UseRotation is true only after a rotation was given.
    void SetRotation(const KedoQuaternion& q) {
        rotation = q;
        useRotation = true;
    }

private:
    KedoVector3 base;
    KedoQuaternion rotation;
    bool useRotation = false;
};
