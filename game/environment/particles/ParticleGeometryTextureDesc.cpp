/*
 * Draws textured particles in the form the emitter type asks for. CreateParticle applies the level
 * of detail and computes the particle's state, then AddParticle sends it to the particle cache as
 * a quad, flat, streak or laser, or to AddSphere, which draws a dome at once. Streaks and lasers
 * depend on the order of calls, since a chain start flag and, for streaks, the last position kept
 * link one particle to the next. The dome and its material are shared and live as long as at least
 * one of these geometries does.
 */
#include "game/environment/particles/ParticleGeometryTextureDesc.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(ParticleGeometryTextureDesc);

int ParticleGeometryTextureDesc::sPGT_RefCount = 0;
KedoMaterial* ParticleGeometryTextureDesc::sPGT_SphereMaterial = nullptr;
ParticleGeometryTextureDesc::Dome* ParticleGeometryTextureDesc::sSphereDesc = nullptr;

namespace {

constexpr float kChainBreak = 100.0f; // a streak particle this far from the chain starts a new one

KedoRenderState sSphereStatesNormal[] = {{16, 1}, {8, 0}, {7, 0}, {}};
KedoRenderState sSphereStatesGlow[] = {{16, 1}, {8, 0}, {11, 2}, {7, 0}, {}};
KedoSurfaceStage sSphereStages[] = {{24, 2}, {11, 0}, {16, 2}, {17, 2}, {13, 1}, {14, 1}, {2, 2},
                                    {3, 0},  {1, 4},  {5, 2},  {6, 0},  {4, 4},  {}};
KedoMatrix sSphereTextureMatrix;

// Fractions are dropped and nothing is clamped, so the channels and the alpha must already lie
// within 0 to 255.
KedoColor ColorOf(const Particle& p, float alpha) {
    return KedoColor(std::uint8_t(p.color[0]), std::uint8_t(p.color[1]), std::uint8_t(p.color[2]),
                     std::uint8_t(alpha));
}

// Left squared to spare a square root, so callers compare it with squared limits.
float DistanceSquared(const KedoVector3& a, const KedoVector3& b) {
    const KedoVector3 d = a - b;
    return DotProduct(d, d);
}

} // namespace

ParticleGeometryTextureDesc::ParticleGeometryTextureDesc(const char* texture, int blendMode)
    : ParticleGeometryDesc(KIND_TEXTURE) {
    SetTexture(texture, blendMode);
    // The first geometry builds the shared dome and material; the destructor that brings the count
    // back to zero frees them.
    if (sPGT_RefCount == 0) PGT_CreateMaterial();
    ++sPGT_RefCount;
}

ParticleGeometryTextureDesc::~ParticleGeometryTextureDesc() {
    if (mCache) mCache->Release();
    if (--sPGT_RefCount == 0) PGT_ReleaseMaterial();
}

void ParticleGeometryTextureDesc::SetTexture(const char* texture, int blendMode) {
    std::snprintf(mTexture, sizeof mTexture, "%s", texture ? texture : "");
    mBlendMode = blendMode;
    // The new cache is fetched before the old one is released, so setting the same texture and
    // mode again does not drop a cache that is still wanted.
    KedoParticleCache* cache =
        KedoParticleCache::GetCache(KedoCamera::mVideo, mTexture, KedoRenderBlendMode(blendMode));
    if (mCache) mCache->Release();
    mCache = cache;
}

