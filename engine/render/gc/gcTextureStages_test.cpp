/*
 * Feeds short stage lists to SetTextureStages and reads the resulting TEV inputs, texture orders
 * and coordinate generation back from the recorded graphics state. Prepare does the renderer's
 * share first: it reserves the TEV stage and map that SetTextureStages looks up in the global
 * stage manager. Stage 0 restarts that manager, so it has to be prepared before a later stage. The
 * surface hooks are global as well, and the tests that install one set it back to null when done.
 */
#include "engine/render/gc/gcTextureStages.h"

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

class TextureStageTest : public ConsoleTest {
protected:
    // Engine stage `stage` on the next TEV stage, with a texture map when textured.
    uint32_t Prepare(int stage, bool textured) {
        // Resetting for stage 0 alone lets stage 1 continue on the next TEV stage and map.
        if (stage == 0) g_stageManager.Reset();
        const int tev = g_stageManager.TakeTevStage();
        g_stageManager.coords[stage].hwStage = uint32_t(tev);
        // The map is filed under the TEV stage, while the entry above is filed under the engine
        // stage; SetTextureStages goes from one to the other.
        if (textured) g_stageManager.stageMap[tev] = g_stageManager.TakeMap();
        return uint32_t(tev);
    }
    // Refers to the live state, so a later SetTextureStages call changes what it shows.
    const gx::TevStageSetting& Tev(uint32_t t) { return gx::GetState().tevStages[t]; }
};

TEST_F(TextureStageTest, ColourAndAlphaOperationsBecomeTevInputs) {
    using C = gx::TevColorArg;
    // Expected inputs in the order a, b, c, d. The lists give no arguments, so the defaults apply:
    // argument 1 is the texture and argument 2 the lit colour.
    const struct {
        uint32_t op;
        C in[4];
        gx::TevScale scale;
    } colour[] = {
        {2, {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXC}, gx::CS_SCALE_1},
        {3, {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_RASC}, gx::CS_SCALE_1},
        {4, {gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO}, gx::CS_SCALE_1},
        {5, {gx::CC_ZERO, gx::CC_TEXC, gx::CC_RASC, gx::CC_ZERO}, gx::CS_SCALE_2},
        {7, {gx::CC_TEXC, gx::CC_ZERO, gx::CC_ZERO, gx::CC_RASC}, gx::CS_SCALE_1},
        {12, {gx::CC_RASC, gx::CC_TEXC, gx::CC_RASA, gx::CC_ZERO}, gx::CS_SCALE_1},
        {13, {gx::CC_RASC, gx::CC_TEXC, gx::CC_TEXA, gx::CC_ZERO}, gx::CS_SCALE_1},
        {16, {gx::CC_RASC, gx::CC_TEXC, gx::CC_APREV, gx::CC_ZERO}, gx::CS_SCALE_1},
    };
    for (const auto& c : colour) {
        Prepare(0, true);
        // Stage 0 is reserved but not programmed. Being second matters for operation 16, which
        // would read the lit alpha instead of the previous alpha on TEV stage 0.
        const uint32_t t = Prepare(1, true); // a later stage: "current" is the previous result
        // The empty last element has kind 0 and ends the list.
        KedoSurfaceStage list[] = {{1u, int32_t(c.op)}, {}};
        SetTextureStages(1, BoundSurface(), list);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Tev(t).colorIn[i], c.in[i]) << "op " << c.op << " input " << i;
        EXPECT_EQ(Tev(t).colorScale, c.scale) << "op " << c.op;
        EXPECT_EQ(Tev(t).colorOut, gx::TEVPREV);
        EXPECT_TRUE(Tev(t).colorClamp);
    }
    using A = gx::TevAlphaArg;
    // For alpha the default arguments are the other way round: argument 1 is the lit alpha and
    // argument 2 the texture alpha.
    const struct {
        uint32_t op;
        A in[4];
        gx::TevScale scale;
    } alpha[] = {
        {2, {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_RASA}, gx::CS_SCALE_1},
        {3, {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA}, gx::CS_SCALE_1},
        {4, {gx::CA_ZERO, gx::CA_RASA, gx::CA_TEXA, gx::CA_ZERO}, gx::CS_SCALE_1},
        {5, {gx::CA_ZERO, gx::CA_RASA, gx::CA_TEXA, gx::CA_ZERO}, gx::CS_SCALE_2},
        {7, {gx::CA_RASA, gx::CA_ZERO, gx::CA_ZERO, gx::CA_TEXA}, gx::CS_SCALE_1},
    };
    for (const auto& a : alpha) {
        const uint32_t t = Prepare(0, true);
        KedoSurfaceStage list[] = {{4u, int32_t(a.op)}, {}};
        SetTextureStages(0, BoundSurface(), list);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Tev(t).alphaIn[i], a.in[i]) << "op " << a.op << " input " << i;
        EXPECT_EQ(Tev(t).alphaScale, a.scale) << "op " << a.op;
        EXPECT_EQ(Tev(t).kAlphaSel, gx::TEV_KASEL_1);
    }
}

