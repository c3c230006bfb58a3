// Textured, coloured rectangles in pixels of the 640 x 480 virtual screen, drawn through the visual
// world's current camera with one shared material. The colour, corner colours, flips, blending and
// addressing are one global state shared by every caller: each caller sets what it needs before it
// draws, and what it leaves set applies to the next caller's quads.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/scene/surfaces/KedoRenderState.h"

class KedoCamera;
class KedoMaterial;
class KedoSurface;

class Draw2DUtil {
public:
    // Makes the shared material once (through the cameras' video device); every call makes the
    // current colour opaque white and leaves the rest of the state as it is.
    static void Init();
    static void Done();

    // Colour entry 0 is the current colour and the top-left corner; 1, 2 and 3 are the top-right,
    // bottom-right and bottom-left corners, used only while corner colours are on.
    static void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    static void SetAlpha(uint8_t a);
    // A corner above 3 is ignored.
    static void SetCornerColor(uint8_t corner, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    static void UseCornerColors(bool on) { sUseCornerColorsFlag = on; }
    static void SetXFlip(bool on) { sFlipXFlag = on; }
    static void SetYFlip(bool on) { sFlipYFlag = on; }
    // Blending by source alpha over the frame, or adding light.
    static void SetNormal();
    static void SetGlow();
    // Wrapped or clamped texture addressing.
    static void SetWrap(bool wrap);

    // Every draw below draws nothing without a current camera; the surface draws also need Init
    // to have run and a surface.
    //
    // The quad with corners (x1, y1) and (x2, y2), the texture rectangle given, with the material
    // given (nothing without one).
    static void DrawExtended(KedoMaterial* material, float x1, float y1, float x2, float y2, float uLeft,
                             float vTop, float uRight, float vBottom);
    // The whole surface at (x, y), w x h; a width or height of 0 or less is the surface's own
    // (never a mirrored quad: mirroring is done with the flips).
    static void Draw(KedoSurface* surface, float x, float y, float w, float h);
    // The texel rectangle (tx, ty, tw, th) of the surface at (x, y), w x h; sizes of 0 or less are
    // the surface's own.
    static void DrawExt(KedoSurface* surface, float x, float y, float w, float h, float tx, float ty,
                        float tw, float th);
    // The surface (or its texel rectangle) as a w x h quad centred on (xc, yc), turned by `angle`
    // radians: clockwise on screen for a positive angle, since y grows downward.
    static void DrawRotated(KedoSurface* surface, float angle, float xc, float yc, float w, float h);
    static void DrawRotatedExt(KedoSurface* surface, float angle, float xc, float yc, float w, float h,
                               float tx, float ty, float tw, float th);

    // Where the visual world's current camera comes from; set by the owner of the visual world.
    using CameraSource = KedoCamera* (*)();
    static void SetCameraSource(CameraSource source) { sCameraSource = source; }

    static KedoMaterial* GetMaterial() { return sMaterial; }
    static KedoColor GetColor() { return sColor[0]; }
    static KedoColor GetCornerColor(int corner) { return sColor[corner & 3]; }

    static KedoRenderState renderStates[8];
    static KedoRenderState renderStatesGlow[8];
    static KedoSurfaceStage surfaceStages[14];
    static KedoSurfaceStage wrapSurfaceStages[14];

private:
    // The four corners of a quad in drawing order: top-left, bottom-left, top-right, bottom-right.
    struct Corners {
        float x[4];
        float y[4];
    };
    static void DrawCorners(KedoCamera* camera, KedoMaterial* material, const Corners& corners, float uLeft,
                            float vTop, float uRight, float vBottom);
    // The surface's texel rectangle in texture units, with sizes of 0 or less made the surface's own;
    // false without a surface or before Init.
    static bool SurfaceRect(KedoSurface* surface, float& w, float& h, float tx, float ty, float tw, float th,
                            float (&uv)[4]);

    static KedoMaterial* sMaterial;
    static KedoColor sColor[4];
    static bool sUseCornerColorsFlag;
    static bool sFlipXFlag;
    static bool sFlipYFlag;
    static CameraSource sCameraSource;
};
