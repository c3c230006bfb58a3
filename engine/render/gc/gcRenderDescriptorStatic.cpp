// Static driver data of whole mesh batches: what the builders share, compressed display lists and
// their dispatch (the skinned and environment-mapped builders have files of their own).
#include "engine/render/gc/gcRenderDescriptorStatic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderDescriptorReflective.h"
#include "engine/render/gc/gcRenderDescriptorSkin.h"
#include "host/os/OS.h"

namespace gx = host::gx;
using namespace gcStaticBatch;

// ---- Shared helpers ------------------------------------------------------------------------------

gcIndexBlocks gcFindIndexBlocks(const KedoRenderDescriptor& d) {
    // A multi-index list is a row of equally long blocks, one per attribute, positions first. The
    // attributes present take the next numbers in the order normal, diffuse, first and second
    // texture set. With normals and one texture set, normals are block 1 and texture coordinates
    // block 2, so 24 indices split three ways give 8 per block. In a single-index list all
    // attributes share one block.
    gcIndexBlocks b;
    if (d.indexCount <= 0) return b;
    if (!gcIsMultiIndex(d.primitive)) {
        b.perBlock = d.indexCount;
        return b;
    }
    b.perBlock = d.indexCount / gcMultiIndexBlocks(d.format);
    int block = 0;
    if (d.format & KEDO_FORMAT_NORMAL) b.normal = ++block;
    if (d.format & KEDO_FORMAT_DIFFUSE) b.diffuse = ++block;
    const int sets = KedoFormatTexCount(d.format);
    if (sets == 1 || sets == 2) b.uv0 = ++block;
    if (sets == 2) b.uv1 = ++block;
    return b;
}

int gcStreamCount(const KedoRenderDescriptor& d, int slot) {
    // In a multi-index mesh each stream has its own indices and so may have its own length.
    // Otherwise, or when the stream gives no count, it is as long as the positions. A negative
    // vertex count becomes 0.
    const int own = d.vertexRecord.streams[slot].count;
    if (gcIsMultiIndex(d.primitive) && own > 0) return own;
    return d.vertexCount > 0 ? d.vertexCount : 0;
}

unsigned int gcMaterialKindOf(KedoMaterial* material) {
    // A material that does not cast to gcMaterial gives kind 0.
    gcMaterial* m = KedoCast<gcMaterial>(material);
    return m ? m->GetMaterialID() : 0;
}

namespace {

int CountStrips(const uint16_t* indices, int n) {
    int strips = 0;
    gcForEachStrip(indices, n, [&](int, int) { ++strips; });
    return strips;
}

// 8-bit index writes taking the index as the 16-bit ones do, so that either fits one pointer.
void Position8(uint16_t i) {
    // The cast drops the high byte, so these four writes suit just indices below 256;
    // SendIndexedBatches picks them for attributes marked index8.
    gx::Position1x8(uint8_t(i));
}
void Normal8(uint16_t i) {
    gx::Normal1x8(uint8_t(i));
}
void Color8(uint16_t i) {
    gx::Color1x8(uint8_t(i));
}
void TexCoord8(uint16_t i) {
    gx::TexCoord1x8(uint8_t(i));
}

} // namespace

