// A springy whip antenna that takes a unit node's place and bends with the unit's acceleration.
// (Stand-in: the node and its mount; it keeps the last acceleration it was given and does not bend
// yet.)
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class Antenna : public KedoObject {
public:
    KEDO_TYPE(Antenna, KedoObject)

    // Named by the name CRC, placed by the mount matrix (the replaced node's local matrix).
    Antenna(unsigned int nameId, float length, const KedoMatrix* mount);

    void Update(float dt, const KedoVector3& acceleration, const KedoMatrix& world);

    float GetLength() const { return mLength; }
    const KedoVector3& GetLastAcceleration() const { return mLastAcceleration; }
    int GetUpdateCount() const { return mUpdates; }

private:
    float mLength;
    KedoVector3 mLastAcceleration{0.0f, 0.0f, 0.0f};
    int mUpdates = 0;
};
