// The console side of the projected texture overlay, as the console camera's draws reach it.
// (Stand-in: the hook adds nothing yet; the overlay stage comes with the console overlay.)
#pragma once

#include "engine/render/KedoTextureOverlay.h"

class gcTextureOverlay : public KedoTextureOverlay {
public:
    // Called for every 3D draw with the draw's model matrix in hardware layout; adds the overlay
    // texture stage while the overlay is enabled.
    static void DriverHook(float (&model)[3][4]);
};
