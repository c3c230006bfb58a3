// Display lists: recording into the caller's buffer and the interpreter that replays them.
//
// The encoding is our own; every command is at most as long as what the console writes for the
// same call, so a buffer sized for the console always suffices:
//   0x00                      padding (the console's no-op)
//   0x08 + 5 bytes            vertex descriptor (console: two 6-byte register writes)
//   0x10|fmt + 15 bytes       attribute formats of one vertex format (console: three 6-byte writes)
//   0x20 attr ptr(8) stride   array base and stride, 11 bytes (console: two 6-byte writes)
//   0x28 id + 12 floats       position matrix, 50 bytes (console: 53)
//   0x29 id + 9 floats        normal matrix, 38 bytes (console: 41)
//   0x2A id + 8 floats        2 x 4 texture matrix, 34 bytes (console: 37)
//   0x2B id + 12 floats       3 x 4 texture matrix, 50 bytes (console: 53)
//   prim|fmt count(2) data    a primitive: the console's own 3-byte header and vertex data
// Multi-byte values are in host byte order. Lists are padded to 32 bytes as the console's are.
#include "host/gx/GXInternal.h"
#include <cstring>

namespace host::gx {

using detail::Bad;
using detail::MutableState;

namespace {

constexpr uint8_t kNop = 0x00;
constexpr uint8_t kDesc = 0x08;
constexpr uint8_t kFmt = 0x10;
constexpr uint8_t kArray = 0x20;
constexpr uint8_t kMatrix = 0x28;

struct Recorder {
    bool open = false;
    bool overflow = false;
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t used = 0;
    bool primitiveOpen = false;
    uint32_t primitiveStart = 0; // where the open primitive's header is
};

Recorder gRec;

void Write(const void* data, uint32_t n) {
    if (gRec.overflow) return;
    if (n > gRec.size - gRec.used) {
        gRec.overflow = true;
        Bad("EndDisplayList", "display list overflowed its buffer");
        return;
    }
    std::memcpy(gRec.base + gRec.used, data, n);
    gRec.used += n;
}

void Write8(uint8_t v) {
    Write(&v, 1);
}

// Descriptor: bits 0-8 the matrix-index attributes (direct or not), then 2 bits per data
// attribute from the position on, then 1 bit: the normal is the NBT attribute.
void WriteDesc(const State& s) {
    uint64_t bits = 0;
    for (uint32_t a = VA_PNMTXIDX; a <= VA_TEX7MTXIDX; ++a)
        if (s.vtxDesc[a] != NONE) bits |= uint64_t{1} << a;
    for (uint32_t a = VA_POS; a <= VA_TEX7; ++a) {
        uint64_t t = s.vtxDesc[a];
        if (a == VA_NRM && s.vtxDesc[VA_NBT] != NONE) t = s.vtxDesc[VA_NBT];
        bits |= t << (9 + 2 * (a - VA_POS));
    }
    if (s.vtxDesc[VA_NBT] != NONE) bits |= uint64_t{1} << 33;
    uint8_t out[6] = {kDesc};
    for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Write(out, sizeof(out));
}

// Formats: 10 bits per data attribute (count 2, type 3, fraction bits 5).
void WriteFmt(const State& s, uint32_t fmt) {
    uint8_t out[16] = {static_cast<uint8_t>(kFmt | fmt)};
    uint32_t bit = 0;
    for (uint32_t a = VA_POS; a <= VA_TEX7; ++a, bit += 10) {
        const VtxAttrFmt& f = s.vtxFmt[fmt][a];
        const uint32_t v = (f.cnt & 3u) | ((f.type & 7u) << 2) | ((f.frac & 31u) << 5);
        for (uint32_t b = 0; b < 10; ++b)
            if (v & (1u << b)) out[1 + (bit + b) / 8] |= static_cast<uint8_t>(1u << ((bit + b) % 8));
    }
    Write(out, sizeof(out));
}

void ReadDesc(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) bits |= uint64_t{p[i]} << (8 * i);
    AttrType desc[VA_MAX_ATTR] = {};
    for (uint32_t a = VA_PNMTXIDX; a <= VA_TEX7MTXIDX; ++a) desc[a] = (bits >> a) & 1 ? DIRECT : NONE;
    for (uint32_t a = VA_POS; a <= VA_TEX7; ++a)
        desc[a] = static_cast<AttrType>((bits >> (9 + 2 * (a - VA_POS))) & 3);
    if ((bits >> 33) & 1) {
        desc[VA_NBT] = desc[VA_NRM];
        desc[VA_NRM] = NONE;
    }
    detail::ApplyDesc(desc);
}

void ReadFmt(uint32_t fmt, const uint8_t* p) {
    VtxAttrFmt attrs[VA_MAX_ATTR];
    std::memcpy(attrs, MutableState().vtxFmt[fmt], sizeof(attrs));
    constexpr uint32_t kBytes = 15; // 12 attributes of 10 bits
    uint32_t bit = 0;
    for (uint32_t a = VA_POS; a <= VA_TEX7; ++a, bit += 10) {
        // The 10 bits lie within three bytes from bit / 8 (least significant first).
        const uint32_t at = bit / 8;
        uint32_t word = p[at] | (uint32_t{p[at + 1]} << 8);
        if (at + 2 < kBytes) word |= uint32_t{p[at + 2]} << 16;
        const uint32_t v = (word >> (bit % 8)) & 0x3FF;
        attrs[a] = VtxAttrFmt{static_cast<uint8_t>(v & 3), static_cast<uint8_t>((v >> 2) & 7),
                              static_cast<uint8_t>((v >> 5) & 31)};
    }
    detail::ApplyFmt(fmt, attrs);
}

} // namespace

