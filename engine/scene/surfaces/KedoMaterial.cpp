// Portable materials: surfaces, stage settings, texture matrices and render states handed to cameras.
#include "engine/scene/surfaces/KedoMaterial.h"

#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/surfaces/KedoSurface.h"

KEDO_TYPE_DEFINE(KedoMaterial);

KedoMaterial::KedoMaterial(const KedoMaterialDesc& desc) : mAttributes(desc.attributes) {
    // The kind is already a name id, so it is stored directly without SetName.
    mNameCRC = desc.kind;
    // Clamped because both surface arrays have eight entries: -1 gives 0 and 9 gives 8.
    const int count = desc.surfaceCount < 0            ? 0
                      : desc.surfaceCount > kMaxStages ? kMaxStages
                                                       : desc.surfaceCount;
    for (int i = 0; i < count; ++i) AttachObject(&mSurfaces[i], desc.surfaces[i]);
}

KedoMaterial::~KedoMaterial() {
    // An owned state list or stage array must come from new[] and an owned matrix from plain new,
    // to match the deletes here.
    if (mOwned & kOwnsRenderStates) delete[] mRenderStates;
    for (int i = 0; i < kMaxStages; ++i) {
        AttachObject(&mSurfaces[i], nullptr);
        if (mOwned & (1u << i)) delete[] mStages[i];
        if (mOwned & (kOwnsMatrix0 << i)) delete mMatrices[i];
    }
}

unsigned int KedoMaterial::GetPrio(const KedoCamera*, const KedoVector3&) {
    return 0;
}

void KedoMaterial::AttachSurface(KedoSurface* surface, int stage) {
    AttachObject(&mSurfaces[stage], surface);
}

void KedoMaterial::AttachSurfaceStages(KedoSurfaceStage* stages, int i) {
    // Attaching clears the slot's ownership bit, so a concrete kind has to call SetOwned
    // afterwards. The index must be 0 to 7; nothing checks it.
    if (mOwned & (1u << i)) delete[] mStages[i];
    mOwned &= ~(1u << i);
    mStages[i] = stages;
}

void KedoMaterial::AttachSurfaceMatrix(KedoMatrix* matrix, int i) {
    if (mOwned & (kOwnsMatrix0 << i)) delete mMatrices[i];
    mOwned &= ~(kOwnsMatrix0 << i);
    mMatrices[i] = matrix;
}

void KedoMaterial::AttachRenderStates(KedoRenderState* list) {
    if (mOwned & kOwnsRenderStates) delete[] mRenderStates;
    mOwned &= ~kOwnsRenderStates;
    mRenderStates = list;
}

void KedoMaterial::SetRenderStates(KedoCamera* camera) {
    if (mRenderStates) camera->SetRenderStates(mRenderStates);
    int stage = 0;
    // Only a missing stage array ends the loop; a stage whose surface is null is still sent. With
    // arrays in slots 0 and 2, stage 0 is sent and slot 2 is not reached.
    for (; stage < kMaxStages && mStages[stage]; ++stage) {
        camera->SetTextureStages(stage, mSurfaces[stage], mStages[stage], false);
        if (mMatrices[stage]) camera->SetTextureMatrix(stage, *mMatrices[stage]);
    }
    // The camera keeps stages from earlier draws: an empty stage ends this material's list.
    if (stage < kMaxStages) camera->SetTextureStages(stage, nullptr, nullptr, false);
}
