/*
 * Checks that the shader key holds what the generated program depends on and nothing else. The
 * tests go through the ordinary GX setters, which write one global state, and then build the key
 * from it or take the key recorded with a draw, and compare fields, whole keys or hashes. State
 * carries over from one change to the next within a test, so the order of the table entries often
 * matters. Later tests pass a built key on to MoveTextureSwaps, and the last one draws a picture
 * in which the size of an unread map decides the colours.
 */
#include "host/gx/GLTestFixture.h"
#include "host/gx/GXShaderKey.h"
#include "host/gx/GXTestBackend.h"
#include <unordered_set>
#include <vector>

namespace host::gx {
namespace {

using test::GxTest;

class GxShaderKeyTest : public GxTest {};

// Builds straight from the current global state, so no primitive is needed, and each call reflects
// every setter made before it.
ShaderKey Key() {
    return BuildShaderKey(GetState());
}

TEST_F(GxShaderKeyTest, CarriesWhatTheProgramNeeds) {
    SetNumTevStages(2);
    SetTevOrder(TEVSTAGE1, TEXCOORD0, TEXMAP3, COLOR0A0);
    // Each input here keeps a selector alive: CC_RASC the channel and its swap, CC_TEXC the
    // texture swap, CC_KONST the constant selector. Without them StageKey would reset those fields
    // and the expectations below would fail.
    SetTevColorIn(TEVSTAGE1, CC_RASC, CC_TEXC, CC_KONST, CC_CPREV);
    SetTevColorOp(TEVSTAGE1, TEV_COMP_RGB8_EQ, TB_ZERO, CS_SCALE_2, false, TEVREG0);
    SetTevKColorSel(TEVSTAGE1, TEV_KCSEL_K2_B);
    SetTevSwapMode(TEVSTAGE1, TEV_SWAP2, TEV_SWAP1);
    // The order must differ from table 0's, or NormaliseSwaps would turn texSwap 1 into 0. In the
    // same way the expected rasSwap of 2 needs table 2, which is not set here, to differ from
    // tables 0 and 1.
    SetTevSwapModeTable(TEV_SWAP1, CH_BLUE, CH_GREEN, CH_RED, CH_ALPHA);
    SetNumTexGens(1);
    // Generator 0 keeps these settings in the key only because stage 1 samples map 3 by coordinate
    // 0; unread, it would become TG_SRTG with PTIDENTITY.
    SetTexCoordGen2(TEXCOORD0, TG_MTX3x4, TG_NRM, TEXMTX1, true, PTTEXMTX0 + 6);
    SetNumChans(1);
    // Lighting has to be on for the light mask and the attenuation function to be copied, and the
    // channel count of 1 is what lets COLOR0 into the key at all.
    SetChanCtrl(COLOR0, true, SRC_VTX, SRC_REG, LIGHT2, DF_SIGN, AF_SPEC);
    SetAlphaCompare(GEQUAL, 10, AOP_XOR, NEVER, 20);
    SetFog(FOG_ORTHO_REVEXP, 0, 1, 0, 1, Color{});
    const ShaderKey k = Key();
    EXPECT_EQ(k.numTevStages, 2);
    EXPECT_EQ(k.stages[1].texMap, 3);
    EXPECT_EQ(k.stages[1].colorIn[2], CC_KONST);
    EXPECT_EQ(k.stages[1].colorOp, TEV_COMP_RGB8_EQ);
    EXPECT_EQ(k.stages[1].colorScale, CS_SCALE_2);
    EXPECT_EQ(k.stages[1].colorClamp, 0);
    EXPECT_EQ(k.stages[1].colorOut, TEVREG0);
    EXPECT_EQ(k.stages[1].kColorSel, TEV_KCSEL_K2_B);
    EXPECT_EQ(k.stages[1].rasSwap, 2);
    EXPECT_EQ(k.stages[1].channel, COLOR0A0);
    EXPECT_EQ(k.stages[1].texSwap, 1);
    EXPECT_EQ(k.swapTables[1][0], CH_BLUE);
    EXPECT_EQ(k.texGens[0].type, TG_MTX3x4);
    EXPECT_EQ(k.texGens[0].source, TG_NRM);
    EXPECT_EQ(k.texGens[0].normalize, 1);
    EXPECT_EQ(k.texGens[0].postMtx, PTTEXMTX0 + 6);
    EXPECT_EQ(k.channels[COLOR0].lightMask, LIGHT2);
    EXPECT_EQ(k.channels[COLOR0].attnFn, AF_SPEC);
    EXPECT_EQ(k.alphaComp0, GEQUAL);
    EXPECT_EQ(k.alphaOp, AOP_XOR);
    EXPECT_EQ(k.fogType, FOG_ORTHO_REVEXP);
}

// Settings that cannot change the picture leave the key's bytes (and hash) alone.
TEST_F(GxShaderKeyTest, IsNormalised) {
    SetNumTevStages(2);
    SetNumTexGens(1);
    SetNumChans(1);
    SetNumIndStages(0);
    // The material source (fourth argument) enters the key even with lighting off, so the later
    // case for the disabled channel repeats SRC_VTX there and varies only the ambient source, the
    // lights and the functions.
    SetChanCtrl(COLOR0A0, false, SRC_REG, SRC_VTX, 0, DF_NONE, AF_NONE);
    const ShaderKey base = Key();
    const uint64_t baseHash = HashShaderKey(base);

    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change unseen[] = {
        {"stage past the count", [] { SetTevColorIn(TEVSTAGE5, CC_C1, CC_C2, CC_TEXA, CC_ONE); }},
        {"order past the count", [] { SetTevOrder(TEVSTAGE2, TEXCOORD3, TEXMAP3, COLOR1); }},
        {"generator past the count", [] { SetTexCoordGen(TEXCOORD4, TG_MTX3x4, TG_POS, TEXMTX2); }},
        {"indirect stage unused", [] { SetIndTexCoordScale(INDTEXSTAGE1, ITS_8, ITS_8); }},
        {"indirect settings without effect",
         [] {
             // With no matrix, no wrap, no add and ITBA_OFF, StageKey takes neither indirect
             // branch. The stage, format, bias and LOD flag given here therefore stay zero in the
             // key.
             SetTevIndirect(TEVSTAGE0, INDTEXSTAGE2, ITF_5, ITB_STU, ITM_OFF, ITW_OFF, ITW_OFF, false, true,
                            ITBA_OFF);
         }},
        {"disabled channel's lights",
         [] { SetChanCtrl(COLOR0, false, SRC_VTX, SRC_VTX, 0xFF, DF_CLAMP, AF_SPOT); }},
        {"second channel pair unused",
         [] { SetChanCtrl(COLOR1A1, true, SRC_VTX, SRC_REG, 3, DF_CLAMP, AF_SPOT); }},
        {"alpha reference", [] { SetAlphaCompare(ALWAYS, 99, AOP_AND, ALWAYS, 12); }},
        {"selectors nothing reads",
         [] {
             // Stage 0 (replace): texture inputs only.
             SetTevKColorSel(TEVSTAGE0, TEV_KCSEL_K2_R);
             SetTevKAlphaSel(TEVSTAGE0, TEV_KASEL_K3_A);
             SetTevSwapMode(TEVSTAGE0, TEV_SWAP3, TEV_SWAP0);
             // Coordinate and map stay in the key, so they repeat what the stage already had. Only
             // the channel changes, and it becomes 0xFF because no input is rasterised.
             SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR1A1);
         }},
        {"constant colours and registers",
         [] {
             // Colour values are not copied into the key; only the selectors that pick them are.
             SetTevKColor(KCOLOR1, Color{1, 2, 3, 4});
             SetTevColor(TEVREG2, Color{5, 6, 7, 8});
         }},
        {"tables no stage reads, and a table holding the order of a lower one",
         [] {
             SetTevSwapModeTable(TEV_SWAP1, CH_ALPHA, CH_BLUE, CH_RED, CH_RED);
             // Table 3 now holds table 0's order, so the stage's choice of 3 below is rewritten to
             // 0, the lowest equal table. Table 1 is read by no stage and enters the key as the
             // identity.
             SetTevSwapModeTable(TEV_SWAP3, CH_RED, CH_GREEN, CH_BLUE, CH_ALPHA);
             SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP3);
         }},
        {"fog range and colour",
         [] {
             SetFog(FOG_NONE, 5, 50, 1, 100, Color{9, 9, 9, 9});
         }},
        {"matrices",
         [] {
             Mtx m = {{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}};
             LoadPosMtxImm(m, PNMTX1);
             LoadTexMtxImm(m, TEXMTX0, MTX2x4);
         }},
    };
    // The changes pile up without being undone, and each result is compared with the same base. A
    // change that did alter the key would thus also fail the entries after it.
    for (const Change& c : unseen) {
        c.apply();
        const ShaderKey k = Key();
        EXPECT_TRUE(k == base) << c.what;
        EXPECT_EQ(HashShaderKey(k), baseHash) << c.what;
    }
    // And settings that matter do change it.
    const Change seen[] = {
        {"stage within the count", [] { SetTevColorIn(TEVSTAGE1, CC_C1, CC_C2, CC_TEXA, CC_ONE); }},
        {"more stages", [] { SetNumTevStages(6); }},
        {"generator within the count", [] { SetTexCoordGen(TEXCOORD0, TG_MTX3x4, TG_POS, TEXMTX2); }},
        {"enabled channel", [] { SetChanCtrl(COLOR0, true, SRC_VTX, SRC_VTX, 1, DF_CLAMP, AF_SPOT); }},
        {"alpha function", [] { SetAlphaCompare(LESS, 99, AOP_AND, ALWAYS, 12); }},
        {"fog type", [] { SetFog(FOG_PERSP_LIN, 5, 50, 1, 100, Color{}); }},
        {"constant selector once read",
         [] {
             SetTevColorIn(TEVSTAGE0, CC_ZERO, CC_ZERO, CC_ZERO, CC_KONST);
             SetTevKColorSel(TEVSTAGE0, TEV_KCSEL_K1);
         }},
        {"texture swap once read",
         [] {
             SetTevColorIn(TEVSTAGE0, CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXC);
             SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP2);
         }},
    };
    // Here the reference moves along: each change must alter the key left by the one before, not
    // merely differ from the base.
    ShaderKey prev = Key();
    for (const Change& c : seen) {
        c.apply();
        const ShaderKey k = Key();
        EXPECT_FALSE(k == prev) << c.what;
        EXPECT_NE(HashShaderKey(k), HashShaderKey(prev)) << c.what;
        prev = k;
    }
}

