// Static driver data of whole mesh batches: compressed display lists, skinned meshes and
// environment-mapped meshes, and their draws.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

// ---- Shared helpers ------------------------------------------------------------------------------

gcIndexBlocks gcFindIndexBlocks(const KedoRenderDescriptor& d) {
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
    const int own = d.vertexRecord.streams[slot].count;
    if (gcIsMultiIndex(d.primitive) && own > 0) return own;
    return d.vertexCount > 0 ? d.vertexCount : 0;
}

unsigned int gcMaterialKindOf(KedoMaterial* material) {
    gcMaterial* m = KedoCast<gcMaterial>(material);
    return m ? m->GetMaterialID() : 0;
}

namespace {

constexpr const char* kInitTwice = "Init called multiple times on the same vertex buffer !";

// Element i of a source stream (stride in 32-bit units; 0 means packed components).
const uint8_t* SourceAt(const KedoStridedArray& s, int i, int components) {
    const int stride = s.stride > 0 ? s.stride : components;
    return static_cast<const uint8_t*>(s.data) + size_t(i) * size_t(stride) * 4u;
}

void ReadFloats(const KedoStridedArray& s, int i, float* out, int n) {
    if (!s.data) {
        for (int k = 0; k < n; ++k) out[k] = 0.0f;
        return;
    }
    std::memcpy(out, SourceAt(s, i, n), sizeof(float) * size_t(n));
}

void ReadWord(const KedoStridedArray& s, int i, uint8_t out[4]) {
    if (!s.data) {
        std::memset(out, 0xFF, 4);
        return;
    }
    std::memcpy(out, SourceAt(s, i, 1), 4);
}

// One attribute of a static batch: its quantised (or float) array and its index block.
struct Attribute {
    bool present = false;
    uint8_t* array = nullptr;
    int count = 0;     // entries in the array
    int elemBytes = 0; // distance between entries
    int block = 0;     // index block in a multi-index list
    bool index8 = false;
};

// Every index of every block must name an entry of its attribute's array: the hardware reads the
// arrays without bounds.
bool IndicesInRange(const KedoRenderDescriptor& d, const gcIndexBlocks& b,
                    std::initializer_list<const Attribute*> attrs) {
    for (const Attribute* a : attrs) {
        if (!a->present) continue;
        const uint16_t* idx = d.indices + size_t(a->block) * size_t(b.perBlock);
        for (int k = 0; k < b.perBlock; ++k)
            if ((idx[k] & kKedoIndexMask) >= a->count) return false;
    }
    return true;
}

int CountStrips(const uint16_t* indices, int n) {
    int strips = 0;
    gcForEachStrip(indices, n, [&](int, int) { ++strips; });
    return strips;
}

// Walks the batches of an indexed list: strips split at their markers, anything else one batch.
template <typename Emit>
void ForEachBatch(gx::Primitive prim, const uint16_t* indices, int n, Emit&& emit) {
    if (prim == gx::TRIANGLESTRIP)
        gcForEachStrip(indices, n, emit);
    else
        emit(0, n);
}

void SendIndex(bool index8, uint16_t i, void (*send8)(uint8_t), void (*send16)(uint16_t)) {
    if (index8)
        send8(uint8_t(i));
    else
        send16(i);
}

// Sends an indexed batch's primitives, each attribute's index taken from its own block of the list
// (the specular colour shares the position's index).
// The colour arrays as they stand and the texture coordinates in 16-bit fixed point, from the
// descriptor's streams.
void FillColoursAndTexCoords(const KedoVertexRecord& r, const Attribute& clr, const Attribute& spc,
                             const Attribute& uv0, const Attribute& uv1) {
    if (clr.present)
        for (int i = 0; i < clr.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_DIFFUSE], i, clr.array + 4 * size_t(i));
    if (spc.present)
        for (int i = 0; i < spc.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_SPECULAR], i, spc.array + 4 * size_t(i));
    for (int set = 0; set < 2; ++set) {
        const Attribute& a = set == 0 ? uv0 : uv1;
        if (!a.present) continue;
        for (int i = 0; i < a.count; ++i) {
            float uv[2];
            ReadFloats(r.streams[KEDO_STREAM_UV0 + set], i, uv, 2);
            const int16_t q[2] = {FloatToTexture16(uv[0]), FloatToTexture16(uv[1])};
            std::memcpy(a.array + size_t(i) * size_t(a.elemBytes), q, 4);
        }
    }
}

