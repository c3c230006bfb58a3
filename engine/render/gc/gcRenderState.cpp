// Render and texture-stage state of the console driver.
#include "engine/render/gc/gcRenderState.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoTxLightShape.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcDrawPasses.h"

#include "host/gx/GX.h"
#include "host/mtx/MTX.h"
#include "host/os/OS.h"

#include <cstring>

namespace gx = host::gx;

namespace {

// ---- Render-state tables ----------------------------------------------------------------------

uint32_t default_state[kRenderStateCount];
uint32_t current_state[kRenderStateCount];
uint32_t nonDefaultStateList[kRenderStateCount];
int numNonDefaults = 0;
int nonDefaultStateIndex[kRenderStateCount];

struct TableDefault {
    uint32_t kind;
    uint32_t value;
};
constexpr TableDefault kTableDefaults[] = {
    {kRenderStateCull, 1},       {kRenderStateZEnable, 1},  {kRenderStateZWrite, 1},
    {kRenderStateSrcBlend, 2},   {kRenderStateDstBlend, 1}, {kRenderStateZFunc, 4},
    {kRenderStateAlphaBlend, 0}, {kRenderStateFog, 0},      {kRenderStateFogColor, 0},
    {kRenderStateFogStart, 0},   {kRenderStateFogEnd, 0},
};

// ---- Cached hardware settings -----------------------------------------------------------------

struct Cached {
    gx::CompareFunc zcompare = gx::LEQUAL;
    bool zenabled = true;
    bool zwriteenabled = true;
    gx::BlendFactor srcblend = gx::BL_SRCALPHA;
    gx::BlendFactor dstblend = gx::BL_INVSRCALPHA;
    uint8_t alphaRef = 0;
    gx::CompareFunc alphaFunc = gx::NEVER;
    bool alphaTestEnabled = false;
    KedoColor fogcolor{0, 0, 0, 0};
    gx::FogType fogtype = gx::FOG_LIN;
    float fogstart = 0.0f;
    float fogend = 0.0f;
    bool fogenable = false;
    float nearz = 1.0f;
    float farz = 1600.0f;
};
Cached m;
uint32_t sCalls = 0;

void Count() {
    ++sCalls;
}

KedoColor WordColor(uint32_t v) {
    return KedoColor(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

gx::Color ToGx(KedoColor c) {
    return gx::Color{c.r, c.g, c.b, c.a};
}

// 1 never ... 8 always; 0 as never; false for other values.
bool CompareOf(uint32_t v, gx::CompareFunc& out) {
    if (v == 0) {
        out = gx::NEVER;
        return true;
    }
    if (v >= 1 && v <= 8) {
        out = gx::CompareFunc(v - 1);
        return true;
    }
    return false;
}

bool BlendOf(uint32_t v, gx::BlendFactor& out) {
    static constexpr gx::BlendFactor kTable[] = {
        gx::BL_ZERO,        gx::BL_ZERO,     gx::BL_ONE,         gx::BL_SRCCLR,
        gx::BL_INVSRCCLR,   gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::BL_DSTALPHA,
        gx::BL_INVDSTALPHA, gx::BL_DSTCLR,   gx::BL_INVDSTCLR,
    };
    if (v > 10) return false;
    out = kTable[v];
    return true;
}

void ApplyZMode() {
    Count();
    gx::SetZMode(m.zenabled, m.zcompare, m.zwriteenabled);
}

void ApplyAlphaCompare() {
    Count();
    if (m.alphaTestEnabled)
        gx::SetAlphaCompare(m.alphaFunc, m.alphaRef, gx::AOP_AND, gx::ALWAYS, 0);
    else
        gx::SetAlphaCompare(gx::GREATER, 0, gx::AOP_AND, gx::ALWAYS, 0);
}

void ApplyBlend(bool on) {
    Count();
    if (on)
        gx::SetBlendMode(gx::BM_BLEND, m.srcblend, m.dstblend, gx::LO_CLEAR);
    else
        gx::SetBlendMode(gx::BM_NONE, gx::BL_ONE, gx::BL_ZERO, gx::LO_CLEAR);
}

void ApplyFog() {
    Count();
    gx::SetFog(m.fogenable ? m.fogtype : gx::FOG_NONE, m.fogstart, m.fogend, m.nearz, m.farz,
               ToGx(m.fogcolor));
}

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Apply(uint32_t kind, uint32_t v) {
    switch (kind) {
    case kRenderStateCull: {
        gx::CullMode mode;
        if (v == 0 || v == 1)
            mode = gx::CULL_NONE;
        else if (v == 2)
            mode = gx::CULL_FRONT;
        else if (v == 3)
            mode = gx::CULL_BACK;
        else
            return;
        Count();
        gx::SetCullMode(mode);
        return;
    }
    case kRenderStateZEnable:
        m.zenabled = v != 0;
        ApplyZMode();
        return;
    case kRenderStateZWrite:
        m.zwriteenabled = v != 0;
        ApplyZMode();
        return;
    case kRenderStateAlphaTest: {
        const bool on = v != 0;
        if (on == m.alphaTestEnabled) return;
        m.alphaTestEnabled = on;
        Count();
        gx::SetZCompLoc(!on);
        ApplyAlphaCompare();
        return;
    }
    case kRenderStateSrcBlend:
    case kRenderStateDstBlend: {
        gx::BlendFactor f;
        if (!BlendOf(v, f)) return;
        (kind == kRenderStateSrcBlend ? m.srcblend : m.dstblend) = f;
        ApplyBlend(true);
        return;
    }
    case kRenderStateZFunc: {
        gx::CompareFunc f;
        if (!CompareOf(v, f)) return;
        m.zcompare = f;
        if (m.zenabled) ApplyZMode();
        return;
    }
    case kRenderStateAlphaRef:
        m.alphaRef = uint8_t(v);
        if (m.alphaTestEnabled) ApplyAlphaCompare();
        return;
    case kRenderStateAlphaFunc: {
        gx::CompareFunc f;
        if (CompareOf(v, f)) m.alphaFunc = f;
        if (m.alphaTestEnabled) ApplyAlphaCompare();
        return;
    }
    case kRenderStateAlphaBlend:
        gGC_AlphaBlendEnableFlag = v != 0 ? 1 : 0;
        ApplyBlend(v != 0);
        return;
    case kRenderStateFog:
        m.fogenable = v != 0;
        ApplyFog();
        return;
    case kRenderStateSpecular:
        gSpeculareEnableFlag = v != 0 ? 1 : 0;
        return;
    case kRenderStateFogColor:
        m.fogcolor = WordColor(v);
        if (m.fogenable) ApplyFog();
        Count();
        gx::SetCopyClear(ToGx(m.fogcolor), 0xFFFFFF);
        return;
    case kRenderStateFogMode: {
        static constexpr gx::FogType kModes[6] = {gx::FOG_NONE, gx::FOG_EXP,    gx::FOG_EXP2,
                                                  gx::FOG_LIN,  gx::FOG_REVEXP, gx::FOG_REVEXP2};
        // The mode has no default, so restoring it passes -1: that, like any value past the
        // table, is taken as linear.
        m.fogtype = v < 6 ? kModes[v] : gx::FOG_LIN;
        if (m.fogenable) ApplyFog();
        return;
    }
    case kRenderStateFogStart:
        m.fogstart = FloatOf(v);
        if (m.fogenable) ApplyFog();
        return;
    case kRenderStateFogEnd:
        m.fogend = FloatOf(v);
        if (m.fogenable) ApplyFog();
        return;
    case kRenderStateAmbient: {
        const KedoColor c = v == kNoDefault ? KedoColor(255, 255, 255, 255) : WordColor(v);
        gAmbientColor = c;
        _GXSetChanAmbColor(gx::COLOR0A0, c);
        return;
    }
    default:
        return;
    }
}

void RemoveNonDefault(uint32_t kind) {
    const int at = nonDefaultStateIndex[kind];
    if (at < 0) return;
    const uint32_t last = nonDefaultStateList[--numNonDefaults];
    nonDefaultStateList[at] = last;
    nonDefaultStateIndex[last] = at;
    nonDefaultStateIndex[kind] = -1;
}

void AddNonDefault(uint32_t kind) {
    if (nonDefaultStateIndex[kind] >= 0) return;
    nonDefaultStateIndex[kind] = numNonDefaults;
    nonDefaultStateList[numNonDefaults++] = kind;
}

// ---- Redundant-call filters -------------------------------------------------------------------

struct ChanRecord {
    bool valid = false;
    bool enable = false;
    uint32_t amb = 0, mat = 0, mask = 0, diff = 0, attn = 0;
    bool Same(bool e, uint32_t a, uint32_t mt, uint32_t mk, uint32_t d, uint32_t at) const {
        return valid && enable == e && amb == a && mat == mt && mask == mk && diff == d && attn == at;
    }
    void Set(bool e, uint32_t a, uint32_t mt, uint32_t mk, uint32_t d, uint32_t at) {
        *this = ChanRecord{true, e, a, mt, mk, d, at};
    }
};

struct TexGenRecord {
    bool valid = false;
    uint32_t type = 0, source = 0, matrix = 0, post = 0;
    bool normalise = false;
};

struct Filters {
    uint8_t texGens = 0, tevStages = 0, chans = 0;
    ChanRecord color[2], alpha[2];
    bool matValid[2] = {false, false}, ambValid[2] = {false, false};
    KedoColor mat[2]{}, amb[2]{};
    TexGenRecord gens[8];
};
Filters f;

bool ColorDiffers(uint32_t channel, KedoColor a, KedoColor b) {
    const bool rgb = a.r != b.r || a.g != b.g || a.b != b.b;
    const bool alpha = a.a != b.a;
    switch (channel) {
    case gx::COLOR0:
    case gx::COLOR1:
        return rgb;
    case gx::ALPHA0:
    case gx::ALPHA1:
        return alpha;
    default:
        return rgb || alpha;
    }
}

void ResetCached() {
    m = Cached{};
    f = Filters{};
    gSpeculareEnableFlag = 0;
    gAmbientColor = KedoColor{0, 0, 0, 255};
    gGC_AlphaBlendEnableFlag = 1;
    g_stageManager.Reset();
}

} // namespace

// ---- Render states ------------------------------------------------------------------------------

void SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount) return;
    Apply(state, value);
    current_state[state] = value;
    if (value == default_state[state])
        RemoveNonDefault(state);
    else
        AddNonDefault(state);
}

