// Render state of the console driver: the numbered states, fog and the filters.
#include "engine/render/gc/gcRenderState.h"

#include "host/gx/GX.h"

#include <cstring>

namespace gx = host::gx;

namespace {

// ---- Render-state tables ----------------------------------------------------------------------

uint32_t default_state[kRenderStateCount];
// The last value passed for each kind. It holds the engine's number, not the GX one, and is stored
// even for kinds or values that Apply sends nowhere.
uint32_t current_state[kRenderStateCount];
// The first numNonDefaults entries are the kinds SetRenderStates must put back, in no fixed order.
// Each kind appears at most once, so the array cannot overflow.
uint32_t nonDefaultStateList[kRenderStateCount];
int numNonDefaults = 0;
// Position of each kind in nonDefaultStateList, or -1 when it is not listed. The two arrays must
// change together; RemoveNonDefault and AddNonDefault keep them in step.
int nonDefaultStateIndex[kRenderStateCount];
// Kinds whose hardware setting is unknown (changed outside the state module): the next state list
// sends them whatever their recorded value.
uint64_t staleStates = 0;
// staleStates holds one bit per kind, so a kind number must stay below 64.
static_assert(kRenderStateCount <= 64);

bool Stale(uint32_t kind) {
    return (staleStates >> kind) & 1u;
}

struct TableDefault {
    uint32_t kind;
    uint32_t value;
};
// Order matters here: SetupDefaultRenderState applies the rows from first to last, and setting a
// blend factor switches blending on. The alpha-blend row must follow both factor rows for blending
// to end up off.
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
// GX takes depth, blend, alpha compare and fog settings in groups, while the numbered states
// change one setting at a time. Each Apply call fills the rest of its group from here, so a
// setting can also wait here until its group is sent.
Cached m;
// Not cleared by ResetCached, so a caller compares two readings rather than expecting an absolute
// count.
uint32_t sCalls = 0;

void Count() {
    ++sCalls;
}

// Red sits in the top byte and alpha in the lowest: 0x11223344 gives r 0x11, g 0x22, b 0x33, a
// 0x44.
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
    // The engine counts from 1 and GX from 0, so 4 becomes 3, which is LEQUAL. For anything above
    // 8 the output is left untouched and the caller keeps its old function.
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
    // The table has 11 entries, 0 to 10. Larger values, kNoDefault among them, are refused and the
    // caller's factor stays as it was.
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
    // With the test off the compare still discards pixels whose alpha is 0, because GREATER 0
    // fails for them. The second compare is ALWAYS, so under AND the first one decides alone.
    if (m.alphaTestEnabled)
        gx::SetAlphaCompare(m.alphaFunc, m.alphaRef, gx::AOP_AND, gx::ALWAYS, 0);
    else
        gx::SetAlphaCompare(gx::GREATER, 0, gx::AOP_AND, gx::ALWAYS, 0);
}

void ApplyBlend(bool on) {
    Count();
    // Switching off sends fixed factors but leaves m.srcblend and m.dstblend alone, so switching
    // on again brings back the factors last set.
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

// Fog distances travel through the integer state values as raw float bits. Copying the bytes keeps
// the bits; a numeric cast would turn 0x41200000 into about 1.09 billion instead of 10.0.
float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Turns one engine value into cached settings and GX calls. Recording the value is left to
// SetRenderState. A value with no translation returns early and leaves the hardware as it is.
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
        // Any nonzero value means on, so going from 1 to 7 costs no call.
        if (on == m.alphaTestEnabled) return;
        m.alphaTestEnabled = on;
        Count();
        // Depth may be compared before texturing only while no pixel can be dropped by its alpha
        // afterwards. Otherwise a discarded pixel would already have written its depth.
        gx::SetZCompLoc(!on);
        ApplyAlphaCompare();
        return;
    }
    case kRenderStateSrcBlend:
    case kRenderStateDstBlend: {
        gx::BlendFactor f;
        if (!BlendOf(v, f)) return;
        (kind == kRenderStateSrcBlend ? m.srcblend : m.dstblend) = f;
        // Setting a factor turns blending on in hardware, but neither gGC_AlphaBlendEnableFlag nor
        // the recorded value of kRenderStateAlphaBlend changes.
        ApplyBlend(true);
        return;
    }
    case kRenderStateZFunc: {
        gx::CompareFunc f;
        if (!CompareOf(v, f)) return;
        m.zcompare = f;
        // With the depth test off the function is just cached; the next ApplyZMode, for example
        // from kRenderStateZEnable, sends it.
        if (m.zenabled) ApplyZMode();
        return;
    }
    case kRenderStateAlphaRef:
        // Keeps the low byte: 0x180 becomes 0x80.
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
        // The fog colour doubles as the copy clear colour, so this goes out even while fog is off.
        // With fog on, one colour change costs two calls.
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
    // Kinds without a case, such as kRenderStateLighting, make no GX call; their value can still
    // be read back with GetRenderState.
    default:
        return;
    }
}

