#include "game/environment/Antenna.h"

KEDO_TYPE_DEFINE(Antenna);

Antenna::Antenna(unsigned int nameId, float length, const KedoMatrix* mount) : mLength(length) {
    mNameCRC = nameId;
    if (mount) SetObjectMatrix(*mount);
}

void Antenna::Update(float, const KedoVector3& acceleration, const KedoMatrix&) {
    mLastAcceleration = acceleration;
    ++mUpdates;
}
