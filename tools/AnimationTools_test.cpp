// Animation files through the writer and the reader: every animation and key-frame chunk kind, the
// blend chunk, skeleton and animations in one file, the description's checks, and the demo
// figure's cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoMatrix.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "tools/AnimDescription.h"

namespace {

// Turns descriptions into bytes with Parse and Write, loads those bytes through the engine's own
// cache and skeleton classes, and compares the result with the motion described. Position, Angle
// and Rotation give that motion as formulas, so the text that Description writes and the values
// the round trip expects come from one source. Pack returns no bytes when Parse refuses the text.
// Given a message pointer, it also captures stderr during the parse, which is how the refusal test
// sees the complaint.
std::vector<uint8_t> Pack(const std::string& text, std::string* message = nullptr) {
    std::istringstream in(text);
    animdesc::Description d;
    if (message) testing::internal::CaptureStderr();
    const bool parsed = animdesc::Parse("test.txt", in, d);
    if (message) *message = testing::internal::GetCapturedStderr();
    return parsed ? animdesc::Write(d) : std::vector<uint8_t>();
}

// Reads the bytes from memory, with no file on disk. ASSERT_TRUE leaves only this helper when it
// fails, so the calling test runs on and has to check what the cache holds.
void Load(KedoAnimationCache& cache, const std::vector<uint8_t>& bytes) {
    KedoFile file(nullptr, "rb");
    ASSERT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    cache.LoadAnimations(file, "packed.anm", false, 0, nullptr);
}

// Hashes as WriteSkeleton does, with the same start value 0, so the result can be compared with a
// loaded nameCRC.
unsigned int Crc(const char* name) {
    return CalcLowerCRC(name, 0);
}

// Positions and rotations of two bones over frames 0..12: the hip moves along x, the knee rises
// along y, and both turn about x (a pitch, which the knee as a link bone keeps from angle keys).
KedoVector3 Position(int bone, int f) {
    return bone == 0 ? KedoVector3(0.5f * float(f), 1.0f, 0.0f)
                     : KedoVector3(0.0f, -0.45f + 0.02f * float(f), 0.1f);
}
// The angle grows evenly with the frame: at frame 6 the hip stands at 0.3 and the knee at -0.48.
float Angle(int bone, int f) {
    return (bone == 0 ? 0.05f : -0.08f) * float(f);
}
// Goes through the engine's own matrix, so the quaternions written as keys and those expected
// after loading follow one convention for axes and signs.
KedoQuaternion Rotation(int bone, int f) {
    return KedoQuaternion(PitchYawRollMatrix(Angle(bone, f), 0.0f, 0.0f, KedoVector3(0, 0, 0)));
}

// Nine significant digits are enough for a float to come back from decimal text unchanged, so the
// text itself adds no error to the comparisons.
std::string Number(float v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// The description of the motion above in one chunk kind, keys every second frame (KFR3: rotation
// keys every third frame).
std::string Description(const std::string& animTag, const std::string& keyTag) {
    // The two cycles share frame 6, which ends one and starts the other. Stand is spelled with a
    // capital and step has no mode, because the test looks names up in another case and checks the
    // mode a cycle gets when none is given.
    std::string text = "animation " + animTag + " " + keyTag +
                       "\n"
                       "  cycle Stand 0 6 rate 12 mode 0\n"
                       "  cycle step 6 12 rate 24\n";
    const char* names[] = {"hip", "knee"};
    for (int b = 0; b < 2; ++b) {
        text += std::string("  bone ") + names[b] + (b == 0 ? " free\n" : " double\n");
        for (int f = 0; f <= 12; ++f) {
            const KedoVector3 p = Position(b, f);
            const KedoQuaternion q = Rotation(b, f);
            const std::string at =
                std::to_string(f) + " " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z);
            const std::string quat = Number(q.x) + " " + Number(q.y) + " " + Number(q.z) + " " + Number(q.w);
            // KFR3 has separate position and rotation lines, each with its own frame number, so
            // the two can be spaced differently. Frames 0 and 6 are multiples of both 2 and 3, so
            // each cycle has both kinds of key on its first frame, without which the description
            // is refused.
            if (keyTag == "KFR3") {
                if (f % 2 == 0) text += "    position " + at + "\n";
                if (f % 3 == 0) text += "    rotation " + std::to_string(f) + " " + quat + "\n";
            } else if (f % 2 == 0) {
                // A KFRM key ends in three angles and the other kinds in the four quaternion
                // components. Only the pitch is nonzero, so the knee, a link bone, loses nothing
                // when its angles are cut to the pitch.
                const std::string angles = Number(Angle(b, f)) + " 0 0";
                text += "    key " + at + " " + (keyTag == "KFRM" ? angles : quat) + "\n";
            }
        }
        text += "  end\n";
    }
    return text + "end\n";
}

// Runs the same motion through all six pairs of animation and key-frame tags. The label in what
// goes with each check, since a failure inside the loops would not tell which pair it came from.
TEST(AnimationWriter, EveryChunkKindRoundTripsThroughTheReader) {
    for (const char* animTag : {"ANIM", "ANM2"}) {
        for (const char* keyTag : {"KFRM", "KFR2", "KFR3"}) {
            const std::string what = std::string(animTag) + " " + keyTag;
            KedoAnimationCache cache;
            Load(cache, Pack(Description(animTag, keyTag)));
            ASSERT_EQ(cache.GetCount(), 2) << what;
            // Both lookups use a case other than the one in the description, so they succeed only
            // if the cache finds names without regard to case.
            const KedoAnimation* stand = cache.FindItem("stand");
            const KedoAnimation* step = cache.FindItem("STEP");
            ASSERT_TRUE(stand && step) << what;
            // The count is last frame minus first, 6 - 0, although the cycle covers seven frame
            // numbers.
            EXPECT_EQ(stand->GetFrameCount(), 6) << what;
            EXPECT_EQ(stand->GetRate(), 12.0f) << what;
            EXPECT_EQ(stand->GetModeFlag(), 0u) << what;
            EXPECT_EQ(step->GetRate(), 24.0f) << what;
            // The step line gives no mode, and the loaded flag is then 1; Stand asks for 0 in so
            // many words.
            EXPECT_EQ(step->GetModeFlag(), 1u) << what;
            ASSERT_EQ(step->GetCount(), 2) << what;
            EXPECT_EQ((*step)[0].nameCRC, Crc("hip")) << what;
            EXPECT_EQ((*step)[0].freeFlag, 1u) << what;
            EXPECT_EQ((*step)[1].nameCRC, Crc("knee")) << what;
            EXPECT_EQ((*step)[1].freeFlag, 0u) << what;
            // Keys on frames 6, 8, 10, 12 and the closing key; KFR3 rotations on 6, 9, 12.
            EXPECT_EQ((*step)[1].positionKeys.GetCount(), 5) << what;
            EXPECT_EQ((*step)[1].rotationKeys.GetCount(), std::string(keyTag) == "KFR3" ? 4 : 5) << what;
            // Sampled on their keys, the cycles give back the described motion.
            for (int b = 0; b < 2; ++b) {
                for (int f : {0, 2, 4, 6, 8, 10}) {
                    // Frame 6 belongs to both cycles and is sampled from step. Times count from
                    // the cycle's own start: frame 10 is read from step at time 10 - 6 = 4.
                    const KedoAnimation* a = f < 6 ? stand : step;
                    const int first = f < 6 ? 0 : 6;
                    const KedoVector3 p = (*a)[b].CalcPosition(float(f - first));
                    EXPECT_NEAR(p.x, Position(b, f).x, 2e-4f) << what << " bone " << b << " frame " << f;
                    EXPECT_NEAR(p.y, Position(b, f).y, 2e-4f) << what << " bone " << b << " frame " << f;
                    EXPECT_NEAR(p.z, Position(b, f).z, 2e-4f) << what << " bone " << b << " frame " << f;
                    // The sampled frames are even and KFR3 rotation keys stand on multiples of 3,
                    // so only 0 and 6 fall on a key. The other frames would test interpolation and
                    // are skipped. For the other kinds the divisor 2 skips nothing.
                    if (f % (std::string(keyTag) == "KFR3" ? 6 : 2)) continue;
                    const KedoQuaternion q = (*a)[b].CalcRotation(float(f - first));
                    const KedoQuaternion want = Rotation(b, f);
                    EXPECT_NEAR(q.x, want.x, 2e-4f) << what << " bone " << b << " frame " << f;
                    EXPECT_NEAR(q.z, want.z, 2e-4f) << what << " bone " << b << " frame " << f;
                    EXPECT_NEAR(q.w, want.w, 2e-4f) << what << " bone " << b << " frame " << f;
                }
            }
        }
    }
}

// Angle keys of link bones keep only their pitch; free bones keep all three angles.
TEST(AnimationWriter, AngleKeysOfLinkBonesKeepOnlyThePitch) {
    // No animation tag is given here, only the key-frame tag. The two keys of each bone are equal,
    // so the pose is constant over the cycle and interpolation can't blur the comparison.
    const std::string text = "animation KFRM\n"
                             "  cycle turn 0 1\n"
                             "  bone a free\n    key 0 0 0 0 0.5 1 1\n    key 1 0 0 0 0.5 1 1\n  end\n"
                             "  bone b single\n    key 0 0 0 0 0.5 1 1\n    key 1 0 0 0 0.5 1 1\n  end\n"
                             "end\n";
    KedoAnimationCache cache;
    Load(cache, Pack(text));
    // Sets keep the order of the bone blocks: turn[0] is the free bone a and turn[1] the link bone
    // b.
    const KedoAnimation& turn = *cache.FindItem("turn");
    const KedoQuaternion all(PitchYawRollMatrix(0.5f, 1.0f, 1.0f, KedoVector3(0, 0, 0)));
    const KedoQuaternion pitch(PitchYawRollMatrix(0.5f, 0.0f, 0.0f, KedoVector3(0, 0, 0)));
    EXPECT_NEAR(turn[0].CalcRotation(0.0f).y, all.y, 2e-4f);
    EXPECT_NEAR(turn[0].CalcRotation(0.0f).z, all.z, 2e-4f);
    EXPECT_NEAR(turn[1].CalcRotation(0.0f).x, pitch.x, 2e-4f);
    // Compared exactly, without a tolerance: yaw and roll must be dropped altogether, and a pure
    // pitch leaves y and z at zero.
    EXPECT_EQ(turn[1].CalcRotation(0.0f).y, 0.0f);
    EXPECT_EQ(turn[1].CalcRotation(0.0f).z, 0.0f);
}

// A blend line gives a bone and then pairs of cycle and weight. The hip's line names only step, so
// its weight in stand stays at 1. No cycle has an elbow, and that line must neither stop the load
// nor touch the weights of the other bones.
TEST(AnimationWriter, BlendChunksApplyPerBone) {
    for (const char* tag : {"BLND", "BLN2"}) {
        const std::string text = Description("ANIM", "KFR2") + "blend " + tag +
                                 "\n"
                                 "  bone knee stand 0.25 step 0.5\n"
                                 "  bone hip step 0\n"
                                 "  bone elbow stand 0.75\n"
                                 "end\n";
        KedoAnimationCache cache;
        Load(cache, Pack(text));
        const KedoAnimation& stand = *cache.FindItem("stand");
        const KedoAnimation& step = *cache.FindItem("step");
        EXPECT_EQ(stand[0].weight, 1.0f) << tag;
        EXPECT_EQ(stand[1].weight, 0.25f) << tag;
        EXPECT_EQ(step[0].weight, 0.0f) << tag;
        EXPECT_EQ(step[1].weight, 0.5f) << tag;
    }
}

// One file holds the skeleton and its animations; each reader finds its chunk, and the sets come
// in the effectors' order.
TEST(AnimationWriter, SkeletonAndAnimationsShareOneFile) {
    const std::string text =
        "skeleton SKEL\n  effector hip free\n  effector knee double upper 0.5 lower 0.45 bend 1\nend\n" +
        Description("ANM2", "KFR3");
    const std::vector<uint8_t> bytes = Pack(text);
    KedoFile file(nullptr, "rb");
    ASSERT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    // Skeleton and animations are read one after the other from the same open file, so neither
    // reader may depend on its chunk coming first.
    KedoSkeleton* skeleton = new (false) KedoSkeleton(file, "both.anm");
    KedoAnimationCache cache;
    cache.LoadAnimations(file, "both.anm", false, 0, nullptr);
    ASSERT_EQ(skeleton->GetEffectorCount(), 2);
    ASSERT_EQ(cache.GetCount(), 2);
    const KedoAnimation& step = *cache.FindItem("step");
    // An animation's sets and the skeleton's effectors are paired by index here, which holds
    // because the description lists hip and knee in the same order in both blocks.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(step[i].nameCRC, skeleton->GetEffector(i).nameCRC) << i;
    skeleton->Release();
}

// Each text must make Parse fail, so that Pack returns nothing, and must put a complaint on stderr
// that starts with the program and the file name.
TEST(AnimationWriter, DescriptionsThatWouldNotPlayAreRefused) {
    // A sound bone block with keys on frames 0 and 4. In the cases that use it, the cycle line
    // alone is what gets refused.
    const std::string bone = "  bone hip free\n    key 0 0 0 0 0 0 0 1\n    key 4 0 0 0 0 0 0 1\n  end\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Some cases sit right at a limit. A name of 64 characters is one over the 63 allowed. Cycle 1
    // to 4 fails because the shared bone has keys on 0 and 4 but none on 1. The KFR2 key has seven
    // numbers, a frame, three for position and three angles, where a quaternion key has eight.
    const Case cases[] = {
        {"unknown chunk tag", "animation KFR9\nend\n"},
        {"unknown word", "animation\n  pose\nend\n"},
        {"cycle ending before it starts", "animation\n  cycle a 4 3\n" + bone + "end\n"},
        {"cycle longer than 16-bit frames", "animation\n  cycle a 0 32767\n" + bone + "end\n"},
        {"cycle name over 63 characters",
         "animation\n  cycle " + std::string(64, 'n') + " 0 4\n" + bone + "end\n"},
        {"unknown cycle value", "animation\n  cycle a 0 4 speed 3\n" + bone + "end\n"},
        {"no key on a cycle's first frame", "animation\n  cycle a 1 4\n" + bone + "end\n"},
        {"keys out of order", "animation\n  cycle a 0 4\n  bone hip free\n    key 0 0 0 0 0 0 0 1\n"
                              "    key 4 0 0 0 0 0 0 1\n    key 2 0 0 0 0 0 0 1\n  end\nend\n"},
        {"angle key in a quaternion chunk",
         "animation KFR2\n  cycle a 0 0\n  bone hip free\n    key 0 0 0 0 0 0 0\n  end\nend\n"},
        {"position key outside KFR3", "animation KFRM\n  bone hip free\n    position 0 0 0 0\n  end\nend\n"},
        {"KFR3 rotation key missing", "animation KFR3\n  cycle a 0 2\n  bone hip free\n    position 0 0 0 0\n"
                                      "    rotation 1 0 0 0 1\n  end\nend\n"},
        {"blend line without weights in pairs", "blend\n  bone hip walk\nend\n"},
        {"blend chunk tag", "blend BLNX\nend\n"},
        {"block without end", "animation\n  cycle a 0 4\n"},
    };
    for (const Case& c : cases) {
        std::string message;
        // This call fills message, so it has to come before the check below. EXPECT rather than
        // ASSERT lets the remaining cases run after a failure.
        EXPECT_TRUE(Pack(c.text, &message).empty()) << c.what;
        EXPECT_NE(message.find("animpack: test.txt:"), std::string::npos) << c.what << ": " << message;
    }
}

// The demo figure's file: its skeleton, and cycles whose sets follow the effectors and which start
// and end on the same pose.
TEST(AnimationWriter, DemoFigureCyclesLoadAndLoop) {
    // The source tree is named by the build: a compiler cache may compile with relative paths, so
    // that __FILE__ would name it relative to the build folder.
    std::ifstream in(std::filesystem::path(KEDO_SOURCE_DIR) / "data/demo/Meshes/figure.anim.txt");
    // Stops here if the file can't be opened, since an empty stream would otherwise show up as a
    // puzzling parse result.
    ASSERT_TRUE(in);
    animdesc::Description d;
    ASSERT_TRUE(animdesc::Parse("figure.anim.txt", in, d));
    const std::vector<uint8_t> bytes = animdesc::Write(d);
    KedoFile file(nullptr, "rb");
    ASSERT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    KedoSkeleton* skeleton = new (false) KedoSkeleton(file, "figure.anm");
    KedoAnimationCache cache;
    cache.LoadAnimations(file, "figure.anm", false, 0, nullptr);
    ASSERT_EQ(skeleton->GetEffectorCount(), 9);
    for (const char* name : {"idle", "walk"}) {
        const KedoAnimation* a = cache.FindItem(name);
        ASSERT_NE(a, nullptr) << name;
        // A cycle of zero frames would make the start and end samples below the same one, and the
        // loop check would pass without testing anything.
        EXPECT_GT(a->GetFrameCount(), 0) << name;
        EXPECT_GT(a->GetRate(), 0.0f) << name;
        // Has to be an ASSERT, because the loop below indexes nine sets.
        ASSERT_EQ(a->GetCount(), 9) << name;
        // The frame count, taken as a time, is the cycle's end. The pose there must match the one
        // at time 0, or the figure would jump at each repeat.
        const float end = float(a->GetFrameCount());
        for (int b = 0; b < 9; ++b) {
            EXPECT_EQ((*a)[b].nameCRC, skeleton->GetEffector(b).nameCRC) << name << " bone " << b;
            const KedoVector3 p0 = (*a)[b].CalcPosition(0.0f), p1 = (*a)[b].CalcPosition(end);
            const KedoQuaternion q0 = (*a)[b].CalcRotation(0.0f), q1 = (*a)[b].CalcRotation(end);
            EXPECT_NEAR(p0.y, p1.y, 1e-4f) << name << " bone " << b;
            EXPECT_NEAR(q0.x, q1.x, 1e-4f) << name << " bone " << b;
            EXPECT_NEAR(q0.w, q1.w, 1e-4f) << name << " bone " << b;
        }
    }
    skeleton->Release();
}

} // namespace
