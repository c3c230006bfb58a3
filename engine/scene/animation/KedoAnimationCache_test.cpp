/*
 * Feeds built-up animation file images to KedoAnimationCache and checks which cycles, keys and
 * blend weights come out, for sound and for damaged input. The images are nested chunks, HEDR
 * around ANIM around the cycle table and what follows it, and the damaged ones are mostly made by
 * changing bytes of a good image. They reach the cache through the Directory and Load helpers, or
 * through the DiscTest fixture where a path is needed. Results are read back with FindItem, and
 * several tests also require InternalStack to end with no bytes in use, whether the load succeeded
 * or was refused.
 */
#include "engine/scene/animation/KedoAnimationCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/CountingAllocator_test.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStack.h"
#include "engine/scene/animation/AnimationFileBuilder_test.h"

using namespace animfile;

namespace {

// A bone whose x runs with the frame and which turns about z by 0.05 radians a frame, keyed on
// frames 0..last.
Bone Ramp(const char* name, uint32_t last, uint32_t kind = 0) {
    Bone b{name, kind, {}, {}};
    // The last frame is included, so Ramp("hip", 30) yields 31 keys and a key's index equals its
    // frame. The bad-input tests rely on that when they erase keys by index.
    for (uint32_t f = 0; f <= last; ++f) {
        // A quaternion holds the sine and cosine of half the turn, so 0.025 a frame makes the turn
        // of 0.05. Frame 15 gets z = sin(0.375).
        const float half = 0.025f * float(f);
        b.keys.push_back({f, {float(f), 1.0f, 0.0f}, {0.0f, 0.0f, std::sin(half), std::cos(half)}});
    }
    return b;
}

// Frame 10 ends the first cycle and begins the second, so both use the key there. The lengths,
// rates and last fields differ, so a mix-up between the two records shows.
std::vector<Cycle> TwoCycles() {
    return {{"Idle", 0, 10, 15.0f, 1}, {"walk", 10, 30, 30.0f, 0}};
}

std::string TwoCycleFile(const std::string& after = "") {
    return File(Cycles(TwoCycles()), KeyFrames("KFR2", {Ramp("hip", 30), Ramp("knee", 30)}), after);
}

// ---- Directory -------------------------------------------------------------------------------

TEST(KedoAnimationCacheDirectory, ListsCycleCrcsInFileOrderLessExclusions) {
    std::vector<Cycle> cycles;
    for (int i = 0; i < 20; ++i)
        cycles.push_back({"cycle" + std::to_string(i), uint32_t(i), uint32_t(i + 1)});
    const std::string bytes = File(Cycles(cycles), "");
    const std::vector<unsigned int> all = Directory(bytes);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[0], Crc("CYCLE0"));
    EXPECT_EQ(all[19], Crc("cycle19"));

    // Twenty cycles less three leave 17. With cycle3 and cycle4 gone the list begins 0, 1, 2, 5,
    // so index 3 holds cycle5.
    const std::vector<unsigned int> some =
        Directory(bytes, 64, {Crc("cycle3"), Crc("cycle4"), Crc("cycle17")});
    ASSERT_EQ(some.size(), 17u);
    EXPECT_EQ(some[3], Crc("cycle5"));
    // At most maxCount cycles are examined, exclusions among them.
    EXPECT_EQ(Directory(bytes, 5, {Crc("cycle1")}).size(), 4u);
    EXPECT_EQ(Directory(bytes, 0).size(), 0u);
}

