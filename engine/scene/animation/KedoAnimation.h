// Key-frame animation: one cycle of an animation file with its keys compressed per bone into
// key-frame sets, sampling of a set at a frame time, and the cycle's timed events.
//
// Compressed keys carry 16-bit frames relative to the cycle's first frame. A position component n
// stands for offset + scale * n/32767 on its axis; a rotation component n for n/32767. Sets come in
// the file's bone order, which is the effector order of the skeleton that plays them: channels
// index sets by effector index. Every key array lives in the paged memory (pagingAllocator).
//
// Invariants of a loaded set: at least two keys of each kind, frames ascending, the last key's
// frame past the cycle's frame count (a closing copy of key 0). The default set holds one key of
// each kind; sampling it (or any set at a time past its last key) holds the last key.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/KedoArray.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class KedoEffectorChannel;

struct KedoRotationKey {
    int16_t frame = 0;
    int16_t w = 32767;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

struct KedoPositionKey {
    int16_t frame = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

// The loader's uncompressed key (scratch only).
struct KedoFullKeyFrame {
    int frame;
    KedoVector3 position;
    KedoQuaternion rotation;
};

// The keys of one bone in one animation.
class KedoKeyFrameSet {
public:
    // 1/32767 as the float the dequantisation multiplies by.
    static constexpr float kInvKeyRange = 3.0518509e-05f;
    // The longest cycle whose frames and closing key fit the 16-bit key frames.
    static constexpr int kMaxFrameCount = 32766;

    // One identity rotation key and one zero position key at frame 0; offset 0, scale 1.
    KedoKeyFrameSet() : rotationKeys(1), positionKeys(1) {}

    // Compresses the keys of frames firstFrame..lastFrame into this set: positions relative to
    // their bounding box, rotations on the hemisphere of the first one, frames relative to
    // firstFrame, and a closing copy of key 0 at lastFrame - firstFrame + 1. Both key lists must be
    // sorted by frame and carry a key at firstFrame; otherwise (or for a range longer than
    // kMaxFrameCount) false, and the set is unchanged.
    bool CopyKeyFrameFromSource(int firstFrame, int lastFrame, const KedoFullKeyFrame* positions,
                                int positionCount, const KedoFullKeyFrame* rotations, int rotationCount);

    // Linear between the keys around frameTime; the nearest end key outside them.
    KedoVector3 CalcPosition(float frameTime) const;
    // Spherical between the keys around frameTime; the nearest end key outside them. The stored
    // components are used as they are (no renormalisation).
    KedoQuaternion CalcRotation(float frameTime) const;

    // CalcRotation and CalcPosition at one time, sharing the work where the two kinds of keys sit
    // on the same frames.
    void Sample(float frameTime, KedoQuaternion& rotation, KedoVector3& position) const;

    // The key indices a sampler found last, tried first the next time. Only speed depends on them.
    struct Cursor {
        int rotation = 0;
        int position = 0;
    };
    // Sample, trying the caller's bracket instead of the set's own and leaving the indices found
    // in it. Many channels at their own phases sample one set, so the set's own bracket rarely
    // fits them; a channel's own bracket does, and the sets of one animation mostly share their
    // key frames, so one cursor carried through them fits each in turn.
    void Sample(float frameTime, KedoQuaternion& rotation, KedoVector3& position, Cursor& cursor) const;

    // Whether the key frames were checked strictly ascending when CopyKeyFrameFromSource filled
    // the set; only then may sampling start from the remembered bracket. Keys edited afterwards
    // must keep their frames (RemoveRootYawAndTrans does).
    bool HasAscendingKeys() const { return mAscending; }
    // Whether CopyKeyFrameFromSource put both kinds of keys on the same frames.
    bool HasSharedFrames() const { return mSharedFrames; }

