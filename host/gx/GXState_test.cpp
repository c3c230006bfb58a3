/*
 * Drives the public GX calls and checks three things: the fields they leave in the live state,
 * what arrives at the fixture's recording back end, and what is reported on stderr. GetState
 * returns a reference to the one live object, so a reference taken early in a test also shows the
 * effect of later calls. The synchronisation tests also run the interrupt dispatcher and the video
 * retrace, because callbacks are delivered from there and not from the GX call itself. Their
 * callbacks capture nothing and record into static members, which keep their values between tests
 * and are therefore reset at the start of each use.
 */
#include "host/gx/GXTestBackend.h"
#include <cmath>
#include <string>

namespace host::gx {
namespace {

using test::GxTest;

class GxStateTest : public GxTest {};

// Moves a few settings off their defaults first, so that the checks after Init can only pass if it
// really restores them.
TEST_F(GxStateTest, InitRestoresPowerOnState) {
    SetNumTevStages(5);
    SetCullMode(CULL_NONE);
    SetZMode(false, ALWAYS, false);
    Init(nullptr, 0);
    const State& s = GetState();
    EXPECT_EQ(s.numTevStages, 1);
    EXPECT_EQ(s.cullMode, CULL_BACK);
    EXPECT_TRUE(s.zCompare);
    EXPECT_EQ(s.zFunc, LEQUAL);
    // Index 3 tells the constructor's per-generator source apart from the member default, which is
    // TG_TEX0 for each generator.
    EXPECT_EQ(s.texGens[3].source, TG_TEX3);
    EXPECT_EQ(s.texGens[3].mtx, IDENTITY);
    EXPECT_EQ(s.texGens[3].postMtx, PTIDENTITY);
    EXPECT_EQ(s.tevStages[2].texMap, TEXMAP2);
    // Stage 9 lies beyond the eight coordinates, so the constructor leaves it with the null map.
    EXPECT_EQ(s.tevStages[9].texMap, TEXMAP_NULL);
    // Identity rows of both matrix memories.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(s.posTexMtx[kIdentityRow + r][c], r == c ? 1.0f : 0.0f);
            // Turns the matrix id into a row: PTIDENTITY is 125 and post-transform ids start at
            // 64, which gives row 61, the same as kPostIdentityRow.
            EXPECT_EQ(s.postMtx[PTIDENTITY - PTTEXMTX0 + r][c], r == c ? 1.0f : 0.0f);
        }
}

TEST_F(GxStateTest, SerialGrowsWithEveryDrawingChangeAndAcrossInit) {
    const uint64_t a = GetState().serial;
    SetCullMode(CULL_FRONT);
    const uint64_t b = GetState().serial;
    SetCopyClear(Color{1, 2, 3, 4}, 0); // copy settings do not change what is drawn
    EXPECT_EQ(GetState().serial, b);
    Init(nullptr, 0);
    EXPECT_GT(b, a);
    // Compared with b and not with a fixed number, since Init continues the old count where a
    // fresh State would start again at 1.
    EXPECT_GT(GetState().serial, b);
}

TEST_F(GxStateTest, TexCoordGenerators) {
    SetNumTexGens(3);
    // Post-transform matrices take three rows each, so PTTEXMTX0 + 9 names the one in rows 9..11.
    // The id is stored as given, not as a row.
    SetTexCoordGen2(TEXCOORD2, TG_MTX3x4, TG_BINRM, TEXMTX4, true, PTTEXMTX0 + 9);
    SetTexCoordGen(TEXCOORD1, TG_BUMP0, TG_TEXCOORD0, IDENTITY);
    SetTexCoordGen(TEXCOORD0, TG_MTX2x4, TG_POS, PNMTX1); // a position matrix may serve
    const State& s = GetState();
    EXPECT_EQ(s.numTexGens, 3);
    EXPECT_EQ(s.texGens[2].source, TG_BINRM);
    EXPECT_EQ(s.texGens[2].mtx, TEXMTX4);
    EXPECT_TRUE(s.texGens[2].normalize);
    EXPECT_EQ(s.texGens[2].postMtx, PTTEXMTX0 + 9);
    EXPECT_EQ(s.texGens[1].type, TG_BUMP0);
    EXPECT_FALSE(s.texGens[1].normalize); // the short form: no normalising, identity post-matrix
    EXPECT_EQ(s.texGens[1].postMtx, PTIDENTITY);
    EXPECT_EQ(s.texGens[0].mtx, PNMTX1);
}

// Almost each value differs from the default of its field, so a call that wrote to the wrong field
// or the wrong stage would show up in the checks.
TEST_F(GxStateTest, TevCallsSetTheStage) {
    SetNumTevStages(3);
    SetTevOrder(TEVSTAGE2, TEXCOORD1, TEXMAP4 | TEX_DISABLE, COLOR1A1);
    SetTevColorIn(TEVSTAGE2, CC_C0, CC_TEXC, CC_RASA, CC_KONST);
    SetTevAlphaIn(TEVSTAGE2, CA_A1, CA_TEXA, CA_KONST, CA_ZERO);
    SetTevColorOp(TEVSTAGE2, TEV_SUB, TB_ADDHALF, CS_DIVIDE_2, false, TEVREG1);
    SetTevAlphaOp(TEVSTAGE2, TEV_COMP_A8_GT, TB_ZERO, CS_SCALE_4, true, TEVREG2);
    SetTevKColorSel(TEVSTAGE2, TEV_KCSEL_K3_G);
    SetTevKAlphaSel(TEVSTAGE2, TEV_KASEL_K1_A);
    SetTevSwapMode(TEVSTAGE2, TEV_SWAP1, TEV_SWAP3);
    SetTevSwapModeTable(TEV_SWAP1, CH_RED, CH_GREEN, CH_BLUE, CH_RED);
    SetTevColor(TEVREG0, Color{1, 2, 3, 4});
    // Covers both ends: -2000 must become -1024 and 5000 must become 1023, while 300 and 1023
    // already fit.
    SetTevColorS10(TEVREG1, ColorS10{-2000, 300, 1023, 5000});
    SetTevKColor(KCOLOR3, Color{9, 8, 7, 6});
    const State& s = GetState();
    const TevStageSetting& t = s.tevStages[2];
    EXPECT_EQ(s.numTevStages, 3);
    EXPECT_EQ(t.texCoord, TEXCOORD1);
    // The disable bit stays in the stored map number, so code that reads texMap has to separate it
    // from the map index.
    EXPECT_EQ(t.texMap, TEXMAP4 | TEX_DISABLE);
    EXPECT_EQ(t.channel, COLOR1A1);
    EXPECT_EQ(t.colorIn[3], CC_KONST);
    EXPECT_EQ(t.alphaIn[0], CA_A1);
    EXPECT_EQ(t.colorOp, TEV_SUB);
    EXPECT_EQ(t.colorBias, TB_ADDHALF);
    EXPECT_EQ(t.colorScale, CS_DIVIDE_2);
    EXPECT_FALSE(t.colorClamp);
    EXPECT_EQ(t.colorOut, TEVREG1);
    EXPECT_EQ(t.alphaOp, TEV_COMP_A8_GT);
    EXPECT_EQ(t.alphaOut, TEVREG2);
    EXPECT_EQ(t.kColorSel, TEV_KCSEL_K3_G);
    EXPECT_EQ(t.kAlphaSel, TEV_KASEL_K1_A);
    EXPECT_EQ(t.rasSwap, TEV_SWAP1);
    EXPECT_EQ(t.texSwap, TEV_SWAP3);
    // Entry 3 of a table is the source for alpha; it was CH_ALPHA by default.
    EXPECT_EQ(s.swapTables[1][3], CH_RED);
    EXPECT_EQ(s.tevColors[TEVREG0].b, 3);
    // Signed registers saturate at their 11-bit range.
    EXPECT_EQ(s.tevColors[TEVREG1].r, -1024);
    EXPECT_EQ(s.tevColors[TEVREG1].a, 1023);
    EXPECT_EQ(s.kColors[3].a, 6);
}

// The inputs A, B, C, D combine as D + (1 - C) * A + C * B. MODULATE therefore gives texture times
// previous colour, and DECAL blends from the previous colour to the texture by the texture's
// alpha.
TEST_F(GxStateTest, TevOpPresetsFollowModeTable) {
    struct Case {
        TevMode mode;
        TevColorArg c[4];
        TevAlphaArg a[4];
    };
    // Stage 1: "previous" is the previous stage's result.
    const Case cases[] = {
        {MODULATE, {CC_ZERO, CC_TEXC, CC_CPREV, CC_ZERO}, {CA_ZERO, CA_TEXA, CA_APREV, CA_ZERO}},
        {DECAL, {CC_CPREV, CC_TEXC, CC_TEXA, CC_ZERO}, {CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV}},
        {BLEND, {CC_CPREV, CC_ONE, CC_TEXC, CC_ZERO}, {CA_ZERO, CA_TEXA, CA_APREV, CA_ZERO}},
        {REPLACE, {CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXC}, {CA_ZERO, CA_ZERO, CA_ZERO, CA_TEXA}},
        {PASSCLR, {CC_ZERO, CC_ZERO, CC_ZERO, CC_CPREV}, {CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV}},
    };
    for (const Case& c : cases) {
        // Puts unusual values into the operation fields before each preset, so the checks below
        // show that SetTevOp resets operator, scale, clamp and output register as well as the
        // inputs.
        SetTevColorOp(TEVSTAGE1, TEV_SUB, TB_SUBHALF, CS_SCALE_4, false, TEVREG2);
        SetTevOp(TEVSTAGE1, c.mode);
        const TevStageSetting& t = GetState().tevStages[1];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(t.colorIn[i], c.c[i]) << c.mode << " input " << i;
            EXPECT_EQ(t.alphaIn[i], c.a[i]) << c.mode << " input " << i;
        }
        EXPECT_EQ(t.colorOp, TEV_ADD);
        EXPECT_EQ(t.colorScale, CS_SCALE_1);
        EXPECT_TRUE(t.colorClamp);
        EXPECT_EQ(t.colorOut, TEVPREV);
    }
    // Stage 0 starts from the rasterised colour.
    SetTevOp(TEVSTAGE0, PASSCLR);
    EXPECT_EQ(GetState().tevStages[0].colorIn[3], CC_RASC);
    EXPECT_EQ(GetState().tevStages[0].alphaIn[3], CA_RASA);
}