TEST(KedoAnimationCacheDirectory, FilesWithoutAReadableCycleTableListNothing) {
    const std::string cycles = Cycles(TwoCycles());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A chunk starts with a four-byte tag, so byte 4 is the low byte of its length. The length
    // grows by 4 and the case appends four filler bytes, so the chunk still fits its parent and
    // only the disagreement with the cycle count is left to find.
    std::string wrongLength = cycles;
    wrongLength[4] = char(wrongLength[4] + 4);
    std::string shortHeader = Chunk("HEDR", Chunk("ANIM", cycles));
    shortHeader[4] = char(shortHeader[4] + 1);
    std::string longAnim = Chunk("ANIM", cycles);
    longAnim[4] = char(longAnim[4] + 8);
    // A count of 0x7FFFFFFF overflows 32 bits once multiplied by the size of a cycle record, so a
    // wrapped product must not pass as fitting. The last case has four bytes inside the header,
    // half of a chunk's tag and length.
    const Case cases[] = {
        {"empty", ""},
        {"no header", Chunk("ANIM", cycles)},
        {"no animation chunk", Chunk("HEDR", Chunk("SKL2", Word(0)))},
        {"no cycle chunk", Chunk("HEDR", Chunk("ANIM", Chunk("KFRM", Word(0))))},
        {"cycle chunk of the wrong length", Chunk("HEDR", Chunk("ANIM", wrongLength + "xxxx"))},
        {"header longer than the file", shortHeader},
        {"animation chunk longer than the header", Chunk("HEDR", longAnim)},
        {"cycle count beyond the chunk", Chunk("HEDR", Chunk("ANIM", Chunk("CYCL", Word(0x7FFFFFFF))))},
        {"header cut inside a chunk header", Chunk("HEDR", "ANIM")},
    };
    for (const Case& c : cases) EXPECT_TRUE(Directory(c.bytes).empty()) << c.what;
    // A skeleton chunk ahead of the animation chunk is stepped over.
    EXPECT_EQ(Directory(Chunk("HEDR", Chunk("SKL2", Word(0)) + Chunk("ANIM", cycles))).size(), 2u);
}

// A name that fills its 64 bytes has no terminator: the 64 bytes are the name.
TEST(KedoAnimationCacheDirectory, NameFillingItsFieldEndsThere) {
    const std::string long64(64, 'a');
    const std::string bytes = File(Cycles({{long64, 0, 1}, {"next", 0, 1}}), "");
    const std::vector<unsigned int> crcs = Directory(bytes);
    ASSERT_EQ(crcs.size(), 2u);
    EXPECT_EQ(crcs[0], Crc(long64.c_str()));
    EXPECT_EQ(crcs[1], Crc("next"));
}

// ---- Loading ---------------------------------------------------------------------------------

class AnimationDisc : public DiscTest {};

TEST_F(AnimationDisc, LoadsEveryCycleLessTheExcludedOnes) {
    std::vector<Cycle> cycles;
    for (int i = 0; i < 20; ++i) cycles.push_back({"cycle" + std::to_string(i), 0, 4});
    Put("Anims/unit.anm", File(Cycles(cycles), KeyFrames("KFRM", {Ramp("hip", 4)})));
    Mount();
    KedoAnimationCache cache;
    const unsigned int excluded[] = {Crc("cycle0"), Crc("cycle7"), Crc("cycle19")};
    // In this form the list names the cycles to leave out; the form without the bool takes the
    // wanted ones. The exclusions include the first and the last cycle, where an off-by-one would
    // show.
    cache.LoadAnimations("Anims/unit.anm", true, 3, excluded);
    EXPECT_EQ(cache.GetCount(), 17);
    EXPECT_EQ(cache.FindItem("cycle7"), nullptr);
    ASSERT_NE(cache.FindItem("cycle8"), nullptr);
    EXPECT_EQ(cache.FindItem("cycle8")->GetFrameCount(), 4);
    EXPECT_EQ(InternalStack::GetUsedBytes(), 0);

    // Named cycles by the name form; a missing file loads nothing and says nothing.
    KedoAnimationCache named;
    const unsigned int wanted[] = {Crc("cycle2"), Crc("absent")};
    named.LoadAnimations("Anims/unit.anm", 2, wanted);
    EXPECT_EQ(named.GetCount(), 1);
    named.LoadAnimations("Anims/missing.anm", true, 0, nullptr);
    EXPECT_EQ(named.GetCount(), 1);
    unsigned int crcs[4];
    EXPECT_EQ(named.LoadAnimationsDirectory("Anims/missing.anm", crcs, 4, 0, nullptr), 0);
    // The file lists 20 cycles but the array has room for 4, so the limit passed in also caps the
    // returned count.
    EXPECT_EQ(named.LoadAnimationsDirectory("Anims/unit.anm", crcs, 4, 0, nullptr), 4);
}