    KedoPagedArray<KedoRotationKey> rotationKeys;
    KedoPagedArray<KedoPositionKey> positionKeys;
    KedoVector3 positionOffset{0.0f, 0.0f, 0.0f}; // centre of the bone's positions in this cycle
    KedoVector3 positionScale{1.0f, 1.0f, 1.0f};  // half their range plus 0.0001
    uint32_t freeFlag = 0;                        // 1 when the bone is free (kind 0)
    uint32_t nameCRC = 0;                         // the bone's name CRC
    float weight = 1.0f;                          // this animation's weight for the bone

private:
    // The channels' sampling loops take the sampler itself, which the compiler works into them.
    friend class KedoEffectorChannel;
    void SampleFrom(float frameTime, KedoQuaternion& rotation, KedoVector3& position, int& rotationHint,
                    int& positionHint) const;
    template <class RotationFn, class PositionFn>
    void SampleWith(float frameTime, RotationFn rotationAt, PositionFn positionAt, KedoQuaternion& rotation,
                    KedoVector3& position, int& rotationHint, int& positionHint) const;

    // Sampling moves forward a little at a time, so the keys around the last sampled time are
    // tried before searching: the index of the last key found of each kind.
    mutable int mRotationHint = 0;
    mutable int mPositionHint = 0;
    bool mAscending = false;
    bool mSharedFrames = false;
};

// The key-frame sets are the paged-array base: GetCount() sets, (*this)[i] set i.
class KedoAnimation : public KedoUnknown, public KedoPagedArray<KedoKeyFrameSet> {
public:
    KEDO_TYPE(KedoAnimation, KedoUnknown)

    // Event callback codes: the advance entered the event, left it, or stayed inside it.
    static constexpr int kEventEnter = 0;
    static constexpr int kEventLeave = 1;
    static constexpr int kEventInside = 2;
    // Event times count 1/16384 of a frame.
    static constexpr int kEventTicksPerFrame = 16384;

    struct KedoAnimationEventEntry {
        using Callback = void (*)(int code, const KedoObject* root, const KedoEffectorChannel& channel);
        int start;
        int end;
        Callback callback;
    };
    // Entries fire in the order they were appended.
    using KedoAnimationEventList = KedoVisList<KedoAnimationEventEntry>;

    // One default set, mode 1, no frames, rate 0, no root motion, no events.
    explicit KedoAnimation(const char* name);
    ~KedoAnimation() override;

    // Calls every event the phase interval from..to touches (see the source for the rule); a `to`
    // below `from` is a forward wrap past the end.
    void TriggerEvent(const KedoObject* root, const KedoEffectorChannel& channel, float fromPhase,
                      float toPhase) const;
    // The phase of other whose pose (root set left out) is nearest this animation's pose at phase;
    // 0 when other has no frames.
    float CalculateSingleEntryPoint(float phase, const KedoAnimation* other) const;
    // How far the root set (set 0) travels over one play, times scale: its next-to-last position
    // key less its first (the last key closes the cycle). Zero without a root set of two keys.
    KedoVector3 GetRootTranslation(float scale) const;
    // Flattens the root set (set 0): identity rotations, positions at the origin. For animations
    // that must play in place; the object is not used.
    void RemoveRootYawAndTrans(KedoObject*);

    // The platform's load-batch bracket: noted, nothing in loading changes.
    static void BeginBatch(const char* name);
    static void EndBatch();
    static bool IsBatchOpen() { return sBatchOpen; }

    // 1 when the cycle's mode word is not 0.
    uint32_t GetModeFlag() const { return mModeFlag; }
    void SetModeFlag(uint32_t flag) { mModeFlag = flag; }
    // Last frame - first frame of the cycle; the phase spans it.
    int GetFrameCount() const { return mFrameCount; }
    void SetFrameCount(int count) { mFrameCount = count; }
    // Frames per second.
    float GetRate() const { return mRate; }
    void SetRate(float rate) { mRate = rate; }
    // When set, channels take the root bone's motion as deltas and do not pose the root.
    uint8_t GetRootMotion() const { return mRootMotion; }
    void SetRootMotion(uint8_t flag) { mRootMotion = flag; }
    KedoAnimationEventList& GetEvents() { return mEvents; }
    const KedoAnimationEventList& GetEvents() const { return mEvents; }