uint32_t GetRenderState(uint32_t state) {
    return state < kRenderStateCount ? current_state[state] : 0;
}

uint32_t GetDefaultRenderState(uint32_t state) {
    return state < kRenderStateCount ? default_state[state] : kNoDefault;
}

int GetNonDefaultStateCount() {
    return numNonDefaults;
}

void SetRenderStates(const KedoRenderState* list) {
    static constexpr KedoRenderState kEmpty[] = {{}};
    if (!list) list = kEmpty;
    // States the list is about to change need no reset first.
    for (const KedoRenderState* s = list; s->kind != 0; ++s) {
        const uint32_t k = s->kind;
        if (k < kRenderStateCount && uint32_t(s->value) != current_state[k]) RemoveNonDefault(k);
    }
    // Every other state that differs from its default goes back to it.
    while (numNonDefaults > 0) {
        const uint32_t k = nonDefaultStateList[numNonDefaults - 1];
        RemoveNonDefault(k);
        SetRenderState(k, default_state[k]);
    }
    for (const KedoRenderState* s = list; s->kind != 0; ++s) {
        const uint32_t k = s->kind;
        if (k >= kRenderStateCount) continue;
        const uint32_t v = uint32_t(s->value);
        if (v != current_state[k])
            SetRenderState(k, v);
        else if (v != default_state[k])
            AddNonDefault(k);
    }
}

