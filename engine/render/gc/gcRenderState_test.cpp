/*
 * Checks the render-state module by setting numbered states or whole lists and then reading the
 * emulated GX state, the module's own records and its count of hardware calls. Call counts are
 * compared as differences between two readings, which shows when a setting is sent, delayed or
 * dropped as a repeat. State lists are built by a helper that adds the closing entry. The last
 * test works on a stage manager of its own and touches no GX state.
 */
#include "engine/render/gc/gcRenderState.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "host/gx/GXState.h"

namespace gx = host::gx;

namespace {

using RenderStateTest = ConsoleTest;

// A list ended by kind 0.
std::vector<KedoRenderState> List(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    std::vector<KedoRenderState> list;
    // Values pass through a signed field, and SetRenderStates casts them back to unsigned, so
    // words such as 0x80808080 arrive unchanged.
    for (auto [k, v] : pairs) list.emplace_back(KedoRenderStatesTypes(k), int32_t(v));
    // The default entry supplies the closing kind 0; without it the loops over the list would run
    // past the vector.
    list.emplace_back();
    return list;
}

// The reverse of the module's bit copy: fog distances are passed as the float's raw bits.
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
    // The last two rows, alpha test and fog mode, have no entry in the defaults table, so both
    // their default and their current value read kNoDefault.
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
    // Both blend factors were applied during setup and each switches blending on, so this holds
    // because the alpha-blend default is applied after them.
    EXPECT_EQ(s.blendMode, gx::BM_NONE);
    EXPECT_EQ(s.fogType, gx::FOG_NONE);
    EXPECT_EQ(gGC_AlphaBlendEnableFlag, 0);
}

TEST_F(RenderStateTest, ApplyingAListAgainCostsCallsOnlyForRepeatedNonDefaults) {
    // These three values equal the defaults, so neither the reset loop nor the setting loop has
    // anything to send.
    const auto defaultsOnly = List({{3, 1}, {12, 4}, {7, 1}});
    const auto mixed = List({{16, 1}, {3, 1}, {12, 4}, {1, 3}});

    uint32_t before = gcRenderStateCalls();
    SetRenderStates(defaultsOnly.data());
    SetRenderStates(defaultsOnly.data());
    EXPECT_EQ(gcRenderStateCalls(), before) << "states at their defaults cost nothing";

    before = gcRenderStateCalls();
    SetRenderStates(mixed.data());
    // Kinds 3 and 12 already hold these values; only 16 going to 1 and 1 going to 3 cost a call
    // each.
    EXPECT_EQ(gcRenderStateCalls() - before, 2u) << "blending and culling change";
    EXPECT_EQ(GetNonDefaultStateCount(), 2);

    before = gcRenderStateCalls();
    SetRenderStates(mixed.data());
    // Kinds 16 and 1 are both listed with unchanged values, so each gets one call back to its
    // default and one call to its value: two times two.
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
    // Six kinds away from their defaults, two of which, 8 and 18, have no default. Depth function
    // 8 is just cached, because kind 3 has switched the depth test off before it.
    const auto list = List({{16, 1}, {17, 1}, {3, 0}, {12, 8}, {8, 1}, {18, 1}});
    SetRenderStates(list.data());
    EXPECT_EQ(GetNonDefaultStateCount(), 6);
    EXPECT_FALSE(gx::GetState().zCompare);
    // The temporary vector lives until the end of the full statement, so its data stays valid
    // during the call.
    SetRenderStates(List({}).data());
    for (uint32_t k = 0; k < kRenderStateCount; ++k)
        EXPECT_EQ(GetRenderState(k), GetDefaultRenderState(k)) << "kind " << k;
    EXPECT_EQ(GetNonDefaultStateCount(), 0);
    const gx::State& s = gx::GetState();
    EXPECT_TRUE(s.zCompare);
    // The reset runs from the end of the record, so the function returns to 4 while the depth test
    // is still off; restoring kind 3 afterwards sends both together.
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
    // The factors have switched blending on in hardware, yet the recorded switch still reads 0.
    EXPECT_EQ(GetRenderState(kRenderStateAlphaBlend), 0u);
    // A direct SetRenderState does not compare with the record, so passing the 0 it already holds
    // still turns blending off.
    SetRenderState(kRenderStateAlphaBlend, 0);
    EXPECT_EQ(gx::GetState().blendMode, gx::BM_NONE);
    SetRenderState(kRenderStateAlphaBlend, 1);
    EXPECT_EQ(gx::GetState().blendMode, gx::BM_BLEND);
    // The factor from the last round, value 10, outlives the switch-off, because the fixed factors
    // sent then do not replace the cached ones.
    EXPECT_EQ(gx::GetState().blendSrc, gx::BL_INVDSTCLR);
    EXPECT_EQ(gGC_AlphaBlendEnableFlag, 1);
}