// Removes in constant time by moving the last entry into the gap. With the list 16, 3, 1, removing
// 16 puts 1 in slot 0 and leaves 1, 3. The kind's own index is cleared last, so removing the final
// entry, which is moved onto itself, still ends at -1.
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
    // An unset record matches nothing, so the first call after a reset goes through whatever its
    // arguments are.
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
    // Counts start at 0, so a first request for 0 is taken as a repeat; gcForgetHardwareState
    // stores 0xFF to rule that out.
    uint8_t texGens = 0, tevStages = 0, chans = 0;
    ChanRecord color[2], alpha[2];
    bool matValid[2] = {false, false}, ambValid[2] = {false, false};
    KedoColor mat[2]{}, amb[2]{};
    TexGenRecord gens[8];
};
Filters f;

// Colour channels compare red, green and blue, alpha channels compare alpha alone, and the
// combined channels compare all four.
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
    staleStates = 0;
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
    // Recorded after Apply, which does not compare with the old value. A direct call with the
    // recorded value is therefore carried out again, while SetRenderStates does its own comparison
    // first.
    current_state[state] = value;
    staleStates &= ~(uint64_t(1) << state);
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
    // A single default entry, whose kind 0 ends the list at once, lets a null list run through the
    // same loops.
    static constexpr KedoRenderState kEmpty[] = {{}};
    if (!list) list = kEmpty;
    // States the list is about to change need no reset first.
    for (const KedoRenderState* s = list; s->kind != 0; ++s) {
        const uint32_t k = s->kind;
        // A listed kind whose value is unchanged stays in the record, so the loop below resets it
        // and the last loop sets it again. A repeated non-default therefore costs two
        // applications, not none.
        if (k < kRenderStateCount && (uint32_t(s->value) != current_state[k] || Stale(k)))
            RemoveNonDefault(k);
    }
    // Every other state that differs from its default goes back to it.
    while (numNonDefaults > 0) {
        // Taken from the end, where removal moves no other entry. SetRenderState finds the kind at
        // its default and does not list it again, so the loop ends.
        const uint32_t k = nonDefaultStateList[numNonDefaults - 1];
        RemoveNonDefault(k);
        SetRenderState(k, default_state[k]);
    }
    // Runs after the resets, so the list's values have the last word. If a kind appears twice, its
    // later entry wins.
    for (const KedoRenderState* s = list; s->kind != 0; ++s) {
        const uint32_t k = s->kind;
        if (k >= kRenderStateCount) continue;
        const uint32_t v = uint32_t(s->value);
        // The branch that only lists the kind again serves duplicates. With 16 at 1 and a list of
        // 16:1 then 16:5, the first loop unlists 16 because of the 5, and the 1 found here puts it
        // back before 5 is set.
        if (v != current_state[k] || Stale(k))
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
        // Listed even if its current value equals the new default: the next SetRenderStates then
        // sends the default, unless the list gives the kind another value. Until then
        // GetNonDefaultStateCount includes it.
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
    // The default is stored before it is applied, so SetRenderState sees a match and lists
    // nothing. Kinds outside the table keep kNoDefault as a record and are not applied.
    for (const TableDefault& d : kTableDefaults) {
        default_state[d.kind] = d.value;
        SetRenderState(d.kind, d.value);
    }
    for (uint32_t k = 0; k < kRenderStateCount; ++k) nonDefaultStateIndex[k] = -1;
    numNonDefaults = 0;
    for (uint32_t k = 0; k < kRenderStateCount; ++k) current_state[k] = default_state[k];
}

