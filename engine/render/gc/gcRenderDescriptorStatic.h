// What the builders of static driver data share: the attributes of a batch, reading its source
// streams, laying its arrays out in one buffer, checking its indices and strips, sending its
// indexed primitives and recording its display list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "host/gx/GX.h"

namespace gcStaticBatch {

inline constexpr const char* kInitTwice = "Init called multiple times on the same vertex buffer !";

// One attribute of a static batch: its quantised (or float) array and its index block.
struct Attribute {
    bool present = false;
    uint8_t* array = nullptr;
    int count = 0;     // entries in the array
    int elemBytes = 0; // distance between entries
    int block = 0;     // index block in a multi-index list
    bool index8 = false;
};

// Element i of a source stream (stride in 32-bit units; 0 means packed components).
const uint8_t* SourceAt(const KedoStridedArray& s, int i, int components);
// n floats of element i (zeros for a stream without data).
void ReadFloats(const KedoStridedArray& s, int i, float* out, int n);
// The 32-bit word of element i (all ones for a stream without data).
void ReadWord(const KedoStridedArray& s, int i, uint8_t out[4]);

// Every index of every block must name an entry of its attribute's array: the hardware reads the
// arrays without bounds.
bool IndicesInRange(const KedoRenderDescriptor& d, const gcIndexBlocks& b,
                    std::initializer_list<const Attribute*> attrs);

// Walks the batches of an indexed list: strips split at their markers, anything else one batch.
template <typename Emit>
void ForEachBatch(host::gx::Primitive prim, const uint16_t* indices, int n, Emit&& emit) {
    if (prim == host::gx::TRIANGLESTRIP)
        gcForEachStrip(indices, n, emit);
    else
        emit(0, n);
}

// The colour arrays as they stand, from the descriptor's streams.
void FillColours(const KedoVertexRecord& r, const Attribute& clr, const Attribute& spc);
// The same, and the texture coordinates in 16-bit fixed point.
void FillColoursAndTexCoords(const KedoVertexRecord& r, const Attribute& clr, const Attribute& spc,
                             const Attribute& uv0, const Attribute& uv1);
// Sends an indexed batch's primitives, each attribute's index taken from its own block of the list
// (the specular colour shares the position's index).
void SendIndexedBatches(host::gx::Primitive prim, const uint16_t* idx, int n, const Attribute& pos,
                        const Attribute& nrm, const Attribute& clr, const Attribute& spc,
                        const Attribute& uv0, const Attribute& uv1);

// Opens a static display list of up to 256 KB; null (reported) when no buffer can be had.
gcBuffer* OpenDisplayList(int line);
// Closes the list and shrinks its buffer; an overflowing list is dropped with a message.
uint32_t CloseDisplayList(gcBuffer*& list, const char* what);
gcBuffer* MakeBuffer(bool dynamic, uint32_t size, int line);
// One buffer holding every present attribute's array back to back, stored in slot; each
// attribute learns where its array starts and whether 8-bit indices reach all of it.
template <size_t N>
void LayOutArrays(Attribute* (&attrs)[N], bool dynamic, int line, gcBuffer*& slot) {
    uint32_t size = 0;
    for (const Attribute* a : attrs)
        if (a->present) size += uint32_t(a->elemBytes) * uint32_t(a->count);
    gcBuffer* vb = MakeBuffer(dynamic, size, line);
    gcSetBuffer(slot, vb);
    vb->Release();
    uint8_t* at = static_cast<uint8_t*>(vb->GetBuffer());
    for (Attribute* a : attrs) {
        if (!a->present) continue;
        a->array = at;
        a->index8 = a->count <= 255;
        at += size_t(a->elemBytes) * size_t(a->count);
    }
}
// Checks what a strip list may hold; false (reported) when the batch cannot be drawn.
bool CheckStrips(const KedoRenderDescriptor& d, host::gx::Primitive prim, int perBlock, const char* what);

} // namespace gcStaticBatch
