// Transform state: matrix memory, projection, viewport, culling, texture-coordinate generation,
// colour channels and lights.
#include "host/gx/GXInternal.h"
#include <cmath>
#include <cstring>

namespace host::gx {

using detail::Assign;
using detail::Bad;
using detail::MutableState;
using detail::Touch;
using detail::TouchKey;

namespace {

// An id is a row number in posTexMtx and a matrix takes three rows, so valid ids are multiples of
// 3: id 3 is the second matrix, id 4 would start inside it.
bool IsPosMtx(uint32_t id) {
    return id <= PNMTX9 && id % 3 == 0;
}
bool IsTexMtx(uint32_t id) {
    return id >= TEXMTX0 && id <= TEXMTX9 && (id - TEXMTX0) % 3 == 0;
}
bool IsPostMtx(uint32_t id) {
    return id >= PTTEXMTX0 && id <= PTTEXMTX0 + 19 * 3 && (id - PTTEXMTX0) % 3 == 0;
}

// Kind codes of recorded matrix loads.
constexpr uint8_t kPosMtx = 0;
constexpr uint8_t kNrmMtx = 1;
constexpr uint8_t kTexMtx2 = 2;
constexpr uint8_t kTexMtx3 = 3;

} // namespace

namespace detail {

// The id isn't checked here and is used directly as a row index: id 3 fills rows 3 to 5. Touch is
// enough, because matrices aren't part of the shader key.
void ApplyPosMtx(const float* rows, uint32_t id) {
    std::memcpy(MutableState().posTexMtx[id], rows, 12 * sizeof(float));
    Touch();
}

void ApplyNrmMtx(const float* rows3x3, uint32_t id) {
    std::memcpy(MutableState().nrmMtx[id], rows3x3, 9 * sizeof(float));
    Touch();
}

void ApplyTexMtx(const float* rows, uint32_t rowCount, uint32_t id) {
    State& s = MutableState();
    // Post-transform ids have a table of their own and are rebased to 0; texture matrices lie in
    // the same table as the position matrices.
    float(*dst)[4] = id >= PTTEXMTX0 ? &s.postMtx[id - PTTEXMTX0] : &s.posTexMtx[id];
    // With two rows eight floats are written, and the third row keeps what it held before.
    std::memcpy(dst, rows, rowCount * 4 * sizeof(float));
    Touch();
}

} // namespace detail

void LoadPosMtxImm(const Mtx m, uint32_t id) {
    if (!m) return (void)Bad("LoadPosMtxImm", "null matrix");
    if (!IsPosMtx(id)) return (void)Bad("LoadPosMtxImm", "matrix id out of range");
    // The checks come first, so a refused matrix isn't recorded either.
    if (detail::Recording()) return detail::RecordMatrix(kPosMtx, &m[0][0], 3, id);
    detail::ApplyPosMtx(&m[0][0], id);
}

void LoadNrmMtxImm(const Mtx m, uint32_t id) {
    if (!m) return (void)Bad("LoadNrmMtxImm", "null matrix");
    if (!IsPosMtx(id)) return (void)Bad("LoadNrmMtxImm", "matrix id out of range");
    // Drops the fourth column of the 3x4 matrix and packs the rest row by row. The buffer ends
    // with this call, so a pointer to it must not be kept.
    float n[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) n[r * 3 + c] = m[r][c];
    if (detail::Recording()) return detail::RecordMatrix(kNrmMtx, n, 0, id);
    detail::ApplyNrmMtx(n, id);
}

void LoadNrmMtxImm3x3(const float m[3][3], uint32_t id) {
    if (!m) return (void)Bad("LoadNrmMtxImm3x3", "null matrix");
    if (!IsPosMtx(id)) return (void)Bad("LoadNrmMtxImm3x3", "matrix id out of range");
    if (detail::Recording()) return detail::RecordMatrix(kNrmMtx, &m[0][0], 0, id);
    detail::ApplyNrmMtx(&m[0][0], id);
}

void LoadTexMtxImm(const Mtx m, uint32_t id, TexMtxType type) {
    if (!m) return (void)Bad("LoadTexMtxImm", "null matrix");
    if (!IsTexMtx(id) && !IsPostMtx(id)) return (void)Bad("LoadTexMtxImm", "matrix id out of range");
    if (type != MTX2x4 && type != MTX3x4) return (void)Bad("LoadTexMtxImm", "unknown matrix type");
    const uint32_t rows = type == MTX2x4 ? 2 : 3;
    if (detail::Recording()) return detail::RecordMatrix(rows == 2 ? kTexMtx2 : kTexMtx3, &m[0][0], rows, id);
    detail::ApplyTexMtx(&m[0][0], rows, id);
}

// InitVertex copies this id into the vertices as their default matrix; a VA_PNMTXIDX attribute
// then overrides it.
void SetCurrentMtx(uint32_t id) {
    if (!IsPosMtx(id)) return (void)Bad("SetCurrentMtx", "matrix id out of range");
    MutableState().currentPosMtx = id;
    Touch();
}

void SetProjection(const Mtx44 m, ProjectionType type) {
    if (!m) return (void)Bad("SetProjection", "null matrix");
    if (type != PERSPECTIVE && type != ORTHOGRAPHIC) return (void)Bad("SetProjection", "unknown type");
    State& s = MutableState();
    // The size is that of the state's array. m is a pointer here, so sizeof(m) would copy too
    // little.
    std::memcpy(s.projection, m, sizeof(s.projection));
    s.projectionType = type;
    Touch();
}

void SetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    // Gathered first so that all six values are checked before one is stored: a NaN width leaves
    // the whole old viewport in place.
    const float v[6] = {left, top, width, height, nearZ, farZ};
    for (float f : v)
        if (!std::isfinite(f)) return (void)Bad("SetViewport", "not a finite value");
    std::memcpy(MutableState().viewport, v, sizeof(v));
    Touch();
}

void SetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    // The scissor registers hold 11-bit coordinates (origin offset 342).
    if (left + width > 2048 || top + height > 2048) return (void)Bad("SetScissor", "rectangle out of range");
    uint32_t* sc = MutableState().scissor;
    sc[0] = left;
    sc[1] = top;
    sc[2] = width;
    sc[3] = height;
    Touch();
}

void SetCullMode(CullMode mode) {
    if (mode > CULL_ALL) return (void)Bad("SetCullMode", "unknown mode");
    MutableState().cullMode = mode;
    Touch();
}

// ---- Texture-coordinate generation -------------------------------------------------------------

void SetNumTexGens(uint8_t count) {
    if (count > MAX_TEXCOORD) return (void)Bad("SetNumTexGens", "count above 8");
    if (Assign(MutableState().numTexGens, count)) TouchKey();
}

// Arguments are checked before the first store, so a refused call leaves the old setting whole.
// Changes then cost a new shader key, just a new state serial, or nothing.
void SetTexCoordGen2(TexCoordID dst, TexGenType func, TexGenSrc src, uint32_t mtx, bool normalize,
                     uint32_t postMtx) {
    if (dst >= MAX_TEXCOORD) return (void)Bad("SetTexCoordGen2", "coordinate out of range");
    if (func > TG_SRTG) return (void)Bad("SetTexCoordGen2", "unknown generation type");
    if (src > TG_COLOR1) return (void)Bad("SetTexCoordGen2", "unknown source");
    if (func == TG_MTX2x4 || func == TG_MTX3x4) {
        if (!IsTexMtx(mtx) && !IsPosMtx(mtx) && mtx != IDENTITY)
            return (void)Bad("SetTexCoordGen2", "matrix id out of range");
    }
    if (!IsPostMtx(postMtx) && postMtx != PTIDENTITY)
        return (void)Bad("SetTexCoordGen2", "post-transform matrix id out of range");
    TexGenSetting& g = MutableState().texGens[dst];
    bool key = Assign(g.type, func);
    // Assign stores the value and tells whether it changed. The |= lets each one run, while ||
    // would skip the remaining stores after the first change.
    key |= Assign(g.source, src);
    key |= Assign(g.normalize, normalize);
    key |= Assign(g.postMtx, postMtx);
    // The first matrix comes with each vertex, not from the key.
    const bool matrix = Assign(g.mtx, mtx);
    // TouchKey has to cover Touch as well, since EnsureKey looks at keySerial only after the
    // serial has moved.
    if (key)
        TouchKey();
    else if (matrix)
        Touch();
}

