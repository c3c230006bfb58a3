// The fragment program: indirect lookups, the TEV stages in the console's integer arithmetic
// (8-bit inputs a, b, c; signed 11-bit registers), alpha compare, fog and the outputs. The colour
// goes out twice: index 0 is what the EFB stores (with the destination-alpha constant when set),
// index 1 carries the TEV alpha for the blend factors.
#include "host/gx/GX.h"
#include "host/gx/ShaderGen.h"

#include <algorithm>
#include <string>

namespace host::gx {

namespace {

const char* kFragmentHeader = R"(#version 330 core
in vec4 vClr0;
in vec4 vClr1;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
uniform sampler2D uTex4;
uniform sampler2D uTex5;
uniform sampler2D uTex6;
uniform sampler2D uTex7;
uniform vec2 uTexSize[8];
uniform ivec4 uReg[4];
uniform ivec4 uKonst[4];
uniform vec4 uIndMtx[6];
uniform ivec2 uAlphaRef;
uniform vec4 uFog;
uniform vec3 uFogColor;
uniform int uDstAlpha;
layout(location = 0, index = 0) out vec4 oColor;
layout(location = 0, index = 1) out vec4 oBlend;
ivec4 to8(vec4 v) {
    return ivec4(floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5));
}
// (1 - c) a + c b with c in 0..255 stretched to 0..256, rounded.
ivec3 lerp3(ivec3 a, ivec3 b, ivec3 c) {
    c += c >> 7;
    return (a * (256 - c) + b * c + 128) >> 8;
}
int lerp1(int a, int b, int c) {
    c += c >> 7;
    return (a * (256 - c) + b * c + 128) >> 8;
}
ivec3 scale3(ivec3 v, int s) {
    return s == 3 ? v >> 1 : v << s;
}
int scale1(int v, int s) {
    return s == 3 ? v >> 1 : v << s;
}
bool cmp(int f, int a, int r) {
    if (f == 0) return false;
    if (f == 1) return a < r;
    if (f == 2) return a == r;
    if (f == 3) return a <= r;
    if (f == 4) return a > r;
    if (f == 5) return a != r;
    if (f == 6) return a >= r;
    return true;
}
)";

std::string Num(int v) {
    return std::to_string(v);
}

const char kComp[5] = "rgba";

std::string Swizzle(const uint8_t table[4]) {
    std::string s = ".";
    for (int i = 0; i < 4; ++i) s += kComp[table[i] & 3];
    return s;
}

std::string ColorArg(uint8_t arg) {
    switch (arg) {
    case CC_CPREV:
        return "prev.rgb";
    case CC_APREV:
        return "prev.aaa";
    case CC_C0:
        return "r0.rgb";
    case CC_A0:
        return "r0.aaa";
    case CC_C1:
        return "r1.rgb";
    case CC_A1:
        return "r1.aaa";
    case CC_C2:
        return "r2.rgb";
    case CC_A2:
        return "r2.aaa";
    case CC_TEXC:
        return "tex.rgb";
    case CC_TEXA:
        return "tex.aaa";
    case CC_RASC:
        return "ras.rgb";
    case CC_RASA:
        return "ras.aaa";
    case CC_ONE:
        return "ivec3(255)";
    case CC_HALF:
        return "ivec3(128)";
    case CC_KONST:
        return "kc";
    default:
        return "ivec3(0)";
    }
}

std::string AlphaArg(uint8_t arg) {
    switch (arg) {
    case CA_APREV:
        return "prev.a";
    case CA_A0:
        return "r0.a";
    case CA_A1:
        return "r1.a";
    case CA_A2:
        return "r2.a";
    case CA_TEXA:
        return "tex.a";
    case CA_RASA:
        return "ras.a";
    case CA_KONST:
        return "ka";
    default:
        return "0";
    }
}