void SetDefaultRenderState(const KedoRenderState* list) {
    if (!list) return;
    for (const KedoRenderState* s = list; s->kind != 0; ++s) {
        const uint32_t k = s->kind;
        if (k >= kRenderStateCount) continue;
        default_state[k] = uint32_t(s->value);
        AddNonDefault(k);
    }
}

void SetupDefaultRenderState() {
    for (uint32_t k = 0; k < kRenderStateCount; ++k) {
        nonDefaultStateIndex[k] = -1;
        default_state[k] = kNoDefault;
        current_state[k] = kNoDefault;
    }
    numNonDefaults = 0;
    for (const TableDefault& d : kTableDefaults) {
        default_state[d.kind] = d.value;
        SetRenderState(d.kind, d.value);
    }
    for (uint32_t k = 0; k < kRenderStateCount; ++k) nonDefaultStateIndex[k] = -1;
    numNonDefaults = 0;
    for (uint32_t k = 0; k < kRenderStateCount; ++k) current_state[k] = default_state[k];
}

void ResetCopyClearColor() {
    Count();
    gx::SetCopyClear(ToGx(m.fogcolor), 0xFFFFFF);
}

void SetupGamecubeFog(float nearZ, float farZ) {
    if (nearZ == m.nearz && farZ == m.farz) return;
    m.nearz = nearZ;
    m.farz = farZ;
    if (!m.fogenable) return;
    Count();
    gx::SetFog(gx::FOG_LIN, m.fogstart, m.fogend, m.nearz, m.farz, ToGx(m.fogcolor));
}

