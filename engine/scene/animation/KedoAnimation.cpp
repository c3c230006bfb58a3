// Animations and their key-frame sets: construction, compression of a cycle's keys and sampling,
// the channels' pose and root sampling among it (kept with the key search, which the compiler then
// works into their loops). Event firing, entry points and root flattening are in
// KedoAnimationEvaluation.cpp.
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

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

// The sampling helpers below are forced inline: out of line, their results travel through memory
// and the calls cost as much as the work.

// floor(frameTime) as the integer the key search takes, saturating like the console's conversion.
[[gnu::always_inline]] inline int KeyFrameAt(float frameTime) {
    const float f = std::floor(frameTime);
    if (!(f == f)) return INT_MIN;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return int(f);
}

// The result of KedoBinarySearch(keys, count - 1, frame), found first among the keys around the
// remembered index `hint` when the frames are known to be strictly ascending: there the last key
// whose frame is at most `frame` is the one key k with frame(k) <= frame < frame(k + 1) (or the
// last key), so a bracket that passes this check is the search's own answer. The hint then takes
// the index found.
template <class Key>
[[gnu::always_inline]] inline int FindKey(const Key* keys, int count, int frame, bool ascending, int& hint) {
    if (ascending) {
        int k = hint;
        if (k >= 0 && k < count && int(keys[k].frame) <= frame) {
            if (k + 1 == count || frame < int(keys[k + 1].frame)) return k;
            // frame(k + 1) <= frame: the next bracket, the usual step of a playing animation.
            ++k;
            if (k + 1 == count || frame < int(keys[k + 1].frame)) {
                hint = k;
                return k;
            }
        }
    }
    const int k = KedoBinarySearch(keys, count - 1, frame);
    if (k >= 0) hint = k;
    return k;
}

