/*
 * Collects particles as points and draws them as one triangle strip. CreateParticle appends a
 * point and smooths the one before it; End turns the list into vertices, draws them and empties
 * the list, so nothing carries over into the next ribbon. The ribbon material is shared by the
 * streak geometries, which is why End attaches the texture and render states anew for every draw.
 */
#include "game/environment/particles/ParticleGeometryStreakDesc.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"

#include <cstdio>

KEDO_TYPE_DEFINE(ParticleGeometryStreakDesc);

KedoMaterial* ParticleGeometryStreakDesc::sPGS_Material = nullptr;

namespace {

KedoRenderState PGS_RenderStatesNormal[] = {{16, 1}, {8, 0}, {38, 0}, {7, 0}, {1, 1}, {}};
KedoRenderState PGS_RenderStatesGlow[] = {{16, 1}, {8, 0}, {11, 2}, {38, 0}, {7, 0}, {1, 1}, {}};
KedoSurfaceStage PGS_SurfaceStages[] = {{16, 2}, {17, 2}, {24, 0}, {11, 0}, {2, 2}, {3, 0},
                                        {1, 4},  {5, 2},  {6, 0},  {4, 4},  {}};

// Clamps to 0..255 before converting and drops the fraction: -3 gives 0, 127.9 gives 127 and 300
// gives 255.
std::uint8_t Byte(float channel) {
    return channel <= 0.0f ? 0 : channel >= 255.0f ? 255 : std::uint8_t(channel);
}

} // namespace

ParticleGeometryStreakDesc::ParticleGeometryStreakDesc(const char* texture)
    : ParticleGeometryDesc(KIND_STREAK) {
    std::snprintf(mTextureName, sizeof mTextureName, "%s", texture ? texture : "");
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    SURFACE_CONTEXT context;
    context.conversion = 3;
    context.flag = 1;
    mTexture = video->UseSurface(mTextureName, context);
    mHoldsMaterial = true;
    // A material that already exists gains a reference here; a newly created one is held through
    // the reference it is created with. The destructor gives back exactly one in either case.
    if (sPGS_Material) {
        sPGS_Material->AddRef();
        return;
    }
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    sPGS_Material = video->CreateMaterial(desc);
    mHoldsMaterial = sPGS_Material != nullptr;
    if (sPGS_Material) {
        sPGS_Material->AttachRenderStates(PGS_RenderStatesNormal);
        sPGS_Material->AttachSurfaceStages(PGS_SurfaceStages, 0);
        for (float& c : sPGS_Material->mColor) c = 1.0f;
    }
}

ParticleGeometryStreakDesc::~ParticleGeometryStreakDesc() {
    mPoints.RemoveAll();
    if (mTexture) mTexture->Release();
    if (mHoldsMaterial && sPGS_Material) {
        // The static is cleared when the last reference goes.
        const bool last = sPGS_Material->GetRefCount() == 1;
        sPGS_Material->Release();
        if (last) sPGS_Material = nullptr;
    }
}

void ParticleGeometryStreakDesc::CreateParticle(KedoCamera*, const KedoQuaternion& q, const KedoVector3& pos,
                                                float age, ParticleEmitterDesc* desc, std::uint8_t) {
    Particle p;
    desc->SetupParticle(p, q, pos);
    desc->UpdateParticle(p, age);
    const KedoMatrix m(q, pos);
    StreakInfo info;
    info.position = p.position;
    // The ribbon's width runs along the front axis of the birth rotation, which does not change as
    // the particle ages.
    info.direction = KedoVector3(m.front.x, m.front.y, m.front.z);
    for (int i = 0; i < 4; ++i) info.color[i] = p.color[i];
    info.width = p.size;
    if (!mPoints.Append(info)) return;
    mLastDesc = desc;
    // The last point but one moves to the midpoint of its neighbours, keeping its own colour and
    // width. With x at 0, 3 and 4 the middle becomes 2; when 8 follows, the 4 becomes 5, halfway
    // between the smoothed 2 and 8. The first and newest points stay where they are.
    if (mPoints.GetCount() > 2) {
        auto* middle = mPoints.GetLast()->GetPrev();
        const StreakInfo& before = middle->GetPrev()->GetValue();
        const StreakInfo& after = middle->GetNext()->GetValue();
        StreakInfo& s = middle->GetValue();
        s.position = (before.position + after.position) * 0.5f;
        s.direction = (before.direction + after.direction) * 0.5f;
        // Opposite neighbouring directions cancel to zero, which cannot be normalized and is left
        // as it is.
        if (s.direction.x != 0.0f || s.direction.y != 0.0f || s.direction.z != 0.0f)
            s.direction = Normalize(s.direction);
    }
}

void ParticleGeometryStreakDesc::End(KedoCamera* camera) {
    const int n = mPoints.GetCount();
    // Even when nothing can be drawn the points must go, or they would join the next ribbon.
    if (n < 2 || !camera || !sPGS_Material) {
        mPoints.RemoveAll();
        return;
    }
    // The points are already in world space, so the world matrix must not move them again.
    const KedoMatrix* identity = &identityMatrix;
    camera->SetWorldMatrix(1, &identity);
    sPGS_Material->AttachSurface(mTexture, 0);
    sPGS_Material->AttachRenderStates(mLastDesc && mLastDesc->mBlendMode != PARTICLE_BLEND_NORMAL
                                          ? PGS_RenderStatesGlow
                                          : PGS_RenderStatesNormal);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = sPGS_Material;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.vertexCount = 2 * n;
    camera->Lock(d, true);
    // At least two points are certain here, so the divisor is not zero. Five points give steps of
    // 0.25, and u runs from 0 to 1 over the ribbon.
    const float du = 1.0f / float(n - 1);
    float u = 0.0f;
    for (auto* node = mPoints.GetFirst(); node; node = node->GetNext(), u += du) {
        const StreakInfo& s = node->GetValue();
        const KedoColor c(Byte(s.color[0]), Byte(s.color[1]), Byte(s.color[2]), Byte(s.color[3]));
        // Each point yields two vertices, one at the particle and one a full width away along its
        // direction, matching the vertex count of 2 * n.
        const KedoVector3 edge = s.position + s.direction * s.width;
        d.vertexRecord.Position(s.position.x, s.position.y, s.position.z);
        d.vertexRecord.Color(c);
        d.vertexRecord.UV(u, 0.0f);
        d.vertexRecord.Position(edge.x, edge.y, edge.z);
        d.vertexRecord.Color(c);
        d.vertexRecord.UV(u, 1.0f);
    }
    camera->Unlock(d);
    camera->Render(d);
    mPoints.RemoveAll();
}
