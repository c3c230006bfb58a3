// Building the normalised shader key from the state, and its byte hash.
#include "host/gx/GXShaderKey.h"
#include "host/gx/GXState.h"
#include <algorithm>
#include <cstring>

namespace host::gx {

namespace {

uint8_t B(uint32_t v) {
    return static_cast<uint8_t>(v);
}

TevStageKey StageKey(const TevStageSetting& s) {
    TevStageKey k;
    for (int i = 0; i < 4; ++i) {
        k.colorIn[i] = B(s.colorIn[i]);
        k.alphaIn[i] = B(s.alphaIn[i]);
    }
    k.colorOp = B(s.colorOp);
    k.colorBias = B(s.colorBias);
    k.colorScale = B(s.colorScale);
    k.colorClamp = s.colorClamp;
    k.colorOut = B(s.colorOut);
    k.alphaOp = B(s.alphaOp);
    k.alphaBias = B(s.alphaBias);
    k.alphaScale = B(s.alphaScale);
    k.alphaClamp = s.alphaClamp;
    k.alphaOut = B(s.alphaOut);
    k.texCoord = B(s.texCoord);
    // A disabled map (TEX_DISABLE) reads nothing, but its size still scales the stage's
    // coordinates (an indirect stage's offsets are in its own map's texels).
    k.texMap = B(s.texMap & ~static_cast<uint32_t>(TEX_DISABLE));
    k.texDisabled = (s.texMap & TEX_DISABLE) && k.texMap < MAX_TEXMAP ? 1 : 0;
    k.channel = B(s.channel);
    k.kColorSel = B(s.kColorSel);
    k.kAlphaSel = B(s.kAlphaSel);
    k.rasSwap = B(s.rasSwap);
    k.texSwap = B(s.texSwap);
    // Selections nothing reads are zero: the constant selectors without a constant input, the
    // rasterised channel and its swap without a rasterised input, the texture swap without a
    // texture input.
    bool konstC = false, konstA = false, ras = false, tex = false;
    for (int i = 0; i < 4; ++i) {
        konstC |= s.colorIn[i] == CC_KONST;
        konstA |= s.alphaIn[i] == CA_KONST;
        ras |= s.colorIn[i] == CC_RASC || s.colorIn[i] == CC_RASA || s.alphaIn[i] == CA_RASA;
        tex |= s.colorIn[i] == CC_TEXC || s.colorIn[i] == CC_TEXA || s.alphaIn[i] == CA_TEXA;
    }
    if (!konstC) k.kColorSel = 0;
    if (!konstA) k.kAlphaSel = 0;
    if (!ras) {
        k.channel = 0xFF;
        k.rasSwap = 0;
    }
    if (!tex) k.texSwap = 0;
    const bool indirect =
        s.indMatrix != ITM_OFF || s.indAddPrev || s.indWrapS != ITW_OFF || s.indWrapT != ITW_OFF;
    // A direct stage without a lookup uses no map at all.
    if (k.texDisabled && !indirect) {
        k.texMap = 0xFF;
        k.texDisabled = 0;
    }
    if (indirect) {
        k.indStage = B(s.indStage);
        k.indFormat = B(s.indFormat);
        k.indBias = B(s.indBias);
        k.indMatrix = B(s.indMatrix);
        k.indWrapS = B(s.indWrapS);
        k.indWrapT = B(s.indWrapT);
        k.indAddPrev = s.indAddPrev;
        k.indUtcLod = s.indUtcLod;
        k.indAlpha = B(s.indAlpha);
    } else if (s.indAlpha != ITBA_OFF) {
        k.indStage = B(s.indStage);
        k.indFormat = B(s.indFormat);
        k.indAlpha = B(s.indAlpha);
    }
    return k;
}

bool ReadsTexture(const TevStageKey& k) {
    for (int i = 0; i < 4; ++i)
        if (k.colorIn[i] == CC_TEXC || k.colorIn[i] == CC_TEXA || k.alphaIn[i] == CA_TEXA) return true;
    return false;
}

bool ReadsRasterised(const TevStageKey& k) {
    for (int i = 0; i < 4; ++i)
        if (k.colorIn[i] == CC_RASC || k.colorIn[i] == CC_RASA || k.alphaIn[i] == CA_RASA) return true;
    return false;
}

// Swap tables enter the key only through the stages that read them: a stage refers to the
// lowest-numbered table holding the same order as the one it chose, a stage that reads no
// texture (or no rasterised colour, or one of the channels without colour) refers to table 0,
// and tables no stage reads are the identity. Materials set all four tables and use one or two,
// so without this the tables they leave alone would make programs of their own.
void NormaliseSwaps(ShaderKey& key, const State& state) {
    auto lowestEqual = [&](uint8_t table) {
        table &= 3;
        for (uint8_t t = 0; t < table; ++t)
            if (std::memcmp(state.swapTables[t], state.swapTables[table], 4) == 0) return t;
        return table;
    };
    bool read[4] = {};
    for (uint32_t n = 0; n < key.numTevStages && n < MAX_TEVSTAGE; ++n) {
        TevStageKey& k = key.stages[n];
        const bool texture = ReadsTexture(k) && k.texMap < MAX_TEXMAP && !k.texDisabled;
        const bool rasterised = ReadsRasterised(k) && k.channel <= COLOR1A1;
        k.texSwap = texture ? lowestEqual(k.texSwap) : 0;
        k.rasSwap = rasterised ? lowestEqual(k.rasSwap) : 0;
        read[k.texSwap] |= texture;
        read[k.rasSwap] |= rasterised;
    }
    for (uint8_t t = 0; t < 4; ++t)
        for (uint8_t c = 0; c < 4; ++c) key.swapTables[t][c] = read[t] ? state.swapTables[t][c] : c;
}

// Generators nothing reads leave no trace in the picture: their coordinates go to no stage,
// indirect stage or emboss generator that is read. They become the colour-driven kind, which
// needs no matrix, so that leftovers of earlier materials in them make no programs of their own.
void NormaliseUnreadGenerators(ShaderKey& key) {
    const uint32_t count = std::min<uint32_t>(key.numTexGens, MAX_TEXCOORD);
    bool read[MAX_TEXCOORD] = {};
    auto mark = [&](uint32_t coord) {
        if (coord < count) read[coord] = true;
    };
    for (uint32_t n = 0; n < key.numTevStages && n < MAX_TEVSTAGE; ++n) {
        const TevStageKey& k = key.stages[n];
        const bool indirect =
            k.indMatrix != ITM_OFF || k.indAddPrev || k.indWrapS != ITW_OFF || k.indWrapT != ITW_OFF;
        if ((k.texMap < MAX_TEXMAP && !k.texDisabled) || (indirect && key.numIndStages > 0)) mark(k.texCoord);
    }
    for (uint32_t n = 0; n < key.numIndStages && n < MAX_INDTEXSTAGE; ++n) mark(key.indStages[n].texCoord);
    // An emboss generator starts from an earlier one (a generated coordinate as its source, the
    // first otherwise); later generators are decided first.
    for (uint32_t n = count; n-- > 0;) {
        const TexGenKey& g = key.texGens[n];
        if (read[n] && g.type >= TG_BUMP0 && g.type <= TG_BUMP7) {
            const bool generated = g.source >= TG_TEXCOORD0 && g.source <= TG_TEXCOORD6;
            mark(generated ? g.source - TG_TEXCOORD0 : 0);
        }
    }
    for (uint32_t n = 0; n < count; ++n)
        if (!read[n]) key.texGens[n] = TexGenKey{TG_SRTG, 0, 0, PTIDENTITY};
}

const uint8_t kIdentitySwap[4] = {0, 1, 2, 3};

// Whether the stage samples its map through a swap other than the identity.
bool SwapsItsTexture(const ShaderKey& key, const TevStageKey& k) {
    return ReadsTexture(k) && k.texMap < MAX_TEXMAP && !k.texDisabled &&
           std::memcmp(key.swapTables[k.texSwap & 3], kIdentitySwap, 4) != 0;
}

} // namespace

ShaderKey BuildShaderKey(const State& state) {
    ShaderKey key;
    // Zero everything first: entries past the counts keep these bytes.
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.numTevStages = state.numTevStages;
    key.numTexGens = state.numTexGens;
    key.numChans = state.numChans;
    key.numIndStages = state.numIndStages;
    for (uint32_t n = 0; n < state.numTevStages && n < MAX_TEVSTAGE; ++n)
        key.stages[n] = StageKey(state.tevStages[n]);
    for (uint32_t n = 0; n < state.numTexGens && n < MAX_TEXCOORD; ++n) {
        const TexGenSetting& g = state.texGens[n];
        TexGenKey& k = key.texGens[n];
        k.type = B(g.type);
        k.source = B(g.source);
        k.normalize = g.normalize;
        k.postMtx = B(g.postMtx);
    }
    for (uint32_t c = 0; c < 4; ++c) {
        // COLOR0/ALPHA0 exist with one channel, COLOR1/ALPHA1 with two.
        const uint32_t pair = (c == COLOR1 || c == ALPHA1) ? 1 : 0;
        if (pair >= state.numChans) continue;
        const ChannelSetting& s = state.channels[c];
        ChannelKey& k = key.channels[c];
        k.enable = s.enable;
        k.matSource = B(s.matSource);
        if (s.enable) {
            k.ambSource = B(s.ambSource);
            k.lightMask = B(s.lightMask);
            k.diffuseFn = B(s.diffuseFn);
            k.attnFn = B(s.attnFn);
        }
    }
    for (uint32_t n = 0; n < state.numIndStages && n < MAX_INDTEXSTAGE; ++n) {
        const IndStageSetting& s = state.indStages[n];
        IndStageKey& k = key.indStages[n];
        k.texCoord = B(s.texCoord);
        k.texMap = B(s.texMap);
        k.scaleS = B(s.scaleS);
        k.scaleT = B(s.scaleT);
    }
    NormaliseSwaps(key, state);
    NormaliseUnreadGenerators(key);
    key.alphaComp0 = B(state.alphaComp0);
    key.alphaComp1 = B(state.alphaComp1);
    key.alphaOp = B(state.alphaOp);
    key.fogType = B(state.fogType);
    return key;
}

uint8_t SwappedMaps(const ShaderKey& key) {
    uint8_t maps = 0;
    for (uint32_t n = 0; n < key.numTevStages && n < MAX_TEVSTAGE; ++n)
        if (SwapsItsTexture(key, key.stages[n])) maps |= uint8_t(1u << key.stages[n].texMap);
    return maps;
}

ShaderKey MoveTextureSwaps(const ShaderKey& key, uint8_t keepMaps, int maxSamplers, MovedSwaps& moved) {
    ShaderKey out = key;
    moved = MovedSwaps{};
    bool read[4] = {};
    for (uint32_t n = 0; n < key.numTevStages && n < MAX_TEVSTAGE; ++n) {
        TevStageKey& k = out.stages[n];
        const bool texture = ReadsTexture(k) && k.texMap < MAX_TEXMAP && !k.texDisabled;
        const bool rasterised = ReadsRasterised(k) && k.channel <= COLOR1A1;
        const bool move =
            SwapsItsTexture(key, k) && !(keepMaps >> k.texMap & 1) && moved.count < std::min(maxSamplers, 16);
        if (move) {
            moved.map[moved.count] = k.texMap;
            std::memcpy(moved.swizzle[moved.count], key.swapTables[k.texSwap & 3], 4);
            k.texSampler = ++moved.count;
            k.texSwap = 0;
        }
        read[k.texSwap & 3] |= texture && !move;
        read[k.rasSwap & 3] |= rasterised;
    }
    for (uint8_t t = 0; t < 4; ++t)
        if (!read[t]) std::memcpy(out.swapTables[t], kIdentitySwap, 4);
    return out;
}

uint64_t HashShaderKey(const ShaderKey& key) {
    // FNV-1a-like over eight-byte words in four independent lanes (32 bytes a round, so that the
    // multiplications overlap), then the lanes folded together.
    constexpr uint64_t kPrime = 1099511628211ull;
    const auto* p = reinterpret_cast<const unsigned char*>(&key);
    uint64_t lane[4] = {14695981039346656037ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                        0x165667B19E3779F9ull};
    auto mix = [](uint64_t h, uint64_t w) {
        h = (h ^ w) * kPrime;
        return h ^ (h >> 29);
    };
    size_t i = 0;
    for (; i + 32 <= sizeof(key); i += 32) {
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            lane[l] = mix(lane[l], w);
        }
    }
    for (; i + 8 <= sizeof(key); i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        lane[0] = mix(lane[0], w);
    }
    for (; i < sizeof(key); ++i) lane[1] = mix(lane[1], p[i]);
    uint64_t h = lane[0];
    for (int l = 1; l < 4; ++l) h = mix(h, lane[l]);
    return h;
}

bool operator==(const ShaderKey& a, const ShaderKey& b) {
    return std::memcmp(&a, &b, sizeof(ShaderKey)) == 0;
}

} // namespace host::gx
