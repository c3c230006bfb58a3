// Tests only: animation files built chunk by chunk in memory, and a cache loaded from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/ChunkBytes_test.h"
#include "engine/scene/animation/KedoAnimationCache.h"

namespace animfile {

using chunkbytes::Chunk;
using chunkbytes::Float;
using chunkbytes::Word;
inline unsigned int Crc(const char* name) {
    return CalcLowerCRC(name, 0);
}

struct Cycle {
    std::string name; // stored in 64 bytes, 0-padded; 64 characters leave no terminator
    uint32_t first;
    uint32_t last;
    float rate = 30.0f;
    uint32_t mode = 1;
};

inline std::string Cycles(const std::vector<Cycle>& cycles) {
    std::string body = Word(uint32_t(cycles.size()));
    for (const Cycle& c : cycles) {
        std::string name = c.name;
        name.resize(64, '\0');
        body += name + Float(c.rate) + Word(c.mode) + Word(c.first) + Word(c.last);
    }
    return Chunk("CYCL", body);
}

// One key: the frame, the position and either three angles (pitch, yaw, roll) or a quaternion
// (x, y, z, w), as the chunk kind stores them.
struct Key {
    uint32_t frame;
    float p[3];
    float r[4];
};

struct Bone {
    std::string name;
    uint32_t kind = 0;
    std::vector<Key> keys = {};
    std::vector<Key> rotations = {}; // "KFR3" only: the rotation keys, apart from the position keys
};

// A key-frame chunk of the given tag ("KFRM", "KFR2" or "KFR3").
inline std::string KeyFrames(const char* tag, const std::vector<Bone>& bones) {
    const std::string t(tag);
    std::string body = Word(uint32_t(bones.size()));
    for (const Bone& b : bones) {
        body += Word(Crc(b.name.c_str())) + Word(b.kind) + Word(uint32_t(b.keys.size()));
        if (t == "KFR3") body += Word(uint32_t(b.rotations.size()));
        for (const Key& k : b.keys) {
            body += Word(k.frame) + Float(k.p[0]) + Float(k.p[1]) + Float(k.p[2]);
            if (t == "KFRM") body += Float(k.r[0]) + Float(k.r[1]) + Float(k.r[2]);
            if (t == "KFR2") body += Float(k.r[0]) + Float(k.r[1]) + Float(k.r[2]) + Float(k.r[3]);
        }
        if (t == "KFR3")
            for (const Key& k : b.rotations)
                body += Word(k.frame) + Float(k.r[0]) + Float(k.r[1]) + Float(k.r[2]) + Float(k.r[3]);
    }
    return Chunk(tag, body);
}

struct BlendEntry {
    std::string animation;
    float weight;
};
struct BlendRecord {
    std::string bone;
    std::vector<BlendEntry> entries;
};

inline std::string Blend(const std::vector<BlendRecord>& records, const char* tag = "BLND") {
    std::string body = Word(uint32_t(records.size()));
    for (const BlendRecord& r : records) {
        body += Word(Crc(r.bone.c_str())) + Word(uint32_t(r.entries.size()));
        for (const BlendEntry& e : r.entries) body += Word(Crc(e.animation.c_str())) + Float(e.weight);
    }
    return Chunk(tag, body);
}

// A whole file: "HEDR" around an "ANIM" chunk of the cycles and keys, then any further chunks.
inline std::string File(const std::string& cycles, const std::string& keys, const std::string& after = "") {
    return Chunk("HEDR", Chunk("ANIM", cycles + keys) + after);
}

// Loads the listed cycles of the bytes into the cache.
inline void Load(KedoAnimationCache& cache, const std::string& bytes, const std::vector<unsigned int>& crcs) {
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(bytes.data(), int32_t(bytes.size()));
    cache.LoadAnimations(file, "test.anm", int(crcs.size()), crcs.data());
}

// The cycle CRCs the directory pass lists.
inline std::vector<unsigned int> Directory(const std::string& bytes, int maxCount = 64,
                                           const std::vector<unsigned int>& excluded = {}) {
    KedoAnimationCache cache;
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(bytes.data(), int32_t(bytes.size()));
    std::vector<unsigned int> crcs(size_t(maxCount > 0 ? maxCount : 0) + 1);
    const int n =
        cache.LoadAnimationsDirectory(file, crcs.data(), maxCount, int(excluded.size()), excluded.data());
    crcs.resize(size_t(n));
    return crcs;
}

} // namespace animfile
