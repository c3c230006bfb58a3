// Pixel tests of the OpenGL back end through an offscreen context: each draws with GX calls and
// reads the EFB (PeekARGB) or the presented picture; expected values come from the console's
// formulas (combiner, blending, fog, lighting), with a tolerance of a couple of LSB.
#include "host/gx/GLBackend.h"
#include "host/gx/GLTestFixture.h"
#include "host/gx/GLTextureCache.h"
#include "host/gx/GXState.h"
#include "host/gx/ShaderCache.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace host::gx::gltest {

namespace {

// ---- TEV colour and alpha operations ---------------------------------------------------------

struct TevCase {
    const char* name;
    // Worked example: a = 40, b = 200, c = 128, d = 0 mixes to (40 * 127 + 200 * 128) / 255 =
    // 120.3, so the pixel should read 120 within the tolerance.
    uint8_t a, b, c, d; // the four inputs, fed through REG0-REG2 and KONST0 (0..255)
    TevOp op;
    TevBias bias;
    TevScale scale;
    bool clamp;
};

// out = (d +/- ((1 - c) a + c b) + bias) * scale, clamped to 0..255 (the EFB keeps 8 bits either
// way; without clamp the register keeps the wider value, tested in the chain below).
int Combine(const TevCase& t) {
    // The weight runs over 255, not 256, so c = 255 yields exactly b and c = 0 exactly a. The
    // working values are doubles, so neither a negative sum nor one above 255 is cut before the
    // bias and the scale.
    double lerp = (t.a * (255.0 - t.c) + t.b * double(t.c)) / 255.0;
    double v = t.d + (t.op == TEV_SUB ? -lerp : lerp);
    if (t.bias == TB_ADDHALF) v += 128;
    if (t.bias == TB_SUBHALF) v -= 128;
    // Indexed by the TevScale value itself, so the order 1, 2, 4, 0.5 has to match CS_SCALE_1,
    // CS_SCALE_2, CS_SCALE_4, CS_DIVIDE_2.
    static const double scales[4] = {1, 2, 4, 0.5};
    v *= scales[t.scale];
    // The one rounding and the one clamp come last: 200 subtracted from 50 gives -150 and reads 0,
    // and 201 / 2 = 100.5 rounds to 101.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// The rows separate effects that could hide each other. "lerp quarter plus d" gives 79.9 + 30 =
// 110, so d has to be added after the mix. "bias then scale" gives (10 + 128) * 2 = 276 and
// saturates at 255, while scaling first would give 10 * 2 + 128 = 148.
const TevCase kTevCases[] = {
    {"add", 40, 200, 0, 10, TEV_ADD, TB_ZERO, CS_SCALE_1, true},
    {"lerp half", 40, 200, 128, 0, TEV_ADD, TB_ZERO, CS_SCALE_1, true},
    {"lerp full", 40, 200, 255, 0, TEV_ADD, TB_ZERO, CS_SCALE_1, true},
    {"lerp quarter plus d", 100, 20, 64, 30, TEV_ADD, TB_ZERO, CS_SCALE_1, true},
    {"sub", 60, 0, 0, 200, TEV_SUB, TB_ZERO, CS_SCALE_1, true},
    {"sub below zero clamps", 200, 0, 0, 50, TEV_SUB, TB_ZERO, CS_SCALE_1, true},
    {"add half", 20, 0, 0, 10, TEV_ADD, TB_ADDHALF, CS_SCALE_1, true},
    {"sub half", 200, 0, 0, 10, TEV_ADD, TB_SUBHALF, CS_SCALE_1, true},
    {"scale 2", 50, 0, 0, 20, TEV_ADD, TB_ZERO, CS_SCALE_2, true},
    {"scale 4", 30, 0, 0, 10, TEV_ADD, TB_ZERO, CS_SCALE_4, true},
    {"scale 4 saturates", 100, 0, 0, 0, TEV_ADD, TB_ZERO, CS_SCALE_4, true},
    {"divide 2", 201, 0, 0, 0, TEV_ADD, TB_ZERO, CS_DIVIDE_2, true},
    {"bias then scale", 10, 0, 0, 0, TEV_ADD, TB_ADDHALF, CS_SCALE_2, true},
};

// Inputs: a = REG0, b = REG1, c = REG2, d = KONST0 (konst selector K0 / K0_A).
void SetupInputs(const TevCase& t, bool alpha) {
    // Each input is written to all four channels of its register, so one case serves the colour
    // combiner and the alpha combiner and gives one expected number for R, G, B or A.
    SetTevColor(TEVREG0, Color{t.a, t.a, t.a, t.a});
    SetTevColor(TEVREG1, Color{t.b, t.b, t.b, t.b});
    SetTevColor(TEVREG2, Color{t.c, t.c, t.c, t.c});
    SetTevKColor(KCOLOR0, Color{t.d, t.d, t.d, t.d});
    // Both selectors are set whichever half is under test, because the other half may read the
    // konst as well: in the colour run the alpha output is simply d.
    SetTevKColorSel(TEVSTAGE0, TEV_KCSEL_K0);
    SetTevKAlphaSel(TEVSTAGE0, TEV_KASEL_K0_A);
    if (alpha) {
        // The alpha run parks the colour combiner on a constant one with a plain add, so that the
        // case's op, bias and scale reach the alpha combiner alone.
        SetTevColorIn(TEVSTAGE0, CC_ZERO, CC_ZERO, CC_ZERO, CC_ONE);
        SetTevColorOp(TEVSTAGE0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
        SetTevAlphaIn(TEVSTAGE0, CA_A0, CA_A1, CA_A2, CA_KONST);
        SetTevAlphaOp(TEVSTAGE0, t.op, t.bias, t.scale, t.clamp, TEVPREV);
    } else {
        // The colour run does the reverse: the case drives the colour combiner, and alpha passes
        // the konst through unchanged.
        SetTevColorIn(TEVSTAGE0, CC_C0, CC_C1, CC_C2, CC_KONST);
        SetTevColorOp(TEVSTAGE0, t.op, t.bias, t.scale, t.clamp, TEVPREV);
        SetTevAlphaIn(TEVSTAGE0, CA_ZERO, CA_ZERO, CA_ZERO, CA_KONST);
        SetTevAlphaOp(TEVSTAGE0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    }
}

TEST_F(GLPixelTest, TevColorOperationsFollowTheCombinerFormula) {
    // A pixel format that holds an alpha channel. The alpha test below reads its result back from
    // that channel.
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    for (const TevCase& t : kTevCases) {
        // The cases run in one test body, so the trace names the row of kTevCases when an
        // expectation fails.
        SCOPED_TRACE(t.name);
        SetupInputs(t, false);
        // The vertex colour plays no part, since the stage reads registers and the konst only.
        // White merely fills the argument.
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});
        uint32_t c = Peek(8, 8);
        int want = Combine(t);
        EXPECT_NEAR(int(R(c)), want, 2);
        EXPECT_NEAR(int(G(c)), want, 2);
        EXPECT_NEAR(int(B(c)), want, 2);
    }
}

TEST_F(GLPixelTest, TevAlphaOperationsFollowTheCombinerFormula) {
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    for (const TevCase& t : kTevCases) {
        SCOPED_TRACE(t.name);
        SetupInputs(t, true);
        // Every case draws over the same 16 x 16 area without a clear between them. This works
        // because each draw replaces the pixel that is read.
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});
        EXPECT_NEAR(int(A(Peek(8, 8))), Combine(t), 2);
    }
}

// ---- Chains, comparisons, konst, swaps ---------------------------------------------------------

TEST_F(GLPixelTest, TwoStageChainKeepsTheUnclampedRegister) {
    // Stage 0: PREV = 50 - 200 (clamped or not); stage 1: PREV + 200 into the pixel.
    for (bool clamp : {false, true}) {
        SCOPED_TRACE(clamp ? "clamped" : "unclamped");
        // Two stages are needed because the EFB holds 8 bits: a negative value can be seen only by
        // letting a later stage add to it.
        SetNumTevStages(2);
        SetTevColor(TEVREG0, Color{50, 50, 50, 50});
        SetTevColor(TEVREG1, Color{200, 200, 200, 200});
        SetTevKColor(KCOLOR0, Color{200, 200, 200, 200});
        // a = 0, b = 200, c = one, d = 50 with TEV_SUB gives 50 - 200 = -150. It is written to
        // TEVREG2, which stage 1 reads back as CC_C2.
        SetTevColorIn(TEVSTAGE0, CC_ZERO, CC_C1, CC_ONE, CC_C0);
        SetTevColorOp(TEVSTAGE0, TEV_SUB, TB_ZERO, CS_SCALE_1, clamp, TEVREG2);
        SetTevOrder(TEVSTAGE1, TEXCOORD_NULL, TEXMAP_NULL, COLOR_NULL);
        SetTevKColorSel(TEVSTAGE1, TEV_KCSEL_K0);
        SetTevColorIn(TEVSTAGE1, CC_ZERO, CC_ZERO, CC_ZERO, CC_C2);
        SetTevColorIn(TEVSTAGE1, CC_KONST, CC_ZERO, CC_ZERO, CC_C2);
        // With a = 0, b = one and c = konst the mix is the konst itself, so stage 1 outputs C2 +
        // 200.
        SetTevColorIn(TEVSTAGE1, CC_ZERO, CC_ONE, CC_KONST, CC_C2);
        SetTevColorOp(TEVSTAGE1, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});
        // Clamped, stage 0 stores 0 and the pixel is 0 + 200 = 200. Unclamped, it stores -150 and
        // the pixel is -150 + 200 = 50.
        int want = clamp ? 200 : 50;
        EXPECT_NEAR(int(R(Peek(8, 8))), want, 2);
    }
}

