// Console texture overlay (stand-in: the hook adds no stage yet).
#include "engine/render/gc/gcTextureOverlay.h"

void gcTextureOverlay::DriverHook(float (&)[3][4]) {}
