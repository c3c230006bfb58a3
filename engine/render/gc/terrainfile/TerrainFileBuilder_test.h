// Terrain files made in memory for the tests: a header, a height grid from a function, maps of the
// right sizes filled with a marker byte, layers, and node records written word by word.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"

namespace terraintest {

// The defaults describe a small consistent file with a 31 x 31 grid. A test changes fields, adds
// tree records and calls Bytes. Nothing is checked here, so files with wrong values can be made as
// well.
struct TerrainFile {
    uint32_t version = 3;
    int32_t n = 31;
    uint32_t worldSize = 30;
    bool foliage = false;
    float metersPerGrid = 2.0f;
    float granularity = 0.5f;
    int32_t extents[4] = {-15, 15, -14, 14}; // as stored: min x, max x, min z, max z
    std::string tiles[16];
    std::string details[16];
    float scales[16] = {};
    // Called with grid indices from 0 to n - 1, not with world positions; the result is the raw
    // stored height, before granularity is applied.
    std::function<int16_t(int32_t x, int32_t z)> height = [](int32_t, int32_t) { return int16_t(0); };
    uint32_t alphaMaps = 0;
    std::vector<uint8_t> tree; // node records, written with Node and Leaf

    // The smallest power of two that is at least n, and never below 2: 31 and 32 give 32, 33 gives
    // 64.
    static int32_t MapSide(int32_t n) {
        int32_t m = 2;
        while (m < n) m *= 2;
        return m;
    }
    uint32_t ColorMapBytes() const {
        const auto m = uint16_t(MapSide(n));
        return host::gx::TexBufferSize(m, m, host::gx::TexFormat::CMPR, true, 10);
    }
    // Half the colour map's side and without mipmaps: n = 31 gives 16 x 16, which is four 32-byte
    // CMPR tiles or 128 bytes.
    uint32_t LightMapBytes() const {
        const auto m = uint16_t(MapSide(n) / 2);
        return host::gx::TexBufferSize(m, m, host::gx::TexFormat::CMPR, false, 0);
    }

    void Word(uint32_t v) {
        uint8_t b[4];
        host::os::StoreBE32(b, v);
        tree.insert(tree.end(), b, b + 4);
    }
    // Writes seven words: the inclusive rectangle, its midpoint as reference point, and the child
    // mask. For 0..15 the midpoint is 7. The records of the children must follow directly, in
    // rising order of their mask bits.
    void Node(int32_t x0, int32_t x1, int32_t z0, int32_t z1, uint32_t mask) {
        for (int32_t v : {x0, x1, z0, z1, (x0 + x1) / 2, (z0 + z1) / 2}) Word(uint32_t(v));
        Word(mask);
    }
    // A leaf record; indices only when given (files for LOD index lists).
    void Leaf(int32_t x0, int32_t z0, std::vector<uint8_t> layers = {0}, int32_t width = 16,
              int32_t depth = 16, const std::vector<uint8_t>* indices = nullptr) {
        Node(x0, x0 + width - 1, z0, z0 + depth - 1, 0);
        // The count is written before the list is padded to the 16 bytes a record holds; taken
        // later it would always be 16. The list is a copy, so the caller's stays as it was.
        Word(uint32_t(layers.size()));
        layers.resize(16);
        tree.insert(tree.end(), layers.begin(), layers.end());
        // Must agree with the grid's lodIndices when the tree is read. If the list is left out
        // there, the section word is taken for the count, comes out negative and fails the load.
        if (indices) {
            Word(uint32_t(indices->size()));
            tree.insert(tree.end(), indices->begin(), indices->end());
        }
        Word(0xABCD1234u); // section word
    }

    // Offsets of the parts, for cutting files short.
    struct Offsets {
        std::size_t heights, normals, colorMap, lightMap, alphaCount, layers, noGo, tree, end;
    };

    // The header is 1152 bytes, the two name tables ending at 640 + 16 x 32. Fields that are not
    // stored stay zero.
    std::vector<uint8_t> Bytes(Offsets* offsets = nullptr) const {
        std::vector<uint8_t> out(1152, 0);
        host::os::StoreBE32(&out[4], version);
        host::os::StoreBE32(&out[8], worldSize);
        host::os::StoreBE32(&out[12], uint32_t(n));
        host::os::StoreBE32(&out[16], foliage ? 1 : 0);
        host::os::StoreBEFloat(&out[20], metersPerGrid);
        host::os::StoreBEFloat(&out[24], granularity);
        for (int i = 0; i < 4; ++i) host::os::StoreBE32(&out[28 + 4 * i], uint32_t(extents[i]));
        for (int i = 0; i < 16; ++i) {
            host::os::StoreBEFloat(&out[64 + 4 * i], scales[i]);
            // A name of 32 bytes or more fills its slot with no terminating zero; a shorter one is
            // followed by zeros.
            std::memcpy(&out[128 + 32 * i], tiles[i].data(), std::min<std::size_t>(32, tiles[i].size()));
            std::memcpy(&out[640 + 32 * i], details[i].data(), std::min<std::size_t>(32, details[i].size()));
        }
        Offsets o{};
        auto section = [&] { out.insert(out.end(), {0x11, 0x22, 0x33, 0x44}); };
        o.heights = out.size();
        // Rows run along x, one after another in z, which is how the tree reader indexes the grid.
        for (int32_t z = 0; z < n; ++z)
            for (int32_t x = 0; x < n; ++x) {
                uint8_t b[2];
                host::os::StoreBE16(b, uint16_t(height(x, z)));
                out.insert(out.end(), b, b + 2);
            }
        section();
        o.normals = out.size();
        // The marker wraps every 256 samples, so sample 256 holds 0 again.
        for (int32_t i = 0; i < n * n; ++i) out.push_back(uint8_t(i));
        section();
        o.colorMap = out.size();
        out.insert(out.end(), ColorMapBytes(), 0xC0);
        section();
        o.lightMap = out.size();
        out.insert(out.end(), LightMapBytes(), 0x11);
        section();
        o.alphaCount = out.size();
        uint8_t b[4];
        host::os::StoreBE32(b, alphaMaps);
        out.insert(out.end(), b, b + 4);
        for (uint32_t i = 0; i < alphaMaps; ++i) out.insert(out.end(), ColorMapBytes(), uint8_t(0xA0 + i));
        section();
        o.layers = out.size();
        // Without foliage nothing is written, and the layers and noGo offsets are equal.
        if (foliage) out.insert(out.end(), 0x20000, 0xF0);
        o.noGo = out.size();
        out.insert(out.end(), 0x40000, 0x00);
        out[o.noGo] = 0x6E; // marks the no-go layer's first byte
        out.insert(out.end(), 0x20000, 0x60);
        o.tree = out.size();
        out.insert(out.end(), tree.begin(), tree.end());
        o.end = out.size();
        if (offsets) *offsets = o;
        return out;
    }
};

} // namespace terraintest
