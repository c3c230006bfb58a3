// Animations and their key-frame sets: construction, compression of a cycle's keys and sampling.
// Event firing, entry points, root flattening and the channels' pose sampling are in
// KedoAnimationEvaluation.cpp.
#include "engine/scene/KedoAnimation.h"

#include <climits>
#include <cmath>
#include <cstdint>

KEDO_TYPE_DEFINE(KedoAnimation);

bool KedoAnimation::sBatchOpen = false;

namespace {

// Integer part of a key component. Sound data stays within +-32767 by construction; the clamp only
// keeps hostile values (NaN, infinities, bounds overflowing to infinity) from an undefined
// conversion.
int16_t KeyComponent(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32767.0f) return -32767;
    return int16_t(v);
}

// floor(frameTime) as the integer the key search takes, saturating like the console's conversion.
int KeyFrameAt(float frameTime) {
    const float f = std::floor(frameTime);
    if (!(f == f)) return INT_MIN;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return int(f);
}

// Where frameTime falls among count keys: k with factor u between keys k and k + 1, or (held) a
// single key k to take as it is. A search result of -1 (before the first key) holds key 0; the last
// key holds beyond it, so a one-key set never reads a key k + 1.
template <class Key>
bool Bracket(const Key* keys, int count, float frameTime, int& k, float& u) {
    k = KedoBinarySearch(keys, count - 1, KeyFrameAt(frameTime));
    if (k < 0) {
        k = 0;
        return false;
    }
    if (k >= count - 1) {
        k = count - 1;
        return false;
    }
    u = (frameTime - float(keys[k].frame)) / (float(keys[k + 1].frame) - float(keys[k].frame));
    return true;
}

// Index of the key at `frame` in a sorted list, or -1 when no key sits on it.
int KeyAt(const KedoFullKeyFrame* keys, int count, int frame) {
    const int i = KedoBinarySearch(keys, count - 1, frame);
    return i >= 0 && keys[i].frame == frame ? i : -1;
}

float Dot(const KedoQuaternion& a, const KedoQuaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

bool KedoKeyFrameSet::CopyKeyFrameFromSource(int firstFrame, int lastFrame, const KedoFullKeyFrame* positions,
                                             int positionCount, const KedoFullKeyFrame* rotations,
                                             int rotationCount) {
    if (int64_t(lastFrame) - firstFrame < 0 || int64_t(lastFrame) - firstFrame > kMaxFrameCount) return false;
    // Without a key on the first frame the walk below takes nothing and the bounds stay at the
    // float limits: such a cycle cannot be sampled.
    const int iP = KeyAt(positions, positionCount, firstFrame);
    const int iR = KeyAt(rotations, rotationCount, firstFrame);
    if (iP < 0 || iR < 0) return false;

    int k = 0;
    KedoVector3 lo{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    KedoVector3 hi{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    while (k < positionCount - iP && positions[iP + k].frame >= firstFrame &&
           positions[iP + k].frame <= lastFrame) {
        const KedoVector3& p = positions[iP + k].position;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
        ++k;
    }
    int kR = 0;
    while (kR < rotationCount - iR && rotations[iR + kR].frame >= firstFrame &&
           rotations[iR + kR].frame <= lastFrame)
        ++kR;

    positionKeys.SetCount(k + 1);
    rotationKeys.SetCount(kR + 1);
    if (positionKeys.GetCount() != k + 1 || rotationKeys.GetCount() != kR + 1) {
        // No paged storage: leave a set that samples to the rest pose rather than a broken one.
        positionKeys.SetCount(1);
        rotationKeys.SetCount(1);
        positionOffset = {0.0f, 0.0f, 0.0f};
        positionScale = {1.0f, 1.0f, 1.0f};
        return false;
    }

    positionOffset = {(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    positionScale = {(hi.x - lo.x) / 2.0f + 0.0001f, (hi.y - lo.y) / 2.0f + 0.0001f,
                     (hi.z - lo.z) / 2.0f + 0.0001f};
    for (int i = 0; i < k; ++i) {
        const KedoFullKeyFrame& src = positions[iP + i];
        KedoPositionKey& key = positionKeys[i];
        key.frame = int16_t(src.frame - firstFrame);
        key.x = KeyComponent(32767.0f * (src.position.x - positionOffset.x) / positionScale.x);
        key.y = KeyComponent(32767.0f * (src.position.y - positionOffset.y) / positionScale.y);
        key.z = KeyComponent(32767.0f * (src.position.z - positionOffset.z) / positionScale.z);
    }

    // q and -q are one rotation; keeping every key on the first key's side makes the spherical
    // interpolation between neighbours take the short way.
    const KedoQuaternion reference = rotations[iR].rotation;
    for (int i = 0; i < kR; ++i) {
        const KedoFullKeyFrame& src = rotations[iR + i];
        KedoQuaternion q = src.rotation;
        if (!(Dot(q, reference) > 0.0f)) q = {-q.x, -q.y, -q.z, -q.w};
        KedoRotationKey& key = rotationKeys[i];
        key.frame = int16_t(src.frame - firstFrame);
        key.w = KeyComponent(32767.0f * q.w);
        key.x = KeyComponent(32767.0f * q.x);
        key.y = KeyComponent(32767.0f * q.y);
        key.z = KeyComponent(32767.0f * q.z);
    }

    // Every cycle ends on its first pose, and every set has a key past the cycle's last frame.
    const int16_t closing = int16_t(lastFrame - firstFrame + 1);
    KedoPositionKey& lastP = positionKeys[k];
    lastP = positionKeys[0];
    lastP.frame = closing;
    KedoRotationKey& lastR = rotationKeys[kR];
    lastR = rotationKeys[0];
    lastR.frame = closing;
    return true;
}

KedoVector3 KedoKeyFrameSet::CalcPosition(float frameTime) const {
    const int count = positionKeys.GetCount();
    if (count == 0) return positionOffset;
    const KedoPositionKey* keys = positionKeys.GetArray();
    auto value = [&](const KedoPositionKey& key) {
        return KedoVector3(positionOffset.x + positionScale.x * (float(key.x) * kInvKeyRange),
                           positionOffset.y + positionScale.y * (float(key.y) * kInvKeyRange),
                           positionOffset.z + positionScale.z * (float(key.z) * kInvKeyRange));
    };
    int k = 0;
    float u = 0.0f;
    if (!Bracket(keys, count, frameTime, k, u)) return value(keys[k]);
    const KedoVector3 a = value(keys[k]);
    const KedoVector3 b = value(keys[k + 1]);
    return a * (1.0f - u) + b * u;
}

KedoQuaternion KedoKeyFrameSet::CalcRotation(float frameTime) const {
    const int count = rotationKeys.GetCount();
    if (count == 0) return identityQuaternion;
    const KedoRotationKey* keys = rotationKeys.GetArray();
    auto value = [](const KedoRotationKey& key) {
        return KedoQuaternion(float(key.x) * kInvKeyRange, float(key.y) * kInvKeyRange,
                              float(key.z) * kInvKeyRange, float(key.w) * kInvKeyRange);
    };
    int k = 0;
    float u = 0.0f;
    if (!Bracket(keys, count, frameTime, k, u)) return value(keys[k]);
    return Interpolate(value(keys[k]), value(keys[k + 1]), u);
}

KedoAnimation::KedoAnimation(const char* name) : KedoPagedArray<KedoKeyFrameSet>(1) {
    SetName(name);
}

KedoAnimation::~KedoAnimation() = default;

void KedoAnimation::BeginBatch(const char*) {
    sBatchOpen = true;
}

void KedoAnimation::EndBatch() {
    sBatchOpen = false;
}
