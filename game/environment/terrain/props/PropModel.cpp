/*
 * Releases a model's counted collision shape on destruction and reads the keys grass and mesh
 * scopes share, which each kind's Load hands over from its default case.
 */
#include "game/environment/terrain/props/PropModel.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/scene/collision/KedoCollision.h"

PropModel::~PropModel() {
    if (mCollision) mCollision->Release();
}

void PropModel::LoadCommonKey(FScope* key) {
    switch (key->GetNameCRC()) {
    case CalcLowerCRC("MaxDist", 0):
        mMaxDist = key->NextArgFloat();
        break;
    case CalcLowerCRC("Frequency", 0):
        mFrequency = key->NextArgFloat();
        break;
    case 0x9A5ACC21u: // the upright factor
        mUpright = key->NextArgFloat();
        break;
    // Keys known to neither kind are skipped without a report.
    default:
        break;
    }
}
