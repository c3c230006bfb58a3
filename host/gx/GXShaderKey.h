// The part of the graphics state that changes the generated shader programs, normalised so that
// settings which cannot affect the picture do not make new programs. Hashing and equality work on
// the bytes: every member is a plain byte with explicit padding, so equal settings are equal bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace host::gx {

struct State;

// One TEV stage. Values are the GX.h enumerations' numbers.
struct TevStageKey {
    // Colour: out = d (+ or -) ((1 - c) a + c b), bias, scale, clamp, into colorOut; the comparison
    // operations as described by TevOp. Inputs: TevColorArg.
    uint8_t colorIn[4] = {};
    uint8_t colorOp = 0;    // TevOp
    uint8_t colorBias = 0;  // TevBias
    uint8_t colorScale = 0; // TevScale
    uint8_t colorClamp = 0; // 0 or 1
    uint8_t colorOut = 0;   // TevRegID
    // Alpha, the same with TevAlphaArg inputs.
    uint8_t alphaIn[4] = {};
    uint8_t alphaOp = 0;
    uint8_t alphaBias = 0;
    uint8_t alphaScale = 0;
    uint8_t alphaClamp = 0;
    uint8_t alphaOut = 0;
    // Order: the generated coordinate (0-7, 0xFF none), the texture map (0-7, 0xFF none: the texture
    // reads as zero), and the rasterised channel (ChannelID; 0xFF none: the channel reads as zero).
    // A map with its lookup disabled keeps its number (its size still scales the stage's
    // coordinates) with texDisabled 1: the texture then reads as zero.
    uint8_t texCoord = 0xFF;
    uint8_t texMap = 0xFF;
    uint8_t channel = 0xFF;
    uint8_t kColorSel = 0; // TevKColorSel
    uint8_t kAlphaSel = 0; // TevKAlphaSel
    uint8_t rasSwap = 0;   // swap table (0-3) applied to the channel's colour
    uint8_t texSwap = 0;   // swap table applied to the texture's colour
    // Indirect: the stage's texture coordinate is offset by the indirect stage's texture (in
    // indFormat's bits), biased, multiplied by the indirect matrix, wrapped and optionally added to
    // the previous stage's offset. indMatrix ITM_OFF with addPrev 0 = direct.
    uint8_t indStage = 0;    // IndTexStageID
    uint8_t indFormat = 0;   // IndTexFormat
    uint8_t indBias = 0;     // IndTexBiasSel
    uint8_t indMatrix = 0;   // IndTexMtxID
    uint8_t indWrapS = 0;    // IndTexWrap
    uint8_t indWrapT = 0;    // IndTexWrap
    uint8_t indAddPrev = 0;  // 0 or 1
    uint8_t indUtcLod = 0;   // 0 or 1
    uint8_t indAlpha = 0;    // IndTexAlphaSel
    uint8_t texDisabled = 0; // 0 or 1: texMap sizes the coordinates but is not read
    // 0: the stage samples texMap's own unit and applies texSwap in the program. n > 0: the stage
    // samples the n-th sampler of the program's own (MoveTextureSwaps), whose texture holds texMap's
    // texels with the swap already applied, and the program swaps nothing. BuildShaderKey leaves 0.
    uint8_t texSampler = 0;
};

struct TexGenKey {
    uint8_t type = 0;      // TexGenType
    uint8_t source = 0;    // TexGenSrc
    uint8_t normalize = 0; // normalise the result before the post-transform
    uint8_t postMtx = 0;   // post-transform matrix (64..121 step 3, or 125 = identity)
    // The first matrix comes per vertex (HostVertex::texMtxIndex), not from the key.
};

// Colour channels, indexed by ChannelID: COLOR0, COLOR1, ALPHA0, ALPHA1.
struct ChannelKey {
    uint8_t enable = 0;    // lighting on: material x clamp(ambient + sum of lights)
    uint8_t ambSource = 0; // ColorSrc: register or vertex colour
    uint8_t matSource = 0; // ColorSrc
    uint8_t lightMask = 0; // LightID bits
    uint8_t diffuseFn = 0; // DiffuseFn
    uint8_t attnFn = 0;    // AttnFn
    uint8_t pad[2] = {};
};

