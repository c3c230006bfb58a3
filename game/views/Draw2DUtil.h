// Textured, coloured rectangles in screen pixels of the 640 x 480 virtual screen, drawn through the
// visual world's current camera with one shared material. (Stand-in: the whole-surface draw and the
// quad it ends in, with the current colour; corner colours, flips, glow and wrapping come with the
// interface drawing.)
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoCamera;
class KedoMaterial;
class KedoSurface;

class Draw2DUtil {
public:
    // Makes the shared material once (through the cameras' video device); every call makes the
    // current colour opaque white.
    static void Init();
    static void Done();
    static void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // The quad with corners (x1, y1) and (x2, y2) and the texture rectangle given. Nothing is drawn
    // without a material or a current camera.
    static void DrawExtended(KedoMaterial* material, float x1, float y1, float x2, float y2, float uLeft,
                             float vTop, float uRight, float vBottom);
    // The whole surface at (x, y), w x h; a width or height of 0 or less is the surface's own.
    static void Draw(KedoSurface* surface, float x, float y, float w, float h);
    // The texel rectangle (tx, ty, tw, th) of the surface at (x, y), w x h; sizes of 0 or less are
    // the surface's own.
    static void DrawExt(KedoSurface* surface, float x, float y, float w, float h, float tx, float ty,
                        float tw, float th);

    // Where the visual world's current camera comes from; set by the owner of the visual world.
    using CameraSource = KedoCamera* (*)();
    static void SetCameraSource(CameraSource source) { sCameraSource = source; }

    static KedoMaterial* GetMaterial() { return sMaterial; }
    static KedoColor GetColor() { return sColor[0]; }

    static KedoRenderState renderStates[8];
    static KedoSurfaceStage surfaceStages[14];

private:
    static KedoMaterial* sMaterial;
    static KedoColor sColor[4];
    static CameraSource sCameraSource;
};
