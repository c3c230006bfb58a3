/*
 * Keeps scorch marks in a list and draws them as triangles over the ground. A mark enters the list
 * only after Decal::Setup accepts it, and two running counters follow every arrival and departure.
 * Update reads the vertex counter to decide whether marks age and how fast. Render cuts the list
 * into runs short enough for the index range, and DrawBatch writes and draws one run. Adding,
 * ageing and drawing do nothing until Create has made the list.
 */
#include "game/environment/effects/DecalManager.h"

#include <algorithm>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/effects/Decal.h"

// Holds the creation reference of each decal, so whoever removes a node must release its decal
// too.
KedoVisList<Decal*>* DecalManager::mList = nullptr;
KedoMaterial* DecalManager::mMaterial = nullptr;
// Sums BatchCount, six per grid cell, not real vertices: a mark of 2 by 2 vertices counts 6. The
// ageing limits are in this unit.
int DecalManager::mVertexCount = 0;
int DecalManager::mIndexCount = 0;

namespace {

// Blended over the ground by the vertex alpha, tested against the depth but not written to it.
KedoRenderState DecalRenderStates[] = {{16, 1}, {10, 5}, {11, 6}, {7, 0}, {1, 1}, {}};
// Stage 0: the detail texture, repeating, times the vertex colour.
KedoSurfaceStage DecalSurfaceStages1[] = {{24, 0}, {11, 0}, {13, 1}, {14, 1}, {2, 2}, {3, 0},
                                          {1, 4},  {5, 2},  {6, 0},  {4, 4},  {}};
// Stage 1: the scorch texture once over the mark, times what stage 0 made.
KedoSurfaceStage DecalSurfaceStages2[] = {{24, 0}, {11, 1}, {13, 3}, {14, 3}, {2, 2}, {3, 1},
                                          {1, 4},  {5, 2},  {6, 1},  {4, 4},  {}};
// The driver masks the top bit of an index: one draw stays within the vertices it can reach.
constexpr int kMaxBatchVertices = 0x8000;

KedoColor ColourOf(const Decal& decal) {
    // Converting a float outside the byte's range is undefined, hence the clamp. An alpha of 0.8
    // with 2.5 s left gives 0.4, stored as 102.
    const float a = std::clamp(decal.DrawAlpha(), 0.0f, 1.0f);
    return KedoColor(255, 255, 255, uint8_t(255.0f * a));
}

// Draws decals [first, last) of the list as one batch.
void DrawBatch(KedoCamera* camera, KedoMaterial* material, KedoVisList<Decal*>::KedoListNode* first,
               KedoVisList<Decal*>::KedoListNode* last, int vertices, int indices) {
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX2;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = vertices;
    d.indexCount = indices;
    // The counts must be set before Lock and match what the loops below write, since the vertex
    // and index space is requested from them.
    camera->Lock(d, true);
    int base = 0, k = 0;
    for (auto* node = first; node != last; node = node->GetNext()) {
        const Decal& decal = *node->GetValue();
        const KedoColor colour = ColourOf(decal);
        for (int j = 0; j < decal.height; ++j) {
            for (int i = 0; i < decal.width; ++i) {
                d.vertexRecord.Position(decal.cornerX + float(i) * METERS_PER_GRID,
                                        decal.heights[j * decal.width + i],
                                        decal.cornerZ + float(j) * METERS_PER_GRID);
                d.vertexRecord.Color(colour);
                d.vertexRecord.UV(0.5f * float(i) + 0.5f * decal.detailOffsetU,
                                  0.5f * float(j) + 0.5f * decal.detailOffsetV);
                // Runs from 0 to 1 across the mark's diameter, so grid vertices outside it fall
                // beyond that range. A radius of 3 at x = 4 with 8 m cells gives -0.167 and 1.167
                // at its two columns.
                d.vertexRecord.SecondUV(decal.scorchOriginU + float(i) * decal.scorchStepU,
                                        decal.scorchOriginV + float(j) * decal.scorchStepV);
            }
        }
        if (d.indices) {
            // The diagonal of the terrain's own cells.
            for (int j = 0; j + 1 < decal.height; ++j) {
                for (int i = 0; i + 1 < decal.width; ++i) {
                    const int v = base + j * decal.width + i, w = decal.width;
                    // Both triangles share the diagonal from v to v + w + 1. With three vertices a
                    // row and base 0, the first cell gives 0, 4, 1 and 0, 3, 4.
                    const int tri[6] = {v, v + w + 1, v + 1, v, v + w, v + w + 1};
                    for (int t : tri) d.indices[k++] = uint16_t(t);
                }
            }
        }
        base += decal.width * decal.height;
    }
    camera->Unlock(d);
    // The light switch is shared by other drawing, so its former value is put back rather than
    // plain true.
    const bool lights = KedoTxLight::s_enable;
    KedoTxLight::s_enable = false;
    camera->Render(d);
    KedoTxLight::s_enable = lights;
}

} // namespace

