/*
 * Keeps a fixed pool of capsule lights in two halves: Place fills the half that starts at
 * mBufferStart, and Update switches that half on, then turns to the other for the coming view.
 * Update has to run before the Place calls of a view, since it resets mNumLights. A slot number
 * means the same light in mLights, mPlaced and mLightDist.
 */
#include "game/environment/particles/ParticleLightCache.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/CapsuleTxLight.h"

KedoTxLight* ParticleLightCache::mLights[kLights] = {};
ParticleLightCache::Placed ParticleLightCache::mPlaced[kLights] = {};
float ParticleLightCache::mLightDist[kLights] = {};
int ParticleLightCache::mBufferStart = 0;
int ParticleLightCache::mNumLights = 0;

namespace {

constexpr int kCapsuleKind = 1;

void Switch(KedoTxLight* light, bool on) {
    if (light) light->SetEnable(on);
}

} // namespace

void ParticleLightCache::Create() {
    KedoVideo* video = KedoCamera::mVideo;
    CapsuleData capsule;
    for (KedoTxLight*& light : mLights) {
        // Lights that already exist are kept. Without a video the slots stay null, which Switch
        // and Place both allow for.
        if (!light && video) light = video->CreateTxLight(kCapsuleKind, capsule);
        Switch(light, false);
    }
    mBufferStart = 0;
    mNumLights = 0;
}

void ParticleLightCache::Destroy() {
    for (KedoTxLight*& light : mLights) {
        if (light) {
            light->SetEnable(false);
            light->Release();
        }
        light = nullptr;
    }
    mBufferStart = 0;
    mNumLights = 0;
}

void ParticleLightCache::Update(KedoCamera*) {
    for (int i = 0; i < kHalf; ++i) Switch(mLights[mBufferStart + i], i < mNumLights);
    mBufferStart = kHalf - mBufferStart;
    // This half still shines from the last view, so it goes dark before Place moves its lights.
    for (int i = 0; i < kHalf; ++i) Switch(mLights[mBufferStart + i], false);
    mNumLights = 0;
}

void ParticleLightCache::Place(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& position,
                               const float (&color)[4], float size) {
    for (int i = mBufferStart; i < mBufferStart + mNumLights; ++i) {
        const Placed& p = mPlaced[i];
        if (p.position.x == position.x && p.position.y == position.y && p.position.z == position.z &&
            p.color[0] == color[0] && p.color[1] == color[1] && p.color[2] == color[2] &&
            p.color[3] == color[3])
            return; // the same particle met again
    }
    const KedoVector3 eye = camera ? camera->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
    const KedoVector3 d = position - eye;
    // The smaller key wins a light. Size 2 at distance 3 gives 9 - 8 = 1 and beats size 1 at
    // distance 2, which gives 4 - 1 = 3.
    const float key = DotProduct(d, d) - size * size * size;
    int slot = -1;
    if (mNumLights < kHalf) {
        slot = mBufferStart + mNumLights++;
    } else {
        // Starting from the new key means that only a light with a larger key is replaced, and the
        // largest of those; on a tie the light already placed stays.
        float largest = key;
        for (int i = mBufferStart; i < mBufferStart + kHalf; ++i) {
            if (mLightDist[i] > largest) {
                largest = mLightDist[i];
                slot = i;
            }
        }
        if (slot < 0) return;
    }
    mLightDist[slot] = key;
    Placed& p = mPlaced[slot];
    p.rotation = q;
    p.position = position;
    for (int i = 0; i < 4; ++i) p.color[i] = color[i];
    p.radius = 2.0f * size;
    p.length = 4.0f * size;
    if (KedoTxLight* light = mLights[slot]) {
        light->SetRotation(q);
        light->SetPosition(position);
        if (auto* capsule = KedoCast<CapsuleTxLight>(light)) {
            capsule->SetColor({color[0], color[1], color[2], color[3]});
            capsule->SetRadius(p.radius);
            capsule->SetLength(p.length);
        }
    }
}