TEST_F(TextureStageTest, ArgumentsMapOntoTheirSources) {
    const struct {
        uint32_t arg;
        bool firstStage;
        bool textured;
        gx::TevColorArg colour;
        gx::TevAlphaArg alpha;
    } table[] = {
        {0, false, true, gx::CC_RASC, gx::CA_RASA},      {1, true, true, gx::CC_RASC, gx::CA_RASA},
        {1, false, true, gx::CC_CPREV, gx::CA_APREV},    {2, false, true, gx::CC_TEXC, gx::CA_TEXA},
        {2, false, false, gx::CC_ONE, gx::CA_KONST},     {3, false, true, gx::CC_KONST, gx::CA_KONST},
        {0x10, false, true, gx::CC_KONST, gx::CA_KONST}, {0x20, true, true, gx::CC_KONST, gx::CA_KONST},
    };
    for (const auto& c : table) {
        // Runs even for a row that tests the second stage, because this call resets the manager.
        uint32_t t = Prepare(0, c.textured);
        int stage = 0;
        if (!c.firstStage) {
            t = Prepare(1, c.textured);
            stage = 1;
        }
        // Operation 2 routes argument 1 alone into input d, so index 3 shows directly what the
        // argument became, for colour and alpha alike.
        KedoSurfaceStage list[] = {{1u, 2}, {2u, int32_t(c.arg)}, {4u, 2}, {5u, int32_t(c.arg)}, {}};
        SetTextureStages(stage, c.textured ? BoundSurface() : nullptr, list);
        EXPECT_EQ(Tev(t).colorIn[3], c.colour) << "arg " << c.arg << " first " << c.firstStage;
        EXPECT_EQ(Tev(t).alphaIn[3], c.alpha) << "arg " << c.arg << " first " << c.firstStage;
        EXPECT_EQ(Tev(t).kAlphaSel, gx::TEV_KASEL_1) << "the constant alpha is 1.0";
        EXPECT_EQ(Tev(t).texMap, c.textured ? g_stageManager.stageMap[t] : uint32_t(gx::TEXMAP_NULL));
    }
    // The specular argument switches the stage to the second colour channel.
    const uint32_t t = Prepare(0, false);
    // The specular argument stands second here, so the flag has to be collected from both
    // arguments. The channel belongs to the whole stage, not to a single input.
    KedoSurfaceStage specular[] = {{1u, 7}, {2u, 1}, {3u, 4}, {}};
    SetTextureStages(0, nullptr, specular);
    EXPECT_EQ(Tev(t).channel, gx::COLOR1A1);
}

TEST_F(TextureStageTest, WithoutAListTheStagePassesTheLitColour) {
    const uint32_t t = Prepare(0, false);
    SetTextureStages(0, nullptr, nullptr);
    EXPECT_EQ(Tev(t).texCoord, gx::TEXCOORD_NULL);
    EXPECT_EQ(Tev(t).channel, gx::COLOR0A0);
    EXPECT_EQ(Tev(t).colorIn[3], gx::CC_RASC);
    // The manager was just reset, so a count of 0 proves that the path without a list took no
    // coordinate.
    EXPECT_EQ(g_stageManager.texGens, 0);
}

