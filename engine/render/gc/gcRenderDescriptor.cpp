// Render descriptors on the console: sizes, primitives, quantisation, lock and unlock, writers.
#include "engine/render/gc/gcRenderDescriptor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/os/OS.h"

namespace gx = host::gx;

// The fixed-point formats and fraction bits that FloatToVertex16, FloatToNormal8 and
// FloatToTexture16 convert with. SetCurrentDescriptor overwrites them for the whole program, so a
// descriptor's values must be converted before it is called for another one.
int vtxformat = 3, vtxdecbit = 8;
int nrmformat = 1, nrmdecbit = 6;
int texformat = 3, texdecbit = 8;

// ---- Sizes and primitives -----------------------------------------------------------------------

int GetVertexSize(unsigned int format) {
    // Counted in 16-bit units, not bytes. A float position with a normal, a diffuse colour and one
    // float texture set is 6 + 6 + 2 + 4 = 18 units, or 36 bytes. The position cases exclude each
    // other, and the screen flag is tested first.
    int size;
    if (format & KEDO_FORMAT_SCREEN)
        size = 8;
    else if (format & KEDO_FORMAT_WEIGHTS)
        size = 14;
    else if (format & KEDO_FORMAT_POS16)
        size = 3;
    else
        size = 6;
    if (format & KEDO_FORMAT_NORMAL) size += 6;
    if (format & KEDO_FORMAT_PSIZE) host::os::Panic("gcCamera", 871, "unsupported vertex format PSIZE\n");
    if (format & KEDO_FORMAT_DIFFUSE) size += 2;
    if (format & KEDO_FORMAT_NBT) size += 18;
    if (format & KEDO_FORMAT_SPECULAR) size += 2;
    const int sets = KedoFormatTexCount(format);
    size += sets * ((format & KEDO_FORMAT_UV16) ? 2 : 4);
    return size;
}

gx::Primitive gxprimitivetype(unsigned int primitive) {
    // Only the low four bits choose. Of the multi-index codes, 7 is points, 9 a triangle strip and
    // 10 lines; 8 has no case and becomes triangles through the default, like any other unlisted
    // code.
    switch (primitive & 0xF) {
    case 1:
    case 7:
        return gx::POINTS;
    case 2:
    case 10:
        return gx::LINES;
    case 3:
        return gx::LINESTRIP;
    case 5:
    case 9:
        return gx::TRIANGLESTRIP;
    case 6:
        return gx::TRIANGLEFAN;
    default:
        return gx::TRIANGLES;
    }
}

bool gcIsMultiIndex(unsigned int primitive) {
    // These primitives keep a separate index for each attribute instead of one per vertex, so
    // their index count and stream counts are read differently (see gcElementCount and
    // StreamCount).
    const unsigned int code = primitive & 0xF;
    return code >= 7 && code <= 10;
}

int gcMultiIndexBlocks(unsigned int format) {
    // One block of indices for the position and one for each further attribute. A format with a
    // normal, a diffuse colour and two texture sets has 1 + 1 + 1 + 2 = 5; more than two sets add
    // no block at all.
    int blocks = 1;
    if (format & KEDO_FORMAT_NORMAL) ++blocks;
    if (format & KEDO_FORMAT_DIFFUSE) ++blocks;
    const int sets = KedoFormatTexCount(format);
    if (sets == 1)
        blocks += 1;
    else if (sets == 2)
        blocks += 2;
    return blocks;
}

int gcPrimitiveCount(unsigned int primitive, int n) {
    if (n <= 0) return 0;
    int count;
    switch (gxprimitivetype(primitive)) {
    case gx::TRIANGLESTRIP:
    case gx::TRIANGLEFAN:
        count = n - 2;
        break;
    case gx::LINES:
        count = n / 2;
        break;
    case gx::LINESTRIP:
        count = n - 1;
        break;
    case gx::POINTS:
        count = n;
        break;
    default:
        count = n / 3;
        break;
    }
    // A strip or fan of a single vertex would come out as -1.
    return count > 0 ? count : 0;
}