// Konst selectors: the eight fractions (1, 7/8 ... 1/8 as the hardware's byte values), a konst
// colour's rgb, or one of its components replicated.
std::string KonstColor(uint8_t sel) {
    static const int fractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};
    if (sel < 8) return "ivec3(" + Num(fractions[sel]) + ")";
    if (sel >= 0x0C && sel <= 0x0F) return "uKonst[" + Num(sel - 0x0C) + "].rgb";
    if (sel >= 0x10 && sel <= 0x1F)
        return "uKonst[" + Num(sel & 3) + "]." + std::string(3, kComp[(sel - 0x10) >> 2]);
    return "ivec3(0)";
}

std::string KonstAlpha(uint8_t sel) {
    static const int fractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};
    if (sel < 8) return Num(fractions[sel]);
    if (sel >= 0x10 && sel <= 0x1F)
        return "uKonst[" + Num(sel & 3) + "]." + std::string(1, kComp[(sel - 0x10) >> 2]);
    return "0";
}

const char* RegName(uint8_t reg) {
    static const char* names[4] = {"prev", "r0", "r1", "r2"};
    return names[reg & 3];
}

int ScaleShift(uint8_t scale) {
    return scale & 3; // CS_SCALE_1, _2, _4 shift by 0, 1, 2; CS_DIVIDE_2 (3) halves
}

std::string BiasValue(uint8_t bias) {
    if (bias == TB_ADDHALF) return "128";
    if (bias == TB_SUBHALF) return "-128";
    return "0";
}

// The composite values the comparison operations read: red, green-red (16 bits) or
// blue-green-red (24 bits).
std::string Composite(const std::string& v, int bytes) {
    if (bytes == 1) return v + ".r";
    if (bytes == 2) return "(" + v + ".g * 256 + " + v + ".r)";
    return "(" + v + ".b * 65536 + " + v + ".g * 256 + " + v + ".r)";
}

// Value ranges of the TEV's integers, known when the program is generated. Texture, rasterised
// and konst inputs are 8-bit; registers start as the uniforms (SetTevColorS10 saturates them to
// signed 11 bits) and then hold what the stages wrote, after their clamp. Masks and clamps that
// cannot change a value are left out.
struct Range {
    int lo = -1024, hi = 1023;
    bool Is8() const { return lo >= 0 && hi <= 255; }
    bool Const(int v) const { return lo == v && hi == v; }
};

struct Ranges {
    Range rgb[4]; // PREV, REG0-2
    Range a[4];
};

constexpr Range kByte{0, 255};

Range ColorArgRange(uint8_t arg, const Ranges& r) {
    switch (arg) {
    case CC_CPREV:
    case CC_C0:
    case CC_C1:
    case CC_C2:
        return r.rgb[(arg - CC_CPREV) / 2];
    case CC_APREV:
    case CC_A0:
    case CC_A1:
    case CC_A2:
        return r.a[(arg - CC_APREV) / 2];
    case CC_ONE:
        return {255, 255};
    case CC_HALF:
        return {128, 128};
    case CC_TEXC:
    case CC_TEXA:
    case CC_RASC:
    case CC_RASA:
    case CC_KONST:
        return kByte;
    default:
        return {0, 0};
    }
}

Range AlphaArgRange(uint8_t arg, const Ranges& r) {
    switch (arg) {
    case CA_APREV:
    case CA_A0:
    case CA_A1:
    case CA_A2:
        return r.a[arg - CA_APREV];
    case CA_TEXA:
    case CA_RASA:
    case CA_KONST:
        return kByte;
    default:
        return {0, 0};
    }
}

// An 8-bit input (a, b, c): the low byte of the value.
struct Input {
    std::string expr;
    Range range;
};
Input ByteInput(const std::string& value, Range range, bool fold) {
    if (fold && range.Is8()) return {value, range};
    // Masking leaves any byte value.
    return {"(" + value + " & 255)", range.Is8() ? range : kByte};
}

int BiasNumber(uint8_t bias) {
    return bias == TB_ADDHALF ? 128 : bias == TB_SUBHALF ? -128 : 0;
}

