#include "engine/render/gc/gcRenderState.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoTxLightShape.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcDrawPasses.h"
#include "engine/render/gc/gcTextureStages.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

using RenderStateTest = ConsoleTest;

// A list ended by kind 0.
std::vector<KedoRenderState> List(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    std::vector<KedoRenderState> list;
    for (auto [k, v] : pairs) list.emplace_back(KedoRenderStatesTypes(k), int32_t(v));
    list.emplace_back();
    return list;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST_F(RenderStateTest, SetupAppliesTheTableDefaults) {
    struct Case {
        uint32_t kind;
        uint32_t value;
    };
    const Case defaults[] = {{1, 1},  {3, 1},  {7, 1},  {10, 2}, {11, 1},         {12, 4},         {16, 0},
                             {17, 0}, {20, 0}, {22, 0}, {23, 0}, {8, kNoDefault}, {21, kNoDefault}};
    for (const Case& c : defaults) {
        EXPECT_EQ(GetDefaultRenderState(c.kind), c.value) << "kind " << c.kind;
        EXPECT_EQ(GetRenderState(c.kind), c.value) << "kind " << c.kind;
    }
    EXPECT_EQ(GetNonDefaultStateCount(), 0);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.cullMode, gx::CULL_NONE);
    EXPECT_TRUE(s.zCompare);
    EXPECT_EQ(s.zFunc, gx::LEQUAL);
    EXPECT_TRUE(s.zUpdate);
    EXPECT_EQ(s.blendMode, gx::BM_NONE);
    EXPECT_EQ(s.fogType, gx::FOG_NONE);
    EXPECT_EQ(gGC_AlphaBlendEnableFlag, 0);
}

TEST_F(RenderStateTest, ApplyingAListAgainCostsCallsOnlyForRepeatedNonDefaults) {
    const auto defaultsOnly = List({{3, 1}, {12, 4}, {7, 1}});
    const auto mixed = List({{16, 1}, {3, 1}, {12, 4}, {1, 3}});

    uint32_t before = gcRenderStateCalls();
    SetRenderStates(defaultsOnly.data());
    SetRenderStates(defaultsOnly.data());
    EXPECT_EQ(gcRenderStateCalls(), before) << "states at their defaults cost nothing";

    before = gcRenderStateCalls();
    SetRenderStates(mixed.data());
    EXPECT_EQ(gcRenderStateCalls() - before, 2u) << "blending and culling change";
    EXPECT_EQ(GetNonDefaultStateCount(), 2);

    before = gcRenderStateCalls();
    SetRenderStates(mixed.data());
    EXPECT_EQ(gcRenderStateCalls() - before, 4u) << "each repeated non-default is reset and set again";
    EXPECT_EQ(gx::GetState().blendMode, gx::BM_BLEND);
    EXPECT_EQ(gx::GetState().cullMode, gx::CULL_BACK);

    // A list that drops one of them resets only that one.
    const auto blendOnly = List({{16, 1}});
    before = gcRenderStateCalls();
    SetRenderStates(blendOnly.data());
    EXPECT_EQ(gx::GetState().cullMode, gx::CULL_NONE);
    EXPECT_EQ(GetRenderState(1), 1u);
    EXPECT_EQ(gcRenderStateCalls() - before, 3u) << "cull restored; blending reset and set again";
}

