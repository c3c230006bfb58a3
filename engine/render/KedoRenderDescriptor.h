// One drawable batch for a camera: vertex format, streams, indices, primitive, material and per-draw
// options. Code fills a descriptor, locks it through the camera, writes each vertex through the
// writer table the lock installs (or straight into the streams), unlocks and renders it. Static mesh
// batches are instead turned once into driver data. The driver's data for a descriptor hangs off its
// cooky and is rebuilt only when the descriptor is initialised again.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/scene/mesh/KedoMeshContext.h"

class KedoCamera;
class KedoMaterial;

// Vertex-format flags beyond the ones a segment request uses (KedoMeshContext.h).
constexpr uint32_t KEDO_FORMAT_SCREEN = 0x1;           // pre-transformed (x, y, z, w): screen projection
constexpr uint32_t KEDO_FORMAT_PSIZE = 0x8;            // point size: not supported by the console driver
constexpr uint32_t KEDO_FORMAT_SPECULAR = 0x20;        // specular colour (4 bytes)
constexpr uint32_t KEDO_FORMAT_TEX2 = 0x200;           // two texture-coordinate sets
constexpr uint32_t KEDO_FORMAT_POS16 = 0x1000;         // positions as three signed 16-bit values
constexpr uint32_t KEDO_FORMAT_UV16 = 0x2000;          // texture coordinates as two signed 16-bit values
constexpr uint32_t KEDO_FORMAT_NBT = 0x4000;           // normal, binormal and tangent instead of a normal
constexpr uint32_t KEDO_FORMAT_DIRECT = 0x8000;        // no vertex buffer: values go straight to the FIFO
constexpr uint32_t KEDO_FORMAT_DISPLAY_LIST = 0x10000; // recorded once into a display list and replayed

// Number of texture-coordinate sets of a format.
constexpr int KedoFormatTexCount(uint32_t format) {
    return int((format & KEDO_FORMAT_TEXCOUNT_MASK) >> KEDO_FORMAT_TEXCOUNT_SHIFT);
}

struct KedoRenderVertexRecord;

// The writers a lock installs; callers write each vertex by calling, in order, the writers of the
// attributes its format holds: position, normal (or normal-binormal-tangent), diffuse, specular,
// first and second texture set.
struct KedoVertexWriters {
    void (*position4)(KedoRenderVertexRecord&, float x, float y, float z, float w) = nullptr;
    void (*position3)(KedoRenderVertexRecord&, float x, float y, float z) = nullptr;
    void (*normal4)(KedoRenderVertexRecord&, float x, float y, float z, float w) = nullptr;
    void (*normal3)(KedoRenderVertexRecord&, float x, float y, float z) = nullptr;
    void (*nbt)(KedoRenderVertexRecord&, const float (&values)[9]) = nullptr;
    void (*uv)(KedoRenderVertexRecord&, float u, float v) = nullptr;
    void (*secondUv)(KedoRenderVertexRecord&, float u, float v) = nullptr;
    void (*color)(KedoRenderVertexRecord&, KedoColor colour) = nullptr;
    void (*specular)(KedoRenderVertexRecord&, uint32_t argb) = nullptr;
    void (*specularColor)(KedoRenderVertexRecord&, KedoColor colour) = nullptr;
};

// A descriptor's vertex record: the streams (strides in 32-bit units, or 16-bit units when the
// format has KEDO_FORMAT_POS16 or KEDO_FORMAT_UV16), the fraction bits of compressed values and the
// writer table. Writing through a writer that the lock did not install does nothing.
struct KedoRenderVertexRecord : KedoVertexRecord {
    int positionShift = 0;
    int textureShift = 0;
    KedoVertexWriters writers;

    KedoRenderVertexRecord() : KedoVertexRecord{} {}

