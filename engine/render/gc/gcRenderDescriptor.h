// The console driver's side of render descriptors: vertex sizes and primitive codes, strip and
// multi-index layouts, the quantisation of compressed data, locking and unlocking, and the vertex
// writers that a lock installs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/KedoRenderDescriptor.h"
#include "host/gx/GX.h"

// Size of one interleaved vertex in 16-bit units. Point size (0x8) is not supported: a fatal stop.
int GetVertexSize(unsigned int format);
// The hardware primitive of a primitive code (low 4 bits of the descriptor's primitive).
host::gx::Primitive gxprimitivetype(unsigned int primitive);
// Codes 7 to 10 keep one block of indices per attribute.
bool gcIsMultiIndex(unsigned int primitive);
// Index blocks of a multi-index list: positions, then normals, diffuse colours and texture sets as
// the format holds them.
int gcMultiIndexBlocks(unsigned int format);
// Primitives drawn from n indices (or vertices) of a primitive code; never negative.
int gcPrimitiveCount(unsigned int primitive, int n);
// Indices (or vertices without indices) per attribute: the index count divided by the blocks for
// multi-index codes.
int gcElementCount(const KedoRenderDescriptor& d);

// Splits a strip list at its markers: the first two indices of each strip carry bit 15. Calls
// emit(first, count) for each strip, in order.
template <typename Emit>
void gcForEachStrip(const uint16_t* indices, int count, Emit&& emit) {
    int start = 0;
    int pending = 2;
    for (int i = 0; i < count; ++i) {
        if (!(indices[i] & kKedoStripMarker)) continue;
        if (pending > 0) {
            --pending;
        } else {
            if (i > start) emit(start, i - start);
            start = i;
            pending = 1;
        }
    }
    if (count > start) emit(start, count - start);
}

// Index block of each attribute: block 0 holds the positions; in a single-index list every
// attribute uses block 0. perBlock is the number of indices in one block.
struct gcIndexBlocks {
    int perBlock = 0;
    int normal = 0, diffuse = 0, uv0 = 0, uv1 = 0;
};
gcIndexBlocks gcFindIndexBlocks(const KedoRenderDescriptor& d);
// Entries of a source stream: its own count in a multi-index descriptor (when it gives one), else
// the vertex count.
int gcStreamCount(const KedoRenderDescriptor& d, int slot);

// Draws count vertices as one primitive, or in pieces of whole primitives when Begin's 16-bit
// count cannot hold them (strips and fans cannot be split: reported and skipped).
template <typename Send>
void gcDrawBatch(host::gx::Primitive prim, int count, Send&& send) {
    int per = 65535;
    if (prim == host::gx::LINES) per = 65534;
    if (prim == host::gx::TRIANGLES) per = 65535 - 65535 % 3;
    const bool splittable =
        prim == host::gx::TRIANGLES || prim == host::gx::LINES || prim == host::gx::POINTS;
    if (count > per && !splittable) return;
    for (int first = 0; first < count; first += per) {
        const int n = count - first < per ? count - first : per;
        host::gx::Begin(prim, host::gx::VTXFMT0, uint16_t(n));
        for (int k = first; k < first + n; ++k) send(k);
        host::gx::End();
    }
}

// ---- Quantisation of compressed data -------------------------------------------------------------
// Component types and fraction bits chosen by SetCurrentDescriptor.
extern int vtxformat, vtxdecbit, nrmformat, nrmdecbit, texformat, texdecbit;
// Chooses the quantisation of d's positions, normals and texture coordinates from their signs and
// largest magnitudes. Fraction bits never go below 0.
void SetCurrentDescriptor(KedoRenderDescriptor& d);
// v times 2^fraction bits, the fraction dropped, saturated to the stored type.
int16_t FloatToVertex16(float v);
int16_t FloatToTexture16(float v);
int8_t FloatToNormal8(float v);
long ipow(long base, unsigned long exp);

// ---- Lock and unlock -----------------------------------------------------------------------------
void gcLockRenderDescriptor(KedoRenderDescriptor& d, bool dynamic);
void gcUnlockRenderDescriptor(KedoRenderDescriptor& d);
// Largest display list a descriptor records.
constexpr uint32_t kDisplayListBytes = 0x40000;

// ---- Static driver data ------------------------------------------------------------------------
// Strip lists of a static descriptor hold at most this many strips.
constexpr int kMaxStrips = 1024;
// Skinned vertices name at most this palette entry.
constexpr int kMaxPaletteIndex = 63;

// Builds the static driver data of a whole mesh batch: skinned (KEDO_FORMAT_WEIGHTS),
// environment-mapped (planar-reflective material) or compressed. Initialising a descriptor that
// already has static data is a fatal stop. A descriptor whose data cannot be drawn safely (indices
// past their streams, too many strips, a display list over 256 KB, palette entries over 63) is
// reported and draws nothing.
void gcInitRenderDescriptor(KedoRenderDescriptor& d, bool dynamic);
void gcInitRenderDescriptorCompressed(KedoRenderDescriptor& d, bool dynamic);
// The skinned and environment-mapped builders are declared in gcRenderDescriptorSkin.h and
// gcRenderDescriptorReflective.h.
// The line list along the quad edges of d's strips (two indices a segment, one block per index
// block of d): 1 + 3 x (L - 2) / 2 segments for a strip of L indices. Returns the primitive code of
// the list (10), or d's own code when d has no indices. d itself is not changed: its index list
// belongs to its owner.
uint32_t OutlineQuads(const KedoRenderDescriptor& d, std::vector<uint16_t>& out);

// Material kinds the driver treats specially, by their kind id.
enum : unsigned int {
    kMaterialIdPlanarReflective = 17,
    kMaterialIdIceReflection = 21,
    kMaterialIdIceRefraction = 22,
    kMaterialIdEmboss = 23,
    kMaterialIdGloss = 26,
    kMaterialIdWireframe = 27,
    kMaterialIdEnergy = 28,
};
// The kind id of a console material; 0 for none (or a material that is not a console one).
unsigned int gcMaterialKindOf(KedoMaterial* material);

// ---- Writers -------------------------------------------------------------------------------------
// Buffered writers store into the locked vertex buffer and advance their stream; direct writers
// send each value to the graphics FIFO while a draw or display list is open.
void gcInstallBufferedWriters(KedoRenderVertexRecord& record);
void gcInstallDirectWriters(KedoRenderVertexRecord& record);

// Builds a tangent frame from a normal: binormal (1, 0, 0) x n normalised (or (1, 0, 0) when n is
// straight up or down), tangent n x binormal.
void CalculateBinormalTangent(float nx, float ny, float nz, float& bx, float& by, float& bz, float& tx,
                              float& ty, float& tz);
