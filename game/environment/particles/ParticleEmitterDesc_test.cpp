/*
 * Writes small particle descriptions as text files, reads them back through
 * ParticleEmitterDesc::Get and checks the fields, chains and reference counts that result. A test
 * puts its files first, then calls MountAll, then asks for a description by name; Read does all
 * three for a single scope body. Each successful Get hands out a reference that has to be given
 * back, which Hold and TearDown do for the tests that don't release by hand. The descriptions sit
 * in one static list that outlives a single test, so the tests that count its entries depend on
 * earlier ones having released theirs. Two tests without the fixture check the key constants and
 * the forged names that the file texts are built from.
 */
#include "game/environment/particles/ParticleEmitterDesc.h"

#include "game/environment/particles/ParticleFixture_test.h"
#include "game/environment/particles/ParticleGeometryEmitterDesc.h"
#include "game/environment/particles/ParticleGeometryMeshDesc.h"
#include "game/environment/particles/ParticleGeometryTextureDesc.h"
#include "game/environment/particles/ParticleKeys.h"
#include "game/environment/particles/ParticleState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace particlekeys;

// Key names for keys known only by their CRC.
std::string K(unsigned int crc) {
    // The result goes into a file text like any other keyword. It works because keys are matched
    // by the CRC of their lower-cased name, so a different spelling with the same CRC is the same
    // key.
    return ForgeKey("k", crc);
}

// Owns the references a test takes, so that an ASSERT that leaves the test early still gives them
// back.
class DescTest : public ParticleDiscTest {
protected:
    // The references go before the base class tears down, while the rest of the fixture is still
    // in place.
    void TearDown() override {
        for (ParticleEmitterDesc* desc : held) desc->Release();
        ParticleDiscTest::TearDown();
    }
    // The description of one "ParticleEmitter" scope with this body, held until the test ends.
    ParticleEmitterDesc* Read(const std::string& body) {
        // The counter runs on across tests and is never reset. Get shares a listed description of
        // the same name, so a reused name could return the description of an earlier body that is
        // still held.
        static int serial = 0;
        const std::string name = "d" + std::to_string(serial++);
        Put(name + ".pse", "ParticleEmitter(\"" + name + "\")\n{\n" + body + "\n}\n");
        // Mounts on every call, so files a test has Put before calling Read become available along
        // with this one.
        MountAll();
        return Hold(ParticleEmitterDesc::Get(name.c_str()));
    }
    // Takes over one reference per call: a description fetched twice must be held twice. Null is
    // passed through unheld, so the result of Get can go straight in and be checked afterwards.
    ParticleEmitterDesc* Hold(ParticleEmitterDesc* desc) {
        if (desc) held.push_back(desc);
        return desc;
    }
    // The list may not exist yet, which counts as empty.
    static int Listed() { return ParticleEmitterDesc::sList ? ParticleEmitterDesc::sList->GetCount() : 0; }

    // One entry per reference, not per description; the same pointer may appear more than once.
    std::vector<ParticleEmitterDesc*> held;
};

// The literals pin the constants to the values that file keywords hash to. If a constant drifts,
// its key would no longer be recognised in a description.
TEST(ParticleKeys, KeywordsHaveTheirFileCrcs) {
    const struct {
        unsigned int key, crc;
    } cases[] = {{kParticleEmitter, 0x501c9bf4},
                 {kTexture, 0x7951fc0b},
                 {kStreak, 0x4f906102},
                 {kMesh, 0x9805a0a6},
                 {kGeometryEmitter, 0x649f42e5},
                 {kBlendMode, 0x14be9953},
                 {kMaxParticles, 0x8be26cd9},
                 {kLifeTime, 0x12cad0fd},
                 {kDelay, 0x33ced45d},
                 {kMaintainMatrix, 0x40c846c5},
                 {kType, 0x1d9d48ec},
                 {kPosition, 0x8d878a02},
                 {kDirection, 0x04bc5b80},
                 {kVelocity, 0x7010e6e4},
                 {kSize, 0x362fa3aa},
                 {kColor, 0xc908780f},
                 {kStartRotation, 0xc5e8d46c},
                 {kRotation, 0x3af516f8},
                 {kParticleState, 0xca0e0d96},
                 {kBoundingBox, 0x75e4da04},
                 {kAcceleration, 0x84ce4f8e}};
    // The hex output is the failure message, so a mismatch can be found in the table by eye.
    for (const auto& c : cases) EXPECT_EQ(c.key, c.crc) << std::hex << c.crc;
}