TEST(KedoAnimationCacheLoad, CyclesTakeTheirFieldsAndTheirShareOfTheKeys) {
    KedoAnimationCache cache;
    Load(cache, TwoCycleFile(), {Crc("idle"), Crc("walk")});
    ASSERT_EQ(cache.GetCount(), 2);
    KedoAnimation* idle = cache.FindItem("idle");
    KedoAnimation* walk = cache.FindItem("WALK");
    ASSERT_TRUE(idle && walk);
    EXPECT_EQ(idle->GetRefCount(), 1);
    EXPECT_EQ(idle->GetFrameCount(), 10);
    EXPECT_EQ(idle->GetRate(), 15.0f);
    EXPECT_EQ(idle->GetModeFlag(), 1u);
    EXPECT_EQ(walk->GetFrameCount(), 20);
    EXPECT_EQ(walk->GetRate(), 30.0f);
    EXPECT_EQ(walk->GetModeFlag(), 0u);
    ASSERT_EQ(walk->GetCount(), 2);
    const KedoKeyFrameSet& knee = (*walk)[1];
    EXPECT_EQ(knee.nameCRC, Crc("knee"));
    // Bones of kind 0 get freeFlag 1; the link bone test below uses kind 1 and expects 0.
    EXPECT_EQ(knee.freeFlag, 1u);
    // Frames 10..30 become 0..20 and a closing key at 21.
    ASSERT_EQ(knee.positionKeys.GetCount(), 22);
    EXPECT_EQ(knee.positionKeys[21].frame, 21);
    // Time counts from the cycle's own start: 5 in walk is file frame 15, where x is 15 and z is
    // sin(0.375). Idle starts at file frame 0, so there the same time gives x = 5.
    EXPECT_NEAR(knee.CalcPosition(5.0f).x, 15.0f, 0.001f);
    EXPECT_NEAR(knee.CalcRotation(5.0f).z, std::sin(0.025f * 15.0f), 0.001f);
    EXPECT_NEAR((*idle)[0].CalcPosition(5.0f).x, 5.0f, 0.001f);
}

// Every key-frame chunk kind gives the same sets for the same motion.
TEST(KedoAnimationCacheLoad, EveryKeyFrameChunkKindLoadsTheSamePoses) {
    // KFRM keys carry pitch, yaw and roll, KFR2 keys a quaternion, and KFR3 keeps positions and
    // rotations in two separate key lists. The three bones describe one motion in these three
    // forms.
    Bone angles{"hip", 0, {}, {}};
    Bone quats{"hip", 0, {}, {}};
    Bone separate{"hip", 0, {}, {}};
    for (uint32_t f = 0; f <= 8; ++f) {
        const float pitch = 0.1f * float(f), yaw = 0.05f * float(f), roll = -0.02f * float(f);
        // The quaternions are derived from the very angles given to the first bone, so the
        // quantised keys can be compared exactly and not just within a tolerance.
        const KedoQuaternion q(PitchYawRollMatrix(pitch, yaw, roll, KedoVector3(0, 0, 0)));
        const float p[3] = {float(f), -float(f), 0.5f};
        angles.keys.push_back({f, {p[0], p[1], p[2]}, {pitch, yaw, roll, 0.0f}});
        quats.keys.push_back({f, {p[0], p[1], p[2]}, {q.x, q.y, q.z, q.w}});
        separate.keys.push_back({f, {p[0], p[1], p[2]}, {}});
        separate.rotations.push_back({f, {}, {q.x, q.y, q.z, q.w}});
    }
    const std::string cycles = Cycles({{"turn", 0, 8}});
    KedoAnimationCache caches[3];
    Load(caches[0], File(cycles, KeyFrames("KFRM", {angles})), {Crc("turn")});
    Load(caches[1], File(cycles, KeyFrames("KFR2", {quats})), {Crc("turn")});
    Load(caches[2], File(cycles, KeyFrames("KFR3", {separate})), {Crc("turn")});
    const KedoKeyFrameSet& reference = (*caches[1].FindItem("turn"))[0];
    for (int c : {0, 2}) {
        const KedoKeyFrameSet& set = (*caches[c].FindItem("turn"))[0];
        // Frames 0 to 8 give nine keys, and the closing key makes ten.
        ASSERT_EQ(set.positionKeys.GetCount(), 10) << c;
        ASSERT_EQ(set.rotationKeys.GetCount(), 10) << c;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(set.positionKeys[i].x, reference.positionKeys[i].x) << c << " key " << i;
            EXPECT_EQ(set.rotationKeys[i].frame, reference.rotationKeys[i].frame) << c << " key " << i;
            EXPECT_EQ(set.rotationKeys[i].y, reference.rotationKeys[i].y) << c << " key " << i;
            EXPECT_EQ(set.rotationKeys[i].w, reference.rotationKeys[i].w) << c << " key " << i;
        }
    }
}

