// The mesh file reader's segments: the two segment layouts, "SEGM" and "GSEG".
//
// Segment chunks (every array of one segment lies in the scratch block, which each segment starts
// again at the beginning of):
//   "MATI" u32 material index (no material when no material has that index).
//   "POSL" u32 vertex count V, then V positions of b = (body - 4) / V bytes: 12 (x, y, z) or 16
//          (x, y, z, w). It comes before the other arrays, which "SEGM" sizes by V.
//   "SHDW" u32 V, V positions (3 floats); u32 Q, Q records of 4 u16 indices (a strip list).
//   "NRML" u32 count, count normals (3 floats).
//   "WGHT" u32 count, then per vertex 4 pairs (u32 bone index, f32 weight); the fourth weight is
//          dropped, the indices kept as bytes.
//   "CLRL" / "VLTL" u32 count, count diffuse / lighting colours; "CLRB" / "VLTB" one colour for
//          every vertex. A colour is a u32 0xAARRGGBB.
//   "UV0L" to "UV9L" (also tags whose third byte is 0x1F to 0x27, sets 1 to 9) u32 count, count
//          (u, v) float pairs. Sets 8 and 9 do not fit a vertex record and are skipped.
//   "NDXL", "NDXT" u32 triangle count T, 3T u16 indices (a triangle list).
//   "STRP" u32 index count n, n u16 indices (strips; the first two indices of each strip carry bit
//          15).
// "GSEG" reads only "MATI", "POSL", "NRML", "CLRL", "WGHT", the UV chunks, "NDXT" and "STRP"; each of
// its arrays is sized by its own count; it makes no lighting product and no default UV set, and a
// segment only when it has indices.
#include <cstring>

#include "engine/scene/mesh/MSH.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"

class MSH::SegmentReader {
public:
    SegmentReader(MSH& reader, const Chunk& chunk, bool second) : m(reader), mChunk(chunk), mSecond(second) {
        m.ResetBuffer();
    }
    ~SegmentReader() {
        if (mMaterial) mMaterial->Release();
    }
    SegmentReader(const SegmentReader&) = delete;
    SegmentReader& operator=(const SegmentReader&) = delete;

    bool Read() {
        return m.ForChildren(mChunk, [this](const Chunk& c) {
            switch (c.tag) {
            case MSHTag("MATI"):
                return ReadMaterial(c);
            case MSHTag("POSL"):
                return ReadPositions(c);
            case MSHTag("SHDW"):
                return mSecond || ReadShadow(c);
            case MSHTag("NRML"):
                return ReadNormals(c);
            case MSHTag("WGHT"):
                return ReadWeights(c);
            case MSHTag("CLRL"):
                return ReadColours(c, false, true);
            case MSHTag("VLTL"):
                return mSecond || ReadColours(c, true, true);
            case MSHTag("CLRB"):
                return mSecond || ReadColours(c, false, false);
            case MSHTag("VLTB"):
                return mSecond || ReadColours(c, true, false);
            case MSHTag("NDXL"):
                return mSecond || ReadTriangles(c);
            case MSHTag("NDXT"):
                return ReadTriangles(c);
            case MSHTag("STRP"):
                return ReadStrips(c);
            default:
                if ((c.tag & 0xFF00FFFFu) == (MSHTag("UV0L") & 0xFF00FFFFu)) return ReadUV(c);
                return true;
            }
        });
    }

    bool Finish(KedoMeshGeometry& geometry, uint32_t type, uint32_t flags) {
        if (mSecond ? mIndexCount == 0 : mVertices == 0) return true;
        if (!mPrimitive && mComponents == 4) mPrimitive = KEDO_PRIM_TRIANGLE_STRIP;
        if (!CheckIndices() || !CheckCounts()) return false;
        KedoVertexRecord& record = mData.vertices;
        // A textured material needs texture coordinates, even if all are 0.
        if (!mSecond && !mUVSets && mMaterial && mMaterial->GetSurface(0)) {
            if (!AddUVSet(0)) return false;
            mUVSets = 1;
        }
        if (mDiffuse || mLighting) {
            record.vertexSize += 1;
            if (!mSecond) MultiplyColours();
        }
        record.format = (record.format & ~KEDO_FORMAT_TEXCOUNT_MASK) | uint32_t(mUVSets)
                                                                           << KEDO_FORMAT_TEXCOUNT_SHIFT;
        mData.material = mMaterial;
        mData.type = type;
        mData.primitive = mPrimitive;
        mData.vertexCount = mVertices;
        mData.indexCount = mIndexCount;
        mData.indices = mIndices;
        KedoSegment* segment = m.mContext->GetSegment(mData);
        if (!segment) return true;
        if (!(segment->GetFlags() & KedoSegment::kFlagModel))
            segment->SetFlags(uint8_t(segment->GetFlags() | ((flags & 1) ? KedoSegment::kFlagModel : 0)));
        segment->SetSphere(geometry.GetSphere());
        geometry.AddSegment(segment);
        segment->Release();
        return true;
    }

private:
    KedoStridedArray& Stream(int slot) { return mData.vertices.streams[slot]; }
    void SetStream(int slot, void* data, int stride, int count) {
        Stream(slot) = {data, stride, stride, count};
    }