TEST_F(GxShaderKeyTest, DrawsCarryKeyOfTheirStateAndSerialChangesWithState) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    // There is no closing call: the draw is complete once the single announced vertex has its
    // position, the only attribute in the descriptor.
    auto point = [] {
        Begin(POINTS, VTXFMT0, 1);
        Position3f32(0, 0, 0);
    };
    // Two draws with nothing between them must share a serial, so that the back end may batch
    // them; the stage count then changes before the third.
    point();
    point();
    SetNumTevStages(3);
    point();
    // An assertion that stops the test, since the lines below index the first three draws.
    ASSERT_EQ(backend.draws.size(), 3u);
    EXPECT_EQ(backend.draws[0].serial, backend.draws[1].serial);
    EXPECT_NE(backend.draws[1].serial, backend.draws[2].serial);
    EXPECT_EQ(backend.draws[0].key.numTevStages, 1);
    EXPECT_EQ(backend.draws[2].key.numTevStages, 3);
    EXPECT_TRUE(backend.draws[2].key == Key());
}

// Every call that changes a key setting reaches the next draw's key, however many draws with
// other changes (matrices) came between; the same call made again changes nothing, not even the
// serial.
TEST_F(GxShaderKeyTest, EveryKeySettingReachesTheNextDrawAndRepeatsChangeNothing) {
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    // A stage that reads the constant, the channel and the texture, so that every selector shows.
    SetNumChans(1);
    SetNumTexGens(1);
    // One counted indirect stage makes the scale of INDTEXSTAGE0 part of the key; stages past the
    // count stay zero.
    SetNumIndStages(1);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
    SetTevColorIn(TEVSTAGE0, CC_KONST, CC_RASC, CC_TEXC, CC_ZERO);
    SetTevAlphaIn(TEVSTAGE0, CA_KONST, CA_RASA, CA_TEXA, CA_ZERO);
    auto point = [&] {
        Begin(POINTS, VTXFMT0, 1);
        Position3f32(0, 0, 0);
        // Returns a copy of the record, so it stays valid when later draws are added to the list.
        return backend.draws.back();
    };
    struct Change {
        const char* what;
        void (*apply)();
    };
    // The order matters, as each entry builds on those before it. The swap table entry changes
    // table 2, which stage 0 reads only since the swap mode entry; INDTEXSTAGE1, TEXCOORD1 and
    // COLOR1A1 are changed only after their counts were raised to 2. Coordinate 1 must also be
    // read by a counted stage, or NormaliseUnreadGenerators would hide its new settings.
    const Change changes[] = {
        {"stages", [] { SetNumTevStages(2); }},
        {"colour inputs", [] { SetTevColorIn(TEVSTAGE0, CC_KONST, CC_RASC, CC_TEXC, CC_C1); }},
        {"alpha inputs", [] { SetTevAlphaIn(TEVSTAGE0, CA_KONST, CA_RASA, CA_TEXA, CA_A1); }},
        {"colour op", [] { SetTevColorOp(TEVSTAGE0, TEV_SUB, TB_ADDHALF, CS_SCALE_2, false, TEVREG1); }},
        {"alpha op", [] { SetTevAlphaOp(TEVSTAGE0, TEV_SUB, TB_ADDHALF, CS_SCALE_2, false, TEVREG1); }},
        {"constant colour selector", [] { SetTevKColorSel(TEVSTAGE0, TEV_KCSEL_K2); }},
        {"constant alpha selector", [] { SetTevKAlphaSel(TEVSTAGE0, TEV_KASEL_K1_A); }},
        {"order", [] { SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP3, COLOR0A0); }},
        {"swap mode", [] { SetTevSwapMode(TEVSTAGE0, TEV_SWAP1, TEV_SWAP2); }},
        {"swap table", [] { SetTevSwapModeTable(TEV_SWAP2, CH_ALPHA, CH_RED, CH_RED, CH_RED); }},
        {"indirect stages", [] { SetNumIndStages(2); }},
        {"indirect order", [] { SetIndTexOrder(INDTEXSTAGE1, TEXCOORD0, TEXMAP5); }},
        {"indirect scale", [] { SetIndTexCoordScale(INDTEXSTAGE0, ITS_4, ITS_2); }},
        {"stage indirect",
         [] {
             SetTevIndirect(TEVSTAGE0, INDTEXSTAGE1, ITF_5, ITB_S, ITM_1, ITW_OFF, ITW_OFF, false, false,
                            ITBA_OFF);
         }},
        {"alpha compare", [] { SetAlphaCompare(GREATER, 0, AOP_OR, LESS, 0); }},
        {"fog type", [] { SetFog(FOG_PERSP_EXP, 0, 1, 0, 1, Color{}); }},
        {"generators", [] { SetNumTexGens(2); }},
        {"generator", [] { SetTexCoordGen2(TEXCOORD1, TG_MTX3x4, TG_NRM, TEXMTX2, true, PTTEXMTX0 + 3); }},
        {"channels", [] { SetNumChans(2); }},
        {"channel control", [] { SetChanCtrl(COLOR1A1, true, SRC_VTX, SRC_REG, 5, DF_SIGN, AF_SPOT); }},
    };
    Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    ShaderKey prev = point().key;
    for (const Change& c : changes) {
        c.apply();
        // Taken after the first call, so that the second one, with equal values, must leave it
        // alone. This holds as long as a setter calls TouchKey only when Assign reports a new
        // value.
        const uint64_t serial = GetState().serial;
        c.apply();
        EXPECT_EQ(GetState().serial, serial) << c.what << ": made again";
        // A draw, a matrix change and another draw: both carry the new key.
        const ShaderKey first = point().key;
        // The translation grows each round, so the load brings a new matrix every time. Matrices
        // are not in the key, so the second draw must still carry the first one's key.
        m[0][3] += 1.0f;
        LoadPosMtxImm(m, PNMTX0);
        const test::RecordedDraw second = point();
        EXPECT_FALSE(first == prev) << c.what;
        EXPECT_TRUE(first == Key()) << c.what;
        EXPECT_TRUE(second.key == first) << c.what;
        EXPECT_EQ(second.serial, GetState().serial) << c.what;
        prev = first;
    }
}