// The two extremes, 0 and 0xffffffff, stand beside real keys because every test that uses K relies
// on forging working for the value it passes.
TEST(ParticleKeys, ForgedNamesHaveTheCrcAsked) {
    for (unsigned int crc : {kCullDistance, kEmitRate, 0u, 0xffffffffu})
        EXPECT_EQ(CalcLowerCRC(K(crc).c_str(), 0), crc);
}

TEST_F(DescTest, NameWithAndWithoutExtensionReadOneFileAsTwoDescriptions) {
    Put("smoke.pse", "ParticleEmitter(\"smoke\") { Size(3); }");
    Put("FIRE.PSE.pse", "ParticleEmitter(\"fire\") { Size(4); }");
    Put("ab.pse", "ParticleEmitter(\"ab\") { Size(5); }");
    MountAll();
    // Without the extension, Get adds ".pse" to find the file; with it, the name is taken as it
    // is. Both reach smoke.pse.
    ParticleEmitterDesc* bare = Hold(ParticleEmitterDesc::Get("smoke"));
    ParticleEmitterDesc* full = Hold(ParticleEmitterDesc::Get("smoke.pse"));
    ASSERT_TRUE(bare && full);
    // A description is identified by the CRC of the name asked for, not by the file it came from.
    // The two names differ, so the file is read twice and two entries are listed.
    EXPECT_NE(bare, full);
    EXPECT_EQ(bare->GetNameCRC(), CalcStrID("smoke", 0));
    EXPECT_EQ(full->GetNameCRC(), CalcStrID("smoke.pse", 0));
    EXPECT_EQ(bare->mSize, 3.0f);
    EXPECT_EQ(full->mSize, 3.0f);
    EXPECT_EQ(Listed(), 2);
    // The extension is compared exactly: an upper-case one is part of the name.
    ParticleEmitterDesc* upper = Hold(ParticleEmitterDesc::Get("FIRE.PSE"));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->mSize, 4.0f);
    // Two letters are fewer than the four of ".pse", so looking for the extension at the end of
    // the name must cope with a name shorter than the extension.
    ParticleEmitterDesc* shortName = Hold(ParticleEmitterDesc::Get("ab"));
    ASSERT_NE(shortName, nullptr);
    EXPECT_EQ(shortName->mSize, 5.0f);
}

