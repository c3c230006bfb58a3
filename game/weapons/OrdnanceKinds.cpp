#include "game/weapons/OrdnanceKinds.h"

#include "game/environment/CapsuleShape.h"
#include "game/weapons/BeamClass.h"
#include "game/weapons/ExplosionClass.h"

void OrdnanceKinds::Install() {
    static const void* volatile const kinds[] = {&gExplosion, &gBeam, &sCapsuleClass};
    (void)kinds;
}