// A stage whose lookup is disabled still scales its coordinates by its own map's size when it is
// indirect; a direct one uses no map, so it makes no new program.
TEST_F(GxShaderKeyTest, DisabledLookupKeepsItsMapOnlyWhereTheSizeCounts) {
    struct Case {
        const char* what;
        bool indirect;
        uint32_t map;
        // The expected key bytes; 0xFF means no map.
        uint8_t texMap, texDisabled;
    };
    // StageKey first strips TEX_DISABLE, then flags only real maps: TEXMAP2 with the bit gives map
    // 2 and texDisabled 1, while TEXMAP_NULL with it stays 0xFF and unflagged. A direct stage then
    // drops a flagged map, giving 0xFF and 0.
    const Case cases[] = {
        {"indirect, disabled", true, TEXMAP2 | TEX_DISABLE, 2, 1},
        {"indirect, enabled", true, TEXMAP2, 2, 0},
        {"indirect, no map", true, TEXMAP_NULL | TEX_DISABLE, 0xFF, 0},
        {"direct, disabled", false, TEXMAP2 | TEX_DISABLE, 0xFF, 0},
        {"direct, enabled", false, TEXMAP2, 2, 0},
    };
    SetNumIndStages(1);
    for (const Case& c : cases) {
        // ITM_0 alone makes the stage indirect. The state is shared by the cases, so the direct
        // ones have to undo it explicitly.
        if (c.indirect)
            SetTevIndirect(TEVSTAGE0, INDTEXSTAGE0, ITF_8, ITB_S, ITM_0, ITW_OFF, ITW_OFF, false, false,
                           ITBA_OFF);
        else
            SetTevDirect(TEVSTAGE0);
        SetTevOrder(TEVSTAGE0, TEXCOORD0, c.map, COLOR0A0);
        const ShaderKey k = Key();
        EXPECT_EQ(k.stages[0].texMap, c.texMap) << c.what;
        EXPECT_EQ(k.stages[0].texDisabled, c.texDisabled) << c.what;
    }
    // Stage 0 is still direct from the last case, so a disabled map and no map at all must give
    // identical keys.
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP2 | TEX_DISABLE, COLOR0A0);
    const ShaderKey disabled = Key();
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP_NULL, COLOR0A0);
    EXPECT_TRUE(disabled == Key());
}