TEST_F(DescTest, SecondGetSharesTheDescriptionUntilTheLastRelease) {
    Put("spark.pse", "ParticleEmitter(\"spark\") { Size(1.5); }");
    MountAll();
    // These two references are not held by the fixture: the test itself has to bring the count to
    // zero halfway through.
    ParticleEmitterDesc* first = ParticleEmitterDesc::Get("spark");
    ParticleEmitterDesc* second = ParticleEmitterDesc::Get("SPARK"); // names are case-folded
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Each Get counts, the one that created the description as well as the one that found it.
    EXPECT_EQ(first->GetRefCount(), 2);
    first->Release();
    second->Release();
    EXPECT_EQ(Listed(), 0);
    // Gone from the list: the next Get reads the file again and sees what it says now.
    Put("spark.pse", "ParticleEmitter(\"spark\") { Size(2.5); }");
    // A description still in the list would have been returned with its old size of 1.5.
    ParticleEmitterDesc* again = Hold(ParticleEmitterDesc::Get("spark"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mSize, 2.5f);
}

TEST_F(DescTest, MissingFileOrScopeGivesNullAndListsNothing) {
    Put("other.pse", "Something(\"x\") { Size(2); }");
    Put("twice.pse", "ParticleEmitter(\"one\") { Size(1); } ParticleEmitter(\"two\") { Size(2); }");
    Folder("folder.pse");
    MountAll();
    // A file that doesn't exist is an ordinary answer, not an error: null comes back and nothing
    // is reported.
    EXPECT_EQ(Reported([] { EXPECT_EQ(ParticleEmitterDesc::Get("absent"), nullptr); }), "");
    // This file exists and parses, but holds no ParticleEmitter scope.
    EXPECT_EQ(ParticleEmitterDesc::Get("other"), nullptr);
    EXPECT_EQ(ParticleEmitterDesc::Get("folder"), nullptr);
    EXPECT_EQ(ParticleEmitterDesc::Get(nullptr), nullptr);
    EXPECT_EQ(Listed(), 0);
    // Of two descriptions in one file the last is kept.
    ParticleEmitterDesc* twice = Hold(ParticleEmitterDesc::Get("twice"));
    ASSERT_NE(twice, nullptr);
    // The name kept is the one written in the scope, not the "twice" that was asked for.
    EXPECT_STREQ(twice->mName, "two");
    // The first scope of the file must not stay behind as a second entry.
    EXPECT_EQ(Listed(), 1);
}

TEST_F(DescTest, KeysAndTheirArgumentForms) {
    // The cull distance is 80 times the bounding radius unless a key sets it: 80 * 8.660254 =
    // 692.82. The box cases below use the same factor.
    const float kDefaultCull = 80.0f * 8.660254f;
    struct Case {
        const char* what;
        std::string body;
        std::function<void(const ParticleEmitterDesc&)> check;
    } cases[] = {
        {"defaults", "",
         [&](const ParticleEmitterDesc& d) {
             EXPECT_NEAR(d.mCullDistance, 692.82f, 0.01f);
             EXPECT_EQ(d.mMaxParticles, 200);
             EXPECT_EQ(d.mEmitInterval, 0.1f);
             EXPECT_EQ(d.mMaxParticleLife, 0.0f); // no geometry, no stages
             EXPECT_EQ(d.GetLifeTime(), 1000.0f);
         }},
        {"colour of eight with no ranges is fixed", "Color(10, 10, 20, 20, 30, 30, 40, 40);",
         [](const ParticleEmitterDesc& d) {
             // Eight numbers are four pairs of minimum and maximum: 10-10, 20-20, 30-30, 40-40.
             // Each channel takes its minimum, so channel 3 is the seventh number.
             EXPECT_FALSE(d.mColorRandom);
             EXPECT_EQ(d.mColor[3], 40.0f);
             EXPECT_EQ(d.mColorRange[0], 0.0f);
         }},
        {"colour of eight with a range", "Color(10, 10, 20, 20, 30, 90, 40, 40);",
         [](const ParticleEmitterDesc& d) {
             // One channel with a spread is enough to make the colour random. The third pair, 30
             // and 90, is stored as base 30 and range 90 - 30 = 60.
             EXPECT_TRUE(d.mColorRandom);
             EXPECT_EQ(d.mColor[2], 30.0f);
             EXPECT_EQ(d.mColorRange[2], 60.0f);
         }},
        {"colour of five reads four", "Color(1, 2, 3, 4, 5);",
         [](const ParticleEmitterDesc& d) {
             // Read as pairs, channel 0 would be 1 but channel 3 would not be 4: with fewer than
             // eight numbers the first four are the channels and the fifth is ignored.
             EXPECT_FALSE(d.mColorRandom);
             EXPECT_EQ(d.mColor[0], 1.0f);
             EXPECT_EQ(d.mColor[3], 4.0f);
         }},
        {"position of four is a fixed offset", "Position(1, 2, 3, 4);",
         [](const ParticleEmitterDesc& d) {
             // The numbers are plain x, y, z here, with the fourth left out. The pair form needs
             // six.
             EXPECT_FALSE(d.mPositionRandom);
             EXPECT_EQ(d.mPosition.x, 1.0f);
             EXPECT_EQ(d.mPosition.z, 3.0f);
             EXPECT_EQ(d.mPositionRange.x, 0.0f);
         }},
        {"position of six is ranged", "Position(1, 2, 0, 0, -3, 3);",
         [](const ParticleEmitterDesc& d) {
             // The pairs are 1 to 2, 0 to 0 and -3 to 3, which gives the base (1, 0, -3) and the
             // range (1, 0, 6).
             EXPECT_TRUE(d.mPositionRandom);
             EXPECT_EQ(d.mPosition.z, -3.0f);
             EXPECT_EQ(d.mPositionRange.x, 1.0f);
             EXPECT_EQ(d.mPositionRange.z, 6.0f);
         }},
        {"direction of six", "Direction(0, 0, 1, 3, 0, 0);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_EQ(d.mDirection.y, 1.0f);
             EXPECT_EQ(d.mDirectionRange.y, 2.0f);
         }},
        {"velocity pair", "Velocity(2, 5);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_TRUE(d.mVelocityRandom);
             EXPECT_EQ(d.mVelocityRange, 3.0f);
         }},
        {"equal pair is no range; a later key replaces", "Size(2, 7); Size(4, 4);",
         [](const ParticleEmitterDesc& d) {
             // The first key sets a range of 5 and the random flag. The second must clear both, or
             // the size would still vary around 4.
             EXPECT_FALSE(d.mSizeRandom);
             EXPECT_EQ(d.mSize, 4.0f);
             EXPECT_EQ(d.mSizeRange, 0.0f);
         }},
        {"type 7 is quads", "Type(7);",
         [](const ParticleEmitterDesc& d) {
             // A type outside the known ones falls back to 0 instead of being stored.
             EXPECT_EQ(d.mType, 0);
             EXPECT_FALSE(d.mHeadParticle);
         }},
        {"type 2 draws a head particle", "Type(2);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_EQ(d.mType, 2);
             EXPECT_TRUE(d.mHeadParticle);
         }},
        {"type 3 has no head", "Type(3);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_EQ(d.mType, 3);
             EXPECT_FALSE(d.mHeadParticle);
         }},
        {"life above 900 never ends", "LifeTime(901);",
         [](const ParticleEmitterDesc& d) { EXPECT_EQ(d.mLifeTime, 100000.0f); }},
        {"rate of 0 is one per 1000 s", K(kEmitRate) + "(0);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_FLOAT_EQ(d.mEmitInterval, 1000.0f);
             EXPECT_FALSE(d.mEmitIntervalRandom);
         }},
        {"rate with a higher maximum", K(kEmitRate) + "(10, 30);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_FLOAT_EQ(d.mEmitInterval, 0.1f);
             EXPECT_TRUE(d.mEmitIntervalRandom);
             // The extra is one over the difference of the rates, 1 / (30 - 10) = 0.05. It is not
             // the difference of the two intervals, which would be 1/10 - 1/30, about 0.067.
             EXPECT_FLOAT_EQ(d.mEmitIntervalExtra, 0.05f);
         }},
        {"rate with a lower maximum", K(kEmitRate) + "(10, 5);",
         [](const ParticleEmitterDesc& d) {
             // A maximum below the minimum is dropped, so no negative extra can arise.
             EXPECT_FALSE(d.mEmitIntervalRandom);
             EXPECT_EQ(d.mEmitIntervalExtra, 0.0f);
         }},
        {"max particles pair", "MaxParticles(5, 9);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_EQ(d.mMaxParticles, 5);
             EXPECT_EQ(d.mMaxParticlesRange, 4);
             EXPECT_TRUE(d.mMaxParticlesRandom);
         }},
        {"hsv 2 changes nothing", K(kColorIsHSV) + "(1); " + K(kColorIsHSV) + "(2);",
         [](const ParticleEmitterDesc& d) { EXPECT_EQ(d.mColorIsHSV, 1); }},
        {"one box size on all axes", "BoundingBox(2);",
         [](const ParticleEmitterDesc& d) {
             // The single number is copied to each axis. The radius is the length of the box
             // vector, sqrt(4 + 4 + 4) = 3.46, and the cull distance follows as 80 times that,
             // about 277.1.
             EXPECT_EQ(d.mBoundingBox.y, 2.0f);
             EXPECT_NEAR(d.mBoundingRadius, std::sqrt(12.0f), 1e-5f);
             EXPECT_NEAR(d.mCullDistance, 80.0f * std::sqrt(12.0f), 1e-3f);
         }},
        {"an empty box", "BoundingBox(0, 0, 0);",
         [](const ParticleEmitterDesc& d) {
             EXPECT_EQ(d.mBoundingRadius, 0.0f);
             EXPECT_EQ(d.mCullDistance, 0.0f);
         }},
        {"cull, offset, detail and flags",
         K(kCullDistance) + "(50); " + K(kVisOffset) + "(1, 2, 3); " + K(kNoLod) +
             "(); MaintainMatrix(); Delay(2); " + K(kUnusedFloat) + "(7);",
         [](const ParticleEmitterDesc& d) {
             // An explicit cull distance wins over the one derived from the box.
             EXPECT_EQ(d.mCullDistance, 50.0f);
             EXPECT_EQ(d.mVisOffset.y, 2.0f);
             EXPECT_TRUE(d.mNoLod);
             EXPECT_TRUE(d.mMaintainMatrix);
             EXPECT_TRUE(d.AllMaintainMatrix());
             EXPECT_EQ(d.mDelay, 2.0f);
             EXPECT_EQ(d.mUnusedFloat, 7.0f);
         }},
        {"unknown keys are skipped", "Wobble(1, 2); Size(6); Shimmer() { Size(9); }",
         [&](const ParticleEmitterDesc& d) {
             // The skipped scope is passed over with its contents: the Size(9) inside Shimmer must
             // not reach the description, or this would be 9.
             EXPECT_EQ(d.mSize, 6.0f);
             EXPECT_NEAR(d.mCullDistance, kDefaultCull, 0.01f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every case, so a failed read can't pass on the description of the case before.
        ParticleEmitterDesc* desc = nullptr;
        // The reported text is dropped because the cases check values; messages are tested
        // elsewhere.
        Reported([&] { desc = Read(c.body); });
        ASSERT_NE(desc, nullptr);
        c.check(*desc);
    }
}

TEST_F(DescTest, BlendModeBeforeOrAfterTheGeometryIsTheSame) {
    for (const char* body : {"BlendMode(1); Texture(\"glow\");", "Texture(\"glow\"); BlendMode(1);"}) {
        SCOPED_TRACE(body);
        ParticleEmitterDesc* desc = Read(body);
        ASSERT_NE(desc, nullptr);
        ASSERT_NE(desc->mGeometry, nullptr);
        // The cast below is unchecked, so the kind has to be asserted first.
        ASSERT_EQ(desc->mGeometry->GetKind(), ParticleGeometryDesc::KIND_TEXTURE);
        auto* texture = static_cast<ParticleGeometryTextureDesc*>(desc->mGeometry);
        EXPECT_STREQ(texture->GetTexture(), "glow");
        EXPECT_EQ(texture->GetBlendMode(), 1);
        // The geometry keeps a pointer back to the description that owns it.
        EXPECT_EQ(texture->GetEmitterDesc(), desc);
    }
    // The same holds for a mesh, whose blend mode sits in a different geometry class. The order
    // matters because the key may come before there is any geometry to apply it to.
    for (const char* body : {"BlendMode(2); Mesh(\"rock\");", "Mesh(\"rock\"); BlendMode(2);"}) {
        ParticleEmitterDesc* desc = Read(body);
        ASSERT_NE(desc, nullptr);
        ASSERT_EQ(desc->mGeometry->GetKind(), ParticleGeometryDesc::KIND_MESH);
        EXPECT_EQ(static_cast<ParticleGeometryMeshDesc*>(desc->mGeometry)->GetBlendMode(), 2);
        EXPECT_STREQ(desc->mMeshName, "rock");
    }
    // A later geometry key replaces the earlier geometry; a streak draws a head particle.
    ParticleEmitterDesc* desc = Read("Texture(\"a\"); Streak(\"b\");");
    // Only one geometry is kept, and the texture name follows the later key as well.
    EXPECT_EQ(desc->mGeometry->GetKind(), ParticleGeometryDesc::KIND_STREAK);
    EXPECT_TRUE(desc->mHeadParticle);
    EXPECT_STREQ(desc->mTextureName, "b");
}

TEST_F(DescTest, BurstOfTwentyStopsAfterItsLastParticle) {
    ParticleEmitterDesc* desc = Read("MaxParticles(20); " + K(kEmitRate) +
                                     "(100); ParticleState() { LifeTime(1); Color(1, 1, 1, 1); Size(1); }");
    ASSERT_NE(desc, nullptr);
    EXPECT_FLOAT_EQ(desc->mMaxParticleLife, 1.0f);
    // A rate of 100 gives an interval of 0.01 s, and the twentieth particle comes 19 intervals
    // after the first: 19 * 0.01 = 0.19. The 1 s that particles live is not part of it;
    // ParticleEmitterObject::Update adds mMaxParticleLife to the stop time itself.
    EXPECT_NEAR(desc->GetLifeTime(), 0.19f, 1e-6f);
    // A continuous one runs for its life time.
    ParticleEmitterDesc* steady =
        Read("MaxParticles(200); " + K(kEmitRate) + "(100); LifeTime(3); ParticleState() { LifeTime(1); }");
    // Counted as a burst, 200 particles would give 199 * 0.01 = 1.99 s. The 3 shows that the
    // LifeTime key was used instead.
    EXPECT_EQ(steady->GetLifeTime(), 3.0f);
}

TEST_F(DescTest, SiblingAndNestedStatesMakeTheSameChain) {
    const std::string sibling =
        "ParticleState() { LifeTime(0.5); Size(2); } ParticleState() { LifeTime(1.5); Size(3); "
        "Velocity(0, 1, 0); Acceleration(0, -9, 0); }";
    const std::string nested = "ParticleState() { LifeTime(0.5); Size(2); ParticleState() { LifeTime(1.5); "
                               "Size(3); Velocity(0, 1, 0); "
                               "Acceleration(0, -9, 0); } }";
    for (const std::string& body : {sibling, nested}) {
        ParticleEmitterDesc* desc = Read(body);
        ASSERT_NE(desc, nullptr);
        const ParticleState* first = desc->mStates;
        ASSERT_TRUE(first && first->mNext);
        // Exactly two stages: neither form may add an empty one at the end.
        EXPECT_EQ(first->mNext->mNext, nullptr);
        EXPECT_EQ(first->mTargetSize, 2.0f);
        EXPECT_EQ(first->mNext->mTargetSize, 3.0f);
        // A stage stores the inverse of its duration, so 1.5 s becomes about 0.667.
        EXPECT_FLOAT_EQ(first->mNext->mInvDuration, 1.0f / 1.5f);
        EXPECT_EQ(first->mNext->mMotion, ParticleState::STATE_MOTION_ACCELERATION); // the last motion key
        EXPECT_EQ(first->mNext->mAcceleration.y, -9.0f);
        // The longest life is the sum along the chain, 0.5 + 1.5 = 2, whichever way the stages
        // were written.
        EXPECT_FLOAT_EQ(desc->mMaxParticleLife, 2.0f);
    }
}

TEST_F(DescTest, InlineAndNamedDescriptions) {
    Put("trail.pse", "ParticleEmitter(\"trail\") { ParticleState() { LifeTime(3); } }");
    // trail.pse needs no mounting of its own, since Read mounts everything before it asks for the
    // description.
    ParticleEmitterDesc* desc =
        Read("GeometryEmitter(\"puff\") { ParticleState() { LifeTime(2); } } "
             "ParticleState() { LifeTime(1); } " +
             K(kNextEmitterInline) + "(\"next\") { MaintainMatrix(); " + K(kGeometryEmitterName) +
             "(\"trail\"); } " + K(kParticleEmitterName) + "(\"trail\");");
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->mGeometry->GetKind(), ParticleGeometryDesc::KIND_EMITTER);
    const ParticleEmitterDesc* puff =
        static_cast<ParticleGeometryEmitterDesc*>(desc->mGeometry)->GetSubDesc();
    ASSERT_NE(puff, nullptr);
    EXPECT_STREQ(puff->mName, "puff");
    // Own stages plus the sub-emitter's longest particle.
    EXPECT_FLOAT_EQ(desc->mMaxParticleLife, 3.0f);
    ASSERT_NE(desc->mNextEmitter, nullptr);
    // This one has no stages of its own; its 3 s come entirely from "trail", its geometry.
    EXPECT_FLOAT_EQ(desc->mNextEmitter->mMaxParticleLife, 3.0f);
    // The answer covers the whole chain: the next emitter has MaintainMatrix, but the first does
    // not.
    EXPECT_FALSE(desc->AllMaintainMatrix());
    ASSERT_NE(desc->mParticleEmitter, nullptr);
    // The named one is shared between the two keys that asked for it.
    EXPECT_EQ(desc->mParticleEmitter->GetRefCount(), 2);
}