void SendIndexedBatches(gx::Primitive prim, const uint16_t* idx, int n, const Attribute& pos,
                        const Attribute& nrm, const Attribute& clr, const Attribute& spc,
                        const Attribute& uv0, const Attribute& uv1) {
    auto at16 = [&](const Attribute& a, int k) {
        return uint16_t(idx[size_t(a.block) * size_t(n) + size_t(k)] & kKedoIndexMask);
    };
    ForEachBatch(prim, idx, n, [&](int first, int length) {
        gcDrawBatch(prim, length, [&](int j) {
            const int k = first + j;
            const uint16_t pi = at16(pos, k);
            SendIndex(pos.index8, pi, gx::Position1x8, gx::Position1x16);
            if (nrm.present) SendIndex(nrm.index8, at16(nrm, k), gx::Normal1x8, gx::Normal1x16);
            if (clr.present) SendIndex(clr.index8, at16(clr, k), gx::Color1x8, gx::Color1x16);
            if (spc.present) SendIndex(spc.index8, pi, gx::Color1x8, gx::Color1x16);
            if (uv0.present) SendIndex(uv0.index8, at16(uv0, k), gx::TexCoord1x8, gx::TexCoord1x16);
            if (uv1.present) SendIndex(uv1.index8, at16(uv1, k), gx::TexCoord1x8, gx::TexCoord1x16);
        });
    });
}

// Opens a static display list of up to 256 KB; null (reported) when no buffer can be had.
gcBuffer* OpenDisplayList(int line) {
    auto* list = new gcBuffer(0, 0);
    if (!list->GetBuffer()) {
        list->Release();
        host::os::Panic("gcCamera", line, "vertex buffer is NULL\n");
    }
    host::os::DCInvalidateRange(list->GetBuffer(), kDisplayListBytes);
    gx::BeginDisplayList(list->GetBuffer(), kDisplayListBytes);
    return list;
}

// Closes the list and shrinks its buffer; an overflowing list is dropped with a message.
uint32_t CloseDisplayList(gcBuffer*& list, const char* what) {
    const uint32_t size = gx::EndDisplayList();
    if (size == 0) {
        host::os::Report("%s: display list over %u bytes; the batch is not drawn\n", what, kDisplayListBytes);
        list->Release();
        list = nullptr;
        return 0;
    }
    list->Resize(size);
    return size;
}

gcBuffer* MakeBuffer(bool dynamic, uint32_t size, int line) {
    auto* b = new gcBuffer(dynamic ? 1 : 0, (size + 3u) & ~3u);
    if (!b->GetBuffer()) {
        b->Release();
        host::os::Panic("gcCamera", line, "vertex buffer is NULL\n");
    }
    return b;
}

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
bool CheckStrips(const KedoRenderDescriptor& d, gx::Primitive prim, int perBlock, const char* what) {
    if (prim != gx::TRIANGLESTRIP || !d.indices) return true;
    const int strips = CountStrips(d.indices, perBlock);
    if (strips > kMaxStrips) {
        host::os::Report("%s: %d strips are more than %d; the batch is not drawn\n", what, strips,
                         kMaxStrips);
        return false;
    }
    return true;
}

} // namespace

// ---- Wireframe outlines -------------------------------------------------------------------------