// One bump call fills three consecutive stages: stage 3 applies the S matrix, stage 4 the T matrix
// and adds the previous result, and stage 5 only adds, with its matrix off.
TEST_F(GxStateTest, IndirectBumpSetsThreeStages) {
    const float m[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
    SetNumIndStages(1);
    SetIndTexOrder(INDTEXSTAGE0, TEXCOORD0, TEXMAP0);
    SetIndTexCoordScale(INDTEXSTAGE0, ITS_2, ITS_4);
    SetIndTexMtx(ITM_0, m, 0);
    SetTevIndBumpST(TEVSTAGE3, INDTEXSTAGE0, ITM_0);
    const State& s = GetState();
    EXPECT_EQ(s.indStages[0].scaleS, ITS_2);
    EXPECT_EQ(s.indMtx[0].m[1][1], 0.5f);
    // The default exponent is 1, so the 0 shows that the one passed in was stored.
    EXPECT_EQ(s.indMtx[0].scaleExp, 0);
    EXPECT_EQ(s.tevStages[3].indMatrix, ITM_S0);
    EXPECT_EQ(s.tevStages[3].indBias, ITB_ST);
    EXPECT_FALSE(s.tevStages[3].indAddPrev);
    EXPECT_EQ(s.tevStages[4].indMatrix, ITM_T0);
    EXPECT_TRUE(s.tevStages[4].indAddPrev);
    EXPECT_EQ(s.tevStages[5].indMatrix, ITM_OFF);
    EXPECT_TRUE(s.tevStages[5].indAddPrev);
    EXPECT_EQ(s.tevStages[5].indWrapS, ITW_OFF);
    // Makes only the middle stage direct again; s refers to the live state, so the next two checks
    // see the change.
    SetTevDirect(TEVSTAGE4);
    EXPECT_EQ(s.tevStages[4].indMatrix, ITM_OFF);
    EXPECT_FALSE(s.tevStages[4].indAddPrev);
}

TEST_F(GxStateTest, ChannelControlAndColoursByChannel) {
    SetNumChans(2);
    // A combined id writes the colour and the alpha channel alike, which is why both COLOR0 and
    // ALPHA0 are checked below.
    SetChanCtrl(COLOR0A0, true, SRC_VTX, SRC_REG, LIGHT0 | LIGHT3, DF_CLAMP, AF_SPOT);
    SetChanCtrl(ALPHA1, false, SRC_REG, SRC_VTX, LIGHT_NULL, DF_NONE, AF_NONE);
    SetChanMatColor(COLOR0A0, Color{10, 20, 30, 40});
    // Comes after the combined write on purpose of the check: red must still be 10 from that call
    // while alpha moves from 40 to 50.
    SetChanMatColor(ALPHA0, Color{99, 99, 99, 50}); // only alpha
    SetChanAmbColor(COLOR1, Color{1, 2, 3, 4});     // only RGB
    const State& s = GetState();
    EXPECT_EQ(s.numChans, 2);
    EXPECT_TRUE(s.channels[COLOR0].enable);
    EXPECT_TRUE(s.channels[ALPHA0].enable);
    EXPECT_EQ(s.channels[ALPHA0].lightMask, LIGHT0 | LIGHT3);
    EXPECT_EQ(s.channels[COLOR0].attnFn, AF_SPOT);
    EXPECT_EQ(s.channels[ALPHA1].matSource, SRC_VTX);
    EXPECT_EQ(s.matColor[0].r, 10);
    EXPECT_EQ(s.matColor[0].a, 50);
    EXPECT_EQ(s.ambColor[1].r, 1);
    // The 4 passed with COLOR1 must not arrive; alpha keeps its default of 0.
    EXPECT_EQ(s.ambColor[1].a, 0);
}

TEST_F(GxStateTest, MatrixLoadsLandInMatrixMemory) {
    Mtx m = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    LoadPosMtxImm(m, PNMTX3);
    LoadNrmMtxImm(m, PNMTX3);
    LoadTexMtxImm(m, TEXMTX2, MTX2x4);
    LoadTexMtxImm(m, PTTEXMTX0 + 3 * 19, MTX3x4);
    const State& s = GetState();
    // PNMTX3 starts at row 3 * 3 = 9, so its three rows are 9..11 in both the position and the
    // normal memory.
    EXPECT_EQ(s.posTexMtx[9][0], 1.0f);
    EXPECT_EQ(s.posTexMtx[11][3], 12.0f);
    // Row 10 is the matrix's second row {5, 6, 7, 8}; normal rows hold three floats, so column 2
    // is 7 and the 8 is left out.
    EXPECT_EQ(s.nrmMtx[10][2], 7.0f);
    // TEXMTX2 starts at row 30 + 3 * 2 = 36 of the memory it shares with the position matrices.
    EXPECT_EQ(s.posTexMtx[36][0], 1.0f);
    EXPECT_EQ(s.posTexMtx[37][3], 8.0f);
    EXPECT_EQ(s.posTexMtx[38][0], 0.0f); // a 2 x 4 load writes two rows
    // The id PTTEXMTX0 + 3 * 19 selects rows 57..59, well clear of the identity that begins at row
    // 61.
    EXPECT_EQ(s.postMtx[57][0], 1.0f);
    EXPECT_EQ(s.postMtx[59][3], 12.0f);
    EXPECT_EQ(s.postMtx[61][0], 1.0f); // the post identity is untouched
    Mtx44 p = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 4}, {0, 0, -1, 0}};
    SetProjection(p, PERSPECTIVE);
    EXPECT_EQ(s.projection[2][3], 4.0f);
    EXPECT_EQ(s.projectionType, PERSPECTIVE);
}