TEST_F(DescTest, SelfNamingDescriptionsGiveNoSubEmitter) {
    Put("loop.pse", "ParticleEmitter(\"loop\") { " + K(kGeometryEmitterName) + "(\"loop\"); " +
                        K(kNextEmitterName) + "(\"loop.pse\"); }");
    Put("ping.pse", "ParticleEmitter(\"ping\") { " + K(kNextEmitterName) + "(\"pong\"); }");
    Put("pong.pse", "ParticleEmitter(\"pong\") { " + K(kParticleEmitterName) + "(\"ping\"); }");
    MountAll();
    ParticleEmitterDesc* loop = nullptr;
    // While "loop" is being read, its first key asks for "loop" again. That request is refused
    // with a message instead of starting another read.
    const std::string said = Reported([&] { loop = Hold(ParticleEmitterDesc::Get("loop")); });
    ASSERT_NE(loop, nullptr);
    EXPECT_NE(said.find("'loop' names itself as a sub-emitter"), std::string::npos) << said;
    // The geometry itself is still created, so whoever uses it must expect a null sub-description.
    EXPECT_EQ(static_cast<ParticleGeometryEmitterDesc*>(loop->mGeometry)->GetSubDesc(), nullptr);
    // "loop.pse" is another name of the same file, read once more inside and refused there.
    ASSERT_NE(loop->mNextEmitter, nullptr);
    // The inner description asks for "loop.pse" while that very name is being read, so its own
    // next emitter stays null and the chain ends after two.
    EXPECT_EQ(loop->mNextEmitter->mNextEmitter, nullptr);
    ParticleEmitterDesc* ping = nullptr;
    Reported([&] { ping = Hold(ParticleEmitterDesc::Get("ping")); });
    ASSERT_TRUE(ping && ping->mNextEmitter);
    // The loop goes through two files here: ping reads pong, and pong's request for ping is
    // refused because ping is still being read.
    EXPECT_EQ(ping->mNextEmitter->mParticleEmitter, nullptr);
}