// ---- Colour channels ----------------------------------------------------------------------------

void SetNumChans(uint8_t count) {
    if (count > 2) return (void)Bad("SetNumChans", "count above 2");
    if (Assign(MutableState().numChans, count)) TouchKey();
}

void SetChanCtrl(ChannelID chan, bool enable, ColorSrc ambSrc, ColorSrc matSrc, uint32_t lightMask,
                 DiffuseFn diffFn, AttnFn attnFn) {
    if (chan > COLOR1A1) return (void)Bad("SetChanCtrl", "channel out of range");
    if (ambSrc > SRC_VTX || matSrc > SRC_VTX || diffFn > DF_CLAMP || attnFn > AF_NONE || lightMask > 0xFF)
        return (void)Bad("SetChanCtrl", "unknown setting");
    State& s = MutableState();
    bool changed = false;
    auto set = [&](ChannelSetting& c) {
        changed |= Assign(c.enable, enable);
        changed |= Assign(c.ambSource, ambSrc);
        changed |= Assign(c.matSource, matSrc);
        changed |= Assign(c.lightMask, lightMask);
        changed |= Assign(c.diffuseFn, diffFn);
        changed |= Assign(c.attnFn, attnFn);
    };
    // The two combined ids expand into a colour and an alpha entry; the four single ids index the
    // channels array directly.
    switch (chan) {
    case COLOR0A0:
        set(s.channels[COLOR0]);
        set(s.channels[ALPHA0]);
        break;
    case COLOR1A1:
        set(s.channels[COLOR1]);
        set(s.channels[ALPHA1]);
        break;
    default:
        set(s.channels[chan]);
        break;
    }
    if (changed) TouchKey();
}

namespace {

// One Color serves a colour channel (r, g, b) and an alpha channel (a), so a single-channel call
// must keep the other part: ALPHA1 writes target[1].a alone.
void SetChanColor(const char* call, Color (&target)[2], ChannelID chan, Color color) {
    if (chan > COLOR1A1) return (void)Bad(call, "channel out of range");
    Color& c = target[(chan == COLOR1 || chan == ALPHA1 || chan == COLOR1A1) ? 1 : 0];
    if (chan == ALPHA0 || chan == ALPHA1) {
        c.a = color.a;
    } else if (chan == COLOR0 || chan == COLOR1) {
        c.r = color.r;
        c.g = color.g;
        c.b = color.b;
    } else {
        c = color;
    }
    Touch();
}

} // namespace

void SetChanAmbColor(ChannelID chan, Color color) {
    SetChanColor("SetChanAmbColor", MutableState().ambColor, chan, color);
}

void SetChanMatColor(ChannelID chan, Color color) {
    SetChanColor("SetChanMatColor", MutableState().matColor, chan, color);
}

// ---- Lights ---------------------------------------------------------------------------------------

namespace {
constexpr float kPi = 3.14159265358979323846f;
// Where a specular light is placed: far away against its direction.
constexpr float kFarAway = 1048576.0f;
} // namespace

// Fills the caller's object alone, like the other Init calls; the GX state sees the light when
// LoadLightObjImm copies it.
void InitLightPos(LightObj* light, float x, float y, float z) {
    if (!light) return (void)Bad("InitLightPos", "null light");
    light->pos[0] = x;
    light->pos[1] = y;
    light->pos[2] = z;
}

// Stored as given, without normalising. A specular light keeps its half-angle in the same field,
// so a later InitLightDir call replaces it.
void InitLightDir(LightObj* light, float nx, float ny, float nz) {
    if (!light) return (void)Bad("InitLightDir", "null light");
    light->dir[0] = nx;
    light->dir[1] = ny;
    light->dir[2] = nz;
}

void InitLightColor(LightObj* light, Color color) {
    if (!light) return (void)Bad("InitLightColor", "null light");
    light->color = color;
}