TEST_F(RenderStateTest, AnEmptyListReturnsEveryStateToItsDefault) {
    const auto list = List({{16, 1}, {17, 1}, {3, 0}, {12, 8}, {8, 1}, {18, 1}});
    SetRenderStates(list.data());
    EXPECT_EQ(GetNonDefaultStateCount(), 6);
    EXPECT_FALSE(gx::GetState().zCompare);
    SetRenderStates(List({}).data());
    for (uint32_t k = 0; k < kRenderStateCount; ++k)
        EXPECT_EQ(GetRenderState(k), GetDefaultRenderState(k)) << "kind " << k;
    EXPECT_EQ(GetNonDefaultStateCount(), 0);
    const gx::State& s = gx::GetState();
    EXPECT_TRUE(s.zCompare);
    EXPECT_EQ(s.zFunc, gx::LEQUAL);
    EXPECT_EQ(s.blendMode, gx::BM_NONE);
    EXPECT_EQ(s.fogType, gx::FOG_NONE);
    // Kinds without a default come back as -1: alpha test and specular on.
    EXPECT_FALSE(s.zCompBeforeTex);
    EXPECT_EQ(gSpeculareEnableFlag, 1);
    SetRenderStates(nullptr); // taken as empty
    EXPECT_EQ(GetNonDefaultStateCount(), 0);
}

TEST_F(RenderStateTest, BlendFactorsTurnBlendingOnUntilBlendingIsSwitchedOff) {
    struct Case {
        uint32_t value;
        gx::BlendFactor factor;
    };
    const Case factors[] = {{0, gx::BL_ZERO},        {1, gx::BL_ZERO},      {2, gx::BL_ONE},
                            {3, gx::BL_SRCCLR},      {4, gx::BL_INVSRCCLR}, {5, gx::BL_SRCALPHA},
                            {6, gx::BL_INVSRCALPHA}, {7, gx::BL_DSTALPHA},  {8, gx::BL_INVDSTALPHA},
                            {9, gx::BL_DSTCLR},      {10, gx::BL_INVDSTCLR}};
    for (const Case& c : factors) {
        SetRenderState(kRenderStateSrcBlend, c.value);
        EXPECT_EQ(gx::GetState().blendMode, gx::BM_BLEND) << c.value;
        EXPECT_EQ(gx::GetState().blendSrc, c.factor) << c.value;
        SetRenderState(kRenderStateDstBlend, c.value);
        EXPECT_EQ(gx::GetState().blendDst, c.factor) << c.value;
    }
    EXPECT_EQ(GetRenderState(kRenderStateAlphaBlend), 0u);
    SetRenderState(kRenderStateAlphaBlend, 0);
    EXPECT_EQ(gx::GetState().blendMode, gx::BM_NONE);
    SetRenderState(kRenderStateAlphaBlend, 1);
    EXPECT_EQ(gx::GetState().blendMode, gx::BM_BLEND);
    EXPECT_EQ(gx::GetState().blendSrc, gx::BL_INVDSTCLR);
    EXPECT_EQ(gGC_AlphaBlendEnableFlag, 1);
}

TEST_F(RenderStateTest, DepthCompareWaitsForTheDepthTest) {
    SetRenderState(kRenderStateZEnable, 0);
    const uint32_t before = gcRenderStateCalls();
    SetRenderState(kRenderStateZFunc, 8);
    EXPECT_EQ(gcRenderStateCalls(), before);
    EXPECT_EQ(gx::GetState().zFunc, gx::LEQUAL);
    SetRenderState(kRenderStateZEnable, 1);
    EXPECT_EQ(gx::GetState().zFunc, gx::ALWAYS);
    const struct {
        uint32_t value;
        gx::CompareFunc func;
    } table[] = {{0, gx::NEVER},   {1, gx::NEVER},  {2, gx::LESS},   {3, gx::EQUAL}, {4, gx::LEQUAL},
                 {5, gx::GREATER}, {6, gx::NEQUAL}, {7, gx::GEQUAL}, {8, gx::ALWAYS}};
    for (const auto& c : table) {
        SetRenderState(kRenderStateZFunc, c.value);
        EXPECT_EQ(gx::GetState().zFunc, c.func) << c.value;
    }
    SetRenderState(kRenderStateZWrite, 0);
    EXPECT_FALSE(gx::GetState().zUpdate);
}

