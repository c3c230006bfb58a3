// Segments of the null video device.
#include "engine/render/NullSegment.h"

#include <cstring>
#include <sanitizer/asan_interface.h>
#include <utility>

#include "engine/core/KedoAllocator.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "host/os/OS.h"

namespace {

// The packed kinds carry a count per stream; every other primitive has one element per vertex.
bool HasStreamCounts(int primitive) {
    return primitive == 7 || primitive == KEDO_PRIM_GSEG_LIST || primitive == KEDO_PRIM_GSEG_STRIP;
}

int ElementCount(const KedoStridedArray& stream, int primitive, int vertexCount) {
    if (!stream.data || stream.components <= 0) return 0;
    return HasStreamCounts(primitive) ? stream.count : vertexCount;
}

// The copies of a large segment (a full field of stars is over a megabyte) are not handed back to
// the system when the segment goes: the largest such block freed waits for the next segment that
// fits in it, so that a layer built again for every world (or every fuzz input) neither maps nor
// faults in fresh pages. One block at most, still a live block of the engine heap (charged there
// like any copy); while it waits it is poisoned for the address sanitizer, so that a stale pointer
// into a freed segment's copies is still caught, and a segment that takes it for fewer bytes
// leaves the rest poisoned.
constexpr uint32_t kSpareFrom = 64 * 1024;
uint8_t* gSpare = nullptr;
uint32_t gSpareBytes = 0;

// The spare and its size, when it holds `bytes` and is still a block of the heap (a heap made again
// has freed it); else null.
uint8_t* TakeSpare(uint32_t bytes, uint32_t* size) {
    if (!gSpare || bytes < kSpareFrom || bytes > gSpareBytes) return nullptr;
    uint8_t* block = std::exchange(gSpare, nullptr);
    const void* start = nullptr;
    uint32_t held = 0;
    if (!host::os::FindBlock(block, &start, &held) || start != block || held != gSpareBytes) return nullptr;
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    *size = held;
    return block;
}

// Frees a block of `bytes`, or keeps it as the spare when it is large and larger than the spare.
void DropBlock(uint8_t* block, uint32_t bytes) {
    if (!block) return;
    if (bytes < kSpareFrom || (gSpare && bytes <= gSpareBytes)) {
        KedoFree(block);
        return;
    }
    if (gSpare) {
        const void* start = nullptr;
        uint32_t held = 0;
        if (host::os::FindBlock(gSpare, &start, &held) && start == gSpare) KedoFree(gSpare);
    }
    ASAN_POISON_MEMORY_REGION(block, bytes);
    gSpare = block;
    gSpareBytes = bytes;
}

} // namespace

NullSegment::NullSegment(const KedoSegmenData& data) : mSphere(identitySphere), mPrimitive(data.primitive) {
    AttachMaterial(data.material);
    SetVertexData(data.vertices, data.vertexCount, data.indices, data.indexCount);
}

NullSegment::~NullSegment() {
    AttachObject(&mMaterial, nullptr);
    FreeCopies();
}

void NullSegment::AttachMaterial(KedoMaterial* material) {
    AttachObject(&mMaterial, material);
    // As the console segment: textured materials that are transparent or hard-edged sort apart.
    mFlags &= uint8_t(~kFlagAttribute);
    if (material && material->GetSurface(0) && (material->GetAttributes() & (0x4 | 0x8 | 0x10)))
        mFlags |= kFlagAttribute;
}

void NullSegment::FreeCopies() {
    DropBlock(mCopies, mCopiesBytes);
    mCopies = nullptr;
    mCopiesBytes = 0;
    mVertices = nullptr;
    mIndices = nullptr;
}

void NullSegment::SetVertexData(const KedoVertexRecord& record, int vertexCount, const uint16_t* indices,
                                int indexCount) {
    FreeCopies();
    mVertexCount = vertexCount < 0 ? 0 : vertexCount;
    mIndexCount = indices && indexCount > 0 ? indexCount : 0;
    mRecord = KedoVertexRecord{};
    mRecord.vertexSize = record.vertexSize;
    mRecord.format = record.format;

    unsigned int words = 0;
    for (const KedoStridedArray& s : record.streams)
        words += unsigned(ElementCount(s, mPrimitive, mVertexCount)) * unsigned(s.components);
    // One block for both copies: the streams, then the indices.
    const uint64_t bytes = uint64_t(words) * 4 + uint64_t(mIndexCount) * 2;
    if (bytes && bytes <= UINT32_MAX) {
        mCopies = TakeSpare(uint32_t(bytes), &mCopiesBytes);
        if (!mCopies && (mCopies = static_cast<uint8_t*>(KedoMalloc(unsigned(bytes)))))
            mCopiesBytes = uint32_t(bytes);
    }
    if (!mCopies) mIndexCount = 0;
    if (words && mCopies) mVertices = reinterpret_cast<uint32_t*>(mCopies);

    // Streams one after another, each element copied from its strided place in the source.
    uint32_t* out = mVertices;
    for (int i = 0; i < KEDO_STREAM_COUNT; ++i) {
        const KedoStridedArray& s = record.streams[i];
        const int count = out ? ElementCount(s, mPrimitive, mVertexCount) : 0;
        if (count == 0) continue;
        const auto* in = static_cast<const uint32_t*>(s.data);
        if (s.stride == s.components)
            std::memcpy(out, in, unsigned(count) * unsigned(s.components) * 4); // already packed
        else
            for (int e = 0; e < count; ++e)
                std::memcpy(out + e * s.components, in + e * s.stride, unsigned(s.components) * 4);
        mRecord.streams[i] = {out, s.components, s.components, count};
        out += count * s.components;
    }

    if (mIndexCount) {
        mIndices = reinterpret_cast<uint16_t*>(mCopies + uint64_t(words) * 4);
        std::memcpy(mIndices, indices, unsigned(mIndexCount) * 2);
    }
}