TEST_F(GLPixelTest, TevComparisonsSelectC) {
    // One comparison with its two operands. The output is d plus c where "a op b" holds; d is zero
    // here, so a channel reads either 77 or 0.
    struct Case {
        const char* name;
        TevOp op;
        Color a, b;
        std::array<int, 3> want; // c = 77 where the comparison holds, else 0
    };
    // The 16-bit and 24-bit forms join channels into one number with red lowest. For "gr16 gt", a
    // = 1 * 256 + 5 = 261 beats b = 200 although its red is smaller. For "bgr24 gt", a = 65536
    // just beats b = 65535. The rgb8 forms decide each channel separately, so their expected
    // triples are mixed.
    const Case cases[] = {
        {"r8 gt", TEV_COMP_R8_GT, {100, 0, 0, 0}, {50, 90, 90, 0}, {77, 77, 77}},
        {"r8 gt false", TEV_COMP_R8_GT, {50, 0, 0, 0}, {50, 0, 0, 0}, {0, 0, 0}},
        {"r8 eq", TEV_COMP_R8_EQ, {50, 1, 2, 0}, {50, 9, 9, 0}, {77, 77, 77}},
        {"gr16 gt uses green", TEV_COMP_GR16_GT, {5, 1, 0, 0}, {200, 0, 0, 0}, {77, 77, 77}},
        {"gr16 eq", TEV_COMP_GR16_EQ, {5, 1, 9, 0}, {5, 1, 0, 0}, {77, 77, 77}},
        {"bgr24 gt uses blue", TEV_COMP_BGR24_GT, {0, 0, 1, 0}, {255, 255, 0, 0}, {77, 77, 77}},
        {"bgr24 eq false", TEV_COMP_BGR24_EQ, {1, 2, 3, 0}, {1, 2, 4, 0}, {0, 0, 0}},
        {"rgb8 gt per component", TEV_COMP_RGB8_GT, {100, 10, 50, 0}, {50, 50, 50, 0}, {77, 0, 0}},
        {"rgb8 eq per component", TEV_COMP_RGB8_EQ, {100, 10, 50, 0}, {50, 10, 50, 0}, {0, 77, 77}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SetTevColor(TEVREG0, t.a);
        SetTevColor(TEVREG1, t.b);
        SetTevColor(TEVREG2, Color{77, 77, 77, 77});
        SetTevColorIn(TEVSTAGE0, CC_C0, CC_C1, CC_C2, CC_ZERO);
        SetTevColorOp(TEVSTAGE0, t.op, TB_ZERO, CS_SCALE_1, true, TEVPREV);
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});
        uint32_t c = Peek(8, 8);
        // Exact equality is possible here: the comparison picks 77 or 0 whole, and no
        // interpolation or rounding takes part.
        EXPECT_EQ(int(R(c)), t.want[0]);
        EXPECT_EQ(int(G(c)), t.want[1]);
        EXPECT_EQ(int(B(c)), t.want[2]);
    }
    // Alpha: the 8-bit alpha comparisons.
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    // The first element spells out its array type so that the braced ones after it convert to the
    // same type. The op travels as an int and is cast back to TevOp at the call.
    for (auto [op, a, b, want] : {std::array<int, 4>{TEV_COMP_A8_GT, 90, 80, 77},
                                  {TEV_COMP_A8_GT, 80, 90, 0},
                                  {TEV_COMP_A8_EQ, 80, 80, 77},
                                  {TEV_COMP_A8_EQ, 81, 80, 0}}) {
        // The operands sit in alpha and the colour channels are zero, so a comparison that looked
        // at colour by mistake would see 0 against 0.
        SetTevColor(TEVREG0, Color{0, 0, 0, uint8_t(a)});
        SetTevColor(TEVREG1, Color{0, 0, 0, uint8_t(b)});
        SetTevColor(TEVREG2, Color{0, 0, 0, 77});
        SetTevAlphaIn(TEVSTAGE0, CA_A0, CA_A1, CA_A2, CA_ZERO);
        SetTevAlphaOp(TEVSTAGE0, TevOp(op), TB_ZERO, CS_SCALE_1, true, TEVPREV);
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});
        EXPECT_EQ(int(A(Peek(8, 8))), want) << "op " << op << " a " << a << " b " << b;
    }
}

