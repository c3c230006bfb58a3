// Drawing one view's frame once the view has placed its camera: the battle in three scene passes
// (sky, scene, effects and interface), an interface-only frame on black, and the HUD hooks of the
// current view.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class KedoCamera;

// The player whose view is being drawn (0..3); HUD hooks read it to pick their player.
extern int gCurrentActiveObject;

// newFrame is not 0 for the first (or only) viewport of a frame: only then is the previous frame
// presented, the depth buffer cleared, the frame counted and the safe frame drawn. The bool is not
// used.
void RenderExternalView(KedoCamera* camera, int newFrame, bool);
void RenderInterfaceView(KedoCamera* camera);
// The render hooks of the current view, when the interface is visible.
void DrawInterfaces(KedoCamera* camera);

// What the frame reads from the main loop: the "game.interfaceon" switch and the safe-frame switch.
// Without them the interface is on and the safe frame off. And the sky's sun (its forward axis and
// light colour), which every view, drawn or not, hands to the sprites; without it the sprites keep
// the sun they have.
struct RenderViewLinks {
    static inline bool (*interfaceOn)() = nullptr;
    static inline const bool* showSafeFrame = nullptr;
    static inline const KedoVector3* sunVector = nullptr;
    static inline const KedoColor* sunColor = nullptr;
};
