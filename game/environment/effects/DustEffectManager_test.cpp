// Dust motes: the sky block as read and written, fading, how many motes a view draws and which
// patches of ground carry them.
#include "game/environment/effects/DustEffectManager.h"

#include "engine/config/Console.h"
#include "engine/config/ConsoleOutput.h"
#include "engine/config/FScope.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoMatrix.h"
#include "game/app/AppTestFixture_test.h"
#include "game/environment/sky/SkyWriter.h"
#include "host/dvd/UserFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The manager's state is static and outlives a test, so it is put back both before and after each
// one.
class DustTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Reset();
    }
    void TearDown() override {
        // Drops the material and the console commands while the fixture's own set-up still stands;
        // the base class is torn down last.
        DustEffectManager::Release();
        Reset();
        // The ground lookup belongs to the test that set it and must not answer for a later one.
        DustEffectManager::sGround = nullptr;
        AppTest::TearDown();
    }
    // Covers alpha, fade, count, colour and height limits. Velocities, sizes, rotation and
    // lifetime are not among them, so a test that changes those and matters to others puts them
    // back itself.
    static void Reset() {
        DustEffectManager::mAlpha = DustEffectManager::mOrigAlpha = 0.0f;
        DustEffectManager::mAlphaTime = DustEffectManager::mAlphaVel = 0.0f;
        DustEffectManager::mNumParticles = 50;
        DustEffectManager::mColor = KedoColor(120, 70, 10, 255);
        DustEffectManager::mColorRandomVal = 30.0f;
        DustEffectManager::mMinHeight = -1000.0f;
        DustEffectManager::mMaxHeight = 1000.0f;
    }
    // Receives the blocks of the parsed file and passes on just the dust block, as the game's sky
    // reader would meet it among others.
    static void Block(FScope* scope) {
        if (scope->GetNameCRC() == CalcLowerCRC("DustEffect", 0)) DustEffectManager::ProcessConfig(scope);
    }
    void Read(const std::string& text) {
        Put("dust.sky", text);
        StartWorlds();
        // A failed ASSERT leaves only this helper, so the calling test would still go on to its
        // own checks.
        ASSERT_TRUE(ProcessConfig("dust.sky", Block, true));
    }
};

} // namespace

TEST_F(DustTest, WithoutAlphaNothingMoves) {
    // The block has no Color, so the alpha stays 0 from Reset and Update returns before it touches
    // the motes.
    Read("DustEffect() { NumParticles(10); }");
    const KedoVector3 before = DustEffectManager::GetParticle(0).position;
    DustEffectManager::Update(0.5f);
    EXPECT_EQ(DustEffectManager::GetParticle(0).position.x, before.x);
    DustEffectManager::mAlpha = DustEffectManager::mOrigAlpha = 100.0f;
    // With the default velocities of 10 to 30 per second, half a second should carry the mote
    // about 5 to 15 along x.
    DustEffectManager::Update(0.5f);
    EXPECT_NE(DustEffectManager::GetParticle(0).position.x, before.x);
}

TEST_F(DustTest, TheBlockIsReadWithItsLimits) {
    // 150 motes must be cut to 100, and the fourth colour number must reach both alphas. MaxHeight
    // takes the lower limit first. Red can reach 250 + 100 = 350, which would become 94 if it
    // wrapped.
    Read("DustEffect() { NumParticles(150); Color(250, 10, 0, 96); ColorRandom(100); MaxHeight(-5, 40); }");
    EXPECT_EQ(DustEffectManager::mNumParticles, 100);
    EXPECT_FLOAT_EQ(DustEffectManager::mAlpha, 96.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mOrigAlpha, 96.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mMinHeight, -5.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mMaxHeight, 40.0f);
    // A channel plus its random part stops at 255 instead of wrapping round to a small value.
    for (int i = 0; i < 100; ++i) EXPECT_GE(DustEffectManager::GetParticle(i).colour.r, 250) << i;
}