uint32_t OutlineQuads(const KedoRenderDescriptor& d, std::vector<uint16_t>& out) {
    out.clear();
    if (!d.indices || d.indexCount <= 0) return d.primitive & 0xF;
    const bool multi = gcIsMultiIndex(d.primitive);
    const int blocks = multi ? gcMultiIndexBlocks(d.format) : 1;
    const int n = d.indexCount / blocks;
    for (int b = 0; b < blocks; ++b) {
        const uint16_t* block = d.indices + size_t(b) * size_t(n);
        // Strips are found in the position block: only it is sure to carry the markers.
        gcForEachStrip(d.indices, n, [&](int first, int length) {
            const uint16_t* s = block + first;
            auto seg = [&](int a, int c) {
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
    if (d.cooky) host::os::Panic("gcCamera", 3116, kInitTwice);
    fastRenderDescriptorCooky* c = CreateFastCooky();
    d.cooky = c;
    c->dynamic = dynamic ? 1 : 0;
    if (d.vertexCount <= 0) return;

    const unsigned int kind = gcMaterialKindOf(d.material);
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
        d.primitive = (d.primitive & ~0xFu) | outlineCode;
    }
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
        gcDrawBatch(prim, n, [&](int i) {
            const uint8_t* p = pos.array + size_t(i) * size_t(pos.elemBytes);
            gx::Position3s16(s16(p, 0), s16(p, 1), s16(p, 2));
            if (nrm.present) {
                const auto* v =
                    reinterpret_cast<const int8_t*>(nrm.array + size_t(i) * size_t(nrm.elemBytes));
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
    c->displayListSize = CloseDisplayList(list, "gcInitRenderDescriptor");
    c->displayList = list; // the reference made with the buffer
    c->displayListAddress = list ? list->GetBuffer() : nullptr;
}

// ---- Skinned meshes -----------------------------------------------------------------------------

namespace {

// Palette entries of every blend record must lie in the palette.
bool PaletteIndicesInRange(const KedoStridedArray& blend, int count) {
    if (!blend.data) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rec = SourceAt(blend, i, 4) + 12;
        for (int k = 0; k < 4; ++k)
            if (rec[k] > kMaxPaletteIndex) return false;
    }
    return true;
}

} // namespace

void gcInitRenderDescriptorSkin(KedoRenderDescriptor& d, bool dynamic) {
    skinRenderDescriptorCooky* c = nullptr;
    if (d.cooky) {
        auto* base = static_cast<gcRenderDescriptorCooky*>(d.cooky);
        if (base->kind != gcRenderDescriptorCooky::kSkin) {
            host::os::Report("gcInitRenderDescriptorSkin: descriptor already holds other driver data\n");
            return;
        }
        c = static_cast<skinRenderDescriptorCooky*>(base);
    } else {
        c = CreateSkinCooky();
        d.cooky = c;
    }
    c->dynamic = dynamic ? 1 : 0;
    gcSetBuffer(c->indexList, nullptr);
    c->indexListAddress = nullptr;
    c->indexListSize = 0;
    c->indexCount = 0;
    c->primitiveCount = 0;
    if (d.vertexCount <= 0 || !d.indices || d.indexCount <= 0) return;

    const KedoRenderVertexRecord& r = d.vertexRecord;
    if (!r.streams[KEDO_STREAM_POSITION].data ||
        !PaletteIndicesInRange(r.streams[KEDO_STREAM_WEIGHTS], d.vertexCount)) {
        host::os::Report("gcInitRenderDescriptorSkin: blend data missing or naming a matrix past %d; the "
                         "batch is not drawn\n",
                         kMaxPaletteIndex);
        return;
    }
    const gcIndexBlocks blocks = gcFindIndexBlocks(d);
    SetCurrentDescriptor(d);
    nrmformat = gx::S8;
    nrmdecbit = 6;

    const uint32_t f = d.format;
    const int sets = KedoFormatTexCount(f);
    const gx::Primitive prim = gxprimitivetype(d.primitive);
    const int n = blocks.perBlock;
    c->indexCount = n;
    c->primitive = prim;
    c->primitiveCount = gcPrimitiveCount(d.primitive, n);

    Attribute pos{true, nullptr, d.vertexCount, 12, 0, false};
    Attribute blend{true, nullptr, d.vertexCount, 16, 0, false};
    Attribute nrm{(f & KEDO_FORMAT_NORMAL) != 0,
                  nullptr,
                  gcStreamCount(d, KEDO_STREAM_NORMAL),
                  3,
                  blocks.normal,
                  false};
    Attribute clr{(f & KEDO_FORMAT_DIFFUSE) != 0,
                  nullptr,
                  gcStreamCount(d, KEDO_STREAM_DIFFUSE),
                  4,
                  blocks.diffuse,
                  false};
    Attribute spc{(f & KEDO_FORMAT_SPECULAR) != 0, nullptr, d.vertexCount, 4, 0, false};
    Attribute uv0{sets >= 1, nullptr, gcStreamCount(d, KEDO_STREAM_UV0), 4, blocks.uv0, false};
    Attribute uv1{sets >= 2, nullptr, gcStreamCount(d, KEDO_STREAM_UV0 + 1), 8, blocks.uv1, false};
    Attribute* attrs[] = {&pos, &blend, &nrm, &clr, &spc, &uv0, &uv1};
    if (!IndicesInRange(d, blocks, {&pos, &nrm, &clr, &spc, &uv0, &uv1})) {
        host::os::Report("gcInitRenderDescriptorSkin: an index names no vertex; the batch is not drawn\n");
        c->indexCount = c->primitiveCount = 0;
        return;
    }
    if (!CheckStrips(d, prim, n, "gcInitRenderDescriptorSkin")) {
        c->indexCount = c->primitiveCount = 0;
        return;
    }

    LayOutArrays(attrs, dynamic, 3734, c->vertexBuffer);
    for (int i = 0; i < d.vertexCount; ++i) {
        ReadFloats(r.streams[KEDO_STREAM_POSITION], i, reinterpret_cast<float*>(pos.array + 12 * size_t(i)),
                   3);
        std::memcpy(blend.array + 16 * size_t(i), SourceAt(r.streams[KEDO_STREAM_WEIGHTS], i, 4), 16);
    }
    if (nrm.present)
        for (int i = 0; i < nrm.count; ++i) {
            float v[3];
            ReadFloats(r.streams[KEDO_STREAM_NORMAL], i, v, 3);
            auto* out = reinterpret_cast<int8_t*>(nrm.array + 3 * size_t(i));
            for (int k = 0; k < 3; ++k) out[k] = FloatToNormal8(v[k]);
        }
    FillColoursAndTexCoords(r, clr, spc, uv0, uv1);
    if (!dynamic) host::os::DCFlushRange(c->vertexBuffer->GetBuffer(), c->vertexBuffer->GetSize());

    c->positionCount = d.vertexCount;
    c->floatPositions = reinterpret_cast<float*>(pos.array);
    c->blend = blend.array;
    c->normals = nrm.array;
    c->diffuse = clr.array;
    c->specular = spc.array;
    c->uv0 = uv0.array;
    c->uv1 = uv1.array;
    const Attribute* order[6] = {&pos, &nrm, &clr, &spc, &uv0, &uv1};
    for (int k = 0; k < 6; ++k) c->indexType[k] = uint8_t(order[k]->index8 ? gx::INDEX8 : gx::INDEX16);
    c->normalType = uint8_t(nrmformat);
    c->normalFraction = uint8_t(nrmdecbit);
    c->textureType = uint8_t(texformat);
    c->textureFraction = uint8_t(texdecbit);

    // The index list: the attributes are declared at each draw; the same descriptor is set here so
    // that the list is recorded with the index sizes it will be replayed with.
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::AttrType(c->indexType[0]));
    if (nrm.present) gx::SetVtxDesc(gx::VA_NRM, gx::AttrType(c->indexType[1]));
    if (clr.present) gx::SetVtxDesc(gx::VA_CLR0, gx::AttrType(c->indexType[2]));
    if (spc.present) gx::SetVtxDesc(gx::VA_CLR1, gx::AttrType(c->indexType[3]));
    if (uv0.present) gx::SetVtxDesc(gx::VA_TEX0, gx::AttrType(c->indexType[4]));
    if (uv1.present) gx::SetVtxDesc(gx::VA_TEX1, gx::AttrType(c->indexType[5]));
    gcBuffer* list = OpenDisplayList(3879);
    SendIndexedBatches(prim, d.indices, n, pos, nrm, clr, spc, uv0, uv1);
    c->indexListSize = CloseDisplayList(list, "gcInitRenderDescriptorSkin");
    c->indexList = list;
    c->indexListAddress = list ? list->GetBuffer() : nullptr;
    c->rebuild = 1;
}

void gcCamera::SkinPosition(const float p[3], const uint8_t* rec, float out[3]) const {
    float w[4];
    std::memcpy(w, rec, 12);
    w[3] = 1.0f - (w[0] + w[1] + w[2]);
    out[0] = out[1] = out[2] = 0.0f;
    const mtx::Vec src{p[0], p[1], p[2]};
    for (int k = 0; k < 4; ++k) {
        const uint8_t entry = rec[12 + k];
        if (entry >= kPaletteSize || w[k] == 0.0f) continue;
        mtx::Vec v;
        mtx::MultVec(mPalette[entry], &src, &v);
        out[0] += w[k] * v.x;
        out[1] += w[k] * v.y;
        out[2] += w[k] * v.z;
    }
}

void gcCamera::RenderGamecubeIndexedSkin(const KedoRenderDescriptor& d) {
    auto* c = static_cast<skinRenderDescriptorCooky*>(d.cooky);
    if (!c || !c->indexListSize || c->positionCount <= 0) return;
    const int count = c->positionCount;
    if (c->rebuild) {
        // Skin every vertex, then store them relative to the first one with as many fraction bits
        // as their extent leaves (a fixed 11 bits would saturate past 16 units).
        std::vector<float> skinned(size_t(count) * 3);
        for (int i = 0; i < count; ++i)
            SkinPosition(c->floatPositions + 3 * size_t(i),
                         static_cast<const uint8_t*>(c->blend) + 16 * size_t(i), &skinned[3 * size_t(i)]);
        for (int k = 0; k < 3; ++k) c->origin[k] = skinned[size_t(k)];
        float extent = 0.0f;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                extent = std::fmax(extent, std::fabs(skinned[3 * size_t(i) + size_t(k)] - c->origin[k]));
        int bits = 0;
        while (bits < 31 && !(std::ldexp(1.0, bits) - 1.0 >= double(extent))) ++bits;
        const int fraction = bits >= 15 ? 0 : 15 - bits;
        c->positionFraction = uint8_t(fraction);
        gcBuffer* frame = new gcBuffer(1, uint32_t(count) * 6u);
        if (!frame->GetBuffer()) {
            frame->Release();
            host::os::Report("RenderGamecubeIndexedSkin: no memory for %d skinned positions\n", count);
            return;
        }
        gcSetBuffer(c->skinnedBuffer, frame);
        frame->Release();
        auto* out = static_cast<int16_t*>(frame->GetBuffer());
        for (int i = 0; i < 3 * count; ++i) {
            const double v = std::trunc(std::ldexp(double(skinned[size_t(i)] - c->origin[i % 3]), fraction));
            out[i] = int16_t(v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : v);
        }
        c->skinnedPositions = out;
        host::os::DCFlushRange(out, uint32_t(count) * 6u);
        // Every draw skins again: one descriptor may be drawn for several differently posed objects
        // in a frame.
        c->rebuild = 1;
    }
    if (!c->skinnedPositions) return;

    mtx::Mtx shift, modelView;
    mtx::Trans(shift, c->origin[0], c->origin[1], c->origin[2]);
    mtx::Concat(mHwView, shift, modelView);
    gx::LoadPosMtxImm(modelView, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    mPosMtxState = 0; // the palette's model-view is no longer loaded

    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::AttrType(c->indexType[0]));
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::S16, c->positionFraction);
    gx::SetArray(gx::VA_POS, c->skinnedPositions, 6);
    if (c->diffuse) {
        gx::SetVtxDesc(gx::VA_CLR0, gx::AttrType(c->indexType[2]));
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
        gx::SetArray(gx::VA_CLR0, c->diffuse, 4);
    }
    if (c->specular) {
        gx::SetVtxDesc(gx::VA_CLR1, gx::AttrType(c->indexType[3]));
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR1, gx::CLR_RGBA, gx::RGBA8, 0);
        gx::SetArray(gx::VA_CLR1, c->specular, 4);
    }
    if (c->normals) {
        gx::SetVtxDesc(gx::VA_NRM, gx::AttrType(c->indexType[1]));
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_NRM, gx::NRM_XYZ, gx::CompType(c->normalType),
                          c->normalFraction);
        gx::SetArray(gx::VA_NRM, c->normals, 3);
    }
    if (c->uv0) {
        gx::SetVtxDesc(gx::VA_TEX0, gx::AttrType(c->indexType[4]));
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::CompType(c->textureType),
                          c->textureFraction);
        gx::SetArray(gx::VA_TEX0, c->uv0, 4);
    }
    if (c->uv1) {
        gx::SetVtxDesc(gx::VA_TEX1, gx::AttrType(c->indexType[5]));
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX1, gx::TEX_ST, gx::CompType(c->textureType),
                          c->textureFraction);
        gx::SetArray(gx::VA_TEX1, c->uv1, 8);
    }
    gx::CallDisplayList(c->indexListAddress, c->indexListSize);
}