void ParticleGeometryTextureDesc::PGT_CreateMaterial() {
    if (!sSphereDesc) {
        sSphereDesc = new Dome;
        Dome& d = *sSphereDesc;
        const float kPi = 3.141593f;
        // The dome is a unit hemisphere with its pole at -Z, followed by rings of 5, 10 and 20
        // vertices: 36 in all.
        d.positions[0] = KedoVector3(0.0f, 0.0f, -1.0f);
        int v = 1;
        const int rings[3] = {5, 10, 20};
        for (int r = 0; r < 3; ++r) {
            // The rings lie 30, 60 and 90 degrees from the pole. The first has radius 0.5 at z =
            // -0.866, the last radius 1 at z = 0.
            const float theta = float(r + 1) * kPi / 6.0f;
            for (int j = 0; j < rings[r]; ++j, ++v) {
                const float phi = 2.0f * kPi * float(j) / float(rings[r]);
                d.positions[v] = KedoVector3(std::sin(phi) * std::sin(theta), std::cos(phi) * std::sin(theta),
                                             -std::cos(theta));
            }
        }
        for (int i = 0; i < kDomeVertices; ++i) {
            // The texture is projected flat along Z: the pole falls on (0.5, 0.5), x = 1 on u = 1
            // and y = 1 on v = 0.
            d.uvs[i][0] = 0.5f + 0.5f * d.positions[i].x;
            d.uvs[i][1] = 0.5f - 0.5f * d.positions[i].y;
        }
        int t = 0;
        auto triangle = [&](int a, int b, int c) {
            d.indices[t++] = std::uint16_t(a);
            d.indices[t++] = std::uint16_t(b);
            d.indices[t++] = std::uint16_t(c);
        };
        // A fan of five triangles closes the pole; the remainder joins the last one back to vertex
        // 1, as (0, 5, 1).
        for (int j = 0; j < 5; ++j) triangle(0, 1 + j, 1 + (j + 1) % 5);
        int inner = 1;
        // Each ring has twice the vertices of the one inside it, so every inner edge is joined by
        // three triangles. The first edge gives (1, 6, 7), (1, 7, 2) and (7, 8, 2). The two passes
        // add 15 and 30 triangles to the fan's 5, making 50.
        for (int r = 0; r < 2; ++r) {
            const int n = rings[r], outer = inner + n;
            for (int a = 0; a < n; ++a) {
                const int b = 2 * a;
                const int ia = inner + a, ia1 = inner + (a + 1) % n;
                const int ob = outer + b, ob1 = outer + (b + 1) % (2 * n), ob2 = outer + (b + 2) % (2 * n);
                triangle(ia, ob, ob1);
                triangle(ia, ob1, ia1);
                triangle(ob1, ob2, ia1);
            }
            inner = outer;
        }
    }
    // Without a video device the material stays null and AddSphere draws nothing, though the dome
    // is still built.
    if (!sPGT_SphereMaterial && KedoCamera::mVideo) {
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("NormalMaterial", 0);
        sPGT_SphereMaterial = KedoCamera::mVideo->CreateMaterial(desc);
        if (sPGT_SphereMaterial) {
            sPGT_SphereMaterial->AttachRenderStates(sSphereStatesNormal);
            sPGT_SphereMaterial->AttachSurfaceStages(sSphereStages, 0);
            for (float& c : sPGT_SphereMaterial->mColor) c = 1.0f;
        }
    }
}

void ParticleGeometryTextureDesc::PGT_ReleaseMaterial() {
    if (sPGT_SphereMaterial) sPGT_SphereMaterial->Release();
    sPGT_SphereMaterial = nullptr;
    delete sSphereDesc;
    sSphereDesc = nullptr;
}

void ParticleGeometryTextureDesc::CreateParticle(KedoCamera* camera, const KedoQuaternion& q,
                                                 const KedoVector3& pos, float age, ParticleEmitterDesc* desc,
                                                 std::uint8_t index) {
    // The geometry's own description takes precedence; the one passed in serves when none has been
    // set.
    ParticleEmitterDesc* own = mEmitterDesc ? mEmitterDesc : desc;
    const bool quads = own->mType == ParticleEmitterDesc::EMITTER_TYPE_QUAD;
    // Quads are thinned by index: with gMaxLod at 1, classes 0 and 1 are drawn, half of them. The
    // byte index wraps at 256, a multiple of four, so the cycle stays even. Other types are not
    // thinned, as streaks and lasers link successive particles.
    const int detailClass = index % 4;
    if (quads && detailClass > gMaxLod) return;
    Particle p;
    own->SetupParticle(p, q, pos);
    // Kept from before the update, because the streak case needs both the angle at birth and the
    // current one.
    mBirthAngle = p.angle;
    own->UpdateParticle(p, age);
    // The highest class still drawn is dimmed by the fade value, so it blends in and out instead
    // of popping.
    if (quads && gLodFadeVal < 1.0f && detailClass == gMaxLod)
        for (float& c : p.color) c *= gLodFadeVal;
    AddParticle(camera, q, pos, p, age);
}