TEST_F(RenderStateTest, AlphaTestReachesTheHardwareOnlyWhenItsSwitchChanges) {
    SetRenderState(kRenderStateAlphaFunc, 5);
    SetRenderState(kRenderStateAlphaRef, 0x180);
    SetRenderState(kRenderStateAlphaTest, 1);
    const gx::State& s = gx::GetState();
    EXPECT_FALSE(s.zCompBeforeTex);
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    EXPECT_EQ(s.alphaRef0, 0x80);
    EXPECT_EQ(s.alphaComp1, gx::ALWAYS);
    const uint32_t before = gcRenderStateCalls();
    SetRenderState(kRenderStateAlphaTest, 7);
    EXPECT_EQ(gcRenderStateCalls(), before);
    SetRenderState(kRenderStateAlphaFunc, 99); // unknown: the function stays
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    SetRenderState(kRenderStateAlphaTest, 0);
    EXPECT_TRUE(s.zCompBeforeTex);
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    EXPECT_EQ(s.alphaRef0, 0) << "fully transparent pixels are still discarded";
}

TEST_F(RenderStateTest, FogFollowsItsSettingsAndColourBecomesTheClearColour) {
    SetRenderState(kRenderStateFogColor, 0x11223344);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.copyClearColor.r, 0x11);
    EXPECT_EQ(s.copyClearColor.a, 0x44);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);
    EXPECT_EQ(s.fogType, gx::FOG_NONE);

    const struct {
        uint32_t mode;
        gx::FogType type;
    } modes[] = {{0, gx::FOG_NONE},   {1, gx::FOG_EXP},     {2, gx::FOG_EXP2}, {3, gx::FOG_LIN},
                 {4, gx::FOG_REVEXP}, {5, gx::FOG_REVEXP2}, {6, gx::FOG_LIN},  {kNoDefault, gx::FOG_LIN}};
    SetRenderState(kRenderStateFog, 1);
    SetRenderState(kRenderStateFogStart, Bits(10.0f));
    SetRenderState(kRenderStateFogEnd, Bits(200.0f));
    for (const auto& m : modes) {
        SetRenderState(kRenderStateFogMode, m.mode);
        EXPECT_EQ(s.fogType, m.type) << m.mode;
    }
    EXPECT_FLOAT_EQ(s.fogStartZ, 10.0f);
    EXPECT_FLOAT_EQ(s.fogEndZ, 200.0f);
    EXPECT_EQ(s.fogColor.g, 0x22);

    gx::SetCopyClear(gx::Color{1, 2, 3, 4}, 5);
    ResetCopyClearColor();
    EXPECT_EQ(s.copyClearColor.b, 0x33);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);

    SetupGamecubeFog(2.0f, 500.0f);
    EXPECT_FLOAT_EQ(s.fogNearZ, 2.0f);
    EXPECT_FLOAT_EQ(s.fogFarZ, 500.0f);
    EXPECT_EQ(s.fogType, gx::FOG_LIN);
}

TEST_F(RenderStateTest, RestoringTheFogModeWithoutADefaultGivesLinearFog) {
    const auto exponential = List({{17, 1}, {21, 1}});
    SetRenderStates(exponential.data());
    EXPECT_EQ(gx::GetState().fogType, gx::FOG_EXP);
    const auto fogOnly = List({{17, 1}});
    SetRenderStates(fogOnly.data());
    EXPECT_EQ(GetRenderState(kRenderStateFogMode), kNoDefault);
    EXPECT_EQ(gx::GetState().fogType, gx::FOG_LIN);
}

TEST_F(RenderStateTest, NewDefaultsWaitForTheNextList) {
    const uint32_t before = gcRenderStateCalls();
    const auto defaults = List({{3, 0}, {20, 0x80808080u}});
    SetDefaultRenderState(defaults.data());
    EXPECT_EQ(gcRenderStateCalls(), before);
    EXPECT_TRUE(gx::GetState().zCompare);
    SetRenderStates(List({}).data());
    EXPECT_FALSE(gx::GetState().zCompare);
    EXPECT_EQ(gx::GetState().copyClearColor.r, 0x80);
    EXPECT_EQ(GetNonDefaultStateCount(), 0);
    // A list may still turn it on for one material.
    SetRenderStates(List({{3, 1}}).data());
    EXPECT_TRUE(gx::GetState().zCompare);
}