// Two stages read one map's channels through broadcast swaps, as a terrain's layers take their
// weights from an alpha map, and a third reads another map as it is.
void TwoChannelsOfOneMap(TevSwapSel first, TevSwapSel second) {
    SetNumTevStages(3);
    SetNumTexGens(1);
    // Callers run this again after their own changes, so the counts, the direct mode and the stage
    // orders are set afresh each time.
    SetNumChans(0);
    SetTevDirect(TEVSTAGE0);
    SetTevSwapModeTable(TEV_SWAP1, CH_RED, CH_RED, CH_RED, CH_RED);
    SetTevSwapModeTable(TEV_SWAP2, CH_GREEN, CH_GREEN, CH_GREEN, CH_GREEN);
    SetTevSwapModeTable(TEV_SWAP3, CH_BLUE, CH_BLUE, CH_BLUE, CH_BLUE);
    for (TevStageID s : {TEVSTAGE0, TEVSTAGE1}) {
        SetTevOrder(s, TEXCOORD0, TEXMAP1, COLOR_NULL);
        // Blends from the previous colour to CC_C1 by the texture's alpha. The broadcast tables
        // put one channel into all four outputs, so table 1 makes that weight the map's red and
        // table 2 its green.
        SetTevColorIn(s, CC_CPREV, CC_C1, CC_TEXA, CC_ZERO);
        SetTevAlphaIn(s, CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV);
    }
    // The second argument is the swap of the rasterised colour, the third that of the texture;
    // only the latter can move into a sampler.
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, first);
    SetTevSwapMode(TEVSTAGE1, TEV_SWAP0, second);
    SetTevOrder(TEVSTAGE2, TEXCOORD0, TEXMAP0, COLOR_NULL);
    // With a and d zero this multiplies the previous colour by map 0's texel.
    SetTevColorIn(TEVSTAGE2, CC_ZERO, CC_CPREV, CC_TEXC, CC_ZERO);
}

