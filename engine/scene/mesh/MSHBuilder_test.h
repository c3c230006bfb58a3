// Tests only: mesh files built chunk by chunk in memory, and a mesh context that records what the
// reader asks of it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/Endian.h"

namespace mshtest {

// ---- Bytes ------------------------------------------------------------------------------------

inline std::string U32(uint32_t v) {
    uint8_t b[4];
    host::os::StoreLE32(b, v);
    // The length is passed because the bytes may hold zeros: U32(3) is 03 00 00 00, which a plain
    // C-string constructor would cut after one byte.
    return std::string(reinterpret_cast<char*>(b), 4);
}
inline std::string U16(uint16_t v) {
    uint8_t b[2];
    host::os::StoreLE16(b, v);
    return std::string(reinterpret_cast<char*>(b), 2);
}
inline std::string F32(float v) {
    // Carries the exact bit pattern, so 1.0f is stored as 00 00 80 3F.
    return U32(std::bit_cast<uint32_t>(v));
}
inline std::string Floats(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) s += F32(v);
    return s;
}
inline std::string Words(std::initializer_list<uint32_t> values) {
    std::string s;
    for (uint32_t v : values) s += U32(v);
    return s;
}
inline std::string Halves(std::initializer_list<uint16_t> values) {
    std::string s;
    for (uint16_t v : values) s += U16(v);
    return s;
}
inline std::string Chunk(const char* tag, const std::string& body) {
    // The size counts the body alone, so Name("part") stores 5 and takes 13 bytes. Children are
    // built before their parent, which is how nested sizes come out right. No padding follows an
    // odd body.
    return std::string(tag, 4) + U32(uint32_t(body.size())) + body;
}
inline std::string Text(const std::string& text) {
    // The ending 0 counts towards the body size. A text of 255 characters therefore just fits
    // ReadName's 256 bytes, and one of 256 is rejected.
    return text + std::string(1, '\0');
}
inline std::string Name(const std::string& text) {
    return Chunk("NAME", Text(text));
}

// ---- Common chunks ----------------------------------------------------------------------------

// A triangle: positions (0,0,0), (1,0,0), (0,1,0).
inline std::string Triangle() {
    // The "NDXL" count is of triangles, not indices: 1 goes with three halves.
    return Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
           Chunk("NDXL", U32(1) + Halves({0, 1, 2}));
}
inline std::string Segment(const std::string& children) {
    return Chunk("SEGM", children);
}
inline std::string Geometry(const std::string& children) {
    return Chunk("GEOM", children);
}
// A model with a name, an optional parent and the given further children.
inline std::string Model(const std::string& name, const std::string& parent, const std::string& rest) {
    // An empty name or parent leaves its chunk out altogether instead of writing an empty one. The
    // further children come last, so the reader meets them after the name and parent.
    return Chunk("MODL", Chunk("MTYP", U32(0)) + (name.empty() ? "" : Name(name)) +
                             (parent.empty() ? "" : Chunk("PRNT", Text(parent))) + rest);
}
inline std::string Placement(float x, float y, float z) {
    return Chunk("TRAN", Floats({1, 1, 1, 0, 0, 0, 1, x, y, z}));
}
inline std::string Mesh(const std::string& children) {
    return Chunk("MSH2", children);
}
inline std::string Header(const std::string& children) {
    return Chunk("HEDR", children);
}
// A file whose one model draws one triangle.
inline std::string SimpleFile() {
    // Nothing follows "MSH2" in the header, so the context's ParseExtraBlocks is told 0 bytes are
    // left.
    return Header(Mesh(Model("part", "", Geometry(Segment(Triangle())))));
}

// ---- Recording context ------------------------------------------------------------------------

class TestMaterial : public KedoMaterial {
public:
    using KedoMaterial::KedoMaterial;
    KedoUnknown* CreateClone(bool) override { return nullptr; }
};

// A segment that keeps what it was made from: the request with copies of every stream and index.
class TestSegment : public KedoSegment {
public:
    // The copies are needed because the reader's arrays lie in a scratch block that lasts only as
    // long as ParseMSH, while tests look at the segment after the load.
    explicit TestSegment(const KedoSegmenData& d) : data(d) {
        // Keeps the material alive once the reader's MaterialCache drops its own reference; the
        // destructor gives this one back.
        if (data.material) data.material->AddRef();
        for (int i = 0; i < KEDO_STREAM_COUNT; ++i) {
            const KedoStridedArray& s = d.vertices.streams[i];
            if (!s.data) continue;
            // From primitive 8 up each stream has its own element count; below that all share the
            // vertex count. The stride is in 4-byte words, so 3 elements of stride 3 copy 9 words.
            const int elements = d.primitive >= 8 ? s.count : d.vertexCount;
            const auto* words = static_cast<const uint32_t*>(s.data);
            streams[i].assign(words, words + size_t(elements) * size_t(s.stride));
            data.vertices.streams[i].data = streams[i].data();
        }
        if (d.indices) indices.assign(d.indices, d.indices + d.indexCount);
        // Without indices this is the data() of an empty vector, which need not be null; check
        // indices.empty() instead.
        data.indices = indices.data();
    }
    ~TestSegment() override {
        if (data.material) data.material->Release();
    }
    KedoMaterial* GetMaterial() const override { return data.material; }
    int GetVertexCount() const override { return data.vertexCount; }
    void SetSphere(const KedoSphere& s) override { sphere = s; }
    const KedoSphere& GetSphere() const override { return sphere; }
    // Only counts the calls, as Scale only notes its factors: the copied streams keep the values
    // they were made with.
    void InitBuffer() override { ++initCount; }
    void Scale(float s) override { scales.push_back(s); }

