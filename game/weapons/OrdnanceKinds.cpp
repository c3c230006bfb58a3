#include "game/weapons/OrdnanceKinds.h"

#include "game/environment/CapsuleShape.h"
#include "game/weapons/ExplosionClass.h"

void OrdnanceKinds::Install() {
    static const void* volatile const kinds[] = {&gExplosion, &sCapsuleClass};
    (void)kinds;
}
