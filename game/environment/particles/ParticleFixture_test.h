// Tests only: a small disc for particle files with the engine started, a catcher of what a call
// reports, key names made up to have the CRCs of keys that no name of the program fixes, and
// recording stand-ins for a geometry, a particle cache, a video device and a camera.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoVector.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/NullVideo.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleGeometryDesc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class ParticleDiscTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
    }
    void MountAll() {
        Mount();
        KedoFile::AddPath("/", false);
    }
};

// What `call` printed on the debug output.
template <class Call>
std::string Reported(Call call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

// What one CreateParticle call was handed, and the statics in force then.
struct Drawn {
    float age;
    int index;
    float alpha;
    int maxLod;
    float lodFade;
    KedoVector3 position;
};

class RecordingGeometry : public ParticleGeometryDesc {
public:
    RecordingGeometry() : ParticleGeometryDesc(KIND_TEXTURE) {}
    void Begin(KedoCamera*) override { ++begins; }
    void CreateParticle(KedoCamera*, const KedoQuaternion&, const KedoVector3& pos, float age,
                        ParticleEmitterDesc*, std::uint8_t index) override {
        drawn.push_back({age, index, gParticleRenderAlpha, gMaxLod, gLodFadeVal, pos});
    }
    std::vector<Drawn> drawn;
    int begins = 0;
};

// `prefix` and 40 letters, each 'b' or 'c', chosen so that the name's case-folded CRC is `crc`.
// The CRC of names of one length is affine in their bits, and 'b' and 'c' differ in one bit, so
// the letters are the solution of 32 linear equations over two-valued numbers.
inline std::string ForgeKey(const std::string& prefix, unsigned int crc) {
    const int n = 40;
    const std::string base = prefix + std::string(n, 'b');
    const unsigned int baseCrc = CalcLowerCRC(base.c_str(), 0);
    // Each row: the CRC change of one letter, and which letters make it up (a bit mask).
    unsigned int delta[n];
    std::uint64_t made[n];
    for (int i = 0; i < n; ++i) {
        std::string flipped = base;
        flipped[prefix.size() + i] = 'c';
        delta[i] = CalcLowerCRC(flipped.c_str(), 0) ^ baseCrc;
        made[i] = std::uint64_t(1) << i;
    }
    unsigned int want = crc ^ baseCrc;
    std::uint64_t choice = 0;
    int row = 0;
    for (int bit = 31; bit >= 0 && row < n; --bit) {
        int pivot = -1;
        for (int i = row; i < n && pivot < 0; ++i)
            if (delta[i] >> bit & 1) pivot = i;
        if (pivot < 0) continue;
        std::swap(delta[row], delta[pivot]);
        std::swap(made[row], made[pivot]);
        for (int i = 0; i < n; ++i) {
            if (i != row && (delta[i] >> bit & 1)) {
                delta[i] ^= delta[row];
                made[i] ^= made[row];
            }
        }
        if (want >> bit & 1) {
            want ^= delta[row];
            choice ^= made[row];
        }
        ++row;
    }
    std::string name = base;
    for (int i = 0; i < n; ++i)
        if (choice >> i & 1) name[prefix.size() + i] = 'c';
    return name;
}

// A particle cache that records what it is handed instead of batching it.
class RecordingParticleCache : public KedoParticleCache {
public:
    struct Record {
        int type; // ParticleInfo's record kinds
        KedoVector3 position;
        KedoColor color;
        float size;
        float value;
    };
    RecordingParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode)
        : KedoParticleCache(video, texture, mode) {}
    void AddParticle(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size,
                     float angle) override {
        records.push_back({ParticleInfo::kParticle, p, c, size, angle});
    }
    void AddFlat(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size, float angle) override {
        records.push_back({ParticleInfo::kFlat, p, c, size, angle});
    }
    void AddStreakHead(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size,
                       float value) override {
        records.push_back({ParticleInfo::kStreakHead, p, c, size, value});
    }
    void AddStreakTail(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size,
                       float value) override {
        records.push_back({ParticleInfo::kStreakTail, p, c, size, value});
    }
    void AddLaserStart(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size,
                       float value) override {
        records.push_back({ParticleInfo::kLaserStart, p, c, size, value});
    }
    void AddLaserEnd(KedoCamera*, const KedoVector3& p, const KedoColor& c, float size,
                     float value) override {
        records.push_back({ParticleInfo::kLaserEnd, p, c, size, value});
    }
    int Count(int type) const {
        int n = 0;
        for (const Record& r : records) n += r.type == type;
        return n;
    }
    std::vector<Record> records;
};

// The null device, making recording caches. Being the device made last, it is the one particle
// geometries take their caches and materials from.
class RecordingVideo : public NullVideo {
public:
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) RecordingParticleCache(this, texture, mode);
    }
};

// A camera that keeps the positions and texture coordinates written into what it locks, and counts
// what it draws.
class RecordingCamera : public KedoCamera {
public:
    RecordingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        d.vertexRecord.writers.position3 = [](KedoRenderVertexRecord&, float x, float y, float z) {
            sPositions.push_back(KedoVector3(x, y, z));
        };
        d.vertexRecord.writers.uv = [](KedoRenderVertexRecord&, float u, float v) {
            sUVs.push_back(KedoVector3(u, v, 0.0f));
        };
    }
    void Render(const KedoRenderDescriptor& d) override {
        ++draws;
        lastVertexCount = d.vertexCount;
        lastPrimitive = d.primitive;
        lastMaterial = d.material;
    }
    static inline std::vector<KedoVector3> sPositions;
    static inline std::vector<KedoVector3> sUVs;
    int draws = 0;
    int lastVertexCount = 0;
    unsigned lastPrimitive = 0;
    KedoMaterial* lastMaterial = nullptr;
};
