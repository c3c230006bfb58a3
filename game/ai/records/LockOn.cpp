#include "game/ai/records/LockOn.h"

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

// Where a target's origin is and how fast it moves, as GetWorldPosition and GetWorldVelocity at
// its origin give them. A root's origin moves with its body's linear velocity alone (a spin about
// the origin adds nothing there). A part of a unit (most targets that are not whole units) hangs
// from mounts without bodies of their own: then the one walk up the chain gives both answers, the
// origin carried into the root's frame being spun and moved by the root's body and placed by its
// matrix. The velocity's walk would also turn a velocity that is still nothing through every mount
// and carry the origin from the part's own frame, which adds only zeros. A mount with a body of its
// own is left to the general walks.
struct Motion {
    KedoVector3 position;
    KedoVector3 velocity;
};

Motion OriginMotion(const KedoObject* object) {
    const KedoObject* root = object->GetParent();
    if (!root) {
        const KedoTransform* body = object->GetTransform();
        return {object->GetPosition(), body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f)};
    }
    KedoVector3 p = object->GetPosition();
    bool bodies = object->GetTransform() != nullptr;
    for (; !bodies && root->GetParent(); root = root->GetParent()) {
        bodies = root->GetTransform() != nullptr;
        p = root->GetObjectMatrix().TransformVector(KedoVector4(p, 1.0f));
    }
    if (bodies) return {object->GetWorldPosition(), object->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f))};
    const KedoMatrix m = root->GetObjectMatrix();
    KedoVector3 v(0.0f, 0.0f, 0.0f);
    if (const KedoTransform* body = root->GetTransform()) {
        const KedoVector3 omega = body->GetOmega();
        const KedoVector3 velocity = body->GetVelocity();
        v = v + CrossProduct(omega, p);
        v = m.RotateVector(KedoVector4(v, 0.0f));
        v = v + velocity;
    }
    return {m.TransformVector(KedoVector4(p, 1.0f)), v};
}

// Below this apparent angular speed (10 degrees a second) a target counts as held.
constexpr float kSteadyRate = 0.17453292f;

} // namespace

float gCalculateLockOn(KedoObject* shooter, KedoObject* target, KedoObject** lockObj, float* lockTime) {
    const float now = Now();
    // How fast the target crosses the line of sight matters only to a lock already held on it.
    if (target && shooter && lockObj && *lockObj == target) {
        const Motion motion = OriginMotion(target);
        const KedoVector3& v = motion.velocity;
        KedoVector3 n = shooter->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        const float nLength = Length(n);
        if (nLength > 0.0f) n = n * (1.0f / nLength);
        const KedoVector3 across = v - n * DotProduct(n, v);
        const float d = std::max(Length(motion.position - shooter->GetWorldPosition()), 0.0001f);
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