TEST_F(DustTest, ColourValuesOutsideABytesRangeAreHeldToIt) {
    // One value above the range and one below it, one inside it, and an alpha of 999 that must end
    // at 255.
    Read("DustEffect() { Color(300, -20, 128, 999); }");
    EXPECT_EQ(DustEffectManager::mColor.r, 255);
    EXPECT_EQ(DustEffectManager::mColor.g, 0);
    EXPECT_EQ(DustEffectManager::mColor.b, 128);
    EXPECT_FLOAT_EQ(DustEffectManager::mOrigAlpha, 255.0f);
}

TEST_F(DustTest, HugeRandomColourAndRotationAreHeldNotOverflowed) {
    // A random part or rotation far beyond an int's range: every channel stays a byte at its
    // limit and the motes are still drawn (each value was converted undefined before).
    struct Case {
        const char* block;
        // The bounds red may take: a huge positive part can push 100 up to 255, a huge negative
        // one down to 0, and a part of 30 keeps it within 100 to 130.
        int least, most;
    } cases[] = {
        {"DustEffect() { Color(100, 100, 100, 90); ColorRandom(10000000000000.0); }", 100, 255},
        {"DustEffect() { Color(100, 100, 100, 90); ColorRandom(-10000000000000.0); }", 0, 100},
        {"DustEffect() { Color(100, 100, 100, 90); ColorRandom(30); Rotation(1000000000000.0, "
         "4000000000000.0); }",
         100, 130},
    };
    for (const Case& c : cases) {
        Read(c.block);
        // Colours are set when the block's motes spawn, so they are checked before Update can
        // replace any. None of the blocks names a count, so the 50 from Reset holds.
        for (int i = 0; i < DustEffectManager::mNumParticles; ++i) {
            const int red = DustEffectManager::GetParticle(i).colour.r;
            EXPECT_GE(red, c.least) << c.block << " mote " << i;
            EXPECT_LE(red, c.most) << c.block << " mote " << i;
        }
        // Advances angles with the huge rotation speed still in force.
        DustEffectManager::Update(0.5f);
    }
}

TEST_F(DustTest, ASavedBlockReadsBackWithItsHeightLimits) {
    // Saved files are kept in memory, where the test can fetch their text by name.
    host::dvd::UseMemoryUserFolder();
    StartWorlds();
    {
        SkyWriter none("none.sky");
        DustEffectManager::Save(none); // alpha 0: no block at all
        // The writer is closed before its text is fetched, so the check sees the finished file.
        ASSERT_TRUE(none.Close());
    }
    std::string text;
    ASSERT_TRUE(host::dvd::GetMemoryUserFile("none.sky", text));
    EXPECT_EQ(text, "");
    // Save looks at mOrigAlpha and not at mAlpha, so this alone is enough to get a block written.
    DustEffectManager::mOrigAlpha = 80.0f;
    DustEffectManager::mMinHeight = 3.0f;
    DustEffectManager::mMaxHeight = 70.0f;
    {
        SkyWriter saved("saved.sky");
        DustEffectManager::Save(saved);
        ASSERT_TRUE(saved.Close());
    }
    ASSERT_TRUE(host::dvd::GetMemoryUserFile("saved.sky", text));
    EXPECT_NE(text.find("\tHeightLimits(3.000000, 70.000000);\n"), std::string::npos);
    // Red, green and blue come from Reset; the fourth number is the strength of 80 set above,
    // without decimals.
    EXPECT_NE(text.find("\tColor(120, 70, 10, 80);\n"), std::string::npos);
    // Puts the limits back to -1000 and 1000, so that 3 and 70 can afterwards come only from the
    // file.
    Reset();
    Put("back.sky", text);
    Mount();
    KedoFile::AddPath(".", false);
    ASSERT_TRUE(ProcessConfig("back.sky", Block, true));
    EXPECT_FLOAT_EQ(DustEffectManager::mMinHeight, 3.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mMaxHeight, 70.0f);
}