int gcElementCount(const KedoRenderDescriptor& d) {
    if (d.indexCount <= 0) return d.vertexCount > 0 ? d.vertexCount : 0;
    // The count covers the blocks of all attributes together: 60 indices in 5 blocks draw 12
    // elements.
    if (gcIsMultiIndex(d.primitive)) return d.indexCount / gcMultiIndexBlocks(d.format);
    return d.indexCount;
}

// ---- Quantisation ------------------------------------------------------------------------------

namespace {

struct Range {
    bool negative = false;
    // Lower than any magnitude, so a range that has scanned nothing gives 0 from Bits.
    float largest = -FLT_MAX;

    void Scan(const KedoStridedArray& s, int count, int components) {
        if (!s.data || count <= 0) return;
        // The stride counts floats, and 0 means that the elements are tightly packed.
        const int stride = s.stride > 0 ? s.stride : components;
        const float* p = static_cast<const float*>(s.data);
        for (int i = 0; i < count; ++i, p += stride) {
            for (int c = 0; c < components; ++c) {
                const float v = p[c];
                // A NaN fails this comparison and the one below, so it leaves the range as it was.
                if (v < 0.0f) negative = true;
                const float m = std::fabs(v);
                if (m > largest) largest = m;
            }
        }
    }
    // The smallest k >= 0 with 2^k - 1 >= the largest magnitude (32 at most).
    int Bits() const {
        // A largest magnitude of 1 gives k = 1, 1.5 gives 2 and 100 gives 7, since 2^7 - 1 = 127.
        // The limit of 32 ends the loop for an infinite value.
        int k = 0;
        while (k < 32 && !(std::ldexp(1.0, k) - 1.0 >= double(largest))) ++k;
        return k;
    }
};

int StreamCount(const KedoRenderDescriptor& d, int slot) {
    // With one index per attribute each stream has a length of its own; otherwise the streams all
    // run to the vertex count.
    if (gcIsMultiIndex(d.primitive)) return d.vertexRecord.streams[slot].count;
    return d.vertexCount;
}

int FractionBits(int total, int k, bool isSigned) {
    // What remains after k integer bits and the sign becomes the fraction. With magnitudes up to
    // 100 (k = 7), 16 bits leave 8 signed, where 100 becomes 25,600, or 9 unsigned, where it
    // becomes 51,200; both fit.
    const int bits = total - k - (isSigned ? 1 : 0);
    return bits > 0 ? bits : 0;
}

// v * 2^bits, the fraction dropped, saturated to [lo, hi].
long Fixed(float v, int bits, long lo, long hi) {
    const double scaled = std::trunc(std::ldexp(double(v), bits));
    // True only for NaN. This test and the two limits come before the cast, because converting a
    // NaN or an out-of-range double to long is undefined.
    if (!(scaled == scaled)) return 0;
    if (scaled < double(lo)) return lo;
    if (scaled > double(hi)) return hi;
    return long(scaled);
}

} // namespace

long ipow(long base, unsigned long exp) {
    // An exponent of 0 gives 1. The products are not checked, so the caller has to keep the result
    // within a long.
    long result = 1;
    while (exp--) result *= base;
    return result;
}

void SetCurrentDescriptor(KedoRenderDescriptor& d) {
    const KedoRenderVertexRecord& r = d.vertexRecord;
    // The streams are read as floats, so this has to see the source data before it is converted. A
    // missing stream leaves its range empty, which gives the unsigned format with all bits as
    // fraction: 16, or 8 for normals.
    Range positions, normals, uvs;
    positions.Scan(r.streams[KEDO_STREAM_POSITION], d.vertexCount, 3);
    const KedoStridedArray& n = r.streams[KEDO_STREAM_NORMAL];
    // A stream with a tangent frame has nine components per element, and all of them must fit the
    // one normal format.
    normals.Scan(n, StreamCount(d, KEDO_STREAM_NORMAL), n.components > 0 ? n.components : 3);
    for (int set = 0; set < 2; ++set)
        uvs.Scan(r.streams[KEDO_STREAM_UV0 + set], StreamCount(d, KEDO_STREAM_UV0 + set), 2);

    // Magnitudes of 2^15 and more would ask for negative fraction bits: they stay at 0 and the
    // values saturate instead.
    vtxformat = positions.negative ? gx::S16 : gx::U16;
    // Positions between -100 and 50 need k = 7 and a sign, which leaves 8 fraction bits, or steps
    // of 1/256.
    vtxdecbit = FractionBits(16, positions.Bits(), positions.negative);
    nrmformat = normals.negative ? gx::S8 : gx::U8;
    nrmdecbit = FractionBits(8, normals.Bits(), normals.negative);
    texformat = uvs.negative ? gx::S16 : gx::U16;
    texdecbit = FractionBits(16, uvs.Bits(), uvs.negative);
}