TEST_F(GxShaderKeyTest, TextureSwapsMoveIntoSamplersOfTheirOwn) {
    TwoChannelsOfOneMap(TEV_SWAP1, TEV_SWAP2);
    MovedSwaps moved;
    const ShaderKey k = MoveTextureSwaps(Key(), 0, 16, moved);
    ASSERT_EQ(moved.count, 2);
    EXPECT_EQ(moved.map[0], 1);
    EXPECT_EQ(moved.map[1], 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(moved.swizzle[0][c], CH_RED);
        EXPECT_EQ(moved.swizzle[1][c], CH_GREEN);
    }
    // texSampler counts from 1, as 0 means the map's own unit; sampler n is described by entry n -
    // 1 of `moved`.
    EXPECT_EQ(k.stages[0].texSampler, 1);
    EXPECT_EQ(k.stages[1].texSampler, 2);
    EXPECT_EQ(k.stages[2].texSampler, 0);
    EXPECT_EQ(k.stages[0].texMap, 1); // still sizes the stage's coordinates
    // Covers all 16 entries, since those past the stage count are zeroed when the key is built.
    for (const TevStageKey& st : k.stages) EXPECT_EQ(st.texSwap, 0);
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(k.swapTables[t][c], c) << "table " << t;

    // Other channels, the same order or the same channel twice: one program.
    for (auto [first, second] : {std::pair{TEV_SWAP3, TEV_SWAP1}, std::pair{TEV_SWAP2, TEV_SWAP2}}) {
        TwoChannelsOfOneMap(first, second);
        MovedSwaps other;
        // The channel choice is now found only in `moved`, so whoever uses the shared program must
        // take the texel order from there. Two stages with the same map and order still get a
        // sampler each, hence the count of 2 for the second pair too.
        EXPECT_TRUE(MoveTextureSwaps(Key(), 0, 16, other) == k);
        EXPECT_EQ(other.count, 2);
    }
}