// Where frameTime (whose floor is frame) falls among count keys: k with factor u between keys k
// and k + 1, or (held) a single key k to take as it is. A search result of -1 (before the first
// key) holds key 0; the last key holds beyond it, so a one-key set never reads a key k + 1.
template <class Key>
[[gnu::always_inline]] inline bool Bracket(const Key* keys, int count, float frameTime, int frame,
                                           bool ascending, int& hint, int& k, float& u) {
    k = FindKey(keys, count, frame, ascending, hint);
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

template <class Key>
bool StrictlyAscending(const Key* keys, int count) {
    for (int i = 1; i < count; ++i)
        if (!(keys[i - 1].frame < keys[i].frame)) return false;
    return true;
}

bool SameFrames(const KedoPositionKey* p, const KedoRotationKey* r, int count) {
    for (int i = 0; i < count; ++i)
        if (p[i].frame != r[i].frame) return false;
    return true;
}

[[gnu::always_inline]] inline KedoVector3 PositionOf(const KedoKeyFrameSet& set, const KedoPositionKey& key) {
    constexpr float kInv = KedoKeyFrameSet::kInvKeyRange;
    return KedoVector3(set.positionOffset.x + set.positionScale.x * (float(key.x) * kInv),
                       set.positionOffset.y + set.positionScale.y * (float(key.y) * kInv),
                       set.positionOffset.z + set.positionScale.z * (float(key.z) * kInv));
}

[[gnu::always_inline]] inline KedoQuaternion RotationOf(const KedoRotationKey& key) {
    constexpr float kInv = KedoKeyFrameSet::kInvKeyRange;
    return KedoQuaternion(float(key.x) * kInv, float(key.y) * kInv, float(key.z) * kInv, float(key.w) * kInv);
}

// Key k held, or linear between keys k and k + 1 at factor u.
[[gnu::always_inline]] inline KedoVector3 PositionAt(const KedoKeyFrameSet& set, const KedoPositionKey* keys,
                                                     int k, float u, bool between) {
    if (!between) return PositionOf(set, keys[k]);
    const KedoVector3 a = PositionOf(set, keys[k]);
    const KedoVector3 b = PositionOf(set, keys[k + 1]);
    return a * (1.0f - u) + b * u;
}

// Key k held, or spherical between keys k and k + 1 at factor u.
[[gnu::always_inline]] inline KedoQuaternion RotationAt(const KedoRotationKey* keys, int k, float u,
                                                        bool between) {
    if (!between) return RotationOf(keys[k]);
    return Interpolate(RotationOf(keys[k]), RotationOf(keys[k + 1]), u);
}

// Interpolate(a, b, t) between neighbouring keys a and b, what depends on the keys alone taken from
// their arc (ArcOf): the rest in the same operations and order, so the same bits.
[[gnu::always_inline]] inline KedoQuaternion Along(const KedoAnimation::KeyArc& arc, const KedoQuaternion& a,
                                                   const KedoQuaternion& b, float t) {
    float wa, wb;
    if (arc.linear) {
        wa = 1.0f - t;
        wb = t;
    } else {
        wa = arc.invSine * Kedo_sin((1.0f - t) * arc.theta);
        wb = arc.invSine * Kedo_sin(t * arc.theta);
    }
    if (arc.flip) wb = -wb;
    return BlendRotations(a, wa, b, wb);
}

// The part of Interpolate(a, b, t) that t does not enter.
KedoAnimation::KeyArc ArcOf(const KedoQuaternion& a, const KedoQuaternion& b) {
    KedoAnimation::KeyArc arc;
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    arc.flip = c < 0.0f;
    if (arc.flip) c = -c;
    arc.linear = !(1.0f - c >= 0.01f);
    if (!arc.linear) {
        arc.theta = Kedo_acos(c);
        arc.invSine = 1.0f / Kedo_sin(arc.theta);
    }
    return arc;
}

// Whether two sets bracket every time alike: keys of each kind on the same frames, checked the same.
bool SameKeyFrames(const KedoKeyFrameSet& a, const KedoKeyFrameSet& b) {
    const int rotations = a.rotationKeys.GetCount(), positions = a.positionKeys.GetCount();
    if (rotations != b.rotationKeys.GetCount() || positions != b.positionKeys.GetCount() ||
        a.HasAscendingKeys() != b.HasAscendingKeys() || a.HasSharedFrames() != b.HasSharedFrames())
        return false;
    for (int k = 0; k < rotations; ++k)
        if (a.rotationKeys[k].frame != b.rotationKeys[k].frame) return false;
    for (int k = 0; k < positions; ++k)
        if (a.positionKeys[k].frame != b.positionKeys[k].frame) return false;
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
        mAscending = mSharedFrames = false;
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
    mAscending = StrictlyAscending(positionKeys.GetArray(), k + 1) &&
                 StrictlyAscending(rotationKeys.GetArray(), kR + 1);
    mSharedFrames = k == kR && SameFrames(positionKeys.GetArray(), rotationKeys.GetArray(), k + 1);
    mRotationHint = mPositionHint = 0;
    return true;
}

KedoVector3 KedoKeyFrameSet::CalcPosition(float frameTime) const {
    const int count = positionKeys.GetCount();
    if (count == 0) return positionOffset;
    const KedoPositionKey* keys = positionKeys.GetArray();
    int k = 0;
    float u = 0.0f;
    const bool between =
        Bracket(keys, count, frameTime, KeyFrameAt(frameTime), mAscending, mPositionHint, k, u);
    return PositionAt(*this, keys, k, u, between);
}

KedoQuaternion KedoKeyFrameSet::CalcRotation(float frameTime) const {
    const int count = rotationKeys.GetCount();
    if (count == 0) return identityQuaternion;
    const KedoRotationKey* keys = rotationKeys.GetArray();
    int k = 0;
    float u = 0.0f;
    const bool between =
        Bracket(keys, count, frameTime, KeyFrameAt(frameTime), mAscending, mRotationHint, k, u);
    return RotationAt(keys, k, u, between);
}

// Both samplers: the brackets from the keys' frames, the values from `rotationAt` and `positionAt`
// (key index, fraction, whether between two keys).
template <class RotationFn, class PositionFn>
[[gnu::always_inline]] inline void
KedoKeyFrameSet::SampleWith(float frameTime, RotationFn rotationAt, PositionFn positionAt,
                            KedoQuaternion& rotation, KedoVector3& position, int& rotationHint,
                            int& positionHint) const {
    const int frame = KeyFrameAt(frameTime);
    const int rotationCount = rotationKeys.GetCount();
    const int positionCount = positionKeys.GetCount();
    int k = 0;
    float u = 0.0f;
    bool between = false;
    if (rotationCount == 0) {
        rotation = identityQuaternion;
    } else {
        between =
            Bracket(rotationKeys.GetArray(), rotationCount, frameTime, frame, mAscending, rotationHint, k, u);
        rotation = rotationAt(k, u, between);
    }
    if (positionCount == 0) {
        position = positionOffset;
        return;
    }
    // Keys on the same frames bracket the time the same way: the rotation's bracket serves.
    if (!(mSharedFrames && positionCount == rotationCount))
        between =
            Bracket(positionKeys.GetArray(), positionCount, frameTime, frame, mAscending, positionHint, k, u);
    position = positionAt(k, u, between);
}

[[gnu::always_inline]] inline void KedoKeyFrameSet::SampleFrom(float frameTime, KedoQuaternion& rotation,
                                                               KedoVector3& position, int& rotationHint,
                                                               int& positionHint) const {
    SampleWith(
        frameTime,
        [this](int k, float u, bool between) { return RotationAt(rotationKeys.GetArray(), k, u, between); },
        [this](int k, float u, bool between) {
            return PositionAt(*this, positionKeys.GetArray(), k, u, between);
        },
        rotation, position, rotationHint, positionHint);
}

void KedoKeyFrameSet::Sample(float frameTime, KedoQuaternion& rotation, KedoVector3& position) const {
    SampleFrom(frameTime, rotation, position, mRotationHint, mPositionHint);
}

// Out of line: channels sample from the dequantised keys, and call this only when those are missing.
[[gnu::noinline]] void KedoKeyFrameSet::Sample(float frameTime, KedoQuaternion& rotation,
                                               KedoVector3& position, Cursor& cursor) const {
    SampleFrom(frameTime, rotation, position, cursor.rotation, cursor.position);
}

KedoAnimation::KedoAnimation(const char* name) : KedoPagedArray<KedoKeyFrameSet>(1) {
    SetName(name);
}

KedoAnimation::~KedoAnimation() = default;

namespace {

uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

} // namespace

const KedoAnimation::SampledPose* KedoAnimation::FindSamples(float phase, float scale, int first, int count,
                                                             uint32_t skipped) const {
    const uint32_t p = Bits(phase), s = Bits(scale);
    for (int i = 0; i < kMemoEntries; ++i) {
        const MemoKey& key = mMemoKeys[i];
        // The phase first: the entries of an animation most often differ there alone.
        if (key.phase == p && key.count == count && key.scale == s && key.first == first &&
            (key.skipped & ~skipped) == 0)
            return &mMemo[size_t(i) * size_t(mMemoSets)];
    }
    return nullptr;
}

KedoAnimation::SampledPose* KedoAnimation::KeepSamples(float phase, float scale, int first, int count,
                                                       uint32_t skipped) const {
    if (count <= 0) return nullptr;
    if (count > mMemoSets) {
        // Sized for every set the animation has now; a skeleton never asks for more than that.
        const int sets = count > GetCount() ? count : GetCount();
        mMemo.reset(new (std::nothrow) SampledPose[size_t(kMemoEntries) * size_t(sets)]);
        for (MemoKey& key : mMemoKeys) key = MemoKey();
        mMemoSets = mMemo ? sets : 0;
        if (!mMemo) return nullptr;
    }
    const int i = mMemoNext;
    mMemoNext = (mMemoNext + 1) % kMemoEntries;
    mMemoKeys[i] = {Bits(phase), Bits(scale), first, count, skipped};
    return &mMemo[size_t(i) * size_t(mMemoSets)];
}

void KedoAnimation::KeysChanged() {
    ++mKeysVersion;
    for (MemoKey& key : mMemoKeys) key = MemoKey();
    mDecodedCount = -1;
    mFramePositionsFrames = mFramePositionsSets = -1;
}

const KedoVector3* KedoAnimation::GetFramePositions() const {
    const int frames = mFrameCount, sets = GetCount();
    if (mFramePositionsFrames == frames && mFramePositionsSets == sets) return mFramePositions.get();
    mFramePositionsFrames = mFramePositionsSets = -1;
    if (frames <= 0 || sets <= 0 || int64_t(frames) * sets > kMaxFramePositions) return nullptr;
    mFramePositions.reset(new (std::nothrow) KedoVector3[size_t(frames) * size_t(sets)]);
    if (!mFramePositions) return nullptr;
    KedoVector3* at = mFramePositions.get();
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < sets; ++i) *at++ = (*this)[i].CalcPosition(float(f));
    mFramePositionsFrames = frames;
    mFramePositionsSets = sets;
    return mFramePositions.get();
}