struct IndStageKey {
    uint8_t texCoord = 0; // TexCoordID
    uint8_t texMap = 0;   // TexMapID
    uint8_t scaleS = 0;   // IndTexScale: coordinate divided by 2^scaleS
    uint8_t scaleT = 0;
};

struct ShaderKey {
    uint8_t numTevStages = 1; // 1-16
    uint8_t numTexGens = 0;   // 0-8
    uint8_t numChans = 0;     // 0-2 (colour channel pairs the vertex program computes)
    uint8_t numIndStages = 0; // 0-4
    TevStageKey stages[16];
    TexGenKey texGens[8];
    ChannelKey channels[4]; // indexed by ChannelID: COLOR0, COLOR1, ALPHA0, ALPHA1
    IndStageKey indStages[4];
    uint8_t swapTables[4][4] = {}; // [table][output r, g, b, a] = input component (TevColorChan)
    uint8_t alphaComp0 = 7;        // CompareFunc (references are uniforms)
    uint8_t alphaComp1 = 7;
    uint8_t alphaOp = 0; // AlphaOp
    uint8_t fogType = 0; // FogType (its parameters are uniforms)
};

static_assert(std::has_unique_object_representations_v<TevStageKey>);
static_assert(std::has_unique_object_representations_v<ShaderKey>);

// The normalised key of the state: stages past the stage count, generators past the generator
// count, indirect stages past their count, channels past the channel count and the lighting
// inputs of disabled channels are all zero; within a stage, the constant selectors are zero when
// no input is the constant, the channel is none (0xFF) and the ras swap 0 when no input is
// rasterised, the texture swap 0 when no input is the texture, a swap refers to the lowest table
// holding its order and tables no stage reads are the identity, the indirect settings zero
// when they do nothing (no matrix, no wrap, no add, no alpha), and a map whose lookup is
// disabled none (0xFF) in a direct stage, where nothing reads its size; a generator within the
// count whose coordinates nothing reads (no stage that samples or offsets by them, no indirect
// stage, no emboss generator read in turn) is the colour-driven kind (TG_SRTG, source 0, no
// normalising, PTIDENTITY).
ShaderKey BuildShaderKey(const State& state);
// Hash and equality over the key's bytes.
uint64_t HashShaderKey(const ShaderKey& key);
bool operator==(const ShaderKey& a, const ShaderKey& b);

// Texture swaps done by the textures instead of the program. A swap is a fixed reordering of a
// texel's components, so a texture decoded with its texels reordered reads as the program's swap
// of the plain one would; programs that differ only in the swaps they apply to their textures
// (a terrain's layers picking their weight from one channel or another of the same map) then
// become one. Each moved stage samples a sampler of its own, so that two stages may read one map
// through different swaps.
struct MovedSwaps {
    uint8_t count = 0;           // own samplers, 0-16
    uint8_t map[16] = {};        // the map the n-th own sampler (texSampler n + 1) reads
    uint8_t swizzle[16][4] = {}; // its texels' order: output r, g, b, a = input component
};
// The key of the program that draws as `key` does with the texture swaps of the stages moved into
// their own samplers: a stage moves when it reads its map's texture through a swap other than the
// identity and its map is not in `keepMaps` (bit per map: textures whose texels cannot be
// reordered, such as frame-buffer copies); at most `maxSamplers` stages move, the first ones.
// Swap tables no unmoved stage reads become the identity.
ShaderKey MoveTextureSwaps(const ShaderKey& key, uint8_t keepMaps, int maxSamplers, MovedSwaps& moved);
// The maps (bit per map) that some stage reads through a swap other than the identity: the only
// ones whose kind `keepMaps` need tell.
uint8_t SwappedMaps(const ShaderKey& key);

struct ShaderKeyHash {
    std::size_t operator()(const ShaderKey& key) const {
        return static_cast<std::size_t>(HashShaderKey(key));
    }
};

} // namespace host::gx