TEST_F(GxStateTest, PixelAndCopySettings) {
    SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_NOOP);
    SetAlphaCompare(GREATER, 7, AOP_OR, LESS, 200);
    SetZCompLoc(false);
    SetFog(FOG_PERSP_EXP2, 10.0f, 100.0f, 1.0f, 1000.0f, Color{1, 2, 3, 4});
    SetColorUpdate(false);
    SetPixelFmt(PF_RGB565_Z16, ZC_LINEAR);
    SetDispCopySrc(0, 0, 640, 448);
    SetDispCopyDst(640, 448);
    // The return value is the number of lines the copy produces; at scale 1 that is the source
    // height.
    EXPECT_EQ(SetDispCopyYScale(1.0f), 448u);
    // The value has 25 bits, but the state keeps a 24-bit depth, so 0xFFFFFF is expected below.
    SetCopyClear(Color{5, 6, 7, 8}, 0x1FFFFFF);
    const uint8_t vf[7] = {8, 8, 10, 12, 10, 8, 8};
    SetCopyFilter(true, nullptr, true, vf);
    const State& s = GetState();
    EXPECT_EQ(s.blendSrc, BL_SRCALPHA);
    EXPECT_EQ(s.alphaComp1, LESS);
    EXPECT_EQ(s.alphaRef1, 200);
    EXPECT_FALSE(s.zCompBeforeTex);
    EXPECT_EQ(s.fogType, FOG_PERSP_EXP2);
    EXPECT_EQ(s.fogFarZ, 1000.0f);
    EXPECT_FALSE(s.colorUpdate);
    EXPECT_EQ(s.pixelFmt, PF_RGB565_Z16);
    EXPECT_EQ(s.dispCopySrc[3], 448);
    EXPECT_EQ(s.copyClearZ, 0xFFFFFFu);
    EXPECT_EQ(s.vfilter[3], 12);
    EXPECT_TRUE(s.antiAlias);
    EXPECT_EQ(s.samplePattern[0][0], 6); // kept when no pattern is given
    // A scale of 2 doubles the lines minus the last one's interpolation.
    SetDispCopySrc(0, 0, 640, 240);
    // 240 source lines at scale 2 give 2 * 240 - 1 = 479.
    EXPECT_EQ(SetDispCopyYScale(2.0f), 479u);
}