// d (+ or -) ((1 - c) a + c b) + bias, scaled: the expression and its range. `vec` is the
// vector type for the colour half ("ivec3"), empty for alpha.
std::string AddSub(const Input& ia, const Input& ib, const Input& ic, const std::string& d, Range dr,
                   bool sub, uint8_t biasSel, uint8_t scaleSel, const std::string& vec, bool fold,
                   Range& out) {
    const std::string fn = vec.empty() ? "lerp1" : "lerp3";
    std::string lerp;
    Range lr;
    // The blend stays between its two ends; c = 0 gives a and c = 255 gives b exactly.
    if (fold && ic.range.Const(0)) {
        lerp = ia.expr, lr = ia.range;
    } else if (fold && ic.range.Const(255)) {
        lerp = ib.expr, lr = ib.range;
    } else {
        lerp = fn + "(" + ia.expr + ", " + ib.expr + ", " + ic.expr + ")";
        lr = {std::min(ia.range.lo, ib.range.lo), std::max(ia.range.hi, ib.range.hi)};
    }
    const int bias = BiasNumber(biasSel);
    const int shift = ScaleShift(scaleSel);
    Range r = sub ? Range{dr.lo - lr.hi, dr.hi - lr.lo} : Range{dr.lo + lr.lo, dr.hi + lr.hi};
    r.lo += bias, r.hi += bias;
    if (shift == 3) {
        // Arithmetic shift: floor of the half.
        r.lo = r.lo >> 1, r.hi = r.hi >> 1;
    } else {
        r.lo *= 1 << shift, r.hi *= 1 << shift;
    }
    out = r;
    if (!fold) {
        std::string biasText = vec.empty() ? BiasValue(biasSel) : vec + "(" + BiasValue(biasSel) + ")";
        return std::string(vec.empty() ? "scale1(" : "scale3(") + d + (sub ? " - " : " + ") + lerp + " + " +
               biasText + ", " + Num(shift) + ")";
    }
    std::string v;
    if (dr.Const(0))
        v = sub ? "-" + lerp : lerp;
    else if (lr.Const(0))
        v = d;
    else
        v = d + (sub ? " - " : " + ") + lerp;
    if (bias != 0) v += bias > 0 ? " + " + Num(bias) : " - " + Num(-bias);
    if (shift == 3) return "((" + v + ") >> 1)";
    if (shift != 0) return "((" + v + ") << " + Num(shift) + ")";
    return "(" + v + ")";
}

// The register's value after clamping `v` (range r) to the stage's clamp.
std::string Clamped(const std::string& v, Range r, bool clamp, bool fold, Range& out) {
    const int lo = clamp ? 0 : -1024, hi = clamp ? 255 : 1023;
    out = {std::clamp(r.lo, lo, hi), std::clamp(r.hi, lo, hi)};
    if (fold && r.lo >= lo && r.hi <= hi) return v;
    return "clamp(" + v + ", " + Num(lo) + ", " + Num(hi) + ")";
}

std::string ColorStage(const TevStageKey& st, Ranges& ranges, bool fold) {
    const Range ar = ColorArgRange(st.colorIn[0], ranges), br = ColorArgRange(st.colorIn[1], ranges),
                cr = ColorArgRange(st.colorIn[2], ranges), dr = ColorArgRange(st.colorIn[3], ranges);
    const Input ia = ByteInput(ColorArg(st.colorIn[0]), ar, fold);
    const Input ib = ByteInput(ColorArg(st.colorIn[1]), br, fold);
    const Input ic = ByteInput(ColorArg(st.colorIn[2]), cr, fold);
    std::string d = ColorArg(st.colorIn[3]);
    std::string s =
        "        ivec3 ca = " + ia.expr + ", cb = " + ib.expr + ", cc = " + ic.expr + ", cd = " + d + ";\n";
    std::string v;
    Range r;
    if (st.colorOp == TEV_ADD || st.colorOp == TEV_SUB) {
        // The stage's values by name, so that the program reads like the stage.
        v = AddSub({"ca", ia.range}, {"cb", ib.range}, {"cc", ic.range}, "cd", dr, st.colorOp == TEV_SUB,
                   st.colorBias, st.colorScale, "ivec3", fold, r);
    } else {
        bool eq = (st.colorOp & 1) != 0;
        std::string op = eq ? " == " : " > ";
        if (st.colorOp >= TEV_COMP_RGB8_GT) {
            v = "cd + ivec3(" + std::string(eq ? "equal" : "greaterThan") + "(ca, cb)) * cc";
        } else {
            int bytes = st.colorOp < TEV_COMP_GR16_GT ? 1 : st.colorOp < TEV_COMP_BGR24_GT ? 2 : 3;
            v = "cd + ((" + Composite("ca", bytes) + op + Composite("cb", bytes) + ") ? cc : ivec3(0))";
        }
        r = {dr.lo + std::min(0, ic.range.lo), dr.hi + std::max(0, ic.range.hi)};
    }
    Range stored;
    const uint8_t reg = st.colorOut & 3;
    s += "        " + std::string(RegName(reg)) +
         ".rgb = " + Clamped(v, r, st.colorClamp != 0, fold, stored) + ";\n";
    ranges.rgb[reg] = stored;
    return s;
}

