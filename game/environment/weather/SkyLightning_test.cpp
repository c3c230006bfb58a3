/*
 * Checks the lightning layer by driving its static emitters, directly or through sky text, and
 * comparing points, strips and recorded draws with values worked out by hand. Flat ground at
 * height 0 stands in for the world, which makes lengths and hit points exact. The tests start the
 * sky with StartWeather, then load a BoltInfo block or call the generator themselves. The layer's
 * state is static and outlives a test, so the fixture sets it up and clears it around each one.
 */
#include "game/environment/weather/SkyLightning.h"
#include "game/environment/weather/SkyWeatherFixture_test.h"

#include <cmath>

namespace {

// Ground at height 0 everywhere: the fraction of a downward segment above it.
float GroundHit(const KedoObject*, const KedoVector3& a, const KedoVector3& b) {
    // A start at or under the ground counts as hit at once, and a segment ending at or above it as
    // wholly clear. What is left has a.y above 0 and b.y below it, so the divisor is positive:
    // from 30 down to -10 gives 30 / 40 = 0.75.
    if (a.y <= 0.0f) return 0.0f;
    if (b.y >= 0.0f) return 1.0f;
    return a.y / (a.y - b.y);
}

} // namespace

// Holds the objects a test makes and puts the layer's static links, targets and clock back
// afterwards.
class LightningTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        // Delays and bolt shapes are random; a fixed seed makes a run repeatable.
        KedoSeed(1234);
        KedoTime::Resume();
        SkyLightning::SetLinks({GroundHit});
    }
    void TearDown() override {
        // The test gives up its references here, so the target count is zeroed next: the static
        // list must not go on counting objects of a finished test.
        for (KedoObject* o : objects) o->Release();
        SkyLightning::targetCount = 0;
        SkyLightning::PostRun();
        SkyLightning::SetLinks({});
        KedoTime::Resume();
        WeatherTest::TearDown();
    }
    // The object is kept in the list until TearDown releases it, so a test may hand the pointer to
    // the layer without releasing it itself.
    KedoObject* Object(float x, float y, float z) {
        KedoObject* o = new (false) KedoObject("node");
        o->SetPosition(KedoVector3(x, y, z));
        objects.push_back(o);
        return o;
    }
    // Steps the layer in turns of dt until the emitter fires; the time it took, or -1.
    float NextBolt(float dt, float limit) {
        for (float t = dt; t <= limit; t += dt) {
            SkyLightning::Simulate(dt);
            // A new flash starts with exactly the full duration and later steps only lower it, so
            // an exact comparison marks the step it fired in. Only emitter 0 is watched, hence
            // Count(1) in the callers.
            if (SkyLightning::emitterList[0].timeLeft == boltInfo.duration) return t;
        }
        return -1.0f;
    }
    std::vector<KedoObject*> objects;
};

TEST_F(LightningTest, CountsAreHeldToTheFourEmittersFromFileAndScript) {
    struct Case {
        int given, kept;
    } cases[] = {{9, 4}, {-1, 0}, {0, 0}, {3, 3}, {4, 4}, {2147483647, 4}};
    StartWeather();
    for (const Case& c : cases) {
        Sky(("BoltInfo() { Count(" + std::to_string(c.given) + "); }").c_str());
        EXPECT_EQ(boltInfo.count, c.kept) << "file " << c.given;
        SkyLightning::SetCount(c.given);
        EXPECT_EQ(boltInfo.count, c.kept) << "script " << c.given;
    }
}

TEST_F(LightningTest, BoltsComeDurationPlusTheDelayApartAndTheFirstAfterTheDelay) {
    StartWeather();
    // The delay is drawn at random, so several seeds are tried for each bound.
    for (unsigned int seed : {1u, 77u, 4000u}) {
        KedoSeed(seed);
        Sky("BoltInfo() { Enabled(1); Count(1); Duration(0.2); Delay(5.0, 10.0); }");
        const float dt = 0.05f;
        // A bolt is seen only at the end of a step, so both bounds get one step of slack. A bolt
        // that never came returns -1 and fails the lower bound.
        const float first = NextBolt(dt, 20.0f);
        EXPECT_GE(first, 5.0f - dt) << seed;
        EXPECT_LE(first, 10.0f + dt) << seed;
        for (int i = 0; i < 4; ++i) {
            const float gap = NextBolt(dt, 20.0f);
            // Between bolts the 0.2 s flash is added to the delay: 5.0 to 10.0 becomes 5.2 to
            // 10.2.
            EXPECT_GE(gap, 5.2f - dt) << seed;
            EXPECT_LE(gap, 10.2f + dt) << seed;
        }
    }
}

