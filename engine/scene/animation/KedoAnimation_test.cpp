/*
 * Checks KedoAnimation, its key-frame sets and the channels that sample them. Sets are mostly
 * built through CopyKeyFrameFromSource, which cuts a cycle out of source keys, quantises it and
 * adds a closing key; poses are then read back from the set or through a channel's SetFrame. The
 * sampling paths that remember earlier work are held bit for bit against PlainSample, which
 * searches the keys afresh on each call. Event tests collect callback codes in the global gCalls,
 * so it has to be emptied before calls are judged. Animations are reference-counted and end with
 * Release, not delete.
 */
#include "engine/scene/animation/KedoAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/CountingAllocator_test.h"
#include "engine/core/KedoCRC.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"

namespace {

KedoFullKeyFrame At(int frame, KedoVector3 p, KedoQuaternion q = KedoQuaternion()) {
    return {frame, p, q};
}

// A turn of angle radians about z.
KedoQuaternion TurnZ(float angle) {
    // Quaternions take half the angle, so TurnZ(1.0f) has z = sin(0.5).
    return {0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)};
}

// A set compressed from keys on frames 0..n whose position is f(frame) and rotation g(frame).
template <class P, class R>
void Fill(KedoKeyFrameSet& set, int n, P f, R g) {
    // One array serves for positions and rotations, so both get keys on the same frames, n + 1 of
    // them before the closing key. A failed ASSERT_TRUE leaves only this helper, and the calling
    // test goes on.
    std::vector<KedoFullKeyFrame> keys;
    for (int i = 0; i <= n; ++i) keys.push_back(At(i, f(i), g(i)));
    ASSERT_TRUE(
        set.CopyKeyFrameFromSource(0, n, keys.data(), int(keys.size()), keys.data(), int(keys.size())));
}

KedoAnimation* NewAnimation(int frames, int sets) {
    KedoAnimation* a = new (false) KedoAnimation("walk");
    a->SetFrameCount(frames);
    // New sets come with the default keys, so an animation can be sampled before Fill has touched
    // all of its sets.
    a->SetCount(sets);
    return a;
}

// ---- Construction and storage ------------------------------------------------------------------

TEST(KedoAnimation, StartsWithOneDefaultSetAndTheStatedFields) {
    KedoAnimation* a = new (false) KedoAnimation("Walk");
    EXPECT_EQ(a->GetNameCRC(), CalcLowerCRC("walk", 0));
    EXPECT_TRUE(a->IsTypeID(CalcLowerCRC("KedoAnimation", 0)));
    EXPECT_TRUE(a->IsTypeID(KedoUnknown::rtti));
    EXPECT_TRUE(a->IsTypeID(KedoRef::rtti));
    EXPECT_STREQ(a->GetTypeName(), "<Unknown>");
    EXPECT_EQ(a->GetModeFlag(), 1u);
    EXPECT_EQ(a->GetFrameCount(), 0);
    EXPECT_EQ(a->GetRate(), 0.0f);
    EXPECT_EQ(a->GetRootMotion(), 0);
    EXPECT_EQ(a->GetEvents().GetCount(), 0);
    ASSERT_EQ(a->GetCount(), 1);

    const KedoKeyFrameSet& set = (*a)[0];
    ASSERT_EQ(set.rotationKeys.GetCount(), 1);
    ASSERT_EQ(set.positionKeys.GetCount(), 1);
    const KedoRotationKey& r = set.rotationKeys[0];
    EXPECT_EQ(r.frame, 0);
    // 32767 stands for 1.0 in the 16-bit key range, so the default rotation is the identity.
    EXPECT_EQ(r.w, 32767);
    // Or-ing the values gives 0 only when all of them are 0.
    EXPECT_EQ(r.x | r.y | r.z, 0);
    const KedoPositionKey& p = set.positionKeys[0];
    EXPECT_EQ(p.frame | p.x | p.y | p.z, 0);
    EXPECT_EQ(set.positionOffset.x, 0.0f);
    EXPECT_EQ(set.positionScale.y, 1.0f);
    EXPECT_EQ(set.freeFlag, 0u);
    EXPECT_EQ(set.nameCRC, 0u);
    EXPECT_EQ(set.weight, 1.0f);
    a->Release();
}

TEST(KedoAnimation, KeyStorageComesFromAndReturnsToThePagingAllocator) {
    CountingAllocator paging;
    KedoAllocator* saved = pagingAllocator;
    pagingAllocator = &paging;
    KedoAnimation* a = NewAnimation(4, 3);
    // The set array and two key arrays per set.
    EXPECT_EQ(paging.live, 1 + 3 * 2);
    // Filling replaces the set's two arrays with longer ones. The live count must stay at 7, which
    // it does only if the old pair is freed.
    Fill((*a)[1], 4, [](int i) { return KedoVector3(float(i), 0.0f, 0.0f); },
         [](int) { return KedoQuaternion(); });
    EXPECT_EQ(paging.live, 1 + 3 * 2);
    // The release has to come while the counting allocator is still installed, so that the blocks
    // return to it and the count can reach 0.
    a->Release();
    EXPECT_EQ(paging.live, 0);
    pagingAllocator = saved;
}

TEST(KedoAnimation, BatchBracketIsOnlyNoted) {
    KedoAnimation::BeginBatch("units");
    EXPECT_TRUE(KedoAnimation::IsBatchOpen());
    KedoAnimation::EndBatch();
    EXPECT_FALSE(KedoAnimation::IsBatchOpen());
}

// ---- Compression -----------------------------------------------------------------------------