TEST_F(DustTest, FadingOutAndBackIn) {
    DustEffectManager::mAlpha = DustEffectManager::mOrigAlpha = 128.0f;
    // A fade of 0 seconds acts at once, without an Update.
    DustEffectManager::FadeOut(0.0f);
    EXPECT_EQ(DustEffectManager::mAlpha, 0.0f);
    // From 0 to 128 in 2 seconds is 64 per second, so each half-second step adds 32.
    DustEffectManager::FadeIn(2.0f);
    // The target is met on the fourth step. The fifth shows that the alpha stays there once the
    // fade's time is used up.
    const float expected[] = {32.0f, 64.0f, 96.0f, 128.0f, 128.0f};
    for (float e : expected) {
        DustEffectManager::Update(0.5f);
        EXPECT_NEAR(DustEffectManager::mAlpha, e, 1e-3f);
    }
}

TEST_F(DustTest, HowManyMotesAViewDraws) {
    // The count is scaled by 0.5 + 0.5 * |front.y|: 50 motes at y = 0.6 give 50 * 0.8 = 40. Three
    // motes in a level view give 1.5, cut to 1, and 150 are first limited to 100.
    struct Case {
        int particles;
        KedoVector3 front;
        int drawn;
    } cases[] = {{50, {0, 0, 1}, 25},
                 {50, {0, -1, 0}, 50},
                 {50, {0, 0.6f, 0.8f}, 40},
                 {3, {0, 0, 1}, 1},
                 {150, {0, 1, 0}, 100}};
    for (const Case& c : cases) {
        DustEffectManager::mNumParticles = c.particles;
        EXPECT_EQ(DustEffectManager::DrawnCount(c.front), c.drawn) << c.particles << " " << c.front.y;
    }
    DustParticle p;
    // More than a second is left, so life has no effect and just the place in the drawn range
    // counts.
    p.life = 3.0f;
    EXPECT_FLOAT_EQ(DustEffectManager::MoteFade(p, 0, 1), 0.2f); // one drawn: the last of the four
    EXPECT_FLOAT_EQ(DustEffectManager::MoteFade(p, 0, 10), 1.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::MoteFade(p, 9, 10), 0.2f);
    // Mote 6 is the first of the last four: 0.2 * (10 - 6) = 0.8.
    EXPECT_FLOAT_EQ(DustEffectManager::MoteFade(p, 6, 10), 0.8f);
    p.life = 0.25f; // its last second
    EXPECT_FLOAT_EQ(DustEffectManager::MoteFade(p, 0, 10), 0.25f);
}

TEST_F(DustTest, ThePatchGridLiesAheadOfTheCamera) {
    struct Case {
        const char* what;
        KedoMatrix camera;
        float x0, z0;
    };
    // The vectors are right, up, front and position; this front points straight down, so there is
    // no horizontal direction to shift the grid along.
    KedoMatrix down(KedoVector4(1, 0, 0, 0), KedoVector4(0, 0, 1, 0), KedoVector4(0, -1, 0, 0),
                    KedoVector4(130, 50, -70, 1));
    // The default matrix looks along z, so only the position needs setting.
    KedoMatrix level;
    level.position = KedoVector4(130, 50, -70, 1);
    // Straight down, 130 and -70 are cut toward zero to 100 and -50. Level, z moves to -70 + 97.5
    // = 27.5, which is less than one patch and so gives 0.
    const Case cases[] = {{"straight down: round the camera", down, 100.0f, -50.0f},
                          {"level along z: 97.5 m ahead", level, 100.0f, 0.0f}};
    for (const Case& c : cases) {
        float x0 = 0, z0 = 0;
        DustEffectManager::PatchBase(c.camera, 1.0f, x0, z0);
        EXPECT_FLOAT_EQ(x0, c.x0) << c.what;
        EXPECT_FLOAT_EQ(z0, c.z0) << c.what;
    }
    DustEffectManager::mMaxHeight = 20.0f;
    DustEffectManager::sGround = [](float x, float, float& y) {
        // Ground on the negative side lies exactly at the upper limit and on the other side one
        // below it. The patch centres used below are 100 from the border, so their samples, 12.5
        // to each side, do not mix the two.
        y = x < 0.0f ? 20.0f : 19.0f;
        return true;
    };
    float y = 0;
    EXPECT_FALSE(DustEffectManager::PatchDrawn(-100.0f, 0.0f, 50.0f, y)); // mean exactly at the limit
    // The height is reported for a refused patch as well.
    EXPECT_FLOAT_EQ(y, 20.0f);
    EXPECT_TRUE(DustEffectManager::PatchDrawn(100.0f, 0.0f, 50.0f, y));
}