void InitLightAttn(LightObj* light, float a0, float a1, float a2, float k0, float k1, float k2) {
    if (!light) return (void)Bad("InitLightAttn", "null light");
    InitLightAttnA(light, a0, a1, a2);
    InitLightAttnK(light, k0, k1, k2);
}

// Coefficients of a0 + a1*c + a2*c*c, with c the cosine of the angle off the light's axis.
// InitLightSpot writes the same three, so the later call wins.
void InitLightAttnA(LightObj* light, float a0, float a1, float a2) {
    if (!light) return (void)Bad("InitLightAttnA", "null light");
    light->a0 = a0;
    light->a1 = a1;
    light->a2 = a2;
}

// Coefficients of the divisor k0 + k1*d + k2*d*d at distance d; InitLightDistAttn writes the same
// three.
void InitLightAttnK(LightObj* light, float k0, float k1, float k2) {
    if (!light) return (void)Bad("InitLightAttnK", "null light");
    light->k0 = k0;
    light->k1 = k1;
    light->k2 = k2;
}

void InitLightSpot(LightObj* light, float cutoff, SpotFn spotFn) {
    if (!light) return (void)Bad("InitLightSpot", "null light");
    // Written as a negated range test so that NaN fails it too. SP_OFF then ends in the default
    // case, the constant 1.
    if (!(cutoff > 0.0f && cutoff <= 90.0f)) spotFn = SP_OFF;
    // Cosine at the edge of the cone. A cutoff of 60 degrees gives 0.5, the value used in the
    // examples below.
    const float cr = std::cos(cutoff * kPi / 180.0f);
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    switch (spotFn) {
    case SP_FLAT:
        // This is 1000 * (c - cr): 0 at the edge and already 1 at c = 0.501, so the cone has a
        // hard rim.
        a0 = -1000.0f * cr;
        a1 = 1000.0f;
        a2 = 0.0f;
        break;
    case SP_COS:
        // This is (c - cr) / (1 - cr). For 60 degrees it becomes 2c - 1: 0 at the edge, 1 on the
        // axis.
        a0 = -cr / (1.0f - cr);
        a1 = 1.0f / (1.0f - cr);
        a2 = 0.0f;
        break;
    case SP_COS2:
        a0 = 0.0f;
        a1 = -cr / (1.0f - cr);
        a2 = 1.0f / (1.0f - cr);
        break;
    case SP_SHARP: {
        const float d = (1.0f - cr) * (1.0f - cr);
        // This is 1 - ((1 - c) / (1 - cr)) squared. For 60 degrees the coefficients are -3, 8, -4:
        // 0 at the edge, 0.75 at c = 0.75, 1 on the axis.
        a0 = cr * (cr - 2.0f) / d;
        a1 = 2.0f / d;
        a2 = -1.0f / d;
        break;
    }
    case SP_RING1: {
        const float d = (1.0f - cr) * (1.0f - cr);
        // This is 4 * (c - cr) * (1 - c) / d. For 60 degrees -8, 24, -16: 0 at the edge and on the
        // axis, 1 at c = 0.75.
        a0 = -4.0f * cr / d;
        a1 = 4.0f * (1.0f + cr) / d;
        a2 = -4.0f / d;
        break;
    }
    case SP_RING2: {
        const float d = (1.0f - cr) * (1.0f - cr);
        // This is 1 - 2 * (c - cr) squared / d. For 60 degrees -1, 8, -8: 1 at the edge, 0.5 at c
        // = 0.75, -1 on the axis.
        a0 = 1.0f - 2.0f * cr * cr / d;
        a1 = 4.0f * cr / d;
        a2 = -2.0f / d;
        break;
    }
    default:
        break;
    }
    InitLightAttnA(light, a0, a1, a2);
}