TEST(KedoKeyFrameSet, CycleTakesItsFramesAndClosesOnItsFirstPose) {
    std::vector<KedoFullKeyFrame> keys;
    // x equals the source frame, which makes the shift to cycle time easy to read: time 12 in a
    // cycle starting at 10 must give x = 22.
    for (int f = 0; f <= 50; ++f) keys.push_back(At(f, {float(f), 0.0f, 0.0f}, TurnZ(0.01f * float(f))));
    KedoKeyFrameSet set;
    ASSERT_TRUE(set.CopyKeyFrameFromSource(10, 40, keys.data(), 51, keys.data(), 51));
    // Frames 10 to 40 are 31 keys, and the closing key on frame 31 makes 32. It repeats key 0, so
    // a time after the last frame blends back towards the first pose.
    ASSERT_EQ(set.positionKeys.GetCount(), 32);
    ASSERT_EQ(set.rotationKeys.GetCount(), 32);
    for (int i = 0; i <= 30; ++i) {
        EXPECT_EQ(set.positionKeys[i].frame, i);
        EXPECT_EQ(set.rotationKeys[i].frame, i);
    }
    const KedoPositionKey& closeP = set.positionKeys[31];
    const KedoRotationKey& closeR = set.rotationKeys[31];
    EXPECT_EQ(closeP.frame, 31);
    EXPECT_EQ(closeR.frame, 31);
    EXPECT_EQ(closeP.x, set.positionKeys[0].x);
    EXPECT_EQ(closeR.z, set.rotationKeys[0].z);
    EXPECT_EQ(closeR.w, set.rotationKeys[0].w);
    // x runs 10..40 in this cycle: offset 25, scale 15.0001.
    EXPECT_FLOAT_EQ(set.positionOffset.x, 25.0f);
    EXPECT_FLOAT_EQ(set.positionScale.x, 15.0001f);
    EXPECT_NEAR(set.CalcPosition(12.0f).x, 22.0f, 0.001f);
}

TEST(KedoKeyFrameSet, PositionsAreStoredRelativeToTheirBounds) {
    const KedoFullKeyFrame keys[] = {At(0, {0, 0, 0}), At(1, {2, 4, 0})};
    KedoKeyFrameSet set;
    ASSERT_TRUE(set.CopyKeyFrameFromSource(0, 1, keys, 2, keys, 2));
    // The offset is the middle of the range, and the scale is half its width plus 0.0001. That
    // margin keeps z, which does not move, from having a scale of 0 to divide by.
    EXPECT_FLOAT_EQ(set.positionOffset.x, 1.0f);
    EXPECT_FLOAT_EQ(set.positionOffset.y, 2.0f);
    EXPECT_FLOAT_EQ(set.positionOffset.z, 0.0f);
    EXPECT_FLOAT_EQ(set.positionScale.x, 1.0001f);
    EXPECT_FLOAT_EQ(set.positionScale.y, 2.0001f);
    EXPECT_FLOAT_EQ(set.positionScale.z, 0.0001f);
    // 32767 * (2 - 1) / 1.0001 is about 32763.7, and the fraction is dropped. For y, 32767 * 2 /
    // 2.0001 is about 32765.4. The low end of x is cut toward zero in the same way, to -32763.
    EXPECT_EQ(set.positionKeys[1].x, 32763);
    EXPECT_EQ(set.positionKeys[1].y, 32765);
    EXPECT_EQ(set.positionKeys[1].z, 0);
    EXPECT_EQ(set.positionKeys[0].x, -32763);
}

TEST(KedoKeyFrameSet, RotationsAreKeptOnTheFirstKeysHemisphere) {
    const KedoQuaternion q = TurnZ(0.5f);
    // q and its negative are the same rotation with opposite signs. Key 1 has to be negated when
    // stored, so that its integers equal those of key 0 and a blend between the two stays still.
    const KedoQuaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    const KedoFullKeyFrame keys[] = {At(0, {0, 0, 0}, q), At(1, {0, 0, 0}, minusQ)};
    KedoKeyFrameSet set;
    ASSERT_TRUE(set.CopyKeyFrameFromSource(0, 1, keys, 2, keys, 2));
    EXPECT_EQ(set.rotationKeys[1].w, set.rotationKeys[0].w);
    EXPECT_EQ(set.rotationKeys[1].z, set.rotationKeys[0].z);
    EXPECT_EQ(set.rotationKeys[0].w, int16_t(32767.0f * q.w));
    EXPECT_EQ(set.rotationKeys[0].z, int16_t(32767.0f * q.z));
}

TEST(KedoKeyFrameSet, RotationKeysMayLieOnOtherFramesThanPositionKeys) {
    const KedoFullKeyFrame positions[] = {At(0, {0, 0, 0}), At(4, {4, 0, 0}), At(8, {0, 0, 0})};
    const KedoFullKeyFrame rotations[] = {At(0, {}, TurnZ(0.0f)), At(2, {}, TurnZ(1.0f)),
                                          At(6, {}, TurnZ(0.0f)), At(8, {}, TurnZ(0.0f))};
    KedoKeyFrameSet set;
    ASSERT_TRUE(set.CopyKeyFrameFromSource(0, 6, positions, 3, rotations, 4));
    // Positions 0 and 4 fall in 0..6 (8 does not); rotations 0, 2 and 6.
    EXPECT_EQ(set.positionKeys.GetCount(), 3);
    EXPECT_EQ(set.rotationKeys.GetCount(), 4);
    // Each list is cut and closed on its own: two positions put the closing key at index 2, three
    // rotations put it at index 3.
    EXPECT_EQ(set.positionKeys[2].frame, 7);
    EXPECT_EQ(set.rotationKeys[1].frame, 2);
    EXPECT_NEAR(set.CalcRotation(2.0f).z, std::sin(0.5f), 0.001f);
    // Time 2 is halfway between the position keys on 0 and 4, while the rotations have a key of
    // their own there.
    EXPECT_NEAR(set.CalcPosition(2.0f).x, 2.0f, 0.001f);
}

