/*
 * Keeps the strikeable nodes of placed buildings in the sky's global target list. The template
 * only carries the CRCs; a copy made for an owner looks them up in that owner's tree and registers
 * what it finds, and its destructor takes the same nodes out again.
 */
#include "game/objects/units/structures/LightningBuildingPhysics.h"

#include "engine/scene/objects/KedoObject.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/objects/units/structures/LightningBuildingClass.h"

KEDO_TYPE_DEFINE(LightningBuildingPhysics);

LightningBuildingPhysics::LightningBuildingPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc,
                                                   const LightningBuildingClass& cls)
    : BuildingPhysics(owner, desc, cls) {
    for (int i = 0; i < kMaxNodes; ++i) mNodes[i] = cls.lightningNodes[i];
}

LightningBuildingPhysics::LightningBuildingPhysics(const LightningBuildingPhysics& other, KedoObject* owner)
    : BuildingPhysics(other, owner) {
    for (int i = 0; i < kMaxNodes; ++i) {
        mNodes[i] = other.mNodes[i];
        auto* node = mNodes[i] && owner ? static_cast<KedoObject*>(owner->Find(mNodes[i])) : nullptr;
        // Only a node that got a place is remembered, so with a full list the destructor removes
        // nothing it did not add.
        if (node && Register(node)) mRegistered[i] = node;
    }
}

LightningBuildingPhysics::~LightningBuildingPhysics() {
    for (KedoObject* node : mRegistered)
        if (node) Unregister(node);
}

KedoTransform* LightningBuildingPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) LightningBuildingPhysics(*this, owner);
}

bool LightningBuildingPhysics::Register(KedoObject* node) {
    if (SkyLightning::targetCount >= SkyLightning::kMaxTargets) return false;
    SkyLightning::targetList[SkyLightning::targetCount++] = node;
    return true;
}

void LightningBuildingPhysics::Unregister(KedoObject* node) {
    for (int i = 0; i < SkyLightning::targetCount; ++i) {
        if (SkyLightning::targetList[i] != node) continue;
        // The last entry fills the gap, so removal does not keep the list's order. If the node is
        // itself last, it is copied onto itself and then cleared.
        SkyLightning::targetList[i] = SkyLightning::targetList[--SkyLightning::targetCount];
        SkyLightning::targetList[SkyLightning::targetCount] = nullptr;
        return;
    }
}
