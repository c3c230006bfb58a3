/*
 * Ties the unit kinds into the program through one call, Install. It refers to the class globals
 * of the kinds and sets the callbacks through which ObjectTrace and CannonPhysics reach turret and
 * hero code.
 */
#include "game/objects/UnitKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/objects/BuildingClass.h"
#include "game/objects/CarrierClass.h"
#include "game/objects/CraftClass.h"
#include "game/objects/FlyerClass.h"
#include "game/objects/HoverCraftClass.h"
#include "game/objects/LightningBuildingClass.h"
#include "game/objects/ObjectTrace.h"
#include "game/objects/PersonClass.h"
#include "game/objects/StationaryClass.h"
#include "game/objects/TreadClass.h"
#include "game/objects/TurretPhysics.h"
#include "game/objects/VaelClass.h"
#include "game/objects/VaelPhysics.h"
#include "game/objects/WalkerClass.h"
#include "game/weapons/CannonPhysics.h"

void UnitKinds::Install() {
    // Naming the globals here makes this file depend on the files that define them, so a linker
    // taking those from a static library cannot drop them as unreferenced.
    KedoKeepLinked(gCraftClass, gHoverCraft, gRv_HoverCraftClass, gTreadClass, gWalkerClass, gRv_WalkerClass,
                   gPersonClass, gBuildingClass, gLightningBuildingClass, gStationaryClass, gFlyerClass,
                   gRv_FlyerClass, gCarrierClass, gRv_CarrierClass, gVael);
    ObjectTrace::SetPartsFormatter(&TurretPhysics::FormatTrace);
    CannonPhysics::sCheckBulletDeflect = [](KedoTransform* target, const KedoVector3& position,
                                            const KedoVector3& velocity) {
        // The cast gives null for a target of another type, so such a target is left alone.
        if (auto* hero = KedoCast<VaelPhysics>(target)) hero->CheckBulletDeflect(position, velocity);
    };
}
