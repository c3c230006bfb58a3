// Drawing one view's frame once the view has placed its camera: the battle in three scene passes
// (sky, scene, effects and interface), an interface-only frame on black, and the HUD hooks of the
// current view.
#pragma once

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
// Without them the interface is on and the safe frame off.
struct RenderViewLinks {
    static inline bool (*interfaceOn)() = nullptr;
    static inline const bool* showSafeFrame = nullptr;
};
