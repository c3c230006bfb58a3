// Stand-ins for the projected-shadow passes and the texture pager, which add nothing until the
// shadow camera and the pager exist.
#include "engine/render/gc/gcDrawPasses.h"

int SetProjShadowPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
int SetShadowAlphaPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
void gcVTMBeginScene() {}
void gcVTMEndScene() {}
void gcVTMUse(KedoSurface*) {}
