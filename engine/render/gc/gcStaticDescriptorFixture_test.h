// Test fixture of the static descriptor builders: materials that answer a given kind id, float
// source streams of a mesh batch, and the vertices the recording back end saw drawn.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"

// A console material that answers a given kind id.
class KindMaterial : public gcMaterial {
public:
    KindMaterial(const KedoMaterialDesc& desc, unsigned int id) : gcMaterial(desc), mId(id) {}
    unsigned int GetMaterialID() override { return mId; }
    KedoUnknown* CreateClone(bool) override { return nullptr; }

private:
    unsigned int mId;
};

inline KindMaterial* MakeKind(unsigned int id) {
    KedoMaterialDesc desc{};
    return new (false) KindMaterial(desc, id);
}

// Float source streams of a mesh batch, as a segment hands them over.
struct Mesh {
    std::vector<float> positions; // 3 a vertex
    std::vector<float> normals;   // 3 a vertex
    std::vector<float> uvs;       // 2 a vertex
    std::vector<uint32_t> colours;
    std::vector<float> blend; // 4 words a vertex: w0 w1 w2, then four palette bytes
    std::vector<uint16_t> indices;

    void Fill(KedoRenderDescriptor& d) const {
        KedoVertexRecord& r = d.vertexRecord;
        d.vertexCount = int(positions.size() / 3);
        r.streams[KEDO_STREAM_POSITION] = {const_cast<float*>(positions.data()), 3, 3, d.vertexCount};
        if (!normals.empty())
            r.streams[KEDO_STREAM_NORMAL] = {const_cast<float*>(normals.data()), 3, 3,
                                             int(normals.size() / 3)};
        if (!uvs.empty())
            r.streams[KEDO_STREAM_UV0] = {const_cast<float*>(uvs.data()), 2, 2, int(uvs.size() / 2)};
        if (!colours.empty())
            r.streams[KEDO_STREAM_DIFFUSE] = {const_cast<uint32_t*>(colours.data()), 1, 1,
                                              int(colours.size())};
        if (!blend.empty())
            r.streams[KEDO_STREAM_WEIGHTS] = {const_cast<float*>(blend.data()), 4, 4, int(blend.size() / 4)};
        if (!indices.empty()) {
            d.indices = const_cast<uint16_t*>(indices.data());
            d.indexCount = int(indices.size());
        }
    }
};

// A blend record's fourth word holds the palette entries i0..i3 as bytes.
inline float PaletteWord(uint8_t i0, uint8_t i1, uint8_t i2, uint8_t i3) {
    const uint8_t b[4] = {i0, i1, i2, i3};
    float w;
    std::memcpy(&w, b, 4);
    return w;
}

// A grid of w x h vertices with positions spread over +-extent, drawn as one strip per row.
inline Mesh Grid(int w, int h, float extent) {
    Mesh m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = -extent + 2.0f * extent * float(x) / float(w - 1);
            const float fy = -extent + 2.0f * extent * float(y) / float(h - 1);
            m.positions.insert(m.positions.end(), {fx, fy, 0.37f * fx - 0.11f * fy});
            const float len = std::sqrt(fx * fx + fy * fy + 1.0f);
            m.normals.insert(m.normals.end(), {fx / len, fy / len, 1.0f / len});
            m.uvs.insert(m.uvs.end(), {float(x) / float(w - 1) * 3.0f, float(y) / float(h - 1) - 0.5f});
            m.colours.push_back(0x10203040u + uint32_t(x + y * w));
        }
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 2; ++k) {
                uint16_t i = uint16_t((y + k) * w + x);
                if (x == 0) i |= kKedoStripMarker; // the first two indices of each strip
                m.indices.push_back(i);
            }
    return m;
}

class StaticDescriptorTest : public ConsoleTest {
protected:
    void TearDown() override {
        for (KindMaterial* m : materials) m->Release();
        ConsoleTest::TearDown();
    }
    KindMaterial* Material(unsigned int id) {
        materials.push_back(MakeKind(id));
        return materials.back();
    }
    // The vertices of every recorded draw, in order.
    std::vector<host::gx::HostVertex> Drawn() const {
        std::vector<host::gx::HostVertex> out;
        for (const auto& draw : backend.draws)
            out.insert(out.end(), draw.vertices.begin(), draw.vertices.end());
        return out;
    }
    std::vector<KindMaterial*> materials;
};
