// Stand-ins for the projected-shadow passes, which add nothing until the shadow camera exists.
#include "engine/render/gc/gcDrawPasses.h"

int SetProjShadowPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
int SetShadowAlphaPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
