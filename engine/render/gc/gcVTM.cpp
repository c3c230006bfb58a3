// The texture pager (stand-in: every texture stays resident).
#include "engine/render/gc/gcVTM.h"

void gcVTMBeginScene() {}
void gcVTMEndScene() {}
void gcVTMUse(KedoSurface*) {}
