/*
 * Joins the concrete unit kinds to code that knows nothing of them, once at start-up: references
 * to the global prototypes keep them linked, while two static hooks give the object trace its
 * turret text and the cannons their deflection check.
 */
#include "game/objects/units/UnitKinds.h"

#include "engine/core/KedoKeepLinked.h"
#include "game/objects/model/ObjectTrace.h"
#include "game/objects/units/CraftClass.h"
#include "game/objects/units/TreadClass.h"
#include "game/objects/units/TurretPhysics.h"
#include "game/objects/units/hero/VaelClass.h"
#include "game/objects/units/hero/VaelPhysics.h"
#include "game/objects/units/hover/CarrierClass.h"
#include "game/objects/units/hover/FlyerClass.h"
#include "game/objects/units/hover/HoverCraftClass.h"
#include "game/objects/units/structures/BuildingClass.h"
#include "game/objects/units/structures/LightningBuildingClass.h"
#include "game/objects/units/structures/StationaryClass.h"
#include "game/objects/units/walker/PersonClass.h"
#include "game/objects/units/walker/WalkerClass.h"
#include "game/weapons/CannonPhysics.h"

void UnitKinds::Install() {
    // A prototype left out here could be discarded by the linker together with its
    // self-registration, and its label would then not be found.
    KedoKeepLinked(gCraftClass, gHoverCraft, gRv_HoverCraftClass, gTreadClass, gWalkerClass, gRv_WalkerClass,
                   gPersonClass, gBuildingClass, gLightningBuildingClass, gStationaryClass, gFlyerClass,
                   gRv_FlyerClass, gCarrierClass, gRv_CarrierClass, gVael);
    ObjectTrace::SetPartsFormatter(&TurretPhysics::FormatTrace);
    CannonPhysics::sCheckBulletDeflect = [](KedoTransform* target, const KedoVector3& position,
                                            const KedoVector3& velocity) {
        // The cast gives null for a target that is not a VaelPhysics, so other targets ignore the
        // shot.
        if (auto* hero = KedoCast<VaelPhysics>(target)) hero->CheckBulletDeflect(position, velocity);
    };
}