// `before` holds the ranges the stage read (the colour half has already stored its result).
std::string AlphaStage(const TevStageKey& st, const Ranges& before, Ranges& ranges, bool fold) {
    const Range ar = AlphaArgRange(st.alphaIn[0], before), br = AlphaArgRange(st.alphaIn[1], before),
                cr = AlphaArgRange(st.alphaIn[2], before), dr = AlphaArgRange(st.alphaIn[3], before);
    const Input ia = ByteInput(AlphaArg(st.alphaIn[0]), ar, fold);
    const Input ib = ByteInput(AlphaArg(st.alphaIn[1]), br, fold);
    const Input ic = ByteInput(AlphaArg(st.alphaIn[2]), cr, fold);
    std::string s = "        int aa = " + ia.expr + ", ab = " + ib.expr + ", ac = " + ic.expr +
                    ", ad = " + AlphaArg(st.alphaIn[3]) + ";\n";
    std::string v;
    Range r;
    if (st.alphaOp == TEV_ADD || st.alphaOp == TEV_SUB) {
        v = AddSub({"aa", ia.range}, {"ab", ib.range}, {"ac", ic.range}, "ad", dr, st.alphaOp == TEV_SUB,
                   st.alphaBias, st.alphaScale, "", fold, r);
    } else {
        bool eq = (st.alphaOp & 1) != 0;
        std::string op = eq ? " == " : " > ";
        if (st.alphaOp >= TEV_COMP_A8_GT) {
            v = "ad + ((aa" + op + "ab) ? ac : 0)";
        } else {
            // The composite comparisons read the colour inputs a and b of the stage.
            int bytes = st.alphaOp < TEV_COMP_GR16_GT ? 1 : st.alphaOp < TEV_COMP_BGR24_GT ? 2 : 3;
            v = "ad + ((" + Composite("ca", bytes) + op + Composite("cb", bytes) + ") ? ac : 0)";
        }
        r = {dr.lo + std::min(0, ic.range.lo), dr.hi + std::max(0, ic.range.hi)};
    }
    Range stored;
    const uint8_t reg = st.alphaOut & 3;
    // The colour result is already stored: alpha compares read the inputs captured before it.
    s += "        " + std::string(RegName(reg)) + ".a = " + Clamped(v, r, st.alphaClamp != 0, fold, stored) +
         ";\n";
    ranges.a[reg] = stored;
    return s;
}

std::string Sampler(int map) {
    return "uTex" + Num(map & 7);
}

// A stage's own sampler (TevStageKey::texSampler n, unit kOwnSamplerUnit + n - 1).
std::string OwnSampler(uint8_t n) {
    return "uOwnTex" + Num((n - 1) & 15);
}