void gcCamera::RenderUncompressedSkin(const KedoRenderDescriptor& d) {
    const auto* c = static_cast<const easyRenderDescriptorCooky*>(d.cooky);
    if (!c || !c->indices || c->indexCount <= 0 || !c->positions || !c->blend) return;
    const uint32_t f = d.format;
    if (f & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) {
        host::os::Report("RenderUncompressedSkin: skinned vertices must be floats\n");
        return;
    }
    const size_t step = size_t(GetVertexSize(f)) * 2u;
    const int n = gcIsMultiIndex(d.primitive) ? c->indexCount / gcMultiIndexBlocks(f) : c->indexCount;
    for (int k = 0; k < n; ++k) {
        const int i = c->indices[k] & kKedoIndexMask;
        if (i >= c->vertexCount) {
            host::os::Report("RenderUncompressedSkin: index %d names no vertex\n", i);
            return;
        }
        const uint8_t* rec = static_cast<const uint8_t*>(c->blend) + step * size_t(i) + 12;
        for (int m = 0; m < 4; ++m)
            if (rec[m] > kMaxPaletteIndex) {
                host::os::Report("RenderUncompressedSkin: palette entry %d is past %d\n", rec[m],
                                 kMaxPaletteIndex);
                return;
            }
    }

    gx::LoadPosMtxImm(mHwView, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    mPosMtxState = 0;

    const bool tex0 = c->uv0 && tex_stage[0];
    const bool tex1 = c->uv1 && tex_stage[1];
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    if (c->normals) {
        gx::SetVtxDesc(gx::VA_NRM, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_NRM, gx::NRM_XYZ, gx::F32, 0);
    }
    if (c->diffuse) {
        gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    }
    if (c->specular) {
        gx::SetVtxDesc(gx::VA_CLR1, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR1, gx::CLR_RGBA, gx::RGBA8, 0);
    }
    if (tex0) {
        gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
    }
    if (tex1) {
        gx::SetVtxDesc(gx::VA_TEX1, gx::DIRECT);
        gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX1, gx::TEX_ST, gx::F32, 0);
    }
    auto f32 = [&](const void* base, int i, int k) {
        float v;
        std::memcpy(&v, static_cast<const uint8_t*>(base) + step * size_t(i) + 4 * size_t(k), 4);
        return v;
    };
    const gx::Primitive prim = gx::Primitive(c->primitive);
    ForEachBatch(prim, c->indices, n, [&](int first, int length) {
        gcDrawBatch(prim, length, [&](int j) {
            const int i = c->indices[first + j] & kKedoIndexMask;
            const float p[3] = {f32(c->positions, i, 0), f32(c->positions, i, 1), f32(c->positions, i, 2)};
            float s[3];
            SkinPosition(p, static_cast<const uint8_t*>(c->blend) + step * size_t(i), s);
            gx::Position3f32(s[0], s[1], s[2]);
            if (c->normals)
                gx::Normal3f32(f32(c->normals, i, 0), f32(c->normals, i, 1), f32(c->normals, i, 2));
            for (const void* col : {c->diffuse, c->specular}) {
                if (!col) continue;
                const uint8_t* q = static_cast<const uint8_t*>(col) + step * size_t(i);
                gx::Color4u8(q[0], q[1], q[2], q[3]);
            }
            if (tex0) gx::TexCoord2f32(f32(c->uv0, i, 0), f32(c->uv0, i, 1));
            if (tex1) gx::TexCoord2f32(f32(c->uv1, i, 0), f32(c->uv1, i, 1));
        });
    });
}