TEST(KedoKeyFrameSet, KeysThatCannotMakeACycleLeaveTheSetUnchanged) {
    const KedoFullKeyFrame keys[] = {At(0, {0, 0, 0}), At(5, {1, 1, 1}), At(10, {2, 2, 2})};
    struct Case {
        const char* what;
        int first, last;
        int positionCount, rotationCount;
    };
    // The cycle's first frame needs a key in each list: frame 3 has none here, and -2 lies before
    // them all. A cycle of 0 to 32767 would put its closing key on 32768, beyond int16_t.
    const Case cases[] = {
        {"no position key on the first frame", 3, 10, 3, 3},
        {"first frame before every key", -2, 10, 3, 3},
        {"no position keys", 0, 10, 0, 3},
        {"no rotation keys", 0, 10, 3, 0},
        {"last frame before the first", 5, 4, 3, 3},
        {"longer than 16-bit frames hold", 0, 32767, 3, 3},
    };
    for (const Case& c : cases) {
        // A fresh set has one default key in each list and a scale of 1, so a refusal that had
        // already changed one of these would show.
        KedoKeyFrameSet set;
        EXPECT_FALSE(
            set.CopyKeyFrameFromSource(c.first, c.last, keys, c.positionCount, keys, c.rotationCount))
            << c.what;
        EXPECT_EQ(set.positionKeys.GetCount(), 1) << c.what;
        EXPECT_EQ(set.rotationKeys.GetCount(), 1) << c.what;
        EXPECT_EQ(set.positionScale.x, 1.0f) << c.what;
    }
    // The longest cycle that fits still loads.
    KedoKeyFrameSet set;
    // The closing key lands on 32767, the largest 16-bit frame. It sits at index 3, right behind
    // the three source keys, because a cycle keeps the keys it finds and does not fill the frames
    // between them.
    EXPECT_TRUE(set.CopyKeyFrameFromSource(0, 32766, keys, 3, keys, 3));
    EXPECT_EQ(set.positionKeys[3].frame, 32767);
}

TEST(KedoKeyFrameSet, HostileValuesAreClampedNotOverflowed) {
    const float inf = INFINITY;
    // The x range, 3e38 less -3e38, is more than a float can hold, so even finite input can turn
    // into infinity midway.
    const KedoFullKeyFrame keys[] = {At(0, {-3e38f, NAN, inf}, {0.0f, 2.0f, -2.0f, 1.0f}),
                                     At(1, {3e38f, 0, 0}, {NAN, 0.0f, 0.0f, 1.0f})};
    KedoKeyFrameSet set;
    ASSERT_TRUE(set.CopyKeyFrameFromSource(0, 1, keys, 2, keys, 2));
    // Components beyond 1 are held at the ends of the range, and the low end is -32767, not
    // -32768. A NaN is stored as 0.
    EXPECT_EQ(set.rotationKeys[0].y, 32767);
    EXPECT_EQ(set.rotationKeys[0].z, -32767);
    EXPECT_EQ(set.rotationKeys[1].x, 0);
    for (int i = 0; i < 3; ++i) {
        const KedoPositionKey& p = set.positionKeys[i];
        EXPECT_LE(std::abs(int(p.x)), 32767);
        EXPECT_LE(std::abs(int(p.y)), 32767);
    }
}

// ---- Sampling --------------------------------------------------------------------------------

TEST(KedoKeyFrameSet, SearchFindsTheLastKeyNotAfterTheFrame) {
    KedoPagedArray<KedoRotationKey> keys(4);
    const int16_t frames[] = {0, 10, 20, 21};
    for (int i = 0; i < 4; ++i) keys[i].frame = frames[i];
    struct Case {
        int frame, index;
    };
    // The second argument is the index of the last key, not the count, hence 3 for four keys.
    // Frame 15 lies between 10 and 20 and gives index 1; -1 lies before the first key and gives
    // -1, which a caller must handle before indexing.
    for (const Case& c : {Case{15, 1}, Case{20, 2}, Case{0, 0}, Case{21, 3}, Case{99, 3}, Case{-1, -1}})
        EXPECT_EQ(KedoBinarySearch(keys.GetArray(), 3, c.frame), c.index) << c.frame;
}

TEST(KedoKeyFrameSet, PositionsInterpolateLinearlyBetweenKeys) {
    KedoKeyFrameSet set;
    // Key 0 keeps the default frame 0 and x = 0. Key 1 will stand for 1.0 * 2.0 = 2 on frame 10,
    // so time 5 gives 1.0 and time 2.5 gives 0.5.
    set.positionKeys.SetCount(2);
    set.positionKeys[1].frame = 10;
    set.positionKeys[1].x = 32767;
    set.positionOffset = {0.0f, 0.0f, 0.0f};
    set.positionScale = {2.0f, 2.0f, 2.0f};
    EXPECT_FLOAT_EQ(set.CalcPosition(5.0f).x, 1.0f);
    EXPECT_FLOAT_EQ(set.CalcPosition(2.5f).x, 0.5f);
    EXPECT_EQ(set.CalcPosition(0.0f).x, 0.0f);
}

TEST(KedoKeyFrameSet, RotationsInterpolateSphericallyBetweenKeys) {
    KedoKeyFrameSet set;
    Fill(
        set, 2, [](int) { return KedoVector3(0, 0, 0); }, [](int i) { return TurnZ(i == 1 ? 1.0f : 0.0f); });
    const KedoQuaternion half = set.CalcRotation(0.5f);
    // The expected value starts from the stored integers, so the rounding done by compression does
    // not disturb the close comparison. The looser one below uses the true turn: half of 1 radian,
    // so z = sin(0.25).
    const KedoQuaternion expected =
        Interpolate(KedoQuaternion(0, 0, 0, float(set.rotationKeys[0].w) * KedoKeyFrameSet::kInvKeyRange),
                    KedoQuaternion(0, 0, float(set.rotationKeys[1].z) * KedoKeyFrameSet::kInvKeyRange,
                                   float(set.rotationKeys[1].w) * KedoKeyFrameSet::kInvKeyRange),
                    0.5f);
    EXPECT_FLOAT_EQ(half.z, expected.z);
    EXPECT_FLOAT_EQ(half.w, expected.w);
    EXPECT_NEAR(half.z, std::sin(0.25f), 0.002f);
}

