/*
 * Draws particles as meshes in two phases. CreateParticle works out the particle's state, culls it
 * and stores its matrix, colour and a reference to the geometry in a mesh cache slot. Later the
 * cache calls Render, which draws the mesh from that slot alone and gives the reference back. For
 * additive blending, Render puts the shared material on one mesh segment for the length of the
 * draw.
 */
#include "game/environment/particles/ParticleGeometryMeshDesc.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"

#include <cmath>
#include <cstdio>

KEDO_TYPE_DEFINE(ParticleGeometryMeshDesc);

KedoMaterial* ParticleGeometryMeshDesc::sAdditiveGeoMeshMaterial = nullptr;

namespace {

constexpr float kPi = 3.141593f;
constexpr unsigned int kMeshFlags = 4;

KedoRenderState sAdditiveStates[] = {{11, 2}, {38, 1}, {17, 0}, {7, 0}, {1, 1}, {18, 0}, {}};
KedoSurfaceStage sAdditiveStages[] = {{16, 2}, {17, 2}, {24, 0}, {11, 0}, {2, 2}, {3, 0},
                                      {1, 4},  {5, 2},  {6, 0},  {4, 4},  {}};

// The first segment with a material, over the mesh object's children in order.
KedoSegment* FirstMaterialSegment(KedoObject* object) {
    // The object itself is tried first, then its direct children; their own children are not
    // visited. A null object gives null.
    for (KedoObject* o = object; o; o = o == object ? o->GetChild() : o->GetSibling()) {
        KedoGeometry* geometry = o->GetGeometry();
        KedoSegmentList* segments = geometry ? geometry->GetSegments() : nullptr;
        if (segments)
            for (auto* node = segments->GetFirst(); node; node = node->GetNext())
                if (node->GetValue() && node->GetValue()->GetMaterial()) return node->GetValue();
    }
    return nullptr;
}

} // namespace

ParticleGeometryMeshDesc::ParticleGeometryMeshDesc(const char* mesh, int blendMode)
    : ParticleGeometryDesc(KIND_MESH), mBlendMode(blendMode) {
    std::snprintf(mMeshName, sizeof mMeshName, "%s", mesh ? mesh : "");
    // Without a video device the mesh stays null and no material is held, so CreateParticle and
    // the destructor have nothing to do.
    if (!KedoCamera::mVideo) return;
    mMesh = gameVisWorld ? gameVisWorld->UseMeshItem(mMeshName, nullptr, 1.0f, true)
                         : new (false) KedoEntity(mMeshName, nullptr);
    CreateAdditiveMaterial();
    mHoldsMaterial = sAdditiveGeoMeshMaterial != nullptr;
}

ParticleGeometryMeshDesc::~ParticleGeometryMeshDesc() {
    if (mMesh) mMesh->Release();
    if (mHoldsMaterial && sAdditiveGeoMeshMaterial) {
        // The count has to be read before Release, since the material may be gone afterwards.
        // Clearing the static lets the next geometry build a new one.
        const bool last = sAdditiveGeoMeshMaterial->GetRefCount() == 1;
        sAdditiveGeoMeshMaterial->Release();
        if (last) sAdditiveGeoMeshMaterial = nullptr;
    }
}

void ParticleGeometryMeshDesc::CreateAdditiveMaterial() {
    if (sAdditiveGeoMeshMaterial) {
        sAdditiveGeoMeshMaterial->AddRef();
        return;
    }
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    sAdditiveGeoMeshMaterial = KedoCamera::mVideo->CreateMaterial(desc);
    if (!sAdditiveGeoMeshMaterial) return;
    sAdditiveGeoMeshMaterial->AttachRenderStates(sAdditiveStates);
    sAdditiveGeoMeshMaterial->AttachSurfaceStages(sAdditiveStages, 0);
    for (float& c : sAdditiveGeoMeshMaterial->mColor) c = 1.0f;
}

