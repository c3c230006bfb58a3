// The mesh reader's factory: every object, geometry, segment, material, surface and light of a loaded
// mesh comes from a KedoMeshContext, with the request records the reader fills. The portable context
// makes the generic parts (plain objects, the geometry kinds of the scene library) and answers null
// where only a renderer can help.
#pragma once

#include <cstdint>

class KedoCamera;
class KedoFile;
class KedoGeometry;
class KedoLight;
class KedoMaterial;
class KedoObject;
class KedoSegment;
class KedoSurface;
class KedoVideo;
struct KedoLightDescriptor;

// Model types of the mesh file; any other value is a static mesh.
enum KedoModelType : uint32_t {
    KEDO_MODEL_STATIC = 0,
    KEDO_MODEL_SKIN = 1,
    KEDO_MODEL_CLOTH = 2,
    KEDO_MODEL_CONSTRAINT = 3,
    KEDO_MODEL_STATIC_CLOTH = 4, // a cloth model that came without cloth data
};

struct KedoObjectData {
    uint32_t type;
    uint32_t nameId;
};

// Element types of the mesh file's arrays, as they lie in memory after reading.
struct KedoUV {
    float u, v;
};
// The first three blend weights (the fourth is one minus their sum) and all four bone indices.
struct KedoWeight {
    float weight[3];
    uint8_t index[4];
};
struct KedoClothVertexEdge {
    int16_t particle;
    uint16_t next;
    uint16_t twin;
};
struct KedoBendEdge {
    uint16_t a, b;
};
// A collision sphere riding on a bone: the pre-order index of the bone in the object tree, the
// radius, and the sphere's matrix in the bone's frame (its fourth row is the centre).
struct KedoClothCollisionVolume {
    uint32_t kind;
    uint32_t objectIndex;
    float radius;
    float reserved[2];
    float matrix[16];
};
static_assert(sizeof(KedoUV) == 8 && sizeof(KedoWeight) == 16 && sizeof(KedoClothVertexEdge) == 6 &&
              sizeof(KedoBendEdge) == 4 && sizeof(KedoClothCollisionVolume) == 84);

// Cloth data of one geometry. The arrays belong to the reader and stay valid until the geometry
// request that carries them returns; a geometry that keeps them copies them.
struct KedoClothData {
    int edgeCount;        // E half-edges
    int bendEdgeCount;    // B
    int particleCount;    // N
    int fixedCount;       // F pinned particles
    int triangleCount;    // T
    int renderIndexCount; // R, one UV pair per render index
    int volumeCount;      // C
    const int* triangles; // 3T particle indices
    const int* renderIndices;
    const int* fixedIndices;
    const KedoUV* uvs;
    const KedoBendEdge* bendEdges;
    const float* positions; // N points of three floats
    const KedoClothVertexEdge* edges;
    const KedoClothCollisionVolume* volumes;
};

struct KedoGeometryData {
    uint32_t type;
    int envelopeCount;
    const uint32_t* envelopes;
    const KedoClothData* cloth;
    KedoGeometry* source;
};

// One vertex stream: stride in 32-bit words, components per vertex, element count.
struct KedoStridedArray {
    void* data;
    int stride;
    int components;
    int count;
};

// Vertex format flags of a segment request.
enum : uint32_t {
    KEDO_FORMAT_WEIGHTS = 0x2,
    KEDO_FORMAT_NORMAL = 0x4,
    KEDO_FORMAT_DIFFUSE = 0x10,
    KEDO_FORMAT_TEX1 = 0x100,
    KEDO_FORMAT_TEXCOUNT_MASK = 0xF00, // number of UV sets, bits 8-11
    KEDO_FORMAT_TEXCOUNT_SHIFT = 8,
};

// Stream slots of a vertex record.
enum KedoStream : int {
    KEDO_STREAM_POSITION = 0,
    KEDO_STREAM_WEIGHTS = 1,
    KEDO_STREAM_NORMAL = 2,
    KEDO_STREAM_DIFFUSE = 4,
    KEDO_STREAM_SPECULAR = 5,
    KEDO_STREAM_UV0 = 6, // UV sets 0 to 7 in slots 6 to 13
    KEDO_STREAM_COUNT = 14,
};
constexpr int kKedoMaxUVSets = 8;

struct KedoVertexRecord {
    int vertexSize; // 32-bit words per vertex
    uint32_t format;
    KedoStridedArray streams[KEDO_STREAM_COUNT];
};

// Primitives of a segment request.
enum KedoPrimitive : int {
    KEDO_PRIM_TRIANGLE_LIST = 4,
    KEDO_PRIM_TRIANGLE_STRIP = 5,
    KEDO_PRIM_GSEG_LIST = 8,  // the second segment layout's lists
    KEDO_PRIM_GSEG_STRIP = 9, // and strips
};

// The arrays point into the reader's scratch block: a segment copies what it keeps.
struct KedoSegmenData {
    KedoMaterial* material;
    uint8_t flags[2];
    uint32_t type;
    int primitive;
    int vertexCount;
    int indexCount;
    const uint16_t* indices; // strips: the first two indices of each strip carry bit 15
    KedoVertexRecord vertices;
};

class KedoMeshContext {
public:
    virtual ~KedoMeshContext() = default;

    virtual KedoVideo* VideoManager() const { return nullptr; }
    virtual KedoCamera* MainCamera() const { return nullptr; }
    // The loaded entity is re-centred on its bounding box: afterwards its origin is the box centre
    // and its axes the box axes; deeper nodes keep their placement relative to their parents.
    virtual void OnFileLoaded(KedoObject* root) const;
    virtual KedoSurface* GetSurface(const char* name) const;
    virtual KedoMaterial* GetMaterial(const char* name, const char** surfaceNames, unsigned int flags) const;
    virtual KedoLight* GetLight(const KedoLightDescriptor& desc) const;
    virtual KedoCamera* GetCamera(float nearPlane, float farPlane, float fov, float zoom) const;
    // Skips size bytes of the file.
    virtual void ParseUnknownBlock(KedoFile& file, unsigned int size);
    // A plain object; the reader names and places it.
    virtual KedoObject* GetObject(const KedoObjectData& data) const;
    virtual KedoGeometry* GetGeometry(const KedoGeometryData& data) const;
    virtual KedoSegment* GetSegment(const KedoSegmenData& data) const;
    // The chunks of the file's header after the mesh itself; bytesLeft is what the header holds
    // after it.
    virtual void ParseExtraBlocks(KedoFile& file, int& bytesLeft, KedoObject* root);
};
