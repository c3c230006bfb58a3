#include "game/environment/sky/Fogger.h"
#include "game/environment/sky/SkyFixture_test.h"

namespace {

class FoggerTest : public SkyTest {
protected:
    void SetUp() override {
        SkyTest::SetUp();
        // The targets outlive missions; each test starts from the program's first ones.
        Fogger::mDestColorVal = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
        Fogger::mDestColor = KedoColor(255, 255, 255, 255);
        Fogger::mDestMinRange = Fogger::mDestMaxRange = 0.0f;
        Fogger::Init();
    }
    static float Near() { return skyInfo.fogNear; }
    static float Far() { return skyInfo.fogFar; }
};

} // namespace

TEST_F(FoggerTest, TheRangeAlreadyAimedAtStartsNothing) {
    Start();
    SetTerrainFogRange(100.0f, 300.0f);
    Fogger::FadeToRange(10.0f, 50.0f, 2.0f);
    for (int i = 0; i < 70; ++i) Fogger::Update(1.0f / 30.0f);
    ASSERT_LT(Fogger::mFadeTime, 0.0f);
    // Something else moves the fog (the water, say): asking for the same target again is ignored.
    SetTerrainFogRange(5.0f, 6.0f);
    Fogger::FadeToRange(10.0f, 50.0f, 2.0f);
    EXPECT_LT(Fogger::mFadeTime, 0.0f);
    Fogger::Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Near(), 5.0f);
    EXPECT_FLOAT_EQ(Far(), 6.0f);
}

TEST_F(FoggerTest, NoTimeAppliesTheTargetAtTheNextStep) {
    Start();
    SetTerrainFogRange(100.0f, 300.0f);
    Fogger::FadeToRange(10.0f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(Far(), 300.0f);
    Fogger::Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Near(), 10.0f);
    EXPECT_FLOAT_EQ(Far(), 50.0f);
}

TEST_F(FoggerTest, EachStepClosesItsShareOfTheRemainingDistance) {
    Start();
    SetTerrainFogRange(100.0f, 400.0f);
    Fogger::FadeToRange(10.0f, 100.0f, 2.0f);
    const float step = 1.0f / 30.0f;
    Fogger::Update(step);
    EXPECT_NEAR(Near(), 100.0f - 90.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(Far(), 400.0f - 300.0f / 60.0f, 1e-4f);
    float visibility;
    GetTerrainVisibilityRange(visibility);
    EXPECT_FLOAT_EQ(visibility, Far());
    // Linear in time: after half the steps the fog is halfway.
    for (int i = 1; i < 30; ++i) Fogger::Update(step);
    EXPECT_NEAR(Far(), 250.0f, 0.1f);
    for (int i = 30; i < 60; ++i) {
        Fogger::Update(step);
        GetTerrainVisibilityRange(visibility);
        ASSERT_FLOAT_EQ(visibility, Far());
    }
    // The last step takes all that remained.
    EXPECT_NEAR(Near(), 10.0f, 1e-3f);
    EXPECT_NEAR(Far(), 100.0f, 1e-3f);
    EXPECT_EQ(camera->GetFarPlane(), Far());
}

TEST_F(FoggerTest, BackToTheSkyFileRightAfterBuildOnlySetsTheVisibility) {
    Put("f.sky", "SkyInfo() { FogColor(10, 20, 30); FogRange(200.0, 300.0); VisibilityRange(900.0); }");
    Start();
    Load_Sky("f.sky");
    Build_Sky();
    Fogger::FadeToOriginalFog(1.0f);
    // The remembered colour was white: a fade towards the file's colour with the current range.
    EXPECT_EQ(Fogger::mDestColor.r, 10);
    EXPECT_FLOAT_EQ(Fogger::mDestMaxRange, 300.0f);
    EXPECT_FLOAT_EQ(Fogger::mFadeTime, 1.0f);
    Fogger::Update(0.5f);
    EXPECT_FLOAT_EQ(Near(), 200.0f);
    EXPECT_FLOAT_EQ(Far(), 300.0f);
    EXPECT_NEAR(skyInfo.fogColor.b, 30, 1); // byte, float, byte: truncation may lose one
    float visibility;
    GetTerrainVisibilityRange(visibility);
    EXPECT_FLOAT_EQ(visibility, 300.0f);
}

TEST_F(FoggerTest, BackToTheSkyFileFadesTheRangeFirstThenTheColour) {
    Put("f.sky", "SkyInfo() { FogColor(10, 20, 30); FogRange(200.0, 300.0); }");
    Start();
    Load_Sky("f.sky");
    Build_Sky();
    SetTerrainFogColor(KedoColor(100, 100, 100, 255));
    SetTerrainFogRange(50.0f, 60.0f);
    Fogger::FadeToOriginalFog(0.0f);
    Fogger::Update(0.1f);
    EXPECT_FLOAT_EQ(Far(), 300.0f);
    EXPECT_NEAR(skyInfo.fogColor.r, 100, 1); // the second step took the current colour as target
    Fogger::Update(0.1f);
    Fogger::FadeToOriginalFog(0.0f);
    Fogger::Update(0.1f);
    EXPECT_NEAR(skyInfo.fogColor.r, 10, 1);
    EXPECT_NEAR(skyInfo.fogColor.g, 20, 1);
    EXPECT_FLOAT_EQ(Far(), 300.0f);
}

TEST_F(FoggerTest, ColourFadesChannelByChannelAndKeepsAlpha) {
    Start();
    SetTerrainFogColor(KedoColor(0, 0, 0, 255));
    Fogger::mDestColorVal = KedoColorValue{1.0f, 0.5f, 0.0f, 0.0f};
    Fogger::mFadeTime = 0.0f;
    Fogger::Update(0.1f);
    EXPECT_EQ(skyInfo.fogColor.r, 255);
    EXPECT_EQ(skyInfo.fogColor.g, 127);
    EXPECT_EQ(skyInfo.fogColor.b, 0);
    EXPECT_EQ(skyInfo.fogColor.a, 255);
}