// Sampling outside the keys holds the nearest end key: a one-key set (the default set) never reads
// a second key, and a time before the first key never reads key -1.
TEST(KedoKeyFrameSet, SamplingOutsideTheKeysHoldsTheEndKey) {
    KedoKeyFrameSet lone;
    lone.positionOffset = {1.0f, 2.0f, 3.0f};
    KedoKeyFrameSet late;
    late.positionKeys[0].frame = 4;
    late.positionKeys[0].x = 32767;
    late.rotationKeys[0].frame = 4;
    // NaN has no place among the frames, and it too must end on a key that exists.
    for (float t : {-3.0f, 0.0f, 0.5f, 4.0f, 100.0f, NAN}) {
        const KedoVector3 p = lone.CalcPosition(t);
        EXPECT_EQ(p.x, 1.0f) << t;
        EXPECT_EQ(p.z, 3.0f) << t;
        EXPECT_FLOAT_EQ(lone.CalcRotation(t).w, 1.0f) << t;
        EXPECT_FLOAT_EQ(late.CalcPosition(t).x, 1.0f) << t;
        EXPECT_FLOAT_EQ(late.CalcRotation(t).w, 1.0f) << t;
    }
    // With no keys there is nothing to hold, so the position falls back to the origin and the
    // rotation to w = 1.
    KedoKeyFrameSet empty;
    empty.positionKeys.SetCount(0);
    empty.rotationKeys.SetCount(0);
    EXPECT_EQ(empty.CalcPosition(1.0f).x, 0.0f);
    EXPECT_EQ(empty.CalcRotation(1.0f).w, 1.0f);
}

// ---- The remembered bracket against the plain search ------------------------------------------

// Sampling written out with the full search every time: the last key whose frame is at most
// floor(t), held before the first key and from the last key on, blended with the next otherwise.
template <class Key, class Value, class Blend>
auto PlainSample(const Key* keys, int count, float t, Value value, Blend blend) {
    // The search takes whole frames. Flooring turns -0.5 into -1, where a plain cast would give 0
    // and hide that the time is before a first key on frame 0.
    const int k = KedoBinarySearch(keys, count - 1, int(std::floor(t)));
    if (k < 0) return value(keys[0]);
    if (k >= count - 1) return value(keys[count - 1]);
    // u is 0 on key k and nears 1 towards key k + 1. The divisor is 0 when both lie on one frame,
    // which is where the NaN in the repeated-frame test comes from.
    const float u = (t - float(keys[k].frame)) / (float(keys[k + 1].frame) - float(keys[k].frame));
    return blend(value(keys[k]), value(keys[k + 1]), u);
}

KedoVector3 PlainPosition(const KedoKeyFrameSet& set, float t) {
    // The order of operations matters here, because floats round at each step and the results are
    // compared by their bits. The blend below is bound in the same way: a * (1 - u) + b * u can
    // round differently from a + (b - a) * u.
    auto value = [&](const KedoPositionKey& key) {
        constexpr float kInv = KedoKeyFrameSet::kInvKeyRange;
        return KedoVector3(set.positionOffset.x + set.positionScale.x * (float(key.x) * kInv),
                           set.positionOffset.y + set.positionScale.y * (float(key.y) * kInv),
                           set.positionOffset.z + set.positionScale.z * (float(key.z) * kInv));
    };
    auto blend = [](const KedoVector3& a, const KedoVector3& b, float u) { return a * (1.0f - u) + b * u; };
    return PlainSample(set.positionKeys.GetArray(), set.positionKeys.GetCount(), t, value, blend);
}

KedoQuaternion PlainRotation(const KedoKeyFrameSet& set, float t) {
    auto value = [](const KedoRotationKey& key) {
        constexpr float kInv = KedoKeyFrameSet::kInvKeyRange;
        return KedoQuaternion(float(key.x) * kInv, float(key.y) * kInv, float(key.z) * kInv,
                              float(key.w) * kInv);
    };
    auto blend = [](const KedoQuaternion& a, const KedoQuaternion& b, float u) {
        return Interpolate(a, b, u);
    };
    return PlainSample(set.rotationKeys.GetArray(), set.rotationKeys.GetCount(), t, value, blend);
}