TEST_F(GxStateTest, CopiesAndPeeksGoToBackEnd) {
    uint8_t xfb[64];
    CopyDisp(xfb, true);
    SetTexCopySrc(0, 0, 64, 64);
    SetTexCopyDst(32, 32, TexFormat::RGB565, true);
    CopyTex(xfb, false);
    uint32_t argb = 0;
    // The expected result 0xFF000304 carries x = 3 in bits 8..15 and y = 4 in bits 0..7, so
    // swapped coordinates would be noticed.
    PeekARGB(3, 4, &argb);
    PokeARGB(1, 1, 0);
    ASSERT_EQ(backend.copies.size(), 2u);
    // The second argument of CopyDisp and CopyTex asks for a clear, and the record has to keep it
    // together with the kind of copy.
    EXPECT_TRUE(backend.copies[0].clear);
    EXPECT_FALSE(backend.copies[0].texture);
    EXPECT_TRUE(backend.copies[1].texture);
    EXPECT_EQ(argb, 0xFF000304u);
    EXPECT_EQ(backend.pokes, 1);
    EXPECT_TRUE(GetState().texCopyMipmap);
}

TEST_F(GxStateTest, NullBackendPeeksOpaqueBlack) {
    SetBackend(nullptr);
    // Starts at a value other than the expected one, so the check proves that the peek wrote a
    // result.
    uint32_t argb = 1;
    PeekARGB(0, 0, &argb);
    EXPECT_EQ(argb, 0xFF000000u);
    // An empty draw call has to be accepted as well; there is nothing to compare, only that the
    // call returns.
    GetBackend()->Draw(DrawCall{});
}