// What stays in the program: swaps of the rasterised colour, of maps whose texels cannot be
// reordered, of stages past the samplers there are, and of stages that read no texture.
TEST_F(GxShaderKeyTest, SwapsThatCannotMoveStayInTheProgram) {
    struct Case {
        const char* what;
        void (*apply)();
        // A bit per map: 1u << 1 keeps map 1, the one both swapping stages read.
        uint8_t keepMaps;
        int maxSamplers;
        int moved;
        bool table1Kept; // the red table stays for a stage that still swaps
        bool table2Kept; // the green one
    };
    // Stages are taken in order. With one sampler, stage 0 moves and the count reaches 1, so stage
    // 1 stays: table 1 has no reader left and becomes the identity, while table 2 is kept.
    const Case cases[] = {
        {"both move", [] {}, 0, 16, 2, false, false},
        {"map kept", [] {}, 1u << 1, 16, 0, true, true},
        {"other map kept", [] {}, 1u << 0, 16, 2, false, false},
        {"one sampler", [] {}, 0, 1, 1, false, true},
        {"no samplers", [] {}, 0, 0, 0, true, true},
        {"identity swaps", [] { SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP0); }, 0, 16, 1, false, false},
        {"rasterised swap shares the table",
         [] {
             SetNumChans(1);
             SetTevOrder(TEVSTAGE1, TEXCOORD0, TEXMAP1, COLOR0A0);
             // Stage 1's rasterised colour uses table 1, which stage 0's texture also used. Both
             // texture swaps move, but table 1 must survive for the rasterised colour.
             SetTevSwapMode(TEVSTAGE1, TEV_SWAP1, TEV_SWAP2);
             SetTevColorIn(TEVSTAGE1, CC_RASC, CC_C1, CC_TEXA, CC_ZERO);
         },
         0, 16, 2, true, false},
        {"no texture read", [] { SetTevColorIn(TEVSTAGE1, CC_CPREV, CC_C1, CC_KONST, CC_ZERO); }, 0, 16, 1,
         false, false},
        {"lookup disabled",
         [] {
             SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP1 | TEX_DISABLE, COLOR_NULL);
             // The wrap makes the stage indirect, so map 1 stays in the key with texDisabled 1.
             // Its texels are not read, so there is no swap to move and only stage 1 gets a
             // sampler.
             SetTevIndirect(TEVSTAGE0, INDTEXSTAGE0, ITF_8, ITB_NONE, ITM_OFF, ITW_16, ITW_OFF, false, false,
                            ITBA_OFF);
         },
         0, 16, 1, false, false},
    };
    for (const Case& c : cases) {
        TwoChannelsOfOneMap(TEV_SWAP1, TEV_SWAP2);
        c.apply();
        const ShaderKey full = Key();
        MovedSwaps moved;
        const ShaderKey k = MoveTextureSwaps(full, c.keepMaps, c.maxSamplers, moved);
        EXPECT_EQ(moved.count, c.moved) << c.what;
        int samplers = 0, swapping = 0;
        for (int i = 0; i < k.numTevStages; ++i) {
            samplers += k.stages[i].texSampler != 0;
            swapping += k.stages[i].texSampler == 0 && k.stages[i].texSwap != 0;
            // A moved stage's texels are already reordered; a swap left in the program would
            // reorder them twice.
            EXPECT_FALSE(k.stages[i].texSampler && k.stages[i].texSwap) << c.what;
        }
        EXPECT_EQ(samplers, c.moved) << c.what;
        // Two components tell the broadcast from the identity, whose second output is green rather
        // than red.
        EXPECT_EQ(k.swapTables[1][0] == CH_RED && k.swapTables[1][1] == CH_RED, c.table1Kept) << c.what;
        EXPECT_EQ(k.swapTables[2][0] == CH_GREEN && k.swapTables[2][1] == CH_GREEN, c.table2Kept) << c.what;
        // Nothing to move leaves the key as it was.
        if (c.moved == 0) {
            EXPECT_TRUE(k == full) << c.what;
        }
    }
}