namespace detail {

bool Recording() {
    return gRec.open;
}

void ResetDisplayList() {
    gRec = Recorder{};
}

void RecordBegin(Primitive primitive, uint32_t fmt, uint16_t count, bool descDirty, bool fmtDirty) {
    const State& s = MutableState();
    if (descDirty) WriteDesc(s);
    if (fmtDirty) WriteFmt(s, fmt);
    uint8_t header[3] = {static_cast<uint8_t>(primitive | fmt)};
    std::memcpy(header + 1, &count, 2);
    gRec.primitiveOpen = true;
    gRec.primitiveStart = gRec.used;
    Write(header, 3);
}

void RecordBytes(const void* data, uint32_t bytes) {
    Write(data, bytes);
}

uint8_t* RecordReserve(uint32_t bytes) {
    if (gRec.overflow || bytes > gRec.size - gRec.used) return nullptr;
    uint8_t* at = gRec.base + gRec.used;
    gRec.used += bytes;
    return at;
}

void RecordPrimitiveDone() {
    gRec.primitiveOpen = false;
}

void RecordPrimitiveDropped() {
    // A header whose vertices never came would make the replay read what follows as vertices.
    if (gRec.primitiveOpen && !gRec.overflow) gRec.used = gRec.primitiveStart;
    gRec.primitiveOpen = false;
}

void RecordArray(uint32_t attr, const void* base, uint8_t stride) {
    uint8_t out[11] = {kArray, static_cast<uint8_t>(attr)};
    const uint64_t address = reinterpret_cast<uintptr_t>(base);
    std::memcpy(out + 2, &address, 8);
    out[10] = stride;
    Write(out, sizeof(out));
}

void RecordMatrix(uint8_t kind, const float* rows, uint32_t rowCount, uint32_t id) {
    // Normal matrices are 3 x 3 (rowCount 0 on entry); the others rows of 4.
    const uint32_t floats = kind == 1 ? 9 : rowCount * 4;
    uint8_t out[2 + 12 * sizeof(float)] = {static_cast<uint8_t>(kMatrix | kind), static_cast<uint8_t>(id)};
    std::memcpy(out + 2, rows, floats * sizeof(float));
    Write(out, 2 + floats * sizeof(float));
}

} // namespace detail