TEST_F(TextureStageTest, UnknownOperationsAreReportedAndLeaveTheInputs) {
    const uint32_t t = Prepare(0, true);
    // Known operations come first and leave recognisable inputs in the TEV stage.
    KedoSurfaceStage first[] = {{1u, 4}, {4u, 4}, {}};
    SetTextureStages(0, BoundSurface(), first);
    // Prepares stage 0 again, which yields the same TEV stage, so t stays valid for the checks
    // below.
    Prepare(0, true);
    // 12 is valid as a colour operation but not as an alpha operation, so both reports are
    // expected.
    KedoSurfaceStage bad[] = {{1u, 9}, {4u, 12}, {}};
    testing::internal::CaptureStderr();
    SetTextureStages(0, BoundSurface(), bad);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Unknown Color op"), std::string::npos);
    EXPECT_NE(out.find("Unknown alpha op"), std::string::npos);
    // Still the product from the first list, with the texture and the lit alpha in input b.
    EXPECT_EQ(Tev(t).colorIn[1], gx::CC_TEXC);
    EXPECT_EQ(Tev(t).alphaIn[1], gx::CA_RASA);
}

TEST_F(TextureStageTest, CoordinatesAreGeneratedFromTheirSources) {
    // Plain: coordinate n from vertex set n through the identity.
    uint32_t t = Prepare(0, true);
    KedoSurfaceStage plain[] = {{1u, 2}, {}};
    SetTextureStages(0, BoundSurface(), plain);
    EXPECT_EQ(Tev(t).texCoord, gx::TEXCOORD0);
    EXPECT_EQ(gx::GetState().texGens[0].source, gx::TG_TEX0);
    EXPECT_EQ(gx::GetState().texGens[0].mtx, uint32_t(gx::IDENTITY));
    // No transform was asked for, so no matrix was taken and the entry keeps its value from the
    // reset.
    EXPECT_EQ(g_stageManager.coords[0].texMatrix, gcStageManager::kIdentitySlot);

    const struct {
        uint32_t index;
        gx::TexGenSrc source;
    } table[] = {{0x20000, gx::TG_POS}, {0x10000, gx::TG_NRM}, {0x30000, gx::TG_TANGENT}, {0, gx::TG_TEX0}};
    for (const auto& c : table) {
        // Not preceded by Prepare(0), so the manager keeps counting: the four rounds use
        // coordinates 1 to 4 and matrix slots 0 to 3. The last row has source 0 and refers to
        // engine stage 0, so coordinate 4 reads vertex set 0, not set 4.
        t = Prepare(1, true);
        KedoSurfaceStage transformed[] = {{24u, 1}, {11u, int32_t(c.index)}, {}};
        SetTextureStages(1, BoundSurface(), transformed);
        const uint32_t coord = g_stageManager.coords[1].spare;
        const uint32_t slot = g_stageManager.coords[1].texMatrix;
        // The id formula holds for a real slot, for example 30 + 3 * 2 = 36 for slot 2, so the
        // identity slot has to be ruled out first.
        ASSERT_LT(slot, 10u);
        EXPECT_EQ(gx::GetState().texGens[coord].source, c.source) << std::hex << c.index;
        EXPECT_EQ(gx::GetState().texGens[coord].mtx, 30u + 3u * slot);
        EXPECT_EQ(Tev(t).texCoord, gx::TexCoordID(coord));
    }
}