TEST_F(GLPixelTest, KonstSelectorsPickFractionsAndComponents) {
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    // Sixteen different bytes, so that a selector reading the wrong register or the wrong
    // component cannot match by chance.
    const Color k[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    for (int i = 0; i < 4; ++i) SetTevKColor(TevKColorID(i), k[i]);
    SetTevColorIn(TEVSTAGE0, CC_ZERO, CC_ZERO, CC_ZERO, CC_KONST);
    SetTevColorOp(TEVSTAGE0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaIn(TEVSTAGE0, CA_ZERO, CA_ZERO, CA_ZERO, CA_KONST);
    SetTevAlphaOp(TEVSTAGE0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    // Fractions n/8 of full scale.
    for (int sel = 0; sel < 8; ++sel) {
        SetTevKColorSel(TEVSTAGE0, TevKColorSel(sel));
        SetTevKAlphaSel(TEVSTAGE0, TevKAlphaSel(sel));
        DrawRect(0, 0, 16, 16, Color{});
        // The fraction falls as the selector rises: selector 0 is 8/8 = 255, selector 4 is 4/8 =
        // 127 and selector 7 is 1/8 = 31.
        int want = (8 - sel) * 255 / 8;
        uint32_t c = Peek(8, 8);
        EXPECT_NEAR(int(R(c)), want, 2) << "sel " << sel;
        EXPECT_NEAR(int(A(c)), want, 2) << "sel " << sel;
    }
    for (int n = 0; n < 4; ++n) {
        // The whole-colour selectors of the four registers are consecutive, so adding n steps from
        // K0 to K3.
        SetTevKColorSel(TEVSTAGE0, TevKColorSel(TEV_KCSEL_K0 + n));
        DrawRect(0, 0, 16, 16, Color{});
        uint32_t c = Peek(8, 8);
        EXPECT_EQ(R(c), k[n].r);
        EXPECT_EQ(G(c), k[n].g);
        EXPECT_EQ(B(c), k[n].b);
        const uint8_t comps[4] = {k[n].r, k[n].g, k[n].b, k[n].a};
        for (int comp = 0; comp < 4; ++comp) {
            // The single-component selectors run through the four registers before they move to
            // the next component, hence comp * 4 + n. For example comp = 1 and n = 2 lands six
            // past K0_R, the green of K2, which is 100.
            SetTevKColorSel(TEVSTAGE0, TevKColorSel(TEV_KCSEL_K0_R + comp * 4 + n));
            SetTevKAlphaSel(TEVSTAGE0, TevKAlphaSel(TEV_KASEL_K0_R + comp * 4 + n));
            DrawRect(0, 0, 16, 16, Color{});
            uint32_t v = Peek(8, 8);
            // The chosen component is spread over the colour channels, and the alpha selector
            // picks the same one, so red, blue and alpha must agree.
            EXPECT_EQ(R(v), comps[comp]) << "konst " << n << " component " << comp;
            EXPECT_EQ(B(v), comps[comp]);
            EXPECT_EQ(A(v), comps[comp]);
        }
    }
}

// RGBA8 images: 4 x 4 tiles of 64 bytes, alpha-red pairs then green-blue pairs.
std::vector<uint8_t> EncodeRGBA8(int w, int h, const std::vector<Color>& texels) {
    // The output is whole tiles in row order, with both sides rounded up to a multiple of 4: an 8
    // x 8 image takes four tiles or 256 bytes, and a 2 x 2 one still takes 64.
    std::vector<uint8_t> out;
    for (int ty = 0; ty < h; ty += 4) {
        for (int tx = 0; tx < w; tx += 4) {
            // The two 32-byte halves of a tile are filled side by side and then appended one after
            // the other, since the tile stores the alpha-red pairs of its 16 texels before their
            // green-blue pairs.
            uint8_t ar[32], gb[32];
            for (int i = 0; i < 16; ++i) {
                int x = tx + i % 4, y = ty + i / 4;
                // Texels past the right or bottom edge become zero. The small mip levels rely on
                // this padding: a 1 x 1 level fills one texel and pads the other fifteen.
                Color c = (x < w && y < h) ? texels[std::size_t(y * w + x)] : Color{};
                ar[i * 2] = c.a, ar[i * 2 + 1] = c.r, gb[i * 2] = c.g, gb[i * 2 + 1] = c.b;
            }
            out.insert(out.end(), ar, ar + 32);
            out.insert(out.end(), gb, gb + 32);
        }
    }
    return out;
}

// I8 images: 8 x 4 tiles of one byte a texel.
std::vector<uint8_t> EncodeI8(int w, int h, const std::vector<uint8_t>& texels) {
    std::vector<uint8_t> out;
    for (int ty = 0; ty < h; ty += 4) {
        for (int tx = 0; tx < w; tx += 8) {
            for (int i = 0; i < 32; ++i) {
                // i walks one tile row by row, eight texels wide. In the tile at tx = 8, i = 11 is
                // texel x = 11, y = ty + 1.
                int x = tx + i % 8, y = ty + i / 8;
                // The tile is kept at its full 32 bytes by writing zero for texels outside the
                // image.
                out.push_back((x < w && y < h) ? texels[std::size_t(y * w + x)] : 0);
            }
        }
    }
    return out;
}

TEST_F(GLPixelTest, SwapTablesReorderRasterisedAndTextureColours) {
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    // Each argument names the source channel for red, green, blue and alpha in turn. With
    // TEV_SWAP1 the vertex colour (10, 60, 110, 200) becomes (110, 10, 60, 200).
    SetTevSwapModeTable(TEV_SWAP1, CH_BLUE, CH_RED, CH_GREEN, CH_ALPHA);
    SetTevSwapModeTable(TEV_SWAP2, CH_ALPHA, CH_ALPHA, CH_RED, CH_GREEN);
    // The first table argument applies to the rasterised colour and the second to the texture
    // colour. TEV_SWAP0 on the texture side leaves this draw to show the rasterised swap by
    // itself.
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP1, TEV_SWAP0);
    DrawRect(0, 0, 16, 16, Color{10, 60, 110, 200});
    uint32_t c = Peek(8, 8);
    EXPECT_EQ(R(c), 110);
    EXPECT_EQ(G(c), 10);
    EXPECT_EQ(B(c), 60);
    EXPECT_EQ(A(c), 200);

    UseTexCoords();
    alignas(32) static std::vector<uint8_t> image =
        EncodeRGBA8(4, 4, std::vector<Color>(16, Color{10, 60, 110, 200}));
    host::os::DCFlushRange(image.data(), uint32_t(image.size()));
    TexObj obj;
    LoadTexture(obj, image.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    // The tables now change sides, so the texel is what gets reordered. TEV_SWAP2 takes alpha,
    // alpha, red and green, which turns (10, 60, 110, 200) into (200, 200, 10, 60).
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP2);
    DrawTexRect(0, 0, 16, 16, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    c = Peek(8, 8);
    EXPECT_EQ(R(c), 200);
    EXPECT_EQ(G(c), 200);
    EXPECT_EQ(B(c), 10);
    EXPECT_EQ(A(c), 60);

    // A new order in the same table: the next draw follows it and the one before keeps the old.
    SetTevSwapModeTable(TEV_SWAP2, CH_GREEN, CH_BLUE, CH_ALPHA, CH_RED);
    // Drawn beside the first rectangle, not over it, so that both results can be read afterwards.
    // Green, blue, alpha and red give (60, 110, 200, 10).
    DrawTexRect(16, 0, 32, 16, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    c = Peek(24, 8);
    EXPECT_EQ(R(c), 60);
    EXPECT_EQ(G(c), 110);
    EXPECT_EQ(B(c), 200);
    EXPECT_EQ(A(c), 10);
    c = Peek(8, 8);
    EXPECT_EQ(R(c), 200);
    EXPECT_EQ(B(c), 10);
}

// Two stages read one map through different swaps in one draw: the first takes green into every
// channel, the second adds the texel reordered (blue, red, green, red). Decoded images and
// frame-buffer copies draw alike.
TEST_F(GLPixelTest, OneMapReadThroughTwoSwapsInOneDraw) {
    UseTexCoords();
    SetNumTevStages(2);
    SetTevSwapModeTable(TEV_SWAP1, CH_GREEN, CH_GREEN, CH_GREEN, CH_GREEN);
    SetTevSwapModeTable(TEV_SWAP2, CH_BLUE, CH_RED, CH_GREEN, CH_RED);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    // Stage 0 sees green in every channel, so PREV holds 30 throughout after it.
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP1);
    SetTevOrder(TEVSTAGE1, TEXCOORD0, TEXMAP0, COLOR_NULL);
    // a = 0, b = texel and c = one make the mix equal to the reordered texel, and d adds the
    // previous stage's result.
    SetTevColorIn(TEVSTAGE1, CC_ZERO, CC_TEXC, CC_ONE, CC_CPREV);
    SetTevColorOp(TEVSTAGE1, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaIn(TEVSTAGE1, CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV);
    SetTevAlphaOp(TEVSTAGE1, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevSwapMode(TEVSTAGE1, TEV_SWAP0, TEV_SWAP2);
    // Small enough that no sum reaches 255. The reordered texel is (10, 60, 30), and adding the
    // green 30 gives (40, 90, 60), so each channel has its own expected value.
    const Color texel{60, 30, 10, 255};
    // Both images are held to one rule. The decoded one must match exactly, while the copy may
    // differ by 1.
    auto expectRule = [&](uint16_t x, int tolerance, const char* what) {
        const uint32_t c = Peek(x, 8);
        EXPECT_NEAR(int(R(c)), texel.g + texel.b, tolerance) << what;
        EXPECT_NEAR(int(G(c)), texel.g + texel.r, tolerance) << what;
        EXPECT_NEAR(int(B(c)), texel.g + texel.g, tolerance) << what;
    };

    alignas(32) static std::vector<uint8_t> image = EncodeRGBA8(4, 4, std::vector<Color>(16, texel));
    host::os::DCFlushRange(image.data(), uint32_t(image.size()));
    TexObj obj;
    LoadTexture(obj, image.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    DrawTexRect(0, 0, 16, 16, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    expectRule(8, 0, "decoded image");

    // The same texel copied from the frame buffer.
    SetNumTevStages(1);
    SetTevOrder(TEVSTAGE0, TEXCOORD_NULL, TEXMAP_NULL, COLOR0A0);
    SetTevOp(TEVSTAGE0, PASSCLR);
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP0);
    DrawTexRect(100, 100, 108, 108, texel, 0, 0, 1, 1);
    // Room for the 8 x 8 RGBA8 copy, 256 bytes in four tiles, matching the rectangle drawn at
    // (100, 100).
    alignas(32) static uint8_t copy[8 * 8 * 4];
    SetTexCopySrc(100, 100, 8, 8);
    SetTexCopyDst(8, 8, TexFormat::RGBA8, false);
    CopyTex(copy, false);
    // Only the stage count and stage 0 have to be restored, because stage 1 was not touched while
    // the copy was being prepared.
    SetNumTevStages(2);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    SetTevSwapMode(TEVSTAGE0, TEV_SWAP0, TEV_SWAP1);
    LoadTexture(obj, copy, 8, 8, TexFormat::RGBA8, TEXMAP0);
    DrawTexRect(16, 0, 32, 16, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    expectRule(24, 1, "frame-buffer copy");
    // Reading the first rectangle again checks that neither the copy nor the draw from it
    // disturbed pixels already in the EFB.
    expectRule(8, 0, "decoded image, drawn before");
}

TEST_F(GLPixelTest, TextureModulatesTheVertexColour) {
    UseTexCoords();
    // Four columns of different texels.
    std::vector<Color> texels(16);
    const Color cols[4] = {{255, 255, 255, 255}, {200, 100, 50, 255}, {0, 128, 255, 255}, {64, 64, 64, 255}};
    // Texel i lies in column i % 4, so each of the four rows repeats the same four colours and the
    // row that is sampled does not matter.
    for (int i = 0; i < 16; ++i) texels[std::size_t(i)] = cols[i % 4];
    std::vector<uint8_t> image = EncodeRGBA8(4, 4, texels);
    TexObj obj;
    LoadTexture(obj, image.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
    SetTevOp(TEVSTAGE0, MODULATE);
    const Color vertex{128, 200, 255, 255};
    DrawTexRect(0, 0, 64, 64, vertex, 0, 0, 1, 1);
    for (int col = 0; col < 4; ++col) {
        // The rectangle stretches 4 texels over 64 pixels, 16 pixels a texel. The + 8 reads the
        // middle of a column, away from its edges.
        uint32_t c = Peek(uint16_t(col * 16 + 8), 8);
        // MODULATE multiplies texel by vertex colour. In column 1 red is 200 * 128 / 255 = 100.
        EXPECT_NEAR(int(R(c)), cols[col].r * vertex.r / 255, 2) << "column " << col;
        EXPECT_NEAR(int(G(c)), cols[col].g * vertex.g / 255, 2) << "column " << col;
        EXPECT_NEAR(int(B(c)), cols[col].b * vertex.b / 255, 2) << "column " << col;
    }
    // A rewritten image is decoded again once its memory is flushed.
    std::vector<uint8_t> red = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{255, 0, 0, 255}));
    // The new bytes go into the same buffer, at the address the loaded texture object already
    // names, so the object is not loaded again before the next draw.
    std::memcpy(image.data(), red.data(), image.size());
    host::os::DCFlushRange(image.data(), uint32_t(image.size()));
    DrawTexRect(0, 0, 64, 64, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    // Pixel 40 lies in column 2, whose old texel had no red at all. A stale image would therefore
    // fail. The mask drops alpha.
    EXPECT_EQ(Peek(40, 8) & 0xFFFFFF, 0xFF0000u);
}

// Invalidating the whole texture cache (the game does it after every shadow and screen copy) keeps
// the decoded images whose bytes are unchanged and decodes again only the rewritten ones, whether
// or not their memory was flushed.
TEST_F(GLPixelTest, InvalidateAllDecodesAgainOnlyChangedImages) {
    // A cache of the test's own, separate from the back end's, so its decode counts start from
    // zero and other draws cannot change them.
    GLTextureCache cache;
    cache.Create();
    std::vector<uint8_t> kept = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{0, 255, 0, 255}));
    std::vector<uint8_t> changed = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{0, 0, 255, 255}));
    TexObj keptObj, changedObj;
    InitTexObj(&keptObj, kept.data(), 4, 4, TexFormat::RGBA8, CLAMP, CLAMP, false);
    InitTexObj(&changedObj, changed.data(), 4, 4, TexFormat::RGBA8, CLAMP, CLAMP, false);
    float w = 0.0f, h = 0.0f;
    // Both images go to the same slot. The count below therefore follows images seen, not slots
    // filled.
    cache.Bind(0, keptObj, w, h);
    cache.Bind(0, changedObj, w, h);
    ASSERT_EQ(cache.DecodeCount(), 2u);

    // One invalidation round. The decode totals are running ones: they start at 2 from the binds
    // above and rise by one only in the round that changes an image.
    struct Step {
        const char* what;
        bool rewrite;     // the second image's bytes change before the invalidation
        uint64_t decodes; // total decodes after binding both images again
    };
    const Step steps[] = {{"nothing rewritten", false, 2u},
                          {"one image rewritten", true, 3u},
                          {"nothing rewritten since", false, 3u}};
    for (const Step& step : steps) {
        // Flipping one bit of one byte is enough to make the contents differ, and no flush
        // follows, so the change has to be noticed from the bytes themselves.
        if (step.rewrite) changed[5] ^= 0x40u;
        cache.InvalidateAll();
        cache.Bind(0, keptObj, w, h);
        cache.Bind(0, changedObj, w, h);
        cache.Bind(0, changedObj, w, h); // checked once per invalidation
        EXPECT_EQ(cache.DecodeCount(), step.decodes) << step.what;
        // The number of images held stays at two even after the third decode: the new picture
        // takes the place of the old one for the same object.
        EXPECT_EQ(cache.DecodedCount(), 2u) << step.what;
    }
    cache.Destroy();

    // Through the back end: an image rewritten without a flush is drawn anew after InvalidateTexAll.
    UseTexCoords();
    TexObj obj;
    LoadTexture(obj, kept.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
    SetTevOp(TEVSTAGE0, REPLACE);
    DrawTexRect(0, 0, 64, 64, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EXPECT_EQ(Peek(8, 8) & 0xFFFFFF, 0x00FF00u);
    std::vector<uint8_t> red = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{255, 0, 0, 255}));
    // Green turns to red in place without DCFlushRange, which leaves InvalidateTexAll as the sole
    // hint that the memory may have changed.
    std::memcpy(kept.data(), red.data(), kept.size());
    InvalidateTexAll();
    LoadTexture(obj, kept.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    DrawTexRect(0, 0, 64, 64, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EXPECT_EQ(Peek(8, 8) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GLPixelTest, TextureRunningPastItsHeapBlockIsRefused) {
    UseTexCoords();
    host::os::HeapHandle heap = host::os::GetCurrentHeap();
    // A negative handle means that no heap is current. The test then builds one of 1 MiB at the
    // address InitAlloc returns and makes it current. A heap that already exists is used as it is.
    if (heap < 0) {
        auto* lo =
            static_cast<uint8_t*>(host::os::InitAlloc(host::os::GetArenaLo(), host::os::GetArenaHi(), 1));
        heap = host::os::CreateHeap(lo, lo + (1 << 20));
        host::os::SetCurrentHeap(heap);
    }
    // A 4 x 4 RGBA8 image needs 64 bytes; its block holds only the first 32.
    std::vector<uint8_t> image = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{255, 255, 255, 255}));
    auto* block = static_cast<uint8_t*>(host::os::AllocFromHeap(heap, 32));
    ASSERT_NE(block, nullptr);
    // The 32 bytes that fit are the alpha-red half of the tile, all 255. An image decoded from
    // this block would show red, so black below can come only from the refusal.
    std::memcpy(block, image.data(), 32);
    TexObj obj;
    LoadTexture(obj, block, 4, 4, TexFormat::RGBA8, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
    SetTevOp(TEVSTAGE0, REPLACE);
    DrawTexRect(0, 0, 64, 64, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EXPECT_EQ(Peek(8, 8) & 0xFFFFFF, 0u); // refused: the map samples as zero
    host::os::FreeToHeap(heap, block);
}

// ---- Pixel operations ------------------------------------------------------------------------

bool Compare(CompareFunc f, int a, int ref) {
    // The expected truth table for both the alpha and the depth comparison. The incoming value
    // stands on the left and the reference or stored value on the right, so LESS means "incoming
    // below reference".
    switch (f) {
    case NEVER:
        return false;
    case LESS:
        return a < ref;
    case EQUAL:
        return a == ref;
    case LEQUAL:
        return a <= ref;
    case GREATER:
        return a > ref;
    case NEQUAL:
        return a != ref;
    case GEQUAL:
        return a >= ref;
    // ALWAYS ends up here, the one function without a case of its own.
    default:
        return true;
    }
}

TEST_F(GLPixelTest, AlphaCompareAppliesBothFunctionsAndTheirLogic) {
    const uint8_t alpha = 100;
    for (int f = 0; f <= int(ALWAYS); ++f) {
        // References just below, at and just above the alpha of 100 tell the strict functions from
        // those that include equality.
        for (int ref : {99, 100, 101}) {
            // Cleared before each draw: a rejected rectangle changes nothing, so without the clear
            // a pixel left by an earlier pass would count as drawn.
            ClearEfb(Color{0, 0, 0, 0});
            // With ALWAYS as the second function and AND as the logic, the outcome is that of the
            // first function alone.
            SetAlphaCompare(CompareFunc(f), uint8_t(ref), AOP_AND, ALWAYS, 0);
            DrawRect(0, 0, 16, 16, Color{255, 255, 255, alpha});
            bool drawn = R(Peek(8, 8)) == 255;
            EXPECT_EQ(drawn, Compare(CompareFunc(f), alpha, ref)) << "function " << f << " ref " << ref;
        }
    }
    // GREATER 50 (true) combined with LESS 80 (false).
    struct Logic {
        AlphaOp op;
        bool pass;
    };
    for (Logic l :
         {Logic{AOP_AND, false}, Logic{AOP_OR, true}, Logic{AOP_XOR, true}, Logic{AOP_XNOR, false}}) {
        ClearEfb(Color{0, 0, 0, 0});
        SetAlphaCompare(GREATER, 50, l.op, LESS, 80);
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, alpha});
        EXPECT_EQ(R(Peek(8, 8)) == 255, l.pass) << "op " << l.op;
    }
}

TEST_F(GLPixelTest, DepthCompareKeepsOrDropsTheSecondRectangle) {
    for (int f = 0; f <= int(ALWAYS); ++f) {
        for (float z : {0.25f, 0.5f, 0.75f}) {
            ClearEfb(Color{0, 0, 0, 0});
            // The first rectangle ignores whatever depth is there and stores 0.5, which gives the
            // second one a known depth to be compared with.
            SetZMode(true, ALWAYS, true);
            DrawRect(0, 0, 16, 16, Color{255, 0, 0, 255}, 0.5f);
            // Updates are off for the second rectangle, so this draw tests the comparison and
            // nothing else.
            SetZMode(true, CompareFunc(f), false);
            DrawRect(0, 0, 16, 16, Color{0, 255, 0, 255}, z);
            bool second = G(Peek(8, 8)) == 255;
            // The incoming depth is compared with the stored one.
            int zi = int(z * 4), stored = 2;
            EXPECT_EQ(second, Compare(CompareFunc(f), zi, stored)) << "function " << f << " z " << z;
        }
    }
    // Writes off: a nearer rectangle with updates disabled leaves the depth as it was.
    ClearEfb(Color{0, 0, 0, 0});
    SetZMode(true, LEQUAL, false);
    DrawRect(0, 0, 16, 16, Color{255, 0, 0, 255}, 0.25f);
    SetZMode(true, LEQUAL, true);
    DrawRect(0, 0, 16, 16, Color{0, 0, 255, 255}, 0.75f);
    // Blue at 0.75 passes LEQUAL only because red, drawn nearer at 0.25, left no depth behind. Had
    // 0.25 been stored, the pixel would have stayed red.
    EXPECT_EQ(B(Peek(8, 8)), 255);
}

TEST_F(GLPixelTest, DepthBeforeTexturingIsWrittenForPixelsFailingTheAlphaCompare) {
    // A transparent rectangle in front (discarded by "alpha > 0"), then an opaque one behind it.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "depth before texturing" : "depth after texturing");
        ClearEfb(Color{0, 0, 0, 0});
        // This switch alone decides the outcome of the loop: whether depth is tested and written
        // before the alpha compare can discard the pixel or after it.
        SetZCompLoc(before);
        SetZMode(true, LEQUAL, true);
        SetAlphaCompare(GREATER, 0, AOP_AND, ALWAYS, 0);
        DrawRect(0, 0, 16, 16, Color{255, 0, 0, 0}, 0.25f);
        EXPECT_EQ(Peek(8, 8) & 0xFFFFFF, 0u); // no colour either way
        DrawRect(0, 0, 16, 16, Color{0, 255, 0, 255}, 0.5f);
        // Before texturing the hidden rectangle's depth was stored and keeps the second one out.
        EXPECT_EQ(G(Peek(8, 8)), before ? 0 : 255);
        // Pixels that pass are drawn as usual.
        DrawRect(32, 0, 48, 16, Color{0, 0, 255, 255}, 0.5f);
        EXPECT_EQ(B(Peek(40, 8)), 255);
    }
}

TEST_F(GLPixelTest, CullingDropsTheFacesAsked) {
    struct Case {
        CullMode mode;
        bool ccwDrawn, cwDrawn;
    };
    // Clockwise faces count as front faces: CULL_BACK removes the counter-clockwise rectangle and
    // CULL_FRONT the clockwise one.
    for (Case c : {Case{CULL_NONE, true, true}, Case{CULL_BACK, false, true}, Case{CULL_FRONT, true, false},
                   Case{CULL_ALL, false, false}}) {
        // Without the clear, a culled rectangle would show the white left by the previous mode.
        ClearEfb(Color{0, 0, 0, 0});
        SetCullMode(c.mode);
        DrawRect(0, 0, 16, 16, Color{255, 255, 255, 255});  // counter-clockwise on the screen
        // Passing the right edge as x0 and the left one as x1 reverses the order of the corners.
        // The pixels covered are still x = 32 to 48.
        DrawRect(48, 0, 32, 16, Color{255, 255, 255, 255}); // mirrored: clockwise
        EXPECT_EQ(R(Peek(8, 8)) == 255, c.ccwDrawn) << "mode " << c.mode;
        EXPECT_EQ(R(Peek(40, 8)) == 255, c.cwDrawn) << "mode " << c.mode;
    }
}

TEST_F(GLPixelTest, EveryBlendFactorPairMixesSourceAndDestination) {
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    // The four channels differ within each colour and between the two, so a factor taken from the
    // wrong channel or the wrong side changes the result. The alpha of 90 feeds the
    // destination-alpha factors.
    const Color dst{60, 120, 180, 90};
    const Color src{200, 100, 50, 160};
    ClearEfb(dst);
    // Gives the weight of one side as a fraction of 1. The source flag matters for codes 2 and 3
    // alone, whose meaning depends on the side they are used for.
    auto factor = [&](int f, bool source, int channel) -> double {
        const uint8_t s[3] = {src.r, src.g, src.b}, d[3] = {dst.r, dst.g, dst.b};
        switch (f) {
        case BL_ZERO:
            return 0;
        case BL_ONE:
            return 1;
        // Codes 2 and 3 refer to the colour of the other side: a source factor reads the
        // destination and a destination factor the source. With source factor 2, red contributes
        // 200 * 60 / 255 = 47.
        case 2:
            return (source ? d[channel] : s[channel]) / 255.0;
        case 3:
            return 1 - (source ? d[channel] : s[channel]) / 255.0;
        case BL_SRCALPHA:
            return src.a / 255.0;
        case BL_INVSRCALPHA:
            return 1 - src.a / 255.0;
        case BL_DSTALPHA:
            return dst.a / 255.0;
        default:
            return 1 - dst.a / 255.0;
        }
    };
    // The 64 pairs fill a 64 x 64 area with squares of 8 pixels, the source factor choosing the
    // column and the destination factor the row. No two squares overlap, so each blends with the
    // cleared colour.
    for (int sf = 0; sf < 8; ++sf) {
        for (int df = 0; df < 8; ++df) {
            SetBlendMode(BM_BLEND, BlendFactor(sf), BlendFactor(df), LO_COPY);
            float x = float(sf * 8), y = float(df * 8);
            DrawRect(x, y, x + 8, y + 8, src);
        }
    }
    // The reading starts after the last draw, so the blend mode changes 64 times between draws
    // with no pixel read in between.
    for (int sf = 0; sf < 8; ++sf) {
        for (int df = 0; df < 8; ++df) {
            uint32_t c = Peek(uint16_t(sf * 8 + 4), uint16_t(df * 8 + 4));
            const uint8_t got[3] = {R(c), G(c), B(c)};
            const uint8_t s[3] = {src.r, src.g, src.b}, d[3] = {dst.r, dst.g, dst.b};
            for (int ch = 0; ch < 3; ++ch) {
                double want = s[ch] * factor(sf, true, ch) + d[ch] * factor(df, false, ch);
                // Only the upper bound needs a clamp, as both terms are non-negative: one and one
                // on red gives 200 + 60 = 260, stored as 255.
                EXPECT_NEAR(int(got[ch]), std::min(255, int(std::lround(want))), 2)
                    << "src factor " << sf << " dst factor " << df << " channel " << ch;
            }
        }
    }
    // Subtract: destination minus source, clamped at 0; logic ops on the bytes.
    ClearEfb(dst);
    SetBlendMode(BM_SUBTRACT, BL_ONE, BL_ONE, LO_COPY);
    DrawRect(0, 0, 8, 8, Color{30, 200, 80, 255});
    uint32_t c = Peek(4, 4);
    // Per channel 60 - 30 = 30, then 120 - 200, which stops at 0, then 180 - 80 = 100.
    EXPECT_EQ(R(c), 30);
    EXPECT_EQ(G(c), 0);
    EXPECT_EQ(B(c), 100);
    // Pairs a logic op with the same operation on plain bytes, so the expected value is computed
    // and not written out.
    struct LogicCase {
        LogicOp op;
        uint8_t (*f)(uint8_t s, uint8_t d);
    };
    const LogicCase logic[] = {
        {LO_XOR, [](uint8_t s, uint8_t d) { return uint8_t(s ^ d); }},
        {LO_AND, [](uint8_t s, uint8_t d) { return uint8_t(s & d); }},
        {LO_INVCOPY, [](uint8_t s, uint8_t) { return uint8_t(~s); }},
        {LO_CLEAR, [](uint8_t, uint8_t) { return uint8_t(0); }},
    };
    for (const LogicCase& l : logic) {
        // The XOR and AND results depend on what is stored already, so every op starts from a
        // fresh copy of the destination colour.
        ClearEfb(dst);
        SetBlendMode(BM_LOGIC, BL_ONE, BL_ZERO, l.op);
        DrawRect(0, 0, 8, 8, src);
        uint32_t v = Peek(4, 4);
        EXPECT_EQ(R(v), l.f(src.r, dst.r)) << "logic op " << l.op;
        EXPECT_EQ(B(v), l.f(src.b, dst.b)) << "logic op " << l.op;
    }
}

TEST_F(GLPixelTest, DestinationAlphaIsStoredWithoutChangingBlending) {
    SetPixelFmt(PF_RGBA6_Z24, ZC_LINEAR);
    ClearEfb(Color{0, 0, 0, 0});
    // The constant 33 is far from the source alpha of 128, which makes it clear which of the two
    // the blend used: white over black gives red 128 with the source alpha and would give 33 with
    // the constant.
    SetDstAlpha(true, 33);
    SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_COPY);
    DrawRect(0, 0, 8, 8, Color{255, 255, 255, 128});
    uint32_t c = Peek(4, 4);
    EXPECT_NEAR(int(R(c)), 128, 2);
    EXPECT_EQ(A(c), 33);
}

// ---- Fog ---------------------------------------------------------------------------------------

TEST_F(GLPixelTest, FogTypesFollowTheirCurves) {
    const float n = 1.0f, f = 100.0f, start = 2.0f, end = 20.0f, ze = 8.0f;
    // Here x = (8 - 2) / (20 - 2) = 1/3, the position of the quad's eye depth between fog start
    // and end. It is well inside the range, so neither end of a curve is hit.
    double x = (ze - start) / (end - start);
    struct Case {
        FogType type;
        double fog;
    };
    // At x = 1/3 the linear types give a fog share of 0.33, the exp types 1 - 2^(-2.67) = 0.84 and
    // the revexp types 2^(-5.33) = 0.02. The perspective and orthographic forms share their
    // expected values, because both work from the same eye depth.
    const Case cases[] = {
        {FOG_PERSP_LIN, x},
        {FOG_PERSP_EXP, 1 - std::exp2(-8 * x)},
        {FOG_PERSP_EXP2, 1 - std::exp2(-8 * x * x)},
        {FOG_PERSP_REVEXP, std::exp2(-8 * (1 - x))},
        {FOG_PERSP_REVEXP2, std::exp2(-8 * (1 - x) * (1 - x))},
        {FOG_ORTHO_LIN, x},
        {FOG_ORTHO_EXP, 1 - std::exp2(-8 * x)},
        {FOG_ORTHO_EXP2, 1 - std::exp2(-8 * x * x)},
        {FOG_ORTHO_REVEXP, std::exp2(-8 * (1 - x))},
        {FOG_ORTHO_REVEXP2, std::exp2(-8 * (1 - x) * (1 - x))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Mtx44 p;
        // In the type values listed here the orthographic ones have bit 3 set. The projection has
        // to follow the type, since depth maps to eye distance differently in the two.
        bool ortho = (c.type & 8) != 0;
        if (ortho)
            host::mtx::Ortho(p, 10, -10, -10, 10, n, f);
        else
            host::mtx::Perspective(p, 60.0f, 4.0f / 3.0f, n, f);
        SetProjection(p, ortho ? ORTHOGRAPHIC : PERSPECTIVE);
        SetFog(c.type, start, end, n, f, Color{255, 0, 0, 255});
        ClearEfb(Color{0, 0, 0, 0});
        Begin(QUADS, VTXFMT0, 4);
        // A 4 x 4 square around the view axis, at eye depth 8. It covers the screen centre (320,
        // 240) under both projections, so one pixel position serves every case.
        const float xs[4] = {-2, -2, 2, 2}, ys[4] = {2, -2, -2, 2};
        for (int i = 0; i < 4; ++i) {
            Position3f32(xs[i], ys[i], -ze);
            Color4u8(0, 0, 255, 255);
        }
        End();
        uint32_t px = Peek(320, 240);
        // The quad is pure blue and the fog pure red, so red reads the fog share directly and blue
        // reads the rest. The linear type gives 85 and 170.
        EXPECT_NEAR(int(R(px)), int(std::lround(255 * c.fog)), 3);
        EXPECT_NEAR(int(B(px)), int(std::lround(255 * (1 - c.fog))), 3);
    }
}

// ---- Lighting ----------------------------------------------------------------------------------

// A hemisphere of radius 100 around (320, 240, -300) facing the viewer (+z), in view space with y
// down (the fixture's projection), drawn as quads between rings; returns its vertices.
struct SphereVertex {
    float p[3], n[3];
};
std::vector<SphereVertex> DrawHemisphere() {
    // Ring 0 is the pole nearest the viewer and ring 24 the rim, in steps of 3.75 degrees. The 48
    // segments go once around.
    const int rings = 24, segments = 48;
    const float cx = 320, cy = 240, cz = -300, r = 100;
    const float pi = 3.14159265f;
    auto vertex = [&](int ring, int seg) {
        float theta = (pi / 2) * float(ring) / rings, phi = 2 * pi * float(seg) / segments;
        SphereVertex v;
        v.n[0] = std::sin(theta) * std::cos(phi);
        v.n[1] = std::sin(theta) * std::sin(phi);
        v.n[2] = std::cos(theta);
        // The normal has unit length, so centre + radius * normal is the surface point and no
        // normalising is needed. The pole lies at (320, 240, -200).
        for (int i = 0; i < 3; ++i) v.p[i] = (i == 0 ? cx : i == 1 ? cy : cz) + r * v.n[i];
        return v;
    };
    std::vector<SphereVertex> all;
    for (int ring = 0; ring < rings; ++ring) {
        // One primitive for each ring, 48 quads or 192 vertices. In ring 0 the two corners at the
        // pole coincide, so those quads shrink to triangles.
        Begin(QUADS, VTXFMT0, uint16_t(segments * 4));
        for (int seg = 0; seg < segments; ++seg) {
            // For the last segment seg + 1 is 48, an angle of 2 pi, which brings the ring back to
            // its start and leaves no gap.
            SphereVertex q[4] = {vertex(ring, seg), vertex(ring + 1, seg), vertex(ring + 1, seg + 1),
                                 vertex(ring, seg + 1)};
            for (const SphereVertex& v : q) {
                Position3f32(v.p[0], v.p[1], v.p[2]);
                Normal3f32(v.n[0], v.n[1], v.n[2]);
            }
        }
        End();
        // Just the inner edge of each band is returned, 24 * 48 = 1152 vertices. The rim itself is
        // left out, and the pole appears 48 times.
        for (int seg = 0; seg < segments; ++seg) all.push_back(vertex(ring, seg));
    }
    return all;
}

// Sets up the channel lighting that the three tests below share. Each test loads LIGHT0, selects
// its attenuation, draws the hemisphere and hands ExpectLit a function that repeats the light's
// formula on the CPU.
class GLLightingTest : public GLPixelTest {
protected:
    void SetUp() override {
        GLPixelTest::SetUp();
        // The base class may have skipped the test in its own SetUp. Returning here keeps the GX
        // calls below from running in that case.
        if (IsSkipped()) return;
        Mtx44 p;
        // One unit is one pixel with y pointing down, so the x and y of a view-space vertex can be
        // used directly as the pixel to read.
        host::mtx::Ortho(p, 0, 480, 0, 640, 0, 1000);
        SetProjection(p, ORTHOGRAPHIC);
        // Vertices carry a position and a normal but no colour, so ambient and material both have
        // to come from the channel registers (SRC_REG).
        ClearVtxDesc();
        SetVtxDesc(VA_POS, DIRECT);
        SetVtxDesc(VA_NRM, DIRECT);
        SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
        SetVtxAttrFmt(VTXFMT0, VA_NRM, NRM_XYZ, F32, 0);
        SetChanAmbColor(COLOR0A0, amb_);
        SetChanMatColor(COLOR0A0, mat_);
    }

    // Pixels at the vertices against the channel formula mat * clamp(amb + sum(light)).
    template <typename LightFn>
    void ExpectLit(const std::vector<SphereVertex>& vertices, LightFn light) {
        int checked = 0;
        // Every seventh vertex is enough. As 7 does not divide 48, the samples fall on different
        // segments from ring to ring.
        for (std::size_t i = 0; i < vertices.size(); i += 7) {
            const SphereVertex& v = vertices[i];
            // Near the rim the shading changes fast across a pixel and pixels may fall outside.
            if (v.n[2] < 0.5f) continue;
            double l = light(v);
            // The sum is clamped before the material multiplies it. A vertex that gets no light
            // keeps the ambient part, red 30 and green 200 * 30 / 255 = 24, and a fully lit one
            // stops at the material colour.
            double lit = std::clamp(amb_.r / 255.0 + l, 0.0, 1.0);
            int wantR = int(std::lround(mat_.r * lit)), wantG = int(std::lround(mat_.g * lit));
            uint32_t c = Peek(uint16_t(std::lround(v.p[0])), uint16_t(std::lround(v.p[1])));
            EXPECT_NEAR(int(R(c)), wantR, 5) << "vertex at " << v.p[0] << ", " << v.p[1];
            EXPECT_NEAR(int(G(c)), wantG, 5) << "vertex at " << v.p[0] << ", " << v.p[1];
            ++checked;
        }
        // Guards against passing on nothing: if the rim filter dropped too many vertices, the loop
        // would check few pixels and still report no error.
        EXPECT_GT(checked, 50);
    }

    // The ambient term keeps the dark side above zero, so it takes part in the checks. The
    // material's red and green differ, which shows that each channel is scaled by its own value.
    Color amb_{30, 30, 30, 255};
    Color mat_{255, 200, 100, 255};
};

TEST_F(GLLightingTest, DirectionalLightLightsTheSphereByTheCosine) {
    // Far away towards the upper left front: a directional light.
    const float dir[3] = {-0.48f, -0.6f, 0.64f};
    LightObj light;
    // The position is the sphere's centre plus ten million units along a unit vector. Across a
    // radius of 100 the direction to the light hardly changes, so one fixed dir stands in for it
    // in the expected value.
    InitLightPos(&light, 320 + dir[0] * 1e7f, 240 + dir[1] * 1e7f, -300 + dir[2] * 1e7f);
    InitLightColor(&light, Color{255, 255, 255, 255});
    LoadLightObjImm(&light, LIGHT0);
    SetChanCtrl(COLOR0A0, true, SRC_REG, SRC_REG, LIGHT0, DF_CLAMP, AF_NONE);
    std::vector<SphereVertex> vertices = DrawHemisphere();
    ExpectLit(vertices, [&](const SphereVertex& v) {
        // The maximum with 0 mirrors DF_CLAMP: a normal turned away from the light adds nothing
        // and does not darken the ambient part.
        return std::max(0.0, double(v.n[0] * dir[0] + v.n[1] * dir[1] + v.n[2] * dir[2]));
    });
    // The lit side is brighter than the far side.
    EXPECT_GT(R(Peek(270, 180)), R(Peek(370, 300)));
}

TEST_F(GLLightingTest, SpotLightAttenuatesByAngleAndDistance) {
    // The light sits at the viewer's plane on the sphere's axis and points into the screen. The
    // pole is 200 away, the reference distance given below, where the brightness asked for is 0.5.
    const float pos[3] = {320, 240, 0}, dir[3] = {0, 0, -1};
    LightObj light;
    InitLightPos(&light, pos[0], pos[1], pos[2]);
    InitLightDir(&light, dir[0], dir[1], dir[2]);
    InitLightColor(&light, Color{255, 255, 255, 255});
    InitLightSpot(&light, 20.0f, SP_COS2);
    InitLightDistAttn(&light, 200.0f, 0.5f, DA_GENTLE);
    LoadLightObjImm(&light, LIGHT0);
    SetChanCtrl(COLOR0A0, true, SRC_REG, SRC_REG, LIGHT0, DF_CLAMP, AF_SPOT);
    std::vector<SphereVertex> vertices = DrawHemisphere();
    float a0, a1, a2, k0, k1, k2;
    // The coefficients are read back from the light object that was loaded. The test therefore
    // checks how the shader applies them, not how InitLightSpot and InitLightDistAttn derive them.
    a0 = light.a0, a1 = light.a1, a2 = light.a2, k0 = light.k0, k1 = light.k1, k2 = light.k2;
    ExpectLit(vertices, [&](const SphereVertex& v) {
        double to[3] = {pos[0] - v.p[0], pos[1] - v.p[1], pos[2] - v.p[2]};
        double d = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        double l[3] = {to[0] / d, to[1] / d, to[2] / d};
        // l points from the surface to the light and dir away from the light, so the minus sign
        // makes the cosine 1 on the axis. The maximum drops points behind the light.
        double cosa = std::max(0.0, -(l[0] * dir[0] + l[1] * dir[1] + l[2] * dir[2]));
        double angle = std::max(0.0, a0 + a1 * cosa + a2 * cosa * cosa);
        double dist = k0 + k1 * d + k2 * d * d;
        double diffuse = std::max(0.0, l[0] * v.n[0] + l[1] * v.n[1] + l[2] * v.n[2]);
        // Angle over distance, times the diffuse cosine. The distance polynomial is a divisor, so
        // larger k coefficients mean a dimmer light.
        return angle / dist * diffuse;
    });
    // Inside the cone at the centre, outside it at the rim.
    EXPECT_GT(R(Peek(320, 240)), R(Peek(400, 240)));
}

TEST_F(GLLightingTest, SpecularLightUsesTheHalfAngle) {
    // Light shining into the screen from the viewer: half-angle +z; a sharp highlight.
    LightObj light;
    InitSpecularDir(&light, 0.0f, 0.0f, -1.0f);
    InitLightColor(&light, Color{255, 255, 255, 255});
    // The arguments are the three angle coefficients (0, 0, 1) and then the three divisor
    // coefficients (0.5, 0, 0.5), the same numbers that the expected formula below writes out.
    InitLightAttn(&light, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f);
    LoadLightObjImm(&light, LIGHT0);
    // DF_NONE leaves out the diffuse cosine, so the highlight depends on the attenuation term
    // alone.
    SetChanCtrl(COLOR0A0, true, SRC_REG, SRC_REG, LIGHT0, DF_NONE, AF_SPEC);
    std::vector<SphereVertex> vertices = DrawHemisphere();
    // Taken from the object because InitSpecularDir stores the half-angle there. With the light
    // and the viewer on the same side it is +z, so c below is simply the z of the normal.
    const double h[3] = {light.dir[0], light.dir[1], light.dir[2]};
    ExpectLit(vertices, [&](const SphereVertex& v) {
        double c = std::max(0.0, v.n[0] * h[0] + v.n[1] * h[1] + v.n[2] * h[2]);
        double angle = std::max(0.0, 0.0 + 0.0 * c + 1.0 * c * c);
        // At the pole c = 1 gives 1 / (0.5 + 0.5) = 1. At c = 0.5 it is 0.25 / 0.625 = 0.4, the
        // fall-off that makes the highlight.
        return angle / (0.5 + 0.0 * c + 0.5 * c * c);
    });
}

// An 8 x 4 intensity texture whose columns read 10, 30, ..., 150.
static std::vector<uint8_t> ColumnRampI8() {
    std::vector<uint8_t> intensities(32);
    // Column i % 8 times 20 plus 10, the same in all four rows, so a test can tell from one red
    // value which column was sampled.
    for (int i = 0; i < 32; ++i) intensities[std::size_t(i)] = uint8_t(20 * (i % 8) + 10);
    return EncodeI8(8, 4, intensities);
}

// ---- Indirect ----------------------------------------------------------------------------------

TEST_F(GLPixelTest, IndirectOffsetShiftsTheLookup) {
    UseTexCoords();
    // Main texture: 8 x 4 intensities by column; indirect texture: s offset +2 texels.
    std::vector<uint8_t> main = ColumnRampI8();
    // The s offset comes from alpha. The bias takes 128 off each component, so 130 becomes +2 and
    // the two 128s become 0, which leaves t unmoved.
    std::vector<uint8_t> ind = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{0, 128, 128, 130}));
    TexObj mainObj, indObj;
    LoadTexture(mainObj, main.data(), 8, 4, TexFormat::I8, TEXMAP0, REPEAT);
    LoadTexture(indObj, ind.data(), 4, 4, TexFormat::RGBA8, TEXMAP1, REPEAT);
    SetNumIndStages(1);
    SetIndTexOrder(INDTEXSTAGE0, TEXCOORD0, TEXMAP1);
    SetIndTexCoordScale(INDTEXSTAGE0, ITS_1, ITS_1);
    // The scale exponent of 1 passed with the matrix doubles its entries, so 0.5 acts as 1 and the
    // offset of 2 reaches the lookup unchanged.
    const float m[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    SetIndTexMtx(ITM_0, m, 1);
    SetTevIndirect(TEVSTAGE0, INDTEXSTAGE0, ITF_8, ITB_STU, ITM_0, ITW_OFF, ITW_OFF, false, false, ITBA_OFF);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    DrawTexRect(0, 0, 64, 32, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    for (int col = 0; col < 8; ++col) {
        // The shift wraps because the texture repeats: column 0 reads texel 2, which is 50, and
        // column 6 reads texel 0, which is 10.
        int want = 20 * ((col + 2) % 8) + 10;
        EXPECT_EQ(int(R(Peek(uint16_t(col * 8 + 4), 12))), want) << "column " << col;
    }
    // Without the matrix the lookup is direct again.
    SetTevDirect(TEVSTAGE0);
    DrawTexRect(0, 0, 64, 32, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    // Column 0 reads its own texel again, 10 instead of 50, although the indirect stage and its
    // matrix are still loaded.
    EXPECT_EQ(int(R(Peek(4, 12))), 10);
}

// ---- Texture-coordinate generation, mip-maps, lines ------------------------------------------

TEST_F(GLPixelTest, TexGenFromPositionThroughTextureAndPostMatrices) {
    std::vector<uint8_t> image = ColumnRampI8();
    TexObj obj;
    LoadTexture(obj, image.data(), 8, 4, TexFormat::I8, TEXMAP0, REPEAT);
    // s = x / 64 from the position; the post-transform then halves s.
    Mtx texMtx = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 32, 0, 0}, {0, 0, 1, 0}};
    Mtx post = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    LoadTexMtxImm(texMtx, TEXMTX0, MTX2x4);
    LoadTexMtxImm(post, PTTEXMTX0, MTX3x4);
    SetNumTexGens(1);
    // The last argument names the matrix applied after the first one. The coordinate comes from
    // the position, so the vertices need no texture coordinates.
    SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_POS, TEXMTX0, false, PTTEXMTX0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    DrawRect(0, 0, 64, 32, Color{255, 255, 255, 255});
    for (int px : {4, 20, 36, 60}) {
        // At pixel 36 the position gives texel 4 and the halving makes it 2, so the pixel reads
        // 50. The four pixels cover texels 0 to 3.
        int texel = (px / 8) / 2; // eight pixels a texel, halved by the post-transform
        EXPECT_EQ(int(R(Peek(uint16_t(px), 12))), 20 * texel + 10) << "pixel " << px;
    }
}

// Draws that name different post-transforms share one program that reads its matrices from the
// draws' records: each still goes through the matrix it names.
TEST_F(GLPixelTest, DrawsNamingOtherPostMatricesKeepTheirOwn) {
    std::vector<uint8_t> image = ColumnRampI8();
    TexObj obj;
    LoadTexture(obj, image.data(), 8, 4, TexFormat::I8, TEXMAP0, REPEAT);
    Mtx texMtx = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 32, 0, 0}, {0, 0, 1, 0}};
    Mtx half = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Mtx shift = {{1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}}; // two texels on
    LoadTexMtxImm(texMtx, TEXMTX0, MTX2x4);
    LoadTexMtxImm(half, PTTEXMTX0, MTX3x4);
    // Post-transform matrices are numbered three apart, so + 15 names the sixth one, well clear of
    // the first.
    LoadTexMtxImm(shift, PTTEXMTX0 + 15, MTX3x4);
    SetNumTexGens(1);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_POS, TEXMTX0, false, PTTEXMTX0);
    DrawRect(0, 0, 64, 32, Color{255, 255, 255, 255});
    // Between the two draws nothing changes except the matrix that is named. Both matrices were
    // loaded before the first draw.
    SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_POS, TEXMTX0, false, PTTEXMTX0 + 15);
    DrawRect(0, 32, 64, 64, Color{255, 255, 255, 255});
    for (int px : {4, 20, 36, 60}) {
        // At pixel 60 the halved lookup gives texel 3, or 70, and the shifted one (7 + 2) % 8 = 1,
        // or 30. All four pixels expect different values in the two rows.
        const int halved = (px / 8) / 2, shifted = (px / 8 + 2) % 8;
        EXPECT_EQ(int(R(Peek(uint16_t(px), 12))), 20 * halved + 10) << "pixel " << px;
        EXPECT_EQ(int(R(Peek(uint16_t(px), 44))), 20 * shifted + 10) << "pixel " << px;
    }
}