void gcResetRenderStates() {
    ResetCached();
    SetupDefaultRenderState();
}

uint32_t gcRenderStateCalls() {
    return sCalls;
}

// ---- Filters ------------------------------------------------------------------------------------

void _GXSetNumTexGens(uint8_t count) {
    if (count == f.texGens) return;
    f.texGens = count;
    Count();
    gx::SetNumTexGens(count);
}

void _GXSetNumTevStages(uint8_t count) {
    if (count == f.tevStages) return;
    f.tevStages = count;
    Count();
    gx::SetNumTevStages(count);
}

void _GXSetNumChans(uint8_t count) {
    if (count == f.chans) return;
    f.chans = count;
    Count();
    gx::SetNumChans(count);
}

void _GXSetChanCtrl(uint32_t channel, bool enable, uint32_t ambientSource, uint32_t materialSource,
                    uint32_t lightMask, uint32_t diffuse, uint32_t attenuation) {
    const auto call = [&] {
        Count();
        gx::SetChanCtrl(gx::ChannelID(channel), enable, gx::ColorSrc(ambientSource),
                        gx::ColorSrc(materialSource), lightMask, gx::DiffuseFn(diffuse),
                        gx::AttnFn(attenuation));
    };
    if (channel > gx::COLOR1A1) {
        call();
        return;
    }
    const int parity = int(channel & 1);
    ChanRecord& c = f.color[parity];
    ChanRecord& a = f.alpha[parity];
    const bool isColor = channel == gx::COLOR0 || channel == gx::COLOR1;
    const bool isAlpha = channel == gx::ALPHA0 || channel == gx::ALPHA1;
    const bool sameC = c.Same(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    const bool sameA = a.Same(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    if (isColor ? sameC : isAlpha ? sameA : (sameC && sameA)) return;
    if (!isAlpha) c.Set(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    if (!isColor) a.Set(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    call();
}

void _GXSetChanMatColor(uint32_t channel, KedoColor colour) {
    const int parity = int(channel & 1);
    if (f.matValid[parity] && !ColorDiffers(channel, f.mat[parity], colour)) return;
    f.matValid[parity] = true;
    f.mat[parity] = colour;
    Count();
    gx::SetChanMatColor(gx::ChannelID(channel), ToGx(colour));
}

void _GXSetChanAmbColor(uint32_t channel, KedoColor colour) {
    const int parity = int(channel & 1);
    if (f.ambValid[parity] && !ColorDiffers(channel, f.amb[parity], colour)) return;
    f.ambValid[parity] = true;
    f.amb[parity] = colour;
    Count();
    gx::SetChanAmbColor(gx::ChannelID(channel), ToGx(colour));
}

void _GXSetTexCoordGen2(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix, bool normalise,
                        uint32_t postMatrix) {
    if (coord >= 8) return;
    TexGenRecord& r = f.gens[coord];
    if (r.valid && r.type == type && r.source == source && r.matrix == matrix && r.normalise == normalise &&
        r.post == postMatrix)
        return;
    r = TexGenRecord{true, type, source, matrix, postMatrix, normalise};
    Count();
    gx::SetTexCoordGen2(gx::TexCoordID(coord), gx::TexGenType(type), gx::TexGenSrc(source), matrix, normalise,
                        postMatrix);
}

void _GXSetTexCoordGen(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix) {
    if (coord >= 8) return;
    TexGenRecord& r = f.gens[coord];
    if (r.valid && r.type == type && r.source == source && r.matrix == matrix) return;
    r = TexGenRecord{true, type, source, matrix, gx::PTIDENTITY, false};
    Count();
    gx::SetTexCoordGen2(gx::TexCoordID(coord), gx::TexGenType(type), gx::TexGenSrc(source), matrix, false,
                        gx::PTIDENTITY);
}

// ---- Texture stages -----------------------------------------------------------------------------

namespace {

struct StageSettings {
    uint32_t colorOp = 4, colorArg1 = 2, colorArg2 = 0;
    uint32_t alphaOp = 2, alphaArg1 = 0, alphaArg2 = 2;
    uint32_t texCoordIndex = 0;
    uint32_t addressU = 0, addressV = 0;
    bool hasU = false, hasV = false;
    uint32_t mag = 2, min = 2, mip = 2;
    bool hasFilter = false;
    bool transform = false;
};

StageSettings ReadStages(const KedoSurfaceStage* list) {
    StageSettings s;
    for (const KedoSurfaceStage* e = list; e->kind != 0; ++e) {
        const uint32_t v = uint32_t(e->value);
        switch (uint32_t(e->kind)) {
        case 1:
            s.colorOp = v;
            break;
        case 2:
            s.colorArg1 = v;
            break;
        case 3:
            s.colorArg2 = v;
            break;
        case 4:
            s.alphaOp = v;
            break;
        case 5:
            s.alphaArg1 = v;
            break;
        case 6:
            s.alphaArg2 = v;
            break;
        case 11:
            s.texCoordIndex = v;
            break;
        case 13:
            s.addressU = v, s.hasU = true;
            break;
        case 14:
            s.addressV = v, s.hasV = true;
            break;
        case 16:
            s.mag = v, s.hasFilter = true;
            break;
        case 17:
            s.min = v, s.hasFilter = true;
            break;
        case 18:
            s.mip = v, s.hasFilter = true;
            break;
        case 24:
            s.transform = v != 0;
            break;
        default:
            break;
        }
    }
    return s;
}

// Arguments: 0 lit, 1 current, 2 texture, 3 constant (0x10 and 0x20 alone too), 4 specular.
uint32_t ArgKind(uint32_t v) {
    if (v == 0x10 || v == 0x20) return 3;
    return v;
}

gx::TevColorArg ColorArg(uint32_t v, bool first, bool textured, bool& specular) {
    switch (ArgKind(v)) {
    case 0:
        return gx::CC_RASC;
    case 1:
        return first ? gx::CC_RASC : gx::CC_CPREV;
    case 2:
        return textured ? gx::CC_TEXC : gx::CC_ONE;
    case 3:
        return gx::CC_KONST;
    case 4:
        specular = true;
        return gx::CC_RASC;
    default:
        return gx::CC_ZERO;
    }
}

gx::TevAlphaArg AlphaArg(uint32_t v, bool first, bool textured, bool& specular) {
    switch (ArgKind(v)) {
    case 0:
        return gx::CA_RASA;
    case 1:
        return first ? gx::CA_RASA : gx::CA_APREV;
    case 2:
        return textured ? gx::CA_TEXA : gx::CA_KONST;
    case 3:
        return gx::CA_KONST;
    case 4:
        specular = true;
        return gx::CA_RASA;
    default:
        return gx::CA_ZERO;
    }
}

gx::TexWrapMode WrapOf(uint32_t v) {
    switch (v) {
    case 2:
        return gx::MIRROR;
    case 3:
    case 4:
        return gx::CLAMP;
    default:
        return gx::REPEAT;
    }
}

} // namespace

void SetTextureStages(int stage, KedoSurface* surface, const KedoSurfaceStage* stages) {
    if (stage < 0 || stage >= gcStageManager::kMaxStages) return;
    gcStageManager& sm = g_stageManager;
    const uint32_t T = sm.coords[stage].hwStage;
    if (T >= uint32_t(gcStageManager::kMaxStages)) return;
    const gx::TevStageID tev = gx::TevStageID(T);
    if (!stages) {
        Count();
        gx::SetTevOrder(tev, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR0A0);
        gx::SetTevOp(tev, gx::PASSCLR);
        return;
    }
    const StageSettings s = ReadStages(stages);
    const bool first = T == 0;
    const bool textured = surface != nullptr;
    bool specular = false;

    // Colour: a (1 - c) + b c + d.
    const gx::TevColorArg c1 = ColorArg(s.colorArg1, first, textured, specular);
    const gx::TevColorArg c2 = ColorArg(s.colorArg2, first, textured, specular);
    bool colorKnown = true;
    gx::TevScale colorScale = gx::CS_SCALE_1;
    gx::TevColorArg in[4] = {gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO};
    switch (s.colorOp) {
    case 2:
        in[3] = c1;
        break;
    case 3:
        in[3] = c2;
        break;
    case 5:
        colorScale = gx::CS_SCALE_2;
        [[fallthrough]];
    case 4:
        in[1] = c1, in[2] = c2;
        break;
    case 7:
        in[0] = c1, in[3] = c2;
        break;
    case 12:
        in[0] = c2, in[1] = c1, in[2] = gx::CC_RASA;
        break;
    case 13:
        in[0] = c2, in[1] = c1, in[2] = gx::CC_TEXA;
        break;
    case 16:
        in[0] = c2, in[1] = c1, in[2] = first ? gx::CC_RASA : gx::CC_APREV;
        break;
    default:
        colorKnown = false;
        break;
    }
    Count();
    if (colorKnown) {
        gx::SetTevColorIn(tev, in[0], in[1], in[2], in[3]);
        gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, colorScale, true, gx::TEVPREV);
    } else {
        host::os::Report("Unknown Color op\n");
    }

    // Texture coordinate and order.
    const uint32_t coord = sm.TakeCoord();
    sm.coords[stage].spare = coord;
    const gx::TexCoordID coordId =
        coord < gcStageManager::kNoCoord ? gx::TexCoordID(coord) : gx::TEXCOORD_NULL;
    const auto mapOf = [&](uint32_t hw) {
        const uint32_t map = sm.stageMap[hw];
        return textured && map < gcStageManager::kNoMap ? map : uint32_t(gx::TEXMAP_NULL);
    };
    const gx::ChannelID channel = specular ? gx::COLOR1A1 : gx::COLOR0A0;
    gx::SetTevOrder(tev, coordId, mapOf(T), channel);

    // A separate alpha image is read on the next stage, which passes the colour on.
    gx::TevStageID alphaStage = tev;
    const bool separateAlpha = textured && gGC_AlphaBlendEnableFlag && gcSurfaceTexObj &&
                               gcSurfaceTexObj(surface, true) != nullptr &&
                               T + 1 < uint32_t(gcStageManager::kMaxStages);
    if (separateAlpha) {
        gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, first ? gx::CA_KONST : gx::CA_APREV);
        gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_1);
        alphaStage = gx::TevStageID(T + 1);
        gx::SetTevColorIn(alphaStage, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_CPREV);
        gx::SetTevColorOp(alphaStage, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevOrder(alphaStage, coordId, mapOf(T + 1), channel);
    }

    // Alpha.
    const bool alphaFirst = alphaStage == 0;
    bool unused = false;
    const gx::TevAlphaArg a1 = AlphaArg(s.alphaArg1, alphaFirst, textured, unused);
    const gx::TevAlphaArg a2 = AlphaArg(s.alphaArg2, alphaFirst, textured, unused);
    gx::TevAlphaArg ain[4] = {gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO};
    gx::TevScale alphaScale = gx::CS_SCALE_1;
    bool alphaKnown = true;
    switch (s.alphaOp) {
    case 2:
        ain[3] = a1;
        break;
    case 3:
        ain[3] = a2;
        break;
    case 5:
        alphaScale = gx::CS_SCALE_2;
        [[fallthrough]];
    case 4:
        ain[1] = a1, ain[2] = a2;
        break;
    case 7:
        ain[0] = a1, ain[3] = a2;
        break;
    default:
        alphaKnown = false;
        break;
    }
    gx::SetTevKAlphaSel(alphaStage, gx::TEV_KASEL_1);
    if (alphaKnown) {
        gx::SetTevAlphaIn(alphaStage, ain[0], ain[1], ain[2], ain[3]);
        gx::SetTevAlphaOp(alphaStage, gx::TEV_ADD, gx::TB_ZERO, alphaScale, true, gx::TEVPREV);
    } else {
        host::os::Report("Unknown alpha op\n");
    }

    // Sampling of the surface.
    if (textured && (s.hasU || s.hasV) && gcSurfaceSetWrap) {
        gcSurfaceSetWrap(surface, s.hasU ? int(WrapOf(s.addressU)) : -1,
                         s.hasV ? int(WrapOf(s.addressV)) : -1);
    }
    if (textured && s.hasFilter && gcSurfaceSetFilter) {
        static constexpr gx::TexFilter kNear[3] = {gx::NEAR, gx::NEAR_MIP_NEAR, gx::NEAR_MIP_LIN};
        static constexpr gx::TexFilter kLinear[3] = {gx::LINEAR, gx::LIN_MIP_NEAR, gx::LIN_MIP_LIN};
        const uint32_t mip = s.mip < 3 ? s.mip : 2;
        const gx::TexFilter minFilter = s.min <= 1 ? kNear[mip] : kLinear[mip];
        const gx::TexFilter magFilter = s.mag <= 1 ? gx::NEAR : gx::LINEAR;
        gcSurfaceSetFilter(surface, minFilter, magFilter);
    }

    // Coordinate generation.
    if (coordId == gx::TEXCOORD_NULL) return;
    if (!s.transform) {
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX0 + coord, gx::IDENTITY);
        return;
    }
    const uint32_t slot = sm.TakeTexMatrix();
    sm.coords[stage].texMatrix = slot;
    const uint32_t matrix = slot == gcStageManager::kIdentitySlot ? uint32_t(gx::IDENTITY) : 30u + 3u * slot;
    if (matrix != gx::IDENTITY) {
        host::mtx::Mtx identity;
        host::mtx::Identity(identity);
        Count();
        gx::LoadTexMtxImm(identity, matrix, gx::MTX2x4);
    }
    const uint32_t source = s.texCoordIndex & 0xFFFF0000u;
    const uint32_t other = s.texCoordIndex & 0xFFFFu;
    switch (source) {
    case 0x20000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_POS, matrix);
        break;
    case 0x10000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_NRM, matrix);
        break;
    case 0x30000:
        _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TANGENT, matrix);
        break;
    case 0:
        if (other < uint32_t(gcStageManager::kMaxStages) && sm.coords[other].spare < gcStageManager::kNoCoord)
            _GXSetTexCoordGen(coord, gx::TG_MTX2x4, gx::TG_TEX0 + sm.coords[other].spare, matrix);
        break;
    default:
        break;
    }
}