TEST_F(RenderStateTest, DepthCompareWaitsForTheDepthTest) {
    SetRenderState(kRenderStateZEnable, 0);
    const uint32_t before = gcRenderStateCalls();
    SetRenderState(kRenderStateZFunc, 8);
    // With the depth test off, function 8 stays in the cache, and the hardware keeps LEQUAL until
    // the test is switched on again.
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
    // The function and the reference come first, while the test is off, so they are cached and go
    // out together when it is switched on. Reference 0x180 is cut to its low byte, 0x80.
    SetRenderState(kRenderStateAlphaFunc, 5);
    SetRenderState(kRenderStateAlphaRef, 0x180);
    SetRenderState(kRenderStateAlphaTest, 1);
    // Held by reference, so the later checks through it see the state after each following call.
    const gx::State& s = gx::GetState();
    EXPECT_FALSE(s.zCompBeforeTex);
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    EXPECT_EQ(s.alphaRef0, 0x80);
    EXPECT_EQ(s.alphaComp1, gx::ALWAYS);
    const uint32_t before = gcRenderStateCalls();
    // Nonzero counts as on, so 7 after 1 is no change and costs nothing.
    SetRenderState(kRenderStateAlphaTest, 7);
    EXPECT_EQ(gcRenderStateCalls(), before);
    SetRenderState(kRenderStateAlphaFunc, 99); // unknown: the function stays
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    SetRenderState(kRenderStateAlphaTest, 0);
    EXPECT_TRUE(s.zCompBeforeTex);
    // GREATER now belongs to the compare used while the test is off, not to function 5 set above;
    // the reference of 0 tells them apart.
    EXPECT_EQ(s.alphaComp0, gx::GREATER);
    EXPECT_EQ(s.alphaRef0, 0) << "fully transparent pixels are still discarded";
}

TEST_F(RenderStateTest, FogFollowsItsSettingsAndColourBecomesTheClearColour) {
    SetRenderState(kRenderStateFogColor, 0x11223344);
    const gx::State& s = gx::GetState();
    EXPECT_EQ(s.copyClearColor.r, 0x11);
    EXPECT_EQ(s.copyClearColor.a, 0x44);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);
    // The colour reached the copy clear although fog is off, but no fog setting was sent.
    EXPECT_EQ(s.fogType, gx::FOG_NONE);

    const struct {
        uint32_t mode;
        gx::FogType type;
    } modes[] = {{0, gx::FOG_NONE},   {1, gx::FOG_EXP},     {2, gx::FOG_EXP2}, {3, gx::FOG_LIN},
                 {4, gx::FOG_REVEXP}, {5, gx::FOG_REVEXP2}, {6, gx::FOG_LIN},  {kNoDefault, gx::FOG_LIN}};
    // Fog is switched on first, so each later change of start, end or mode is sent at once.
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

    // Goes straight to GX, past the module, to show that ResetCopyClearColor restores the fog
    // colour without relying on a comparison.
    gx::SetCopyClear(gx::Color{1, 2, 3, 4}, 5);
    ResetCopyClearColor();
    EXPECT_EQ(s.copyClearColor.b, 0x33);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);

    SetupGamecubeFog(2.0f, 500.0f);
    EXPECT_FLOAT_EQ(s.fogNearZ, 2.0f);
    EXPECT_FLOAT_EQ(s.fogFarZ, 500.0f);
    // The last mode in the loop was kNoDefault, which is taken as linear, so the type is still
    // linear after the range change.
    EXPECT_EQ(s.fogType, gx::FOG_LIN);
}