const KedoAnimation::DecodedSet* KedoAnimation::GetDecodedSets() const {
    const int sets = GetCount();
    if (mDecodedCount == sets) return mDecodedSets.get();
    mDecodedCount = -1;
    size_t rotations = 0, positions = 0;
    for (int i = 0; i < sets; ++i) {
        rotations += size_t((*this)[i].rotationKeys.GetCount());
        positions += size_t((*this)[i].positionKeys.GetCount());
    }
    mDecodedSets.reset(new (std::nothrow) DecodedSet[size_t(sets > 0 ? sets : 1)]);
    mDecodedRotations.reset(new (std::nothrow) KedoQuaternion[rotations > 0 ? rotations : 1]);
    mDecodedPositions.reset(new (std::nothrow) KedoVector3[positions > 0 ? positions : 1]);
    mDecodedArcs.reset(new (std::nothrow) KeyArc[rotations > 0 ? rotations : 1]);
    if (!mDecodedSets || !mDecodedRotations || !mDecodedPositions || !mDecodedArcs) return nullptr;
    KedoQuaternion* r = mDecodedRotations.get();
    KedoVector3* p = mDecodedPositions.get();
    KeyArc* arc = mDecodedArcs.get();
    for (int i = 0; i < sets; ++i) {
        const KedoKeyFrameSet& set = (*this)[i];
        DecodedSet& d = mDecodedSets[size_t(i)];
        d.rotations = r;
        d.positions = p;
        d.arcs = arc;
        d.rotationCount = set.rotationKeys.GetCount();
        d.positionCount = set.positionKeys.GetCount();
        d.run = i > 0 && SameKeyFrames(set, (*this)[i - 1]) ? mDecodedSets[size_t(i - 1)].run : i;
        for (int k = 0; k < d.rotationCount; ++k) *r++ = RotationOf(set.rotationKeys[k]);
        for (int k = 0; k + 1 < d.rotationCount; ++k) arc[k] = ArcOf(d.rotations[k], d.rotations[k + 1]);
        arc += d.rotationCount;
        for (int k = 0; k < d.positionCount; ++k) *p++ = PositionOf(set, set.positionKeys[k]);
    }
    mDecodedCount = sets;
    return mDecodedSets.get();
}

