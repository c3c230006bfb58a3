// The vertex program: position through the current matrix and the console's projection (its clip
// z in [-w, 0] moved to OpenGL's [-w, w]; y flipped because the EFB is stored top line first),
// the two colour channels lit as the console lights them, and the texture-coordinate generators.
#include "host/gx/GX.h"
#include "host/gx/ShaderGen.h"

#include <string>

namespace host::gx {

namespace {

// Builds the source text of a GLSL vertex program by appending fixed blocks and then statements
// chosen by the key. GenerateVertexShader picks one of two matrix preambles; both define posRow,
// nrmRow and postRow, so the code after them does not care where a row is stored. Its main()
// declares pv, nv, bv, tv and lit, and the text from LightTerm, ChannelHalf and TexGen uses those
// names directly. MakeRecordLayout and TexGen must agree on which generators own rows, and
// CoordHasDepth alone decides whether a coordinate is a vec2 or a vec3.
const char* kVertexHeader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNrm;
layout(location = 2) in vec3 aBin;
layout(location = 3) in vec3 aTan;
layout(location = 4) in vec4 aClr0;
layout(location = 5) in vec4 aClr1;
layout(location = 6) in vec4 aTex01;
layout(location = 7) in vec4 aTex23;
layout(location = 8) in vec4 aTex45;
layout(location = 9) in vec4 aTex67;
uniform mat4 uProj;
uniform vec4 uViewport;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightA[8];
uniform vec4 uLightK[8];
uniform vec4 uLightColor[8];
out vec4 vClr0;
out vec4 vClr1;
vec3 safeNormalize(vec3 v) {
    float l = dot(v, v);
    return l > 0.0 ? v * inversesqrt(l) : v;
}
)";

// Matrix memory as uniforms, indexed by the vertex's matrix rows.
const char* kUniformMatrices = R"(layout(location = 10) in uvec4 aMtx0;
layout(location = 11) in uvec4 aMtx1;
layout(location = 12) in uvec4 aMtx2;
uniform vec4 uPosTex[64];
uniform vec4 uNrm[32];
uniform vec4 uPost[64];
uniform vec4 uAmb[2];
uniform vec4 uMat[2];
vec4 posRow(int row) {
    return uPosTex[row];
}
vec3 nrmRow(int row) {
    return uNrm[row].xyz;
}
vec4 postRow(int row) {
    return uPost[row];
}
)";

// The draw's record in a buffer texture; rows are absolute positions in it.
const char* kRecordMatrices = R"(layout(location = 10) in uint aRec;
uniform samplerBuffer uRec;
vec4 uAmb[2];
vec4 uMat[2];
vec4 posRow(int row) {
    return texelFetch(uRec, row);
}
vec3 nrmRow(int row) {
    return texelFetch(uRec, row).xyz;
}
vec4 postRow(int row) {
    return texelFetch(uRec, row);
}
)";

// A matrix is three consecutive rows, so `row` names the first and row + 2 is also read. mulN has
// no fourth column and so applies no translation.
const char* kMatrixFunctions = R"(vec3 mul34(int row, vec4 v) {
    return vec3(dot(posRow(row), v), dot(posRow(row + 1), v), dot(posRow(row + 2), v));
}
vec3 mulN(int row, vec3 v) {
    return vec3(dot(nrmRow(row), v), dot(nrmRow(row + 1), v), dot(nrmRow(row + 2), v));
}
)";

std::string Num(int v) {
    return std::to_string(v);
}

// TexGen makes the same test inline. The two must stay in step, or a generator would read rows
// that MakeRecordLayout never gave it.
bool TransformsByMatrix(const TexGenKey& g) {
    return g.type == TG_MTX2x4 || g.type == TG_MTX3x4;
}

// Accepts offsets up to 57: a matrix there reads rows 57, 58 and 59, which still fit uPost[64].
bool HasPostMatrix(const TexGenKey& g) {
    return g.postMtx != PTIDENTITY && g.postMtx >= PTTEXMTX0 && g.postMtx <= PTTEXMTX0 + 57;
}

