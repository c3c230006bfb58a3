// Vertex formats, direct vertex writes and the assembly of primitives into host vertices.
//
// Writes go into a byte stream exactly as the console's write-gather pipe receives them; when the
// announced number of vertices is complete the stream is decoded with the descriptor and format
// (indexed attributes read from their main-memory arrays, fixed point scaled by its fraction
// bits) and the primitive goes to the back end. Data is in host byte order throughout.
#include "host/gx/GXInternal.h"
#include "host/os/OS.h"
#include <cstring>
#include <vector>

namespace host::gx {

using detail::Bad;
using detail::MutableState;
using detail::Touch;

namespace {

// One primitive is in progress at a time: Begin sizes it, Put and PutSlow append to it, and its
// last announced byte closes it and sends it on.
struct Stream {
    bool open = false;
    bool recording = false; // the primitive goes into a display list
    Primitive primitive = TRIANGLES;
    uint32_t fmt = 0;
    uint32_t count = 0;
    uint32_t total = 0;   // bytes the primitive needs
    uint32_t written = 0; // bytes received
    std::vector<uint8_t> bytes;
    // Where the vertex bytes go: the bytes above when drawn, their place in the display list when
    // recorded (null when the list has no room left, so that each write reports its overflow).
    uint8_t* target = nullptr;
};

Stream gStream;
// Tells RecordBegin whether the descriptor was set since the last Begin that opened a primitive.
bool gDescDirty = false;
uint8_t gFmtDirty = 0; // bit per vertex format
// Reused from draw to draw to save allocations, so its contents last until the next draw.
std::vector<HostVertex> gVertices;
ShaderKey gKey;
uint64_t gKeySerial = 0;      // State::serial the key was checked at (0: no key)
uint64_t gKeyStateSerial = 0; // State::keySerial it was built at
uint64_t gKeyHash = 0;

bool IsMtxIdxAttr(uint32_t attr) {
    return attr <= VA_TEX7MTXIDX;
}
bool IsDataAttr(uint32_t attr) {
    return attr >= VA_POS && attr <= VA_TEX7;
}

uint32_t CompSize(uint32_t type) {
    switch (type) {
    case U8:
    case S8:
        return 1;
    case U16:
    case S16:
        return 2;
    case F32:
        return 4;
    default:
        return 0;
    }
}

uint32_t ColorSize(uint32_t type) {
    switch (type) {
    case RGB565:
    case RGBA4:
        return 2;
    case RGB8:
    case RGBA6:
        return 3;
    case RGBX8:
    case RGBA8:
        return 4;
    default:
        return 0;
    }
}

// LoopFn takes a Step and Step holds a LoopFn, so one of them must be declared ahead.
struct Step;
// Decodes one attribute of `count` vertices into out[0..count): vertex i's bytes of the attribute
// start at data + i * stride; indexed attributes read their data from `array`.
using LoopFn = void (*)(const Step&, const uint8_t* data, uint32_t stride, uint32_t count, HostVertex* out,
                        const ArraySetting& array);
LoopFn PickLoop(uint32_t attr, uint32_t kind, uint32_t type);

// One attribute of the vertex layout.
struct Step {
    uint8_t attr;      // Attr
    uint8_t kind;      // AttrType
    uint8_t type;      // CompType
    uint8_t comps;     // components per vector
    uint8_t vectors;   // 1, or 3 for NBT
    uint8_t indices;   // indices per vertex (NBT3: 3)
    uint8_t elemBytes; // bytes of one vector's data
    uint8_t size;      // bytes in the stream
    float scale;       // fixed-point scale
    LoopFn loop;       // writes the attribute of a run of vertices
};

// The steps stand in stream order. size is the length of one vertex in the stream and so the
// stride of the loops; attributes has bit 1u << Attr set for what is present.
struct Layout {
    Step steps[VA_MAX_ATTR];
    uint32_t stepCount = 0;
    uint32_t size = 0;
    uint32_t attributes = 0;
    bool drawable = false;
};

bool NormalIsNbt(const State& s) {
    return s.vtxDesc[VA_NBT] != NONE;
}

// Turns the descriptor and one format into steps. A direct F32 XYZ position, an RGBA8 colour and
// an S16 ST coordinate give 12 + 4 + 4 = 20 bytes a vertex.
Layout MakeLayout(const State& s, uint32_t fmt) {
    Layout l;
    auto add = [&](const Step& st) {
        l.steps[l.stepCount++] = st;
        l.size += st.size;
    };
    // Matrix indices come first in the stream, one byte each, so MatrixIndex1x8 has to be called
    // before the position is written.
    for (uint32_t a = VA_PNMTXIDX; a <= VA_TEX7MTXIDX; ++a) {
        if (s.vtxDesc[a] == NONE) continue;
        add(Step{static_cast<uint8_t>(a), DIRECT, U8, 1, 1, 0, 1, 1, 1.0f, PickLoop(a, DIRECT, U8)});
        l.attributes |= 1u << a;
    }
    for (uint32_t a = VA_POS; a <= VA_TEX7; ++a) {
        AttrType kind = s.vtxDesc[a];
        // An NBT entry is handled in place of the normal: it takes the normal's place in the
        // stream and its format entry, where SetVtxAttrFmt stores both.
        const bool nbt = a == VA_NRM && NormalIsNbt(s);
        if (nbt) kind = s.vtxDesc[VA_NBT];
        if (kind == NONE) continue;
        const VtxAttrFmt& f = s.vtxFmt[fmt][a];
        Step st{static_cast<uint8_t>(a),  static_cast<uint8_t>(kind), f.type, 0, 1, 1, 0, 0, 1.0f,
                PickLoop(a, kind, f.type)};
        if (a == VA_POS) {
            st.comps = f.cnt == POS_XY ? 2 : 3;
            // Eight fraction bits give 1/256. The mask keeps the shift below 32, where it is
            // defined; Comp ignores the scale for F32.
            st.scale = 1.0f / static_cast<float>(1u << (f.frac & 31));
        } else if (a == VA_NRM) {
            st.comps = 3;
            const bool nine = nbt || f.cnt != NRM_XYZ;
            st.vectors = nine ? 3 : 1;
            // Direct data has no indices, so there NBT3 differs in nothing from NBT.
            if (kind != DIRECT && f.cnt == NRM_NBT3) st.indices = 3;
            // Normals have fixed fraction bits: 6 for bytes, 14 for shorts.
            st.scale = CompSize(f.type) == 1 ? 1.0f / 64.0f : 1.0f / 16384.0f;
        } else if (a == VA_CLR0 || a == VA_CLR1) {
            st.comps = 4;
        } else {
            st.comps = f.cnt == TEX_S ? 1 : 2;
            st.scale = 1.0f / static_cast<float>(1u << (f.frac & 31));
        }
        const uint32_t elem =
            (a == VA_CLR0 || a == VA_CLR1) ? ColorSize(f.type) : CompSize(f.type) * st.comps;
        // Example for the sizes: direct S16 NBT has 6 bytes a vector and 18 in the stream, INDEX16
        // with NBT3 takes 2 * 3 = 6, and a plain INDEX8 attribute takes 1.
        st.elemBytes = static_cast<uint8_t>(elem);
        if (kind == DIRECT)
            st.size = static_cast<uint8_t>(elem * st.vectors);
        else
            st.size = static_cast<uint8_t>((kind == INDEX8 ? 1 : 2) * st.indices);
        add(st);
        l.attributes |= 1u << a;
        // Binormal and tangent are announced by this extra bit; the step itself stays under
        // VA_NRM.
        if (nbt || st.vectors == 3) l.attributes |= 1u << VA_NBT;
    }
    l.drawable = s.vtxDesc[VA_POS] != NONE;
    return l;
}

template <uint32_t Type>
inline void ReadColor(const uint8_t* p, float* out) {
    constexpr float k = 1.0f / 255.0f;
    // Alpha stays 255 for the formats without one, which makes their colours opaque.
    uint32_t r = 255, g = 255, b = 255, a = 255;
    switch (Type) {
    case RGB565: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        // The high bits are repeated in the low ones to reach the full range: 31 becomes 255, not
        // 248, and 16 becomes 132.
        r = (r5 << 3) | (r5 >> 2);
        g = (g6 << 2) | (g6 >> 4);
        b = (b5 << 3) | (b5 >> 2);
        break;
    }
    case RGB8:
    case RGBX8:
        r = p[0];
        g = p[1];
        b = p[2];
        break;
    case RGBA4: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        // Times 17 repeats the four bits: 15 gives 255 and 8 gives 136.
        r = ((v >> 12) & 15) * 17;
        g = ((v >> 8) & 15) * 17;
        b = ((v >> 4) & 15) * 17;
        a = (v & 15) * 17;
        break;
    }
    case RGBA6: {
        // 24 bits, first byte most significant: RRRRRRGG GGGGBBBB BBAAAAAA.
        const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        // Widens six bits the same way: 63 gives 255 and 32 gives 130.
        auto six = [](uint32_t x) { return (x << 2) | (x >> 4); };
        r = six((v >> 18) & 63);
        g = six((v >> 12) & 63);
        b = six((v >> 6) & 63);
        a = six(v & 63);
        break;
    }
    default:
        r = p[0];
        g = p[1];
        b = p[2];
        a = p[3];
        break;
    }
    out[0] = static_cast<float>(r) * k;
    out[1] = static_cast<float>(g) * k;
    out[2] = static_cast<float>(b) * k;
    out[3] = static_cast<float>(a) * k;
}