void InitLightDistAttn(LightObj* light, float refDistance, float refBrightness, DistAttnFn distFn) {
    if (!light) return (void)Bad("InitLightDistAttn", "null light");
    // Negated tests again, so that NaN also selects DA_OFF. A brightness of 0 would divide by zero
    // below.
    if (!(refDistance >= 0.0f) || !(refBrightness > 0.0f && refBrightness < 1.0f)) distFn = DA_OFF;
    float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
    const float dim = 1.0f - refBrightness;
    switch (distFn) {
    case DA_GENTLE:
        // Solved so that 1 / (1 + k1 * d) equals refBrightness at refDistance: 0.5 at 100 gives k1
        // = 0.01, and 1 / (1 + 1) = 0.5.
        k1 = dim / (refBrightness * refDistance);
        break;
    case DA_MEDIUM:
        // Half of the dimming comes from each term: 0.5 at 100 gives k1 = 0.005 and k2 = 0.00005,
        // adding 0.5 each to the divisor.
        k1 = 0.5f * dim / (refBrightness * refDistance);
        k2 = 0.5f * dim / (refBrightness * refDistance * refDistance);
        break;
    case DA_STEEP:
        k2 = dim / (refBrightness * refDistance * refDistance);
        break;
    default:
        break;
    }
    // A reference distance of 0 would divide by zero: no attenuation then.
    if (!std::isfinite(k1) || !std::isfinite(k2)) k1 = k2 = 0.0f;
    InitLightAttnK(light, k0, k1, k2);
}

void InitSpecularDir(LightObj* light, float nx, float ny, float nz) {
    if (!light) return (void)Bad("InitSpecularDir", "null light");
    // Half-angle between the light (coming along n) and the viewer at infinity along +z.
    float hx = -nx, hy = -ny, hz = 1.0f - nz;
    const float mag = std::sqrt(hx * hx + hy * hy + hz * hz);
    // A direction of (0, 0, 1) cancels the viewer's and leaves length 0, so the zero vector is
    // kept undivided. For (0, 0, -1) the sum (0, 0, 2) becomes (0, 0, 1).
    if (mag > 0.0f) {
        hx /= mag;
        hy /= mag;
        hz /= mag;
    }
    InitSpecularDirHA(light, nx, ny, nz, hx, hy, hz);
}

// The direction n leads away from the light, hence the minus: (0, 0, -1) puts it at z = 1048576.
// Colour and attenuation stay as they were.
void InitSpecularDirHA(LightObj* light, float nx, float ny, float nz, float hx, float hy, float hz) {
    if (!light) return (void)Bad("InitSpecularDirHA", "null light");
    light->pos[0] = -nx * kFarAway;
    light->pos[1] = -ny * kFarAway;
    light->pos[2] = -nz * kFarAway;
    light->dir[0] = hx;
    light->dir[1] = hy;
    light->dir[2] = hz;
}

void GetLightPos(const LightObj* light, float* x, float* y, float* z) {
    if (!light) return (void)Bad("GetLightPos", "null light");
    if (x) *x = light->pos[0];
    if (y) *y = light->pos[1];
    if (z) *z = light->pos[2];
}

void GetLightDir(const LightObj* light, float* nx, float* ny, float* nz) {
    if (!light) return (void)Bad("GetLightDir", "null light");
    if (nx) *nx = light->dir[0];
    if (ny) *ny = light->dir[1];
    if (nz) *nz = light->dir[2];
}

void GetLightColor(const LightObj* light, Color* color) {
    if (!light) return (void)Bad("GetLightColor", "null light");
    if (color) *color = light->color;
}

void LoadLightObjImm(const LightObj* light, LightID id) {
    if (!light) return (void)Bad("LoadLightObjImm", "null light");
    const uint32_t bits = static_cast<uint32_t>(id);
    // Clearing the lowest set bit must leave nothing: 0x04 passes, 0x06 leaves 0x04 and is
    // refused.
    if (bits == 0 || bits > LIGHT7 || (bits & (bits - 1)) != 0)
        return (void)Bad("LoadLightObjImm", "not a single light");
    // Turns the bit into an array index, 0x04 into 2. The loop ends because 0 was refused above.
    uint32_t index = 0;
    while (!(bits & (1u << index))) ++index;
    // The whole object is copied, so later changes to the caller's light need another load.
    MutableState().lights[index] = *light;
    Touch();
}

} // namespace host::gx
