// Writing skeleton and animation files from their description.
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "host/os/Endian.h"
#include "tools/AnimDescription.h"

namespace animdesc {

// Builds a chunk file in memory by appending little-endian values to one byte vector. A chunk is a
// four-byte tag, a 32-bit size and its payload. Begin stores a zero size and stacks its position,
// and End fills in the innermost open one, so chunks can nest and each Begin needs its End. Write
// puts the described items, in their order, inside one HEDR chunk.
void ChunkWriter::Word(uint32_t v) {
    uint8_t b[4];
    host::os::StoreLE32(b, v);
    Bytes(b, 4);
}

void ChunkWriter::Float(float v) {
    uint8_t b[4];
    host::os::StoreLEFloat(b, v);
    Bytes(b, 4);
}

void ChunkWriter::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    mData.insert(mData.end(), p, p + size);
}

// A tag shorter than four characters is padded with spaces, and a longer one is cut.
void ChunkWriter::Begin(const std::string& tag) {
    char t[4] = {' ', ' ', ' ', ' '};
    std::memcpy(t, tag.data(), tag.size() < 4 ? tag.size() : 4);
    Bytes(t, 4);
    mOpen.push_back(mData.size());
    Word(0);
}

void ChunkWriter::End() {
    const size_t at = mOpen.back();
    mOpen.pop_back();
    // The size counts the payload only: with the field at 4 and the data ending at 16, it stores
    // 16 - 4 - 4 = 8.
    host::os::StoreLE32(&mData[at], uint32_t(mData.size() - at - 4));
}

void ChunkWriter::Raw(const RawChunk& raw) {
    Begin(raw.tag);
    Bytes(raw.bytes.data(), raw.bytes.size());
    End();
}

void WriteSkeleton(ChunkWriter& w, const Skeleton& skeleton) {
    w.Begin(skeleton.tag);
    w.Word(uint32_t(skeleton.effectors.size()));
    for (const Effector& e : skeleton.effectors) {
        w.Word(CalcLowerCRC(e.name.c_str(), 0));
        w.Word(e.kind);
        w.Float(e.bend);
        w.Float(e.upper);
        w.Float(e.lower);
    }
    w.End();
}

std::vector<uint8_t> Write(const Description& d) {
    ChunkWriter w;
    w.Begin("HEDR");
    for (const Item& item : d.items) {
        switch (item.kind) {
        case Item::kSkeleton:
            WriteSkeleton(w, d.skeletons[item.index]);
            break;
        case Item::kRaw:
            w.Raw(d.raw[item.index]);
            break;
        case Item::kAnimation:
            WriteAnimation(w, d.animations[item.index]);
            break;
        case Item::kBlend:
            WriteBlend(w, d.blends[item.index]);
            break;
        }
    }
    w.End();
    return w.Data();
}

} // namespace animdesc
