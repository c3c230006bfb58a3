#include "host/gx/GXShaderKey.h"
#include "host/gx/GXTestBackend.h"
#include <unordered_set>

namespace host::gx {
namespace {

using test::GxTest;

class GxShaderKeyTest : public GxTest {};

ShaderKey Key() {
    return BuildShaderKey(GetState());
}

TEST_F(GxShaderKeyTest, CarriesWhatTheProgramNeeds) {
    SetNumTevStages(2);
    SetTevOrder(TEVSTAGE1, TEXCOORD0, TEXMAP3, COLOR0A0);
    SetTevColorIn(TEVSTAGE1, CC_RASC, CC_TEXC, CC_KONST, CC_CPREV);
    SetTevColorOp(TEVSTAGE1, TEV_COMP_RGB8_EQ, TB_ZERO, CS_SCALE_2, false, TEVREG0);
    SetTevKColorSel(TEVSTAGE1, TEV_KCSEL_K2_B);
    SetTevSwapMode(TEVSTAGE1, TEV_SWAP2, TEV_SWAP1);
    SetTevSwapModeTable(TEV_SWAP1, CH_BLUE, CH_GREEN, CH_RED, CH_ALPHA);
    SetNumTexGens(1);
    SetTexCoordGen2(TEXCOORD0, TG_MTX3x4, TG_NRM, TEXMTX1, true, PTTEXMTX0 + 6);
    SetNumChans(1);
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
             SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR1A1);
         }},
        {"constant colours and registers",
         [] {
             SetTevKColor(KCOLOR1, Color{1, 2, 3, 4});
             SetTevColor(TEVREG2, Color{5, 6, 7, 8});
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
    auto point = [] {
        Begin(POINTS, VTXFMT0, 1);
        Position3f32(0, 0, 0);
    };
    point();
    point();
    SetNumTevStages(3);
    point();
    ASSERT_EQ(backend.draws.size(), 3u);
    EXPECT_EQ(backend.draws[0].serial, backend.draws[1].serial);
    EXPECT_NE(backend.draws[1].serial, backend.draws[2].serial);
    EXPECT_EQ(backend.draws[0].key.numTevStages, 1);
    EXPECT_EQ(backend.draws[2].key.numTevStages, 3);
    EXPECT_TRUE(backend.draws[2].key == Key());
}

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

} // namespace
} // namespace host::gx