void DecalManager::MakeMaterial() {
    KedoVideo* video = KedoCamera::mVideo;
    // Without a video there is no material, but marks can still be added and aged.
    if (mMaterial || !video) return;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("SplatMaterial", 0);
    mMaterial = video->CreateMaterial(desc);
    if (!mMaterial) return;
    std::fill(std::begin(mMaterial->mColor), std::end(mMaterial->mColor), 1.0f);
    std::fill(std::begin(mMaterial->mSecondColor), std::end(mMaterial->mSecondColor), 0.0f);
    std::fill(std::begin(mMaterial->mParams), std::end(mMaterial->mParams), 0.0f);
    mMaterial->AttachRenderStates(DecalRenderStates);
    mMaterial->AttachSurfaceStages(DecalSurfaceStages1, 0);
    mMaterial->AttachSurfaceStages(DecalSurfaceStages2, 1);
    const char* names[2] = {"ScorchMarkDetail.tga", "ScorchMark.tga"};
    for (int stage = 0; stage < 2; ++stage) {
        if (KedoSurface* surface = video->UseSurface(names[stage], SURFACE_CONTEXT{})) {
            mMaterial->AttachSurface(surface, stage);
            // Gives back the reference from UseSurface once the material has the surface.
            surface->Release();
        }
    }
}

void DecalManager::Create() {
    Destroy();
    mList = new KedoVisList<Decal*>();
    mVertexCount = 0;
    mIndexCount = 0;
    MakeMaterial();
}

void DecalManager::Destroy() {
    if (mList) {
        while (auto* node = mList->GetFirst()) {
            // The decal is reached through its node, so it is released before the node is removed.
            node->GetValue()->Release();
            mList->Remove(node);
        }
        delete mList;
        mList = nullptr;
    }
    if (mMaterial) mMaterial->Release();
    mMaterial = nullptr;
    mVertexCount = 0;
    mIndexCount = 0;
}

void DecalManager::AddScorchMark(const KedoVector3& point, float size) {
    if (!mList) return;
    auto* decal = new (false) Decal;
    if (!decal) return;
    if (!decal->Setup(point, size)) {
        decal->Release();
        return;
    }
    // Width and height stay fixed after Setup, so the same amount comes off again when the mark
    // expires.
    mVertexCount += decal->BatchCount();
    mIndexCount += decal->BatchCount();
    mList->Prepend(decal);
}

void DecalManager::Update(float step) {
    // Three of the smallest marks count 18 and stay as they are; a fourth makes 24 and all of them
    // age.
    if (!mList || mVertexCount < kAgeCount) return;
    // A single mark of 7 by 7 vertices counts 216 and passes this limit alone.
    if (mVertexCount > kFastAgeCount) step *= 3.0f;
    for (auto* node = mList->GetFirst(); node;) {
        // Read first, because Remove may take the node away.
        auto* next = node->GetNext();
        Decal* decal = node->GetValue();
        if (!decal->Update(step)) {
            mVertexCount -= decal->BatchCount();
            mIndexCount -= decal->BatchCount();
            decal->Release();
            mList->Remove(node);
        }
        node = next;
    }
}

void DecalManager::Render(KedoCamera* camera) {
    // The batches are the picture's alone: the marks age in Update, drawn or not.
    if (!mList || !mList->GetFirst() || !camera || !KedoVideo::Drawing()) return;
    // Mark vertices are already in world coordinates.
    KedoMatrix identity;
    const KedoMatrix* matrices = &identity;
    camera->SetWorldMatrix(1, &matrices);
    auto* first = mList->GetFirst();
    int vertices = 0, indices = 0;
    for (auto* node = first; node; node = node->GetNext()) {
        const Decal& decal = *node->GetValue();
        const int v = decal.width * decal.height;
        // Real vertices are compared here. At 49 each, 668 marks make 32732 and the next would
        // pass 32768, so it opens a new batch. One mark always fits an empty batch, so no empty
        // run is drawn.
        if (vertices + v > kMaxBatchVertices) {
            DrawBatch(camera, mMaterial, first, node, vertices, indices);
            first = node;
            vertices = indices = 0;
        }
        vertices += v;
        indices += decal.BatchCount();
    }
    // The run still open at the end of the list; it holds at least one mark.
    DrawBatch(camera, mMaterial, first, nullptr, vertices, indices);
}
