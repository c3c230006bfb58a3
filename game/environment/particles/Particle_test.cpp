/*
 * Checks how particles are born and carried through their stages, and the conversion of colours
 * from hue, saturation and value. The fixture fills the shared random table with known values and
 * Born sets the seed before each birth, so draws can be counted and a particle repeated. The tests
 * set fields of the description or swap its stage chain, then compare the particle with values
 * worked out by hand. A new particle is born for each age tested, because an update starts from
 * the values at birth.
 */
#include "game/environment/particles/Particle.h"

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStartup.h"
#include "game/environment/ColorUtil.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A description made in code: the defaults, with one white stage of 1 s ending at size 1.
class EvalTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // A table whose entries can be told apart: entry i is (i + 0.5) / 512.
        for (int i = 0; i < Particle::kRandCount; ++i) Particle::sRandArray[i] = (float(i) + 0.5f) / 512.0f;
        // The seed and the render alpha are shared by all tests, so both start from a known value
        // whatever ran before.
        Particle::sRandSeed = 0;
        gParticleRenderAlpha = 1.0f;
        desc = new ParticleEmitterDesc("test");
        desc->mStates = Stage(1.0f);
        desc->mStates->mHasTargetColor = desc->mStates->mHasTargetSize = true;
        for (float& c : desc->mStates->mTargetColor) c = 255.0f;
        desc->mStates->mTargetSize = 1.0f;
    }
    void TearDown() override {
        desc->Release();
        gParticleRenderAlpha = 1.0f;
    }
    static ParticleState* Stage(float duration) {
        ParticleState* s = new ParticleState();
        s->mDuration = duration;
        // Set by hand because ScopeHandler, which derives it when reading a file, does not run
        // here. Left at its default of 1, a 2 s stage would blend twice too fast.
        s->mInvDuration = 1.0f / duration;
        return s;
    }
    // A stage ending at this colour and size.
    static ParticleState* Stage(float duration, const std::array<float, 4>& color, float size) {
        ParticleState* s = Stage(duration);
        s->mHasTargetColor = s->mHasTargetSize = true;
        std::copy(color.begin(), color.end(), s->mTargetColor);
        s->mTargetSize = size;
        return s;
    }
    // Draws start at seed, so two births from the same description with the same arguments match.
    Particle Born(const KedoQuaternion& q = {}, const KedoVector3& pos = {0, 0, 0}, int seed = 0) {
        Particle p;
        Particle::sRandSeed = seed;
        desc->SetupParticle(p, q, pos);
        return p;
    }

    ParticleEmitterDesc* desc = nullptr;
};

