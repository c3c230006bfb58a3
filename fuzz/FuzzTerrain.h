// Terrain inputs of the fuzz targets leave out the file's fixed-size layers (foliage, no-go and go
// zones): over half a megabyte that the reader copies without looking at, which would make every
// valid input that large and every run slow. The layers are put back, zero, where the reader
// expects them; an input that ends before them is handed over as it is.
#pragma once

#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzterrain {

// Where the layers start in a file beginning with these bytes (the grid, the normal indices, the
// colour and light maps, the alpha maps, each section after its 4-byte word), or 0 when the bytes
// end first.
inline std::size_t LayerOffset(const uint8_t* data, std::size_t size) {
    using host::gx::TexBufferSize;
    using host::gx::TexFormat;
    if (size < std::size_t(gcTerrainObj::kHeaderBytes)) return 0;
    const int32_t samples = int32_t(host::os::LoadBE32(data + 12));
    if (samples < gcTerrainObj::kMinSamples || samples > gcTerrainObj::kMaxSamples) return 0;
    const uint64_t cells = uint64_t(samples) * uint64_t(samples);
    const uint16_t side = uint16_t(gcTerrainObj::MapSize(samples));
    const uint64_t mapBytes = TexBufferSize(side, side, TexFormat::CMPR, true, 10);
    uint64_t offset = uint64_t(gcTerrainObj::kHeaderBytes) + cells * 2 + 4 + cells + 4 + mapBytes + 4 +
                      TexBufferSize(uint16_t(side / 2), uint16_t(side / 2), TexFormat::CMPR, false, 0) + 4;
    if (offset + 4 > size) return 0;
    offset += 4 + uint64_t(host::os::LoadBE32(data + offset)) * mapBytes + 4;
    return offset <= size ? std::size_t(offset) : 0;
}

// The terrain file an input stands for: the input with zero layers inserted at their offset.
// The buffer is kept from one input to the next.
inline const std::vector<uint8_t>& WithLayers(const uint8_t* data, std::size_t size) {
    static std::vector<uint8_t> file;
    const std::size_t at = LayerOffset(data, size);
    if (at == 0) {
        file.assign(data, data + size);
        return file;
    }
    const std::size_t layers = (host::os::LoadBE32(data + 16) != 0 ? gcTerrainObj::kFoliageBytes : 0) +
                               gcTerrainObj::kNoGoBytes + gcTerrainObj::kGoBytes;
    file.resize(size + layers);
    std::memcpy(file.data(), data, at);
    std::memset(file.data() + at, 0, layers);
    std::memcpy(file.data() + at + layers, data + at, size - at);
    return file;
}

} // namespace fuzzterrain