void ParticleGeometryMeshDesc::CreateParticle(KedoCamera* camera, const KedoQuaternion& q,
                                              const KedoVector3& pos, float age, ParticleEmitterDesc* desc,
                                              std::uint8_t) {
    if (!mMesh) return;
    Particle p;
    desc->SetupParticle(p, q, pos);
    // Taken before UpdateParticle moves the angle on, because the start pose and the spin both
    // need the angle at birth.
    const float birthAngle = p.angle;
    const float k = birthAngle / kPi; // twice the start rotation in turns
    desc->UpdateParticle(p, age);
    // Invisible particles leave before Take, so they use up none of the limited slots.
    if (p.size <= 0.0f || p.color[3] == 0.0f) return;
    mMesh->SetRotation(q);
    mMesh->SetPosition(p.position);
    if (camera && KedoCameraSphere(mMesh->GetVisTestSphere(nullptr)).VisibilityTest(camera) < 0) return;
    ParticleGeometryMeshCacheSlot* slot = ParticleGeometryMeshCache::Take();
    if (!slot) return;
    // The start rotation's whole part picks the axis, its fraction the angle.
    const float w = std::floor(k);
    const float angle = 2.0f * kPi * (k - w);
    // A birth angle of 2.5 pi gives k = 2.5, so w = 2 picks the third axis and the angle is pi.
    // For negative values fmod gives 0 to -2; adding 3 and taking the remainder again brings -1 to
    // 2 and -3 to 0.
    const int axis = int(std::fmod(w, 3.0f) + (w < 0.0f ? 3.0f : 0.0f)) % 3;
    const KedoVector3 origin(0.0f, 0.0f, 0.0f);
    const KedoMatrix start = PitchYawRollMatrix(axis == 0 ? angle : 0.0f, axis == 1 ? angle : 0.0f,
                                                axis == 2 ? angle : 0.0f, origin);
    KedoMatrix m = start * KedoMatrix(q, p.position);
    // Half the rotation the particle has made since its birth.
    const float spin = 0.5f * (p.angle - birthAngle);
    if (spin != 0.0f) m = PitchYawRollMatrix(0.0f, spin, 0.0f, origin) * m;
    // Scaling just the three axis vectors sizes the mesh and leaves its position on the particle.
    for (KedoVector4 KedoMatrix::*row : {&KedoMatrix::right, &KedoMatrix::up, &KedoMatrix::front}) {
        (m.*row).x *= p.size;
        (m.*row).y *= p.size;
        (m.*row).z *= p.size;
    }
    slot->matrix = m;
    for (int i = 0; i < 4; ++i) slot->color[i] = p.color[i] / 255.0f;
    slot->geometry = this;
    // The queue's own reference keeps this geometry alive until Render, even if its description
    // lets go of it first.
    AddRef();
}

void ParticleGeometryMeshDesc::Render(KedoCamera* camera, ParticleGeometryMeshCacheSlot& slot) {
    KedoSegment* swapped = nullptr;
    KedoMaterial* own = nullptr;
    if (mBlendMode == PARTICLE_BLEND_ADDITIVE && sAdditiveGeoMeshMaterial && mMesh) {
        swapped = FirstMaterialSegment(mMesh);
        if (swapped) {
            own = swapped->GetMaterial();
            // This reference keeps the segment's material alive while the additive one takes its
            // place.
            own->AddRef();
            // The shared material borrows the first surface of the mesh's material, so it must be
            // attached again for each draw.
            sAdditiveGeoMeshMaterial->AttachSurface(own->GetSurface(0), 0);
            swapped->AttachMaterial(sAdditiveGeoMeshMaterial);
        }
    }
    if (mMesh && camera) {
        // The render colour is global, so the particle's colour is set around this draw and the
        // former value put back.
        const KedoColorValue saved = KedoCamera::mRenderColor;
        KedoCamera::mRenderColor = KedoColorValue{slot.color[0], slot.color[1], slot.color[2], slot.color[3]};
        mMesh->RenderAll(camera, slot.matrix, kMeshFlags);
        KedoCamera::mRenderColor = saved;
    }
    if (swapped) {
        swapped->AttachMaterial(own);
        own->Release();
    }
    // Release may destroy this object if the queue held the last reference, so the slot is cleared
    // first and no member may be used afterwards.
    slot.geometry = nullptr;
    Release();
}