TEST_F(DustTest, TheSixteenConsoleCommands) {
    StartWorlds();
    DustEffectManager::Initialize();
    // Written out again because the manager's own list is private to its source file; a command
    // renamed or dropped there fails here.
    const char* names[] = {"minvelocity",   "maxvelocity",   "minstartheight",  "maxstartheight",
                           "maxheight",     "minheight",     "maxparticlesize", "minparticlesize",
                           "startrotation", "rotationspeed", "Color",           "colorrandomval",
                           "alpha",         "numparticles",  "Texture",         "particlelifetime"};
    for (const char* name : names)
        EXPECT_NE(VarSys::FindVarItem((std::string("sky.dusteffect.") + name).c_str()), nullptr) << name;
    DustEffectManager::Release();
    // Deleting the parent item must take the commands beneath it along; one of them stands for the
    // rest.
    EXPECT_EQ(VarSys::FindVarItem("sky.dusteffect.alpha"), nullptr);
}

namespace {

// Global because the console takes KeepReply as a plain function, which has nowhere else to put
// its text.
std::vector<std::string> gReplies;
void KeepReply(const char* text, unsigned int) {
    gReplies.push_back(text);
}

// One console argument: a number or, for the texture's name, a string.
struct Arg {
    float number;
    const char* text = nullptr;
};

// Runs "sky.dusteffect.<leaf> args..." as the console hands it over: the arguments in the
// variables of nesting level 0, then the handler with the command's CRC.
void RunCommand(const char* leaf, const std::vector<Arg>& args) {
    // Clears the previous command's arguments, which would otherwise be read as if given to this
    // one.
    VarSys::DeleteItem("console.stack0");
    // The count includes the command itself, hence one more than the arguments, and the arguments
    // are numbered from 1.
    VarSys::CreateInteger("console.stack0.argc", int(args.size()) + 1, 0, 0, 100);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string name = "console.stack0.arg" + std::to_string(i + 1);
        if (args[i].text)
            VarSys::CreateString(name.c_str(), args[i].text, 0);
        else
            VarSys::CreateFloat(name.c_str(), args[i].number, 0, -1e9f, 1e9f);
    }
    // Calls the handler directly with the hash it compares against, so the console's own parsing
    // plays no part.
    DustEffectManager::Process(CalcLowerCRC((std::string("sky.dusteffect.") + leaf).c_str(), 0));
}

} // namespace