std::string Coord(const ShaderKey& key, uint8_t texCoord) {
    if (texCoord >= key.numTexGens || texCoord >= 8) return "vec2(0.0)";
    const TexGenKey& g = key.texGens[texCoord];
    std::string v = "vTex" + Num(texCoord);
    if (g.type == TG_MTX3x4 || g.postMtx != PTIDENTITY)
        return "(" + v + ".xy / (" + v + ".z != 0.0 ? " + v + ".z : 1.0))";
    return CoordHasDepth(key, texCoord) ? v + ".xy" : v;
}

// The indirect offset of a stage in texels, from the indirect stage's texel (s, t, u).
std::string IndirectStage(const ShaderKey& key, const TevStageKey& st) {
    static const int masks[4] = {255, 31, 15, 7};
    std::string s;
    s += "        ivec3 iv = ind" + Num(st.indStage & 3) + " & " + Num(masks[st.indFormat & 3]) + ";\n";
    std::string bias = st.indFormat == ITF_8 ? "-128" : "1";
    if (st.indBias & ITB_S) s += "        iv.x += " + bias + ";\n";
    if (st.indBias & ITB_T) s += "        iv.y += " + bias + ";\n";
    if (st.indBias & ITB_U) s += "        iv.z += " + bias + ";\n";
    std::string size = "uTexSize[" + Num(st.texMap < 8 ? st.texMap : 0) + "]";
    s += "        vec2 uvt = " + Coord(key, st.texCoord) + " * " + size + ";\n";
    s += "        vec2 off = vec2(0.0);\n";
    if (st.indMatrix >= ITM_0 && st.indMatrix <= ITM_2) {
        std::string m = Num((st.indMatrix - ITM_0) * 2);
        std::string m1 = Num((st.indMatrix - ITM_0) * 2 + 1);
        s += "        off = vec2(dot(uIndMtx[" + m + "].xyz, vec3(iv)), dot(uIndMtx[" + m1 +
             "].xyz, vec3(iv))) * uIndMtx[" + m + "].w;\n";
    } else if (st.indMatrix >= ITM_S0 && st.indMatrix <= ITM_S2) {
        std::string m = Num((st.indMatrix - ITM_S0) * 2);
        s += "        off = uvt * float(iv.x) / 256.0 * uIndMtx[" + m + "].w;\n";
    } else if (st.indMatrix >= ITM_T0 && st.indMatrix <= ITM_T2) {
        std::string m = Num((st.indMatrix - ITM_T0) * 2);
        s += "        off = uvt * float(iv.y) / 256.0 * uIndMtx[" + m + "].w;\n";
    }
    static const char* wraps[7] = {"", "256.0", "128.0", "64.0", "32.0", "16.0", "0.0"};
    auto wrap = [&](uint8_t w, const char* comp) {
        if (w == ITW_OFF || w > ITW_0) return std::string();
        if (w == ITW_0) return "        uvt." + std::string(comp) + " = 0.0;\n";
        return "        uvt." + std::string(comp) + " = mod(uvt." + comp + ", " + wraps[w] + ");\n";
    };
    s += wrap(st.indWrapS, "x");
    s += wrap(st.indWrapT, "y");
    s += st.indAddPrev ? "        tevcoord = tevcoord + uvt + off;\n" : "        tevcoord = uvt + off;\n";
    s += "        vec2 uv = tevcoord / " + size + ";\n";
    return s;
}