void KedoAnimation::BeginBatch(const char*) {
    sBatchOpen = true;
}

void KedoAnimation::EndBatch() {
    sBatchOpen = false;
}

// The channels' sampling.

namespace {

// The bits of sets first..count-1 that fit in a word.
uint32_t SetRange(int first, int count) {
    const uint32_t below = count >= 32 ? ~0u : count <= 0 ? 0u : (1u << count) - 1u;
    const uint32_t before = first >= 32 ? ~0u : first <= 0 ? 0u : (1u << first) - 1u;
    return below & ~before;
}

} // namespace

void KedoEffectorChannel::SetFrame(float phase) {
    if (!mAnimation) return;
    mPhase = QuantisePhase(phase);
    const float f = mPhase * float(mAnimation->GetFrameCount());
    // Sets and poses share the index. With root motion the root pose is left alone: its motion
    // goes into the root deltas. An animation with fewer sets than the skeleton has effectors
    // leaves the poses past its last set as they are.
    const int count = mPoses.GetCount() < mAnimation->GetCount() ? mPoses.GetCount() : mAnimation->GetCount();
    const int first = mAnimation->GetRootMotion() ? 1 : 0;
    // Unread poses are left out, and owed this sample from now on; one owed from before is owed
    // this one instead, since the phase has moved.
    const uint32_t skipped = mUnread & SetRange(first, count);
    mOwed = skipped;
    if (const KedoAnimation::SampledPose* kept =
            mAnimation->FindSamples(mPhase, mPositionScale, first, count, skipped)) {
        // The pose array once: stores through the poses are not known to leave it be.
        KedoEffectorPose* poses = mPoses.GetArray();
        for (int i = first; i < count; ++i) {
            if (i < 32 && (skipped >> i & 1u)) continue;
            poses[i].rotation = kept[i].rotation;
            poses[i].position = kept[i].position;
        }
        return;
    }
    KedoAnimation::SampledPose* keep = mAnimation->KeepSamples(mPhase, mPositionScale, first, count, skipped);
    const KedoAnimation::DecodedSet* decoded = mAnimation->GetDecodedSets();
    // The first sampled set's bracket starts the next call; each set starts from the one before.
    KedoKeyFrameSet::Cursor cursor = mCursor;
    bool started = false;
    const int frame = KeyFrameAt(f);
    // The brackets of the run of the last set sampled from its dequantised keys, which the other
    // sets of the run take as they are: where f falls among the rotation keys (key rk, factor ru,
    // between keys when rb) and among the position keys.
    int run = -1;
    int rk = 0, pk = 0;
    float ru = 0.0f, pu = 0.0f;
    bool rb = false, pb = false;
    for (int i = first; i < count; ++i) {
        if (i < 32 && (skipped >> i & 1u)) continue;
        const KedoKeyFrameSet& set = (*mAnimation)[i];
        KedoEffectorPose& pose = mPoses[i];
        KedoVector3 position;
        const int rotationCount = set.rotationKeys.GetCount(), positionCount = set.positionKeys.GetCount();
        if (decoded && decoded[i].rotationCount == rotationCount &&
            decoded[i].positionCount == positionCount) {
            // As SampleWith brackets and samples.
            const KedoAnimation::DecodedSet& d = decoded[i];
            if (d.run != run) {
                run = d.run;
                rk = 0;
                ru = 0.0f;
                rb = rotationCount != 0 && Bracket(set.rotationKeys.GetArray(), rotationCount, f, frame,
                                                   set.mAscending, cursor.rotation, rk, ru);
                pk = rk, pu = ru, pb = rb;
                if (positionCount != 0 && !(set.mSharedFrames && positionCount == rotationCount))
                    pb = Bracket(set.positionKeys.GetArray(), positionCount, f, frame, set.mAscending,
                                 cursor.position, pk, pu);
            }
            if (rotationCount == 0)
                pose.rotation = identityQuaternion;
            else
                pose.rotation =
                    rb ? Along(d.arcs[rk], d.rotations[rk], d.rotations[rk + 1], ru) : d.rotations[rk];
            if (positionCount == 0)
                position = set.positionOffset;
            else
                position = pb ? d.positions[pk] * (1.0f - pu) + d.positions[pk + 1] * pu : d.positions[pk];
        } else {
            set.Sample(f, pose.rotation, position, cursor);
        }
        if (!started) mCursor = cursor, started = true;
        pose.position = position * mPositionScale;
        if (keep) keep[i] = {pose.rotation, pose.position};
    }
}

