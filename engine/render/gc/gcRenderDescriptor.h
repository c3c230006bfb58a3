// The console driver's side of render descriptors: vertex sizes and primitive codes, strip and
// multi-index layouts, the quantisation of compressed data, locking and unlocking, and the vertex
// writers that a lock installs.
#pragma once

#include <cstdint>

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

// ---- Writers -------------------------------------------------------------------------------------
// Buffered writers store into the locked vertex buffer and advance their stream; direct writers
// send each value to the graphics FIFO while a draw or display list is open.
void gcInstallBufferedWriters(KedoRenderVertexRecord& record);
void gcInstallDirectWriters(KedoRenderVertexRecord& record);

// Builds a tangent frame from a normal: binormal (1, 0, 0) x n normalised (or (1, 0, 0) when n is
// straight up or down), tangent n x binormal.
void CalculateBinormalTangent(float nx, float ny, float nz, float& bx, float& by, float& bz, float& tx,
                              float& ty, float& tz);