std::string Stage(const ShaderKey& key, int i, Ranges& ranges, bool fold) {
    const TevStageKey& st = key.stages[i];
    std::string s = "    // stage " + Num(i) + "\n    {\n";
    // Wrapping alone (no matrix, no add) also goes through the indirect path.
    bool indirect =
        st.indMatrix != ITM_OFF || st.indAddPrev || st.indWrapS != ITW_OFF || st.indWrapT != ITW_OFF;
    bool hasMap = st.texMap < 8 && !st.texDisabled;
    if (indirect && key.numIndStages > 0) {
        s += IndirectStage(key, st);
    } else {
        s += "        vec2 uv = " + Coord(key, st.texCoord) + ";\n";
        if (hasMap) s += "        tevcoord = uv * uTexSize[" + Num(st.texMap) + "];\n";
    }
    if (hasMap && st.texSampler)
        s += "        ivec4 tex = to8(texture(" + OwnSampler(st.texSampler) + ", uv));\n";
    else if (hasMap)
        s += "        ivec4 tex = to8(texture(" + Sampler(st.texMap) + ", uv))" +
             Swizzle(key.swapTables[st.texSwap & 3]) + ";\n";
    else
        s += "        ivec4 tex = ivec4(0);\n";
    std::string ras = "ivec4(0)";
    if (st.channel == COLOR0 || st.channel == ALPHA0 || st.channel == COLOR0A0)
        ras = "ras0";
    else if (st.channel == COLOR1 || st.channel == ALPHA1 || st.channel == COLOR1A1)
        ras = "ras1";
    s += "        ivec4 ras = " + ras + Swizzle(key.swapTables[st.rasSwap & 3]) + ";\n";
    s += "        ivec3 kc = " + KonstColor(st.kColorSel) + ";\n";
    s += "        int ka = " + KonstAlpha(st.kAlphaSel) + ";\n";
    // The colour half writes only rgb and the alpha half reads only alpha components (and the
    // colour inputs captured in ca, cb), so evaluating colour first matches the parallel halves.
    const Ranges before = ranges;
    std::string color = ColorStage(st, ranges, fold);
    std::string alpha = AlphaStage(st, before, ranges, fold);
    s += color;
    s += alpha;
    s += "    }\n";
    return s;
}

} // namespace

bool AlphaCompareCanFail(uint8_t comp0, uint8_t comp1, uint8_t op) {
    // Try every outcome each function can have: ALWAYS only passes, NEVER only fails, the others
    // can do either (the references are uniforms).
    auto outcomes = [](uint8_t f) {
        if (f == ALWAYS) return 2;
        if (f == NEVER) return 1;
        return 3;
    };
    const int o0 = outcomes(comp0), o1 = outcomes(comp1);
    for (int t0 = 0; t0 < 2; ++t0) {
        for (int t1 = 0; t1 < 2; ++t1) {
            if (!(o0 & (1 << t0)) || !(o1 & (1 << t1))) continue;
            const bool pass = op == AOP_OR     ? (t0 || t1)
                              : op == AOP_XOR  ? (t0 != t1)
                              : op == AOP_XNOR ? (t0 == t1)
                                               : (t0 && t1);
            if (!pass) return true;
        }
    }
    return false;
}

