// Static driver data of skinned mesh batches, and their draws: positions skinned into per-frame
// 16-bit values under a replayed index list, or the buffered float form skinned per vertex.
#include "engine/render/gc/gcRenderDescriptorSkin.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderDescriptorStatic.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;
using namespace gcStaticBatch;

namespace {

// Palette entries of every blend record must lie in the palette.
bool PaletteIndicesInRange(const KedoStridedArray& blend, int count) {
    // The fourth word of a 16-byte blend record is four palette indices, which is why each record
    // is read from byte 12. Missing blend data counts as out of range, so the one test in
    // gcInitRenderDescriptorSkin covers both cases. The bytes are tested whatever their weights
    // are: an entry past the limit with weight 0 still refuses the batch.
    if (!blend.data) return false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rec = SourceAt(blend, i, 4) + 12;
        for (int k = 0; k < 4; ++k)
            if (rec[k] > kMaxPaletteIndex) return false;
    }
    return true;
}

} // namespace

// Copies positions and blend records as they are, quantises the other attributes, then records a
// list that holds just the index writes. A descriptor that already has skin data is rebuilt in
// place. The cooky is attached even when the batch is refused; it then has an indexListSize of 0,
// which makes RenderGamecubeIndexedSkin return at once.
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
    // The old list is dropped before the input is checked, so that each early return below leaves
    // a batch that is not drawn, and not one that replays indices of the former mesh.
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

    // Positions stay three floats (12 bytes) and blend records stay 16 bytes, because the CPU
    // reads both again at each draw. Their arrays are never handed to the hardware.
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
    // Specular colours have no index block of their own: they use block 0, the position block, and
    // so need one colour for each position.
    Attribute spc{(f & KEDO_FORMAT_SPECULAR) != 0, nullptr, d.vertexCount, 4, 0, false};
    Attribute uv0{sets >= 1, nullptr, gcStreamCount(d, KEDO_STREAM_UV0), 4, blocks.uv0, false};
    // Elements of the second texture set are 8 bytes apart although 4 bytes are written to each.
    // The SetArray stride in RenderGamecubeIndexedSkin has to stay equal to this size.
    Attribute uv1{sets >= 2, nullptr, gcStreamCount(d, KEDO_STREAM_UV0 + 1), 8, blocks.uv1, false};
    Attribute* attrs[] = {&pos, &blend, &nrm, &clr, &spc, &uv0, &uv1};
    // The blend attribute is left out of the check because it is read by vertex number, in step
    // with the positions, and never through the index list.
    if (!IndicesInRange(d, blocks, {&pos, &nrm, &clr, &spc, &uv0, &uv1})) {
        host::os::Report("gcInitRenderDescriptorSkin: an index names no vertex; the batch is not drawn\n");
        c->indexCount = c->primitiveCount = 0;
        return;
    }
    if (!CheckStrips(d, prim, n, "gcInitRenderDescriptorSkin")) {
        c->indexCount = c->primitiveCount = 0;
        return;
    }

    // The arrays have no address before this call, and index8 is read from the attributes after
    // it, so filling the arrays, copying the index types and recording the list all have to follow
    // it.
    LayOutArrays(attrs, dynamic, 3734, c->vertexBuffer);
    for (int i = 0; i < d.vertexCount; ++i) {
        ReadFloats(r.streams[KEDO_STREAM_POSITION], i, reinterpret_cast<float*>(pos.array + 12 * size_t(i)),
                   3);
        // Copied as raw bytes, not through ReadFloats, since the last four bytes are palette
        // indices and not a float. SourceAt takes 4 words as the step when the stream gives no
        // stride.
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
    // For the optional attributes below, the draw takes a null pointer to mean that the attribute
    // is absent, and then does not declare it.
    c->blend = blend.array;
    c->normals = nrm.array;
    c->diffuse = clr.array;
    c->specular = spc.array;
    c->uv0 = uv0.array;
    c->uv1 = uv1.array;
    // This order fixes the meaning of indexType: 0 position, 1 normal, 2 diffuse, 3 specular, 4
    // and 5 the texture sets. The declarations below and those in RenderGamecubeIndexedSkin use
    // the same slots.
    const Attribute* order[6] = {&pos, &nrm, &clr, &spc, &uv0, &uv1};
    for (int k = 0; k < 6; ++k) c->indexType[k] = uint8_t(order[k]->index8 ? gx::INDEX8 : gx::INDEX16);
    // The shared format settings can change when another descriptor is built, so the values these
    // arrays were written with are kept here for the declarations at draw time.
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
    // Opened after the declarations above, so that they stay out of the list and it holds nothing
    // but the batches and their indices.
    gcBuffer* list = OpenDisplayList(3879);
    SendIndexedBatches(prim, d.indices, n, pos, nrm, clr, spc, uv0, uv1);
    // Closing comes before the list is stored, because it sets the pointer to null when the list
    // did not fit. Size, buffer and address then agree that there is nothing to replay. The cooky
    // takes over the reference made with the buffer.
    c->indexListSize = CloseDisplayList(list, "gcInitRenderDescriptorSkin");
    c->indexList = list;
    c->indexListAddress = list ? list->GetBuffer() : nullptr;
    c->rebuild = 1;
}

