// One recorded place of an emitter: its transform at one moment of its own clock. An emitter's
// path is a chain of points; particles born between two points are placed along the segment.
//
// Points come from one fixed pool shared by every emitter, addressed by 16-bit index so that a
// point stays 60 bytes. Invariants: a point is either on the free stack (refs 0) or in use
// (refs > 0) and not on it; sNumFreeEmitterPoints is -1 until the first Get sets the pool up.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <cstdint>

class EmitterPoint {
public:
    static constexpr int kPoolSize = 1200;

    // A point with one reference, or null (reported) when the pool is used up.
    static EmitterPoint* Get(const KedoQuaternion& rotation, const KedoVector3& position, float time);
    // Drops one reference; the last returns the point to the pool and unhooks the next point.
    // Points are released oldest first, so no earlier point still leads here.
    void Release();
    void AddRef() { ++refs; }
    EmitterPoint* GetNext() const { return next < 0 ? nullptr : &sEmitterPointList[next]; }
    EmitterPoint* GetPrev() const { return prev < 0 ? nullptr : &sEmitterPointList[prev]; }

    float time;     // emitter age when recorded or last moved
    float duration; // to the next point; 0 while this is the newest
    KedoQuaternion rotation;
    KedoVector3 position;
    KedoVector3 velocity; // along the segment to the next point, per second
    std::uint8_t burst;   // a particle is emitted exactly at this point's time
    std::uint8_t seed;    // first random index of the particles born on this segment
    std::int16_t next;    // pool index, -1 for none
    std::int16_t prev;
    std::int8_t refs;
    std::int16_t index; // own pool index

    static EmitterPoint sEmitterPointList[kPoolSize];
    static std::int16_t sFreeEmitterPointList[kPoolSize];
    static std::int16_t sNumFreeEmitterPoints;
};

static_assert(sizeof(EmitterPoint) == 60);