TEST_F(GxStateTest, TextureObjectsCopiedIntoMapsAtLoad) {
    static uint8_t image[4096];
    TexObj obj;
    InitTexObj(&obj, image, 64, 32, TexFormat::CMPR, REPEAT, MIRROR, true);
    EXPECT_EQ(obj.minFilter, LIN_MIP_LIN);
    EXPECT_EQ(obj.maxLod, 6.0f); // 64 -> 1 in six halvings
    TexFilter minF, magF;
    float minLod, maxLod, bias;
    bool biasClamp, edge;
    Anisotropy aniso;
    // Reads the whole LOD setting back so that the next call can hand it in again with only the
    // filters and the upper limit changed.
    GetTexObjLODAll(&obj, &minF, &magF, &minLod, &maxLod, &bias, &biasClamp, &edge, &aniso);
    InitTexObjLOD(&obj, NEAR, NEAR, minLod, 20.0f, bias, biasClamp, edge, aniso);
    EXPECT_EQ(obj.maxLod, 10.0f); // clamped to the register's range
    LoadTexObj(&obj, TEXMAP5);
    // Reuses the object after the load. The map must still describe the 64-wide CMPR texture,
    // which it can only do if LoadTexObj took a copy.
    InitTexObj(&obj, image, 8, 8, TexFormat::I8, CLAMP, CLAMP, false);
    const TexMapSetting& map = GetState().texMaps[5];
    EXPECT_TRUE(map.loaded);
    EXPECT_EQ(map.obj.width, 64);
    EXPECT_EQ(map.obj.format, TexFormat::CMPR);
    EXPECT_EQ(map.obj.wrapT, MIRROR);
    EXPECT_EQ(map.obj.minFilter, NEAR);
    EXPECT_EQ(GetTexObjFmt(&obj), TexFormat::I8);
    EXPECT_EQ(GetTexObjMipMap(&obj), false);
    EXPECT_EQ(GetTexBufferSize(64, 64, TexFormat::CMPR, false, 0),
              TexBufferSize(64, 64, TexFormat::CMPR, false, 0));
}

// Runs the cache listener that Init registers: of the three cache calls only the flush and the
// invalidate become ranges, in call order, and InvalidateTexAll is counted apart from them.
TEST_F(GxStateTest, CacheFlushesAndInvalidateAllReachBackEnd) {
    static uint8_t memory[256];
    os::DCFlushRange(memory, 128);
    os::DCStoreRange(memory, 64); // a store does not change memory for the processor
    os::DCInvalidateRange(memory + 128, 32);
    InvalidateTexAll();
    ASSERT_EQ(backend.ranges.size(), 2u);
    EXPECT_EQ(backend.ranges[0].addr, memory);
    EXPECT_EQ(backend.ranges[0].bytes, 128u);
    EXPECT_EQ(backend.ranges[1].addr, memory + 128);
    EXPECT_EQ(backend.invalidateAll, 1);
}

struct SyncLog {
    static inline std::vector<uint16_t> tokens;
    static inline int drawDone = 0;
    static inline int breakPt = 0;
};

TEST_F(GxStateTest, TokensDrawDoneAndBreakpointRunCallbacksThroughDispatcher) {
    SyncLog::tokens.clear();
    SyncLog::drawDone = 0;
    SyncLog::breakPt = 0;
    SetDrawSyncCallback([](uint16_t t) { SyncLog::tokens.push_back(t); });
    SetDrawDoneCallback([] { ++SyncLog::drawDone; });
    SetBreakPtCallback([] { ++SyncLog::breakPt; });
    // While interrupts are masked, events are reached but their callbacks stay queued, so the two
    // effects can be checked separately.
    const bool enabled = os::DisableInterrupts();
    SetDrawSync(0x1001);
    EXPECT_EQ(ReadDrawSync(), 0x1001);
    // No breakpoint is active yet, so the marker is reached inside this call and nothing is left
    // pending for WaitDrawDone.
    SetDrawDone();
    void* write = nullptr;
    GetFifoPtrs(GetCPUFifo(), nullptr, &write);
    EnableBreakPt(write);
    WaitDrawDone(); // must not hang while masked
    EXPECT_TRUE(SyncLog::tokens.empty());
    EXPECT_EQ(SyncLog::drawDone, 0);
    os::RestoreInterrupts(enabled);
    os::PollInterrupts();
    // The token comes from the queued event, delivered only by the poll after unmasking.
    EXPECT_EQ(SyncLog::tokens, std::vector<uint16_t>{0x1001});
    EXPECT_EQ(SyncLog::drawDone, 1);
    EXPECT_EQ(SyncLog::breakPt, 1);
    // WaitDrawDone found nothing pending and so had no cause to release the breakpoint.
    EXPECT_TRUE(GetState().breakPtEnabled);
    DisableBreakPt();
    EXPECT_FALSE(GetState().breakPtEnabled);
    DrawDone();
    EXPECT_EQ(SyncLog::drawDone, 2);
    EXPECT_EQ(backend.tokens, std::vector<uint16_t>{0x1001});
    // One draw done from the masked part and one from DrawDone; the token list keeps its single
    // entry.
    EXPECT_EQ(backend.drawDones, 2);
}