namespace gcStaticBatch {

const uint8_t* SourceAt(const KedoStridedArray& s, int i, int components) {
    // Strides count 4-byte words. One of 0 or less means tightly packed, and the element's own
    // size is the step: element 5 of a 4-word record starts at byte 5 * 4 * 4 = 80, while with a
    // stride of 9 it starts at 180.
    const int stride = s.stride > 0 ? s.stride : components;
    return static_cast<const uint8_t*>(s.data) + size_t(i) * size_t(stride) * 4u;
}

void ReadFloats(const KedoStridedArray& s, int i, float* out, int n) {
    // A missing stream reads as zeros, so callers can fill an attribute that the format names but
    // the mesh does not supply.
    if (!s.data) {
        for (int k = 0; k < n; ++k) out[k] = 0.0f;
        return;
    }
    std::memcpy(out, SourceAt(s, i, n), sizeof(float) * size_t(n));
}

void ReadWord(const KedoStridedArray& s, int i, uint8_t out[4]) {
    if (!s.data) {
        // A missing colour stream reads as opaque white.
        std::memset(out, 0xFF, 4);
        return;
    }
    std::memcpy(out, SourceAt(s, i, 1), 4);
}

bool IndicesInRange(const KedoRenderDescriptor& d, const gcIndexBlocks& b,
                    std::initializer_list<const Attribute*> attrs) {
    // Attributes often share a block (all of them in a single-index list): each block's largest
    // index is found once and held against every attribute that reads it.
    constexpr int kBlocks = 8;
    int largest[kBlocks];
    bool scanned[kBlocks] = {};
    for (const Attribute* a : attrs) {
        if (!a->present) continue;
        if (a->block < 0 || a->block >= kBlocks) return false;
        if (!scanned[a->block]) {
            // Block b starts b * perBlock indices into the list. An empty block leaves the maximum
            // at -1, which passes for any count from 0 up.
            const uint16_t* idx = d.indices + size_t(a->block) * size_t(b.perBlock);
            int most = -1;
            // The mask takes off the strip marker, which would otherwise make an index look far
            // too large.
            for (int k = 0; k < b.perBlock; ++k) most = std::max(most, int(idx[k] & kKedoIndexMask));
            largest[a->block] = most;
            scanned[a->block] = true;
        }
        if (largest[a->block] >= a->count) return false;
    }
    return true;
}

void FillColours(const KedoVertexRecord& r, const Attribute& clr, const Attribute& spc) {
    if (clr.present)
        for (int i = 0; i < clr.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_DIFFUSE], i, clr.array + 4 * size_t(i));
    if (spc.present)
        for (int i = 0; i < spc.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_SPECULAR], i, spc.array + 4 * size_t(i));
}

void FillColoursAndTexCoords(const KedoVertexRecord& r, const Attribute& clr, const Attribute& spc,
                             const Attribute& uv0, const Attribute& uv1) {
    FillColours(r, clr, spc);
    for (int set = 0; set < 2; ++set) {
        const Attribute& a = set == 0 ? uv0 : uv1;
        if (!a.present) continue;
        for (int i = 0; i < a.count; ++i) {
            float uv[2];
            ReadFloats(r.streams[KEDO_STREAM_UV0 + set], i, uv, 2);
            const int16_t q[2] = {FloatToTexture16(uv[0]), FloatToTexture16(uv[1])};
            // The step is the element size and not the 4 bytes written, since elements of the
            // second set are 8 bytes long.
            std::memcpy(a.array + size_t(i) * size_t(a.elemBytes), q, 4);
        }
    }
}

// Sends the vertices of a batch as indices. Before the call, the same attributes must be declared
// with index sizes that match their index8 flags, as the stream itself does not tell them apart.
void SendIndexedBatches(gx::Primitive prim, const uint16_t* idx, int n, const Attribute& pos,
                        const Attribute& nrm, const Attribute& clr, const Attribute& spc,
                        const Attribute& uv0, const Attribute& uv1) {
    // The attributes sent, in the vertex's order, each with its index block and its write: chosen
    // once for the batch rather than tested again at every vertex.
    struct Send {
        const uint16_t* block;
        void (*write)(uint16_t);
    };
    Send sends[6];
    int count = 0;
    auto add = [&](const Attribute& a, int block, void (*write8)(uint16_t), void (*write16)(uint16_t)) {
        // An absent attribute gets no entry, so the inner loop needs no tests. The write is chosen
        // by the attribute's index8, which must be final by now.
        if (a.present) sends[count++] = Send{idx + size_t(block) * size_t(n), a.index8 ? write8 : write16};
    };
    add(pos, pos.block, Position8, gx::Position1x16);
    add(nrm, nrm.block, Normal8, gx::Normal1x16);
    add(clr, clr.block, Color8, gx::Color1x16);
    // Specular colours are indexed by the position index.
    add(spc, pos.block, Color8, gx::Color1x16);
    add(uv0, uv0.block, TexCoord8, gx::TexCoord1x16);
    add(uv1, uv1.block, TexCoord8, gx::TexCoord1x16);
    // The batches are found in idx, the position block. Vertex k then takes entry k of each block:
    // with 8 indices per block, vertex 3 reads its position index at 3 and its block 1 index at
    // 11.
    ForEachBatch(prim, idx, n, [&](int first, int length) {
        gcDrawBatch(prim, length, [&](int j) {
            const int k = first + j;
            for (const Send* s = sends; s != sends + count; ++s)
                s->write(uint16_t(s->block[k] & kKedoIndexMask));
        });
    });
}