TEST_F(GLPixelTest, MipMappedTextureUsesTheSmallerLevelWhenMinified) {
    UseTexCoords();
    // 8 x 8 RGBA8: level 0 red, level 1 (4 x 4) green, level 2 (2 x 2) blue, level 3 white.
    std::vector<uint8_t> chain = EncodeRGBA8(8, 8, std::vector<Color>(64, Color{255, 0, 0, 255}));
    for (auto [size, c] : {std::pair<int, Color>{4, Color{0, 255, 0, 255}},
                           {2, Color{0, 0, 255, 255}},
                           {1, Color{255, 255, 255, 255}}}) {
        std::vector<uint8_t> level = EncodeRGBA8(size, size, std::vector<Color>(std::size_t(size * size), c));
        chain.insert(chain.end(), level.begin(), level.end());
    }
    TexObj obj;
    InitTexObj(&obj, chain.data(), 8, 8, TexFormat::RGBA8, CLAMP, CLAMP, true);
    // The LOD range 0 to 3 admits the whole chain, and NEAR_MIP_NEAR picks one level without
    // mixing two, so the pixels below are pure colours.
    InitTexObjLOD(&obj, NEAR_MIP_NEAR, NEAR, 0.0f, 3.0f, 0.0f, false, false, ANISO_1);
    LoadTexObj(&obj, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    DrawTexRect(0, 0, 8, 8, Color{255, 255, 255, 255}, 0, 0, 1, 1);   // one texel a pixel: level 0
    DrawTexRect(16, 0, 20, 4, Color{255, 255, 255, 255}, 0, 0, 1, 1); // two texels a pixel: level 1
    EXPECT_EQ(Peek(4, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Peek(18, 2) & 0xFFFFFF, 0x00FF00u);
    // The maximum LOD clamps to level 0.
    InitTexObjLOD(&obj, NEAR_MIP_NEAR, NEAR, 0.0f, 0.0f, 0.0f, false, false, ANISO_1);
    // The object is loaded again because its LOD settings were changed after the first load.
    LoadTexObj(&obj, TEXMAP0);
    DrawTexRect(16, 0, 20, 4, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EXPECT_EQ(Peek(18, 2) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GLPixelTest, LinesAndPointsAreDrawn) {
    Begin(LINESTRIP, VTXFMT0, 3);
    // The half-pixel offsets put the ends on pixel centres, so the horizontal part runs along row
    // 20 and the vertical one along column 60.
    const float pts[3][2] = {{10.5f, 20.5f}, {60.5f, 20.5f}, {60.5f, 50.5f}};
    for (auto& p : pts) {
        Position3f32(p[0], p[1], -0.5f);
        Color4u8(0, 255, 0, 255);
    }
    End();
    Begin(POINTS, VTXFMT0, 1);
    Position3f32(100.5f, 100.5f, -0.5f);
    Color4u8(0, 0, 255, 255);
    End();
    EXPECT_EQ(G(Peek(30, 20)), 255);
    EXPECT_EQ(G(Peek(60, 35)), 255);
    // This pixel lies in the corner between the two segments and would be green if the strip were
    // filled like a polygon.
    EXPECT_EQ(G(Peek(30, 30)), 0);
    EXPECT_EQ(B(Peek(100, 100)), 255);
}

// The offscreen context made ahead on a thread of its own, taken when the display starts: it is
// current on the thread that started the display, which draws with it as with one made there.
class GLAheadPixelTest : public GLPixelTest {
protected:
    static void SetUpTestSuite() {
        // Has to come before the base class starts the display, since that start is what takes the
        // context made here.
        PrepareHeadlessDisplay();
        GLPixelTest::SetUpTestSuite();
    }
};

TEST_F(GLAheadPixelTest, TheContextMadeAheadDrawsOnTheThreadThatStartsTheDisplay) {
    EXPECT_EQ(CurrentDisplay(), Display::Headless);
    DrawRect(10, 10, 30, 20, Color{0, 200, 0, 255});
    EXPECT_EQ(G(Peek(15, 15)), 200);
    EXPECT_EQ(G(Peek(40, 15)), 0);
    ClearEfb(Color{0, 0, 90, 255});
    // The peeked word is ARGB: alpha 255, then blue 90 = 0x5A. The pixel was green a moment ago,
    // so this shows that the clear reached it too.
    EXPECT_EQ(Peek(15, 15), 0xFF00005Au);
}

// A display started while its context is still being made, whose pictures only go to screenshots:
// frames nobody sees are not drawn until something must be, and what they leave in the embedded
// frame buffer is then exactly what drawing them would have left.
class GLWaitingPixelTest : public GLPixelTest {
protected:
    // Empty on purpose to hide the base version: each test here starts a display of its own in
    // SetUp.
    static void SetUpTestSuite() {}
    void SetUp() override {
        host::os::Init();
        host::vi::Init();
        // Started directly before StartDisplay, so the display can begin while the context is
        // still being made on the other thread.
        PrepareHeadlessDisplay();
        std::string error;
        started_ = StartDisplay(Display::Headless, error);
        noContext_ = error;
        // Has to be set before the first frame is drawn, or that frame would not be one that may
        // wait.
        DrawPicturesOnlyForScreenshots(true);
        // The base SetUp comes last, after the start result and the error text have been stored in
        // the fields above.
        GLPixelTest::SetUp();
    }
    // Stops the display after each test, matching the start in SetUp, so the next test begins with
    // a fresh one.
    void TearDown() override { StopDisplay(); }

    // One frame as the game ends it: a display copy of the top 448 lines that clears them.
    void EndFrame(Color clear) {
        // The clear takes effect as part of the copy, because CopyDisp is called with true. Rows
        // from 448 on are outside the copied area and keep their content.
        SetCopyClear(clear, 0xFFFFFF);
        SetDispCopySrc(0, 0, 640, 448);
        SetDispCopyDst(640, 448);
        CopyDisp(scratch_, true);
    }
};

TEST_F(GLWaitingPixelTest, FramesNobodySawLeaveWhatDrawingThemWould) {
    // Each frame draws over the whole screen and one line past the copied ones, as the loading
    // screen's backdrop does; the last frame's colour stays on that line.
    const Color colours[3] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}};
    for (const Color& c : colours) {
        // Covers rows 0 to 448. Row 448 is the one that the copy does not clear, so it carries the
        // frame's colour into the next frame.
        DrawRect(0, 0, 640, 449, c);
        DrawRect(100, 100, 200, 120, Color{255, 255, 255, 255});
        EndFrame(Color{0, 0, 90, 255});
    }
    // A peek needs the buffer itself.
    auto rgb = [](uint32_t argb) { return argb & 0xFFFFFFu; };
    // Blue 200 = 0xC8 from the third frame. Red or green here would mean that the waiting frames
    // were drawn in the wrong order or that the last one was lost.
    EXPECT_EQ(rgb(Peek(320, 448)), 0x0000C8u);
    EXPECT_EQ(rgb(Peek(150, 110)), 0x00005Au); // cleared by the last copy
    EXPECT_EQ(rgb(Peek(320, 447)), 0x00005Au);
    EXPECT_EQ(rgb(Peek(320, 449)), 0u); // never drawn on: the first clear's black
}

TEST_F(GLWaitingPixelTest, AFrameNobodySawKeepsTheTexelsItWasDrawnWith) {
    UseTexCoords();
    alignas(32) static std::vector<uint8_t> image =
        EncodeRGBA8(4, 4, std::vector<Color>(16, Color{10, 60, 110, 255}));
    TexObj obj;
    LoadTexture(obj, image.data(), 4, 4, TexFormat::RGBA8, TEXMAP0);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR_NULL);
    SetTevOp(TEVSTAGE0, REPLACE);
    // Rows 440 to 451 straddle the copied area: up to 447 they are cleared by EndFrame, and 448 to
    // 451 keep the texture's colour.
    DrawTexRect(0, 440, 640, 452, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EndFrame(Color{0, 0, 0, 255});
    // The game writes the next picture into the same memory once the frame is done.
    const std::vector<uint8_t> next = EncodeRGBA8(4, 4, std::vector<Color>(16, Color{250, 250, 250, 255}));
    // Overwritten in place after the frame ended and before anything has asked for its pixels. A
    // frame drawn late from this memory would come out as 250.
    std::copy(next.begin(), next.end(), image.begin());
    host::os::DCFlushRange(image.data(), uint32_t(image.size()));
    // This peek forces the waiting frame to be drawn, and it must use the texels as they were at
    // the time of the draw call.
    uint32_t c = Peek(320, 450);
    EXPECT_EQ(R(c), 10);
    EXPECT_EQ(G(c), 60);
    EXPECT_EQ(B(c), 110);
    EXPECT_EQ(Peek(320, 445) & 0xFFFFFFu, 0u);
    // Drawn now, the new texels.
    DrawTexRect(0, 0, 16, 16, Color{255, 255, 255, 255}, 0, 0, 1, 1);
    EXPECT_EQ(R(Peek(8, 8)), 250);
}

TEST(GLDisplayNone, KeepsStateAndDrawsNothing) {
    std::string error;
    ASSERT_TRUE(StartDisplay(Display::None, error));
    EXPECT_EQ(CurrentDisplay(), Display::None);
    alignas(32) static uint8_t fifo[1024];
    Init(fifo, sizeof fifo);
    SetTevColor(TEVREG0, Color{1, 2, 3, 4});
    // State calls have to work without a GL context: the register is read back from the GX state,
    // not from a pixel.
    EXPECT_EQ(GetState().tevColors[TEVREG0].g, 2);
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    // Without a display there is no picture, and the call must report that by returning false.
    EXPECT_FALSE(GrabPicture(picture, w, h));
    StopDisplay();
}

// ---- Batching ----------------------------------------------------------------------------------

// Draws that differ only in their matrices and material colours share GL draws: each must still
// land where its own matrix puts it, in its own colour, blended over the earlier ones in order.
TEST_F(GLPixelTest, DrawsBetweenMatrixAndMaterialChangesKeepTheirValuesAndOrder) {
    // Lighting is off and the material comes from the register, so the pixel colour follows
    // SetChanMatColor and the white vertex colour is ignored.
    SetChanCtrl(COLOR0A0, false, SRC_REG, SRC_REG, LIGHT_NULL, DF_NONE, AF_NONE);
    SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_COPY);
    const Color colors[4] = {{200, 0, 0, 128}, {0, 200, 0, 128}, {0, 0, 200, 128}, {250, 250, 250, 64}};
    for (int i = 0; i < 4; ++i) {
        Mtx m;
        host::mtx::Trans(m, 10.0f * float(i), 0.0f, 0.0f);
        LoadPosMtxImm(m, PNMTX0);
        SetChanMatColor(COLOR0A0, colors[i]);
        DrawRect(0, 0, 20, 16, Color{255, 255, 255, 255}); // quad i covers x in [10 i, 10 i + 20)
    }
    // The quads are 20 wide and start 10 apart, so x = 15, 25 and 35 are covered by two of them
    // and x = 5 and 45 by one.
    for (int x = 5; x < 50; x += 10) {
        double want[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (x < 10 * i || x >= 10 * i + 20) continue;
            const Color& c = colors[i];
            const double src[3] = {double(c.r), double(c.g), double(c.b)};
            // Repeats the blend in draw order. At x = 15 red is 200 * 128 / 255 = 100, then green
            // goes over it and leaves red 50 and green 100. The opposite order would swap the two.
            for (int k = 0; k < 3; ++k) want[k] = (src[k] * c.a + want[k] * (255.0 - c.a)) / 255.0;
        }
        uint32_t got = Peek(uint16_t(x), 8);
        SCOPED_TRACE(x);
        EXPECT_NEAR(int(R(got)), want[0], 3);
        EXPECT_NEAR(int(G(got)), want[1], 3);
        EXPECT_NEAR(int(B(got)), want[2], 3);
    }
}

// Two lit, textured quads through different position, normal and texture matrices (with a
// post-transform): once as one primitive whose vertices pick their matrices by index, once as two
// primitives that each use one set. Both ways must give the same pixels.
TEST_F(GLPixelTest, PerVertexMatrixIndicesAndPerDrawMatricesDrawAlike) {
    std::vector<uint8_t> intensities(32);
    for (int i = 0; i < 32; ++i) intensities[std::size_t(i)] = uint8_t(25 * (i % 8) + 30);
    std::vector<uint8_t> image = EncodeI8(8, 4, intensities);
    TexObj obj;
    LoadTexture(obj, image.data(), 8, 4, TexFormat::I8, TEXMAP0, REPEAT);
    // PNMTX1 moves the second quad right and turns its normal; TEXMTX1 scales s differently.
    Mtx tex0 = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 32, 0, 0}, {0, 0, 1, 0}};
    Mtx tex1 = {{1.0f / 24, 0, 0, 0.25f}, {0, 1.0f / 32, 0, 0}, {0, 0, 1, 0}};
    Mtx post = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    // A turn of 0.6 radians about y takes the quad's normal (0, 0, 1) to (sin 0.6, 0, cos 0.6), so
    // the second quad is lit differently from the first.
    Mtx nrm1 = {{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}};
    Mtx shift;
    host::mtx::Trans(shift, 100.0f, 0.0f, 0.0f);
    LoadNrmMtxImm(nrm1, PNMTX1);
    LoadPosMtxImm(shift, PNMTX1);
    LoadTexMtxImm(tex0, TEXMTX0, MTX2x4);
    LoadTexMtxImm(tex1, TEXMTX1, MTX2x4);
    LoadTexMtxImm(post, PTTEXMTX0, MTX3x4);
    SetNumTexGens(1);
    SetTexCoordGen2(TEXCOORD0, TG_MTX2x4, TG_POS, TEXMTX0, false, PTTEXMTX0);
    LightObj light;
    InitLightPos(&light, 1e7f, -3e6f, 1e7f);
    InitLightColor(&light, Color{255, 255, 255, 255});
    LoadLightObjImm(&light, LIGHT0);
    SetChanAmbColor(COLOR0A0, Color{40, 40, 40, 255});
    SetChanMatColor(COLOR0A0, Color{230, 200, 170, 255});
    SetChanCtrl(COLOR0A0, true, SRC_REG, SRC_REG, LIGHT0, DF_CLAMP, AF_NONE);
    SetTevOrder(TEVSTAGE0, TEXCOORD0, TEXMAP0, COLOR0A0);
    SetTevOp(TEVSTAGE0, MODULATE);
    ClearVtxDesc();
    // With these two attributes in the descriptor every vertex names its own matrices. The
    // geometry itself is the same for both quads.
    SetVtxDesc(VA_PNMTXIDX, DIRECT);
    SetVtxDesc(VA_TEX0MTXIDX, DIRECT);
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_NRM, DIRECT);
    SetVtxAttrFmt(VTXFMT0, VA_POS, POS_XYZ, F32, 0);
    SetVtxAttrFmt(VTXFMT0, VA_NRM, NRM_XYZ, F32, 0);
    auto quad = [](uint8_t posMtx, uint8_t texMtx) {
        const float xs[4] = {0, 0, 64, 64}, ys[4] = {0, 32, 32, 0};
        for (int i = 0; i < 4; ++i) {
            // Vertex data has to arrive in the order position matrix, texture matrix, position,
            // normal. Swapping any two of the calls would make the stream be read wrongly.
            MatrixIndex1x8(posMtx);
            MatrixIndex1x8(texMtx);
            Position3f32(xs[i], ys[i], -0.5f);
            Normal3f32(0.0f, 0.0f, 1.0f);
        }
    };
    auto grab = [&] {
        std::vector<uint32_t> pixels;
        // Samples 4 rows of 33 pixels that span both quads and the empty gap from 64 to 100, so a
        // quad in the wrong place shows up as well as a wrong colour.
        for (int y = 4; y < 32; y += 9)
            for (int x = 2; x < 164; x += 5) pixels.push_back(Peek(uint16_t(x), uint16_t(y)));
        return pixels;
    };
    Begin(QUADS, VTXFMT0, 8);
    quad(PNMTX0, TEXMTX0);
    quad(PNMTX1, TEXMTX1);
    End();
    std::vector<uint32_t> together = grab();
    // The first picture has to go before the second drawing, or quads missing from the second
    // would still be seen.
    ClearEfb(Color{0, 0, 0, 0});
    for (auto [posMtx, texMtx] : {std::pair<uint8_t, uint8_t>{PNMTX0, TEXMTX0}, {PNMTX1, TEXMTX1}}) {
        Begin(QUADS, VTXFMT0, 4);
        quad(posMtx, texMtx);
        End();
    }
    std::vector<uint32_t> apart = grab();
    // Exact equality, with no tolerance: the two ways must agree with each other, whatever the lit
    // and textured values are.
    EXPECT_EQ(together, apart);
    // The two quads differ (the matrices mattered) and neither is black.
    EXPECT_NE(Peek(20, 12) & 0xFFFFFF, Peek(120, 12) & 0xFFFFFF);
    EXPECT_NE(Peek(20, 12) & 0xFFFFFF, 0u);
    EXPECT_NE(Peek(120, 12) & 0xFFFFFF, 0u);
}

