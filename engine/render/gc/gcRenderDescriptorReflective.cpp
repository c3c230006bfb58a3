// Static driver data of environment-mapped mesh batches, and their draw: the sphere-map
// coordinates of the second texture set are computed from the view before each draw.
#include "engine/render/gc/gcRenderDescriptorReflective.h"

#include <cmath>
#include <cstring>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcRenderDescriptorStatic.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;
using namespace gcStaticBatch;

// Copies the descriptor's streams into float arrays in one vertex buffer, then records a display
// list that refers to those arrays by index. The position and normal indices are also kept on the
// side, so that Render can visit the same corners and refill the environment coordinates without
// recording again. A batch that fails a check still returns its cooky, left empty.
reflectionRenderDescriptorCooky* gcInitRenderDescriptorReflective(KedoRenderDescriptor& d, bool dynamic) {
    if (d.cooky) host::os::Panic("gcCamera", 3952, kInitTwice);
    if (!(d.format & KEDO_FORMAT_NORMAL)) return nullptr;
    reflectionRenderDescriptorCooky* c = CreateReflectionCooky();
    // The cooky is attached before the checks below, so an early return leaves it owned by the
    // descriptor. Its list size and index count are still 0, which makes Render skip it.
    d.cooky = c;
    c->dynamic = dynamic ? 1 : 0;
    if (d.vertexCount <= 0) return c;

    // The blocks are located before the format gains its second texture set, so they match the
    // index list as it was supplied.
    const gcIndexBlocks blocks = gcFindIndexBlocks(d);
    // The base texture set stays first; the environment set is the second: exactly two sets.
    d.format = (d.format & ~uint32_t(KEDO_FORMAT_TEXCOUNT_MASK)) | KEDO_FORMAT_TEX2;
    const uint32_t f = d.format;
    KedoRenderVertexRecord& r = d.vertexRecord;
    const bool indexed = d.indices && d.indexCount > 0;
    const int n = blocks.perBlock;
    const gx::Primitive prim = gxprimitivetype(d.primitive);

    // The arrays stay null until LayOutArrays places them. Position, specular and the environment
    // set use block 0 and so share the position's index; the others name the block found for them.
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
        // The environment set is not in the list because it has the position's index and count, so
        // the check on the position covers it.
        if (!IndicesInRange(d, blocks, {&pos, &nrm, &clr, &spc, &uv0})) {
            host::os::Report("gcInitRenderDescriptorReflective: an index names no vertex; the batch is not "
                             "drawn\n");
            return c;
        }
        if (!CheckStrips(d, prim, n, "gcInitRenderDescriptorReflective")) return c;
    }

    LayOutArrays(attrs, dynamic, 4080, c->vertexBuffer);
    // Screen positions keep four floats, 16 bytes each. Render steps through the array with the
    // same stride, so the two must change together.
    const int posComps = (f & KEDO_FORMAT_SCREEN) ? 4 : 3;
    for (int i = 0; i < pos.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_POSITION], i,
                   reinterpret_cast<float*>(pos.array + size_t(i) * size_t(pos.elemBytes)), posComps);
    for (int i = 0; i < nrm.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_NORMAL], i, reinterpret_cast<float*>(nrm.array + 12 * size_t(i)), 3);
    FillColours(r, clr, spc);
    for (int i = 0; i < uv0.count; ++i)
        ReadFloats(r.streams[KEDO_STREAM_UV0], i, reinterpret_cast<float*>(uv0.array + 8 * size_t(i)), 2);
    // The coordinates depend on the view, so they only get their place here and stay zero until
    // Render computes them.
    std::memset(uv1.array, 0, 8 * size_t(uv1.count));
    r.streams[KEDO_STREAM_UV0 + 1] = KedoStridedArray{uv1.array, 2, 2, uv1.count};
    // The graphics processor reads main memory and not the processor's cache, so the filled arrays
    // are written back.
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
        // The environment set is indexed by the position's index (its block is the first).
        SendIndexedBatches(prim, d.indices, n, pos, nrm, clr, spc, uv0, uv1);
    }
    const uint32_t listSize = gx::EndDisplayList();
    // The list is cut to the bytes actually recorded, and its address is taken only afterwards.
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
        // The cooky's slots hold their own counts by now, so dropping the local ones keeps both
        // buffers alive for the lines below.
        pib->Release();
        nib->Release();
        c->positionIndices = static_cast<uint16_t*>(pib->GetBuffer());
        c->normalIndices = static_cast<uint16_t*>(nib->GetBuffer());
        // Markers are masked off, leaving plain array indices. With 6 corners and normals in block
        // 1, corner 2 finds its normal index at entry 1 * 6 + 2 = 8.
        for (int k = 0; k < n; ++k) {
            c->positionIndices[k] = uint16_t(d.indices[k] & kKedoIndexMask);
            c->normalIndices[k] =
                uint16_t(d.indices[size_t(nrm.block) * size_t(n) + size_t(k)] & kKedoIndexMask);
        }
        c->indexCount = n;
    }
    // These three point into the vertex buffer and are not allocations of their own, so they are
    // valid only while that buffer is held.
    c->floatPositions = reinterpret_cast<float*>(pos.array);
    c->floatNormals = reinterpret_cast<float*>(nrm.array);
    c->envCoords = reinterpret_cast<float*>(uv1.array);
    c->positionCount = pos.count;
    c->normalCount = nrm.count;
    return c;
}

// Recomputes the environment coordinates corner by corner, then replays the recorded list. Results
// are stored by position index, so a shared position is written again for every corner that uses
// it.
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
        // Mirrors dv about the normal, which is used as stored and so has to be of unit length.
        // For dv = (3, 0, 4) and normal (0.6, 0, 0.8) the dot product is 5 and rv is (3, 0, 4)
        // again.
        for (int a = 0; a < 3; ++a) rv[a] = 2.0f * dot * nv[a] - dv[a];
        const float sum = rv[0] * rv[0] + rv[1] * rv[1] + (rv[2] + 1.0f) * (rv[2] + 1.0f);
        float* uv = envCoords + 2 * size_t(pi);
        // For rv = (3, 0, 4) the sum is 9 + 25 = 34, m is about 11.66 and u about 0.757. An rv of
        // (0, 0, 1) gives sum 4 and the centre, (0.5, 0.5). The sum is 0 only at (0, 0, -1), where
        // m could not divide.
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
    // The new coordinates must reach memory before the list runs, or the processor could draw with
    // those of an earlier view.
    if (vertexBuffer) host::os::DCFlushRange(vertexBuffer->GetBuffer(), vertexBuffer->GetSize());
    gx::CallDisplayList(displayListAddress, displayListSize);
}