// A generator's settings count only while something reads its coordinates: a stage that samples
// or offsets by them, an indirect stage, or an emboss generator read in turn.
TEST_F(GxShaderKeyTest, GeneratorsNothingReadsLeaveTheKeyAlone) {
    struct Case {
        const char* what;
        void (*reader)(); // makes something read generator 2, or nothing
        bool read;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a stage without a map", [] { SetTevOrder(TEVSTAGE1, TEXCOORD2, TEXMAP_NULL, COLOR0A0); }, false},
        {"a stage past the count", [] { SetTevOrder(TEVSTAGE3, TEXCOORD2, TEXMAP1, COLOR_NULL); }, false},
        {"a stage sampling", [] { SetTevOrder(TEVSTAGE1, TEXCOORD2, TEXMAP1, COLOR_NULL); }, true},
        {"an indirect stage",
         [] {
             SetNumIndStages(1);
             SetIndTexOrder(INDTEXSTAGE0, TEXCOORD2, TEXMAP2);
         },
         true},
        {"an offset stage without a lookup",
         [] {
             // A stage's offset counts as a reader only while there is at least one indirect
             // stage.
             SetNumIndStages(1);
             // The indirect stage looks up by coordinate 0, so that stage 1's offset is the only
             // possible reader of generator 2.
             SetIndTexOrder(INDTEXSTAGE0, TEXCOORD0, TEXMAP2);
             SetTevOrder(TEVSTAGE1, TEXCOORD2, TEXMAP1 | TEX_DISABLE, COLOR_NULL);
             SetTevIndirect(TEVSTAGE1, INDTEXSTAGE0, ITF_8, ITB_NONE, ITM_0, ITW_OFF, ITW_OFF, false, false,
                            ITBA_OFF);
         },
         true},
        {"an emboss generator nothing reads",
         [] { SetTexCoordGen(TEXCOORD3, TG_BUMP0, TG_TEXCOORD2, IDENTITY); }, false},
        {"an emboss generator a stage reads",
         [] {
             // Generators are decided from the last to the first: stage 1 reads 3, and 3 then
             // marks its source, 2. In the case above nothing reads 3, so 2 stays unread as well.
             SetTexCoordGen(TEXCOORD3, TG_BUMP0, TG_TEXCOORD2, IDENTITY);
             SetTevOrder(TEVSTAGE1, TEXCOORD3, TEXMAP1, COLOR_NULL);
         },
         true},
    };
    for (const Case& c : cases) {
        // The readers leave indirect stages and orders behind, so each case starts from a fresh
        // fixture.
        SetUp();
        SetNumTevStages(2);
        SetNumTexGens(4);
        SetNumChans(1);
        SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
        SetTevOrder(TEVSTAGE1, TEXCOORD1, TEXMAP0, COLOR0A0);
        c.reader();
        // Generator 2 gets two settings that differ in every argument. The two keys differ exactly
        // when something reads it; otherwise both hold the same colour-driven generator.
        SetTexCoordGen2(TEXCOORD2, TG_MTX3x4, TG_NRM, TEXMTX1, true, PTTEXMTX0 + 6);
        const ShaderKey first = Key();
        SetTexCoordGen2(TEXCOORD2, TG_MTX2x4, TG_POS, TEXMTX3, false, PTIDENTITY);
        const ShaderKey second = Key();
        EXPECT_EQ(!(first == second), c.read) << c.what;
        if (!c.read) {
            EXPECT_EQ(first.texGens[2].type, TG_SRTG) << c.what;
            EXPECT_EQ(first.texGens[2].postMtx, PTIDENTITY) << c.what;
        }
        // The generators that are read keep their settings.
        EXPECT_EQ(first.texGens[0].type, TG_MTX2x4) << c.what;
    }
}

// Sixteen stage counts times sixteen first inputs of the last stage give 256 different keys. The
// set of keys confirms that they are distinct, which makes the count of distinct hashes
// meaningful.
TEST_F(GxShaderKeyTest, HashSpreadsDistinctKeys) {
    std::unordered_set<uint64_t> hashes;
    std::unordered_set<ShaderKey, ShaderKeyHash> keys;
    for (uint32_t stages = 1; stages <= 16; ++stages) {
        for (uint32_t arg = 0; arg < 16; ++arg) {
            SetNumTevStages(static_cast<uint8_t>(stages));
            SetTevColorIn(static_cast<TevStageID>(stages - 1), static_cast<TevColorArg>(arg), CC_ZERO,
                          CC_ZERO, CC_ZERO);
            const ShaderKey k = Key();
            hashes.insert(HashShaderKey(k));
            keys.insert(k);
        }
    }
    EXPECT_EQ(keys.size(), 256u);
    EXPECT_EQ(hashes.size(), 256u);
}