TEST_F(RenderStateTest, AmbientColourGoesThroughTheFilter) {
    SetRenderState(kRenderStateAmbient, 0x10203040);
    EXPECT_EQ(gx::GetState().ambColor[0].r, 0x10);
    EXPECT_EQ(gx::GetState().ambColor[0].a, 0x40);
    const uint32_t before = gcRenderStateCalls();
    SetRenderState(kRenderStateAmbient, 0x10203040);
    EXPECT_EQ(gcRenderStateCalls(), before);
    SetRenderState(kRenderStateAmbient, kNoDefault);
    EXPECT_EQ(gx::GetState().ambColor[0].g, 255);
}

TEST_F(RenderStateTest, FiltersDropRepeatedSettings) {
    uint32_t before = gcRenderStateCalls();
    _GXSetNumTevStages(3);
    _GXSetNumTevStages(3);
    _GXSetNumTexGens(2);
    _GXSetNumTexGens(2);
    _GXSetNumChans(1);
    _GXSetNumChans(1);
    EXPECT_EQ(gcRenderStateCalls() - before, 3u);
    EXPECT_EQ(gx::GetState().numTevStages, 3);

    before = gcRenderStateCalls();
    _GXSetChanCtrl(gx::COLOR0A0, true, 0, 1, 3, 2, 2);
    _GXSetChanCtrl(gx::COLOR0, true, 0, 1, 3, 2, 2); // both records already match
    _GXSetChanCtrl(gx::ALPHA0, true, 0, 1, 3, 2, 2);
    _GXSetChanCtrl(gx::ALPHA0, false, 0, 1, 0, 0, 2);   // differs: called
    _GXSetChanCtrl(gx::COLOR0A0, false, 0, 1, 0, 0, 2); // colour differs now
    EXPECT_EQ(gcRenderStateCalls() - before, 3u);

    before = gcRenderStateCalls();
    _GXSetChanMatColor(gx::COLOR0, KedoColor(1, 2, 3, 4));
    _GXSetChanMatColor(gx::COLOR0, KedoColor(1, 2, 3, 99)); // alpha is not a colour channel's
    _GXSetChanMatColor(gx::ALPHA0, KedoColor(9, 9, 9, 4));  // only alpha compared
    _GXSetChanMatColor(gx::ALPHA0, KedoColor(9, 9, 9, 5));
    EXPECT_EQ(gcRenderStateCalls() - before, 2u);

    before = gcRenderStateCalls();
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen2(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY, false, gx::PTIDENTITY);
    _GXSetTexCoordGen2(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY, true, gx::PTIDENTITY);
    EXPECT_EQ(gcRenderStateCalls() - before, 2u);
    EXPECT_TRUE(gx::GetState().texGens[0].normalize);
}

TEST(gcStageManagerTest, HandsOutUpToTheHardwareLimits) {
    gcStageManager sm;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sm.TakeTevStage(), i);
    EXPECT_EQ(sm.TakeTevStage(), -1);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(sm.TakeCoord(), i);
    EXPECT_EQ(sm.TakeCoord(), gcStageManager::kNoCoord);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(sm.TakeMap(), i);
    EXPECT_EQ(sm.TakeMap(), gcStageManager::kNoMap);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(sm.TakeTexMatrix(), i);
    EXPECT_EQ(sm.TakeTexMatrix(), gcStageManager::kIdentitySlot);
    sm.Reset();
    EXPECT_EQ(sm.coords[15].texMatrix, gcStageManager::kIdentitySlot);
    EXPECT_EQ(sm.hwStages, 0);
}

// ---- Texture stages ---------------------------------------------------------------------------

