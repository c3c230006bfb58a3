// The mesh file reader: builds a scene-graph tree (a root entity with one child object per model, and
// the lights) from a chunked mesh file, getting everything concrete from a KedoMeshContext.
//
// A chunk is a 4-byte tag (four characters in file order), a little-endian u32 body size that does
// not count the 8-byte header, then the body; numbers are little-endian. Containers hold child chunks;
// unknown tags are skipped by their size everywhere. The record layouts are documented beside the
// readers (MSH.cpp, MSHModel.cpp, MSHSegment.cpp, MSHLight.cpp).
//
// The reader checks what it reads: a chunk running past its container, a count above the segment's
// vertex count, an index past it, arrays that do not fit the scratch block, a name of 256 bytes or
// more, more than 256 envelopes, a segment after its geometry's cloth chunk and malformed cloth data
// all reject the file, with a message naming the file and the chunk.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/KedoTree.h"
#include "engine/scene/mesh/KedoMeshContext.h"

class KedoEntity;
class KedoFile;
class KedoGeometry;
class KedoMaterial;
class KedoMeshGeometry;
class KedoObject;

class MSH {
public:
    // Every temporary array of one segment, or of one geometry's cloth, lies in one scratch block.
    static constexpr int kScratchBytes = 0x20000;
    static constexpr int kMaxEnvelopes = 256;
    static constexpr int kMaxName = 256; // bytes, the ending 0 included

    // The root entity (one reference, the caller's), or null when the file cannot be opened, is
    // rejected, or yields no node under the root.
    static KedoObject* Load(const char* name, const KedoMeshContext* context);
    // The same from an open file; the name is for messages.
    static KedoObject* Load(KedoFile& file, const char* name, const KedoMeshContext* context);
    // There is no writer.
    static bool Save(const char* name, KedoObject* root);

    // Set by the last load when its header announces shadow volumes.
    static bool mHasShadowVolumes;

    // Materials of the file by index; holds one reference on each, with the material's own name id.
    struct MaterialEntry {
        KedoMaterial* material;
        unsigned int nameId;
    };
    class MaterialCache : public KedoVisTree<MaterialEntry, unsigned int> {
    public:
        ~MaterialCache() override;
    };

    // One chunk being read: its tag and where its body lies in the file.
    struct Chunk {
        uint32_t tag;
        int start;
        int size;
        int End() const { return start + size; }
    };

private:
    MSH(KedoFile& file, const char* name, const KedoMeshContext* context, KedoEntity* root);

    // Body readers: false (after a message) when the file is rejected.
    bool ParseMSH(const Chunk& chunk);
    bool ParseMATL(const Chunk& chunk);
    bool ParseMATD(const Chunk& chunk, KedoMaterial*& material, unsigned int& nameId);
    bool ParseMODL(const Chunk& chunk);
    bool ParseGEOM(const Chunk& chunk, const char* name, uint32_t type, uint32_t flags,
                   KedoGeometry*& geometry);
    bool ParseCLTH(const Chunk& chunk, KedoClothData& cloth, void*& storage);
    bool ParseSEGM(const Chunk& chunk, KedoMeshGeometry& geometry, uint32_t type, uint32_t flags);
    bool ParseGSEG(const Chunk& chunk, KedoMeshGeometry& geometry, uint32_t type, uint32_t flags);
    bool ParseLGTP(const Chunk& chunk);
    bool ParseLGTS(const Chunk& chunk);
    bool ParseLGTI(const Chunk& chunk);
    // The "DATA" of a light container when it has exactly `words` words (read says whether it came).
    bool ReadLightData(const Chunk& chunk, float* data, int words, bool& read);

    class SegmentReader;
    friend class SegmentReader;

    // The next child header of a container, the cursor then at the child's body; false at the
    // container's end, or (after a message) when the child runs past it.
    bool NextChild(const Chunk& container, Chunk& child);
    // Walks the children of a container from the cursor to its end; after each child the cursor goes
    // to the child's end.
    template <class F>
    bool ForChildren(const Chunk& container, F&& handle) {
        using Handler = std::remove_reference_t<F>;
        return WalkChildren(
            container, [](void* h, const Chunk& c) { return (*static_cast<Handler*>(h))(c); }, &handle);
    }
    bool WalkChildren(const Chunk& container, bool (*handle)(void*, const Chunk&), void* handler);
    // Hands out the next array of count elements of the scratch block, each array starting 16-aligned.
    template <class T>
    bool SetBuffer(const Chunk& chunk, T*& array, int64_t count);
    void ResetBuffer() { mCursor = 0; }

    // Field readers, bounded by the chunk's body.
    bool Read(const Chunk& chunk, uint32_t& value);
    bool Read(const Chunk& chunk, float& value);
    bool ReadWords(const Chunk& chunk, void* words, int64_t count);
    bool ReadHalves(const Chunk& chunk, void* halves, int64_t count);
    // The body as a name: text up to its 0, lower-cased unless keepCase; its CRC into id.
    bool ReadName(const Chunk& chunk, char* text, unsigned int& id, bool keepCase = false);
    bool Fail(const Chunk& chunk, const char* format, ...) __attribute__((format(printf, 3, 4)));

    KedoFile& mFile;
    const char* mName;
    const KedoMeshContext* mContext;
    KedoEntity* mRoot;
    MaterialCache* mMaterials = nullptr;
    uint8_t* mBlock = nullptr;
    int mCursor = 0;
    bool mFailed = false;
};

// Tag of four characters as the reader sees it: the file's bytes as a little-endian u32.
constexpr uint32_t MSHTag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}