template <class T>
bool SameBits(const T& a, const T& b) {
    // Comparing bytes makes two NaNs of the same pattern equal and tells 0 from -0; the ==
    // operator does the opposite in both cases.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A set over frames 0..frames from irregularly spaced source keys; rotation keys on their own
// frames unless shared.
void FillIrregular(KedoKeyFrameSet& set, uint32_t& seed, int frames, bool shared) {
    // The caller's seed moves on with each draw, so successive sets differ while a whole run
    // repeats exactly. The low 8 bits are dropped because they repeat soonest in a generator that
    // wraps at a power of two.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<KedoFullKeyFrame> positions, rotations;
    // Starting at 0 provides the first-frame key that compression demands; after it the gaps are 1
    // to 4 frames. The last source key may fall short of the final frame, since the closing key
    // ends the set anyway.
    for (int f = 0; f <= frames; f += 1 + int(next() % 4)) {
        const float a = float(next() % 1000) / 100.0f;
        positions.push_back(At(f, {std::sin(a) * 3.0f, std::cos(a), a - 5.0f}, TurnZ(a)));
    }
    if (shared) {
        rotations = positions;
    } else {
        for (int f = 0; f <= frames; f += 1 + int(next() % 5))
            rotations.push_back(At(f, {}, TurnZ(float(next() % 1000) / 150.0f)));
    }
    ASSERT_TRUE(set.CopyKeyFrameFromSource(0, frames, positions.data(), int(positions.size()),
                                           rotations.data(), int(rotations.size())));
}

TEST(KedoKeyFrameSet, RememberedBracketGivesThePlainSearchesResults) {
    // Each set is sampled along a playing sequence (small steps forward, wrapping), then at random
    // times that jump anywhere, backwards, before the first key and past the last; every result
    // must equal the plain search's bit for bit.
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        const int frames = 2 + int(next() % 60);
        const bool shared = round % 2 == 0;
        KedoKeyFrameSet set;
        FillIrregular(set, seed, frames, shared);
        // A bracket is remembered only for strictly ascending frames. Without this check the
        // comparison could pass on the full search alone.
        ASSERT_TRUE(set.HasAscendingKeys());
        ASSERT_EQ(set.HasSharedFrames(), shared);
        std::vector<float> times;
        // Three passes over the cycle in steps of 0.37, wrapped by fmod, so the remembered bracket
        // must also cope with the jump from the end back to the start.
        for (float t = 0.0f; t < 3.0f * float(frames); t += 0.37f)
            times.push_back(std::fmod(t, float(frames)));
        // Draws of 0 to 39999 become times from -20 to just under 180, well outside a cycle of at
        // most 61 frames on both sides.
        for (int i = 0; i < 300; ++i) times.push_back(float(int(next() % 40000)) / 200.0f - 20.0f);
        for (int f = -2; f <= frames + 3; ++f) times.push_back(float(f)); // exactly on the keys
        for (float t : times) {
            const KedoVector3 p = set.CalcPosition(t);
            const KedoQuaternion q = set.CalcRotation(t);
            ASSERT_TRUE(SameBits(p, PlainPosition(set, t))) << round << " " << t;
            ASSERT_TRUE(SameBits(q, PlainRotation(set, t))) << round << " " << t;
            KedoQuaternion sq;
            KedoVector3 sp;
            // Sample yields both parts in one call and must agree with the two separate calls.
            set.Sample(t, sq, sp);
            ASSERT_TRUE(SameBits(sp, p)) << round << " " << t;
            ASSERT_TRUE(SameBits(sq, q)) << round << " " << t;
        }
    }
}

TEST(KedoKeyFrameSet, KeysOnRepeatedFramesAreSearchedInFull) {
    // Source keys that repeat a frame compress to a set whose frames are not strictly ascending:
    // the search over it may stop on either copy, so no bracket is remembered for it.
    std::vector<KedoFullKeyFrame> keys = {At(0, {0, 0, 0}), At(2, {1, 0, 0}), At(2, {2, 0, 0}),
                                          At(2, {3, 0, 0}), At(5, {4, 0, 0}), At(8, {5, 0, 0})};
    KedoKeyFrameSet set;
    ASSERT_TRUE(
        set.CopyKeyFrameFromSource(0, 8, keys.data(), int(keys.size()), keys.data(), int(keys.size())));
    EXPECT_FALSE(set.HasAscendingKeys());
    // The times go back and forth across frame 2, so a bracket kept from an earlier sample would
    // show.
    for (float t : {0.5f, 1.5f, 2.0f, 2.5f, 4.0f, 2.0f, 6.0f, 8.5f, 1.0f, 2.25f}) {
        const KedoVector3 want = PlainPosition(set, t);
        const KedoVector3 got = set.CalcPosition(t);
        // The plain result on the repeated frame is a 0/0 blend (NaN); compare the bits.
        EXPECT_TRUE(SameBits(got, want)) << t;
    }
}

TEST(KedoKeyFrameSet, CompressedKeysSampleBackToTheSource) {
    KedoKeyFrameSet set;
    auto position = [](int i) { return KedoVector3(std::sin(0.3f * float(i)), 0.1f * float(i), -2.0f); };
    auto rotation = [](int i) { return TurnZ(0.2f * float(i)); };
    Fill(set, 12, position, rotation);
    for (int i = 0; i < 12; ++i) {
        const KedoVector3 p = set.CalcPosition(float(i));
        // One step of the 16-bit range is about 0.00003 at a scale near 1, so 1e-4 leaves room for
        // the dropped fraction. The turns reach 2.2 radians, too little to change hemisphere, so z
        // keeps its sign below.
        EXPECT_NEAR(p.x, position(i).x, 1e-4f) << i;
        EXPECT_NEAR(p.y, position(i).y, 1e-4f) << i;
        EXPECT_NEAR(p.z, -2.0f, 1e-4f) << i;
        EXPECT_NEAR(set.CalcRotation(float(i)).z, rotation(i).z, 1e-4f) << i;
    }
}

// ---- Channel sampling ------------------------------------------------------------------------

class ChannelSampling : public testing::Test {
protected:
    void SetUp() override {
        animation = NewAnimation(10, 2);
        Fill((*animation)[0], 10, [](int i) { return KedoVector3(float(i), 0, 0); },
             [](int i) { return TurnZ(0.1f * float(i)); });
        Fill((*animation)[1], 10, [](int i) { return KedoVector3(0, float(i), 0); },
             [](int) { return TurnZ(0.3f); });
        // There are three poses for two sets, so the third is one the animation does not cover.
        channel.GetPoses().SetCount(3);
    }
    void TearDown() override { animation->Release(); }

    KedoAnimation* animation = nullptr;
    KedoEffectorChannel channel{0};
};

TEST_F(ChannelSampling, SetFrameSamplesEveryPoseAtThePhaseScaled) {
    channel.SelectAnimation(animation, 2.0f);
    channel.GetPose(2).position = {7.0f, 7.0f, 7.0f};
    // Only the fraction of the phase counts: 1.25 becomes 0.25, or frame 2.5 of 10. The scale of 2
    // applies to the position and not to the rotation, so the root's x is 2.5 * 2 = 5.
    channel.SetFrame(1.25f);
    EXPECT_EQ(channel.GetPhase(), 0.25f);
    const float f = 2.5f;
    for (int i = 0; i < 2; ++i) {
        const KedoKeyFrameSet& set = (*animation)[i];
        const KedoVector3 p = set.CalcPosition(f) * 2.0f;
        EXPECT_EQ(channel.GetPose(i).position.x, p.x) << i;
        EXPECT_EQ(channel.GetPose(i).position.y, p.y) << i;
        EXPECT_EQ(channel.GetPose(i).rotation.z, set.CalcRotation(f).z) << i;
    }
    EXPECT_NEAR(channel.GetPose(0).position.x, 5.0f, 0.001f);
    // The skeleton's third effector has no set in this animation: its pose stays.
    EXPECT_EQ(channel.GetPose(2).position.x, 7.0f);
}