TEST_F(LightningTest, AMainBoltHasSixtyFourPointsAndDepthTwoStopsAtItsBranches) {
    StartWeather();
    BoltEmitter& e = SkyLightning::emitterList[0];
    for (int branches = 1; branches <= 4; ++branches) {
        // The counts are emptied before each call, so strip 0 must be the main bolt and the rest
        // its branches.
        e.pointCount = e.stripCount = 0;
        SkyLightning::GenerateBoltBranch(&e, KedoVector3(0, 0, 0), 64, 0, 1, branches, 2, 0.5f, 1.0f);
        // An assertion that ends the test, as the loop below indexes strips by this count.
        ASSERT_EQ(e.stripCount, 1 + branches);
        EXPECT_EQ(e.strips[0].first, 0);
        EXPECT_EQ(e.strips[0].last, 63);
        // Branches run downwards at half the width, from points of the main bolt.
        for (int s = 1; s < e.stripCount; ++s) {
            const BoltStrip& b = e.strips[s];
            EXPECT_FLOAT_EQ(b.width, 0.25f);
            // Both ends are inclusive, and the next check reads the point after the first, so two
            // points are the least a strip may have.
            EXPECT_GE(b.last - b.first + 1, 2);
            EXPECT_LT(e.points[b.first + 1].y, e.points[b.first].y);
        }
    }
    e.pointCount = e.stripCount = 0;
    // The depth argument counts levels: 1 leaves the main bolt alone, and 0 below yields no strip
    // at all.
    SkyLightning::GenerateBoltBranch(&e, KedoVector3(0, 0, 0), 64, 0, 1, 4, 1, 0.5f, 1.0f);
    EXPECT_EQ(e.stripCount, 1);
    e.pointCount = e.stripCount = 0;
    SkyLightning::GenerateBoltBranch(&e, KedoVector3(0, 0, 0), 64, 0, 1, 4, 0, 0.5f, 1.0f);
    EXPECT_EQ(e.stripCount, 0);
}

TEST_F(LightningTest, BranchesThatWouldOverrunTheStripsOrPointsAreDropped) {
    StartWeather();
    BoltEmitter& e = SkyLightning::emitterList[0];
    struct Case {
        int n, branches, depth;
    } cases[] = {{64, 4, 5}, {500, 4, 5}, {1000, 4, 3}, {1022, 1, 2}, {1023, 1, 2}};
    for (const Case& c : cases) {
        for (unsigned int seed = 1; seed < 40; ++seed) {
            KedoSeed(seed);
            e.pointCount = e.stripCount = 0;
            SkyLightning::GenerateBoltBranch(&e, KedoVector3(0, 0, 0), c.n, 0, 1, c.branches, c.depth, 1.0f,
                                             1.0f);
            ASSERT_LE(e.stripCount, 31);
            ASSERT_LE(e.pointCount, 1022);
            // The last index is inclusive, so it must stay below the point count; a dropped branch
            // may not leave a strip pointing past the points.
            for (int s = 0; s < e.stripCount; ++s) ASSERT_LT(e.strips[s].last, e.pointCount);
        }
    }
}

TEST_F(LightningTest, ABoltFromASourceFallsToTheGroundBelowIt) {
    StartWeather();
    // With a delay of 0 the first step fires the bolt.
    Sky("BoltInfo() { Enabled(1); Count(1); Distance(100.0); Delay(0.0, 0.0); }");
    SkyLightning::SetSource(Object(10.0f, 30.0f, -4.0f));
    SkyLightning::Simulate(0.05f);
    const BoltEmitter& e = SkyLightning::emitterList[0];
    ASSERT_GE(e.pointCount, 64);
    EXPECT_FLOAT_EQ(e.length, 30.0f);
    EXPECT_FLOAT_EQ(e.points[0].y, 30.0f); // the hit effect's end: at the source
    // The sky effect's end, point 63, is a step above the ground.
    EXPECT_NEAR(e.points[63].y, 30.0f - 63.0f * 30.0f / 64.0f, 1e-3f);
    for (int i = 1; i < 64; ++i) EXPECT_LT(e.points[i].y, e.points[i - 1].y);
}

TEST_F(LightningTest, OnlyTargetsWithinTheDistanceOfTheStrikeCentreAreStruck) {
    StartWeather();
    Sky("BoltInfo() { Distance(100.0); }");
    // The camera looks along +z from the origin: the strike centre is (0, 0, 100).
    SkyLightning::posit = KedoVector3(0, 0, 0);
    SkyLightning::front = KedoVector3(0, 0, 1);
    SkyLightning::right = KedoVector3(-1, 0, 0);
    BoltEmitter& e = SkyLightning::emitterList[0];
    // Both targets stand 5 above the ground, so striking one by mistake would show as a height
    // other than 0.
    SkyLightning::targetList[0] = Object(0.0f, 5.0f, 201.0f); // 101 from the centre
    SkyLightning::targetList[1] = Object(101.0f, 5.0f, 100.0f);
    SkyLightning::targetCount = 2;
    // Strike positions are random, so one good draw would prove little.
    for (int i = 0; i < 50; ++i) {
        SkyLightning::GenerateBoltPos(&e);
        EXPECT_FLOAT_EQ(e.origin.y, 0.0f); // the ground, not a rod
    }
    // Offset from the centre by 30 across and 80 along, about 85 on the ground, so it is within
    // 100 and the only one that can be struck.
    SkyLightning::targetList[2] = Object(30.0f, 12.0f, 180.0f);
    SkyLightning::targetCount = 3;
    for (int i = 0; i < 20; ++i) {
        SkyLightning::GenerateBoltPos(&e);
        EXPECT_FLOAT_EQ(e.origin.x, 30.0f);
        EXPECT_FLOAT_EQ(e.origin.y, 12.0f);
        EXPECT_FLOAT_EQ(e.length, 100.0f);
    }
}

