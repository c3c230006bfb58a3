// The fragment program: indirect lookups, the TEV stages in the console's integer arithmetic
// (8-bit inputs a, b, c; signed 11-bit registers), alpha compare, fog and the outputs. The colour
// goes out twice: index 0 is what the EFB stores (with the destination-alpha constant when set),
// index 1 carries the TEV alpha for the blend factors.
#include "host/gx/GX.h"
#include "host/gx/ShaderGen.h"

#include <string>

namespace host::gx {

std::string GenerateVertexShader(const ShaderKey& key, MatrixSource matrices);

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

std::string ColorStage(const TevStageKey& st) {
    std::string a = "(" + ColorArg(st.colorIn[0]) + " & 255)";
    std::string b = "(" + ColorArg(st.colorIn[1]) + " & 255)";
    std::string c = "(" + ColorArg(st.colorIn[2]) + " & 255)";
    std::string d = ColorArg(st.colorIn[3]);
    std::string s = "        ivec3 ca = " + a + ", cb = " + b + ", cc = " + c + ", cd = " + d + ";\n";
    std::string v;
    if (st.colorOp == TEV_ADD || st.colorOp == TEV_SUB) {
        std::string sign = st.colorOp == TEV_SUB ? "-" : "+";
        v = "scale3(cd " + sign + " lerp3(ca, cb, cc) + ivec3(" + BiasValue(st.colorBias) + "), " +
            Num(ScaleShift(st.colorScale)) + ")";
    } else {
        bool eq = (st.colorOp & 1) != 0;
        std::string op = eq ? " == " : " > ";
        if (st.colorOp >= TEV_COMP_RGB8_GT) {
            v = "cd + ivec3(" + std::string(eq ? "equal" : "greaterThan") + "(ca, cb)) * cc";
        } else {
            int bytes = st.colorOp < TEV_COMP_GR16_GT ? 1 : st.colorOp < TEV_COMP_BGR24_GT ? 2 : 3;
            v = "cd + ((" + Composite("ca", bytes) + op + Composite("cb", bytes) + ") ? cc : ivec3(0))";
        }
    }
    std::string lo = st.colorClamp ? "0" : "-1024";
    std::string hi = st.colorClamp ? "255" : "1023";
    s +=
        "        " + std::string(RegName(st.colorOut)) + ".rgb = clamp(" + v + ", " + lo + ", " + hi + ");\n";
    return s;
}

std::string AlphaStage(const TevStageKey& st) {
    std::string s = "        int aa = " + AlphaArg(st.alphaIn[0]) +
                    " & 255, ab = " + AlphaArg(st.alphaIn[1]) + " & 255, ac = " + AlphaArg(st.alphaIn[2]) +
                    " & 255, ad = " + AlphaArg(st.alphaIn[3]) + ";\n";
    std::string v;
    if (st.alphaOp == TEV_ADD || st.alphaOp == TEV_SUB) {
        std::string sign = st.alphaOp == TEV_SUB ? "-" : "+";
        v = "scale1(ad " + sign + " lerp1(aa, ab, ac) + " + BiasValue(st.alphaBias) + ", " +
            Num(ScaleShift(st.alphaScale)) + ")";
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
    }
    std::string lo = st.alphaClamp ? "0" : "-1024";
    std::string hi = st.alphaClamp ? "255" : "1023";
    // The colour result is already stored: alpha compares read the inputs captured before it.
    s += "        " + std::string(RegName(st.alphaOut)) + ".a = clamp(" + v + ", " + lo + ", " + hi + ");\n";
    return s;
}

std::string Sampler(int map) {
    return "uTex" + Num(map & 7);
}

std::string Coord(const ShaderKey& key, uint8_t texCoord) {
    if (texCoord >= key.numTexGens || texCoord >= 8) return "vec2(0.0)";
    const TexGenKey& g = key.texGens[texCoord];
    std::string v = "vTex" + Num(texCoord);
    if (g.type == TG_MTX3x4 || g.postMtx != PTIDENTITY)
        return "(" + v + ".xy / (" + v + ".z != 0.0 ? " + v + ".z : 1.0))";
    return v + ".xy";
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

std::string Stage(const ShaderKey& key, int i) {
    const TevStageKey& st = key.stages[i];
    std::string s = "    // stage " + Num(i) + "\n    {\n";
    // Wrapping alone (no matrix, no add) also goes through the indirect path.
    bool indirect =
        st.indMatrix != ITM_OFF || st.indAddPrev || st.indWrapS != ITW_OFF || st.indWrapT != ITW_OFF;
    bool hasMap = st.texMap < 8;
    if (indirect && key.numIndStages > 0) {
        s += IndirectStage(key, st);
    } else {
        s += "        vec2 uv = " + Coord(key, st.texCoord) + ";\n";
        if (hasMap) s += "        tevcoord = uv * uTexSize[" + Num(st.texMap) + "];\n";
    }
    if (hasMap)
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
    std::string color = ColorStage(st);
    std::string alpha = AlphaStage(st);
    s += color;
    s += alpha;
    s += "    }\n";
    return s;
}

} // namespace

std::string GenerateFragmentShader(const ShaderKey& key, AlphaFail alphaFail) {
    std::string s = kFragmentHeader;
    for (int i = 0; i < key.numTexGens && i < 8; ++i) s += "in vec3 vTex" + std::to_string(i) + ";\n";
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
    for (int i = 0; i < key.numTevStages && i < 16; ++i) s += Stage(key, i);
    s += "    ivec4 outc = clamp(prev, 0, 255);\n";
    // Alpha compare with the two functions and the logic between them.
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
    return ShaderSources{GenerateVertexShader(key, matrices), GenerateFragmentShader(key, alphaFail)};
}

} // namespace host::gx
