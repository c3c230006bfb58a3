#include "game/objects/UnitKinds.h"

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
#include "game/objects/WalkerClass.h"

void UnitKinds::Install() {
    static GameObjectClass* volatile const prototypes[] = {
        &gCraftClass,      &gHoverCraft,     &gRv_HoverCraftClass,
        &gTreadClass,      &gWalkerClass,    &gRv_WalkerClass,
        &gPersonClass,     &gBuildingClass,  &gLightningBuildingClass,
        &gStationaryClass, &gFlyerClass,     &gRv_FlyerClass,
        &gCarrierClass,    &gRv_CarrierClass};
    (void)prototypes;
    ObjectTrace::SetPartsFormatter(&TurretPhysics::FormatTrace);
}