TEST_F(GxStateTest, LightObjectsFollowAttenuationFormulas) {
    LightObj l;
    const float cr = std::cos(30.0f * 3.14159265f / 180.0f);
    struct Case {
        SpotFn fn;
        float a0, a1, a2;
    };
    const float d = (1 - cr) * (1 - cr);
    // With x as the cosine of the angle, the coefficients mean a0 + a1 x + a2 x^2. SP_COS, SP_COS2
    // and SP_SHARP run from 1 on the axis (x = 1) to 0 at x = cr. SP_RING1 is 0 at both of these
    // and reaches 1 halfway between them. SP_FLAT is 1000 * (x - cr), which rises steeply just
    // inside the cut-off.
    const Case cases[] = {
        {SP_FLAT, -1000.0f * cr, 1000.0f, 0.0f},
        {SP_COS, -cr / (1 - cr), 1 / (1 - cr), 0.0f},
        {SP_COS2, 0.0f, -cr / (1 - cr), 1 / (1 - cr)},
        {SP_SHARP, cr * (cr - 2) / d, 2 / d, -1 / d},
        {SP_RING1, -4 * cr / d, 4 * (1 + cr) / d, -4 / d},
        {SP_RING2, 1 - 2 * cr * cr / d, 4 * cr / d, -2 / d},
        {SP_OFF, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        InitLightSpot(&l, 30.0f, c.fn);
        // The tolerance has a relative and a fixed part: about 0.09 for the -866 of SP_FLAT, and
        // 0.0001 where the expected coefficient is 0.
        EXPECT_NEAR(l.a0, c.a0, std::fabs(c.a0) * 1e-4f + 1e-4f) << c.fn;
        EXPECT_NEAR(l.a1, c.a1, std::fabs(c.a1) * 1e-4f + 1e-4f) << c.fn;
        EXPECT_NEAR(l.a2, c.a2, std::fabs(c.a2) * 1e-4f + 1e-4f) << c.fn;
        // At the cut-off angle a0 + a1 cos + a2 cos^2 is 0 for the falling-off functions.
        if (c.fn == SP_COS || c.fn == SP_COS2 || c.fn == SP_SHARP) {
            EXPECT_NEAR(l.a0 + l.a1 * cr + l.a2 * cr * cr, 0.0f, 1e-3f) << c.fn;
        }
    }
    // A cut-off outside (0, 90] turns the spot off.
    InitLightSpot(&l, 120.0f, SP_COS);
    EXPECT_EQ(l.a0, 1.0f);
    EXPECT_EQ(l.a1, 0.0f);

    // Distance attenuation: brightness refBrightness at refDistance: 1 / (k0 + k1 d + k2 d^2).
    for (DistAttnFn fn : {DA_GENTLE, DA_MEDIUM, DA_STEEP}) {
        InitLightDistAttn(&l, 50.0f, 0.25f, fn);
        // 2500 is the reference distance squared; for a brightness of 0.25 the denominator has to
        // come to 4.
        EXPECT_NEAR(1.0f / (l.k0 + l.k1 * 50.0f + l.k2 * 2500.0f), 0.25f, 1e-5f) << fn;
    }
    InitLightDistAttn(&l, 50.0f, 1.5f, DA_STEEP); // brightness must be in (0, 1)
    // An unusable brightness leaves no distance terms, so the light does not weaken with distance.
    EXPECT_EQ(l.k1, 0.0f);
    EXPECT_EQ(l.k2, 0.0f);
    InitLightDistAttn(&l, 0.0f, 0.5f, DA_GENTLE); // no division by zero
    EXPECT_TRUE(std::isfinite(l.k1));

    InitSpecularDir(&l, 0.0f, 0.0f, -1.0f); // light shining straight at the viewer's view direction
    float x, y, z;
    GetLightDir(&l, &x, &y, &z);
    // The direction comes back reversed: light travelling along -z is stored as +z, pointing from
    // the surface to the light.
    EXPECT_NEAR(z, 1.0f, 1e-6f);
    GetLightPos(&l, &x, &y, &z);
    // A specular light acts as if infinitely far away, so its position is put at a great distance
    // on the side the light comes from.
    EXPECT_GT(z, 1000.0f);

    InitLightColor(&l, Color{1, 2, 3, 255});
    InitLightPos(&l, 4, 5, 6);
    // Light ids are single bits, and LIGHT6 has to end up in slot 6 of the array.
    LoadLightObjImm(&l, LIGHT6);
    EXPECT_EQ(GetState().lights[6].color.g, 2);
    EXPECT_EQ(GetState().lights[6].pos[2], 6.0f);
}

// Each bad argument is reported once and changes nothing.
TEST_F(GxStateTest, BadArgumentsAreReportedOnceAndIgnored) {
    // This must be a copy and not a reference, or before and after would be the same object and
    // the comparisons below would always hold.
    const State before = GetState();
    testing::internal::CaptureStderr();
    // Rounds two and three repeat the same mistakes and must not add a line.
    for (int i = 0; i < 3; ++i) {
        SetTevOp(static_cast<TevStageID>(16), MODULATE);
        SetTevColorIn(TEVSTAGE0, static_cast<TevColorArg>(16), CC_ZERO, CC_ZERO, CC_ZERO);
        SetNumTevStages(0);
        SetNumTevStages(17);
        SetNumTexGens(9);
        SetNumChans(3);
        SetTevOrder(TEVSTAGE0, static_cast<TexCoordID>(8), TEXMAP0, COLOR0A0);
        // 31 is not the first row of a matrix: the texture matrices begin at row 30 and follow in
        // steps of three.
        SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_TEX0, 31, false, PTIDENTITY);
        SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_TEX0, TEXMTX0, false, 126);
        LoadPosMtxImm(nullptr, PNMTX0);
        Mtx m = {};
        // Row 30 belongs to the first texture matrix, so it is no valid id for a position matrix.
        LoadPosMtxImm(m, 30);
        // Three rows from row 63 would run past the end of the 64-row memory.
        LoadTexMtxImm(m, 63, MTX3x4);
        LoadLightObjImm(nullptr, LIGHT0);
        LightObj l;
        // Two bits at once name two lights, but a load needs exactly one.
        LoadLightObjImm(&l, static_cast<LightID>(LIGHT0 | LIGHT1));
        // A bump call takes three stages; from stage 14 it would need a stage 16, and 15 is the
        // last.
        SetTevIndBumpST(TEVSTAGE14, INDTEXSTAGE0, ITM_0);
        SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, static_cast<CompType>(7), 0);
        SetVtxDesc(VA_PNMTXIDX, INDEX8);
        SetFog(static_cast<FogType>(3), 0, 1, 0, 1, Color{});
        SetBlendMode(BM_BLEND, static_cast<BlendFactor>(8), BL_ONE, LO_COPY);
        TexObj obj;
        InitTexObj(&obj, nullptr, 0, 8, TexFormat::I8, CLAMP, CLAMP, false);
        InitTexObj(&obj, nullptr, 8, 8, static_cast<TexFormat>(0x9), CLAMP, CLAMP, false);
        LoadTexObj(&obj, static_cast<TexMapID>(8));
        SetScissor(2000, 0, 100, 10);
        uint32_t c;
        // Columns run from 0 to 639, so 640 is the first one outside the picture.
        PeekARGB(640, 0, &c);
        CopyDisp(nullptr, false);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const State& after = GetState();
    EXPECT_EQ(after.numTevStages, before.numTevStages);
    EXPECT_EQ(after.numTexGens, before.numTexGens);
    EXPECT_EQ(after.tevStages[0].texCoord, before.tevStages[0].texCoord);
    EXPECT_EQ(after.texGens[0].mtx, before.texGens[0].mtx);
    EXPECT_EQ(after.vtxFmt[0][VA_POS].type, before.vtxFmt[0][VA_POS].type);
    EXPECT_EQ(after.tevStages[14].indMatrix, before.tevStages[14].indMatrix);
    EXPECT_FALSE(after.texMaps[0].loaded);
    // 24 distinct problems, each reported exactly once.
    size_t lines = 0;
    // Each report ends in one newline. A round makes 25 bad calls for the 24 lines expected,
    // because reports are keyed by call name and message and two calls share both.
    for (char ch : err) lines += ch == '\n';
    EXPECT_EQ(lines, 24u) << err;
}