void BeginDisplayList(void* list, uint32_t size) {
    if (gRec.open) return (void)Bad("BeginDisplayList", "a display list is already open");
    if (!list) return (void)Bad("BeginDisplayList", "null buffer");
    // Settings made before the list are not part of it.
    detail::ResetVertexPath();
    gRec = Recorder{true, false, static_cast<uint8_t*>(list), size, 0};
}

uint32_t EndDisplayList() {
    if (!gRec.open) {
        Bad("EndDisplayList", "no display list is open");
        return 0;
    }
    End();
    // Pad to whole 32-byte units, as far as the buffer allows.
    while (!gRec.overflow && (gRec.used & 31) && gRec.used < gRec.size) Write8(kNop);
    const uint32_t used = gRec.overflow ? 0 : gRec.used;
    gRec = Recorder{};
    return used;
}

void CallDisplayList(const void* list, uint32_t nbytes) {
    if (gRec.open) return (void)Bad("CallDisplayList", "called while recording (not recorded)");
    if (!list) return (void)Bad("CallDisplayList", "null list");
    const auto* p = static_cast<const uint8_t*>(list);
    const uint8_t* end = p + nbytes;
    auto need = [&](size_t n) {
        if (static_cast<size_t>(end - p) >= n) return true;
        Bad("CallDisplayList", "truncated command (rest of the list skipped)");
        return false;
    };
    while (p < end) {
        const uint8_t op = *p;
        if (op == kNop) {
            ++p;
        } else if (op == kDesc) {
            if (!need(6)) return;
            ReadDesc(p + 1);
            p += 6;
        } else if ((op & 0xF8) == kFmt) {
            if (!need(16)) return;
            ReadFmt(op & 7, p + 1);
            p += 16;
        } else if (op == kArray) {
            if (!need(11)) return;
            uint64_t address;
            std::memcpy(&address, p + 2, 8);
            SetArray(static_cast<Attr>(p[1]), reinterpret_cast<const void*>(static_cast<uintptr_t>(address)),
                     p[10]);
            p += 11;
        } else if ((op & 0xFC) == kMatrix) {
            const uint32_t kind = op & 3;
            const uint32_t floats = kind == 1 ? 9 : (kind == 2 ? 8 : 12);
            if (!need(2 + floats * sizeof(float))) return;
            float m[12];
            std::memcpy(m, p + 2, floats * sizeof(float));
            const uint32_t id = p[1];
            const bool posId = id <= PNMTX9 && id % 3 == 0;
            const bool texId = (id >= TEXMTX0 && id <= TEXMTX9 && id % 3 == 0) ||
                               (id >= PTTEXMTX0 && id <= PTTEXMTX0 + 57 && (id - PTTEXMTX0) % 3 == 0);
            if (kind <= 1 ? !posId : !texId)
                return (void)Bad("CallDisplayList", "matrix id out of range (rest of the list skipped)");
            if (kind == 0)
                detail::ApplyPosMtx(m, id);
            else if (kind == 1)
                detail::ApplyNrmMtx(m, id);
            else
                detail::ApplyTexMtx(m, kind == 2 ? 2 : 3, id);
            p += 2 + floats * sizeof(float);
        } else if (op >= QUADS && op < 0xC0 && (op & 0xF8) != 0x88) {
            if (!need(3)) return;
            const auto primitive = static_cast<Primitive>(op & 0xF8);
            const uint32_t fmt = op & 7;
            uint16_t count;
            std::memcpy(&count, p + 1, 2);
            p += 3;
            const uint32_t size = detail::VertexSize(fmt);
            if (size == 0)
                return (void)Bad("CallDisplayList", "primitive without a drawable descriptor (list skipped)");
            if (!need(size_t{size} * count)) return;
            detail::DrawVertices(primitive, fmt, count, p);
            p += size_t{size} * count;
        } else {
            return (void)Bad("CallDisplayList", "unknown command (rest of the list skipped)");
        }
    }
}

} // namespace host::gx