void ResetCopyClearColor() {
    // Sent without a filter, so a clear colour that other code set directly is replaced.
    Count();
    gx::SetCopyClear(ToGx(m.fogcolor), 0xFFFFFF);
}

void SetupGamecubeFog(float nearZ, float farZ) {
    if (nearZ == m.nearz && farZ == m.farz) return;
    m.nearz = nearZ;
    m.farz = farZ;
    // With fog off the new range is just stored, and the next ApplyFog passes it on.
    if (!m.fogenable) return;
    Count();
    gx::SetFog(gx::FOG_LIN, m.fogstart, m.fogend, m.nearz, m.farz, ToGx(m.fogcolor));
}

void gcResetRenderStates() {
    // Must come first: the setup applies only the kinds in the table, so an old alpha test or fog
    // mode would otherwise survive in the cache.
    ResetCached();
    SetupDefaultRenderState();
}

void gcForgetHardwareState() {
    f = Filters{};
    // No count the filters can be asked for.
    f.texGens = f.tevStages = f.chans = 0xFF;
    // Each depth kind sends the whole depth mode and the blend switch sends the factors as well;
    // the factors themselves are left alone, since setting one switches blending on.
    static constexpr uint32_t kOverlayKinds[] = {
        kRenderStateCull,  kRenderStateZEnable,    kRenderStateZWrite,
        kRenderStateZFunc, kRenderStateAlphaBlend, kRenderStateFog,
    };
    // The two marks cover both cases. The stale bit makes a listed kind go out even if its value
    // matches the record, and the non-default entry makes an unlisted kind go back to its default.
    for (uint32_t k : kOverlayKinds) {
        staleStates |= uint64_t(1) << k;
        // Listed as differing from the default, so that a state list without it sends the default.
        AddNonDefault(k);
    }
}

uint32_t gcRenderStateCalls() {
    return sCalls;
}

void gcCountRenderStateCall() {
    Count();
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
    // Channels beyond the combined ones have no record, so they are passed on each time.
    if (channel > gx::COLOR1A1) {
        call();
        return;
    }
    // The low bit selects channel pair 0 or 1. Colour and alpha have separate records, because a
    // combined call sets both while a single one sets its own half.
    const int parity = int(channel & 1);
    ChanRecord& c = f.color[parity];
    ChanRecord& a = f.alpha[parity];
    const bool isColor = channel == gx::COLOR0 || channel == gx::COLOR1;
    const bool isAlpha = channel == gx::ALPHA0 || channel == gx::ALPHA1;
    const bool sameC = c.Same(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    const bool sameA = a.Same(enable, ambientSource, materialSource, lightMask, diffuse, attenuation);
    // A combined call is dropped only if both halves match; one differing half sends the whole
    // call.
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
    // There are eight records, so a higher coordinate is ignored without a call.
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
    // Stored in the same form as _GXSetTexCoordGen2 uses, with the identity post matrix and no
    // normalising, so the same setting requested through that function is seen as a repeat.
    r = TexGenRecord{true, type, source, matrix, gx::PTIDENTITY, false};
    Count();
    gx::SetTexCoordGen2(gx::TexCoordID(coord), gx::TexGenType(type), gx::TexGenSrc(source), matrix, false,
                        gx::PTIDENTITY);
}

namespace {
// Fills the tables during static initialisation, without GX calls, so the records are valid before
// SetupDefaultRenderState runs. The indices need it most: zeroed memory would claim that each kind
// sits in slot 0, and the first removal would take numNonDefaults to -1.
struct Init {
    Init() {
        for (int& i : nonDefaultStateIndex) i = -1;
        for (uint32_t k = 0; k < kRenderStateCount; ++k) default_state[k] = current_state[k] = kNoDefault;
        for (const TableDefault& d : kTableDefaults) default_state[d.kind] = current_state[d.kind] = d.value;
    }
} gInit;
} // namespace