// ---- Environment-mapped meshes ------------------------------------------------------------------

reflectionRenderDescriptorCooky* gcInitRenderDescriptorReflective(KedoRenderDescriptor& d, bool dynamic) {
    if (d.cooky) host::os::Panic("gcCamera", 3952, kInitTwice);
    if (!(d.format & KEDO_FORMAT_NORMAL)) return nullptr;
    reflectionRenderDescriptorCooky* c = CreateReflectionCooky();
    d.cooky = c;
    c->dynamic = dynamic ? 1 : 0;
    if (d.vertexCount <= 0) return c;

    const gcIndexBlocks blocks = gcFindIndexBlocks(d);
    // The base texture set stays first; the environment set is the second: exactly two sets.
    d.format = (d.format & ~uint32_t(KEDO_FORMAT_TEXCOUNT_MASK)) | KEDO_FORMAT_TEX2;
    const uint32_t f = d.format;
    KedoRenderVertexRecord& r = d.vertexRecord;
    const bool indexed = d.indices && d.indexCount > 0;
    const int n = blocks.perBlock;
    const gx::Primitive prim = gxprimitivetype(d.primitive);

    Attribute pos{true, nullptr, d.vertexCount, (f & KEDO_FORMAT_SCREEN) ? 16 : 12, 0, false};
    Attribute nrm{true, nullptr, gcStreamCount(d, KEDO_STREAM_NORMAL), 12, blocks.normal, false};
    Attribute clr{(f & KEDO_FORMAT_DIFFUSE) != 0,
                  nullptr,
                  gcStreamCount(d, KEDO_STREAM_DIFFUSE),
                  4,
                  blocks.diffuse,
                  false};
    Attribute spc{(f & KEDO_FORMAT_SPECULAR) != 0, nullptr, d.vertexCount, 4, 0, false};
    Attribute uv0{true, nullptr, gcStreamCount(d, KEDO_STREAM_UV0), 8, blocks.uv0, false};
    Attribute uv1{true, nullptr, d.vertexCount, 8, 0, false};
    Attribute* attrs[] = {&pos, &nrm, &clr, &spc, &uv0, &uv1};
    if (indexed) {
        if (!IndicesInRange(d, blocks, {&pos, &nrm, &clr, &spc, &uv0})) {
            host::os::Report("gcInitRenderDescriptorReflective: an index names no vertex; the batch is not "
                             "drawn\n");
            return c;
        }
        if (!CheckStrips(d, prim, n, "gcInitRenderDescriptorReflective")) return c;
    }

    uint32_t size = 0;
    for (const Attribute* a : attrs) size += a->present ? uint32_t(a->elemBytes) * uint32_t(a->count) : 0u;
    gcBuffer* vb = MakeBuffer(dynamic, size, 4080);
    gcSetBuffer(c->vertexBuffer, vb);
    vb->Release();
    uint8_t* at = static_cast<uint8_t*>(vb->GetBuffer());
    for (Attribute* a : attrs) {
        if (!a->present) continue;
        a->array = at;
        a->index8 = a->count <= 255;
        at += size_t(a->elemBytes) * size_t(a->count);
    }
    const int posComps = (f & KEDO_FORMAT_SCREEN) ? 4 : 3;
    for (int i = 0; i < pos.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_POSITION], i,
                   reinterpret_cast<float*>(pos.array + size_t(i) * size_t(pos.elemBytes)), posComps);
    for (int i = 0; i < nrm.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_NORMAL], i, reinterpret_cast<float*>(nrm.array + 12 * size_t(i)), 3);
    if (clr.present)
        for (int i = 0; i < clr.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_DIFFUSE], i, clr.array + 4 * size_t(i));
    if (spc.present)
        for (int i = 0; i < spc.count; ++i)
            ReadWord(r.streams[KEDO_STREAM_SPECULAR], i, spc.array + 4 * size_t(i));
    for (int i = 0; i < uv0.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_UV0], i, reinterpret_cast<float*>(uv0.array + 8 * size_t(i)), 2);
    std::memset(uv1.array, 0, 8 * size_t(uv1.count));
    r.streams[KEDO_STREAM_UV0 + 1] = KedoStridedArray{uv1.array, 2, 2, uv1.count};
    if (!dynamic) host::os::DCFlushRange(c->vertexBuffer->GetBuffer(), c->vertexBuffer->GetSize());

    gcBuffer* list = OpenDisplayList(4120);
    if (indexed) {
        gx::ClearVtxDesc();
        auto declare = [&](gx::Attr attr, const Attribute& a, gx::CompCnt cnt, gx::CompType type) {
            gx::SetVtxDesc(attr, a.index8 ? gx::INDEX8 : gx::INDEX16);
            gx::SetVtxAttrFmt(gx::VTXFMT0, attr, cnt, type, 0);
            gx::SetArray(attr, a.array, uint8_t(a.elemBytes));
        };
        declare(gx::VA_POS, pos, gx::POS_XYZ, gx::F32);
        declare(gx::VA_NRM, nrm, gx::NRM_XYZ, gx::F32);
        if (clr.present) declare(gx::VA_CLR0, clr, gx::CLR_RGBA, gx::RGBA8);
        if (spc.present) declare(gx::VA_CLR1, spc, gx::CLR_RGBA, gx::RGBA8);
        declare(gx::VA_TEX0, uv0, gx::TEX_ST, gx::F32);
        declare(gx::VA_TEX1, uv1, gx::TEX_ST, gx::F32);
        const uint16_t* idx = d.indices;
        auto at16 = [&](const Attribute& a, int k) {
            return uint16_t(idx[size_t(a.block) * size_t(n) + size_t(k)] & kKedoIndexMask);
        };
        ForEachBatch(prim, idx, n, [&](int first, int length) {
            gcDrawBatch(prim, length, [&](int j) {
                const int k = first + j;
                const uint16_t pi = at16(pos, k);
                SendIndex(pos.index8, pi, gx::Position1x8, gx::Position1x16);
                SendIndex(nrm.index8, at16(nrm, k), gx::Normal1x8, gx::Normal1x16);
                if (clr.present) SendIndex(clr.index8, at16(clr, k), gx::Color1x8, gx::Color1x16);
                if (spc.present) SendIndex(spc.index8, pi, gx::Color1x8, gx::Color1x16);
                SendIndex(uv0.index8, at16(uv0, k), gx::TexCoord1x8, gx::TexCoord1x16);
                SendIndex(uv1.index8, pi, gx::TexCoord1x8, gx::TexCoord1x16);
            });
        });
    }
    const uint32_t listSize = gx::EndDisplayList();
    list->Resize(listSize);
    c->displayList = list;
    c->displayListAddress = list->GetBuffer();
    c->displayListSize = listSize;
    if (indexed && listSize == 0) {
        host::os::Report(
            "gcInitRenderDescriptorReflective: display list over %u bytes; the batch is not drawn\n",
            kDisplayListBytes);
        return c;
    }

    if (indexed) {
        gcBuffer* pib = MakeBuffer(false, uint32_t(n) * 2u, 4140);
        gcBuffer* nib = MakeBuffer(false, uint32_t(n) * 2u, 4141);
        gcSetBuffer(c->positionIndexBuffer, pib);
        gcSetBuffer(c->normalIndexBuffer, nib);
        pib->Release();
        nib->Release();
        c->positionIndices = static_cast<uint16_t*>(pib->GetBuffer());
        c->normalIndices = static_cast<uint16_t*>(nib->GetBuffer());
        for (int k = 0; k < n; ++k) {
            c->positionIndices[k] = uint16_t(d.indices[k] & kKedoIndexMask);
            c->normalIndices[k] =
                uint16_t(d.indices[size_t(nrm.block) * size_t(n) + size_t(k)] & kKedoIndexMask);
        }
        c->indexCount = n;
    }
    c->floatPositions = reinterpret_cast<float*>(pos.array);
    c->floatNormals = reinterpret_cast<float*>(nrm.array);
    c->envCoords = reinterpret_cast<float*>(uv1.array);
    c->positionCount = pos.count;
    c->normalCount = nrm.count;
    return c;
}