void ParticleGeometryTextureDesc::AddParticle(KedoCamera* camera, const KedoQuaternion&, const KedoVector3&,
                                              Particle& p, float age) {
    if (!mCache) return;
    const int type = mEmitterDesc ? mEmitterDesc->mType : ParticleEmitterDesc::EMITTER_TYPE_QUAD;
    switch (type) {
    case ParticleEmitterDesc::EMITTER_TYPE_QUAD:
    case ParticleEmitterDesc::EMITTER_TYPE_FLAT: {
        // Written as a negated comparison so that a size that is not a number is rejected too.
        if (!(p.size > gMinParticleSize)) return;
        // Small particles fade out over the band from the minimum size to four times it.
        const float fade = std::min(gMinParticleFadeSizeAspect * (p.size - gMinParticleSize), 1.0f);
        const KedoColor c = ColorOf(p, p.color[3] * fade);
        // The level-of-detail multiplier enlarges or shrinks quads alone; flat particles keep
        // their own size.
        if (type == ParticleEmitterDesc::EMITTER_TYPE_QUAD)
            mCache->AddParticle(camera, p.position, c, p.size * gLodSizeMultiplier, p.angle);
        else
            mCache->AddFlat(camera, p.position, c, p.size, p.angle);
        break;
    }
    case ParticleEmitterDesc::EMITTER_TYPE_STREAK: {
        // Particles born in the emitter's first 2/3 s fade in.
        const float birth = gEmitterTime - age;
        // A particle born 0.5 s after the emitter started gets 0.75 of its alpha.
        const KedoColor c = ColorOf(p, p.color[3] * std::min(1.5f * birth, 1.0f));
        // The value combines a share that grows with the birth time and the rotation made since
        // birth. With a birth angle of 2, a birth at 3 s and a current angle of 2.5 it is 1.2 +
        // 0.5 = 1.7.
        const float value = 0.2f * mBirthAngle * birth + (p.angle - mBirthAngle);
        if (mChainStart) {
            mCache->AddStreakHead(camera, p.position, c, p.size, value);
            mChainStart = false;
        } else if (DistanceSquared(p.position, mLastChainPos) > kChainBreak * kChainBreak) {
            mCache->AddStreakHead(camera, p.position, c, p.size, value);
        } else if (DistanceSquared(p.position, mLastChainPos) > 4.0f * gMinParticleSize * gMinParticleSize) {
            mCache->AddStreakTail(camera, p.position, c, p.size, value);
        } else {
            // Points within twice the minimum size of the last kept one are dropped. Leaving
            // before mLastChainPos is stored lets the distance add up over several small steps
            // until a point is far enough away.
            return;
        }
        mLastChainPos = p.position;
        break;
    }
    case ParticleEmitterDesc::EMITTER_TYPE_LASER: {
        const KedoColor c = ColorOf(p, p.color[3]);
        // The first particle opens the beam and each later one is added as an end. Neither size
        // nor distance drops a point here.
        if (mChainStart) {
            mCache->AddLaserStart(camera, p.position, c, p.size, p.angle);
            mChainStart = false;
        } else {
            mCache->AddLaserEnd(camera, p.position, c, p.size, p.angle);
        }
        break;
    }
    case ParticleEmitterDesc::EMITTER_TYPE_SPHERE:
        AddSphere(camera, p);
        break;
    default:
        break;
    }
}

void ParticleGeometryTextureDesc::AddSphere(KedoCamera* camera, const Particle& p) {
    KedoMaterial* material = sPGT_SphereMaterial;
    if (!camera || !material || !sSphereDesc) return;
    // The material is shared by all spheres, so surface, render states, colour and texture matrix
    // are set for every draw. AddParticle has already made sure that mCache is not null.
    material->AttachSurface(mCache->GetSurface(), 0);
    material->AttachRenderStates(mCache->GetBlendMode() == KEDO_BLEND_ADDITIVE ? sSphereStatesGlow
                                                                               : sSphereStatesNormal);
    // The dome faces the camera, scaled to the particle and placed on it.
    KedoMatrix world = camera->GetWorldMatrix(nullptr);
    for (KedoVector4 KedoMatrix::*row : {&KedoMatrix::right, &KedoMatrix::up, &KedoMatrix::front}) {
        (world.*row).x *= p.size;
        (world.*row).y *= p.size;
        (world.*row).z *= p.size;
    }
    world.position = KedoVector4(p.position.x, p.position.y, p.position.z, 1.0f);
    const KedoMatrix* matrices = &world;
    camera->SetWorldMatrix(1, &matrices);
    for (int i = 0; i < 4; ++i) material->mColor[i] = p.color[i] / 255.0f;
    sSphereTextureMatrix = KedoMatrix();
    // The particle's angle slides the texture along v instead of turning the dome: an angle of 50
    // shifts it by 0.5. Starting from a fresh matrix keeps the shifts from adding up.
    sSphereTextureMatrix.position.y = 0.01f * p.angle;
    material->AttachSurfaceMatrix(&sSphereTextureMatrix, 0);

    const Dome& dome = *sSphereDesc;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = kDomeVertices;
    d.indexCount = 3 * kDomeTriangles;
    camera->Lock(d, true);
    for (int i = 0; i < kDomeVertices; ++i) {
        d.vertexRecord.Position(dome.positions[i].x, dome.positions[i].y, dome.positions[i].z);
        d.vertexRecord.UV(dome.uvs[i][0], dome.uvs[i][1]);
    }
    // The indices are copied unchanged, since the vertices were written in the dome's own order.
    if (d.indices) std::memcpy(d.indices, dome.indices, sizeof dome.indices);
    camera->Unlock(d);
    camera->Render(d);
    // The texture matrix is detached again so that this sphere's shift does not stay on the shared
    // material.
    material->AttachSurfaceMatrix(nullptr, 0);
}