class TextureStageTest : public ConsoleTest {
protected:
    // Engine stage `stage` on the next TEV stage, with a texture map when textured.
    uint32_t Prepare(int stage, bool textured) {
        if (stage == 0) g_stageManager.Reset();
        const int tev = g_stageManager.TakeTevStage();
        g_stageManager.coords[stage].hwStage = uint32_t(tev);
        if (textured) g_stageManager.stageMap[tev] = g_stageManager.TakeMap();
        return uint32_t(tev);
    }
    const gx::TevStageSetting& Tev(uint32_t t) { return gx::GetState().tevStages[t]; }
};

TEST_F(TextureStageTest, ColourAndAlphaOperationsBecomeTevInputs) {
    using C = gx::TevColorArg;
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
        const uint32_t t = Prepare(1, true); // a later stage: "current" is the previous result
        KedoSurfaceStage list[] = {{1u, int32_t(c.op)}, {}};
        SetTextureStages(1, BoundSurface(), list);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Tev(t).colorIn[i], c.in[i]) << "op " << c.op << " input " << i;
        EXPECT_EQ(Tev(t).colorScale, c.scale) << "op " << c.op;
        EXPECT_EQ(Tev(t).colorOut, gx::TEVPREV);
        EXPECT_TRUE(Tev(t).colorClamp);
    }
    using A = gx::TevAlphaArg;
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
        uint32_t t = Prepare(0, c.textured);
        int stage = 0;
        if (!c.firstStage) {
            t = Prepare(1, c.textured);
            stage = 1;
        }
        KedoSurfaceStage list[] = {{1u, 2}, {2u, int32_t(c.arg)}, {4u, 2}, {5u, int32_t(c.arg)}, {}};
        SetTextureStages(stage, c.textured ? BoundSurface() : nullptr, list);
        EXPECT_EQ(Tev(t).colorIn[3], c.colour) << "arg " << c.arg << " first " << c.firstStage;
        EXPECT_EQ(Tev(t).alphaIn[3], c.alpha) << "arg " << c.arg << " first " << c.firstStage;
        EXPECT_EQ(Tev(t).kAlphaSel, gx::TEV_KASEL_1) << "the constant alpha is 1.0";
        EXPECT_EQ(Tev(t).texMap, c.textured ? g_stageManager.stageMap[t] : uint32_t(gx::TEXMAP_NULL));
    }
    // The specular argument switches the stage to the second colour channel.
    const uint32_t t = Prepare(0, false);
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
    EXPECT_EQ(g_stageManager.texGens, 0);
}

TEST_F(TextureStageTest, UnknownOperationsAreReportedAndLeaveTheInputs) {
    const uint32_t t = Prepare(0, true);
    KedoSurfaceStage first[] = {{1u, 4}, {4u, 4}, {}};
    SetTextureStages(0, BoundSurface(), first);
    Prepare(0, true);
    KedoSurfaceStage bad[] = {{1u, 9}, {4u, 12}, {}};
    testing::internal::CaptureStderr();
    SetTextureStages(0, BoundSurface(), bad);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Unknown Color op"), std::string::npos);
    EXPECT_NE(out.find("Unknown alpha op"), std::string::npos);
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
    EXPECT_EQ(g_stageManager.coords[0].texMatrix, gcStageManager::kIdentitySlot);

    const struct {
        uint32_t index;
        gx::TexGenSrc source;
    } table[] = {{0x20000, gx::TG_POS}, {0x10000, gx::TG_NRM}, {0x30000, gx::TG_TANGENT}, {0, gx::TG_TEX0}};
    for (const auto& c : table) {
        t = Prepare(1, true);
        KedoSurfaceStage transformed[] = {{24u, 1}, {11u, int32_t(c.index)}, {}};
        SetTextureStages(1, BoundSurface(), transformed);
        const uint32_t coord = g_stageManager.coords[1].spare;
        const uint32_t slot = g_stageManager.coords[1].texMatrix;
        ASSERT_LT(slot, 10u);
        EXPECT_EQ(gx::GetState().texGens[coord].source, c.source) << std::hex << c.index;
        EXPECT_EQ(gx::GetState().texGens[coord].mtx, 30u + 3u * slot);
        EXPECT_EQ(Tev(t).texCoord, gx::TexCoordID(coord));
    }
}

