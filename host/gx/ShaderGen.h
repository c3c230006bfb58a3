// GLSL 330 programs generated from the normalised shader key: texture-coordinate generation and
// per-vertex lighting in the vertex program; indirect texturing, the TEV stages, alpha compare and
// fog in the fragment program. Everything that is not in the key arrives as uniforms (names
// below), so one program serves every register value.
#pragma once

#include "host/gx/GXShaderKey.h"

#include <string>

namespace host::gx {

struct ShaderSources {
    std::string vertex;
    std::string fragment;
};

// How a failed alpha compare leaves the pixel. Discard: nothing is written. KeepDepth: depth is
// still written (the console compares and updates depth before texturing when asked to); the
// colour is kept by blending with the second output's alpha (1 passed, 0 failed), so the program
// is drawn with blending (SRC1_ALPHA, ONE_MINUS_SRC1_ALPHA) in place of "no blending".
enum class AlphaFail { Discard, KeepDepth };

// Whether generator `i`'s coordinate travels to the fragment program with its third component:
// when the fragment program divides by it (a 3x4 matrix or a post-transform) or an emboss
// generator starts from it. The others are interpolated as two components.
bool CoordHasDepth(const ShaderKey& key, int i);

// Whether the alpha compare (CompareFunc comp0 and comp1 joined by AlphaOp op, references
// unknown) can fail for some alpha; when it cannot, the program neither compares nor discards.
bool AlphaCompareCanFail(uint8_t comp0, uint8_t comp1, uint8_t op);

// Where the vertex program reads the matrices and the channels' material and ambient registers.
// Uniforms: matrix memory as the uniforms below, rows picked by the vertex's matrix indices.
// Records: one record per draw in the buffer texture uRec (unit kRecordUnit), chosen by the
// vertex's record number aRec (location kAttribMtx0), laid out by MakeRecordLayout; it lets draws
// that differ only in those values share one GL draw.
enum class MatrixSource { Uniforms, Records };

ShaderSources GenerateShader(const ShaderKey& key, AlphaFail alphaFail = AlphaFail::Discard,
                             MatrixSource matrices = MatrixSource::Uniforms);

// Fold: what the key fixes is worked out while generating (masks and clamps that cannot change a
// value, blends whose factor is a constant end, a compare that cannot fail); Literal: every stage
// and the compare written out in full. Both draw the same pixels; Literal is the reference.
enum class Folding { Fold, Literal };
std::string GenerateFragmentShader(const ShaderKey& key, AlphaFail alphaFail, Folding folding);
std::string GenerateVertexShader(const ShaderKey& key, MatrixSource matrices);

// A draw's record: rows of four floats. Rows 0-2 the position matrix's rows, 3-5 its normal
// matrix (xyz, w 0), 6-7 the ambient registers, 8-9 the material registers (0..1); then, for each
// generator that transforms by a matrix, three rows of its matrix (texRow) and, when it has a
// post-transform, three rows of that (postRow; -1 without). Rows past matrix memory read as zero.
struct RecordLayout {
    int rows = 10;
    int texRow[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int postRow[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
RecordLayout MakeRecordLayout(const ShaderKey& key);
// A program that reads records finds each post-transform in its record (rows the back end fills
// from the draw's own key), so which matrix a generator names does not change it: every named
// post-transform becomes the first, for one program where the draws differ only in those names.
void ForgetPostMatrixNames(ShaderKey& key);
constexpr int kRecordUnit = 8; // texture unit of uRec, past the eight texture maps
// Texture units of the stages' own samplers uOwnTex0..15 (TevStageKey::texSampler 1..16), past uRec.
constexpr int kOwnSamplerUnit = kRecordUnit + 1;

// Vertex attribute locations; the layout of HostVertex is mapped onto them by the back end.
enum ShaderAttrib : int {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribBinormal = 2,
    kAttribTangent = 3,
    kAttribColor0 = 4,
    kAttribColor1 = 5,
    kAttribTex01 = 6, // texture coordinates in pairs: TEX0.st, TEX1.st
    kAttribTex23 = 7,
    kAttribTex45 = 8,
    kAttribTex67 = 9,
    kAttribMtx0 = 10, // unsigned bytes: position matrix row, generators 0-2's matrix rows (records:
                      // the record number, one unsigned int)
    kAttribMtx1 = 11, // generators 3-6
    kAttribMtx2 = 12, // generator 7
};

// Uniforms (matrix memory and the channel registers only with MatrixSource::Uniforms). Vertex: uPosTex[64],
// uNrm[32] (xyz), uPost[64] (rows of matrix memory), uProj (the console's projection), uViewport (clip-space
// scale and offset of x and y), lights uLightPos[8], uLightDir[8], uLightA[8] (a0, a1, a2), uLightK[8] (k0,
// k1, k2), uLightColor[8] (0..1), channel registers uAmb[2], uMat[2] (0..1). Fragment: uTex0..uTex7 (samplers
// on units 0-7), uOwnTex0..uOwnTex15 (units kOwnSamplerUnit on), uTexSize[8] (texels), uReg[4] (PREV, REG0-2
// as signed integers), uKonst[4] (0..255), uIndMtx[6] (two rows each: m0, m1, m2, 2^scale), uAlphaRef (ref0,
// ref1), uFog (start, end, near, far), uFogColor (0..1), uDstAlpha (0..255, or -1 when off).

} // namespace host::gx