gcBuffer* OpenDisplayList(int line) {
    auto* list = new gcBuffer(0, 0);
    if (!list->GetBuffer()) {
        list->Release();
        host::os::Panic("gcCamera", line, "vertex buffer is NULL\n");
    }
    // GX writes the list to memory past the CPU cache. Cached lines of this range are discarded
    // first, or they could later be written back over the list or hide it from the CPU.
    host::os::DCInvalidateRange(list->GetBuffer(), kDisplayListBytes);
    gx::BeginDisplayList(list->GetBuffer(), kDisplayListBytes);
    return list;
}

uint32_t CloseDisplayList(gcBuffer*& list, const char* what) {
    // GX returns 0 when the list outgrew its buffer. The caller's pointer is then set to null,
    // which is why it is passed by reference.
    const uint32_t size = gx::EndDisplayList();
    if (size == 0) {
        host::os::Report("%s: display list over %u bytes; the batch is not drawn\n", what, kDisplayListBytes);
        list->Release();
        list = nullptr;
        return 0;
    }
    // Cuts the buffer down from the full recording size to the bytes used. Callers ask for its
    // address after this call, not before.
    list->Resize(size);
    return size;
}

gcBuffer* MakeBuffer(bool dynamic, uint32_t size, int line) {
    // The size is rounded up to a multiple of 4: 10 bytes become 12.
    auto* b = new gcBuffer(dynamic ? 1 : 0, (size + 3u) & ~3u);
    if (!b->GetBuffer()) {
        b->Release();
        host::os::Panic("gcCamera", line, "vertex buffer is NULL\n");
    }
    return b;
}

bool CheckStrips(const KedoRenderDescriptor& d, gx::Primitive prim, int perBlock, const char* what) {
    // Just triangle strips have a limit on their number; other primitives, and meshes without
    // indices, pass. The caller gives the length of one block, so strips are counted in the
    // position block alone.
    if (prim != gx::TRIANGLESTRIP || !d.indices) return true;
    const int strips = CountStrips(d.indices, perBlock);
    if (strips > kMaxStrips) {
        host::os::Report("%s: %d strips are more than %d; the batch is not drawn\n", what, strips,
                         kMaxStrips);
        return false;
    }
    return true;
}

} // namespace gcStaticBatch

// ---- Wireframe outlines -------------------------------------------------------------------------

uint32_t OutlineQuads(const KedoRenderDescriptor& d, std::vector<uint16_t>& out) {
    // Turns each strip into line segments along the edges of its quads, leaving out the diagonals.
    // A strip of 4 gives the edges 0-1, 0-2, 2-3 and 1-3, so 8 indices. A vertex left over after
    // the last full quad gets no edge, and strips shorter than 2 give nothing. Without indices,
    // out stays empty and the primitive code is returned unchanged.
    out.clear();
    if (!d.indices || d.indexCount <= 0) return d.primitive & 0xF;
    const bool multi = gcIsMultiIndex(d.primitive);
    const int blocks = multi ? gcMultiIndexBlocks(d.format) : 1;
    const int n = d.indexCount / blocks;
    // Each block is cut at the same strip positions and gives the same number of indices, so the
    // blocks of the outline stay equally long and in step with one another.
    for (int b = 0; b < blocks; ++b) {
        const uint16_t* block = d.indices + size_t(b) * size_t(n);
        // Strips are found in the position block: only it is sure to carry the markers.
        gcForEachStrip(d.indices, n, [&](int first, int length) {
            const uint16_t* s = block + first;
            auto seg = [&](int a, int c) {
                // Markers are masked off, as the segments no longer form strips.
                out.push_back(uint16_t(s[a] & kKedoIndexMask));
                out.push_back(uint16_t(s[c] & kKedoIndexMask));
            };
            if (length < 2) return;
            seg(0, 1);
            for (int k = 0; k < (length - 2) / 2; ++k) {
                seg(2 * k, 2 * k + 2);
                seg(2 * k + 2, 2 * k + 3);
                seg(2 * k + 1, 2 * k + 3);
            }
        });
    }
    return KedoRenderDescriptor::kMultiLines;
}