TEST_F(ChannelSampling, RootMotionLeavesTheRootPoseAlone) {
    channel.SelectAnimation(animation, 1.0f);
    animation->SetRootMotion(1);
    // The root keys hold no such values, so a write to this pose would show.
    channel.GetPose(0).position = {-1.0f, -1.0f, -1.0f};
    channel.SetFrame(0.5f);
    EXPECT_EQ(channel.GetPose(0).position.x, -1.0f);
    EXPECT_NEAR(channel.GetPose(1).position.y, 5.0f, 0.001f);
}

TEST_F(ChannelSampling, RootFrameSamplesSetZeroWithoutMovingThePhase) {
    channel.SelectAnimation(animation, 3.0f);
    channel.SetFrame(0.1f);
    KedoQuaternion r;
    KedoVector3 p;
    // -0.75 wraps to 0.25, which is frame 2.5, and the scale of 3 makes x 7.5. The channel's own
    // phase stays where SetFrame left it.
    channel.SetRootFrame(-0.75f, r, p);
    EXPECT_EQ(channel.GetPhase(), KedoEffectorChannel::QuantisePhase(0.1f));
    EXPECT_NEAR(p.x, 2.5f * 3.0f, 0.001f);
    EXPECT_FLOAT_EQ(r.z, (*animation)[0].CalcRotation(2.5f).z);
}

// Channels sample from keys dequantised once per animation, with the arc between neighbouring
// rotation keys worked out once and one bracket for each run of sets on the same key frames: every
// pose must still be what the plain search over the keys gives, bit for bit, through edits
// announced with KeysChanged, sets counted anew, a set refilled to another key count without a
// word, and runs whose first sets go unread.
TEST(ChannelSamplingDecoded, DequantisedKeysSampleAsThePlainSearch) {
    uint32_t seed = 977;
    KedoAnimation* a = NewAnimation(24, 3);
    for (int i = 0; i < 3; ++i) FillIrregular((*a)[i], seed, 24, i != 1);
    KedoEffectorChannel channel(0);
    // Eight poses are set up from the start because a later case raises the animation to eight
    // sets.
    channel.GetPoses().SetCount(8);
    channel.SelectAnimation(a, 1.5f);
    float phase = 0.013f;
    auto expectPlain = [&](const char* what) {
        // Phases never sampled before, so that nothing comes from the remembered samples.
        for (int step = 0; step < 40; ++step) {
            phase += 0.0371f;
            channel.SetFrame(phase);
            // The frame comes from the channel's stored phase, which is wrapped and quantised. The
            // local phase would give other bits.
            const float f = channel.GetPhase() * float(a->GetFrameCount());
            for (int i = 0; i < a->GetCount(); ++i) {
                // A set marked unread may be left unsampled, and its pose is then not up to date
                // enough to compare.
                if (channel.IsOwed(i)) continue;
                const KedoKeyFrameSet& set = (*a)[i];
                ASSERT_TRUE(SameBits(channel.GetPose(i).rotation, PlainRotation(set, f))) << what << " " << i;
                ASSERT_TRUE(SameBits(channel.GetPose(i).position, PlainPosition(set, f) * 1.5f))
                    << what << " " << i;
            }
        }
    };
    const struct {
        const char* what;
        void (*edit)(KedoAnimation&, uint32_t&);
        // One bit per set: 1u << 4 marks set 4.
        uint32_t unread = 0;
    } cases[] = {
        {"as loaded", [](KedoAnimation&, uint32_t&) {}},
        {"keys edited, announced",
         [](KedoAnimation& anim, uint32_t& s) {
             FillIrregular(anim[0], s, 24, false);
             anim.KeysChanged();
         }},
        {"a set more",
         [](KedoAnimation& anim, uint32_t& s) {
             anim.SetCount(4);
             FillIrregular(anim[3], s, 24, true);
         }},
        {"refilled to another count, unannounced",
         [](KedoAnimation& anim, uint32_t& s) {
             const int before = anim[2].positionKeys.GetCount();
             // This case is about a refill that shows only in the key count, so the set is drawn
             // again until the count differs.
             do FillIrregular(anim[2], s, 24, true);
             while (anim[2].positionKeys.GetCount() == before);
         }},
        {"runs of sets on the same frames, other values",
         [](KedoAnimation& anim, uint32_t& s) {
             // Sets 4 to 6 one run of shared frames, set 7 a run of its own frames.
             anim.SetCount(8);
             // Each fill starts from the same seed, so the position frames come out alike in sets
             // 4 to 7. Set 7 then draws rotation frames of its own.
             const uint32_t start = s;
             for (int i = 4; i < 8; ++i) {
                 uint32_t same = start;
                 FillIrregular(anim[i], same, 24, i != 7);
                 s = same;
             }
             for (int i = 5; i < 8; ++i) {
                 KedoKeyFrameSet& set = anim[i];
                 for (int k = 0; k < set.rotationKeys.GetCount(); ++k) {
                     KedoRotationKey& key = set.rotationKeys[k];
                     // Only values change and the frames stay, so the sets still share a bracket
                     // while their poses differ: x is z / 2 in set 5, z / 3 in set 6 and z / 4 in
                     // set 7. A pose taken from a neighbour's keys would show.
                     key.x = int16_t(key.z / (i - 3));
                     key.z = int16_t(-key.z);
                 }
                 for (int k = 0; k < set.positionKeys.GetCount(); ++k)
                     set.positionKeys[k].y = int16_t(-set.positionKeys[k].x);
             }
             anim.KeysChanged();
         }},
        {"the first set of a run unread", [](KedoAnimation&, uint32_t&) {}, 1u << 4},
        {"all of a run but its last unread", [](KedoAnimation&, uint32_t&) {}, 1u << 4 | 1u << 5},
    };
    // The edits pile up on one animation, so the order of the cases matters: the two unread cases
    // need the run built just before them.
    for (const auto& c : cases) {
        c.edit(*a, seed);
        channel.SetUnread(c.unread);
        expectPlain(c.what);
    }
    a->Release();
}

