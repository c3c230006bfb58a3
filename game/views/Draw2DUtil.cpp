/*
 * Draws textured quads in screen space with one shared material. Surface draws turn a texel
 * rectangle into texture coordinates, attach the surface, send four vertices to the camera and
 * detach it again. Colour, blending, wrapping and flips are static and hold for later draws until
 * changed, so a caller that switches one must switch it back. Init needs the video device to be
 * set; without the shared material the surface draws do nothing. DrawExtended takes a caller's
 * material instead, which SetGlow, SetNormal and SetWrap do not touch.
 */
#include "game/views/Draw2DUtil.h"

#include <cmath>
#include <utility>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"

// Blend by source alpha over the frame; no depth writes, culling or fog. Kind 38 is stored by the
// renderer and means nothing to it.
KedoRenderState Draw2DUtil::renderStates[8] = {{16u, 1}, {10u, 5}, {11u, 6}, {1u, 1},
                                               {7u, 0},  {38u, 0}, {17u, 0}, {}};
// The same, but adding the source to the frame.
KedoRenderState Draw2DUtil::renderStatesGlow[8] = {{16u, 1}, {10u, 5}, {11u, 2}, {38u, 0},
                                                   {7u, 0},  {17u, 0}, {1u, 1},  {}};
// The texel times the vertex colour, alpha included; clamped, linear filtering.
KedoSurfaceStage Draw2DUtil::surfaceStages[14] = {{24u, 0}, {11u, 0}, {13u, 3}, {14u, 3}, {2u, 2},
                                                  {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                                  {17u, 2}, {16u, 2}, {18u, 2}, {}};
// Differs from the clamped table only in entries 13 and 14, which hold 1 instead of 3, so the
// texture repeats outside 0 to 1.
KedoSurfaceStage Draw2DUtil::wrapSurfaceStages[14] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 2},
                                                      {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                                      {17u, 2}, {16u, 2}, {18u, 2}, {}};
KedoMaterial* Draw2DUtil::sMaterial = nullptr;
KedoColor Draw2DUtil::sColor[4] = {};
bool Draw2DUtil::sUseCornerColorsFlag = false;
bool Draw2DUtil::sFlipXFlag = false;
bool Draw2DUtil::sFlipYFlag = false;
Draw2DUtil::CameraSource Draw2DUtil::sCameraSource = nullptr;

void Draw2DUtil::Init() {
    // A second Init keeps the existing material, and one made before the video device exists
    // creates none, so Init has to be called again later.
    if (!sMaterial && KedoCamera::mVideo) {
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("FlexibleMaterial", 0);
        sMaterial = KedoCamera::mVideo->CreateMaterial(desc);
        if (sMaterial) {
            sMaterial->AttachRenderStates(renderStates);
            sMaterial->AttachSurfaceStages(surfaceStages, 0);
        }
    }
    // Just corner 0 is reset; the other three corners and the flags keep what they had.
    sColor[0] = KedoColor(255, 255, 255, 255);
}

void Draw2DUtil::Done() {
    if (sMaterial) sMaterial->Release();
    sMaterial = nullptr;
}

void Draw2DUtil::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    sColor[0] = KedoColor(r, g, b, a);
}

void Draw2DUtil::SetAlpha(uint8_t a) {
    // Touches corner 0 alone, which colours the whole quad unless corner colours are on.
    sColor[0].a = a;
}

void Draw2DUtil::SetCornerColor(uint8_t corner, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. Corner 0 is the same slot SetColor writes.
    if (corner > 3) return;
    sColor[corner] = KedoColor(r, g, b, a);
}

void Draw2DUtil::SetNormal() {
    if (sMaterial) sMaterial->AttachRenderStates(renderStates);
}

void Draw2DUtil::SetGlow() {
    if (sMaterial) sMaterial->AttachRenderStates(renderStatesGlow);
}

void Draw2DUtil::SetWrap(bool wrap) {
    if (sMaterial) sMaterial->AttachSurfaceStages(wrap ? wrapSurfaceStages : surfaceStages, 0);
}

void Draw2DUtil::DrawCorners(KedoCamera* camera, KedoMaterial* material, const Corners& c, float uLeft,
                             float vTop, float uRight, float vBottom) {
    // Swapping the coordinates mirrors the picture inside the chosen texel rectangle and leaves
    // the quad in place: u from 0.25 to 0.5 becomes 0.5 to 0.25.
    if (sFlipXFlag) std::swap(uLeft, uRight);
    if (sFlipYFlag) std::swap(vTop, vBottom);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.vertexCount = 4;
    camera->Lock(d, true);
    // Each vertex takes its own corner's colour: top-left, bottom-left, top-right, bottom-right.
    const int corner[4] = {0, 3, 1, 2};
    const float us[4] = {uLeft, uLeft, uRight, uRight};
    const float vs[4] = {vTop, vBottom, vTop, vBottom};
    // The positions in c must already be in strip order: top left, bottom left, top right, bottom
    // right. The colours are numbered clockwise instead, hence the corner table.
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(c.x[i], c.y[i], 0.0f, 1.0f);
        d.vertexRecord.Color(sUseCornerColorsFlag ? sColor[corner[i]] : sColor[0]);
        d.vertexRecord.UV(us[i], vs[i]);
    }
    camera->Unlock(d);
    camera->Render(d);
}