void KedoEffectorChannel::SampleOwed(uint32_t poses) {
    const uint32_t owed = mOwed & poses;
    mOwed &= ~poses;
    if (!owed || !mAnimation) return;
    // As SetFrame samples them.
    const float f = mPhase * float(mAnimation->GetFrameCount());
    const int count = mPoses.GetCount() < mAnimation->GetCount() ? mPoses.GetCount() : mAnimation->GetCount();
    for (int i = 0; i < count && i < 32; ++i) {
        if (!(owed >> i & 1u)) continue;
        KedoEffectorPose& pose = mPoses[i];
        KedoVector3 position;
        (*mAnimation)[i].SampleFrom(f, pose.rotation, position, mCursor.rotation, mCursor.position);
        pose.position = position * mPositionScale;
    }
}

void KedoEffectorChannel::RootFrame(const KedoAnimation* animation, float scale, float phase,
                                    KedoQuaternion& rotation, KedoVector3& position) const {
    if (!animation || animation->GetCount() == 0) {
        rotation = identityQuaternion;
        position = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float quantised = QuantisePhase(phase);
    if (const KedoAnimation::SampledPose* kept = animation->FindSamples(quantised, scale, 0, 1)) {
        rotation = kept->rotation;
        position = kept->position;
        return;
    }
    const float f = quantised * float(animation->GetFrameCount());
    const KedoKeyFrameSet& root = (*animation)[0];
    root.SampleFrom(f, rotation, position, mRootCursor.rotation, mRootCursor.position);
    position = position * scale;
    if (KedoAnimation::SampledPose* keep = animation->KeepSamples(quantised, scale, 0, 1))
        *keep = {rotation, position};
}
