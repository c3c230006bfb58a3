#include "game/views/Draw2DUtil.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"

// Blend by source alpha over the frame; no depth writes, culling or fog.
KedoRenderState Draw2DUtil::renderStates[8] = {{16u, 1}, {10u, 5}, {11u, 6}, {1u, 1},
                                               {7u, 0},  {38u, 0}, {17u, 0}, {}};
// The texel times the vertex colour, alpha included; clamped, linear filtering.
KedoSurfaceStage Draw2DUtil::surfaceStages[14] = {{24u, 0}, {11u, 0}, {13u, 3}, {14u, 3}, {2u, 2},
                                                  {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                                  {17u, 2}, {16u, 2}, {18u, 2}, {}};
KedoMaterial* Draw2DUtil::sMaterial = nullptr;
KedoColor Draw2DUtil::sColor[4] = {};
Draw2DUtil::CameraSource Draw2DUtil::sCameraSource = nullptr;

void Draw2DUtil::Init() {
    if (!sMaterial && KedoCamera::mVideo) {
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("FlexibleMaterial", 0);
        sMaterial = KedoCamera::mVideo->CreateMaterial(desc);
        if (sMaterial) {
            sMaterial->AttachRenderStates(renderStates);
            sMaterial->AttachSurfaceStages(surfaceStages, 0);
        }
    }
    sColor[0] = KedoColor(255, 255, 255, 255);
}

void Draw2DUtil::Done() {
    if (sMaterial) sMaterial->Release();
    sMaterial = nullptr;
}

void Draw2DUtil::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    sColor[0] = KedoColor(r, g, b, a);
}

void Draw2DUtil::DrawExtended(KedoMaterial* material, float x1, float y1, float x2, float y2, float uLeft,
                              float vTop, float uRight, float vBottom) {
    KedoCamera* camera = sCameraSource ? sCameraSource() : nullptr;
    if (!camera || !material) return;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.vertexCount = 4;
    camera->Lock(d, true);
    // Top-left, bottom-left, top-right, bottom-right.
    const float xs[4] = {x1, x1, x2, x2};
    const float ys[4] = {y1, y2, y1, y2};
    const float us[4] = {uLeft, uLeft, uRight, uRight};
    const float vs[4] = {vTop, vBottom, vTop, vBottom};
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(xs[i], ys[i], 0.0f, 1.0f);
        d.vertexRecord.Color(sColor[0]);
        d.vertexRecord.UV(us[i], vs[i]);
    }
    camera->Unlock(d);
    camera->Render(d);
}

void Draw2DUtil::Draw(KedoSurface* surface, float x, float y, float w, float h) {
    DrawExt(surface, x, y, w, h, 0.0f, 0.0f, -1.0f, -1.0f);
}

void Draw2DUtil::DrawExt(KedoSurface* surface, float x, float y, float w, float h, float tx, float ty,
                         float tw, float th) {
    if (!surface || !sMaterial) return;
    const float sw = float(surface->GetWidth());
    const float sh = float(surface->GetHeight());
    if (w <= 0.0f) w = sw;
    if (h <= 0.0f) h = sh;
    if (tw <= 0.0f) tw = sw;
    if (th <= 0.0f) th = sh;
    sMaterial->AttachSurface(surface, 0);
    DrawExtended(sMaterial, x, y, x + w, y + h, tx / sw, ty / sh, (tx + tw) / sw, (ty + th) / sh);
    sMaterial->AttachSurface(nullptr, 0);
}