TEST_F(GxStateTest, OverscanShrinksFrameBuffersAndMovesOrigin) {
    vi::RenderModeObj in;
    in.fbWidth = 640;
    in.efbHeight = 480;
    in.xfbHeight = 480;
    in.viWidth = 640;
    in.viHeight = 480;
    in.viXOrigin = 40;
    in.viYOrigin = 0;
    vi::RenderModeObj out;
    // A vertical margin of 16 comes off at the top and the bottom: 480 - 2 * 16 = 448, and the
    // origin moves down by 16.
    AdjustForOverscan(&in, &out, 0, 16);
    EXPECT_EQ(out.fbWidth, 640);
    EXPECT_EQ(out.efbHeight, 448);
    EXPECT_EQ(out.xfbHeight, 448);
    EXPECT_EQ(out.viHeight, 448);
    EXPECT_EQ(out.viYOrigin, 16);
    // Input and output are one object here. 640 - 2 * 8 = 624 pixels remain, and the origin moves
    // from 40 to 48.
    AdjustForOverscan(&in, &in, 8, 0); // in place
    EXPECT_EQ(in.fbWidth, 624);
    EXPECT_EQ(in.viXOrigin, 48);
    testing::internal::CaptureStderr();
    // Twice 300 is more than the 480 lines, so the call is refused before out is written.
    AdjustForOverscan(&in, &out, 0, 300);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("overscan larger"), std::string::npos);
    EXPECT_EQ(out.efbHeight, 448); // unchanged
}

// The presentation protocol of a double-buffered display: the processor is held at a breakpoint
// before each display copy until the previous copy has been shown, and the program waits only
// for the previous frame's draw-done marker. Drawing faster than the display must then advance
// one retrace per frame, and every copied buffer must be shown in turn.
struct Presentation {
    // 0 means that no copy is waiting, so the tokens used for copies must not be 0.
    static inline uint16_t next = 0; // token of the copy waiting for the screen
    // Set when a breakpoint is reached while a copy still waits for the screen; the next retrace
    // then has to release it.
    static inline bool stalled = false;
    static inline std::vector<uint16_t> shown;
};