TEST_F(TextureStageTest, WrapAndFilterSettingsReachTheSurface) {
    // Static because the hooks are plain function pointers: a lambda converted to one cannot
    // capture locals.
    static int wrapS, wrapT;
    static uint32_t minF, magF;
    gcSurfaceSetWrap = [](KedoSurface*, int s, int t) { wrapS = s, wrapT = t; };
    gcSurfaceSetFilter = [](KedoSurface*, uint32_t mn, uint32_t mg) { minF = mn, magF = mg; };
    const struct {
        uint32_t address;
        int mode;
    } wraps[] = {{0, gx::REPEAT}, {1, gx::REPEAT}, {2, gx::MIRROR}, {3, gx::CLAMP}, {4, gx::CLAMP}};
    for (const auto& w : wraps) {
        Prepare(0, true);
        // V stays at clamp while U varies, so swapped axes would show.
        KedoSurfaceStage list[] = {{13u, int32_t(w.address)}, {14u, 3}, {}};
        SetTextureStages(0, BoundSurface(), list);
        EXPECT_EQ(wrapS, w.mode) << w.address;
        EXPECT_EQ(wrapT, int(gx::CLAMP));
    }
    const struct {
        // Rows run min, mip, mag. For {3, 1, 3} the min value is above 1 and so linear, mip 1
        // picks the nearest level, and the result is LIN_MIP_NEAR. A mag of 5 shows that anything
        // above 1 is linear.
        uint32_t min, mip, mag;
        gx::TexFilter minFilter, magFilter;
    } filters[] = {
        {0, 0, 0, gx::NEAR, gx::NEAR},           {1, 1, 1, gx::NEAR_MIP_NEAR, gx::NEAR},
        {0, 2, 2, gx::NEAR_MIP_LIN, gx::LINEAR}, {2, 0, 5, gx::LINEAR, gx::LINEAR},
        {3, 1, 3, gx::LIN_MIP_NEAR, gx::LINEAR}, {2, 2, 2, gx::LIN_MIP_LIN, gx::LINEAR},
    };
    for (const auto& f : filters) {
        Prepare(0, true);
        KedoSurfaceStage list[] = {{17u, int32_t(f.min)}, {18u, int32_t(f.mip)}, {16u, int32_t(f.mag)}, {}};
        SetTextureStages(0, BoundSurface(), list);
        EXPECT_EQ(minF, uint32_t(f.minFilter)) << f.min << "/" << f.mip;
        EXPECT_EQ(magF, uint32_t(f.magFilter)) << f.mag;
    }
    // Both hooks return to null so that later tests run without them.
    gcSurfaceSetWrap = nullptr;
    gcSurfaceSetFilter = nullptr;
}

TEST_F(TextureStageTest, ASeparateAlphaImageIsReadOnTheNextStage) {
    // Any non-null result counts as a separate alpha image, so one empty object is enough.
    gcSurfaceTexObj = [](KedoSurface*, bool) {
        static gx::TexObj obj;
        return &obj;
    };
    // The alpha image is split off while alpha blending is on, so the state has to be set before
    // the list is programmed.
    SetRenderState(kRenderStateAlphaBlend, 1);
    const uint32_t t = Prepare(0, true);
    // SetTextureStages does not reserve the second TEV stage, so the test takes it and its map by
    // hand, as a renderer has to.
    g_stageManager.TakeTevStage();
    g_stageManager.stageMap[t + 1] = g_stageManager.TakeMap();
    KedoSurfaceStage list[] = {{1u, 4}, {4u, 4}, {}};
    SetTextureStages(0, BoundSurface(), list);
    EXPECT_EQ(Tev(t).alphaIn[3], gx::CA_KONST) << "stage 0 makes alpha 1.0";
    EXPECT_EQ(Tev(t + 1).colorIn[3], gx::CC_CPREV);
    EXPECT_EQ(Tev(t + 1).texMap, g_stageManager.stageMap[t + 1]);
    // The alpha product has moved to the second TEV stage, where the texture alpha comes from the
    // second map; the colour product stays on the first.
    EXPECT_EQ(Tev(t + 1).alphaIn[1], gx::CA_RASA);
    EXPECT_EQ(Tev(t + 1).alphaIn[2], gx::CA_TEXA);
    gcSurfaceTexObj = nullptr;
}

} // namespace