void reflectionRenderDescriptorCooky::Render(const KedoRenderDescriptor& d, gcCamera* camera) {
    if (!(d.format & KEDO_FORMAT_NORMAL))
        host::os::Panic("gcCamera", 4442, "Can't calculate environment map tex coords without normals\n");
    if (KedoFormatTexCount(d.format) != 2)
        host::os::Panic("gcCamera", 4446, "Environment map needs two set of uv's\n");
    if (!camera || !displayListSize || indexCount <= 0) return;

    mtx::Mtx look;
    gcBuildViewMatrix(camera, look);
    const float t[3] = {look[0][3], look[1][3], look[2][3]};
    const int posStride = (d.format & KEDO_FORMAT_SCREEN) ? 4 : 3;
    for (int k = 0; k < indexCount; ++k) {
        const int pi = positionIndices[k];
        const float* p = floatPositions + size_t(pi) * size_t(posStride);
        const float* nv = floatNormals + 3 * size_t(normalIndices[k]);
        float dv[3], rv[3];
        for (int a = 0; a < 3; ++a) dv[a] = p[a] - t[a];
        const float dot = nv[0] * dv[0] + nv[1] * dv[1] + nv[2] * dv[2];
        for (int a = 0; a < 3; ++a) rv[a] = 2.0f * dot * nv[a] - dv[a];
        const float sum = rv[0] * rv[0] + rv[1] * rv[1] + (rv[2] + 1.0f) * (rv[2] + 1.0f);
        float* uv = envCoords + 2 * size_t(pi);
        if (sum > 0.0f) {
            const float m = 2.0f * std::sqrt(sum);
            uv[0] = 0.5f + rv[0] / m;
            uv[1] = 0.5f + rv[1] / m;
        } else {
            // Straight back along -z: the rim of the sphere map (where nearby directions lead).
            uv[0] = 1.0f;
            uv[1] = 0.5f;
        }
    }
    if (vertexBuffer) host::os::DCFlushRange(vertexBuffer->GetBuffer(), vertexBuffer->GetSize());
    gx::CallDisplayList(displayListAddress, displayListSize);
}

// ---- Dispatch -----------------------------------------------------------------------------------

void gcInitRenderDescriptor(KedoRenderDescriptor& d, bool dynamic) {
    const unsigned int kind = gcMaterialKindOf(d.material);
    if (d.format & KEDO_FORMAT_WEIGHTS)
        gcInitRenderDescriptorSkin(d, dynamic);
    else if (kind == kMaterialIdPlanarReflective)
        gcInitRenderDescriptorReflective(d, dynamic);
    else
        gcInitRenderDescriptorCompressed(d, dynamic);
    if (kind == kMaterialIdIceRefraction || kind == kMaterialIdEnergy) gcCamera::sCaptureScreen = 1;
}