TEST_F(DescTest, LongChainsOfFilesStopAtTheLoadDepth) {
    // Four files more than the limit, so the chain is ended by the depth check and not by running
    // out of files.
    const int files = ParticleEmitterDesc::kMaxLoadDepth + 4;
    for (int i = 0; i < files; ++i)
        Put("c" + std::to_string(i) + ".pse",
            "ParticleEmitter(\"c\") { " + K(kNextEmitterName) + "(\"c" + std::to_string(i + 1) + "\"); }");
    MountAll();
    ParticleEmitterDesc* first = nullptr;
    const std::string said = Reported([&] { first = Hold(ParticleEmitterDesc::Get("c0")); });
    EXPECT_NE(said.find("nested too deeply"), std::string::npos);
    int length = 0;
    for (const ParticleEmitterDesc* d = first; d; d = d->mNextEmitter) ++length;
    // The first description counts towards the depth, and those read before the limit are kept
    // rather than thrown away with the refused one.
    EXPECT_EQ(length, ParticleEmitterDesc::kMaxLoadDepth);
}

TEST_F(DescTest, WrongArgumentsAreReportedAndReadAsZero) {
    ParticleEmitterDesc* desc = nullptr;
    const std::string said =
        Reported([&] { desc = Read("Size(\"big\"); Texture(5); MaxParticles(); Velocity(2);"); });
    ASSERT_NE(desc, nullptr);
    EXPECT_NE(said, "");
    // A string where a number belongs reads as 0, and so does a missing argument, as in the empty
    // MaxParticles below.
    EXPECT_EQ(desc->mSize, 0.0f);
    EXPECT_EQ(desc->mMaxParticles, 0);
    // A correct key after wrong ones is still read normally.
    EXPECT_EQ(desc->mVelocity, 2.0f);
    // By the burst sum, no particles at the default interval give (0 - 1) * 0.1 = -0.1, hence a
    // bound below zero. A NaN would fail the comparison too.
    EXPECT_GT(desc->GetLifeTime(), -1.0f); // a burst of no particles, still a number
}