void Draw2DUtil::DrawExtended(KedoMaterial* material, float x1, float y1, float x2, float y2, float uLeft,
                              float vTop, float uRight, float vBottom) {
    // Screen quads leave no trace but the picture: a run that draws nothing skips them whole.
    if (!KedoVideo::Drawing()) return;
    KedoCamera* camera = sCameraSource ? sCameraSource() : nullptr;
    // With no camera source set, or a source that returns null, the quad is dropped silently.
    if (!camera || !material) return;
    const Corners c{{x1, x1, x2, x2}, {y1, y2, y1, y2}};
    DrawCorners(camera, material, c, uLeft, vTop, uRight, vBottom);
}

bool Draw2DUtil::SurfaceRect(KedoSurface* surface, float& w, float& h, float tx, float ty, float tw, float th,
                             float (&uv)[4]) {
    if (!surface || !sMaterial) return false;
    const float sw = float(surface->GetWidth());
    const float sh = float(surface->GetHeight());
    // A surface without size has no texel rectangle to map.
    if (sw <= 0.0f || sh <= 0.0f) return false;
    // Sizes of 0 or less mean the surface's own, and w and h are written back for the caller to
    // draw with. The texel size falls back to the full surface whatever tx and ty are: tx 16 with
    // tw -1 on a surface 64 wide gives u from 0.25 to 1.25.
    if (w <= 0.0f) w = sw;
    if (h <= 0.0f) h = sh;
    if (tw <= 0.0f) tw = sw;
    if (th <= 0.0f) th = sh;
    // Texels become fractions of the surface: on one 32 wide, tx 15 and tw 2 give u from 15/32 to
    // 17/32.
    uv[0] = tx / sw;
    uv[1] = ty / sh;
    uv[2] = (tx + tw) / sw;
    uv[3] = (ty + th) / sh;
    return true;
}

void Draw2DUtil::Draw(KedoSurface* surface, float x, float y, float w, float h) {
    DrawExt(surface, x, y, w, h, 0.0f, 0.0f, -1.0f, -1.0f);
}

void Draw2DUtil::DrawExt(KedoSurface* surface, float x, float y, float w, float h, float tx, float ty,
                         float tw, float th) {
    if (!KedoVideo::Drawing()) return;
    float uv[4];
    // Besides filling uv this settles w and h, so it must run before x + w and y + h are formed.
    // It also refuses a null surface or missing material before either is used.
    if (!SurfaceRect(surface, w, h, tx, ty, tw, th, uv)) return;
    sMaterial->AttachSurface(surface, 0);
    DrawExtended(sMaterial, x, y, x + w, y + h, uv[0], uv[1], uv[2], uv[3]);
    // The shared material must not go on pointing at a surface its owner may release.
    sMaterial->AttachSurface(nullptr, 0);
}

void Draw2DUtil::DrawRotated(KedoSurface* surface, float angle, float xc, float yc, float w, float h) {
    DrawRotatedExt(surface, angle, xc, yc, w, h, 0.0f, 0.0f, -1.0f, -1.0f);
}

void Draw2DUtil::DrawRotatedExt(KedoSurface* surface, float angle, float xc, float yc, float w, float h,
                                float tx, float ty, float tw, float th) {
    if (!KedoVideo::Drawing()) return;
    KedoCamera* camera = sCameraSource ? sCameraSource() : nullptr;
    float uv[4];
    if (!camera || !SurfaceRect(surface, w, h, tx, ty, tw, th, uv)) return;
    // The angle is in radians, and a positive one turns clockwise on screen, where y grows
    // downwards.
    const float s = std::sin(angle);
    const float co = std::cos(angle);
    // The unit square is turned first and then stretched by w and h, so a square turns rigidly
    // and any other quad is sheared.
    const float px[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    const float py[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
    Corners c;
    for (int i = 0; i < 4; ++i) {
        // xc and yc are the quad's centre. With w 40, h 20 and a quarter turn, the top-left vertex
        // lands at xc + 20, yc - 10, so the picture turns but still fills 40 x 20.
        c.x[i] = xc + w * (px[i] * co - py[i] * s);
        c.y[i] = yc + h * (py[i] * co + px[i] * s);
    }
    sMaterial->AttachSurface(surface, 0);
    DrawCorners(camera, sMaterial, c, uv[0], uv[1], uv[2], uv[3]);
    sMaterial->AttachSurface(nullptr, 0);
}