// Long runs in one state are split into GL draws small enough for 16-bit indices: primitives past
// every split must still be drawn where their own vertices put them, with one matrix for all
// (record batches) and with per-vertex matrix indices (uniform batches), and so must the last of
// 65,535 points given as one primitive.
TEST_F(GLPixelTest, LongRunsOfPrimitivesAreDrawnToTheLast) {
    // Stores the index in the colour, low byte in red and high byte in green, which is unique up
    // to 65,535. For k = 16385 that is red 1 and green 64. The blue of 255 tells a drawn pixel
    // from a cleared one.
    auto colorOf = [](int k) { return Color{uint8_t(k & 255), uint8_t(k >> 8), 255, 255}; };
    auto expectDrawn = [&](int k, uint16_t x, uint16_t y) {
        SCOPED_TRACE(k);
        const uint32_t got = Peek(x, y);
        EXPECT_EQ(R(got), k & 255);
        EXPECT_EQ(G(got), k >> 8);
        EXPECT_EQ(B(got), 255);
    };
    Mtx id;
    host::mtx::Identity(id);
    LoadPosMtxImm(id, PNMTX1);
    for (bool perVertexMatrices : {false, true}) {
        SCOPED_TRACE(perVertexMatrices ? "per-vertex matrices" : "one matrix");
        ClearEfb(Color{0, 0, 0, 0});
        ClearVtxDesc();
        if (perVertexMatrices) SetVtxDesc(VA_PNMTXIDX, DIRECT);
        SetVtxDesc(VA_POS, DIRECT);
        SetVtxDesc(VA_CLR0, DIRECT);
        // The pixel grid is 400 wide and 50 high. With 80,000 vertices the run is longer than
        // 16-bit indices can address.
        constexpr int kQuads = 20000; // 80,000 vertices; quad k covers pixel (k % 400, k / 400)
        for (int k = 0; k < kQuads; ++k) {
            const float x = float(k % 400), y = float(k / 400);
            const float xs[4] = {x, x, x + 1, x + 1}, ys[4] = {y, y + 1, y + 1, y};
            const Color c = colorOf(k);
            Begin(QUADS, VTXFMT0, 4);
            for (int i = 0; i < 4; ++i) {
                // The first corner uses PNMTX0 and the other three PNMTX1, so a single quad reads
                // two matrices. PNMTX1 was given the identity above, and the quad keeps its shape
                // only if both place vertices alike.
                if (perVertexMatrices) MatrixIndex1x8(uint8_t(i == 0 ? PNMTX0 : PNMTX1));
                Position3f32(xs[i], ys[i], -0.5f);
                Color4u8(c.r, c.g, c.b, c.a);
            }
            End();
        }
        // The samples sit around powers of two: quad 8192 starts at vertex 32,768 and quad 16384
        // at vertex 65,536, the first one past 16 bits. The first and the last quad are read as
        // well.
        for (int k : {0, 8191, 8192, 16383, 16384, 16385, kQuads - 1})
            expectDrawn(k, uint16_t(k % 400), uint16_t(k / 400));
    }
    ClearEfb(Color{0, 0, 0, 0});
    ClearVtxDesc();
    SetVtxDesc(VA_POS, DIRECT);
    SetVtxDesc(VA_CLR0, DIRECT);
    // The largest count that the 16-bit vertex count of Begin can carry.
    constexpr int kPoints = 65535; // point k at pixel (k % 640, k / 640)
    Begin(POINTS, VTXFMT0, kPoints);
    for (int k = 0; k < kPoints; ++k) {
        const Color c = colorOf(k);
        // The half-pixel offset puts each point on the centre of its own pixel, so neighbours do
        // not overwrite each other.
        Position3f32(float(k % 640) + 0.5f, float(k / 640) + 0.5f, -0.5f);
        Color4u8(c.r, c.g, c.b, c.a);
    }
    End();
    for (int k : {0, 32767, 32768, 65533, kPoints - 1}) expectDrawn(k, uint16_t(k % 640), uint16_t(k / 640));
}