// The light's contribution (colour already multiplied in) for the channel's diffuse and
// attenuation functions; `comp` picks rgb or a.
std::string LightTerm(int light, const ChannelKey& ch, const char* comp) {
    std::string l = Num(light);
    // Each light gets its own GLSL block, so the local names can repeat when several lights are
    // emitted one after another.
    std::string s = "    {\n";
    s += "        vec3 toLight = uLightPos[" + l + "].xyz - pv;\n";
    s += "        float dist2 = dot(toLight, toLight);\n";
    s += "        float dist = sqrt(dist2);\n";
    // A vertex exactly at the light's position gets a zero direction instead of a division by
    // zero.
    s += "        vec3 ldir = dist > 0.0 ? toLight / dist : vec3(0.0);\n";
    s += "        float attn = 1.0;\n";
    if (ch.attnFn == AF_SPOT) {
        // Angle from the light's direction to the vertex, then the light's two polynomials.
        s += "        float cosa = max(0.0, dot(-ldir, uLightDir[" + l + "].xyz));\n";
        // The numerator is a polynomial in the cosine, the denominator one in the distance. With
        // uLightA (1, 0, 0), uLightK (1, 0, 0.01) and a distance of 10, this gives 1 / (1 + 1) =
        // 0.5. The 1e-6 floor keeps the division finite.
        s += "        attn = max(0.0, dot(uLightA[" + l + "].xyz, vec3(1.0, cosa, cosa * cosa))) /\n";
        s += "               max(dot(uLightK[" + l + "].xyz, vec3(1.0, dist, dist2)), 1e-6);\n";
    } else if (ch.attnFn == AF_SPEC) {
        // Specular: the light's direction is the half-angle vector; both polynomials take the
        // angle term, and a surface facing away from the light gets nothing.
        s += "        float c = dot(nv, ldir) >= 0.0 ? max(0.0, dot(nv, uLightDir[" + l + "].xyz)) : 0.0;\n";
        s += "        attn = max(0.0, dot(uLightA[" + l + "].xyz, vec3(1.0, c, c * c))) /\n";
        s += "               max(dot(uLightK[" + l + "].xyz, vec3(1.0, c, c * c)), 1e-6);\n";
    }
    // Any other diffuse function leaves the factor at 1. DF_SIGN keeps negative products, so a
    // light behind the surface subtracts from the sum.
    std::string diffuse = "1.0";
    if (ch.diffuseFn == DF_SIGN)
        diffuse = "dot(ldir, nv)";
    else if (ch.diffuseFn == DF_CLAMP)
        diffuse = "max(0.0, dot(ldir, nv))";
    s += "        lit." + std::string(comp) + " += attn * " + diffuse + " * uLightColor[" + l + "]." + comp +
         ";\n";
    s += "    }\n";
    return s;
}

// One half (colour or alpha) of channel `n` into `out`.
std::string ChannelHalf(int n, const ChannelKey& ch, const char* comp, const std::string& out) {
    std::string vtx = n == 0 ? "aClr0" : "aClr1";
    std::string mat = ch.matSource == SRC_VTX ? vtx : "uMat[" + Num(n) + "]";
    // A disabled channel passes its material through, without ambient, lights or clamping.
    if (!ch.enable) return "    " + out + "." + comp + " = " + mat + "." + comp + ";\n";
    std::string amb = ch.ambSource == SRC_VTX ? vtx : "uAmb[" + Num(n) + "]";
    // `lit` is one variable shared by every half in main(), so it is reset here before the ambient
    // term starts the sum.
    std::string s = "    lit = vec4(0.0);\n    lit." + std::string(comp) + " = " + amb + "." + comp + ";\n";
    // The mask is resolved while generating, so the shader has no light loop: a mask of 0x05 emits
    // blocks for lights 0 and 2 only.
    for (int light = 0; light < 8; ++light) {
        if (ch.lightMask & (1u << light)) s += LightTerm(light, ch, comp);
    }
    // Clamping waits until all lights are added. An ambient of 0.4 with lights of +0.9 and -0.5
    // gives 0.8; clamping after each light would give 0.5.
    s += "    " + out + "." + comp + " = " + mat + "." + comp + " * clamp(lit." + comp + ", 0.0, 1.0);\n";
    return s;
}

// Two coordinates share each attribute: n = 5 gives pairs[2] and the odd half, "aTex45.zw".
std::string TexSource(int n) {
    static const char* pairs[4] = {"aTex01", "aTex23", "aTex45", "aTex67"};
    return std::string(pairs[n / 2]) + (n % 2 ? ".zw" : ".xy");
}

// aMtx0.x holds the position matrix, so generator 0 starts at .y and generator 3 is already in
// aMtx1.x. These attributes are declared only by kUniformMatrices.
std::string MtxIndex(int generator) {
    static const char* names[8] = {"aMtx0.y", "aMtx0.z", "aMtx0.w", "aMtx1.x",
                                   "aMtx1.y", "aMtx1.z", "aMtx1.w", "aMtx2.x"};
    return std::string("int(") + names[generator] + ")";
}

