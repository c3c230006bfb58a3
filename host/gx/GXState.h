// The graphics processor's state: everything the GX calls set. A default-constructed State is the
// state after Init. The back end reads it (through DrawCall::state) to draw; the GX calls are the
// only writers.
#pragma once

#include "host/gx/GX.h"
#include <cstdint>

namespace host::gx {

struct VtxAttrFmt {
    uint8_t cnt = 0;  // CompCnt
    uint8_t type = 0; // CompType
    uint8_t frac = 0; // fraction bits of fixed-point components
};

struct ArraySetting {
    const void* base = nullptr;
    uint8_t stride = 0;
};

struct TexGenSetting {
    TexGenType type = TG_MTX2x4;
    TexGenSrc source = TG_TEX0; // generator n reads TG_TEX0 + n by default
    uint32_t mtx = IDENTITY;
    bool normalize = false;
    uint32_t postMtx = PTIDENTITY;
};

struct ChannelSetting {
    bool enable = false;
    ColorSrc ambSource = SRC_REG;
    ColorSrc matSource = SRC_VTX;
    uint32_t lightMask = 0;
    DiffuseFn diffuseFn = DF_NONE;
    AttnFn attnFn = AF_NONE;
};

struct TevStageSetting {
    TevColorArg colorIn[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_CPREV};
    TevOp colorOp = TEV_ADD;
    TevBias colorBias = TB_ZERO;
    TevScale colorScale = CS_SCALE_1;
    bool colorClamp = true;
    TevRegID colorOut = TEVPREV;
    TevAlphaArg alphaIn[4] = {CA_ZERO, CA_ZERO, CA_ZERO, CA_APREV};
    TevOp alphaOp = TEV_ADD;
    TevBias alphaBias = TB_ZERO;
    TevScale alphaScale = CS_SCALE_1;
    bool alphaClamp = true;
    TevRegID alphaOut = TEVPREV;
    TexCoordID texCoord = TEXCOORD_NULL;
    uint32_t texMap = TEXMAP_NULL; // may carry TEX_DISABLE
    ChannelID channel = COLOR_NULL;
    TevKColorSel kColorSel = TEV_KCSEL_1_4;
    TevKAlphaSel kAlphaSel = TEV_KASEL_1;
    TevSwapSel rasSwap = TEV_SWAP0;
    TevSwapSel texSwap = TEV_SWAP0;
    // Indirect.
    IndTexStageID indStage = INDTEXSTAGE0;
    IndTexFormat indFormat = ITF_8;
    IndTexBiasSel indBias = ITB_NONE;
    IndTexMtxID indMatrix = ITM_OFF;
    IndTexWrap indWrapS = ITW_OFF;
    IndTexWrap indWrapT = ITW_OFF;
    bool indAddPrev = false;
    bool indUtcLod = false;
    IndTexAlphaSel indAlpha = ITBA_OFF;
};

struct IndStageSetting {
    TexCoordID texCoord = TEXCOORD0;
    TexMapID texMap = TEXMAP0;
    IndTexScale scaleS = ITS_1;
    IndTexScale scaleT = ITS_1;
};

struct IndMtxSetting {
    float m[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    int8_t scaleExp = 1;
};

struct TexMapSetting {
    bool loaded = false; // a texture object has been loaded into the map
    TexObj obj{};
    TexRegion region{}; // what the region callback returned (texture-cache placement only)
};

// Rows of matrix memory are 4 floats (one row of a 3 x 4 matrix).
constexpr uint32_t kPosTexMtxRows = 64;   // matrices 0..63: PNMTXn at 3n, TEXMTXn at 30 + 3n
constexpr uint32_t kNrmMtxRows = 32;      // the normal matrix of PNMTXn at rows 3n..3n+2
constexpr uint32_t kPostMtxRows = 64;     // post-transform matrix id at rows id - 64
constexpr uint32_t kIdentityRow = 60;     // IDENTITY: rows 60..62 hold the identity
constexpr uint32_t kPostIdentityRow = 61; // PTIDENTITY (125) at rows 61..63

struct State {
    State();

    // Vertex descriptor and formats.
    AttrType vtxDesc[VA_MAX_ATTR] = {};
    VtxAttrFmt vtxFmt[MAX_VTXFMT][VA_MAX_ATTR] = {};
    ArraySetting arrays[VA_MAX_ATTR] = {};

