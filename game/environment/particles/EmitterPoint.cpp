#include "game/environment/particles/EmitterPoint.h"

#include "engine/core/KedoRand.h"
#include "host/os/OS.h"

EmitterPoint EmitterPoint::sEmitterPointList[kPoolSize];
std::int16_t EmitterPoint::sFreeEmitterPointList[kPoolSize];
std::int16_t EmitterPoint::sNumFreeEmitterPoints = -1;

namespace {
// Requests refused since the pool last ran dry: a shortage is said once when it starts and once,
// with this count, when it ends (a war asks for thousands of points while the pool is empty).
int sRefused = 0;
} // namespace

EmitterPoint* EmitterPoint::Get(const KedoQuaternion& rotation, const KedoVector3& position, float time) {
    if (sNumFreeEmitterPoints == 0) {
        if (sRefused++ == 0) host::os::Report("Out of emitter points!\n");
        return nullptr;
    }
    if (sNumFreeEmitterPoints < 0) {
        sRefused = 0;
        // The stack holds the highest index at the bottom, so index 0 is handed out first.
        for (int k = 0; k < kPoolSize; ++k) {
            sEmitterPointList[k].index = std::int16_t(k);
            sFreeEmitterPointList[k] = std::int16_t(kPoolSize - 1 - k);
        }
        sNumFreeEmitterPoints = kPoolSize;
    }
    EmitterPoint& point = sEmitterPointList[sFreeEmitterPointList[--sNumFreeEmitterPoints]];
    point.time = time;
    point.duration = 0.0f;
    point.rotation = rotation;
    point.position = position;
    point.next = -1;
    point.prev = -1;
    point.seed = std::uint8_t(KedoRand());
    point.refs = 1;
    return &point;
}

void EmitterPoint::Release() {
    if (--refs > 0) return;
    if (next >= 0) sEmitterPointList[next].prev = -1;
    if (sNumFreeEmitterPoints == 0 && sRefused > 0) {
        host::os::Report("Out of emitter points: %d asked for while none was free\n", sRefused);
        sRefused = 0;
    }
    sFreeEmitterPointList[sNumFreeEmitterPoints++] = index;
}