// ---- Generated programs -------------------------------------------------------------------------

// Random keys over every field's valid values: each generated program must compile and link.
TEST_F(GLPixelTest, EveryKindOfKeyGivesAProgram) {
    // A fixed seed makes the sequence of keys the same in every run, so the key number in a
    // failure message is enough to find that key again.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // The low 8 bits are dropped before the remainder is taken, because in a generator of this
        // kind the lowest bits repeat after very few steps.
        seed = seed * 1664525u + 1013904223u;
        return uint8_t((seed >> 8) % n);
    };
    // Some fields have gaps in their valid values. For those a random index picks from a list, so
    // the keys hold no value outside it.
    const uint8_t colorOps[] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t indMatrices[] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11};
    const uint8_t fogTypes[] = {0, 2, 4, 5, 6, 7, 10, 12, 13, 14, 15};
    const uint8_t channels[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
    ShaderCache cache;
    for (int n = 0; n < 48; ++n) {
        ShaderKey key;
        // Sets all bytes to zero, padding included. Stages and generators beyond the random counts
        // therefore stay zero instead of holding stray memory.
        std::memset(static_cast<void*>(&key), 0, sizeof key);
        key.numTevStages = uint8_t(1 + next(16));
        key.numTexGens = next(9);
        key.numChans = next(3);
        key.numIndStages = next(5);
        for (int i = 0; i < key.numTevStages; ++i) {
            TevStageKey& st = key.stages[i];
            for (int k = 0; k < 4; ++k) st.colorIn[k] = next(16), st.alphaIn[k] = next(8);
            st.colorOp = colorOps[next(10)], st.alphaOp = colorOps[next(10)];
            st.colorBias = next(3), st.alphaBias = next(3), st.colorScale = next(4), st.alphaScale = next(4);
            st.colorClamp = next(2), st.alphaClamp = next(2), st.colorOut = next(4), st.alphaOut = next(4);
            // In about two of three cases a coordinate or map number from 0 to 7 is chosen,
            // otherwise 0xFF. Both are drawn separately, so stages with one and not the other
            // occur too.
            st.texCoord = next(3) ? next(8) : 0xFF;
            st.texMap = next(3) ? next(8) : 0xFF;
            st.channel = channels[next(10)];
            st.kColorSel = next(32), st.kAlphaSel = next(32), st.rasSwap = next(4), st.texSwap = next(4);
            st.texSampler = next(3) ? 0 : next(17);
            // About half of the stages get indirect settings, and the rest keep the zeros from the
            // memset.
            if (next(2)) {
                st.indStage = next(4), st.indFormat = next(4), st.indBias = next(8),
                st.indMatrix = indMatrices[next(10)];
                st.indWrapS = next(7), st.indWrapT = next(7), st.indAddPrev = next(2);
            }
        }
        for (int i = 0; i < key.numTexGens; ++i) {
            TexGenKey& g = key.texGens[i];
            g.type = next(11);
            g.source = next(21);
            g.normalize = next(2);
            // Either the identity or one of twenty matrices, whose numbers lie three apart.
            g.postMtx = next(2) ? uint8_t(PTIDENTITY) : uint8_t(PTTEXMTX0 + 3 * next(20));
        }
        for (int c = 0; c < 4; ++c) {
            ChannelKey& ch = key.channels[c];
            ch.enable = next(2), ch.ambSource = next(2), ch.matSource = next(2), ch.lightMask = next(256);
            ch.diffuseFn = next(3), ch.attnFn = next(3);
        }
        for (int i = 0; i < key.numIndStages; ++i) {
            // Values in a braced list are computed from left to right, so the order of the four
            // next calls is fixed and the sequence stays repeatable.
            key.indStages[i] = IndStageKey{next(8), next(8), next(9), next(9)};
        }
        for (auto& table : key.swapTables)
            for (auto& comp : table) comp = next(4);
        key.alphaComp0 = next(8), key.alphaComp1 = next(8), key.alphaOp = next(4),
        key.fogType = fogTypes[next(11)];
        EXPECT_NE(cache.Get(key).program, 0u) << "key " << n;
        // The variant that reads matrices and material registers from per-draw records.
        EXPECT_NE(cache.Get(key, AlphaFail::Discard, MatrixSource::Records).program, 0u) << "key " << n;
    }
    // 48 keys times two variants. The count also shows that the random keys were all different and
    // that the cache keeps the variants apart.
    EXPECT_EQ(cache.Size(), 96u);
    cache.Clear();
}

} // namespace

} // namespace host::gx::gltest