std::string GenerateFragmentShader(const ShaderKey& key, AlphaFail alphaFail, Folding folding) {
    const bool fold = folding == Folding::Fold;
    std::string s = kFragmentHeader;
    for (int i = 0; i < key.numTexGens && i < 8; ++i)
        s += std::string(CoordHasDepth(key, i) ? "in vec3 vTex" : "in vec2 vTex") + Num(i) + ";\n";
    uint32_t ownSamplers = 0;
    for (int i = 0; i < key.numTevStages && i < 16; ++i)
        if (key.stages[i].texSampler) ownSamplers |= 1u << ((key.stages[i].texSampler - 1) & 15);
    for (uint8_t n = 1; n <= 16; ++n)
        if (ownSamplers & (1u << (n - 1))) s += "uniform sampler2D " + OwnSampler(n) + ";\n";
    s += "void main() {\n";
    s += "    ivec4 prev = uReg[0], r0 = uReg[1], r1 = uReg[2], r2 = uReg[3];\n";
    s += "    ivec4 ras0 = to8(vClr0), ras1 = to8(vClr1);\n";
    s += "    vec2 tevcoord = vec2(0.0);\n";
    for (int j = 0; j < key.numIndStages && j < 4; ++j) {
        const IndStageKey& ind = key.indStages[j];
        std::string coord = Coord(key, ind.texCoord);
        s += "    ivec4 indTexel" + Num(j) + " = to8(texture(" + Sampler(ind.texMap) + ", " + coord +
             " / vec2(" + Num(1 << (ind.scaleS & 15)) + ".0, " + Num(1 << (ind.scaleT & 15)) + ".0)));\n";
        // The offsets come from alpha (s), blue (t) and green (u).
        s += "    ivec3 ind" + Num(j) + " = indTexel" + Num(j) + ".abg;\n";
    }
    for (int j = key.numIndStages; j < 4; ++j) s += "    ivec3 ind" + Num(j) + " = ivec3(0);\n";
    Ranges ranges;
    for (int i = 0; i < key.numTevStages && i < 16; ++i) s += Stage(key, i, ranges, fold);
    if (fold && ranges.rgb[0].Is8() && ranges.a[0].Is8())
        s += "    ivec4 outc = prev;\n";
    else
        s += "    ivec4 outc = clamp(prev, 0, 255);\n";
    // Alpha compare with the two functions and the logic between them. A compare that always
    // passes is left out: a program that may discard loses the rasteriser's early depth test.
    if (!fold || AlphaCompareCanFail(key.alphaComp0, key.alphaComp1, key.alphaOp)) {
        s += "    bool t0 = cmp(" + Num(key.alphaComp0) + ", outc.a, uAlphaRef.x);\n";
        s += "    bool t1 = cmp(" + Num(key.alphaComp1) + ", outc.a, uAlphaRef.y);\n";
        switch (key.alphaOp) {
        case AOP_OR:
            s += "    bool pass = t0 || t1;\n";
            break;
        case AOP_XOR:
            s += "    bool pass = t0 != t1;\n";
            break;
        case AOP_XNOR:
            s += "    bool pass = t0 == t1;\n";
            break;
        default:
            s += "    bool pass = t0 && t1;\n";
            break;
        }
        if (alphaFail == AlphaFail::Discard) s += "    if (!pass) discard;\n";
    } else {
        s += "    const bool pass = true;\n";
    }
    s += "    vec3 color = vec3(outc.rgb) / 255.0;\n";
    if (key.fogType != FOG_NONE) {
        // Eye distance from the depth value with the fog's own near and far planes, then the
        // fraction between start and end through the type's curve.
        s += "    float z = gl_FragCoord.z;\n";
        s += "    float n = uFog.z, f = uFog.w;\n";
        if (key.fogType & 8)
            s += "    float ze = n + z * (f - n);\n";
        else
            s += "    float ze = (n * f) / max(f - z * (f - n), 1e-6);\n";
        s += "    float range = uFog.y - uFog.x;\n";
        s += "    float x = range != 0.0 ? clamp((ze - uFog.x) / range, 0.0, 1.0) : (ze >= uFog.y ? 1.0 : "
             "0.0);\n";
        switch (key.fogType & 7) {
        case 4:
            s += "    float fog = 1.0 - exp2(-8.0 * x);\n";
            break;
        case 5:
            s += "    float fog = 1.0 - exp2(-8.0 * x * x);\n";
            break;
        case 6:
            s += "    float fog = exp2(-8.0 * (1.0 - x));\n";
            break;
        case 7:
            s += "    float fog = exp2(-8.0 * (1.0 - x) * (1.0 - x));\n";
            break;
        default:
            s += "    float fog = x;\n";
            break;
        }
        s += "    color = floor(mix(color, uFogColor, fog) * 255.0 + 0.5) / 255.0;\n";
    }
    s += "    float alpha = float(outc.a) / 255.0;\n";
    s += "    oColor = vec4(color, uDstAlpha >= 0 ? float(uDstAlpha) / 255.0 : alpha);\n";
    s += alphaFail == AlphaFail::Discard ? "    oBlend = vec4(alpha);\n"
                                         : "    oBlend = vec4(pass ? 1.0 : 0.0);\n";
    s += "}\n";
    return s;
}

ShaderSources GenerateShader(const ShaderKey& key, AlphaFail alphaFail, MatrixSource matrices) {
    return ShaderSources{GenerateVertexShader(key, matrices),
                         GenerateFragmentShader(key, alphaFail, Folding::Fold)};
}

} // namespace host::gx