void ExpectNear(const KedoVector3& got, const KedoVector3& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(EvalTest, DefaultParticleMovesAlongTheEmitterYAxis) {
    // A quarter turn about z: the emitter's Y axis points along world -x.
    const float h = std::sqrt(0.5f);
    const KedoQuaternion q(0.0f, 0.0f, h, h);
    const KedoMatrix m(q, {0, 0, 0});
    const KedoVector3 pos{10, 20, 30};
    Particle p = Born(q, pos);
    ExpectNear(p.position, pos);
    ExpectNear(p.velocity, m.up);
    EXPECT_NEAR(std::fabs(m.up.x), 1.0f, 1e-5f);
    EXPECT_EQ(p.size, 1.0f);
    EXPECT_EQ(p.color[0], 255.0f);
    // Colour and size at birth already equal the stage targets from SetUp, so blending must leave
    // both unchanged.
    desc->UpdateParticle(p, 0.5f);
    ExpectNear(p.position, pos + KedoVector3(m.up) * 0.5f);
    EXPECT_EQ(p.color[3], 255.0f);
    EXPECT_EQ(p.size, 1.0f);
}

TEST_F(EvalTest, ZeroDirectionGoesStraightUpWithoutASpeedDraw) {
    desc->mDirection = {0, 0, 0};
    desc->mVelocity = 3.0f;
    desc->mVelocityRange = 5.0f;
    desc->mVelocityRandom = true;
    const KedoQuaternion tilted(0.3f, 0.1f, 0.2f, 0.927f);
    Particle p = Born(tilted, {1, 2, 3});
    // Neither the tilt nor the speed range may show: the result is world up at the plain speed of
    // 3.
    ExpectNear(p.velocity, {0, 3, 0});
    EXPECT_EQ(Particle::sRandSeed, 3); // the three direction draws only
}

TEST_F(EvalTest, RandomDrawsFollowTheRandomisedFields) {
    struct Case {
        const char* what;
        void (*set)(ParticleEmitterDesc&);
        int draws;
    } cases[] = {
        {"defaults: the direction", [](ParticleEmitterDesc&) {}, 3},
        {"ranged colour", [](ParticleEmitterDesc& d) { d.mColorRandom = true; }, 7},
        {"two offset axes in use",
         [](ParticleEmitterDesc& d) {
             d.mPositionRandom = true;
             // X is in use through its offset and Z through its range; Y has neither and draws
             // nothing, so the count is 3 + 2 = 5.
             d.mPosition = {1, 0, 0};
             d.mPositionRange = {0, 0, 2};
         },
         5},
        {"offset without its flag draws nothing",
         [](ParticleEmitterDesc& d) {
             d.mPosition = {1, 1, 1};
         },
         3},
        {"speed, size, start angle and spin",
         [](ParticleEmitterDesc& d) {
             // One draw for each of the four flags on top of the direction, 3 + 4 = 7, although no
             // range is set here.
             d.mVelocityRandom = d.mSizeRandom = d.mStartRotationRandom = d.mRotationRandom = true;
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleEmitterDesc* d = new ParticleEmitterDesc("draws");
        c.set(*d);
        Particle p;
        // The seed moves on by one a draw, so its distance from this start is the number of draws.
        Particle::sRandSeed = 100;
        d->SetupParticle(p, {}, {0, 0, 0});
        EXPECT_EQ(Particle::sRandSeed - 100, c.draws);
        d->Release();
    }
}

TEST_F(EvalTest, SameSeedGivesTheSameParticle) {
    desc->mPositionRandom = desc->mColorRandom = desc->mSizeRandom = desc->mVelocityRandom = true;
    desc->mStartRotationRandom = desc->mRotationRandom = true;
    desc->mPositionRange = {1, 2, 3};
    desc->mDirectionRange = {1, 1, 1};
    desc->mColorRange[1] = 50;
    desc->mSizeRange = desc->mVelocityRange = desc->mStartRotationRange = desc->mRotationRange = 1.0f;
    const Particle a = Born({}, {4, 5, 6}, 37);
    const Particle b = Born({}, {4, 5, 6}, 37);
    const Particle c = Born({}, {4, 5, 6}, 38);
    // Comparing raw bytes covers the whole particle at once; a seed one step further must already
    // change it.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0);
    // Indices wrap round the table.
    Particle::sRandSeed = Particle::kRandCount - 1;
    EXPECT_EQ(Particle::Rand(), Particle::sRandArray[Particle::kRandCount - 1]);
    EXPECT_EQ(Particle::Rand(), Particle::sRandArray[0]);
}

TEST_F(EvalTest, BirthAnglesAndSpinInTurns) {
    // A quarter turn is pi / 2, and two turns a second are 4 pi radians a second, so 0.25 s adds
    // pi.
    desc->mStartRotation = 0.25f;
    desc->mRotation = 2.0f;
    Particle p = Born();
    EXPECT_NEAR(p.angle, 3.141593f / 2.0f, 1e-6f);
    EXPECT_NEAR(p.spin, 4.0f * 3.141593f, 1e-5f);
    desc->UpdateParticle(p, 0.25f);
    EXPECT_NEAR(p.angle, 3.141593f / 2.0f + 3.141593f, 1e-5f);
}

TEST_F(EvalTest, VelocityStageReachesItsTargetAtTheEnd) {
    ParticleState* s = Stage(2.0f);
    s->mMotion = ParticleState::STATE_MOTION_VELOCITY;
    // The birth velocity is (0, 1, 0), so the change over 2 s is (4, 0, -2), with half of it done
    // after 1 s. Y already has its target value and stays put.
    s->mTargetVelocity = {4, 1, -2};
    // The description owns its stage chain, so the stage from SetUp is released before another
    // takes its place.
    desc->mStates->Release();
    desc->mStates = s;
    const struct {
        float t;
        KedoVector3 velocity;
    } cases[] = {{2.0f, {4, 1, -2}}, {1.0f, {2, 1, -1}}, {3.0f, {4, 1, -2}}};
    for (const auto& c : cases) {
        Particle p = Born();
        desc->UpdateParticle(p, c.t);
        ExpectNear(p.velocity, c.velocity);
    }
    // Position follows the same constant acceleration: v0 t + a t^2 / 2 with a = (2, 0, -1).
    Particle p = Born();
    desc->UpdateParticle(p, 1.0f);
    ExpectNear(p.position, {1.0f, 1.0f, -0.5f});
}

TEST_F(EvalTest, AccelerationAndScaleStages) {
    ParticleState* s = Stage(1.0f);
    s->mMotion = ParticleState::STATE_MOTION_ACCELERATION;
    s->mAcceleration = {0, -10, 0};
    desc->mStates->Release();
    desc->mStates = s;
    Particle p = Born();
    desc->UpdateParticle(p, 0.5f);
    // The speed is 1 - 10 * 0.5 = -4, and the distance is 0.5 - 10 * 0.25 / 2 = -0.75.
    ExpectNear(p.velocity, {0, -4, 0});
    ExpectNear(p.position, {0, 0.5f - 1.25f, 0});
    // The same stage is reused: once another motion is chosen, the acceleration still stored in it
    // must have no effect.
    s->mMotion = ParticleState::STATE_MOTION_SCALE;
    s->mVelocityScale = 3.0f; // three times the speed by the end of the stage
    p = Born();
    desc->UpdateParticle(p, 1.0f);
    ExpectNear(p.velocity, {0, 3, 0});
}

TEST_F(EvalTest, LateTimeCarriesIntoTheNextStage) {
    ParticleState* first = Stage(0.5f, {200, 0, 0, 100}, 3.0f);
    ParticleState* second = Stage(1.0f, {0, 0, 200, 0}, 7.0f);
    first->mNext = second;
    desc->mStates->Release();
    desc->mStates = first;
    Particle p = Born();
    desc->UpdateParticle(p, 0.75f);
    // The first stage ends at its targets; a quarter of the second blends a quarter of the way.
    EXPECT_NEAR(p.color[0], 150.0f, 1e-4f);
    EXPECT_NEAR(p.color[2], 50.0f, 1e-4f);
    EXPECT_NEAR(p.color[3], 75.0f, 1e-4f);
    // The first stage ends at size 3, and a quarter of the way from there to 7 is 4.
    EXPECT_NEAR(p.size, 4.0f, 1e-5f);
    // Neither stage changes the motion, so the particle crosses the join at speed 1.
    ExpectNear(p.position, {0, 0.75f, 0});
    // Past the end of every stage the particle keeps the last targets.
    p = Born();
    desc->UpdateParticle(p, 10.0f);
    // Exact comparison works because a finished stage assigns its targets instead of blending
    // towards them.
    EXPECT_EQ(p.color[2], 200.0f);
    EXPECT_EQ(p.size, 7.0f);
}

TEST_F(EvalTest, StageWithoutColourOrSizeKeepsWhatTheParticleBrought) {
    ParticleState* first = Stage(1.0f, {100, 100, 100, 100}, 5.0f);
    first->mNext = Stage(1.0f); // neither key
    desc->mStates->Release();
    desc->mStates = first;
    // These ages lie halfway through the second stage, exactly at its end and past it. If its
    // unset targets of zero were blended in, age 1.5 would give colour 50 and size 2.5.
    for (float age : {1.5f, 2.0f, 4.0f}) {
        Particle p = Born();
        desc->UpdateParticle(p, age);
        EXPECT_EQ(p.color[0], 100.0f);
        EXPECT_EQ(p.color[3], 100.0f);
        EXPECT_EQ(p.size, 5.0f);
    }
}

TEST_F(EvalTest, RenderAlphaFadesEveryChannel) {
    gParticleRenderAlpha = 0.5f;
    Particle p = Born();
    desc->UpdateParticle(p, 0.2f);
    for (float c : p.color) EXPECT_EQ(c, 127.5f);
}

TEST_F(EvalTest, HsvColoursAreConvertedAtBirth) {
    // Hue 85 of 255 is a third of the circle, 120 degrees, which is pure green.
    desc->mColorIsHSV = 1;
    const float hsv[4] = {85.7f, 255, 255, 300}; // fractions dropped, the alpha held at 255
    std::memcpy(desc->mColor, hsv, sizeof hsv);
    Particle p = Born();
    EXPECT_EQ(p.color[0], 0.0f);
    EXPECT_EQ(p.color[1], 255.0f);
    EXPECT_EQ(p.color[2], 0.0f);
    EXPECT_EQ(p.color[3], 255.0f);
}

// Hue covers the whole circle in 0 to 255, so both ends are red. With saturation 0 the hue does
// not matter and the value gives the grey; with value 0 the result is black. Hue 42 falls just
// short of yellow: 42 * 6 / 255 is about 0.988, and that share of 255 gives 252 for green.
TEST(ColorUtil, HueSaturationValueToRedGreenBlue) {
    const struct {
        KedoColor hsv, rgb;
    } cases[] = {
        {{0, 255, 255, 9}, {255, 0, 0, 9}},     {{85, 255, 255, 0}, {0, 255, 0, 0}},
        {{170, 255, 255, 1}, {0, 0, 255, 1}},   {{255, 255, 255, 2}, {255, 0, 0, 2}},
        {{42, 255, 255, 3}, {255, 252, 0, 3}},  {{0, 0, 255, 4}, {255, 255, 255, 4}},
        {{123, 0, 128, 5}, {128, 128, 128, 5}}, {{0, 255, 0, 6}, {0, 0, 0, 6}},
    };
    for (const auto& c : cases) {
        const KedoColor got = ColorUtil::HSV_to_RGB(c.hsv);
        SCOPED_TRACE(int(c.hsv.r));
        // Within one step: the sector arithmetic is in single precision and the fraction dropped.
        EXPECT_NEAR(got.r, c.rgb.r, 1);
        EXPECT_NEAR(got.g, c.rgb.g, 1);
        EXPECT_NEAR(got.b, c.rgb.b, 1);
        // Alpha takes no part in the conversion, so it has to come back exactly.
        EXPECT_EQ(got.a, c.rgb.a);
    }
}

} // namespace