// Sums the position as moved by each of four palette entries, times that entry's weight. Three
// weights are stored and the fourth is what is left of 1: stored weights 0.5, 0.25 and 0 give a
// fourth of 0.25. Weights that are all 0 put the vertex wholly on the fourth entry.
void gcCamera::SkinPosition(const float p[3], const uint8_t* rec, float out[3]) const {
    float w[4];
    std::memcpy(w, rec, 12);
    w[3] = 1.0f - (w[0] + w[1] + w[2]);
    out[0] = out[1] = out[2] = 0.0f;
    const mtx::Vec src{p[0], p[1], p[2]};
    for (int k = 0; k < 4; ++k) {
        const uint8_t entry = rec[12 + k];
        // A zero weight adds nothing, so its matrix product is saved. The bounds test keeps the
        // read inside mPalette whoever the caller is.
        if (entry >= kPaletteSize || w[k] == 0.0f) continue;
        mtx::Vec v;
        mtx::MultVec(mPalette[entry], &src, &v);
        out[0] += w[k] * v.x;
        out[1] += w[k] * v.y;
        out[2] += w[k] * v.z;
    }
}

// Skins all positions on the CPU, packs them as 16-bit offsets from the first vertex, declares the
// arrays and replays the recorded indices. The other attributes are used as
// gcInitRenderDescriptorSkin stored them.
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
        // Finds the fewest integer bits whose 2^bits - 1 reaches the extent; the rest of the 15
        // value bits become fraction. An extent of 61 needs 6 bits (63), leaving 9, and 61 * 512 =
        // 31232 fits in 16 bits. An extent of 0 gives 15 fraction bits, and one that needs 15 bits
        // or more gives none.
        int bits = 0;
        while (bits < 31 && !(std::ldexp(1.0, bits) - 1.0 >= double(extent))) ++bits;
        const int fraction = bits >= 15 ? 0 : 15 - bits;
        c->positionFraction = uint8_t(fraction);
        // Each position takes 6 bytes, three 16-bit values. The GPU fetches arrays when it reaches
        // the draw, not when the draw is issued, so new positions go into a new buffer and not
        // over those of an earlier draw.
        gcBuffer* frame = new gcBuffer(1, uint32_t(count) * 6u);
        if (!frame->GetBuffer()) {
            frame->Release();
            host::os::Report("RenderGamecubeIndexedSkin: no memory for %d skinned positions\n", count);
            return;
        }
        gcSetBuffer(c->skinnedBuffer, frame);
        // gcSetBuffer holds a reference of its own, so the one made by new is given up here; the
        // buffer lives on through skinnedBuffer.
        frame->Release();
        auto* out = static_cast<int16_t*>(frame->GetBuffer());
        for (int i = 0; i < 3 * count; ++i) {
            // Truncation loses less than one step of the chosen fraction. The clamp takes effect
            // just for extents past 32767, where no fraction bits are left to give up.
            const double v = std::trunc(std::ldexp(double(skinned[size_t(i)] - c->origin[i % 3]), fraction));
            out[i] = int16_t(v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : v);
        }
        c->skinnedPositions = out;
        // The GPU reads main memory and not the CPU cache, so the positions must be written back
        // before the draw that uses them.
        host::os::DCFlushRange(out, uint32_t(count) * 6u);
        // Every draw skins again: one descriptor may be drawn for several differently posed objects
        // in a frame.
        c->rebuild = 1;
    }
    if (!c->skinnedPositions) return;

    mtx::Mtx shift, modelView;
    // The stored positions are offsets from origin, so the matrix first adds origin back and then
    // applies the view. The palette has already done the model part on the CPU.
    mtx::Trans(shift, c->origin[0], c->origin[1], c->origin[2]);
    mtx::Concat(mHwView, shift, modelView);
    gx::LoadPosMtxImm(modelView, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
    mPosMtxState = 0; // the palette's model-view is no longer loaded

    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::AttrType(c->indexType[0]));
    // The fraction depends on the pose and can differ from draw to draw, so the position format
    // cannot be fixed when the list is recorded.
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
    // Normals may be declared after the colours, since GX reads the attributes of a vertex in its
    // own fixed order, whatever the order of these calls.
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
    // The list carries bare indices with no mark of their size. The attributes declared above must
    // therefore be the same ones, with the same index types, as during recording, or the GPU would
    // split the stream at the wrong places.
    gx::CallDisplayList(c->indexListAddress, c->indexListSize);
}

// Skins each indexed vertex as it is sent, with no array and no quantising. The attributes lie
// interleaved in one buffer: each pointer names the attribute in the first vertex, and one common
// step leads to the next vertex.
void gcCamera::RenderUncompressedSkin(const KedoRenderDescriptor& d) {
    const auto* c = static_cast<const easyRenderDescriptorCooky*>(d.cooky);
    if (!c || !c->indices || c->indexCount <= 0 || !c->positions || !c->blend) return;
    const uint32_t f = d.format;
    if (f & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) {
        host::os::Report("RenderUncompressedSkin: skinned vertices must be floats\n");
        return;
    }
    const size_t step = size_t(GetVertexSize(f)) * 2u;
    // In a multi-index list just the first block, the positions', is walked; all attributes are
    // then read at the position's index.
    const int n = gcIsMultiIndex(d.primitive) ? c->indexCount / gcMultiIndexBlocks(f) : c->indexCount;
    // All indices and palette bytes are checked before the first GX call, because a batch that has
    // begun must get the full number of vertices it announced.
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

    // These flags decide both the declaration and the per-vertex write. The two must agree, or the
    // vertex sent would not have the declared layout.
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
    // Reads float k of an attribute of vertex i. The step is in bytes, so the value is fetched
    // with memcpy and not through a float pointer.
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
            // Diffuse goes before specular, matching colour 0 and colour 1 of the vertex; the same
            // GX call writes both.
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