TEST_F(TextureStageTest, WrapAndFilterSettingsReachTheSurface) {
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
        KedoSurfaceStage list[] = {{13u, int32_t(w.address)}, {14u, 3}, {}};
        SetTextureStages(0, BoundSurface(), list);
        EXPECT_EQ(wrapS, w.mode) << w.address;
        EXPECT_EQ(wrapT, int(gx::CLAMP));
    }
    const struct {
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
    gcSurfaceSetWrap = nullptr;
    gcSurfaceSetFilter = nullptr;
}

TEST_F(TextureStageTest, ASeparateAlphaImageIsReadOnTheNextStage) {
    gcSurfaceTexObj = [](KedoSurface*, bool) {
        static gx::TexObj obj;
        return &obj;
    };
    SetRenderState(kRenderStateAlphaBlend, 1);
    const uint32_t t = Prepare(0, true);
    g_stageManager.TakeTevStage();
    g_stageManager.stageMap[t + 1] = g_stageManager.TakeMap();
    KedoSurfaceStage list[] = {{1u, 4}, {4u, 4}, {}};
    SetTextureStages(0, BoundSurface(), list);
    EXPECT_EQ(Tev(t).alphaIn[3], gx::CA_KONST) << "stage 0 makes alpha 1.0";
    EXPECT_EQ(Tev(t + 1).colorIn[3], gx::CC_CPREV);
    EXPECT_EQ(Tev(t + 1).texMap, g_stageManager.stageMap[t + 1]);
    EXPECT_EQ(Tev(t + 1).alphaIn[1], gx::CA_RASA);
    EXPECT_EQ(Tev(t + 1).alphaIn[2], gx::CA_TEXA);
    gcSurfaceTexObj = nullptr;
}

TEST_F(TextureStageTest, ColourPassUsesTheNextStageUntilAllAreTaken) {
    Prepare(0, true);
    g_stageManager.engineStages = 1;
    SetColorPass(KedoColorValue{1.0f, 0.5f, 0.0f, 0.25f}, true);
    EXPECT_EQ(g_stageManager.hwStages, 2);
    EXPECT_EQ(g_stageManager.engineStages, 3);
    EXPECT_EQ(g_stageManager.coords[2].hwStage, 1u);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.kColors[0].r, 255);
    EXPECT_EQ(s.kColors[0].g, 127);
    EXPECT_EQ(s.kColors[0].a, 63);
    EXPECT_EQ(Tev(1).colorIn[1], gx::CC_ONE);
    EXPECT_EQ(Tev(1).colorIn[3], gx::CC_KONST);
    EXPECT_EQ(Tev(1).alphaIn[1], gx::CA_KONST);
    SetColorPass(KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(Tev(2).colorIn[1], gx::CC_KONST);
    EXPECT_EQ(Tev(2).colorIn[2], gx::CC_CPREV);

    while (g_stageManager.TakeTevStage() >= 0) {
    }
    const int engine = g_stageManager.engineStages;
    const uint32_t before = gcRenderStateCalls();
    SetColorPass(KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(gcRenderStateCalls(), before);
    EXPECT_EQ(g_stageManager.engineStages, engine);
}

} // namespace

// ---- Texture lights -----------------------------------------------------------------------------