// Pictures: an indirect stage that only computes coordinates (lookup disabled) and a second
// stage that adds them and looks up another map, the two maps of different sizes.
class GxDisabledLookupPixelTest : public gltest::GLPixelTest {};

// One I8 image of `w` x 4 texels (whole 8 x 4 tiles, left to right), texel = value(column).
template <typename F>
std::vector<uint8_t> I8Row(int w, F value) {
    std::vector<uint8_t> out(std::size_t(w) * 4);
    // A tile is 32 bytes, four rows of eight one-byte texels. With w = 16, column 9 of row 2 lies
    // in tile 1 at 32 + 16 + 1 = 49. A width that is not a multiple of 8 would leave its last
    // columns zero.
    for (int tile = 0; tile < w / 8; ++tile)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) out[std::size_t(tile * 32 + y * 8 + x)] = value(tile * 8 + x);
    return out;
}

TEST_F(GxDisabledLookupPixelTest, IndirectCoordinatesUseTheirOwnMapSize) {
    UseTexCoords();
    // Map 0: the indirect offsets (130 everywhere: s + 2 with the -128 bias); map 1: the looked-up
    // texture, 8 x 4 intensities by column; map 2: 16 x 4, sizes stage 0 and is never read.
    const std::vector<uint8_t> offsets = I8Row(8, [](int) { return 130; });
    // Each column has its own intensity, 10 to 150 in steps of 20, so the red that is read back
    // names the texel.
    const std::vector<uint8_t> lookedUp = I8Row(8, [](int x) { return 20 * x + 10; });
    const std::vector<uint8_t> sizing = I8Row(16, [](int) { return 255; });
    TexObj offsetsObj, lookedUpObj, sizingObj;
    LoadTexture(offsetsObj, offsets.data(), 8, 4, TexFormat::I8, TEXMAP0, REPEAT);
    // Repeating is needed: the coordinates run past the 8 texels, up to texel 17 at the last
    // column checked.
    LoadTexture(lookedUpObj, lookedUp.data(), 8, 4, TexFormat::I8, TEXMAP1, REPEAT);
    LoadTexture(sizingObj, sizing.data(), 16, 4, TexFormat::I8, TEXMAP2, REPEAT);
    SetNumIndStages(1);
    SetIndTexOrder(INDTEXSTAGE0, TEXCOORD0, TEXMAP0);
    SetIndTexCoordScale(INDTEXSTAGE0, ITS_1, ITS_1);
    // The exponent of 1 passed below doubles the matrix, so 0.5 becomes a factor of 1 and the
    // biased offset 130 - 128 = 2 moves s by two texels. The zero second row leaves t alone.
    const float m[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    SetIndTexMtx(ITM_0, m, 1);
    SetNumTevStages(2);
    // Stage 0: coordinate in map 2's texels plus the offset of 2, no lookup.
    SetTevIndirect(TEVSTAGE0, INDTEXSTAGE0, ITF_8, ITB_S, ITM_0, ITW_OFF, ITW_OFF, false, false, ITBA_OFF);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP2 | TEX_DISABLE, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    // Stage 1: its own coordinate wrapped to zero plus stage 0's, looked up in map 1.
    SetTevIndirect(TEVSTAGE1, INDTEXSTAGE0, ITF_8, ITB_NONE, ITM_OFF, ITW_0, ITW_0, true, false, ITBA_OFF);
    SetTevOrder(TEVSTAGE1, TEXCOORD0, TEXMAP1, COLOR_NULL);
    // Replaces whatever stage 0 put out, so the picture shows this lookup only.
    SetTevOp(TEVSTAGE1, REPLACE);
    DrawTexRect(0, 0, 64, 32, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    for (int col = 0; col < 8; ++col) {
        // Pixel centre u = (8 col + 4.5) / 64: map 1's texel floor(16 u + 2) = 2 col + 3 (wrapped).
        const int want = 20 * ((2 * col + 3) % 8) + 10;
        // Column 0 expects texel 3, intensity 70. Had stage 0 been sized by the 8-texel map 1, 8 u
        // + 2 would give texel 2 and 50. Column 3 reaches texel 9, which wraps to 1 and gives 30.
        EXPECT_EQ(int(gltest::R(Peek(uint16_t(col * 8 + 4), 12))), want) << "column " << col;
    }
}

} // namespace
} // namespace host::gx