void SetColorPass(KedoColorValue colour, bool add) {
    gcStageManager& sm = g_stageManager;
    if (sm.hwStages >= gcStageManager::kMaxStages) return;
    const int next = sm.engineStages;
    sm.engineStages += 2;
    const int T = sm.TakeTevStage();
    if (next + 1 < gcStageManager::kMaxStages) sm.coords[next + 1].hwStage = uint32_t(T);
    const auto byte = [](float v) { return uint8_t(v <= 0.0f ? 0.0f : v >= 1.0f ? 255.0f : v * 255.0f); };
    const gx::TevStageID tev = gx::TevStageID(T);
    Count();
    gx::SetTevKColor(gx::KCOLOR0, gx::Color{byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)});
    gx::SetTevKColorSel(tev, gx::TEV_KCSEL_K0);
    gx::SetTevKAlphaSel(tev, gx::TEV_KASEL_K0_A);
    gx::SetTevOrder(tev, gx::TEXCOORD_NULL, gx::TEXMAP_NULL, gx::COLOR_NULL);
    if (add)
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_ONE, gx::CC_CPREV, gx::CC_KONST);
    else
        gx::SetTevColorIn(tev, gx::CC_ZERO, gx::CC_KONST, gx::CC_CPREV, gx::CC_ZERO);
    gx::SetTevAlphaIn(tev, gx::CA_ZERO, gx::CA_KONST, gx::CA_APREV, gx::CA_ZERO);
    gx::SetTevColorOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
    gx::SetTevAlphaOp(tev, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
}