// Reads one component. memcpy is needed because data may be unaligned, for example after a
// one-byte matrix index. An S16 of 384 with scale 1/256 gives 1.5.
template <uint32_t Type>
inline float Comp(const uint8_t* p, float scale) {
    if constexpr (Type == U8) {
        return static_cast<float>(*p) * scale;
    } else if constexpr (Type == S8) {
        // Without the inner cast 0xFF would be read as 255 instead of -1.
        return static_cast<float>(static_cast<int8_t>(*p)) * scale;
    } else if constexpr (Type == U16) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) * scale;
    } else if constexpr (Type == S16) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) * scale;
    } else {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Writers of one vector of an attribute from data at p into v, one per attribute and type.
template <uint32_t Type>
inline void StorePos(const Step& st, uint32_t, const uint8_t* p, HostVertex& v) {
    // Component size, known at compile time. The comparison relies on U16 and S16 lying between
    // the byte types and F32.
    constexpr uint32_t cs = Type == F32 ? 4 : (Type >= U16 ? 2 : 1);
    v.position[0] = Comp<Type>(p, st.scale);
    v.position[1] = Comp<Type>(p + cs, st.scale);
    if (st.comps == 3) v.position[2] = Comp<Type>(p + 2 * cs, st.scale);
}

template <uint32_t Type>
inline void StoreNrm(const Step& st, uint32_t vector, const uint8_t* p, HostVertex& v) {
    constexpr uint32_t cs = Type == F32 ? 4 : (Type >= U16 ? 2 : 1);
    // NBT data holds its vectors in this order: normal, binormal, tangent.
    float* dst = vector == 0 ? v.normal : (vector == 1 ? v.binormal : v.tangent);
    dst[0] = Comp<Type>(p, st.scale);
    dst[1] = Comp<Type>(p + cs, st.scale);
    dst[2] = Comp<Type>(p + 2 * cs, st.scale);
}

template <uint32_t Type>
inline void StoreTex(const Step& st, uint32_t, const uint8_t* p, HostVertex& v) {
    constexpr uint32_t cs = Type == F32 ? 4 : (Type >= U16 ? 2 : 1);
    float* dst = v.texCoord[st.attr - VA_TEX0];
    dst[0] = Comp<Type>(p, st.scale);
    if (st.comps == 2) dst[1] = Comp<Type>(p + cs, st.scale);
}

template <uint32_t Type>
inline void StoreClr(const Step& st, uint32_t, const uint8_t* p, HostVertex& v) {
    ReadColor<Type>(p, v.color[st.attr - VA_CLR0]);
}

// Replaces the default ids that InitVertex took from the current state.
inline void StoreMtxIdx(const Step& st, uint32_t, const uint8_t* p, HostVertex& v) {
    if (st.attr == VA_PNMTXIDX)
        v.posMtxIndex = *p;
    else
        v.texMtxIndex[st.attr - VA_TEX0MTXIDX] = *p;
}

using StoreFn = void (*)(const Step&, uint32_t vector, const uint8_t* p, HostVertex& v);

// One loop per attribute writer and index width, so that the writer is inlined into it: the
// attribute's kind and type are looked up once per primitive, not once per vertex.
template <StoreFn Store>
void DirectLoop(const Step& step, const uint8_t* data, uint32_t stride, uint32_t count, HostVertex* out,
                const ArraySetting&) {
    // A local copy: stores into the vertices cannot alias it, so its fields stay in registers.
    const Step st = step;
    if (st.vectors == 1) {
        for (uint32_t i = 0; i < count; ++i, data += stride) Store(st, 0, data, out[i]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, data += stride) {
        for (uint32_t vec = 0; vec < st.vectors; ++vec) Store(st, vec, data + vec * st.elemBytes, out[i]);
    }
}

template <bool Wide>
inline uint32_t ReadIndex(const uint8_t* p) {
    if constexpr (Wide) {
        uint16_t i16;
        std::memcpy(&i16, p, 2);
        return i16;
    } else {
        return *p;
    }
}

template <StoreFn Store, bool Wide>
void IndexedLoop(const Step& step, const uint8_t* data, uint32_t stride, uint32_t count, HostVertex* out,
                 const ArraySetting& array) {
    const Step st = step;
    const auto* base = static_cast<const uint8_t*>(array.base);
    const size_t elemStride = array.stride;
    if (st.vectors == 1) {
        for (uint32_t i = 0; i < count; ++i, data += stride)
            Store(st, 0, base + size_t{ReadIndex<Wide>(data)} * elemStride, out[i]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, data += stride) {
        for (uint32_t vec = 0; vec < st.vectors; ++vec) {
            // NBT3 has one index per vector; otherwise the vectors follow each other.
            const uint32_t which = st.indices == 3 ? vec : 0;
            const uint32_t index = ReadIndex<Wide>(data + which * (Wide ? 2 : 1));
            // With stride 18, S16 vectors and the indices 4, 4, 7 the tangent is read at 7 * 18 +
            // 2 * 6 = 138; with the single index 4 it is read at 84.
            Store(st, vec, base + size_t{index} * elemStride + size_t{vec} * st.elemBytes, out[i]);
        }
    }
}

// What is neither DIRECT nor INDEX8 is taken as INDEX16. NONE doesn't get here, because MakeLayout
// skips it.
template <StoreFn Store>
LoopFn LoopOf(uint32_t kind) {
    if (kind == DIRECT) return DirectLoop<Store>;
    if (kind == INDEX8) return IndexedLoop<Store, false>;
    return IndexedLoop<Store, true>;
}

// A function template can't be a template argument, so the Pick structs wrap the store functions;
// the switch turns the runtime type into the matching instance.
template <template <uint32_t> class Pick>
LoopFn ByType(uint32_t kind, uint32_t type) {
    switch (type) {
    case U8:
        return LoopOf<Pick<U8>::fn>(kind);
    case S8:
        return LoopOf<Pick<S8>::fn>(kind);
    case U16:
        return LoopOf<Pick<U16>::fn>(kind);
    case S16:
        return LoopOf<Pick<S16>::fn>(kind);
    default:
        return LoopOf<Pick<F32>::fn>(kind);
    }
}
template <uint32_t T>
struct PosPick {
    static constexpr StoreFn fn = StorePos<T>;
};
template <uint32_t T>
struct NrmPick {
    static constexpr StoreFn fn = StoreNrm<T>;
};
template <uint32_t T>
struct TexPick {
    static constexpr StoreFn fn = StoreTex<T>;
};

LoopFn PickClrLoop(uint32_t kind, uint32_t type) {
    switch (type) {
    case RGB565:
        return LoopOf<StoreClr<RGB565>>(kind);
    case RGB8:
        return LoopOf<StoreClr<RGB8>>(kind);
    case RGBX8:
        return LoopOf<StoreClr<RGBX8>>(kind);
    case RGBA4:
        return LoopOf<StoreClr<RGBA4>>(kind);
    case RGBA6:
        return LoopOf<StoreClr<RGBA6>>(kind);
    default:
        return LoopOf<StoreClr<RGBA8>>(kind);
    }
}

// Runs while a layout is built, not while drawing. Matrix indices ignore kind and type, as
// SetVtxDesc admits them as direct only.
LoopFn PickLoop(uint32_t attr, uint32_t kind, uint32_t type) {
    if (IsMtxIdxAttr(attr)) return DirectLoop<StoreMtxIdx>;
    if (attr == VA_POS) return ByType<PosPick>(kind, type);
    if (attr == VA_NRM) return ByType<NrmPick>(kind, type);
    if (attr == VA_CLR0 || attr == VA_CLR1) return PickClrLoop(kind, type);
    return ByType<TexPick>(kind, type);
}

// Supplies the attributes that the stream doesn't carry: zeros, white for the colours, and matrix
// ids from the state.
void InitVertex(HostVertex& v, const State& s) {
    std::memset(&v, 0, sizeof(v));
    for (auto& c : v.color)
        for (float& x : c) x = 1.0f;
    v.posMtxIndex = static_cast<uint8_t>(s.currentPosMtx);
    for (uint32_t n = 0; n < 8; ++n) v.texMtxIndex[n] = static_cast<uint8_t>(s.texGens[n].mtx);
}

// The layouts of the eight formats with the current descriptor. After a descriptor or format
// call a layout is rebuilt only when the settings it was built from really differ (models set
// the same descriptor again before each draw).
struct CachedLayout {
    Layout layout;
    bool built = false;
    AttrType desc[VA_MAX_ATTR];
    VtxAttrFmt fmt[VA_MAX_ATTR];
};
CachedLayout gLayouts[MAX_VTXFMT];
uint8_t gLayoutValid = 0; // bit per vertex format: settings unchanged since the check

// A set valid bit answers at once; without it the settings are compared, and the layout is rebuilt
// only if they differ. The reference points into gLayouts, so a later rebuild changes what it
// shows.
const Layout& CurrentLayout(uint32_t fmt) {
    CachedLayout& c = gLayouts[fmt];
    if (!((gLayoutValid >> fmt) & 1)) {
        const State& s = MutableState();
        // The stored copies start zero-filled, so without the built flag they could match the
        // state before a layout exists.
        if (!c.built || std::memcmp(c.desc, s.vtxDesc, sizeof(c.desc)) != 0 ||
            std::memcmp(c.fmt, s.vtxFmt[fmt], sizeof(c.fmt)) != 0) {
            c.layout = MakeLayout(s, fmt);
            std::memcpy(c.desc, s.vtxDesc, sizeof(c.desc));
            std::memcpy(c.fmt, s.vtxFmt[fmt], sizeof(c.fmt));
            c.built = true;
        }
        gLayoutValid |= static_cast<uint8_t>(1u << fmt);
    }
    return c.layout;
}

// Brings gKey and gKeyHash up to date through tests of rising cost: same serial, same keySerial,
// then an equal key. The hash is computed anew only when there was no key or it differs.
void EnsureKey(const State& s) {
    if (gKeySerial == s.serial) return;
    // Must be read before gKeySerial is overwritten; 0 is the value ResetVertexPath puts back.
    const bool hadKey = gKeySerial != 0;
    gKeySerial = s.serial;
    // Matrices, colours and arrays leave the key alone: only key settings bump keySerial.
    if (hadKey && gKeyStateSerial == s.keySerial) {
#ifndef NDEBUG
        // Debug builds make the key anyway, to catch a setter that called Touch where TouchKey was
        // due.
        if (!(BuildShaderKey(s) == gKey))
            os::Panic(__FILE__, __LINE__, "GX: a key setting changed without TouchKey");
#endif
        return;
    }
    gKeyStateSerial = s.keySerial;
    // A key setting may have been set back to what it was: then the hash stands too.
    const ShaderKey key = BuildShaderKey(s);
    if (!hadKey || !(key == gKey)) {
        gKey = key;
        gKeyHash = HashShaderKey(gKey);
    }
}

// Handles what Put leaves over: errors, recorded data without a target, and the write that
// completes the primitive.
void PutSlow(const void* data, uint32_t n) {
    Stream& st = gStream;
    if (!st.open) return (void)Bad("vertex write", "outside Begin");
    // An oversized write is refused whole, and the primitive stays open with the bytes it had.
    if (st.written + n > st.total) return (void)Bad("vertex write", "more data than the primitive announced");
    if (st.target)
        std::memcpy(st.target + st.written, data, n);
    else
        detail::RecordBytes(data, n);
    st.written += n;
    // The last byte triggers the draw, not End: three vertices of 20 bytes go off when byte 60
    // arrives. The stream is closed first, so further writes count as outside Begin.
    if (st.written == st.total) {
        st.open = false;
        if (st.recording)
            detail::RecordPrimitiveDone();
        else
            detail::DrawVertices(st.primitive, st.fmt, st.count, st.bytes.data());
    }
}

// Adds `n` bytes of a direct write to the open primitive. The common case (room left, not the
// last write), drawn or recorded, stays inline.
inline void Put(const void* data, uint32_t n) {
    Stream& st = gStream;
    // Strictly less, because the write that reaches total must go through PutSlow, which finishes
    // the primitive.
    if (st.open && st.written + n < st.total && st.target) {
        std::memcpy(st.target + st.written, data, n);
        st.written += n;
        return;
    }
    PutSlow(data, n);
}

template <typename T>
void Put1(T a) {
    Put(&a, sizeof(T));
}
template <typename T>
void Put2(T a, T b) {
    const T v[2] = {a, b};
    Put(v, sizeof(v));
}
template <typename T>
void Put3(T a, T b, T c) {
    const T v[3] = {a, b, c};
    Put(v, sizeof(v));
}

// Accepts multiples of 8 from QUADS to POINTS; 0x88 fits that pattern but is refused.
bool ValidPrimitive(uint32_t p) {
    return p >= QUADS && p <= POINTS && (p & 7) == 0 && p != 0x88;
}

} // namespace

namespace detail {

void MarkDescDirty() {
    gDescDirty = true;
}
void MarkFmtDirty(uint32_t fmt) {
    gFmtDirty |= static_cast<uint8_t>(1u << fmt);
}

// Drops an open primitive without a report. The zeros in gKeySerial and gLayoutValid make the next
// draw build the key and check its layout again.
void ResetVertexPath() {
    gStream.open = false;
    gStream.bytes.clear();
    gDescDirty = false;
    gFmtDirty = 0;
    gKeySerial = 0;
    gLayoutValid = 0;
}

// A result of 0 means that no position is described, and Begin refuses to start then.
uint32_t VertexSize(uint32_t fmt) {
    const Layout& l = CurrentLayout(fmt);
    return l.drawable ? l.size : 0;
}

// A list carries its descriptor and formats; calling it again mostly finds them in force.
void ApplyDesc(const AttrType (&desc)[VA_MAX_ATTR]) {
    // Returning here keeps layouts and serial, so the next EnsureKey can stop at its first test.
    // desc is a reference to an array, hence sizeof covers all its entries.
    if (std::memcmp(MutableState().vtxDesc, desc, sizeof(desc)) == 0) return;
    std::memcpy(MutableState().vtxDesc, desc, sizeof(desc));
    // The eight formats share one descriptor, so all layouts need a new check; ApplyFmt clears a
    // single bit.
    gLayoutValid = 0;
    Touch();
}

void ApplyFmt(uint32_t fmt, const VtxAttrFmt (&attrs)[VA_MAX_ATTR]) {
    if (std::memcmp(MutableState().vtxFmt[fmt], attrs, sizeof(attrs)) == 0) return;
    std::memcpy(MutableState().vtxFmt[fmt], attrs, sizeof(attrs));
    gLayoutValid &= static_cast<uint8_t>(~(1u << fmt));
    Touch();
}

// Decodes a complete stream into gVertices and hands it to the back end. data must hold count
// times VertexSize(fmt) bytes.
void DrawVertices(Primitive primitive, uint32_t fmt, uint32_t count, const uint8_t* data) {
    const State& s = MutableState();
    const Layout& l = CurrentLayout(fmt);
    if (!l.drawable || count == 0 || !GetBackend()->WantsPrimitives()) return;
    gVertices.resize(count);
    HostVertex* out = gVertices.data();
    HostVertex blank;
    InitVertex(blank, s);
    for (uint32_t i = 0; i < count; ++i) out[i] = blank;
    // Attribute by attribute over the whole primitive.
    bool missingArray = false;
    for (uint32_t k = 0; k < l.stepCount; ++k) {
        const Step& st = l.steps[k];
        const ArraySetting& arr = s.arrays[st.attr];
        if (st.kind != DIRECT && !arr.base)
            missingArray = true;
        else
            st.loop(st, data, l.size, count, out, arr);
        // Moves on to the next attribute of the first vertex, also past one that was skipped: with
        // 12, 4 and 4 bytes the loops start at 0, 12 and 16.
        data += st.size;
    }
    if (missingArray) Bad("Begin", "indexed attribute without an array (read as zero)");
    EnsureKey(s);
    DrawCall call;
    call.primitive = primitive;
    // The call borrows vertices, state and key. The next draw reuses this storage, so what is
    // needed after Draw has to be copied.
    call.vertices = gVertices.data();
    call.count = count;
    call.attributes = l.attributes;
    call.state = &s;
    call.key = &gKey;
    call.keyHash = gKeyHash;
    call.serial = s.serial;
    GetBackend()->Draw(call);
}

} // namespace detail

void ClearVtxDesc() {
    State& s = MutableState();
    for (AttrType& t : s.vtxDesc) {
        // Clearing an empty descriptor keeps the layouts valid. Otherwise, setting the same
        // attributes again costs a comparison, not a rebuild.
        if (t != NONE) gLayoutValid = 0;
        t = NONE;
    }
    detail::MarkDescDirty();
    Touch();
}

void SetVtxDesc(Attr attr, AttrType type) {
    if (attr > VA_TEX7 && attr != VA_NBT) return (void)Bad("SetVtxDesc", "unknown attribute");
    if (type > INDEX16) return (void)Bad("SetVtxDesc", "unknown attribute type");
    if (IsMtxIdxAttr(attr) && type != NONE && type != DIRECT)
        return (void)Bad("SetVtxDesc", "matrix indices can only be direct");
    State& s = MutableState();
    // Kept from before the stores, so that the test below sees the net effect, including a partner
    // entry that was cleared.
    const AttrType nrm = s.vtxDesc[VA_NRM], nbt = s.vtxDesc[VA_NBT], before = s.vtxDesc[attr];
    // The normal and the normal-binormal-tangent attributes share one slot.
    if (attr == VA_NBT) s.vtxDesc[VA_NRM] = NONE;
    if (attr == VA_NRM) s.vtxDesc[VA_NBT] = NONE;
    s.vtxDesc[attr] = type;
    if (s.vtxDesc[VA_NRM] != nrm || s.vtxDesc[VA_NBT] != nbt || type != before) gLayoutValid = 0;
    detail::MarkDescDirty();
    Touch();
}

void SetVtxAttrFmt(VtxFmt fmt, Attr attr, CompCnt cnt, CompType type, uint8_t frac) {
    if (fmt >= MAX_VTXFMT) return (void)Bad("SetVtxAttrFmt", "vertex format out of range");
    // Both attributes share the format entry of the normal. NRM_XYZ would mean a single vector, so
    // it is raised to NRM_NBT.
    if (attr == VA_NBT) {
        attr = VA_NRM;
        if (cnt == NRM_XYZ) cnt = NRM_NBT;
    }
    if (!IsDataAttr(attr)) return (void)Bad("SetVtxAttrFmt", "unknown attribute");
    // Limits depend on the attribute, and normals take signed types or F32 only. Nothing is stored
    // unless the whole combination passes.
    bool ok = frac < 32;
    if (attr == VA_POS)
        ok = ok && cnt <= POS_XYZ && type <= F32;
    else if (attr == VA_NRM)
        ok = ok && cnt <= NRM_NBT3 && type <= F32 && type != U8 && type != U16;
    else if (attr == VA_CLR0 || attr == VA_CLR1)
        ok = ok && cnt <= CLR_RGBA && type <= RGBA8;
    else
        ok = ok && cnt <= TEX_ST && type <= F32;
    if (!ok) return (void)Bad("SetVtxAttrFmt", "unknown count, type or fraction bits");
    VtxAttrFmt& f = MutableState().vtxFmt[fmt][attr];
    if (f.cnt != cnt || f.type != type || f.frac != frac) gLayoutValid &= static_cast<uint8_t>(~(1u << fmt));
    f.cnt = static_cast<uint8_t>(cnt);
    f.type = static_cast<uint8_t>(type);
    f.frac = frac;
    detail::MarkFmtDirty(fmt);
    Touch();
}

void SetArray(Attr attr, const void* base, uint8_t stride) {
    if (attr == VA_NBT) attr = VA_NRM;
    if (!IsDataAttr(attr) && !(attr >= POS_MTX_ARRAY && attr <= LIGHT_ARRAY))
        return (void)Bad("SetArray", "unknown attribute");
    // DrawVertices finds this entry through Step::attr. Just the pointer is kept: the memory is
    // read when a primitive is decoded and has to stay valid until then.
    ArraySetting& a = MutableState().arrays[attr];
    a.base = base;
    a.stride = stride;
    if (detail::Recording()) detail::RecordArray(attr, base, stride);
    Touch();
}

// Nothing to do here: IndexedLoop reads the arrays afresh at each draw.
void InvalidateVtxCache() {}

void Begin(Primitive type, VtxFmt fmt, uint16_t count) {
    // An unfinished primitive is given up before the new arguments are checked, so it is gone even
    // if this call is refused.
    if (gStream.open) {
        Bad("Begin", "previous primitive incomplete (dropped)");
        gStream.open = false;
        if (gStream.recording) detail::RecordPrimitiveDropped();
    }
    if (!ValidPrimitive(type)) return (void)Bad("Begin", "unknown primitive");
    if (fmt >= MAX_VTXFMT) return (void)Bad("Begin", "vertex format out of range");
    const uint32_t size = detail::VertexSize(fmt);
    if (size == 0) return (void)Bad("Begin", "vertex descriptor without a position");
    // An empty primitive opens nothing and leaves the dirty flags for the next Begin.
    if (count == 0) return;
    if (detail::Recording()) {
        // Has to run before the flags are cleared below and before RecordReserve asks for room for
        // the vertex bytes.
        detail::RecordBegin(type, fmt, count, gDescDirty, (gFmtDirty >> fmt) & 1);
    }
    gDescDirty = false;
    gFmtDirty &= static_cast<uint8_t>(~(1u << fmt));
    gStream.open = true;
    gStream.primitive = type;
    gStream.fmt = fmt;
    gStream.count = count;
    // Four vertices of 20 bytes make 80; the write that reaches this number ends the primitive.
    gStream.total = size * count;
    gStream.written = 0;
    gStream.recording = detail::Recording();
    if (gStream.recording) {
        gStream.target = detail::RecordReserve(gStream.total);
    } else {
        // The buffer grows but isn't shrunk here, so repeated draws of a similar size don't
        // allocate.
        if (gStream.bytes.size() < gStream.total) gStream.bytes.resize(gStream.total);
        gStream.target = gStream.bytes.data();
    }
}

// A complete primitive was already closed by its last write, so End has work to do only when data
// fell short.
void End() {
    if (gStream.open) {
        gStream.open = false;
        if (gStream.recording) detail::RecordPrimitiveDropped();
        Bad("End", "primitive ended before all its vertices were written (dropped)");
    }
}

// The vertex writers just append bytes. They don't compare type or order with the format: the
// caller must follow the descriptor, and only the byte total is checked.
void Position3f32(float x, float y, float z) {
    Put3(x, y, z);
}
void Position3u16(uint16_t x, uint16_t y, uint16_t z) {
    Put3(x, y, z);
}
void Position3s16(int16_t x, int16_t y, int16_t z) {
    Put3(x, y, z);
}
void Position3u8(uint8_t x, uint8_t y, uint8_t z) {
    Put3(x, y, z);
}
void Position3s8(int8_t x, int8_t y, int8_t z) {
    Put3(x, y, z);
}
void Position2f32(float x, float y) {
    Put2(x, y);
}
void Position2u16(uint16_t x, uint16_t y) {
    Put2(x, y);
}
void Position2s16(int16_t x, int16_t y) {
    Put2(x, y);
}
void Position2u8(uint8_t x, uint8_t y) {
    Put2(x, y);
}
void Position2s8(int8_t x, int8_t y) {
    Put2(x, y);
}
void Position1x16(uint16_t index) {
    Put1(index);
}
void Position1x8(uint8_t index) {
    Put1(index);
}
// Direct NBT data takes three such calls for a vertex: normal, binormal and tangent.
void Normal3f32(float x, float y, float z) {
    Put3(x, y, z);
}
void Normal3s16(int16_t x, int16_t y, int16_t z) {
    Put3(x, y, z);
}
void Normal3s8(int8_t x, int8_t y, int8_t z) {
    Put3(x, y, z);
}
void Normal1x16(uint16_t index) {
    Put1(index);
}
void Normal1x8(uint8_t index) {
    Put1(index);
}
void Color4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t v[4] = {r, g, b, a};
    Put(v, 4);
}
void Color3u8(uint8_t r, uint8_t g, uint8_t b) {
    Put3(r, g, b);
}
// The shifts put red first whatever the host's byte order: 0x11223344 is written as 11 22 33 44.
void Color1u32(uint32_t rgba) {
    Color4u8(static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
             static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba));
}
// Written in host order, just as ReadColor loads it: 0xF800 in RGB565 is full red.
void Color1u16(uint16_t packed) {
    Put1(packed);
}
void Color1x16(uint16_t index) {
    Put1(index);
}
void Color1x8(uint8_t index) {
    Put1(index);
}
void TexCoord2f32(float s, float t) {
    Put2(s, t);
}
void TexCoord2u16(uint16_t s, uint16_t t) {
    Put2(s, t);
}
void TexCoord2s16(int16_t s, int16_t t) {
    Put2(s, t);
}
void TexCoord2u8(uint8_t s, uint8_t t) {
    Put2(s, t);
}
void TexCoord2s8(int8_t s, int8_t t) {
    Put2(s, t);
}
// Suits a TEX_S format, where StoreTex writes one component and t keeps its 0.
void TexCoord1f32(float s) {
    Put1(s);
}
void TexCoord1u16(uint16_t s) {
    Put1(s);
}
void TexCoord1s16(int16_t s) {
    Put1(s);
}
void TexCoord1x16(uint16_t index) {
    Put1(index);
}
void TexCoord1x8(uint8_t index) {
    Put1(index);
}
// The value is a row number as in SetCurrentMtx, so 3 selects the second matrix. Each matrix index
// attribute in the descriptor takes one call, in attribute order.
void MatrixIndex1x8(uint8_t index) {
    Put1(index);
}

} // namespace host::gx