TEST_F(DescTest, DeepNestingAndLongChainsNeitherCrashNorRecurseWithoutEnd) {
    // Inline descriptions and stages nested past what the parser takes: the rest is cut off.
    std::string deep, states;
    // Each level adds 1 s to the first text and 0.5 s to the second, so read in full they would
    // last 400 s and 200 s.
    for (int i = 0; i < 400; ++i) {
        deep += "GeometryEmitter(\"n\") { ParticleState() { LifeTime(1); } ";
        states += "ParticleState() { LifeTime(0.5); ";
    }
    deep += std::string(400, '}');
    states += std::string(400, '}');
    ParticleEmitterDesc* desc = nullptr;
    EXPECT_NE(Reported([&] { desc = Read(deep); }), "");
    ASSERT_NE(desc, nullptr);
    // The lower bound shows that the outer levels survived, the upper one that the nesting was cut
    // off before its end.
    EXPECT_GT(desc->mMaxParticleLife, 10.0f);
    EXPECT_LT(desc->mMaxParticleLife, 400.0f);
    // Overwriting the pointer loses nothing: the earlier description is still held by the fixture.
    EXPECT_NE(Reported([&] { desc = Read(states); }), "");
    ASSERT_NE(desc, nullptr);
    EXPECT_GT(desc->mMaxParticleLife, 10.0f);
    EXPECT_LT(desc->mMaxParticleLife, 200.0f);
    // Very many sibling stages: released and summed without a call per stage.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "ParticleState() { LifeTime(0.5); }";
    desc = Read(many);
    ASSERT_NE(desc, nullptr);
    // 20000 * 0.5 = 10000, and 0.5 adds up without rounding in a float. The release of the long
    // chain is exercised in TearDown, after this check.
    EXPECT_FLOAT_EQ(desc->mMaxParticleLife, 10000.0f);
}

} // namespace
