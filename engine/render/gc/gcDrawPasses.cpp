// Stand-ins for passes and the texture pager that other modules provide; weak, so that the
// modules' own definitions take their place as soon as they exist.
#include "engine/render/gc/gcDrawPasses.h"

[[gnu::weak]] void SetTextureLights(KedoCamera*) {}
[[gnu::weak]] int SetProjShadowPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
[[gnu::weak]] int SetShadowAlphaPass(KedoCamera*, KedoCamera**, int, bool, bool) {
    return 0;
}
[[gnu::weak]] void gcVTMBeginScene() {}
[[gnu::weak]] void gcVTMEndScene() {}
[[gnu::weak]] void gcVTMUse(KedoSurface*) {}