void SetSpecularPass(KedoCamera* camera) {
    static KedoSurfaceStage kSpecular[] = {{1u, 7}, {2u, 1}, {3u, 4}, {4u, 2}, {5u, 1}, {}};
    if (!camera) return;
    camera->SetTextureStages(g_stageManager.engineStages, nullptr, kSpecular, false);
}

void SetTextureLights(KedoCamera* camera) {
    static KedoSurfaceStage kLightStages[] = {{24u, 1}, {11u, 0x20000}, {13u, 3}, {14u, 3}, {}};
    if (!camera) return;
    gcStageManager& sm = g_stageManager;
    int done = 0;
    for (auto* node = KedoTxLight::GetActiveList().GetFirst(); node && done < 2; node = node->GetNext()) {
        KedoTxLight* light = node->GetValue();
        KedoTxLightShape* shape = light ? light->GetShape() : nullptr;
        if (!shape) continue;
        if (gcStageManager::kMaxStages - sm.hwStages < 3 || gcStageManager::kMaxTexMatrices - sm.spare < 2 ||
            gcStageManager::kMaxCoords - sm.texGens < 3 || int(gcStageManager::kNoMap - sm.nextMap) < 2)
            break;
        const KedoMatrix m = gcGetLocalToWorldMatrix() * light->GetWorldMatrix().Inverse();
        const KedoVector3 scale = light->GetScale();
        // Texture matrices go to the camera as engine matrices whose columns 0 and 1 are the rows of
        // the 2 x 4 matrix; the rows built here are columns of m with 0.5 added to the translation.
        KedoMatrix projection, falloff;
        for (int r = 0; r < 4; ++r) {
            const float half = r == 3 ? 0.5f : 0.0f;
            projection(r, 0) = half + scale.x * m(r, 0);
            projection(r, 1) = half + scale.y * m(r, 1);
            projection(r, 2) = 0.0f;
            projection(r, 3) = 0.0f;
            falloff(r, 0) = half + scale.z * m(r, 2);
            falloff(r, 1) = 0.0f;
            falloff(r, 2) = 0.0f;
            falloff(r, 3) = 0.0f;
        }
        const KedoColor c = light->GetColor();
        const gx::TevKColorID reg = done == 0 ? gx::KCOLOR2 : gx::KCOLOR3;
        const gx::TevKColorSel sel = done == 0 ? gx::TEV_KCSEL_K2 : gx::TEV_KCSEL_K3;
        Count();
        gx::SetTevKColor(reg, ToGx(c));

        const int n = sm.engineStages;
        if (n + 2 >= gcStageManager::kMaxStages) break;
        // The light map: its alpha into register 0.
        camera->SetTextureStages(n, shape->GetLightMap(), kLightStages, false);
        camera->SetTextureMatrix(n, projection);
        const gx::TevStageID s0 = gx::TevStageID(sm.coords[n].hwStage);
        gx::SetTevColorIn(s0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXA);
        gx::SetTevColorOp(s0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
        gx::SetTevAlphaIn(s0, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s0, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        // The fall-off: its alpha added to register 0.
        camera->SetTextureStages(n + 1, shape->GetAttenuationMap(), kLightStages, false);
        camera->SetTextureMatrix(n + 1, falloff);
        const gx::TevStageID s1 = gx::TevStageID(sm.coords[n + 1].hwStage);
        gx::SetTevColorIn(s1, gx::CC_C0, gx::CC_ZERO, gx::CC_ZERO, gx::CC_TEXA);
        gx::SetTevColorOp(s1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVREG0);
        gx::SetTevAlphaIn(s1, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s1, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        // previous + light colour x (1 - register 0).
        camera->SetTextureStages(n + 2, nullptr, nullptr, false);
        const gx::TevStageID s2 = gx::TevStageID(sm.coords[n + 2].hwStage);
        gx::SetTevKColorSel(s2, sel);
        gx::SetTevColorIn(s2, gx::CC_KONST, gx::CC_ZERO, gx::CC_C0, gx::CC_CPREV);
        gx::SetTevColorOp(s2, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        gx::SetTevAlphaIn(s2, gx::CA_ZERO, gx::CA_ZERO, gx::CA_ZERO, gx::CA_APREV);
        gx::SetTevAlphaOp(s2, gx::TEV_ADD, gx::TB_ZERO, gx::CS_SCALE_1, true, gx::TEVPREV);
        ++done;
    }
}

namespace {
struct Init {
    Init() {
        for (int& i : nonDefaultStateIndex) i = -1;
        for (uint32_t k = 0; k < kRenderStateCount; ++k) default_state[k] = current_state[k] = kNoDefault;
        for (const TableDefault& d : kTableDefaults) default_state[d.kind] = current_state[d.kind] = d.value;
    }
} gInit;
} // namespace