namespace {

class StageLight : public KedoTxLight {
public:
    explicit StageLight(KedoTxLightShape* shape, KedoColor c) : KedoTxLight(shape), colour(c) {}
    float GetDistance(const KedoSphere&, KedoCamera*) override { return 0.0f; }
    KedoVector3 GetScale() override { return {2.0f, 3.0f, 4.0f}; }
    KedoColor GetColor() override { return colour; }
    const KedoVector4& GetDimensions() const override { return dims; }
    KedoColor colour;
    KedoVector4 dims{1.0f, 1.0f, 1.0f, 1.7f};
};

class StageShape : public KedoTxLightShape {
public:
    StageShape() : KedoTxLightShape(78) {}
    KedoTxLight* Build(KedoUnknown&) override { return nullptr; }
    void Init(KedoVideo*) override {}
    KedoSurface* GetAttenuationMap() override { return nullptr; }
    KedoSurface* GetLightMap() override { return nullptr; }
};

StageShape& LightShape() {
    static StageShape shape; // shapes stay registered for the whole run
    return shape;
}

} // namespace

TEST_F(RenderStateTest, TextureLightsTakeThreeStagesEachForAtMostTwoLights) {
    gcCamera::CachedLocalToWorldMatrix = KedoMatrix{};
    StageLight* lights[3];
    const KedoColor colours[3] = {KedoColor(10, 20, 30, 40), KedoColor(50, 60, 70, 80),
                                  KedoColor(1, 1, 1, 1)};
    for (int i = 0; i < 3; ++i) {
        lights[i] = new (false) StageLight(&LightShape(), colours[i]);
        lights[i]->SetActive(true);
    }
    camera->SetTextureStages(0, nullptr, nullptr, false);
    ASSERT_EQ(g_stageManager.hwStages, 1);
    SetTextureLights(camera);
    EXPECT_EQ(g_stageManager.hwStages, 7) << "two lights of three stages";
    EXPECT_EQ(g_stageManager.engineStages, 7);
    EXPECT_EQ(g_stageManager.spare, 4) << "two texture matrices a light";

    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.kColors[2].r, 10);
    EXPECT_EQ(s.kColors[2].a, 40);
    EXPECT_EQ(s.kColors[3].g, 60);
    // The light map's stage: the projection s = 2x + 0.5, t = 3y + 0.5 for a light at the origin.
    const uint32_t slot = g_stageManager.coords[1].texMatrix;
    ASSERT_LT(slot, 10u);
    const float(*p)[4] = &s.posTexMtx[30 + 3 * slot];
    const float expectS[4] = {2.0f, 0.0f, 0.0f, 0.5f};
    const float expectT[4] = {0.0f, 3.0f, 0.0f, 0.5f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(p[0][c], expectS[c]) << c;
        EXPECT_FLOAT_EQ(p[1][c], expectT[c]) << c;
    }
    const float(*f)[4] = &s.posTexMtx[30 + 3 * g_stageManager.coords[2].texMatrix];
    EXPECT_FLOAT_EQ(f[0][2], 4.0f);
    EXPECT_FLOAT_EQ(f[0][3], 0.5f);
    EXPECT_EQ(s.texGens[g_stageManager.coords[1].spare].source, gx::TG_POS);
    EXPECT_EQ(s.tevStages[1].colorOut, gx::TEVREG0);
    EXPECT_EQ(s.tevStages[2].colorIn[0], gx::CC_C0);
    EXPECT_EQ(s.tevStages[2].colorIn[3], gx::CC_TEXA);
    const gx::TevStageSetting& mix = s.tevStages[3];
    EXPECT_EQ(mix.kColorSel, gx::TEV_KCSEL_K2);
    EXPECT_EQ(mix.colorIn[0], gx::CC_KONST);
    EXPECT_EQ(mix.colorIn[2], gx::CC_C0);
    EXPECT_EQ(mix.colorIn[3], gx::CC_CPREV);
    EXPECT_EQ(s.tevStages[6].kColorSel, gx::TEV_KCSEL_K3);

    // Too few free stages: nothing.
    camera->SetTextureStages(0, nullptr, nullptr, false);
    while (g_stageManager.hwStages < 14) g_stageManager.TakeTevStage();
    SetTextureLights(camera);
    EXPECT_EQ(g_stageManager.hwStages, 14);
    for (StageLight* l : lights) {
        l->SetActive(false);
        l->Release();
    }
}
