// The graphics processor's calls as the game makes them: vertex formats and direct vertex writes,
// matrix memory, texture-coordinate generation, colour channels and lights, the texture combiner
// (TEV), indirect texturing, pixel operations, frame-buffer copies, textures, display lists and
// synchronisation. Enumerations carry the console's numeric values.
//
// Everything executes in order on the calling thread: state calls change the one state struct
// (GXState.h); a primitive is handed to the back end (GXBackend.h) as soon as its last vertex is
// written. Out-of-range arguments are reported once per call and problem, and ignored.
#pragma once

#include "host/gx/TexFormat.h"
#include "host/mtx/MTX.h"
#include "host/vi/VI.h"
#include <cstdint>

namespace host::gx {

using mtx::Mtx;
using mtx::Mtx44;

struct Color {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};
// Signed 10-bit colour of the TEV's colour registers (-1024..1023).
struct ColorS10 {
    int16_t r = 0;
    int16_t g = 0;
    int16_t b = 0;
    int16_t a = 0;
};

// ---- Vertices ---------------------------------------------------------------------------------
enum Primitive : uint32_t {
    QUADS = 0x80,
    TRIANGLES = 0x90,
    TRIANGLESTRIP = 0x98,
    TRIANGLEFAN = 0xA0,
    LINES = 0xA8,
    LINESTRIP = 0xB0,
    POINTS = 0xB8,
};

enum VtxFmt : uint32_t {
    VTXFMT0 = 0,
    VTXFMT1,
    VTXFMT2,
    VTXFMT3,
    VTXFMT4,
    VTXFMT5,
    VTXFMT6,
    VTXFMT7,
    MAX_VTXFMT
};

enum Attr : uint32_t {
    VA_PNMTXIDX = 0,
    VA_TEX0MTXIDX = 1, // ... VA_TEX7MTXIDX = 8
    VA_TEX1MTXIDX,
    VA_TEX2MTXIDX,
    VA_TEX3MTXIDX,
    VA_TEX4MTXIDX,
    VA_TEX5MTXIDX,
    VA_TEX6MTXIDX,
    VA_TEX7MTXIDX,
    VA_POS = 9,
    VA_NRM = 10,
    VA_CLR0 = 11,
    VA_CLR1 = 12,
    VA_TEX0 = 13, // ... VA_TEX7 = 20
    VA_TEX1,
    VA_TEX2,
    VA_TEX3,
    VA_TEX4,
    VA_TEX5,
    VA_TEX6,
    VA_TEX7,
    POS_MTX_ARRAY = 21,
    NRM_MTX_ARRAY = 22,
    TEX_MTX_ARRAY = 23,
    LIGHT_ARRAY = 24,
    VA_NBT = 25, // normal, binormal and tangent: an alternative to VA_NRM
    VA_MAX_ATTR = 26,
    VA_NULL = 0xFF,
};

enum AttrType : uint32_t { NONE = 0, DIRECT = 1, INDEX8 = 2, INDEX16 = 3 };

// Component counts; the meaning depends on the attribute.
enum CompCnt : uint32_t {
    POS_XY = 0,
    POS_XYZ = 1,
    NRM_XYZ = 0,
    NRM_NBT = 1,  // nine components, one index for all three vectors
    NRM_NBT3 = 2, // nine components, one index per vector
    CLR_RGB = 0,
    CLR_RGBA = 1,
    TEX_S = 0,
    TEX_ST = 1,
};

// Component types: the first five for positions, normals and texture coordinates, the rest for
// colours.
enum CompType : uint32_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    F32 = 4,
    RGB565 = 0,
    RGB8 = 1,
    RGBX8 = 2,
    RGBA4 = 3,
    RGBA6 = 4,
    RGBA8 = 5,
};

void ClearVtxDesc();
void SetVtxDesc(Attr attr, AttrType type);
// frac: fraction bits of fixed-point components (0-31; ignored for F32 and colours).
void SetVtxAttrFmt(VtxFmt fmt, Attr attr, CompCnt cnt, CompType type, uint8_t frac);
// Main-memory array of an indexed attribute: element i is at base + i * stride.
void SetArray(Attr attr, const void* base, uint8_t stride);
void InvalidateVtxCache();

// Starts a primitive of `count` vertices in vertex format `fmt`; the writes below follow, in the
// descriptor's attribute order (matrix indices, position, normal, colours, texture coordinates).
// The primitive is drawn when the last vertex is complete.
void Begin(Primitive type, VtxFmt fmt, uint16_t count);
void End();