TEST_F(GxStateTest, BreakpointHoldsDrawDoneUntilTheRetraceShowsTheWaitingCopy) {
    os::SetDeterministic(true);
    vi::ResetForTests();
    vi::Init();
    Presentation::next = 0;
    Presentation::stalled = false;
    Presentation::shown.clear();
    // With no copy waiting the processor may go on at once; otherwise the release is left to the
    // post-retrace callback.
    SetBreakPtCallback([] {
        if (Presentation::next == 0)
            DisableBreakPt();
        else
            Presentation::stalled = true;
    });
    // The release has to follow the pre-retrace callback, which shows the waiting copy and clears
    // next. Released earlier, the held token could overwrite one that had not been shown.
    vi::SetPostRetraceCallback([](uint32_t) {
        if (Presentation::stalled) {
            Presentation::stalled = false;
            DisableBreakPt();
        }
    });
    SetDrawSyncCallback([](uint16_t token) { Presentation::next = token; });
    vi::SetPreRetraceCallback([](uint32_t) {
        if (Presentation::next != 0) {
            Presentation::shown.push_back(Presentation::next);
            Presentation::next = 0;
        }
    });
    static uint8_t xfb[2][64];
    const uint32_t start = vi::GetRetraceCount();
    for (int frame = 0; frame < 6; ++frame) {
        // Waits for the marker of the frame before; in the first frame nothing is pending and it
        // returns at once.
        WaitDrawDone();
        EnableBreakPt(nullptr);
        os::PollInterrupts(); // the processor reaches the breakpoint
        CopyDisp(xfb[frame & 1], true);
        // The token names the buffer just copied, 0x1000 or 0x1001, and reaches next only once the
        // breakpoint is released.
        SetDrawSync(static_cast<uint16_t>(0x1000 + (frame & 1)));
        SetDrawDone();
    }
    WaitDrawDone();
    // The sixth copy is merely waiting at this point; one more retrace puts it on the screen.
    vi::WaitForRetrace();
    // One retrace per frame once the pipeline is full; each copy shown once, in order.
    const uint32_t retraces = vi::GetRetraceCount() - start;
    // Frames 0 and 1 need no retrace, frames 2 to 5 wait for one each, and the two waits after the
    // loop add two, six in all. The bounds allow one either way.
    EXPECT_GE(retraces, 5u);
    EXPECT_LE(retraces, 7u);
    EXPECT_EQ(Presentation::shown, (std::vector<uint16_t>{0x1000, 0x1001, 0x1000, 0x1001, 0x1000, 0x1001}));
    EXPECT_EQ(backend.copies.size(), 6u);
    vi::ResetForTests();
}

TEST_F(GxStateTest, UnreleasedBreakpointDoesNotHangWaitDrawDone) {
    os::SetDeterministic(true);
    vi::ResetForTests();
    vi::Init();
    // No callback is set that would release this breakpoint, so only the limit in WaitDrawDone can
    // end the wait.
    EnableBreakPt(nullptr);
    SetDrawSync(7);
    SetDrawDone();
    EXPECT_NE(ReadDrawSync(), 7); // held
    testing::internal::CaptureStderr();
    WaitDrawDone();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("breakpoint not released"), std::string::npos);
    // Giving up replays the held events, so the token arrives late but is not lost.
    EXPECT_EQ(ReadDrawSync(), 7);
    EXPECT_FALSE(GetState().breakPtEnabled);
    vi::ResetForTests();
}

struct Regions {
    // A pool of two regions, handed out in turn by next.
    static inline TexRegion regions[2];
    static inline int next = 0;
};

TEST_F(GxStateTest, RegionCallbackChoosesRegionAndMayTagTheObject) {
    InitTexCacheRegion(&Regions::regions[0], false, 0, TEXCACHE_32K, 0x80000, TEXCACHE_32K);
    InitTexCacheRegion(&Regions::regions[1], false, 0x8000, TEXCACHE_128K, 0x88000, TEXCACHE_NONE);
    EXPECT_EQ(Regions::regions[1].sizeEven, 128u * 1024u);
    // TEXCACHE_NONE stands for a size of 0, not for a default size.
    EXPECT_EQ(Regions::regions[1].sizeOdd, 0u);
    Regions::next = 0;
    SetTexRegionCallback([](TexObj* obj, TexMapID) -> TexRegion* {
        // Keep a region per object: its number + 1 in the user data.
        auto tag = reinterpret_cast<uintptr_t>(GetTexObjUserData(obj));
        // Null user data marks an object without a region, which is why the tag is the region
        // number plus 1. The first object gets tag 1 and region 0, the second tag 2 and region 1.
        if (tag == 0) {
            tag = static_cast<uintptr_t>(Regions::next++ % 2) + 1;
            InitTexObjUserData(obj, reinterpret_cast<void*>(tag));
        }
        return &Regions::regions[tag - 1];
    });
    static uint8_t image[32];
    TexObj a, b;
    InitTexObj(&a, image, 8, 8, TexFormat::I4, CLAMP, CLAMP, false);
    InitTexObj(&b, image, 8, 8, TexFormat::I4, CLAMP, CLAMP, false);
    LoadTexObj(&a, TEXMAP0);
    LoadTexObj(&b, TEXMAP1);
    // The second load of a goes to another map but finds tag 1 already set, so it gets region 0
    // again and next does not advance.
    LoadTexObj(&a, TEXMAP2);
    // The tag shows up in the caller's object, so the callback was given that object and not the
    // copy kept in the map.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetTexObjUserData(&a)), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetTexObjUserData(&b)), 2u);
    // 0x8000 is the even address of region 1, and 0x80000 in the next check is the odd address of
    // region 0.
    EXPECT_EQ(GetState().texMaps[1].region.tmemEven, 0x8000u);
    EXPECT_EQ(GetState().texMaps[2].region.tmemOdd, 0x80000u);
}

} // namespace
} // namespace host::gx
