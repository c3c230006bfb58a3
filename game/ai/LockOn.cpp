#include "game/ai/LockOn.h"

#include "engine/core/KedoRand.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameWorlds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// The velocity of an object's origin. A root object's origin moves with its body's linear velocity
// alone (a spin about the origin adds nothing there): most targets are whole units, so the general
// walk, which also turns the spin into the world frame, is left to the parts of units.
KedoVector3 OriginVelocity(const KedoObject* object) {
    if (object->GetParent()) return object->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    const KedoTransform* body = object->GetTransform();
    return body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
}

// Below this apparent angular speed (10 degrees a second) a target counts as held.
constexpr float kSteadyRate = 0.17453292f;

} // namespace

float gCalculateLockOn(KedoObject* shooter, KedoObject* target, KedoObject** lockObj, float* lockTime) {
    const float now = Now();
    // How fast the target crosses the line of sight matters only to a lock already held on it.
    if (target && shooter && lockObj && *lockObj == target) {
        const KedoVector3 v = OriginVelocity(target);
        KedoVector3 n = shooter->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        const float nLength = Length(n);
        if (nLength > 0.0f) n = n * (1.0f / nLength);
        const KedoVector3 across = v - n * DotProduct(n, v);
        const float d = std::max(Length(target->GetWorldPosition() - shooter->GetWorldPosition()), 0.0001f);
        const float rate = Length(across) / d;
        if (rate < kSteadyRate) {
            const float held = now - (lockTime ? *lockTime : now);
            return std::clamp(1.0f - 0.2f * held, 0.4f, 1.0f);
        }
    }
    if (lockObj) *lockObj = target;
    if (lockTime) *lockTime = now;
    return target ? 1.0f : 0.0f;
}

void gCalculateAimOffset(float* x, float* y) {
    float s = *x <= 0.0f ? 1.0f : -1.0f;
    if (KedoRandFloat() <= 0.333f) s = -s;
    *x = std::clamp(*x + 0.4f * s * KedoRandFloat(), -1.0f, 1.0f);
    *y = 2.0f * KedoRandFloat() - 1.0f;
}

unsigned int gGenerateCompressedOffset(float x, float y) {
    const auto half = [](float v) { return uint32_t(uint16_t(int16_t(int32_t(v * 16384.0f)))); };
    return (half(x) << 16) | half(y);
}