TEST_F(LightningTest, ThePausedFlashKeepsItsAlphaAndTheRunningOneFades) {
    StartWeather();
    Sky("BoltInfo() { Enabled(1); Count(1); Duration(0.2); Delay(0.0, 0.0); }");
    SkyLightning::Simulate(0.05f);
    BoltEmitter& e = SkyLightning::emitterList[0];
    ASSERT_GT(e.timeLeft, 0.0f);
    SkyLightning::Submit(camera);
    EXPECT_EQ(weather->draws.size(), size_t(e.stripCount)); // one ribbon per strip
    // The main bolt's ribbon has two vertices for each of its 64 points, 128 in all.
    EXPECT_EQ(weather->draws[0].vertexCount, 2 * 64);
    EXPECT_LT(e.colour.a, 255);
    KedoTime::Pause();
    const uint8_t alpha = e.colour.a;
    // The alpha must survive several draws in a row while the clock is paused, not just the first.
    for (int i = 0; i < 5; ++i) {
        SkyLightning::Submit(camera);
        EXPECT_EQ(e.colour.a, alpha);
    }
    KedoTime::Resume();
    // Near the end of the flash the bound has fallen towards 55.
    e.timeLeft = 0.001f;
    for (int i = 0; i < 20; ++i) {
        SkyLightning::Submit(camera);
        EXPECT_LT(e.colour.a, 56);
    }
}

TEST_F(LightningTest, NoBoltWithoutCountEnablingOrMainCameraButTheResourcesStay) {
    StartWeather();
    // Each case takes away one condition for a bolt: the count, the enabling, and last the current
    // camera.
    struct Case {
        const char* sky;
        bool camera;
    } cases[] = {{"BoltInfo() { Enabled(1); Count(0); Delay(0.0, 0.0); }", true},
                 {"BoltInfo() { Enabled(0); Count(1); Delay(0.0, 0.0); }", true},
                 {"BoltInfo() { Enabled(1); Count(1); Delay(0.0, 0.0); }", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sky);
        Sky(c.sky);
        BoltEmitter& e = SkyLightning::emitterList[0];
        // The emitter is static, so points or a flash left from an earlier case would hide what
        // this one does.
        e.pointCount = e.stripCount = 0;
        e.timeLeft = 0.0f;
        gameVisWorld->SetCurrentCamera(c.camera ? camera : nullptr);
        for (int i = 0; i < 10; ++i) SkyLightning::Simulate(0.1f);
        EXPECT_EQ(e.pointCount, 0);
        weather->draws.clear();
        SkyLightning::Submit(camera);
        EXPECT_TRUE(weather->draws.empty());
        EXPECT_NE(SkyLightning::material, nullptr);
        // The camera goes back so that the next case and the teardown find one.
        gameVisWorld->SetCurrentCamera(camera);
    }
}

TEST_F(LightningTest, TheBlockRoundTripsAndLongNamesAreCut) {
    StartWeather();
    // Distance and Texture are given twice and the later one wins. The second name has 36 letters
    // and is cut to 31, which with the terminator fills 32 bytes.
    Sky("BoltInfo() { Enabled(1); Count(2); StartWidth(0.75); Delay(1.5, 2.5); Duration(0.25); "
        "Distance(80.0);"
        " Sound(\"thunder\"); Texture(\"bolt.tga\"); SkyEffect(\"a\"); HitEffect(\"b\");"
        " Distance(90.0); Texture(\"abcdefghijabcdefghijabcdefghijabcdef\"); }");
    EXPECT_STREQ(boltInfo.texture, "abcdefghijabcdefghijabcdefghija");
    Save_Sky("bolt");
    const std::string expected =
        "BoltInfo()\n{\n\tEnabled(1);\n\tCount(2);\n\tStartWidth(0.750000);\n\tDelay(1.500000, 2.500000);\n"
        "\tDuration(0.250000);\n\tDistance(90.000000);\n\tSound(\"thunder\");\n"
        "\tTexture(\"abcdefghijabcdefghijabcdefghija\");\n\tSkyEffect(\"a\");\n\tHitEffect(\"b\");\n}\n\n";
    // The block is searched for as one piece, so its order, tabs and six decimals must match while
    // other blocks may surround it.
    EXPECT_NE(Saved("bolt.sky").find(expected), std::string::npos);
}