TEST_F(DustTest, EachConsoleCommandSetsItsValueAndRepliesAsItShould) {
    StartWorlds();
    DustEffectManager::Initialize();
    using M = DustEffectManager;
    struct Case {
        const char* leaf;
        std::vector<Arg> args;
        std::function<bool()> took; // the value the command set
        const char* reply;          // the console's answer, or null for none
    };
    // The cases run in order on shared state. The alpha case without arguments needs the 128 set
    // just before it, and maxvelocity expects its last two components at their defaults.
    const Case cases[] = {
        {"minvelocity",
         {{1}, {2}, {3}},
         [] { return M::mMinVelocity[0] == 1 && M::mMinVelocity[1] == 2 && M::mMinVelocity[2] == 3; },
         "     minvelocity = 1.000000 2.000000 3.000000"},
        // Missing arguments keep their components.
        {"maxvelocity",
         {{40}},
         [] { return M::mMaxVelocity[0] == 40 && M::mMaxVelocity[1] == 0.3f && M::mMaxVelocity[2] == 30; },
         "     maxvelocity = 40.000000 0.300000 30.000000"},
        {"minstartheight",
         {{-4}},
         [] { return M::mMinStartHeight == -4; },
         "     minstartheight = -4.000000"},
        {"maxstartheight", {{6}}, [] { return M::mMaxStartHeight == 6; }, "     maxstartheight = 6.000000"},
        {"maxheight", {{300}}, [] { return M::mMaxHeight == 300; }, "     maxheight = 300.000000"},
        {"minheight", {{-20}}, [] { return M::mMinHeight == -20; }, "     minheight = -20.000000"},
        {"maxparticlesize", {{14}}, [] { return M::mMaxParticleSize == 14; }, "     maxsize = 14.000000"},
        {"minparticlesize", {{2}}, [] { return M::mMinParticleSize == 2; }, "     minsize = 2.000000"},
        {"startrotation", {{0.5f}}, [] { return M::mStartRot == 0.5f; }, nullptr},
        {"rotationspeed", {{7}}, [] { return M::mRotSpeed == 7; }, nullptr},
        {"Color",
         {{10}, {20}, {30}},
         [] { return M::mColor.r == 10 && M::mColor.g == 20 && M::mColor.b == 30 && M::mColor.a == 255; },
         nullptr},
        {"colorrandomval", {{5}}, [] { return M::mColorRandomVal == 5; }, nullptr},
        // The alpha is also the one fades return to.
        {"alpha",
         {{128}},
         [] { return M::mAlpha == 128 && M::mOrigAlpha == 128; },
         "     alpha = 128.000000"},
        {"alpha", {}, [] { return M::mAlpha == 128; }, "     alpha = 128.000000"},
        {"numparticles", {{30}}, [] { return M::mNumParticles == 30; }, "     numparticles = 30.000000"},
        // More motes than the buffer holds are cut to it.
        {"numparticles",
         {{500}},
         [] { return M::mNumParticles == M::kMaxParticles; },
         "     numparticles = 100.000000"},
        {"Texture", {{0, "motes"}}, [] { return std::string(M::mTextureName) == "motes"; }, nullptr},
        {"particlelifetime", {{9}}, [] { return M::mLifeTime == 9; }, nullptr},
    };
    ConsoleOutput::SetWriter(KeepReply);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // Emptied for each case so that replies cannot carry over from the one before.
        gReplies.clear();
        RunCommand(c.leaf, c.args);
        EXPECT_TRUE(c.took());
        if (c.reply) {
            // Compares the whole list, so an extra reply fails as well as a wrong one.
            EXPECT_EQ(gReplies, std::vector<std::string>{c.reply});
        } else {
            EXPECT_TRUE(gReplies.empty());
        }
    }
    // Takes KeepReply out again, so messages from later code no longer collect in gReplies.
    ConsoleOutput::SetWriter(nullptr);
    VarSys::DeleteItem("console.stack0");
    // Nothing is left set for the next test.
    M::mMinVelocity[0] = 10, M::mMinVelocity[1] = 0.1f, M::mMinVelocity[2] = 10;
    M::mMaxVelocity[0] = 30;
    // Just the values Reset does not cover are put back by hand; height limits, colour, alpha and
    // count are handled in TearDown.
    M::mMinStartHeight = -1, M::mMaxStartHeight = 1;
    M::mMinParticleSize = 6, M::mMaxParticleSize = 12;
    M::mStartRot = 1, M::mRotSpeed = 4, M::mLifeTime = 5;
    M::mTextureName[0] = '\0';
}
