/*
 * Draws an upright strip of triangles ahead of the camera, combining a bump map with the
 * frame-buffer surface. Initialize makes the material with the bump map in slot 0, Update moves
 * the texture offsets, and Render puts the frame in slot 1, has BuildCurtain fill the vertices and
 * indices, and submits them. All state is static, so there is a single haze, and Render draws
 * nothing until a material exists and the effect is enabled.
 */
#include "game/environment/effects/HeatHazeManager.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoFrameBufferTexture.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"

#include <cmath>

namespace {

// Heights of the curtain's rows against the camera: they do not tilt with it.
constexpr float kRowHeights[HeatHazeManager::kRows] = {-120.0f, -10.0f, 100.0f};
// The outer rows are fully transparent, so the strip fades from both edges to its strongest, 90 of
// 255, at the middle row.
constexpr unsigned char kRowAlphas[HeatHazeManager::kRows] = {0, 90, 0};

} // namespace

void HeatHazeManager::Initialize() {
    m_distance = 600.0f;
    m_texcoord[0] = 0.0f;
    m_texcoord[1] = 0.5f;
    m_texcoord[2] = 1.0f;
    // Drops the material of an earlier Initialize, whose reference would be lost when the pointer
    // is overwritten.
    Release();
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("HeatMaterial", 0);
    m_material = video->CreateMaterial(desc);
    if (!m_material) return;
    if (KedoSurface* bump = video->UseSurface("heat_bumpmap.gct", SURFACE_CONTEXT{})) {
        m_material->AttachSurface(bump, 0);
        bump->Release();
    }
}

void HeatHazeManager::Update(float step) {
    // fmod keeps the sign, so the offset runs from 0 down towards -1: a step of 2.5 from 0 gives
    // -0.25. A wrap shifts it by 1, which the factor 4 in BuildCurtain turns into four whole
    // repeats, so a repeating texture shows no jump.
    const float t = std::fmod(m_texcoord[0] - 0.1f * step, 1.0f);
    m_texcoord[0] = t;
    m_texcoord[1] = t + 0.5f;
    m_texcoord[2] = t + 1.0f;
}

void HeatHazeManager::Release() {
    if (m_material) m_material->Release();
    m_material = nullptr;
}

void HeatHazeManager::BuildCurtain(const KedoMatrix& camera, float halfWidth, Vertex (&vertices)[kVertices],
                                   unsigned short (&indices)[kIndices]) {
    const KedoVector3 eye = camera.position, front = camera.front, right = camera.right;
    const float d = m_distance;
    for (int k = 0; k < kColumns; ++k) {
        // Spreads the columns evenly across the width: a halfWidth of 300 gives -300, -180, -60,
        // 60, 180 and 300.
        const float o = -halfWidth + float(k) * 2.0f * halfWidth / float(kColumns - 1);
        // Leaving out front.y and right.y keeps the strip upright and level however the camera
        // pitches or rolls.
        const float x = eye.x + o * right.x + d * front.x;
        const float z = eye.z + o * right.z + d * front.z;
        for (int row = 0; row < kRows; ++row) {
            Vertex& v = vertices[k * kRows + row];
            v.position = KedoVector3(x, eye.y + kRowHeights[row], z);
            v.alpha = kRowAlphas[row];
            v.u = 0.8f * float(k);
            v.v = 4.0f * m_texcoord[row];
        }
    }
    int n = 0;
    for (int k = 0; k < kColumns - 1; ++k) {
        const unsigned short c = (unsigned short)(k * kRows);
        // Vertices lie column by column, so c + 3 is the same row one column on. Each gap between
        // columns holds two quads, or four triangles; the last gap, with c = 12, ends at index 17.
        const unsigned short tris[12] = {c,
                                         (unsigned short)(c + 1),
                                         (unsigned short)(c + 3),
                                         (unsigned short)(c + 3),
                                         (unsigned short)(c + 1),
                                         (unsigned short)(c + 4),
                                         (unsigned short)(c + 1),
                                         (unsigned short)(c + 2),
                                         (unsigned short)(c + 4),
                                         (unsigned short)(c + 4),
                                         (unsigned short)(c + 2),
                                         (unsigned short)(c + 5)};
        for (unsigned short i : tris) indices[n++] = i;
    }
}

void HeatHazeManager::Render(KedoCamera* camera) {
    KedoFrameBufferTexture* frame = KedoFrameBufferTexture::sInstance;
    if (!sEnabled || !m_material || !frame || !camera) return;
    KedoSurface* previous = frame->DriverGetSurface(0);
    if (!previous) return;
    m_material->AttachSurface(previous, 1);
    const KedoMatrix world = camera->GetWorldMatrix();
    const float scale = std::fabs(camera->GetScaleX());
    // At distance 600 a scale of 2 gives 300; a zero scale falls back to the distance instead of
    // dividing by zero.
    const float halfWidth = scale > 0.0f ? m_distance / scale : m_distance;
    Vertex vertices[kVertices];
    unsigned short indices[kIndices];
    BuildCurtain(world, halfWidth, vertices, indices);

    // Every vertex leans the bump lookup along the same axes: back towards the camera, right and
    // up, each shortened to 0.65.
    const auto shortened = [](const KedoVector3& v) {
        const float length = std::sqrt(DotProduct(v, v));
        return length > 0.0f ? v * (0.65f / length) : v;
    };
    const KedoVector3 back = shortened(-world.front), right = shortened(world.right),
                      up = shortened(world.up);
    const float nbt[9] = {back.x, back.y, back.z, right.x, right.y, right.z, up.x, up.y, up.z};

    // The vertices are already in world space, so the world transform must be the identity or they
    // would be moved twice.
    const KedoMatrix identity;
    const KedoMatrix* placed = &identity;
    camera->SetWorldMatrix(1, &placed);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_NBT | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = m_material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = kVertices;
    d.indexCount = kIndices;
    camera->Lock(d, true);
    for (const Vertex& v : vertices) {
        d.vertexRecord.Position(v.position.x, v.position.y, v.position.z);
        d.vertexRecord.NormalBinormalTangent(nbt);
        d.vertexRecord.Color(KedoColor(255, 255, 255, v.alpha));
        d.vertexRecord.UV(v.u, v.v);
    }
    if (d.indices)
        for (int i = 0; i < kIndices; ++i) d.indices[i] = indices[i];
    camera->Unlock(d);
    // The light switch is global, so it is put back after the draw; a return in between would
    // leave it off for later draws.
    const bool lights = KedoTxLight::s_enable;
    KedoTxLight::s_enable = false;
    camera->Render(d);
    KedoTxLight::s_enable = lights;
}