// Direct writes: each puts its bytes into the vertex stream, exactly as the console's write-gather
// pipe does; the stream is interpreted with the current descriptor and format.
void Position3f32(float x, float y, float z);
void Position3u16(uint16_t x, uint16_t y, uint16_t z);
void Position3s16(int16_t x, int16_t y, int16_t z);
void Position3u8(uint8_t x, uint8_t y, uint8_t z);
void Position3s8(int8_t x, int8_t y, int8_t z);
void Position2f32(float x, float y);
void Position2u16(uint16_t x, uint16_t y);
void Position2s16(int16_t x, int16_t y);
void Position2u8(uint8_t x, uint8_t y);
void Position2s8(int8_t x, int8_t y);
void Position1x16(uint16_t index);
void Position1x8(uint8_t index);
void Normal3f32(float x, float y, float z);
void Normal3s16(int16_t x, int16_t y, int16_t z);
void Normal3s8(int8_t x, int8_t y, int8_t z);
void Normal1x16(uint16_t index);
void Normal1x8(uint8_t index);
void Color4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void Color3u8(uint8_t r, uint8_t g, uint8_t b);
void Color1u32(uint32_t rgba); // 0xRRGGBBAA
void Color1u16(uint16_t packed);
void Color1x16(uint16_t index);
void Color1x8(uint8_t index);
void TexCoord2f32(float s, float t);
void TexCoord2u16(uint16_t s, uint16_t t);
void TexCoord2s16(int16_t s, int16_t t);
void TexCoord2u8(uint8_t s, uint8_t t);
void TexCoord2s8(int8_t s, int8_t t);
void TexCoord1f32(float s);
void TexCoord1u16(uint16_t s);
void TexCoord1s16(int16_t s);
void TexCoord1x16(uint16_t index);
void TexCoord1x8(uint8_t index);
void MatrixIndex1x8(uint8_t index);

// ---- Matrix memory ----------------------------------------------------------------------------
// Position/normal matrices PNMTX0..9 at 0, 3, ... 27; texture matrices at 30 + 3n (n < 10);
// IDENTITY (60) is the identity. Post-transform matrices at 64 + 3n (n < 20); PTIDENTITY (125).
enum PosNrmMtx : uint32_t {
    PNMTX0 = 0,
    PNMTX1 = 3,
    PNMTX2 = 6,
    PNMTX3 = 9,
    PNMTX4 = 12,
    PNMTX5 = 15,
    PNMTX6 = 18,
    PNMTX7 = 21,
    PNMTX8 = 24,
    PNMTX9 = 27,
};
enum TexMtx : uint32_t {
    TEXMTX0 = 30,
    TEXMTX1 = 33,
    TEXMTX2 = 36,
    TEXMTX3 = 39,
    TEXMTX4 = 42,
    TEXMTX5 = 45,
    TEXMTX6 = 48,
    TEXMTX7 = 51,
    TEXMTX8 = 54,
    TEXMTX9 = 57,
    IDENTITY = 60,
};
enum PTTexMtx : uint32_t {
    PTTEXMTX0 = 64, // ... PTTEXMTX19 = 121, in steps of 3
    PTIDENTITY = 125,
};
enum TexMtxType : uint32_t { MTX3x4 = 0, MTX2x4 = 1 };
enum ProjectionType : uint32_t { PERSPECTIVE = 0, ORTHOGRAPHIC = 1 };

void LoadPosMtxImm(const Mtx m, uint32_t id);
// The normal matrix of slot id: the 3 x 3 part of m.
void LoadNrmMtxImm(const Mtx m, uint32_t id);
void LoadNrmMtxImm3x3(const float m[3][3], uint32_t id);
// id: a texture matrix (30..57) or a post-transform matrix (64..121); a 2 x 4 load writes two rows.
void LoadTexMtxImm(const Mtx m, uint32_t id, TexMtxType type);
// The position/normal matrix used by vertices without a matrix index.
void SetCurrentMtx(uint32_t id);
// See host/mtx/MTX.h for the clip-space convention of m.
void SetProjection(const Mtx44 m, ProjectionType type);

// ---- Viewport, scissor, culling ---------------------------------------------------------------
// Frame-buffer pixels, origin at the top left, y down. Clip-space x, y in [-1, 1] map onto the
// rectangle (y = 1 at the top); clip-space z / w in [-1, 0] maps linearly onto [nearZ, farZ] of
// the depth range [0, 1].
void SetViewport(float left, float top, float width, float height, float nearZ, float farZ);
void SetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
enum CullMode : uint32_t { CULL_NONE = 0, CULL_FRONT = 1, CULL_BACK = 2, CULL_ALL = 3 };
void SetCullMode(CullMode mode);

// ---- Texture-coordinate generation -------------------------------------------------------------
enum TexCoordID : uint32_t {
    TEXCOORD0 = 0,
    TEXCOORD1,
    TEXCOORD2,
    TEXCOORD3,
    TEXCOORD4,
    TEXCOORD5,
    TEXCOORD6,
    TEXCOORD7,
    MAX_TEXCOORD,
    TEXCOORD_NULL = 0xFF,
};
enum TexGenType : uint32_t {
    TG_MTX3x4 = 0,
    TG_MTX2x4 = 1,
    TG_BUMP0 = 2, // emboss offsets towards light n: TG_BUMP0 + n
    TG_BUMP1,
    TG_BUMP2,
    TG_BUMP3,
    TG_BUMP4,
    TG_BUMP5,
    TG_BUMP6,
    TG_BUMP7,
    TG_SRTG = 10, // s, t from the red and green of colour channel 0
};
enum TexGenSrc : uint32_t {
    TG_POS = 0,
    TG_NRM = 1,
    TG_BINRM = 2,
    TG_TANGENT = 3,
    TG_TEX0 = 4, // ... TG_TEX7 = 11
    TG_TEX1,
    TG_TEX2,
    TG_TEX3,
    TG_TEX4,
    TG_TEX5,
    TG_TEX6,
    TG_TEX7,
    TG_TEXCOORD0 = 12, // ... TG_TEXCOORD6 = 18: an earlier generated coordinate (bump)
    TG_TEXCOORD1,
    TG_TEXCOORD2,
    TG_TEXCOORD3,
    TG_TEXCOORD4,
    TG_TEXCOORD5,
    TG_TEXCOORD6,
    TG_COLOR0 = 19,
    TG_COLOR1 = 20,
};
void SetNumTexGens(uint8_t count);
void SetTexCoordGen2(TexCoordID dst, TexGenType func, TexGenSrc src, uint32_t mtx, bool normalize,
                     uint32_t postMtx);
