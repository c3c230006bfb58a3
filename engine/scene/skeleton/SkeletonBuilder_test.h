// Tests only: skeleton files built in memory, loaded through the file reader, and small object
// trees to bind them to.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/ChunkBytes_test.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoSkeleton.h"

namespace skeltest {

struct Effector {
    const char* name;
    uint32_t kind = 0;
    float upper = 0.0f, lower = 0.0f, bend = 0.0f;
};

using chunkbytes::Chunk;
using chunkbytes::Float;
using chunkbytes::Word;
// An effector chunk body; count overrides the number of records announced.
inline std::string Effectors(const std::vector<Effector>& effectors, int64_t count = -1) {
    std::string body = Word(uint32_t(count >= 0 ? count : int64_t(effectors.size())));
    for (const Effector& e : effectors)
        body +=
            Word(CalcLowerCRC(e.name, 0)) + Word(e.kind) + Float(e.bend) + Float(e.upper) + Float(e.lower);
    return body;
}
inline std::string File(const char* tag, const std::vector<Effector>& effectors) {
    return Chunk("HEDR", Chunk(tag, Effectors(effectors)));
}

// The skeleton read from the bytes; one reference, the caller's.
inline KedoSkeleton* Load(const std::string& bytes) {
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(bytes.data(), int32_t(bytes.size()));
    return new (false) KedoSkeleton(file, "test.skl");
}

// A node hung under parent (the parent keeps the only reference), or a root (the caller's).
inline KedoObject* Node(const char* name, KedoObject* parent = nullptr) {
    KedoObject* object = new (false) KedoObject(name);
    if (parent) {
        object->Attach(parent);
        object->Release();
    }
    return object;
}

inline unsigned int Crc(const char* name) {
    return CalcLowerCRC(name, 0);
}

} // namespace skeltest