TEST(KedoAnimationCacheLoad, AngleKeysOfLinkBonesKeepOnlyTheirPitch) {
    // The bone is of kind 1. Yaw and roll are both 1.0, so they would turn up in y and z if the
    // loader let them through.
    Bone link{"elbow", 1, {{0, {0, 0, 0}, {0.5f, 1.0f, 1.0f, 0}}, {1, {0, 0, 0}, {0.5f, 1.0f, 1.0f, 0}}}, {}};
    KedoAnimationCache cache;
    Load(cache, File(Cycles({{"bend", 0, 1}}), KeyFrames("KFRM", {link})), {Crc("bend")});
    const KedoKeyFrameSet& set = (*cache.FindItem("bend"))[0];
    const KedoQuaternion pitchOnly(PitchYawRollMatrix(0.5f, 0.0f, 0.0f, KedoVector3(0, 0, 0)));
    EXPECT_EQ(set.freeFlag, 0u);
    EXPECT_EQ(set.rotationKeys[0].x, int16_t(32767.0f * pitchOnly.x));
    EXPECT_EQ(set.rotationKeys[0].y, 0);
    EXPECT_EQ(set.rotationKeys[0].z, 0);
    EXPECT_EQ(set.rotationKeys[0].w, int16_t(32767.0f * pitchOnly.w));
}

TEST(KedoAnimationCacheLoad, ACycleNameIsLoadedOncePerRequest) {
    const std::string bytes =
        File(Cycles({{"run", 0, 10}, {"run", 10, 14}}), KeyFrames("KFR2", {Ramp("hip", 14)}));
    KedoAnimationCache once;
    // A single request is used up by the first record, so the second one does not replace it.
    Load(once, bytes, {Crc("run")});
    EXPECT_EQ(once.FindItem("run")->GetFrameCount(), 10);
    KedoAnimationCache twice;
    // With the CRC listed twice the second record meets a request too and refills the animation
    // made from the first. The cache still has one entry, now 14 - 10 = 4 frames long, with six
    // keys: frames 0 to 4 and the closing key.
    Load(twice, bytes, {Crc("run"), Crc("run")});
    EXPECT_EQ(twice.GetCount(), 1);
    EXPECT_EQ(twice.FindItem("run")->GetFrameCount(), 4);
    EXPECT_EQ((*twice.FindItem("run"))[0].positionKeys.GetCount(), 6);
}

TEST(KedoAnimationCacheLoad, ReloadingKeepsTheAnimationObject) {
    KedoAnimationCache cache;
    Load(cache, TwoCycleFile(), {Crc("walk")});
    KedoAnimation* walk = cache.FindItem("walk");
    Load(cache, File(Cycles({{"walk", 0, 5}}), KeyFrames("KFR2", {Ramp("hip", 5)})), {Crc("walk")});
    EXPECT_EQ(cache.FindItem("walk"), walk);
    EXPECT_EQ(walk->GetFrameCount(), 5);
    EXPECT_EQ(walk->GetCount(), 1);
    EXPECT_EQ(walk->GetRefCount(), 1);
}

TEST(KedoAnimationCacheLoad, WithoutKeyFramesCyclesKeepTheSetsTheyHad) {
    KedoAnimationCache cache;
    Load(cache, TwoCycleFile(), {Crc("walk")});
    // This file has a cycle table but no key-frame chunk. Walk is already cached, so it takes the
    // new length and rate while its two sets stay. Idle is new and has only the default set with
    // its single key.
    Load(cache, File(Cycles({{"walk", 0, 7, 12.0f}, {"idle", 0, 3}}), Chunk("JUNK", "")),
         {Crc("walk"), Crc("idle")});
    KedoAnimation* walk = cache.FindItem("walk");
    KedoAnimation* idle = cache.FindItem("idle");
    ASSERT_TRUE(walk && idle);
    EXPECT_EQ(walk->GetFrameCount(), 7);
    EXPECT_EQ(walk->GetRate(), 12.0f);
    EXPECT_EQ(walk->GetCount(), 2);
    EXPECT_EQ((*walk)[1].nameCRC, Crc("knee"));
    ASSERT_EQ(idle->GetCount(), 1);
    EXPECT_EQ((*idle)[0].positionKeys.GetCount(), 1);
    EXPECT_EQ(idle->GetFrameCount(), 3);
}