inline void SetTexCoordGen(TexCoordID dst, TexGenType func, TexGenSrc src, uint32_t mtx) {
    SetTexCoordGen2(dst, func, src, mtx, false, PTIDENTITY);
}

// ---- Colour channels and lights ---------------------------------------------------------------
enum ChannelID : uint32_t {
    COLOR0 = 0,
    COLOR1 = 1,
    ALPHA0 = 2,
    ALPHA1 = 3,
    COLOR0A0 = 4,
    COLOR1A1 = 5,
    COLOR_ZERO = 6,
    ALPHA_BUMP = 7,
    ALPHA_BUMPN = 8,
    COLOR_NULL = 0xFF,
};
enum ColorSrc : uint32_t { SRC_REG = 0, SRC_VTX = 1 };
enum DiffuseFn : uint32_t { DF_NONE = 0, DF_SIGN = 1, DF_CLAMP = 2 };
enum AttnFn : uint32_t { AF_SPEC = 0, AF_SPOT = 1, AF_NONE = 2 };
enum LightID : uint32_t {
    LIGHT_NULL = 0,
    LIGHT0 = 0x01,
    LIGHT1 = 0x02,
    LIGHT2 = 0x04,
    LIGHT3 = 0x08,
    LIGHT4 = 0x10,
    LIGHT5 = 0x20,
    LIGHT6 = 0x40,
    LIGHT7 = 0x80,
    MAX_LIGHT = 0x100,
};
enum SpotFn : uint32_t { SP_OFF = 0, SP_FLAT, SP_COS, SP_COS2, SP_SHARP, SP_RING1, SP_RING2 };
enum DistAttnFn : uint32_t { DA_OFF = 0, DA_GENTLE, DA_MEDIUM, DA_STEEP };

void SetNumChans(uint8_t count);
// lightMask: LightID bits.
void SetChanCtrl(ChannelID chan, bool enable, ColorSrc ambSrc, ColorSrc matSrc, uint32_t lightMask,
                 DiffuseFn diffFn, AttnFn attnFn);
void SetChanAmbColor(ChannelID chan, Color color);
void SetChanMatColor(ChannelID chan, Color color);