    // Arrays of the first layout hold one entry per vertex, and the vertices must come first.
    bool CheckCount(const Chunk& c, uint32_t count, const char* what) {
        if (mSecond) return true;
        if (!mHasPositions) return m.Fail(c, "%s before the vertices", what);
        if (count > uint32_t(mVertices)) return m.Fail(c, "%u %s for %d vertices", count, what, mVertices);
        return true;
    }
    int Entries(uint32_t count) const { return mSecond ? int(count) : mVertices; }
    bool Once(const Chunk& c, bool& seen) {
        if (seen) return m.Fail(c, "given twice in one segment");
        seen = true;
        return true;
    }

    bool ReadMaterial(const Chunk& c) {
        uint32_t index = 0;
        if (!m.Read(c, index)) return false;
        if (mMaterial) mMaterial->Release();
        mMaterial = nullptr;
        mMaterialName = 0;
        if (auto* node = m.mMaterials->Find(index)) {
            mMaterial = node->GetValue().material;
            mMaterialName = node->GetValue().nameId;
            mMaterial->AddRef();
        }
        return true;
    }

    bool ReadPositions(const Chunk& c) {
        uint32_t count = 0;
        if (!Once(c, mHasPositions) || !m.Read(c, count)) return false;
        // The vertex size comes from dividing the body by the count.
        if (count == 0) return m.Fail(c, "vertex count 0");
        const uint32_t bytes = uint32_t(c.size - 4) / count;
        if (bytes != 12 && bytes != 16) return m.Fail(c, "vertices of %u bytes, not 12 or 16", bytes);
        mComponents = int(bytes / 4);
        float* positions = nullptr;
        if (!m.SetBuffer(c, positions, int64_t(count) * mComponents) ||
            !m.ReadWords(c, positions, int64_t(count) * mComponents))
            return false;
        mVertices = int(count);
        SetStream(KEDO_STREAM_POSITION, positions, mComponents, mVertices);
        mData.vertices.vertexSize += mComponents;
        return true;
    }

    bool ReadShadow(const Chunk& c) {
        uint32_t count = 0, quads = 0;
        if (!Once(c, mHasPositions) || !m.Read(c, count)) return false;
        float* positions = nullptr;
        if (!m.SetBuffer(c, positions, int64_t(count) * 3) ||
            !m.ReadWords(c, positions, int64_t(count) * 3) || !m.Read(c, quads) ||
            !m.SetBuffer(c, mIndices, int64_t(quads) * 4) || !m.ReadHalves(c, mIndices, int64_t(quads) * 4))
            return false;
        mVertices = int(count);
        mComponents = 3;
        SetStream(KEDO_STREAM_POSITION, positions, 3, mVertices);
        mData.vertices.vertexSize += 3;
        mPrimitive = KEDO_PRIM_TRIANGLE_STRIP;
        mIndexCount = int(quads * 4);
        return true;
    }

    bool ReadNormals(const Chunk& c) {
        uint32_t count = 0;
        float* normals = nullptr;
        if (!Once(c, mHasNormals) || !m.Read(c, count) || !CheckCount(c, count, "normals") ||
            !m.SetBuffer(c, normals, int64_t(Entries(count)) * 3) ||
            !m.ReadWords(c, normals, int64_t(count) * 3))
            return false;
        std::memset(normals + int64_t(count) * 3, 0, size_t(Entries(count) - int(count)) * 12);
        SetStream(KEDO_STREAM_NORMAL, normals, 3, Entries(count));
        mData.vertices.format |= KEDO_FORMAT_NORMAL;
        mData.vertices.vertexSize += 3;
        return true;
    }