TEST_F(RenderStateTest, RestoringTheFogModeWithoutADefaultGivesLinearFog) {
    const auto exponential = List({{17, 1}, {21, 1}});
    SetRenderStates(exponential.data());
    EXPECT_EQ(gx::GetState().fogType, gx::FOG_EXP);
    const auto fogOnly = List({{17, 1}});
    // Fog mode is missing from this list, so it is restored with kNoDefault. Fog itself is
    // repeated: it is switched off by the reset, then on again with the linear type now cached.
    SetRenderStates(fogOnly.data());
    EXPECT_EQ(GetRenderState(kRenderStateFogMode), kNoDefault);
    EXPECT_EQ(gx::GetState().fogType, gx::FOG_LIN);
}

TEST_F(RenderStateTest, NewDefaultsWaitForTheNextList) {
    const uint32_t before = gcRenderStateCalls();
    const auto defaults = List({{3, 0}, {20, 0x80808080u}});
    // Only the defaults table and the record of kinds to restore change here, which is why the
    // call count stays put and the depth test remains on.
    SetDefaultRenderState(defaults.data());
    EXPECT_EQ(gcRenderStateCalls(), before);
    EXPECT_TRUE(gx::GetState().zCompare);
    // The empty list sends the kinds back to the new defaults: depth test off, and 0x80808080 as
    // fog and clear colour.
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
    // The state is applied again, but the ambient filter finds the same colour and makes no call.
    EXPECT_EQ(gcRenderStateCalls(), before);
    // Without a default the ambient colour falls back to opaque white.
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
    // One call per counter: each second request repeats the stored count.
    EXPECT_EQ(gcRenderStateCalls() - before, 3u);
    EXPECT_EQ(gx::GetState().numTevStages, 3);

    before = gcRenderStateCalls();
    _GXSetChanCtrl(gx::COLOR0A0, true, 0, 1, 3, 2, 2);
    _GXSetChanCtrl(gx::COLOR0, true, 0, 1, 3, 2, 2); // both records already match
    _GXSetChanCtrl(gx::ALPHA0, true, 0, 1, 3, 2, 2);
    _GXSetChanCtrl(gx::ALPHA0, false, 0, 1, 0, 0, 2);   // differs: called
    _GXSetChanCtrl(gx::COLOR0A0, false, 0, 1, 0, 0, 2); // colour differs now
    // Sent are the first call, the changed ALPHA0 and the last combined call. By then the alpha
    // half matches, but the colour half still holds the enabled setting, so the pair goes out.
    EXPECT_EQ(gcRenderStateCalls() - before, 3u);

    before = gcRenderStateCalls();
    _GXSetChanMatColor(gx::COLOR0, KedoColor(1, 2, 3, 4));
    _GXSetChanMatColor(gx::COLOR0, KedoColor(1, 2, 3, 99)); // alpha is not a colour channel's
    _GXSetChanMatColor(gx::ALPHA0, KedoColor(9, 9, 9, 4));  // only alpha compared
    _GXSetChanMatColor(gx::ALPHA0, KedoColor(9, 9, 9, 5));
    // The first colour and the last alpha are sent. The second call differs only in alpha on a
    // colour channel, and the third repeats alpha 4, so both are dropped.
    EXPECT_EQ(gcRenderStateCalls() - before, 2u);

    before = gcRenderStateCalls();
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    _GXSetTexCoordGen(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    // Dropped too: the shorter function records the identity post matrix and no normalising, which
    // is what this call asks for. The next call differs in normalising alone and is sent.
    _GXSetTexCoordGen2(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY, false, gx::PTIDENTITY);
    _GXSetTexCoordGen2(0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY, true, gx::PTIDENTITY);
    EXPECT_EQ(gcRenderStateCalls() - before, 2u);
    EXPECT_TRUE(gx::GetState().texGens[0].normalize);
}

// Each counter stops at its limit and then returns its own marker: -1 for stages, kNoCoord, kNoMap
// and kIdentitySlot for the others. Asking again does not move a full counter, and Reset starts
// the counting afresh.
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
    // The slot that means no texture matrix is 60, so a reset stage must not read 0, which would
    // name the first real matrix slot.
    EXPECT_EQ(sm.coords[15].texMatrix, gcStageManager::kIdentitySlot);
    EXPECT_EQ(sm.hwStages, 0);
}

} // namespace