TEST(ChannelSamplingWithout, NoAnimationSamplesNothing) {
    KedoEffectorChannel channel(0);
    channel.GetPoses().SetCount(1);
    channel.GetPose(0).position = {4.0f, 0.0f, 0.0f};
    // No animation was selected, so there is nothing to sample and the pose must keep its value.
    channel.SetFrame(0.5f);
    EXPECT_EQ(channel.GetPose(0).position.x, 4.0f);
}

// ---- Events ----------------------------------------------------------------------------------

std::vector<int> gCalls;
// The codes expected below are 0 for entering, 1 for leaving and 2 for staying inside.
void Record(int code, const KedoObject*, const KedoEffectorChannel&) {
    gCalls.push_back(code);
}

TEST(KedoAnimationEvents, AdvanceEntersStaysInAndLeavesEvents) {
    KedoAnimation* a = NewAnimation(4, 1);
    a->GetEvents().Append({16384, 32768, Record}); // frames 1 to 2
    const KedoEffectorChannel channel(0);
    struct Case {
        float from, to;
        std::vector<int> calls;
    };
    // Phase 0.3 is frame 1.2, so the first advance enters. 0.45 is frame 1.8, still inside. 0.6 is
    // frame 2.4, past the end, so the third advance leaves, and going from 0 to 0.6 at once gives
    // the enter and the leave together.
    const Case cases[] = {
        {0.0f, 0.3f, {0}}, {0.3f, 0.45f, {2}}, {0.45f, 0.6f, {1}}, {0.0f, 0.6f, {0, 1}}, {0.6f, 0.9f, {}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        a->TriggerEvent(nullptr, channel, c.from, c.to);
        EXPECT_EQ(gCalls, c.calls) << c.from << " to " << c.to;
    }
    a->Release();
}

// Advances that end exactly on an event's start or end tick: each crossing is reported once, and
// an enter always comes before any stay or leave.
TEST(KedoAnimationEvents, AdvancesEndingOnAnEventBoundaryReportEachCrossingOnce) {
    KedoAnimation* a = NewAnimation(4, 1);
    a->GetEvents().Append({16384, 32768, Record}); // frames 1 to 2: phases 0.25 to 0.5
    a->GetEvents().Append({16384, 16384, Record}); // an instant at frame 1
    const KedoEffectorChannel channel(0);
    struct Case {
        float from, to;
        std::vector<int> calls;
    };
    // Phase 0.25 is tick 16384, exactly the start and not yet inside, so nothing fires. The next
    // advance enters the span (0) and crosses the instant whole (0, 1). Phase 0.5 is tick 32768,
    // which still counts as inside, so the leave comes one advance later.
    const Case steps[] = {
        {0.0f, 0.25f, {}}, {0.25f, 0.3f, {0, 0, 1}}, {0.3f, 0.5f, {2}}, {0.5f, 0.55f, {1}}, {0.55f, 0.6f, {}},
    };
    for (const Case& c : steps) {
        gCalls.clear();
        a->TriggerEvent(nullptr, channel, c.from, c.to);
        EXPECT_EQ(gCalls, c.calls) << c.from << " to " << c.to;
    }
    a->Release();
}

TEST(KedoAnimationEvents, AnInstantAtTheStartFiresOnTheFirstAdvance) {
    KedoAnimation* a = NewAnimation(4, 1);
    a->GetEvents().Append({0, 0, Record});
    const KedoEffectorChannel channel(0);
    gCalls.clear();
    // The first advance starts on tick 0 and crosses the instant; the second starts on tick 6553
    // and is past it. The list is not emptied in between, so a second firing would show.
    a->TriggerEvent(nullptr, channel, 0.0f, 0.1f);
    a->TriggerEvent(nullptr, channel, 0.1f, 0.2f);
    EXPECT_EQ(gCalls, std::vector<int>({0, 1}));
    a->Release();
}

TEST(KedoAnimationEvents, WrapIsTakenPastTheEndAndEventsFireInListOrder) {
    KedoAnimation* a = NewAnimation(4, 1);
    a->GetEvents().Append({0, 8192, Record});              // frame 0 to 0.5
    a->GetEvents().Append({3 * 16384, 4 * 16384, Record}); // frame 3 to 4
    const KedoEffectorChannel channel(0);
    gCalls.clear();
    // 0.9 to 0.1 is frames 3.6 to 4.4: the first event is not reached, the second is left.
    a->TriggerEvent(nullptr, channel, 0.9f, 0.1f);
    EXPECT_EQ(gCalls, std::vector<int>({1}));
    gCalls.clear();
    // Phase 0.99 is frame 3.96, past the first event and inside the second: enter and leave, then
    // an enter alone.
    a->TriggerEvent(nullptr, channel, 0.0f, 0.99f);
    EXPECT_EQ(gCalls, std::vector<int>({0, 1, 0}));
    a->Release();
}

// ---- Entry points and root flattening --------------------------------------------------------

TEST(KedoAnimationEntry, MatchesTheNearestBodyPoseIgnoringTheRoot) {
    // The height falls from 4 to 0 and rises again over 8 frames, so poses recur: frame 5 has
    // height 1, as frames 3, 11 and 13 do.
    auto walk = [](int i) { return KedoVector3(0.0f, std::fabs(float(i % 8) - 4.0f), 0.0f); };
    KedoAnimation* a = NewAnimation(16, 2);
    KedoAnimation* b = NewAnimation(16, 2);
    for (KedoAnimation* x : {a, b}) {
        // The roots move 100 units a frame. If they counted, frame 5 would match only frame 5, and
        // the expected answer of 3 could not come out.
        Fill((*x)[0], 16, [](int i) { return KedoVector3(float(100 * i), 0, 0); },
             [](int) { return KedoQuaternion(); });
        Fill((*x)[1], 16, walk, [](int) { return KedoQuaternion(); });
    }
    // Frame 5 of a matches frames 3, 5, 11 and 13 of b: the first such frame wins.
    EXPECT_FLOAT_EQ(a->CalculateSingleEntryPoint(5.0f / 16.0f, b), 3.0f / 16.0f);
    EXPECT_FLOAT_EQ(a->CalculateSingleEntryPoint(4.0f / 16.0f, b), 4.0f / 16.0f);
    EXPECT_FLOAT_EQ(a->CalculateSingleEntryPoint(0.0f, b), 0.0f);

    // An animation without frames offers no entry; one with more sets than this compares only the
    // bones both have.
    KedoAnimation* still = NewAnimation(0, 2);
    // With no frames to try there is no best match, and the entry falls back to phase 0.
    EXPECT_EQ(a->CalculateSingleEntryPoint(0.5f, still), 0.0f);
    EXPECT_EQ(a->CalculateSingleEntryPoint(0.5f, nullptr), 0.0f);
    KedoAnimation* wide = NewAnimation(16, 3);
    // Set 2 of this animation keeps its default keys and has no partner in the other, so it adds
    // no cost.
    Fill((*wide)[1], 16, walk, [](int) { return KedoQuaternion(); });
    EXPECT_FLOAT_EQ(a->CalculateSingleEntryPoint(4.0f / 16.0f, wide), 4.0f / 16.0f);
    for (KedoAnimation* x : {a, b, still, wide}) x->Release();
}

// The poses an entry is matched against are kept with the animation entered: each answer must
// still be the nearest frame of the keys as they are now, after an announced edit, a new frame
// count or a new set count.
TEST(KedoAnimationEntry, KeptPosesFollowTheKeys) {
    auto peak = [](int at) { return [at](int i) { return KedoVector3(0.0f, i == at ? 1.0f : 0.0f, 0.0f); }; };
    auto rest = [](int) { return KedoQuaternion(); };
    KedoAnimation* from = NewAnimation(16, 3);
    // At phase 0 these bones have height 1, so the entry looks for the frame where the other
    // animation's bone peaks.
    for (int j = 0; j < 3; ++j) Fill((*from)[j], 16, peak(0), rest);
    KedoAnimation* to = NewAnimation(16, 2);
    Fill((*to)[1], 16, peak(6), rest);
    const struct {
        const char* what;
        void (*edit)(KedoAnimation&);
        float want;
    } cases[] = {
        {"as loaded", [](KedoAnimation&) {}, 6.0f / 16.0f},
        {"keys edited, announced",
         [](KedoAnimation& a) {
             // The peak moves to frame 9 while the number of keys stays the same, so KeysChanged
             // is what tells that the kept poses are out of date.
             Fill(
                 a[1], 16, [](int i) { return KedoVector3(0.0f, i == 9 ? 1.0f : 0.0f, 0.0f); },
                 [](int) { return KedoQuaternion(); });
             a.KeysChanged();
         },
         9.0f / 16.0f},
        {"fewer frames", [](KedoAnimation& a) { a.SetFrameCount(8); }, 0.0f},
        {"a set more",
         [](KedoAnimation& a) {
             // In the case before, 8 frames put the peak on 9 out of reach and left frames 0 to 7
             // tied, so 0 won. Now frame 9 matches in set 1 but costs (-3 - 1) squared = 16 in set
             // 2. Frame 2 costs only 1, in set 1, and wins.
             a.SetFrameCount(16);
             a.SetCount(3);
             Fill(
                 a[2], 16, [](int i) { return KedoVector3(0.0f, i == 2 ? 1.0f : -3.0f, 0.0f); },
                 [](int) { return KedoQuaternion(); });
         },
         2.0f / 16.0f},
    };
    for (const auto& c : cases) {
        c.edit(*to);
        EXPECT_FLOAT_EQ(from->CalculateSingleEntryPoint(0.0f, to), c.want) << c.what;
    }
    from->Release();
    to->Release();
}

TEST(KedoAnimationEntry, RemovingRootMotionLeavesTheRootAtRest) {
    KedoAnimation* a = NewAnimation(8, 2);
    Fill((*a)[0], 8, [](int i) { return KedoVector3(float(i), 1.0f, -float(i)); },
         [](int i) { return TurnZ(0.2f * float(i)); });
    Fill((*a)[1], 8, [](int i) { return KedoVector3(float(i), 0, 0); }, [](int) { return KedoQuaternion(); });
    a->RemoveRootYawAndTrans(nullptr);
    for (float t : {0.0f, 2.5f, 7.9f}) {
        const KedoVector3 p = (*a)[0].CalcPosition(t);
        const KedoQuaternion q = (*a)[0].CalcRotation(t);
        // These can be exact because the offset and the keys are all 0, so the small scale left in
        // the set has nothing to multiply.
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_FLOAT_EQ(q.w, 1.0f);
        EXPECT_EQ((*a)[0].positionScale.x, 0.0001f);
    }
    // Frames and other bones are untouched.
    EXPECT_EQ((*a)[0].positionKeys[3].frame, 3);
    EXPECT_NEAR((*a)[1].CalcPosition(3.0f).x, 3.0f, 0.001f);
    a->Release();
}

} // namespace