    bool ReadWeights(const Chunk& c) {
        uint32_t count = 0;
        KedoWeight* weights = nullptr;
        if (!Once(c, mHasWeights) || !m.Read(c, count) || !CheckCount(c, count, "weights") ||
            !m.SetBuffer(c, weights, Entries(count)))
            return false;
        // Each vertex is 4 pairs (u32 bone index, f32 weight).
        uint32_t words[8];
        for (uint32_t i = 0; i < count; ++i) {
            if (!m.ReadWords(c, words, 8)) return false;
            KedoWeight& w = weights[i];
            for (int k = 0; k < 4; ++k) {
                if (words[2 * k] > 255) return m.Fail(c, "bone index %u above 255", words[2 * k]);
                w.index[k] = uint8_t(words[2 * k]);
                if (k < 3) std::memcpy(&w.weight[k], &words[2 * k + 1], 4);
            }
        }
        std::memset(static_cast<void*>(weights + count), 0,
                    size_t(Entries(count) - int(count)) * sizeof(KedoWeight));
        SetStream(KEDO_STREAM_WEIGHTS, weights, 4, Entries(count));
        mData.vertices.format |= KEDO_FORMAT_WEIGHTS;
        mData.vertices.vertexSize += 4;
        return true;
    }

    // A colour is 0xAARRGGBB; a KedoColor holds the bytes red, green, blue, alpha.
    static void ToColours(KedoColor* colours, int count) {
        for (int i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, &colours[i], 4);
            colours[i] = KedoColor(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24));
        }
    }

    bool ReadColours(const Chunk& c, bool lighting, bool list) {
        uint32_t count = 1;
        if (list ? !m.Read(c, count) || !CheckCount(c, count, "colours") : !CheckCount(c, 0, "colours"))
            return false;
        KedoColor*& own = lighting ? mLighting : mDiffuse;
        if (mSecond) {
            // Only diffuse lists: the array is the list as read.
            if (!m.SetBuffer(c, own, count) || !m.ReadWords(c, own, count)) return false;
            ToColours(own, int(count));
            SetStream(KEDO_STREAM_DIFFUSE, own, 1, int(count));
        } else {
            // The first colour chunk makes both arrays, white, so that the product keeps a lone one.
            if (!mDiffuse && !mLighting) {
                if (!m.SetBuffer(c, mDiffuse, mVertices) || !m.SetBuffer(c, mLighting, mVertices))
                    return false;
                std::memset(static_cast<void*>(mDiffuse), 0xFF, size_t(mVertices) * 4);
                std::memset(static_cast<void*>(mLighting), 0xFF, size_t(mVertices) * 4);
            }
            if (list) {
                if (!m.ReadWords(c, own, count)) return false;
                ToColours(own, int(count));
            } else {
                KedoColor one;
                if (!m.ReadWords(c, &one, 1)) return false;
                ToColours(&one, 1);
                for (int i = 0; i < mVertices; ++i) own[i] = one;
            }
            SetStream(KEDO_STREAM_DIFFUSE, own, 1, mVertices);
            if (lighting && mMaterial && !RequestVertexLit()) return false;
        }
        mData.vertices.format |= KEDO_FORMAT_DIFFUSE;
        return true;
    }

    // Vertex lighting needs the vertex-lit form of the material: the same name and textures with
    // attribute bit 0, keeping the colours the file gave.
    bool RequestVertexLit() {
        const char* names[8];
        for (int i = 0; i < 8; ++i) {
            KedoSurface* surface = mMaterial->GetSurface(i);
            names[i] = surface ? surface->GetName() : nullptr;
        }
        KedoMaterial* lit = m.mContext->GetMaterial(mMaterialName ? InvertCRC(mMaterialName) : nullptr, names,
                                                    mMaterial->GetAttributes() | 1);
        if (!lit) return true;
        std::memcpy(lit->mColor, mMaterial->mColor, sizeof lit->mColor);
        std::memcpy(lit->mSecondColor, mMaterial->mSecondColor, sizeof lit->mSecondColor);
        std::memcpy(lit->mParams, mMaterial->mParams, sizeof lit->mParams);
        mMaterial->Release();
        mMaterial = lit;
        return true;
    }

    void MultiplyColours() {
        KedoColor* out = static_cast<KedoColor*>(Stream(KEDO_STREAM_DIFFUSE).data);
        for (int i = 0; i < mVertices; ++i) {
            const KedoColor d = mDiffuse[i], l = mLighting[i];
            out[i] = KedoColor(uint8_t(d.r * l.r / 255), uint8_t(d.g * l.g / 255), uint8_t(d.b * l.b / 255),
                               uint8_t(d.a * l.a / 255));
        }
    }

    bool AddUVSet(int set) {
        KedoUV* uvs = nullptr;
        if (!m.SetBuffer(mChunk, uvs, mVertices)) return false;
        std::memset(static_cast<void*>(uvs), 0, size_t(mVertices) * sizeof(KedoUV));
        SetStream(KEDO_STREAM_UV0 + set, uvs, 2, mVertices);
        mData.vertices.vertexSize += 2;
        return true;
    }

    bool ReadUV(const Chunk& c) {
        const int digit = int((c.tag >> 16) & 0xFF);
        int set = -1;
        if (digit >= '0' && digit <= '9') set = digit - '0';
        if (digit >= 0x1F && digit <= 0x27) set = digit - 0x1E;
        if (set < 0 || set >= kKedoMaxUVSets) return true;
        uint32_t count = 0;
        if (!m.Read(c, count) || !CheckCount(c, count, "UV pairs")) return false;
        KedoUV* uvs = nullptr;
        if (mSecond) {
            // The sets below are left as they are: only the count is raised.
            if (!m.SetBuffer(c, uvs, count)) return false;
            if (set >= mUVSets) mData.vertices.vertexSize += 2;
            SetStream(KEDO_STREAM_UV0 + set, uvs, 2, int(count));
        } else {
            for (int k = mUVSets; k < set; ++k)
                if (!AddUVSet(k)) return false;
            if (set < mUVSets) {
                // A set given again is read over the one that was there.
                uvs = static_cast<KedoUV*>(Stream(KEDO_STREAM_UV0 + set).data);
            } else if (!AddUVSet(set)) {
                return false;
            } else {
                uvs = static_cast<KedoUV*>(Stream(KEDO_STREAM_UV0 + set).data);
            }
            std::memset(static_cast<void*>(uvs), 0, size_t(mVertices) * sizeof(KedoUV));
        }
        if (!m.ReadWords(c, uvs, int64_t(count) * 2)) return false;
        if (set + 1 > mUVSets) mUVSets = set + 1;
        return true;
    }

    bool ReadTriangles(const Chunk& c) {
        uint32_t triangles = 0;
        if (!m.Read(c, triangles) || !m.SetBuffer(c, mIndices, int64_t(triangles) * 3) ||
            !m.ReadHalves(c, mIndices, int64_t(triangles) * 3))
            return false;
        mPrimitive = mSecond ? KEDO_PRIM_GSEG_LIST : KEDO_PRIM_TRIANGLE_LIST;
        mIndexCount = int(triangles * 3);
        return true;
    }

    bool ReadStrips(const Chunk& c) {
        uint32_t count = 0;
        if (!m.Read(c, count) || !m.SetBuffer(c, mIndices, count) || !m.ReadHalves(c, mIndices, count))
            return false;
        mPrimitive = mSecond ? KEDO_PRIM_GSEG_STRIP : KEDO_PRIM_TRIANGLE_STRIP;
        mIndexCount = int(count);
        return true;
    }

    // The renderer reads vertices through the indices unchecked.
    bool CheckIndices() {
        const bool strips = mPrimitive == KEDO_PRIM_TRIANGLE_STRIP || mPrimitive == KEDO_PRIM_GSEG_STRIP;
        const uint16_t mask = strips ? 0x7FFF : 0xFFFF;
        for (int i = 0; i < mIndexCount; ++i)
            if ((mIndices[i] & mask) >= mVertices)
                return m.Fail(mChunk, "index %d past %d vertices", mIndices[i] & mask, mVertices);
        return true;
    }

    // The second layout stores each array's own count; none may exceed the vertices.
    bool CheckCounts() {
        if (!mSecond) return true;
        for (int slot = KEDO_STREAM_WEIGHTS; slot < KEDO_STREAM_COUNT; ++slot)
            if (Stream(slot).count > mVertices)
                return m.Fail(mChunk, "array of %d entries for %d vertices", Stream(slot).count, mVertices);
        return true;
    }

    MSH& m;
    const Chunk& mChunk;
    const bool mSecond;
    KedoSegmenData mData{};
    KedoMaterial* mMaterial = nullptr;
    unsigned int mMaterialName = 0;
    int mVertices = 0;
    int mComponents = 0;
    int mUVSets = 0;
    int mPrimitive = 0;
    int mIndexCount = 0;
    uint16_t* mIndices = nullptr;
    KedoColor* mDiffuse = nullptr;
    KedoColor* mLighting = nullptr;
    bool mHasPositions = false;
    bool mHasNormals = false;
    bool mHasWeights = false;
};

bool MSH::ParseSEGM(const Chunk& chunk, KedoMeshGeometry& geometry, uint32_t type, uint32_t flags) {
    SegmentReader segment(*this, chunk, false);
    return segment.Read() && segment.Finish(geometry, type, flags);
}

bool MSH::ParseGSEG(const Chunk& chunk, KedoMeshGeometry& geometry, uint32_t type, uint32_t flags) {
    SegmentReader segment(*this, chunk, true);
    return segment.Read() && segment.Finish(geometry, type, flags);
}