// `layout` is null for matrices from uniforms.
std::string TexGen(const ShaderKey& key, int i, const RecordLayout* layout) {
    const TexGenKey& g = key.texGens[i];
    std::string n = Num(i);
    std::string s = "    {\n        vec3 tc;\n";
    if (g.type == TG_MTX2x4 || g.type == TG_MTX3x4) {
        std::string src;
        switch (g.source) {
        case TG_POS:
            src = "vec4(aPos, 1.0)";
            break;
        case TG_NRM:
            src = "vec4(aNrm, 1.0)";
            break;
        case TG_BINRM:
            src = "vec4(aBin, 1.0)";
            break;
        case TG_TANGENT:
            src = "vec4(aTan, 1.0)";
            break;
        // Two-component coordinates are widened to (s, t, 1, 1); an unknown source becomes a
        // constant, so the shader still compiles.
        default:
            if (g.source >= TG_TEX0 && g.source <= TG_TEX7)
                src = "vec4(" + TexSource(g.source - TG_TEX0) + ", 1.0, 1.0)";
            else
                src = "vec4(0.0, 0.0, 1.0, 1.0)";
            break;
        }
        // With records the row is fixed by the layout relative to rb; with uniforms each vertex
        // brings its own index.
        std::string row = layout ? "rb + " + Num(layout->texRow[i]) : MtxIndex(i);
        s += "        vec4 src = " + src + ";\n        int row = " + row + ";\n";
        s += "        tc.x = dot(posRow(row), src);\n        tc.y = dot(posRow(row + 1), src);\n";
        s += g.type == TG_MTX3x4 ? "        tc.z = dot(posRow(row + 2), src);\n" : "        tc.z = 1.0;\n";
    } else if (g.type >= TG_BUMP0 && g.type <= TG_BUMP7) {
        // Emboss: an earlier coordinate shifted towards light n in the surface's tangent frame.
        int from = g.source >= TG_TEXCOORD0 && g.source <= TG_TEXCOORD6 ? g.source - TG_TEXCOORD0 : 0;
        std::string light = Num(g.type - TG_BUMP0);
        s += "        vec3 ldir = safeNormalize(uLightPos[" + light + "].xyz - pv);\n";
        // Only a generator computed before this one can be the base (it keeps its third component).
        s += from < i ? "        tc = vTex" + Num(from) + ";\n" : "        tc = vec3(0.0, 0.0, 1.0);\n";
        // bv and tv are not normalised in main(), so their length scales the shift.
        s += "        tc.xy += vec2(dot(ldir, bv), dot(ldir, tv));\n";
    } else {
        // Colour-driven coordinates from channel 0's red and green.
        s += "        tc = vec3(vClr0.rg, 1.0);\n";
    }
    // Normalisation comes before the post matrix, and only matrix generators take either step.
    if (g.type == TG_MTX2x4 || g.type == TG_MTX3x4) {
        if (g.normalize) s += "        tc = safeNormalize(tc);\n";
        if (HasPostMatrix(g)) {
            // Records hold their own copy of the post matrix at postRow; uniforms are indexed by
            // the matrix name, so PTTEXMTX0 + 6 reads rows 6 to 8.
            std::string r = layout ? "rb + " + Num(layout->postRow[i]) : Num(g.postMtx - PTTEXMTX0);
            s += "        vec4 t4 = vec4(tc, 1.0);\n";
            s += "        tc = vec3(dot(postRow(" + r + "), t4), dot(postRow(" + r +
                 " + 1), t4), dot(postRow(" + r + " + 2), t4));\n";
        }
    }
    s += "        vTex" + n + (CoordHasDepth(key, i) ? " = tc;\n" : " = tc.xy;\n") + "    }\n";
    return s;
}

} // namespace

// The third component is kept for a 3x4 matrix, for a post matrix, or when a later emboss
// generator starts from this coordinate. The outputs are declared and written by this same answer,
// and the fragment program's inputs have to match it.
bool CoordHasDepth(const ShaderKey& key, int i) {
    if (i < 0 || i >= key.numTexGens || i >= 8) return false;
    const TexGenKey& g = key.texGens[i];
    if (g.type == TG_MTX3x4 || g.postMtx != PTIDENTITY) return true;
    // Only later generators count, because TexGen takes a base only from a lower index.
    for (int j = i + 1; j < key.numTexGens && j < 8; ++j) {
        const TexGenKey& later = key.texGens[j];
        if (later.type < TG_BUMP0 || later.type > TG_BUMP7) continue;
        // As TexGen picks the base: sources other than a generated coordinate start from 0.
        const bool generated = later.source >= TG_TEXCOORD0 && later.source <= TG_TEXCOORD6;
        if ((generated ? int(later.source - TG_TEXCOORD0) : 0) == i) return true;
    }
    return false;
}