TEST(KedoAnimationCacheLoad, BlendChunksSetWeightsPerBoneAndAnimation) {
    for (const char* tag : {"BLND", "BLN2"}) {
        // Records are grouped by bone, each holding pairs of animation and weight. The animation
        // absent and the bone shoulder are not among what was loaded, so their entries have
        // nothing to apply to.
        const std::string blend = Blend({{"knee", {{"walk", 0.25f}, {"idle", 0.5f}, {"absent", 0.75f}}},
                                         {"shoulder", {{"walk", 0.125f}}},
                                         {"hip", {{"idle", 0.0f}}}},
                                        tag);
        KedoAnimationCache cache;
        Load(cache, TwoCycleFile(Chunk("SKL2", Word(0)) + blend), {Crc("idle"), Crc("walk")});
        const KedoAnimation& walk = *cache.FindItem("walk");
        const KedoAnimation& idle = *cache.FindItem("idle");
        // Hip has an entry only for idle, so in walk it keeps the default weight of 1. The 0.0 it
        // has for idle is a real weight and must not be taken for unset.
        EXPECT_EQ(walk[0].weight, 1.0f) << tag;
        EXPECT_EQ(walk[1].weight, 0.25f) << tag;
        EXPECT_EQ(idle[0].weight, 0.0f) << tag;
        EXPECT_EQ(idle[1].weight, 0.5f) << tag;
        EXPECT_EQ(cache.FindItem("absent"), nullptr) << tag;
    }
}

TEST(KedoAnimationCacheLoad, KeysLiveInPagedMemoryUntilFlushed) {
    CountingAllocator paging;
    KedoAllocator* saved = pagingAllocator;
    // The allocator pointer is global. It is replaced before the cache allocates and restored only
    // after the inner block has destroyed the cache, so blocks go back to the allocator they came
    // from.
    pagingAllocator = &paging;
    {
        KedoAnimationCache cache;
        Load(cache, TwoCycleFile(), {Crc("idle"), Crc("walk")});
        // Per animation the set array, and two key arrays for each of the two sets.
        EXPECT_EQ(paging.live, 2 * (1 + 2 * 2));
        cache.Flush();
        EXPECT_EQ(paging.live, 0);
    }
    pagingAllocator = saved;
}

// ---- Bad input -------------------------------------------------------------------------------

// Cycles whose keys cannot be sampled are left out; the rest of the file loads.
TEST(KedoAnimationCacheLoad, UnplayableCyclesAreLeftOut) {
    Bone gap = Ramp("hip", 30);
    gap.keys.erase(gap.keys.begin() + 12); // no key on frame 12
    // Cycle a starts on frame 0 and finds no knee key there. Hip is complete in the same file, so
    // one unfit bone is enough to drop a cycle.
    Bone late = Ramp("knee", 30);
    late.keys.erase(late.keys.begin(), late.keys.begin() + 3); // nothing before frame 3
    // Positions lie on frames 0 and 5, rotations on 0 and 4. Cycle b, from 5 to 5, finds a
    // position key on its first frame but no rotation key, while a finds both on frame 0.
    Bone separate{
        "hip", 0, {{0, {0, 0, 0}, {}}, {5, {1, 0, 0}, {}}}, {{0, {}, {0, 0, 0, 1}}, {4, {}, {0, 0, 0, 1}}}};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<const char*> loaded;
    };
    // Cycles d and e load in none of the cases: d ends before it starts, and e is longer than
    // 16-bit key frames can count.
    const std::vector<Cycle> cycles = {
        {"a", 0, 10}, {"b", 12, 20}, {"c", 20, 30}, {"d", 5, 4}, {"e", 0, 40000}};
    const Case cases[] = {
        {"a bone without a key on the first frame",
         File(Cycles(cycles), KeyFrames("KFR2", {gap})),
         {"a", "c"}},
        {"a bone whose keys start late",
         File(Cycles(cycles), KeyFrames("KFRM", {Ramp("hip", 30), late})),
         {"b", "c"}},
        {"a bone without keys",
         File(Cycles(cycles), KeyFrames("KFR2", {Ramp("hip", 30), Bone{"knee", 0, {}, {}}})),
         {}},
        {"rotation keys missing a first frame",
         File(Cycles({{"a", 0, 4}, {"b", 5, 5}}), KeyFrames("KFR3", {separate})),
         {"a"}},
    };
    for (const Case& c : cases) {
        KedoAnimationCache cache;
        Load(cache, c.bytes, {Crc("a"), Crc("b"), Crc("c"), Crc("d"), Crc("e")});
        EXPECT_EQ(cache.GetCount(), int(c.loaded.size())) << c.what;
        for (const char* name : c.loaded) EXPECT_NE(cache.FindItem(name), nullptr) << c.what << ": " << name;
        EXPECT_EQ(InternalStack::GetUsedBytes(), 0) << c.what;
    }
}

