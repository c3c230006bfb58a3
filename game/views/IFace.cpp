#include "game/views/IFace.h"

#include <cmath>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"

// Alpha blending by source alpha, for rectangles drawn without a material.
KedoRenderState IFace::renderStates[4] = {{16u, 1}, {10u, 5}, {11u, 6}, {}};

void IFace::RenderRectangle(KedoCamera* camera, const KedoArea<int>& area, KedoColor colour,
                            KedoMaterial* material, const KedoArea<float>* uv) {
    if (!camera) return;
    static const KedoArea<float> kWhole{0.0f, 0.0f, 1.0f, 1.0f};
    const KedoArea<float>& t = uv ? *uv : kWhole;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_SPECULAR | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleFan;
    d.vertexCount = 4;
    camera->Lock(d, true);
    const int xs[4] = {area.left, area.right, area.right, area.left};
    const int ys[4] = {area.top, area.top, area.bottom, area.bottom};
    const float us[4] = {t.left, t.right, t.right, t.left};
    const float vs[4] = {t.top, t.top, t.bottom, t.bottom};
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(float(xs[i]), float(ys[i]), 0.0f, 1.0f);
        d.vertexRecord.Color(colour);
        // Black, opaque.
        d.vertexRecord.SpecularColor(KedoColor(0, 0, 0, 255));
        d.vertexRecord.UV(us[i], vs[i]);
    }
    camera->Unlock(d);
    if (!material) {
        camera->SetRenderStates(renderStates);
        camera->SetTextureStages(0, nullptr, nullptr, false);
    }
    camera->Render(d);
}

void IFace::RenderSafeFrame(KedoCamera* camera) {
    if (!camera) return;
    // The camera keeps its viewport as a centre and half sizes (each 0.01 short of half the
    // inclusive pixel span); the right and bottom edges are the last pixels inside it.
    const int r = int(std::lround(camera->GetCentreX() + camera->GetHalfWidth() + 0.01f)) - 1;
    const int b = int(std::lround(camera->GetCentreY() - camera->GetHalfHeight() + 0.01f)) - 1;
    const KedoColor blue(0, 0, 255, 255);
    const KedoArea<int> edges[4] = {
        {15, 15, 16, b - 15},         // left
        {r - 16, 15, r - 15, b - 15}, // right
        {15, 15, r - 15, 16},         // top
        {15, b - 16, r - 15, b - 15}, // bottom
    };
    for (const KedoArea<int>& e : edges) RenderRectangle(camera, e, blue, nullptr, nullptr);
}

void IFace::ConsoleWrite(const char*, unsigned int) {}