// Makes keys that differ only in which post matrix they name equal. This suits record matrices
// alone, where TexGen reads postRow; a uniform program would read the wrong rows. PTTEXMTX0 still
// passes HasPostMatrix, so the layout stays the same.
void ForgetPostMatrixNames(ShaderKey& key) {
    for (int i = 0; i < key.numTexGens && i < 8; ++i)
        if (HasPostMatrix(key.texGens[i])) key.texGens[i].postMtx = PTTEXMTX0;
}

// Rows are handed out in generator order, after the count RecordLayout starts with. If that is R,
// generator 0 with a post matrix takes R and R + 3, generator 1 takes R + 6, and so on. Whoever
// fills the records must follow the same order.
RecordLayout MakeRecordLayout(const ShaderKey& key) {
    RecordLayout layout;
    for (int i = 0; i < key.numTexGens && i < 8; ++i) {
        const TexGenKey& g = key.texGens[i];
        if (!TransformsByMatrix(g)) continue;
        layout.texRow[i] = layout.rows;
        layout.rows += 3;
        if (HasPostMatrix(g)) {
            layout.postRow[i] = layout.rows;
            layout.rows += 3;
        }
    }
    return layout;
}

std::string GenerateVertexShader(const ShaderKey& key, MatrixSource matrices) {
    const bool records = matrices == MatrixSource::Records;
    const RecordLayout layout = MakeRecordLayout(key);
    std::string s = kVertexHeader;
    s += records ? kRecordMatrices : kUniformMatrices;
    s += kMatrixFunctions;
    for (int i = 0; i < key.numTexGens && i < 8; ++i)
        s += std::string(CoordHasDepth(key, i) ? "out vec3 vTex" : "out vec2 vTex") + Num(i) + ";\n";
    s += "void main() {\n";
    if (records) {
        // aRec counts whole records and layout.rows is the stride: record 2 of 16 rows starts at
        // row 32.
        s += "    int rb = int(aRec) * " + Num(layout.rows) + ";\n";
        s += "    int pn = rb;\n    int nn = rb + 3;\n";
        if (key.numChans > 0) {
            // In this variant uAmb and uMat are plain globals, so they must be filled before any
            // channel code reads them.
            s += "    uAmb[0] = texelFetch(uRec, rb + 6);\n    uAmb[1] = texelFetch(uRec, rb + 7);\n";
            s += "    uMat[0] = texelFetch(uRec, rb + 8);\n    uMat[1] = texelFetch(uRec, rb + 9);\n";
        }
    } else {
        s += "    int pn = int(aMtx0.x);\n    int nn = pn;\n";
    }
    s += "    vec3 pv = mul34(pn, vec4(aPos, 1.0));\n";
    s += "    vec3 nv = safeNormalize(mulN(nn, aNrm));\n";
    s += "    vec3 bv = mulN(nn, aBin);\n    vec3 tv = mulN(nn, aTan);\n";
    s += "    vec4 clip = uProj * vec4(pv, 1.0);\n";
    // The offsets are multiplied by clip.w so that they survive the perspective divide as plain
    // offsets.
    s += "    gl_Position = vec4(clip.x * uViewport.x + clip.w * uViewport.z,\n";
    s += "                       -(clip.y * uViewport.y + clip.w * uViewport.w),\n";
    s += "                       2.0 * clip.z + clip.w, clip.w);\n";
    s += "    vec4 lit;\n";
    // Channels beyond numChans stay at zero, which is also what a colour-driven generator then
    // reads.
    s += "    vClr0 = vec4(0.0);\n    vClr1 = vec4(0.0);\n";
    for (int c = 0; c < key.numChans && c < 2; ++c) {
        std::string out = c == 0 ? "vClr0" : "vClr1";
        // Colour halves sit at channels[0] and [1], alpha halves at [2] and [3].
        s += ChannelHalf(c, key.channels[c], "rgb", out);
        s += ChannelHalf(c, key.channels[c + 2], "a", out);
    }
    // Generators run after the channels, because some read vClr0, and in ascending order, because
    // emboss reads an earlier vTex.
    for (int i = 0; i < key.numTexGens && i < 8; ++i) s += TexGen(key, i, records ? &layout : nullptr);
    s += "}\n";
    return s;
}

} // namespace host::gx