    // Matrix memory (see the constants above), current matrix, projection.
    float posTexMtx[kPosTexMtxRows][4];
    float nrmMtx[kNrmMtxRows][3];
    float postMtx[kPostMtxRows][4];
    uint32_t currentPosMtx = PNMTX0;
    float projection[4][4]; // the identity until SetProjection
    ProjectionType projectionType = ORTHOGRAPHIC;

    // Viewport (in frame-buffer pixels) and scissor, culling.
    float viewport[6] = {0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f}; // left, top, width, height, near, far
    uint32_t scissor[4] = {0, 0, 640, 480};                       // left, top, width, height
    CullMode cullMode = CULL_BACK;

    // Texture-coordinate generation.
    uint8_t numTexGens = 1;
    TexGenSetting texGens[MAX_TEXCOORD];

    // Colour channels (COLOR0, COLOR1, ALPHA0, ALPHA1 by ChannelID) and lights.
    uint8_t numChans = 0;
    ChannelSetting channels[4];
    Color ambColor[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}}; // COLOR0A0, COLOR1A1
    Color matColor[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    LightObj lights[8];

    // TEV.
    uint8_t numTevStages = 1;
    TevStageSetting tevStages[MAX_TEVSTAGE];
    ColorS10 tevColors[MAX_TEVREG] = {}; // PREV, REG0, REG1, REG2
    Color kColors[MAX_KCOLOR] = {};
    uint8_t swapTables[MAX_TEVSWAP][4] = {
        {CH_RED, CH_GREEN, CH_BLUE, CH_ALPHA},
        {CH_RED, CH_RED, CH_RED, CH_ALPHA},
        {CH_GREEN, CH_GREEN, CH_GREEN, CH_ALPHA},
        {CH_BLUE, CH_BLUE, CH_BLUE, CH_ALPHA},
    };

    // Indirect texturing.
    uint8_t numIndStages = 0;
    IndStageSetting indStages[MAX_INDTEXSTAGE];
    IndMtxSetting indMtx[3];

    // Pixel operations.
    CompareFunc alphaComp0 = ALWAYS;
    uint8_t alphaRef0 = 0;
    AlphaOp alphaOp = AOP_AND;
    CompareFunc alphaComp1 = ALWAYS;
    uint8_t alphaRef1 = 0;
    bool zCompBeforeTex = true;
    bool zCompare = true;
    CompareFunc zFunc = LEQUAL;
    bool zUpdate = true;
    BlendMode blendMode = BM_NONE;
    BlendFactor blendSrc = BL_ONE;
    BlendFactor blendDst = BL_ZERO;
    LogicOp logicOp = LO_COPY;
    bool colorUpdate = true;
    bool alphaUpdate = true;
    bool dstAlphaEnable = false;
    uint8_t dstAlpha = 0;
    FogType fogType = FOG_NONE;
    float fogStartZ = 0.0f;
    float fogEndZ = 0.0f;
    float fogNearZ = 0.0f;
    float fogFarZ = 0.0f;
    Color fogColor{};
    PixelFmt pixelFmt = PF_RGB8_Z24;
    ZFmt16 zFmt = ZC_LINEAR;

    // Copies.
    Color copyClearColor{};
    uint32_t copyClearZ = 0xFFFFFF;
    uint16_t dispCopySrc[4] = {0, 0, 640, 480}; // left, top, width, height
    uint16_t dispCopyDstWidth = 640;
    uint16_t dispCopyDstHeight = 480;
    float dispCopyYScale = 1.0f;
    Gamma dispCopyGamma = GM_1_0;
    bool antiAlias = false;
    uint8_t samplePattern[12][2];
    bool verticalFilter = false;
    uint8_t vfilter[7] = {0, 0, 21, 22, 21, 0, 0};
    uint16_t texCopySrc[4] = {0, 0, 640, 480};
    uint16_t texCopyDstWidth = 640;
    uint16_t texCopyDstHeight = 480;
    TexFormat texCopyFormat = TexFormat::RGB565;
    bool texCopyMipmap = false;

    // Textures loaded into the eight maps.
    TexMapSetting texMaps[MAX_TEXMAP];

    // Synchronisation.
    uint16_t drawSyncToken = 0;
    bool breakPtEnabled = false;
    void* breakPtAddress = nullptr;
    uint32_t drawDoneCount = 0; // SetDrawDone calls so far

    // Bumped by every call that changes what a draw produces; the back end may batch consecutive
    // primitives with the same serial.
    uint64_t serial = 1;
    // Bumped (with serial) only by the calls that change what the shader key is built from.
    uint64_t keySerial = 1;
};

// The live state (tests read it; only the GX calls write it).
const State& GetState();

} // namespace host::gx