int16_t FloatToVertex16(float v) {
    // The unsigned value travels as a bit pattern in the signed result: 40,000 comes back as
    // -25,536, and a reader has to go by vtxformat to interpret it.
    if (vtxformat == gx::U16) return int16_t(uint16_t(Fixed(v, vtxdecbit, 0, 65535)));
    return int16_t(Fixed(v, vtxdecbit, -32768, 32767));
}

int16_t FloatToTexture16(float v) {
    if (texformat == gx::U16) return int16_t(uint16_t(Fixed(v, texdecbit, 0, 65535)));
    return int16_t(Fixed(v, texdecbit, -32768, 32767));
}

int8_t FloatToNormal8(float v) {
    // The same holds in 8 bits: 200 comes back as -56 and means 200 only under the unsigned
    // format.
    if (nrmformat == gx::U8) return int8_t(uint8_t(Fixed(v, nrmdecbit, 0, 255)));
    return int8_t(Fixed(v, nrmdecbit, -128, 127));
}

// ---- Writers -----------------------------------------------------------------------------------

namespace {

// The processor's quantising store: v * 2^shift rounded, saturated to signed 16 bits.
int16_t Quantize16(float v, int shift) {
    // Rounds where Fixed truncates: 0.1 with shift 8 is 25.6 and becomes 26 here but 25 there.
    // Values from the two paths can therefore differ by one step.
    const double scaled = std::nearbyint(std::ldexp(double(v), shift));
    if (!(scaled == scaled)) return 0;
    if (scaled <= -32768.0) return -32768;
    if (scaled >= 32767.0) return 32767;
    return int16_t(scaled);
}

bool Compressed(const KedoRenderVertexRecord& r) {
    // Either flag makes the stride count shorts for the whole vertex, its float attributes
    // included. A 16-bit position with one float texture set takes 3 + 4 = 7 shorts, which is no
    // whole number of floats. LayOut makes the same choice, and the two have to agree.
    return (r.format & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) != 0;
}

// The stream's next vertex, or null when all its vertices have been written (count is what
// remains); advances the stream.
uint8_t* Next(KedoRenderVertexRecord& r, int slot) {
    KedoStridedArray& s = r.streams[slot];
    if (!s.data || s.count <= 0) return nullptr;
    uint8_t* at = static_cast<uint8_t*>(s.data);
    // Only this attribute's stream moves on. Within a vertex the attributes may be written in any
    // order, but an attribute skipped for one vertex puts its later values one vertex too early.
    s.data = at + s.stride * (Compressed(r) ? 2 : 4);
    --s.count;
    return at;
}

void PutFloats(uint8_t* at, const float* v, int n) {
    // Copied as bytes because a float attribute need not be aligned: after a 16-bit position it
    // starts at offset 6.
    std::memcpy(at, v, sizeof(float) * size_t(n));
}

void PutShorts(uint8_t* at, const int16_t* v, int n) {
    std::memcpy(at, v, sizeof(int16_t) * size_t(n));
}

void PosBuffered3(KedoRenderVertexRecord& r, float x, float y, float z) {
    uint8_t* at = Next(r, KEDO_STREAM_POSITION);
    if (!at) return;
    // The scale is the record's own positionShift, not the vtxdecbit that SetCurrentDescriptor
    // chooses.
    if (r.format & KEDO_FORMAT_POS16) {
        const int16_t v[3] = {Quantize16(x, r.positionShift), Quantize16(y, r.positionShift),
                              Quantize16(z, r.positionShift)};
        PutShorts(at, v, 3);
    } else {
        const float v[3] = {x, y, z};
        PutFloats(at, v, 3);
    }
}

// The w component has room only in a screen-space slot; elsewhere it would land on the next field.
void PosBuffered4(KedoRenderVertexRecord& r, float x, float y, float z, float w) {
    uint8_t* at = Next(r, KEDO_STREAM_POSITION);
    if (!at) return;
    const int n = (r.format & KEDO_FORMAT_SCREEN) ? 4 : 3;
    if (r.format & KEDO_FORMAT_POS16) {
        const int16_t v[4] = {Quantize16(x, r.positionShift), Quantize16(y, r.positionShift),
                              Quantize16(z, r.positionShift), Quantize16(w, r.positionShift)};
        PutShorts(at, v, n);
    } else {
        const float v[4] = {x, y, z, w};
        PutFloats(at, v, n);
    }
}

void NormalBuffered3(KedoRenderVertexRecord& r, float x, float y, float z) {
    uint8_t* at = Next(r, KEDO_STREAM_NORMAL);
    if (!at) return;
    const float v[3] = {x, y, z};
    PutFloats(at, v, 3);
}

// The normal slot holds three floats (nine with a tangent frame); w is stored only where it fits.
void NormalBuffered4(KedoRenderVertexRecord& r, float x, float y, float z, float w) {
    uint8_t* at = Next(r, KEDO_STREAM_NORMAL);
    if (!at) return;
    const float v[4] = {x, y, z, w};
    PutFloats(at, v, (r.format & KEDO_FORMAT_NBT) ? 4 : 3);
}

void NBTBuffered(KedoRenderVertexRecord& r, const float (&values)[9]) {
    uint8_t* at = Next(r, KEDO_STREAM_NORMAL);
    if (!at) return;
    // Without a tangent frame the slot has room for three floats, so only the first three values
    // are kept.
    PutFloats(at, values, (r.format & KEDO_FORMAT_NBT) ? 9 : 3);
}

void UVBufferedTo(KedoRenderVertexRecord& r, int slot, float u, float v) {
    uint8_t* at = Next(r, slot);
    // The lock sets up streams only for the texture sets in the format, so writing a set that the
    // format lacks does nothing.
    if (!at) return;
    if (r.format & KEDO_FORMAT_UV16) {
        const int16_t q[2] = {Quantize16(u, r.textureShift), Quantize16(v, r.textureShift)};
        PutShorts(at, q, 2);
    } else {
        const float q[2] = {u, v};
        PutFloats(at, q, 2);
    }
}

void UVBuffered(KedoRenderVertexRecord& r, float u, float v) {
    UVBufferedTo(r, KEDO_STREAM_UV0, u, v);
}

void SecondUVBuffered(KedoRenderVertexRecord& r, float u, float v) {
    UVBufferedTo(r, KEDO_STREAM_UV0 + 1, u, v);
}

void ColorBuffered(KedoRenderVertexRecord& r, KedoColor c) {
    uint8_t* at = Next(r, KEDO_STREAM_DIFFUSE);
    if (!at) return;
    // The components are laid out one by one, so the stored order is R, G, B, A whatever the
    // processor's byte order.
    const uint8_t b[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(at, b, 4);
}

void SpecularColorBuffered(KedoRenderVertexRecord& r, KedoColor c) {
    uint8_t* at = Next(r, KEDO_STREAM_SPECULAR);
    if (!at) return;
    const uint8_t b[4] = {c.r, c.g, c.b, c.a};
    std::memcpy(at, b, 4);
}

// 0xAARRGGBB: bytes R, G, B, A in an uncompressed layout; as the word lies (A, R, G, B) in a
// compressed one.
void SpecularBuffered(KedoRenderVertexRecord& r, uint32_t argb) {
    uint8_t* at = Next(r, KEDO_STREAM_SPECULAR);
    if (!at) return;
    const uint8_t a = uint8_t(argb >> 24), red = uint8_t(argb >> 16), g = uint8_t(argb >> 8),
                  b = uint8_t(argb);
    // For 0x80FF4000 the compressed layout stores 80 FF 40 00 and the other one FF 40 00 80.
    if (Compressed(r)) {
        const uint8_t bytes[4] = {a, red, g, b};
        std::memcpy(at, bytes, 4);
    } else {
        const uint8_t bytes[4] = {red, g, b, a};
        std::memcpy(at, bytes, 4);
    }
}

// The direct writers hand their values straight to gx in the order of the calls and advance no
// stream. They are meant for use between the lock, which begins the primitive, and the unlock,
// which ends it.
void PosDirect3(KedoRenderVertexRecord&, float x, float y, float z) {
    gx::Position3f32(x, y, z);
}
// The fourth component is dropped, since the position goes out as three floats.
void PosDirect4(KedoRenderVertexRecord&, float x, float y, float z, float) {
    gx::Position3f32(x, y, z);
}
void PosDirectCompressed3(KedoRenderVertexRecord& r, float x, float y, float z) {
    gx::Position3s16(Quantize16(x, r.positionShift), Quantize16(y, r.positionShift),
                     Quantize16(z, r.positionShift));
}
void PosDirectCompressed4(KedoRenderVertexRecord& r, float x, float y, float z, float) {
    PosDirectCompressed3(r, x, y, z);
}
void NormalDirect3(KedoRenderVertexRecord&, float x, float y, float z) {
    gx::Normal3f32(x, y, z);
}
void NormalDirect4(KedoRenderVertexRecord&, float x, float y, float z, float) {
    gx::Normal3f32(x, y, z);
}
// A tangent frame goes out as three normals in a row, in the order of the array.
void NBTDirect(KedoRenderVertexRecord&, const float (&v)[9]) {
    gx::Normal3f32(v[0], v[1], v[2]);
    gx::Normal3f32(v[3], v[4], v[5]);
    gx::Normal3f32(v[6], v[7], v[8]);
}
void UVDirect(KedoRenderVertexRecord&, float u, float v) {
    gx::TexCoord2f32(u, v);
}
void UVDirectCompressed(KedoRenderVertexRecord& r, float u, float v) {
    gx::TexCoord2s16(Quantize16(u, r.textureShift), Quantize16(v, r.textureShift));
}
void ColorDirect(KedoRenderVertexRecord&, KedoColor c) {
    gx::Color4u8(c.r, c.g, c.b, c.a);
}
void SpecularDirect(KedoRenderVertexRecord&, uint32_t value) {
    gx::Color1u32(value);
}

} // namespace

void gcInstallBufferedWriters(KedoRenderVertexRecord& r) {
    // The buffered writers look at the record's format on each call, so one set serves all
    // layouts.
    KedoVertexWriters& w = r.writers;
    w.position4 = PosBuffered4;
    w.position3 = PosBuffered3;
    w.normal4 = NormalBuffered4;
    w.normal3 = NormalBuffered3;
    w.nbt = NBTBuffered;
    w.uv = UVBuffered;
    w.secondUv = SecondUVBuffered;
    w.color = ColorBuffered;
    w.specular = SpecularBuffered;
    w.specularColor = SpecularColorBuffered;
}

void gcInstallDirectWriters(KedoRenderVertexRecord& r) {
    KedoVertexWriters& w = r.writers;
    // The format is tested here once instead of on each write, so it has to be in the record
    // before this runs.
    const bool pos16 = (r.format & KEDO_FORMAT_POS16) != 0;
    const bool uv16 = (r.format & KEDO_FORMAT_UV16) != 0;
    w.position4 = pos16 ? PosDirectCompressed4 : PosDirect4;
    w.position3 = pos16 ? PosDirectCompressed3 : PosDirect3;
    w.normal4 = NormalDirect4;
    w.normal3 = NormalDirect3;
    w.nbt = NBTDirect;
    w.uv = uv16 ? UVDirectCompressed : UVDirect;
    // Both texture sets share one function; only the order of the calls within a vertex tells them
    // apart.
    w.secondUv = uv16 ? UVDirectCompressed : UVDirect;
    w.color = ColorDirect;
    w.specular = SpecularDirect;
    w.specularColor = ColorDirect;
}

void CalculateBinormalTangent(float nx, float ny, float nz, float& bx, float& by, float& bz, float& tx,
                              float& ty, float& tz) {
    // The general case crosses the x axis with the normal. A normal straight along y takes the x
    // axis itself as its binormal, which is already of unit length.
    if (ny == 1.0f || ny == -1.0f) {
        bx = 1.0f;
        by = 0.0f;
        bz = 0.0f;
    } else {
        bx = 0.0f;
        by = -nz;
        bz = ny;
        const float len2 = by * by + bz * bz;
        // A normal along x is parallel to the axis it is crossed with, so the length is 0. The
        // division is skipped, and binormal and tangent both come out as zero vectors.
        if (len2 > 0.0f) {
            const float inv = 1.0f / std::sqrt(len2);
            by *= inv;
            bz *= inv;
        }
    }
    // Tangent = normal x binormal. For the normal (0, 0, 1) the binormal is (0, -1, 0) and the
    // tangent (1, 0, 0).
    tx = ny * bz - nz * by;
    ty = nz * bx - nx * bz;
    tz = nx * by - ny * bx;
}

// ---- Lock and unlock ---------------------------------------------------------------------------

namespace {

gcCamera* CameraOf(const KedoRenderDescriptor& d) {
    // An unchecked downcast: the descriptor's camera has to be a gcCamera.
    return static_cast<gcCamera*>(d.camera);
}

// A buffer of at least bytes, made again when the one kept is too small for this lock.
gcBuffer* EnsureBuffer(gcBuffer*& slot, uint32_t& capacity, bool dynamic, uint32_t bytes) {
    // A larger buffer is kept for a smaller lock, so locking 100 vertices and then 60 of the same
    // format allocates once. The capacity still records the larger size.
    if (slot && capacity >= bytes) return slot;
    gcSetBuffer(slot, nullptr);
    // Slot and capacity are reset together, so a failed allocation leaves null and 0 and the next
    // lock tries again.
    capacity = 0;
    gcBuffer* b = new gcBuffer(dynamic, bytes);
    if (!b->GetBuffer()) {
        b->Release();
        return nullptr;
    }
    slot = b;
    capacity = bytes;
    return b;
}

void SetStream(KedoStridedArray& s, uint8_t* data, int stride, int components, int count) {
    s = KedoStridedArray{data, stride, components, count};
}

// Interleaved layout of one vertex in the buffer (see GetVertexSize for the sizes).
void LayOut(KedoRenderVertexRecord& r, easyRenderDescriptorCooky& c, uint8_t* base, int size, int count) {
    const uint32_t f = r.format;
    const bool compressed = (f & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) != 0;
    // Strides are in floats for a plain layout and in shorts for a compressed one. The halving is
    // exact because sizes without 16-bit attributes are even: 18 units become 9 floats, with the
    // normal at byte 12, diffuse at 24 and the texture set at 28.
    const int stride = compressed ? size : size / 2;
    r.vertexSize = stride;
    int offset = 0;
    SetStream(r.streams[KEDO_STREAM_POSITION], base, stride, (f & KEDO_FORMAT_SCREEN) ? 4 : 3, count);
    // The writers move the stream pointers forward as they go, so the start of each attribute is
    // kept here as well.
    c.positions = base;
    offset = (f & KEDO_FORMAT_SCREEN) ? 16 : (f & KEDO_FORMAT_POS16) ? 6 : 12;
    if (f & KEDO_FORMAT_WEIGHTS) {
        SetStream(r.streams[KEDO_STREAM_WEIGHTS], base + offset, stride, 4, count);
        c.blend = base + offset;
        offset += 16;
    }
    if (f & KEDO_FORMAT_NORMAL) {
        const bool nbt = (f & KEDO_FORMAT_NBT) != 0;
        SetStream(r.streams[KEDO_STREAM_NORMAL], base + offset, stride, nbt ? 9 : 3, count);
        c.normals = base + offset;
        offset += nbt ? 36 : 12;
    }
    if (f & KEDO_FORMAT_DIFFUSE) {
        SetStream(r.streams[KEDO_STREAM_DIFFUSE], base + offset, stride, 1, count);
        c.diffuse = base + offset;
        offset += 4;
    }
    if (f & KEDO_FORMAT_SPECULAR) {
        SetStream(r.streams[KEDO_STREAM_SPECULAR], base + offset, stride, 1, count);
        c.specular = base + offset;
        offset += 4;
    }
    const int sets = KedoFormatTexCount(f);
    const int setBytes = (f & KEDO_FORMAT_UV16) ? 4 : 8;
    for (int set = 0; set < sets && set < kKedoMaxUVSets; ++set) {
        SetStream(r.streams[KEDO_STREAM_UV0 + set], base + offset, stride, 2, count);
        // Every set up to the maximum gets a stream, but start addresses are kept for the first
        // two only.
        if (set == 0) c.uv0 = base + offset;
        if (set == 1) c.uv1 = base + offset;
        offset += setBytes;
    }
}

void ClearStreams(easyRenderDescriptorCooky& c) {
    // Clears the addresses of the previous lock, so an attribute that the new format lacks does
    // not keep pointing into the buffer.
    c.positions = c.blend = c.diffuse = c.specular = c.normals = c.uv0 = c.uv1 = nullptr;
    c.indices = nullptr;
}

} // namespace

void gcLockRenderDescriptor(KedoRenderDescriptor& d, bool dynamic) {
    KedoRenderVertexRecord& r = d.vertexRecord;
    // Cleared before any early return, so a lock that fails leaves no streams or writers from an
    // earlier one.
    r.Clear();
    if (d.vertexCount <= 0) return;
    // Format and shifts go in first, because choosing the writers and laying out the buffer both
    // read them from the record.
    r.format = d.format;
    r.positionShift = d.positionShift;
    r.textureShift = d.textureShift;
    // Made at the first lock and kept on the descriptor, which lets later locks reuse its buffers.
    if (!d.cooky) d.cooky = CreateEasyCooky();
    auto* base = static_cast<gcRenderDescriptorCooky*>(d.cooky);
    if (base->kind != gcRenderDescriptorCooky::kEasy) {
        host::os::Report(
            "gcLockRenderDescriptor: descriptor holds static driver data and cannot be locked\n");
        r.Clear();
        return;
    }
    auto* c = static_cast<easyRenderDescriptorCooky*>(base);
    c->dynamic = dynamic ? 1 : 0;
    c->primitive = gxprimitivetype(d.primitive);
    c->primitiveCount = gcPrimitiveCount(d.primitive, gcElementCount(d));

    // Direct drawing needs no buffers: the writers feed gx at once, so the primitive is begun here
    // and stays open until the unlock.
    if (d.format & KEDO_FORMAT_DIRECT) {
        gcInstallDirectWriters(r);
        gcCamera* camera = CameraOf(d);
        if (d.format & KEDO_FORMAT_DISPLAY_LIST)
            camera->BeginDisplayList(d);
        else
            camera->BeginDirectData(d);
        return;
    }

    c->vertexCount = d.vertexCount;
    c->indexCount = d.indexCount > 0 ? d.indexCount : 0;
    ClearStreams(*c);
    d.indices = nullptr;
    if (d.indexCount > 0) {
        gcBuffer* ib = EnsureBuffer(c->indexBuffer, c->indexBytes, dynamic, uint32_t(d.indexCount) * 2u);
        if (ib) {
            c->indices = static_cast<uint16_t*>(ib->GetBuffer());
            d.indices = c->indices;
        } else {
            host::os::Report("index buffer is NULL\n");
            // Without indices the lock still goes on to the vertex buffer, and the unlock keeps
            // this count at 0 because it finds no index pointer.
            c->indexCount = 0;
        }
    }
    // The size is in 16-bit units, hence the factor of 2 for the buffer's bytes.
    const int size = GetVertexSize(d.format);
    gcBuffer* vb =
        EnsureBuffer(c->vertexBuffer, c->vertexBytes, dynamic, uint32_t(d.vertexCount) * uint32_t(size) * 2u);
    if (!vb) {
        // Nothing can be written or drawn: the record stays without streams or writers.
        host::os::Report("vertex buffer is NULL\n");
        c->vertexCount = 0;
        c->primitiveCount = 0;
        r.Clear();
        return;
    }
    gcInstallBufferedWriters(r);
    LayOut(r, *c, static_cast<uint8_t*>(vb->GetBuffer()), size, d.vertexCount);
}

void gcUnlockRenderDescriptor(KedoRenderDescriptor& d) {
    // The lock returns early for an empty descriptor too, so no primitive was begun that would
    // need ending here.
    if (!d.cooky || d.vertexCount <= 0) return;
    auto* base = static_cast<gcRenderDescriptorCooky*>(d.cooky);
    if (base->kind != gcRenderDescriptorCooky::kEasy) return;
    auto* c = static_cast<easyRenderDescriptorCooky*>(base);
    gcCamera* camera = CameraOf(d);

    if (d.format & KEDO_FORMAT_DIRECT) {
        // Closes the primitive that the lock began. It has to come before the display list is
        // ended or the render state is put back.
        gx::End();
        if (d.format & KEDO_FORMAT_DISPLAY_LIST) {
            const uint32_t size = gx::EndDisplayList();
            // The list buffer is cut down to the bytes recorded. A size of 0 means that the
            // commands did not fit.
            if (c->displayList) c->displayList->Resize(size);
            c->displayListSize = size;
            if (size == 0)
                host::os::Report("gcUnlockRenderDescriptor: display list over %u bytes dropped\n",
                                 kDisplayListBytes);
        } else {
            // An immediate draw is finished at this point, so the material state, the depth state
            // and the colour multiplier are put back before they can affect the next draw.
            if (gcMaterial* m = KedoCast<gcMaterial>(d.material)) m->CleanupRenderState(camera);
            camera->RestoreDepthAfterDraw(d);
            gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
        }
        return;
    }

    if (!c->vertexBuffer) return;
    // The counts are read from the descriptor again, so a caller that wrote fewer vertices than it
    // locked can lower them before the unlock.
    c->vertexCount = d.vertexCount;
    c->indexCount = c->indices ? d.indexCount : 0;
    c->primitiveCount = gcPrimitiveCount(d.primitive, gcElementCount(d));
    if (!c->dynamic) {
        // The graphics processor reads main memory and not the processor's cache, so the vertices
        // and indices just written have to be flushed out. Dynamic buffers are left out here.
        host::os::DCFlushRange(c->vertexBuffer->GetBuffer(), c->vertexBuffer->GetSize());
        if (c->indexBuffer) host::os::DCFlushRange(c->indexBuffer->GetBuffer(), c->indexBuffer->GetSize());
    }
    if (!(d.format & KEDO_FORMAT_DISPLAY_LIST)) return;

    // The old list goes first, and its address and size are cleared with it, so a recording that
    // fails cannot leave a stale list to be drawn.
    gcSetBuffer(c->displayList, nullptr);
    c->displayListAddress = nullptr;
    c->displayListSize = 0;
    auto* list = new gcBuffer(c->dynamic, 0);
    if (!list->GetBuffer()) {
        list->Release();
        host::os::Panic("gcCamera", __LINE__, "vertex buffer is NULL\n");
    }
    c->displayList = list;
    // The list is written to memory past the processor's cache. Lines still cached for this range
    // could otherwise be written back over it or be read in its place.
    host::os::DCInvalidateRange(list->GetBuffer(), kDisplayListBytes);
    gx::BeginDisplayList(list->GetBuffer(), kDisplayListBytes);
    if (c->indexCount <= 0) {
        RenderDirect(d);
    } else {
        // A dynamic buffer was not flushed above, so that happens before the indexed draw is
        // recorded. The vertex cache is invalidated as well, because a reused buffer has new
        // contents at the same address.
        if (c->dynamic) {
            host::os::DCFlushRange(c->vertexBuffer->GetBuffer(), c->vertexBuffer->GetSize());
            gx::InvalidateVtxCache();
        }
        RenderIndexedStatic(d, true);
    }
    const uint32_t size = gx::EndDisplayList();
    list->Resize(size);
    if (size == 0) {
        host::os::Report("gcUnlockRenderDescriptor: display list over %u bytes dropped\n", kDisplayListBytes);
        // Address and size are still null and 0 from above, so after an overflow the descriptor
        // simply has no list.
        gcSetBuffer(c->displayList, nullptr);
        return;
    }
    // Set only once the recording has succeeded, so a list address always comes with a size above
    // 0.
    c->displayListAddress = list->GetBuffer();
    c->displayListSize = size;
}