// ---- Compressed static meshes -------------------------------------------------------------------

void gcInitRenderDescriptorCompressed(KedoRenderDescriptor& d, bool dynamic) {
    // Unlike the skinned builder, this one cannot rebuild: a descriptor that already has driver
    // data stops the program.
    if (d.cooky) host::os::Panic("gcCamera", 3116, kInitTwice);
    fastRenderDescriptorCooky* c = CreateFastCooky();
    d.cooky = c;
    c->dynamic = dynamic ? 1 : 0;
    if (d.vertexCount <= 0) return;

    const unsigned int kind = gcMaterialKindOf(d.material);
    // These four materials need a binormal and a tangent beside each normal, which makes a normal
    // element 9 bytes instead of 3.
    const bool nbt = kind == kMaterialIdIceRefraction || kind == kMaterialIdIceReflection ||
                     kind == kMaterialIdEnergy || kind == kMaterialIdEmboss;

    // A wireframe strip mesh is drawn along its quad edges; the outline replaces the strip list for
    // the recording only (the descriptor's list stays its owner's).
    std::vector<uint16_t> outline;
    uint16_t* savedIndices = d.indices;
    const int savedIndexCount = d.indexCount;
    const uint32_t savedPrimitive = d.primitive;
    const uint32_t code = d.primitive & 0xF;
    if (kind == kMaterialIdWireframe && (code == 5 || code == 9) && d.indices && d.indexCount > 0) {
        const uint32_t outlineCode = OutlineQuads(d, outline);
        d.indices = outline.data();
        d.indexCount = int(outline.size());
        // Just the low four bits, the primitive code, are exchanged; the other bits are kept.
        d.primitive = (d.primitive & ~0xFu) | outlineCode;
    }
    // The destructor puts the caller's list back on each way out, the early returns included.
    // Because restore is declared after outline it is destroyed first, so the descriptor never
    // points into a freed vector.
    struct Restore {
        KedoRenderDescriptor& d;
        uint16_t* indices;
        int count;
        uint32_t primitive;
        ~Restore() {
            d.indices = indices;
            d.indexCount = count;
            d.primitive = primitive;
        }
    } restore{d, savedIndices, savedIndexCount, savedPrimitive};

    // Block layout, primitive and counts are worked out after the exchange above, so that they
    // describe the outline when there is one.
    const bool indexed = d.indices && d.indexCount > 0;
    const gcIndexBlocks blocks = gcFindIndexBlocks(d);
    SetCurrentDescriptor(d);
    // The hardware reads 8-bit normals signed with 6 fraction bits, whatever their range.
    nrmformat = gx::S8;
    nrmdecbit = 6;

    const gx::Primitive prim = gxprimitivetype(d.primitive);
    const int n = indexed ? blocks.perBlock : d.vertexCount;
    const uint32_t f = d.format;
    const KedoRenderVertexRecord& r = d.vertexRecord;
    const int sets = KedoFormatTexCount(f);

    Attribute pos, nrm, clr, spc, uv0, uv1;
    // Screen positions are 8 bytes apart, others 6. The fill loop writes 6 bytes in both cases and
    // steps by the element size.
    pos = {true, nullptr, d.vertexCount, (f & KEDO_FORMAT_SCREEN) ? 8 : 6, 0, false};
    nrm = {(f & KEDO_FORMAT_NORMAL) != 0,
           nullptr,
           gcStreamCount(d, KEDO_STREAM_NORMAL),
           nbt ? 9 : 3,
           blocks.normal,
           false};
    clr = {(f & KEDO_FORMAT_DIFFUSE) != 0,
           nullptr,
           gcStreamCount(d, KEDO_STREAM_DIFFUSE),
           4,
           blocks.diffuse,
           false};
    // Specular colours are indexed by the position index.
    spc = {(f & KEDO_FORMAT_SPECULAR) != 0, nullptr, d.vertexCount, 4, 0, false};
    uv0 = {sets >= 1, nullptr, gcStreamCount(d, KEDO_STREAM_UV0), 4, blocks.uv0, false};
    uv1 = {sets >= 2, nullptr, gcStreamCount(d, KEDO_STREAM_UV0 + 1), 8, blocks.uv1, false};
    Attribute* attrs[] = {&pos, &nrm, &clr, &spc, &uv0, &uv1};

    if (indexed) {
        if (!IndicesInRange(d, blocks, {&pos, &nrm, &clr, &spc, &uv0, &uv1})) {
            host::os::Report("gcInitRenderDescriptor: an index names no vertex; the batch is not drawn\n");
            return;
        }
        if (!CheckStrips(d, prim, n, "gcInitRenderDescriptor")) return;
    } else {
        // Without indices every attribute is read for every vertex.
        for (const Attribute* a : attrs)
            if (a->present && a->count < n) {
                host::os::Report(
                    "gcInitRenderDescriptor: a stream is shorter than the vertices; the batch is not "
                    "drawn\n");
                return;
            }
    }

    LayOutArrays(attrs, dynamic, 3265, c->vertexBuffer);

    // Fill the arrays.
    for (int i = 0; i < pos.count; ++i) {
        float p[3];
        ReadFloats(r.streams[KEDO_STREAM_POSITION], i, p, 3);
        const int16_t q[3] = {FloatToVertex16(p[0]), FloatToVertex16(p[1]), FloatToVertex16(p[2])};
        std::memcpy(pos.array + size_t(i) * size_t(pos.elemBytes), q, 6);
    }
    if (nrm.present) {
        const KedoStridedArray& s = r.streams[KEDO_STREAM_NORMAL];
        // A normal may be followed by further components. The component count serves as the step
        // when the stream has no stride, while just the first three floats are copied.
        const int comps = s.components > 0 ? s.components : 3;
        for (int i = 0; i < nrm.count; ++i) {
            float v[3];
            if (s.data)
                std::memcpy(v, SourceAt(s, i, comps), sizeof v);
            else
                v[0] = v[1] = v[2] = 0.0f;
            int8_t* out = reinterpret_cast<int8_t*>(nrm.array + size_t(i) * size_t(nrm.elemBytes));
            out[0] = FloatToNormal8(v[0]);
            out[1] = FloatToNormal8(v[1]);
            out[2] = FloatToNormal8(v[2]);
            if (nbt) {
                float b[3], t[3];
                // Both vectors are derived from the normal alone. They go to bytes 3 to 5 and 6 to
                // 8 of the element, the order in which the direct path below sends them.
                CalculateBinormalTangent(v[0], v[1], v[2], b[0], b[1], b[2], t[0], t[1], t[2]);
                for (int k = 0; k < 3; ++k) {
                    out[3 + k] = FloatToNormal8(b[k]);
                    out[6 + k] = FloatToNormal8(t[k]);
                }
            }
        }
    }
    FillColoursAndTexCoords(r, clr, spc, uv0, uv1);
    if (!dynamic) host::os::DCFlushRange(c->vertexBuffer->GetBuffer(), c->vertexBuffer->GetSize());

    // Record the display list.
    gcBuffer* list = OpenDisplayList(3390);
    const gx::AttrType direct = gx::DIRECT;
    // The list is already open here, so these settings are recorded in it and a replay brings its
    // own formats. For an indexed mesh it also holds the array addresses, so the vertex buffer
    // must stay in place for as long as the list is used.
    auto declare = [&](gx::Attr attr, const Attribute& a, gx::CompCnt cnt, gx::CompType type, uint8_t frac) {
        gx::SetVtxDesc(attr, indexed ? (a.index8 ? gx::INDEX8 : gx::INDEX16) : direct);
        gx::SetVtxAttrFmt(gx::VTXFMT0, attr, cnt, type, frac);
        if (indexed) gx::SetArray(attr, a.array, uint8_t(a.elemBytes));
    };
    gx::ClearVtxDesc();
    declare(gx::VA_POS, pos, gx::POS_XYZ, gx::CompType(vtxformat), uint8_t(vtxdecbit));
    if (nrm.present)
        declare(nbt ? gx::VA_NBT : gx::VA_NRM, nrm, nbt ? gx::NRM_NBT : gx::NRM_XYZ, gx::CompType(nrmformat),
                uint8_t(nrmdecbit));
    if (clr.present) declare(gx::VA_CLR0, clr, gx::CLR_RGBA, gx::RGBA8, 0);
    if (spc.present) declare(gx::VA_CLR1, spc, gx::CLR_RGBA, gx::RGBA8, 0);
    if (uv0.present) declare(gx::VA_TEX0, uv0, gx::TEX_ST, gx::CompType(texformat), uint8_t(texdecbit));
    if (uv1.present) declare(gx::VA_TEX1, uv1, gx::TEX_ST, gx::CompType(texformat), uint8_t(texdecbit));

    if (!indexed) {
        auto s16 = [](const uint8_t* p, int k) {
            int16_t v;
            std::memcpy(&v, p + 2 * k, 2);
            return v;
        };
        // Without indices the quantised values themselves go into the list, all vertices as one
        // batch. The writes must follow GX's order: position, normal, colours, texture
        // coordinates.
        gcDrawBatch(prim, n, [&](int i) {
            const uint8_t* p = pos.array + size_t(i) * size_t(pos.elemBytes);
            gx::Position3s16(s16(p, 0), s16(p, 1), s16(p, 2));
            if (nrm.present) {
                const auto* v =
                    reinterpret_cast<const int8_t*>(nrm.array + size_t(i) * size_t(nrm.elemBytes));
                // An NBT normal is sent as three separate vectors: normal, binormal, tangent.
                for (int k = 0; k < (nbt ? 3 : 1); ++k) gx::Normal3s8(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
            }
            for (const Attribute* a : {&clr, &spc}) {
                if (!a->present) continue;
                const uint8_t* q = a->array + 4 * size_t(i);
                gx::Color4u8(q[0], q[1], q[2], q[3]);
            }
            for (const Attribute* a : {&uv0, &uv1}) {
                if (!a->present) continue;
                const uint8_t* q = a->array + size_t(i) * size_t(a->elemBytes);
                gx::TexCoord2s16(s16(q, 0), s16(q, 1));
            }
        });
    } else {
        SendIndexedBatches(prim, d.indices, n, pos, nrm, clr, spc, uv0, uv1);
    }
    // Must come first: if the list did not fit, it sets list to null, and the two lines below then
    // store null as well.
    c->displayListSize = CloseDisplayList(list, "gcInitRenderDescriptor");
    c->displayList = list; // the reference made with the buffer
    c->displayListAddress = list ? list->GetBuffer() : nullptr;
}

// ---- Dispatch -----------------------------------------------------------------------------------

void gcInitRenderDescriptor(KedoRenderDescriptor& d, bool dynamic) {
    const unsigned int kind = gcMaterialKindOf(d.material);
    // Blend weights decide before the material does: a skinned mesh with a planar reflective
    // material still goes to the skin builder.
    if (d.format & KEDO_FORMAT_WEIGHTS)
        gcInitRenderDescriptorSkin(d, dynamic);
    else if (kind == kMaterialIdPlanarReflective)
        gcInitRenderDescriptorReflective(d, dynamic);
    else
        gcInitRenderDescriptorCompressed(d, dynamic);
    // These two materials also ask for a screen capture. The flag is set whichever builder ran,
    // even if it refused the batch, and is not cleared here.
    if (kind == kMaterialIdIceRefraction || kind == kMaterialIdEnergy) gcCamera::sCaptureScreen = 1;
}