    // A set's sample as a channel stores it: the rotation, and the position times the channel's
    // position scale.
    struct SampledPose {
        KedoQuaternion rotation;
        KedoVector3 position;
    };
    // The samples of sets first..count-1 at a quantised phase and position scale, when they are
    // remembered; null otherwise. The sets of `skipped` (bit i for set i) need not be among them.
    const SampledPose* FindSamples(float phase, float scale, int first, int count,
                                   uint32_t skipped = 0) const;
    // Room for those samples (indexed by set, the entries below `first` unused), remembered under
    // that key once the caller has filled it, all but the sets of `skipped`; the oldest remembered
    // key makes way. Null when count is 0 or no storage could be had.
    SampledPose* KeepSamples(float phase, float scale, int first, int count, uint32_t skipped = 0) const;
    // Forgets the remembered samples. Whoever edits the keys of an animation that may already
    // have been sampled calls it.
    void KeysChanged();
    // Counts the calls of KeysChanged: whoever keeps samples of the animation outside it keeps
    // them with the count they were taken at.
    uint32_t GetKeysVersion() const { return mKeysVersion; }

    // What spherical interpolation (Interpolate) between two neighbouring rotation keys works out
    // from the keys alone: whether it takes the far key's negation (the shorter arc), whether the
    // keys lie so close that it blends linearly, and otherwise the arc's angle and the reciprocal of
    // its table sine. Sampling between the keys then only weighs them.
    struct KeyArc {
        float theta = 0.0f, invSine = 0.0f;
        bool flip = false, linear = true;
    };
    // One set's keys as sampling dequantises them: each rotation key's components, each position
    // key with the set's offset and scale applied, and the arcs between neighbouring rotation keys.
    // Sampling from them gives the bits sampling the keys gives; they stand for the keys only while
    // the counts match. A set belongs to the run of the set before it when their keys lie on the same
    // frames (rotation and position alike, checked alike): the sets of a run bracket a time the same
    // way.
    struct DecodedSet {
        const KedoQuaternion* rotations = nullptr;
        const KedoVector3* positions = nullptr;
        const KeyArc* arcs = nullptr; // arcs[k]: from rotation key k to k + 1
        int rotationCount = 0, positionCount = 0;
        int run = 0; // the index of the run's first set
    };
    // Every set's dequantised keys, worked out at the first call after the keys last changed
    // (KeysChanged) or the sets were counted anew; null when no storage could be had.
    const DecodedSet* GetDecodedSets() const;
    // Every set's CalcPosition at every whole frame of the cycle, frame by frame (set i of frame f
    // at f * GetCount() + i), worked out at the first call after the keys last changed or the
    // frames or sets were counted anew; null when no storage could be had or the table would pass
    // kMaxFramePositions.
    static constexpr int kMaxFramePositions = 1 << 16;
    const KedoVector3* GetFramePositions() const;

private:
    static bool sBatchOpen;

    // Walkers of one kind that play an animation in step sample it at the same phase many times
    // a turn, and sampling is deterministic: the last few sampled phases are remembered with
    // their poses. Invariant: a valid entry holds exactly what sampling its key gives now.
    static constexpr int kMemoEntries = 8;
    struct MemoKey {
        uint32_t phase = 0, scale = 0; // the floats' bits
        int first = 0, count = -1;     // count -1: empty
        uint32_t skipped = 0;          // the sets left out
    };
    mutable MemoKey mMemoKeys[kMemoEntries];
    mutable std::unique_ptr<SampledPose[]> mMemo; // kMemoEntries runs of mMemoSets poses
    mutable int mMemoSets = 0;
    mutable int mMemoNext = 0;
    uint32_t mKeysVersion = 0;
    // Channels sample the same keys of an animation over and over: they are dequantised once.
    mutable std::unique_ptr<DecodedSet[]> mDecodedSets;
    mutable std::unique_ptr<KedoQuaternion[]> mDecodedRotations;
    mutable std::unique_ptr<KedoVector3[]> mDecodedPositions;
    mutable std::unique_ptr<KeyArc[]> mDecodedArcs;
    mutable int mDecodedCount = -1; // the set count they were worked out for; -1: none
    // Entry points into this animation compare its poses at every whole frame.
    mutable std::unique_ptr<KedoVector3[]> mFramePositions;
    mutable int mFramePositionsFrames = -1, mFramePositionsSets = -1; // -1: none

    uint32_t mModeFlag = 1;
    int mFrameCount = 0;
    float mRate = 0.0f;
    uint8_t mRootMotion = 0;
    KedoAnimationEventList mEvents;
};

using KedoAnimationEventList = KedoAnimation::KedoAnimationEventList;
