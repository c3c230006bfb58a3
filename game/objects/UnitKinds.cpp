#include "game/objects/UnitKinds.h"

#include "game/objects/CraftClass.h"

void UnitKinds::Install() {
    static GameObjectClass* volatile const prototypes[] = {&gCraftClass};
    (void)prototypes;
}