    void Position(float x, float y, float z) {
        if (writers.position3) writers.position3(*this, x, y, z);
    }
    void Position(float x, float y, float z, float w) {
        if (writers.position4) writers.position4(*this, x, y, z, w);
    }
    void Normal(float x, float y, float z) {
        if (writers.normal3) writers.normal3(*this, x, y, z);
    }
    void Normal(float x, float y, float z, float w) {
        if (writers.normal4) writers.normal4(*this, x, y, z, w);
    }
    void NormalBinormalTangent(const float (&values)[9]) {
        if (writers.nbt) writers.nbt(*this, values);
    }
    void UV(float u, float v) {
        if (writers.uv) writers.uv(*this, u, v);
    }
    void SecondUV(float u, float v) {
        if (writers.secondUv) writers.secondUv(*this, u, v);
    }
    void Color(KedoColor c) {
        if (writers.color) writers.color(*this, c);
    }
    // 0xAARRGGBB.
    void Specular(uint32_t argb) {
        if (writers.specular) writers.specular(*this, argb);
    }
    void SpecularColor(KedoColor c) {
        if (writers.specularColor) writers.specularColor(*this, c);
    }
    // Empties the streams and the writer table (the lock starts from here).
    void Clear() { *this = KedoRenderVertexRecord{}; }
    // Writes vertex i of an unlit, coloured primitive straight into float position and colour
    // streams. A camera without vertex memory (the portable one) provides no streams: then, and
    // past a stream's end, nothing is written.
    void PutColouredVertex(int i, float x, float y, float z, KedoColor colour) {
        const KedoStridedArray& positions = streams[KEDO_STREAM_POSITION];
        const KedoStridedArray& colours = streams[KEDO_STREAM_DIFFUSE];
        if (positions.data && i < positions.count) {
            float* out = static_cast<float*>(positions.data) + i * positions.stride;
            out[0] = x;
            out[1] = y;
            out[2] = z;
        }
        if (colours.data && i < colours.count)
            static_cast<KedoColor*>(colours.data)[i * colours.stride] = colour;
    }
};

// Driver data of a descriptor. The portable base has nothing to release.
struct KedoRenderDescriptorCooky {
    virtual ~KedoRenderDescriptorCooky() = default;
    virtual void Release() {}
};

class KedoRenderDescriptor {
public:
    // Primitive codes (low 4 bits). 7 to 10 are multi-index forms: each attribute has its own block
    // of indices.
    enum : uint32_t {
        kTriangles = 0,
        kPoints = 1,
        kLines = 2,
        kLineStrip = 3,
        kTriangleList = 4,
        kTriangleStrip = 5,
        kTriangleFan = 6,
        kMultiPoints = 7,
        kMultiTriangles = 8,
        kMultiTriangleStrip = 9,
        kMultiLines = 10,
    };
    // Render flags the driver reads.
    enum : uint32_t {
        kFlagIgnoreDepth = 0x200,
    };

    // Stores the camera and clears every other field.
    explicit KedoRenderDescriptor(KedoCamera* camera) : camera(camera) {}
    // The descriptor owns its driver data: a descriptor made for one draw (debug lines, interface
    // quads) must not leave its buffers behind.
    ~KedoRenderDescriptor() {
        if (cooky) cooky->Release();
    }
    KedoRenderDescriptor(const KedoRenderDescriptor&) = delete;
    KedoRenderDescriptor& operator=(const KedoRenderDescriptor&) = delete;

    KedoRenderDescriptorCooky* cooky = nullptr;
    KedoCamera* camera;
    uint32_t format = 0;
    uint32_t renderFlags = 0;
    KedoMaterial* material = nullptr;
    int positionShift = 0;
    int textureShift = 0;
    uint32_t primitive = 0;
    int vertexCount = 0;
    KedoRenderVertexRecord vertexRecord;
    int indexCount = 0;
    uint16_t* indices = nullptr;
};

// Strip markers: the first two indices of each strip carry this bit.
constexpr uint16_t kKedoStripMarker = 0x8000;
constexpr uint16_t kKedoIndexMask = 0x7FFF;
