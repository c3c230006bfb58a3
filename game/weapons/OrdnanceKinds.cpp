#include "game/weapons/OrdnanceKinds.h"

#include "game/environment/CapsuleShape.h"
#include "game/weapons/BeamClass.h"
#include "game/weapons/DetonatorClass.h"
#include "game/weapons/ExplosionClass.h"
#include "game/weapons/GrenadeClass.h"

void OrdnanceKinds::Install() {
    static const void* volatile const kinds[] = {&gExplosion, &gGrenade, &gDetonator, &gBeam, &sCapsuleClass};
    (void)kinds;
}