int NullSegment::GetFaceCount() const {
    const int n = mIndexCount ? mIndexCount : mVertexCount;
    int faces = 0;
    switch (mPrimitive) {
    case 1:
        faces = n;
        break;
    case 2:
        faces = n / 2;
        break;
    case 3:
        faces = n - 1;
        break;
    case KEDO_PRIM_TRIANGLE_LIST:
        faces = n / 3;
        break;
    case KEDO_PRIM_TRIANGLE_STRIP:
    case 6:
        faces = n - 2;
        break;
    default:
        break;
    }
    return faces > 0 ? faces : 0;
}

int NullSegment::GetFaceTable(KedoFace* faces, unsigned int firstVertex) const {
    if (mPrimitive != KEDO_PRIM_TRIANGLE_LIST) return 0;
    const int count = GetFaceCount();
    for (int f = 0; f < count; ++f)
        for (int k = 0; k < 3; ++k) {
            const unsigned int v = mIndices ? mIndices[3 * f + k] : unsigned(3 * f + k);
            faces[f].index[k] = v + firstVertex;
        }
    return count;
}

void NullSegment::Scale(float s) {
    const KedoStridedArray& p = mRecord.streams[KEDO_STREAM_POSITION];
    if (!p.data || p.components < 3) return;
    auto* xyz = static_cast<float*>(p.data);
    for (int e = 0; e < p.count; ++e)
        for (int k = 0; k < 3; ++k) xyz[e * p.stride + k] *= s;
}

unsigned int NullSegment::GetRenderPriority(const KedoCamera* camera, const KedoMatrix& matrix) {
    return mMaterial ? mMaterial->GetPrio(camera, matrix.Row(3)) : 0;
}

NullSegment::NullSegment(const NullSegment& source, ProceduralTag)
    : mSphere(source.mSphere), mPrimitive(source.mPrimitive), mProcedural(true) {
    mNameCRC = source.mNameCRC;
    AttachMaterial(source.mMaterial);
    mFlags = source.mFlags;
    // The cloth writes normals into every vertex, so the copy has a normal stream in any case.
    KedoVertexRecord record = source.mRecord;
    float* zeros = nullptr;
    if (!record.streams[KEDO_STREAM_NORMAL].data && source.mVertexCount > 0) {
        zeros = static_cast<float*>(KedoMalloc(unsigned(source.mVertexCount) * 12u));
        if (zeros) {
            std::memset(zeros, 0, unsigned(source.mVertexCount) * 12u);
            record.streams[KEDO_STREAM_NORMAL] = {zeros, 3, 3, source.mVertexCount};
            record.format |= KEDO_FORMAT_NORMAL;
            record.vertexSize += 3;
        }
    }
    SetVertexData(record, source.mVertexCount, source.mIndices, source.mIndexCount);
    KedoFree(zeros);
}

KedoSegment* NullSegment::CreateProceduralSegment() {
    return new (false) NullSegment(*this, ProceduralTag{});
}

void NullSegment::UpdateProceduralVertexData(KedoCamera*, const KedoVertexRecord& record, const int* indices,
                                             int indexCount, const uint16_t*, int) {
    if (!mProcedural)
        host::os::Panic(__FILE__, __LINE__,
                        "NullSegment::UpdateProceduralVertexData: the segment is static\n");
    if (!indices) return;
    const int count = indexCount < mVertexCount ? indexCount : mVertexCount;
    for (int stream : {int(KEDO_STREAM_POSITION), int(KEDO_STREAM_NORMAL)}) {
        const KedoStridedArray& from = record.streams[stream];
        const KedoStridedArray& to = mRecord.streams[stream];
        if (!from.data || !to.data || from.components < 3 || to.components < 3) continue;
        const auto* in = static_cast<const float*>(from.data);
        auto* out = static_cast<float*>(to.data);
        for (int v = 0; v < count; ++v) {
            const int i = indices[v];
            if (i < 0 || i >= from.count) continue;
            std::memcpy(out + v * to.stride, in + i * from.stride, 12);
        }
    }
}