// A key-frame chunk that does not fit what holds it loads nothing at all.
TEST(KedoAnimationCacheLoad, KeyChunksOverrunningTheFileLoadNothing) {
    const std::string cycles = Cycles({{"walk", 0, 4}});
    const std::string keys = KeyFrames("KFR2", {Ramp("hip", 4), Ramp("knee", 4)});
    std::string longChunk = keys;
    longChunk[4] = char(longChunk[4] + 1);
    std::string manyBones = keys;
    manyBones[8] = char(200);
    std::string manyKeys = keys;
    // Byte 20 lies past the 8-byte chunk header, the 4-byte bone count and 8 bytes of the bone's
    // record. Hip really has 5 keys.
    manyKeys[8 + 4 + 8] = char(6); // first bone claims 6 keys, running into the second
    std::string hugeKeys = keys;
    // This is the top byte of the same little-endian count, which becomes 0x40000005. Multiplied
    // by the size of a key it overflows 32 bits, so a wrapped product could look as if it fitted.
    hugeKeys[8 + 4 + 8 + 3] = char(0x40);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"chunk longer than the animation chunk", Chunk("HEDR", Chunk("ANIM", cycles + longChunk))},
        {"more bones than the chunk holds", File(cycles, manyBones)},
        {"more keys than the chunk holds", File(cycles, manyKeys)},
        {"a key count beyond any file", File(cycles, hugeKeys)},
        {"the chunk cut after its bone count", File(cycles, Chunk("KFR3", Word(1)))},
    };
    for (const Case& c : cases) {
        KedoAnimationCache cache;
        Load(cache, c.bytes, {Crc("walk")});
        // A file without a key-frame chunk still sets up its cycles, but one whose chunk is broken
        // adds no entry at all.
        EXPECT_EQ(cache.GetCount(), 0) << c.what;
        EXPECT_EQ(InternalStack::GetUsedBytes(), 0) << c.what;
    }
}

TEST(KedoAnimationCacheLoad, BoneKeysBeyondTheScratchStackLoadNothing) {
    // The pool holds at most this many full keys, and Ramp makes one more. The cycle itself asks
    // only for frames 0 to 4, yet the load is still refused.
    const uint32_t last = uint32_t(InternalStack::kPoolBytes / int(sizeof(KedoFullKeyFrame)));
    KedoAnimationCache cache;
    Load(cache, File(Cycles({{"long", 0, 4}}), KeyFrames("KFRM", {Ramp("hip", last)})), {Crc("long")});
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(InternalStack::GetUsedBytes(), 0);
}

TEST(KedoAnimationCacheLoad, BlendRecordsOverrunningTheirChunkStopTheBlendPass) {
    std::string blend = Blend({{"hip", {{"walk", 0.5f}}}, {"knee", {{"walk", 0.25f}}}});
    // Byte 32 lies past the chunk header (8), the record count (4), the first record's head (8)
    // and its one entry (8), then 4 bytes into the second record.
    blend[8 + 4 + 8 + 8 + 4] = char(9); // the second record claims 9 entries
    KedoAnimationCache cache;
    Load(cache, TwoCycleFile(blend), {Crc("walk")});
    const KedoAnimation& walk = *cache.FindItem("walk");
    // The first record was applied before the bad one was met, and it stays applied; knee keeps
    // the default weight.
    EXPECT_EQ(walk[0].weight, 0.5f);
    EXPECT_EQ(walk[1].weight, 1.0f);
}

TEST(KedoAnimationCacheLoad, UnterminatedNameLoadsUnderItsSixtyFourBytes) {
    const std::string long64(64, 'Z');
    KedoAnimationCache cache;
    // The request, the stored name and the lookup must all cover the same 64 characters for their
    // CRCs to agree.
    Load(cache, File(Cycles({{long64, 0, 2}}), KeyFrames("KFR2", {Ramp("hip", 2)})), {Crc(long64.c_str())});
    EXPECT_NE(cache.FindItem(long64.c_str()), nullptr);
}

} // namespace