// A light as the caller builds it; LoadLightObjImm copies it into a hardware slot. Positions and
// directions are in view space (the caller transforms them).
//
// A lit channel computes, per vertex in view space (P the vertex, N its normal):
//   out = material * clamp(ambient + sum over the channel's lights of colour * diffuse * attenuation)
// with material and ambient from the register or the vertex colour (ColorSrc); an unlit channel
// outputs the material. With L = normalize(pos - P):
//   diffuse  DF_NONE 1, DF_SIGN dot(N, L), DF_CLAMP max(0, dot(N, L));
//   AF_NONE  attenuation 1;
//   AF_SPOT  c = dot(normalize(P - pos), dir), d = |pos - P|:
//            max(0, a0 + a1 c + a2 c^2) / (k0 + k1 d + k2 d^2);
//   AF_SPEC  dir holds the half-angle vector H; s = dot(N, H) when dot(N, L) > 0, else 0:
//            max(0, a0 + a1 s + a2 s^2) / (k0 + k1 s + k2 s^2).
// Colour channels use R, G, B of the colours, alpha channels A.
struct LightObj {
    Color color{};
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float dir[3] = {0.0f, 0.0f, 0.0f};
};
void InitLightPos(LightObj* light, float x, float y, float z);
void InitLightDir(LightObj* light, float nx, float ny, float nz);
void InitLightColor(LightObj* light, Color color);
void InitLightAttn(LightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
void InitLightAttnA(LightObj* light, float a0, float a1, float a2);
void InitLightAttnK(LightObj* light, float k0, float k1, float k2);
// Angle attenuation of a spot light with the given cut-off angle in degrees (0 < cutoff <= 90, else
// the spot is off).
void InitLightSpot(LightObj* light, float cutoff, SpotFn spotFn);
// Distance attenuation reaching brightness refBrightness (0 < b < 1, else off) at refDistance (>= 0).
void InitLightDistAttn(LightObj* light, float refDistance, float refBrightness, DistAttnFn distFn);
// A specular light along the direction (nx, ny, nz) in view space: the half-angle direction with the
// viewer at infinity along +z, and the position far away against the direction.
void InitSpecularDir(LightObj* light, float nx, float ny, float nz);
void InitSpecularDirHA(LightObj* light, float nx, float ny, float nz, float hx, float hy, float hz);
void GetLightPos(const LightObj* light, float* x, float* y, float* z);
void GetLightDir(const LightObj* light, float* nx, float* ny, float* nz);
void GetLightColor(const LightObj* light, Color* color);
void LoadLightObjImm(const LightObj* light, LightID id);

// ---- Texture combiner (TEV) -------------------------------------------------------------------
enum TevStageID : uint32_t {
    TEVSTAGE0 = 0,
    TEVSTAGE1,
    TEVSTAGE2,
    TEVSTAGE3,
    TEVSTAGE4,
    TEVSTAGE5,
    TEVSTAGE6,
    TEVSTAGE7,
    TEVSTAGE8,
    TEVSTAGE9,
    TEVSTAGE10,
    TEVSTAGE11,
    TEVSTAGE12,
    TEVSTAGE13,
    TEVSTAGE14,
    TEVSTAGE15,
    MAX_TEVSTAGE,
};
enum TexMapID : uint32_t {
    TEXMAP0 = 0,
    TEXMAP1,
    TEXMAP2,
    TEXMAP3,
    TEXMAP4,
    TEXMAP5,
    TEXMAP6,
    TEXMAP7,
    MAX_TEXMAP,
    TEXMAP_NULL = 0xFF,
    TEX_DISABLE = 0x100, // OR'ed into a map in SetTevOrder: coordinates are generated, no lookup
};
enum TevMode : uint32_t { MODULATE = 0, DECAL = 1, BLEND = 2, REPLACE = 3, PASSCLR = 4 };
enum TevColorArg : uint32_t {
    CC_CPREV = 0,
    CC_APREV = 1,
    CC_C0 = 2,
    CC_A0 = 3,
    CC_C1 = 4,
    CC_A1 = 5,
    CC_C2 = 6,
    CC_A2 = 7,
    CC_TEXC = 8,
    CC_TEXA = 9,
    CC_RASC = 10,
    CC_RASA = 11,
    CC_ONE = 12,
    CC_HALF = 13,
    CC_KONST = 14,
    CC_ZERO = 15,
};
enum TevAlphaArg : uint32_t {
    CA_APREV = 0,
    CA_A0 = 1,
    CA_A1 = 2,
    CA_A2 = 3,
    CA_TEXA = 4,
    CA_RASA = 5,
    CA_KONST = 6,
    CA_ZERO = 7,
};
// ADD/SUB: out = d +/- ((1 - c) a + c b), then bias, scale, clamp. The comparison operations give
// d + (a OP b ? c : 0); bias and scale do not apply to them.
enum TevOp : uint32_t {
    TEV_ADD = 0,
    TEV_SUB = 1,
    TEV_COMP_R8_GT = 8,
    TEV_COMP_R8_EQ = 9,
    TEV_COMP_GR16_GT = 10,
    TEV_COMP_GR16_EQ = 11,
    TEV_COMP_BGR24_GT = 12,
    TEV_COMP_BGR24_EQ = 13,
    TEV_COMP_RGB8_GT = 14,
    TEV_COMP_RGB8_EQ = 15,
    TEV_COMP_A8_GT = 14,
    TEV_COMP_A8_EQ = 15,
};
enum TevBias : uint32_t { TB_ZERO = 0, TB_ADDHALF = 1, TB_SUBHALF = 2 };
enum TevScale : uint32_t { CS_SCALE_1 = 0, CS_SCALE_2 = 1, CS_SCALE_4 = 2, CS_DIVIDE_2 = 3 };
enum TevRegID : uint32_t { TEVPREV = 0, TEVREG0 = 1, TEVREG1 = 2, TEVREG2 = 3, MAX_TEVREG };
enum TevKColorID : uint32_t { KCOLOR0 = 0, KCOLOR1, KCOLOR2, KCOLOR3, MAX_KCOLOR };
enum TevKColorSel : uint32_t {
    TEV_KCSEL_8_8 = 0x00, // constant 1, 7/8 ... 1/8
    TEV_KCSEL_7_8 = 0x01,
    TEV_KCSEL_6_8 = 0x02,
    TEV_KCSEL_5_8 = 0x03,
    TEV_KCSEL_4_8 = 0x04,
    TEV_KCSEL_3_8 = 0x05,
    TEV_KCSEL_2_8 = 0x06,
    TEV_KCSEL_1_8 = 0x07,
    TEV_KCSEL_1 = TEV_KCSEL_8_8,
    TEV_KCSEL_3_4 = TEV_KCSEL_6_8,
    TEV_KCSEL_1_2 = TEV_KCSEL_4_8,
    TEV_KCSEL_1_4 = TEV_KCSEL_2_8,
    TEV_KCSEL_K0 = 0x0C, // konst colour n's RGB
    TEV_KCSEL_K1 = 0x0D,
    TEV_KCSEL_K2 = 0x0E,
    TEV_KCSEL_K3 = 0x0F,
    TEV_KCSEL_K0_R = 0x10, // one component of konst colour n, replicated
    TEV_KCSEL_K1_R = 0x11,
    TEV_KCSEL_K2_R = 0x12,
    TEV_KCSEL_K3_R = 0x13,
    TEV_KCSEL_K0_G = 0x14,
    TEV_KCSEL_K1_G = 0x15,
    TEV_KCSEL_K2_G = 0x16,
    TEV_KCSEL_K3_G = 0x17,
    TEV_KCSEL_K0_B = 0x18,
    TEV_KCSEL_K1_B = 0x19,
    TEV_KCSEL_K2_B = 0x1A,
    TEV_KCSEL_K3_B = 0x1B,
    TEV_KCSEL_K0_A = 0x1C,
    TEV_KCSEL_K1_A = 0x1D,
    TEV_KCSEL_K2_A = 0x1E,
    TEV_KCSEL_K3_A = 0x1F,
};
enum TevKAlphaSel : uint32_t {
    TEV_KASEL_8_8 = 0x00,
    TEV_KASEL_7_8 = 0x01,
    TEV_KASEL_6_8 = 0x02,
    TEV_KASEL_5_8 = 0x03,
    TEV_KASEL_4_8 = 0x04,
    TEV_KASEL_3_8 = 0x05,
    TEV_KASEL_2_8 = 0x06,
    TEV_KASEL_1_8 = 0x07,
    TEV_KASEL_1 = TEV_KASEL_8_8,
    TEV_KASEL_3_4 = TEV_KASEL_6_8,
    TEV_KASEL_1_2 = TEV_KASEL_4_8,
    TEV_KASEL_1_4 = TEV_KASEL_2_8,
    TEV_KASEL_K0_R = 0x10,
    TEV_KASEL_K1_R = 0x11,
    TEV_KASEL_K2_R = 0x12,
    TEV_KASEL_K3_R = 0x13,
    TEV_KASEL_K0_G = 0x14,
    TEV_KASEL_K1_G = 0x15,
    TEV_KASEL_K2_G = 0x16,
    TEV_KASEL_K3_G = 0x17,
    TEV_KASEL_K0_B = 0x18,
    TEV_KASEL_K1_B = 0x19,
    TEV_KASEL_K2_B = 0x1A,
    TEV_KASEL_K3_B = 0x1B,
    TEV_KASEL_K0_A = 0x1C,
    TEV_KASEL_K1_A = 0x1D,
    TEV_KASEL_K2_A = 0x1E,
    TEV_KASEL_K3_A = 0x1F,
};
enum TevSwapSel : uint32_t { TEV_SWAP0 = 0, TEV_SWAP1, TEV_SWAP2, TEV_SWAP3, MAX_TEVSWAP };
enum TevColorChan : uint32_t { CH_RED = 0, CH_GREEN = 1, CH_BLUE = 2, CH_ALPHA = 3 };

void SetNumTevStages(uint8_t count);
// The preset combinations: inputs and operations of stage `stage` for the mode.
void SetTevOp(TevStageID stage, TevMode mode);
void SetTevColorIn(TevStageID stage, TevColorArg a, TevColorArg b, TevColorArg c, TevColorArg d);
void SetTevAlphaIn(TevStageID stage, TevAlphaArg a, TevAlphaArg b, TevAlphaArg c, TevAlphaArg d);
void SetTevColorOp(TevStageID stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevRegID out);
void SetTevAlphaOp(TevStageID stage, TevOp op, TevBias bias, TevScale scale, bool clamp, TevRegID out);
void SetTevColor(TevRegID reg, Color color);
void SetTevColorS10(TevRegID reg, ColorS10 color);
void SetTevKColor(TevKColorID id, Color color);
void SetTevKColorSel(TevStageID stage, TevKColorSel sel);
void SetTevKAlphaSel(TevStageID stage, TevKAlphaSel sel);
// map may carry TEX_DISABLE; coord TEXCOORD_NULL, map TEXMAP_NULL and chan COLOR_NULL mean none.
void SetTevOrder(TevStageID stage, TexCoordID coord, uint32_t map, ChannelID chan);
void SetTevSwapMode(TevStageID stage, TevSwapSel rasSel, TevSwapSel texSel);
void SetTevSwapModeTable(TevSwapSel table, TevColorChan red, TevColorChan green, TevColorChan blue,
                         TevColorChan alpha);

// ---- Indirect texturing -----------------------------------------------------------------------
enum IndTexStageID : uint32_t { INDTEXSTAGE0 = 0, INDTEXSTAGE1, INDTEXSTAGE2, INDTEXSTAGE3, MAX_INDTEXSTAGE };
enum IndTexScale : uint32_t { ITS_1 = 0, ITS_2, ITS_4, ITS_8, ITS_16, ITS_32, ITS_64, ITS_128, ITS_256 };
enum IndTexMtxID : uint32_t {
    ITM_OFF = 0,
    ITM_0 = 1,
    ITM_1 = 2,
    ITM_2 = 3,
    ITM_S0 = 5,
    ITM_S1 = 6,
    ITM_S2 = 7,
    ITM_T0 = 9,
    ITM_T1 = 10,
    ITM_T2 = 11,
};
enum IndTexFormat : uint32_t { ITF_8 = 0, ITF_5 = 1, ITF_4 = 2, ITF_3 = 3 };
enum IndTexBiasSel : uint32_t {
    ITB_NONE = 0,
    ITB_S = 1,
    ITB_T = 2,
    ITB_ST = 3,
    ITB_U = 4,
    ITB_SU = 5,
    ITB_TU = 6,
    ITB_STU = 7,
};
enum IndTexAlphaSel : uint32_t { ITBA_OFF = 0, ITBA_S = 1, ITBA_T = 2, ITBA_U = 3 };
enum IndTexWrap : uint32_t { ITW_OFF = 0, ITW_256, ITW_128, ITW_64, ITW_32, ITW_16, ITW_0 };

void SetNumIndStages(uint8_t count);
void SetIndTexOrder(IndTexStageID stage, TexCoordID coord, TexMapID map);
void SetIndTexCoordScale(IndTexStageID stage, IndTexScale scaleS, IndTexScale scaleT);
// The 2 x 3 matrix of indirect matrix ITM_0..ITM_2 (elements in [-1, 1)) times 2^scaleExp.
void SetIndTexMtx(IndTexMtxID id, const float offset[2][3], int8_t scaleExp);
void SetTevIndirect(TevStageID stage, IndTexStageID indStage, IndTexFormat format, IndTexBiasSel bias,
                    IndTexMtxID matrix, IndTexWrap wrapS, IndTexWrap wrapT, bool addPrev, bool utcLod,
                    IndTexAlphaSel alphaSel);
// A stage with no indirect effect.
void SetTevDirect(TevStageID stage);
// Bump mapping with the s and t offsets of the indirect stage through the matrix.
void SetTevIndBumpST(TevStageID stage, IndTexStageID indStage, IndTexMtxID matrix);

// ---- Pixel operations -------------------------------------------------------------------------
enum CompareFunc : uint32_t {
    NEVER = 0,
    LESS = 1,
    EQUAL = 2,
    LEQUAL = 3,
    GREATER = 4,
    NEQUAL = 5,
    GEQUAL = 6,
    ALWAYS = 7,
};
enum AlphaOp : uint32_t { AOP_AND = 0, AOP_OR = 1, AOP_XOR = 2, AOP_XNOR = 3 };
enum BlendMode : uint32_t { BM_NONE = 0, BM_BLEND = 1, BM_LOGIC = 2, BM_SUBTRACT = 3 };
// Source factors: BL_DSTCLR/BL_INVDSTCLR; destination factors: BL_SRCCLR/BL_INVSRCCLR (same values).
enum BlendFactor : uint32_t {
    BL_ZERO = 0,
    BL_ONE = 1,
    BL_SRCCLR = 2,
    BL_INVSRCCLR = 3,
    BL_SRCALPHA = 4,
    BL_INVSRCALPHA = 5,
    BL_DSTALPHA = 6,
    BL_INVDSTALPHA = 7,
    BL_DSTCLR = BL_SRCCLR,
    BL_INVDSTCLR = BL_INVSRCCLR,
};
enum LogicOp : uint32_t {
    LO_CLEAR = 0,
    LO_AND,
    LO_REVAND,
    LO_COPY,
    LO_INVAND,
    LO_NOOP,
    LO_XOR,
    LO_OR,
    LO_NOR,
    LO_EQUIV,
    LO_INV,
    LO_REVOR,
    LO_INVCOPY,
    LO_INVOR,
    LO_NAND,
    LO_SET,
};
// Fog types: bit 3 set = orthographic projection (depth is linear already).
enum FogType : uint32_t {
    FOG_NONE = 0x00,
    FOG_PERSP_LIN = 0x02,
    FOG_PERSP_EXP = 0x04,
    FOG_PERSP_EXP2 = 0x05,
    FOG_PERSP_REVEXP = 0x06,
    FOG_PERSP_REVEXP2 = 0x07,
    FOG_ORTHO_LIN = 0x0A,
    FOG_ORTHO_EXP = 0x0C,
    FOG_ORTHO_EXP2 = 0x0D,
    FOG_ORTHO_REVEXP = 0x0E,
    FOG_ORTHO_REVEXP2 = 0x0F,
    FOG_LIN = FOG_PERSP_LIN,
    FOG_EXP = FOG_PERSP_EXP,
    FOG_EXP2 = FOG_PERSP_EXP2,
    FOG_REVEXP = FOG_PERSP_REVEXP,
    FOG_REVEXP2 = FOG_PERSP_REVEXP2,
};
enum PixelFmt : uint32_t {
    PF_RGB8_Z24 = 0,
    PF_RGBA6_Z24 = 1,
    PF_RGB565_Z16 = 2,
    PF_Z24 = 3,
    PF_Y8 = 4,
    PF_U8 = 5,
    PF_V8 = 6,
    PF_YUV420 = 7,
};
enum ZFmt16 : uint32_t { ZC_LINEAR = 0, ZC_NEAR = 1, ZC_MID = 2, ZC_FAR = 3 };
enum Gamma : uint32_t { GM_1_0 = 0, GM_1_7 = 1, GM_2_2 = 2 };

// Pixel passes when (alpha comp0 ref0) op (alpha comp1 ref1).
void SetAlphaCompare(CompareFunc comp0, uint8_t ref0, AlphaOp op, CompareFunc comp1, uint8_t ref1);
// true: depth is compared before texturing (the alpha compare cannot keep a pixel out of the depth
// buffer); false: after.
void SetZCompLoc(bool beforeTex);
void SetZMode(bool compareEnable, CompareFunc func, bool updateEnable);
void SetBlendMode(BlendMode type, BlendFactor srcFactor, BlendFactor dstFactor, LogicOp op);
void SetColorUpdate(bool enable);
void SetAlphaUpdate(bool enable);
void SetDstAlpha(bool enable, uint8_t alpha);
// startZ, endZ: eye-space distances; nearZ, farZ: the projection's planes. With
// f = (eye distance - startZ) / (endZ - startZ) clamped to [0, 1], the fog amount is f (LIN),
// 1 - 2^(-8f) (EXP), 1 - 2^(-8f^2) (EXP2), 2^(-8(1-f)) (REVEXP), 2^(-8(1-f)^2) (REVEXP2), and the
// pixel becomes mix(colour, fog colour, amount). Perspective types recover the eye distance from
// the depth with nearZ and farZ; orthographic ones take the depth as linear between them.
void SetFog(FogType type, float startZ, float endZ, float nearZ, float farZ, Color color);
void SetPixelFmt(PixelFmt pixelFmt, ZFmt16 zFmt);
// Waits until pixel-format changes have reached the pixel engine: nothing to wait for here.
void PixModeSync();

// ---- Frame-buffer copies ----------------------------------------------------------------------
void SetCopyClear(Color color, uint32_t z); // z: 24 bits
void SetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// width in pixels, height in lines of the external frame buffer.
void SetDispCopyDst(uint16_t width, uint16_t height);
// Vertical scale of the display copy (external lines / EFB lines, 1.0 to 2.0 and down to 1/256...);
// returns the number of lines the copy writes for the current source height.
uint32_t SetDispCopyYScale(float yScale);
void SetDispCopyGamma(Gamma gamma);
// samplePattern: 12 (x, y) sub-sample positions (anti-aliasing only); vfilter: 7 coefficients of
// the vertical filter, summing to 64 for unity. Null pointers keep the defaults.
void SetCopyFilter(bool antiAlias, const uint8_t samplePattern[12][2], bool verticalFilter,
                   const uint8_t vfilter[7]);
void CopyDisp(void* dest, bool clear);
void SetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// mipmap: the copy halves the source with a 2 x 2 box filter (width, height: the result's size).
void SetTexCopyDst(uint16_t width, uint16_t height, TexFormat format, bool mipmap);
void CopyTex(void* dest, bool clear);
// Embedded frame-buffer access: ARGB 0xAARRGGBB.
void PeekARGB(uint16_t x, uint16_t y, uint32_t* color);
void PokeARGB(uint16_t x, uint16_t y, uint32_t color);

// ---- Textures ---------------------------------------------------------------------------------
enum TexWrapMode : uint32_t { CLAMP = 0, REPEAT = 1, MIRROR = 2, MAX_TEXWRAPMODE };
enum TexFilter : uint32_t {
    NEAR = 0,
    LINEAR = 1,
    NEAR_MIP_NEAR = 2,
    LIN_MIP_NEAR = 3,
    NEAR_MIP_LIN = 4,
    LIN_MIP_LIN = 5,
};
enum Anisotropy : uint32_t { ANISO_1 = 0, ANISO_2 = 1, ANISO_4 = 2, MAX_ANISOTROPY };

// A texture object: what InitTexObj and InitTexObjLOD set. LoadTexObj copies it into a texture map,
// so later changes to the object reach the hardware only when it is loaded again.
struct TexObj {
    const void* image = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    TexFormat format = TexFormat::I4;
    TexWrapMode wrapS = CLAMP;
    TexWrapMode wrapT = CLAMP;
    bool mipmap = false;
    TexFilter minFilter = LINEAR;
    TexFilter magFilter = LINEAR;
    float minLod = 0.0f;
    float maxLod = 0.0f;
    float lodBias = 0.0f;
    bool biasClamp = false;
    bool edgeLod = false;
    Anisotropy maxAniso = ANISO_1;
    void* userData = nullptr;
};
// Also sets the level-of-detail defaults: mip-mapped objects filter linear-mip-linear and linear
// with levels 0 to the chain's last level, others linear and linear with levels 0 to 0; no bias,
// no edge LOD, no anisotropy.
void InitTexObj(TexObj* obj, const void* image, uint16_t width, uint16_t height, TexFormat format,
                TexWrapMode wrapS, TexWrapMode wrapT, bool mipmap);
void InitTexObjLOD(TexObj* obj, TexFilter minFilter, TexFilter magFilter, float minLod, float maxLod,
                   float lodBias, bool biasClamp, bool edgeLod, Anisotropy maxAniso);
void GetTexObjLODAll(const TexObj* obj, TexFilter* minFilter, TexFilter* magFilter, float* minLod,
                     float* maxLod, float* lodBias, bool* biasClamp, bool* edgeLod, Anisotropy* maxAniso);
void InitTexObjWrapMode(TexObj* obj, TexWrapMode wrapS, TexWrapMode wrapT);
void InitTexObjData(TexObj* obj, const void* image);
const void* GetTexObjData(const TexObj* obj);
uint16_t GetTexObjWidth(const TexObj* obj);
uint16_t GetTexObjHeight(const TexObj* obj);
TexFormat GetTexObjFmt(const TexObj* obj);
bool GetTexObjMipMap(const TexObj* obj);
void InitTexObjUserData(TexObj* obj, void* userData);
void* GetTexObjUserData(const TexObj* obj);
// Copies the object into the map. With a region callback set, the callback is asked first for the
// texture-memory region (it may record its choice in the object's user data).
void LoadTexObj(TexObj* obj, TexMapID map);
// The console's exact byte count of an image (all levels up to maxLod when mip-mapped).
uint32_t GetTexBufferSize(uint16_t width, uint16_t height, TexFormat format, bool mipmap, uint8_t maxLod);
void InvalidateTexAll();

// Texture memory regions (the texture cache's partitioning): recorded, not needed to draw.
struct TexRegion {
    bool is32bMipmap = false;
    uint32_t tmemEven = 0;
    uint32_t sizeEven = 0;
    uint32_t tmemOdd = 0;
    uint32_t sizeOdd = 0;
};
enum TexCacheSize : uint32_t { TEXCACHE_32K = 0, TEXCACHE_128K = 1, TEXCACHE_512K = 2, TEXCACHE_NONE = 3 };
void InitTexCacheRegion(TexRegion* region, bool is32bMipmap, uint32_t tmemEven, TexCacheSize sizeEven,
                        uint32_t tmemOdd, TexCacheSize sizeOdd);
using TexRegionCallback = TexRegion* (*)(TexObj* obj, TexMapID map);
// Returns the callback it replaces.
TexRegionCallback SetTexRegionCallback(TexRegionCallback callback);

// ---- Synchronisation --------------------------------------------------------------------------
struct FifoObj {
    void* base = nullptr;
    uint32_t size = 0;
    void* readPtr = nullptr;
    void* writePtr = nullptr;
};
// Copies a render mode, taking hor pixels off each side and ver lines off the top and the bottom
// of the frame buffers and the displayed picture (the embedded frame buffer in proportion), and
// moving the picture's origin inwards by the same amounts.
void AdjustForOverscan(const vi::RenderModeObj* in, vi::RenderModeObj* out, uint16_t hor, uint16_t ver);

// Resets every setting to its power-on value and takes the command FIFO (kept only for the
// pointer queries). Returns the FIFO object.
FifoObj* Init(void* fifoBase, uint32_t fifoSize);
FifoObj* GetCPUFifo();
FifoObj* GetGPFifo();
void GetFifoPtrs(const FifoObj* fifo, void** readPtr, void** writePtr);
void Flush();

// Drawing and copies execute as they are issued. The synchronisation points below are what the
// program can observe of the processor's progress: draw-sync tokens and the draw-done marker are
// "reached" at once, unless a breakpoint holds the processor (see EnableBreakPt). Callbacks run
// through the host's interrupt dispatcher.
using DrawSyncCallback = void (*)(uint16_t token);
using DrawDoneCallback = void (*)();
using BreakPtCallback = void (*)();
void SetDrawSync(uint16_t token);
// The last token reached.
uint16_t ReadDrawSync();
DrawSyncCallback SetDrawSyncCallback(DrawSyncCallback callback);
// Marks the end of the commands so far.
void SetDrawDone();
// Waits until the last draw-done marker has been reached: while a breakpoint holds it, waits
// retrace by retrace for the retrace callbacks to release the breakpoint (a hold that is not
// released within a few retraces, or a wait with interrupts masked, is reported and released).
void WaitDrawDone();
// SetDrawDone + WaitDrawDone.
void DrawDone();
DrawDoneCallback SetDrawDoneCallback(DrawDoneCallback callback);
// The processor is at writePtr at once (everything before it has executed): the breakpoint
// callback is posted. Until DisableBreakPt, draw-sync tokens and draw-done markers issued are held
// (their callbacks and ReadDrawSync wait); DisableBreakPt reaches them in order.
void EnableBreakPt(void* writePtr);
void DisableBreakPt();
BreakPtCallback SetBreakPtCallback(BreakPtCallback callback);

// ---- Display lists ----------------------------------------------------------------------------
// Between BeginDisplayList and EndDisplayList, primitives (with their vertex data) and matrix
// loads are recorded into the caller's buffer instead of executing; so are the vertex descriptor
// and formats set inside the list (written before the first primitive that uses them) and array
// settings, which also take effect at once like every other state call. Replaying a list
// applies what it recorded, in order. The encoding never needs more bytes than the console's for
// the same calls; the size is padded to 32 bytes as far as the buffer allows. EndDisplayList
// returns the recorded size, or 0 when the buffer overflowed (reported once). A primitive left
// incomplete is not recorded.
void BeginDisplayList(void* list, uint32_t size);
uint32_t EndDisplayList();
void CallDisplayList(const void* list, uint32_t nbytes);

} // namespace host::gx