    // The index counts words, not vertices: with stride 3, the y of vertex 2 is at 2 * 3 + 1 = 7.
    // A stream missing from the request is empty and must not be read.
    float Float(int stream, int index) const { return std::bit_cast<float>(streams[stream][size_t(index)]); }
    KedoColor Color(int index) const {
        return std::bit_cast<KedoColor>(streams[KEDO_STREAM_DIFFUSE][size_t(index)]);
    }

    KedoSegmenData data;
    std::vector<uint32_t> streams[KEDO_STREAM_COUNT];
    std::vector<uint16_t> indices;
    KedoSphere sphere;
    int initCount = 0;
    std::vector<float> scales;
};

struct MaterialRequest {
    std::string name;
    std::vector<std::string> surfaces; // "-" where none
    unsigned int flags;
};

struct GeometryRequest {
    // The pointers inside this copy and inside cloth are still the request's own, so after the
    // load read the vectors instead.
    KedoGeometryData data;
    std::vector<uint32_t> envelopes;
    bool hasCloth = false;
    KedoClothData cloth{};
    std::vector<int> clothRender;
    std::vector<float> clothPositions;
    std::vector<uint16_t> clothEdges;
    std::vector<float> clothVolumeMatrix;
};

class RecordingContext : public KedoMeshContext {
public:
    KedoMaterial* GetMaterial(const char* name, const char** surfaces, unsigned int flags) const override {
        // A null name is recorded as "", so a material without a name looks the same as one with
        // an empty name.
        MaterialRequest r{name ? name : "", {}, flags};
        for (int i = 0; i < 8; ++i) r.surfaces.push_back(surfaces[i] ? surfaces[i] : "-");
        materials.push_back(r);
        KedoMaterialDesc desc{CalcStrID("NormalMaterial", 0), flags, 0, {}};
        if (textured) {
            desc.surfaceCount = 1;
            desc.surfaces[0] = surface;
        }
        // The new reference passes to ParseMATL, which puts it in the cache or releases it when
        // the insert fails.
        return new (false) TestMaterial(desc);
    }
    KedoLight* GetLight(const KedoLightDescriptor& desc) const override {
        return new (false) KedoLight(desc);
    }
    KedoGeometry* GetGeometry(const KedoGeometryData& data) const override {
        GeometryRequest r;
        r.data = data;
        if (data.envelopes) r.envelopes.assign(data.envelopes, data.envelopes + data.envelopeCount);
        if (data.cloth) {
            r.hasCloth = true;
            r.cloth = *data.cloth;
            const KedoClothData& c = *data.cloth;
            if (c.renderIndices) r.clothRender.assign(c.renderIndices, c.renderIndices + c.renderIndexCount);
            if (c.positions) r.clothPositions.assign(c.positions, c.positions + 3 * c.particleCount);
            // Three values per edge, so edge i starts at clothEdges[3 * i].
            for (int i = 0; i < c.edgeCount; ++i)
                r.clothEdges.insert(r.clothEdges.end(),
                                    {uint16_t(c.edges[i].particle), c.edges[i].next, c.edges[i].twin});
            // Only the first volume's matrix is kept, however many there are.
            if (c.volumeCount) r.clothVolumeMatrix.assign(c.volumes[0].matrix, c.volumes[0].matrix + 16);
        }
        geometries.push_back(r);
        // The base class still builds the geometry, so BindSkinsAndCloth has a real object to
        // bind.
        return KedoMeshContext::GetGeometry(data);
    }
    KedoSegment* GetSegment(const KedoSegmenData& data) const override {
        auto* s = new (false) TestSegment(data);
        segments.push_back(s);
        return s;
    }
    void ParseExtraBlocks(KedoFile& file, int& bytesLeft, KedoObject*) override {
        // Takes note without reading on: the cursor is at the end of "MSH2", and a 12-byte chunk
        // after it in the header gives 12 here.
        extraBytes = bytesLeft;
        extraCursor = file.Tell();
    }

    mutable std::vector<MaterialRequest> materials;
    mutable std::vector<GeometryRequest> geometries;
    mutable std::vector<TestSegment*> segments; // not counted: valid while the loaded tree lives
    // Stays -1 when the file is rejected, since the hook runs only after the tree has bound; 0
    // means it ran with nothing left.
    int extraBytes = -1;
    int extraCursor = -1;
    // Materials made with a surface in stage 0.
    bool textured = false;
    // Used only while textured is set; the context takes no reference on it.
    KedoSurface* surface = nullptr;
};

// Loads bytes as a mesh file; null when rejected. Messages go to `messages`.
inline KedoObject* LoadBytes(const std::string& bytes, const KedoMeshContext* context,
                             std::string* messages = nullptr) {
    KedoStartup::InitEngine();
    KedoFile file(nullptr, "rb");
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(file.LoadBytesForTests(bytes.data(), int32_t(bytes.size())));
    // gtest allows one stderr capture at a time, so a caller must not have its own open.
    testing::internal::CaptureStderr();
    KedoObject* root = MSH::Load(file, "test.msh", context);
    const std::string out = testing::internal::GetCapturedStderr();
    if (messages) *messages = out;
    // The caller owns this one reference and releases it when done.
    return root;
}

inline int ChildCount(const KedoObject* object) {
    // Counts direct children only, not their descendants.
    int n = 0;
    for (const KedoObject* c = object->GetChild(); c; c = c->GetSibling()) ++n;
    return n;
}

inline const KedoObject* FindNamed(const KedoObject* root, const char* name) {
    // The cast checks nothing, so the name must belong to a KedoObject; a null from Find stays
    // null.
    return static_cast<const KedoObject*>(root->Find(CalcLowerCRC(name, 0)));
}

} // namespace mshtest
