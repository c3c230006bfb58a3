/*
 * Steers a flier over obstacles with a small state machine run by Update. IsObstacleAhead casts
 * rays through LookAheadInternal and, when blocked, stores the steering point, start point and
 * speed that Update then flies by. The start point changes meaning with the state: while climbing
 * it is where the last blocked test was made, while cruising it is where the cruise began. Update
 * returns true when it has written the controller's controls itself.
 */
#include "game/ai/world/Rv_FlyAvoid.h"

#include "engine/core/KedoTime.h"
#include "game/ai/world/AiQueries.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <cmath>

int Rv_FlyAvoid::staggeredStart = 0;

namespace {
constexpr int kTestEvery = 6;
// Square of 30 m, compared with a squared distance to avoid a root.
constexpr float kCruiseSq = 900.0f;
constexpr float kSteerAhead = 500.0f;
// A probe that keeps passing through objects gives up (each pass moves on at least 1 cm).
constexpr int kMaxPasses = 64;
} // namespace

// Different starting counts spread the ray tests: a counter starting at 0 tests in its sixth
// update, one starting at 1 in its fifth.
Rv_FlyAvoid::Rv_FlyAvoid(Rv_Controller* controller) : Rv_Avoid(controller), updateCounter(staggeredStart++) {}

bool Rv_FlyAvoid::LookAheadInternal(const KedoVector3& position, const KedoVector3& direction, float distance,
                                    int flags, GameObject* target) const {
    PhysicsManager* world = PhysicsManager::Get();
    const Physics* physics = mUnit ? mUnit->GetPhysics() : nullptr;
    // Without a physics world or a body there is nothing to test against, which counts as clear.
    if (!world || !physics) return true;
    const KedoVector3 end =
        position + direction * distance - KedoVector3(0.0f, physics->GetSetAltitude(), 0.0f);
    KedoVector3 start = position;
    const KedoObject* ignore = mUnit;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    float fraction = world->RayHit(ignore, &hit, start, end, normal);
    for (int pass = 0; hit && pass < kMaxPasses; ++pass) {
        const GameObject* g = KedoCast<GameObject>(hit);
        if (!g || GameTerrain::IsTerrain(hit) || !ContinueCasting(hit, flags, target)) break;
        const KedoVector3 rest = end - start;
        const float length = std::sqrt(DotProduct(rest, rest));
        if (length <= 0.0f) return true;
        // The fraction refers to what is left of the ray, not its full length: 0.25 of a remaining
        // 40 m moves the start on by 10.01 m. The extra centimetre guarantees progress.
        const float advance = fraction * length + 0.01f;
        start = start + rest * (advance / length);
        ignore = hit;
        hit = nullptr;
        fraction = world->RayHit(ignore, &hit, start, end, normal);
    }
    // Bit 1 of the flags makes static objects count as clear.
    if (hit && (flags & 1) && gIsStatic(hit)) return true;
    // A hit left over after the last permitted pass counts as blocked.
    return hit == nullptr;
}

bool Rv_FlyAvoid::IsObstacleAhead(int flags, GameObject* target) {
    Physics* physics = mUnit ? mUnit->GetPhysics() : nullptr;
    if (!physics) return false;
    const KedoVector3 v = physics->GetVelocity();
    const float sq = v.x * v.x + v.z * v.z;
    // Below 1 m/s the velocity gives no dependable heading, so nothing is reported.
    if (sq < 1.0f) return false;
    const float current = std::sqrt(sq);
    const KedoVector3 h(v.x / current, 0.0f, v.z / current);
    const float dt = KedoTime::GetStep();
    const float top = physics->GetTopSpeed();
    // Looks ahead for a somewhat higher speed, capped at the top speed: with a top of 40, a
    // current 20 gives 30 and a current 35 gives 40.
    float s = current + 0.25f * top;
    if (s > top) s = top;
    if (s < 0.0f) s = 0.0f;
    const float w = gGetEffectiveHalfWidth(mUnit);
    // The first term is the way covered in the six updates until the next test.
    float d = s * 6.0f * dt + gGetLookAheadDist(mUnit, s) + w;
    if (d < 0.0f) d = 0.0f;
    const KedoVector3 p = mUnit->GetPosition();
    // One long ray along the motion and two short ones at 45 degrees to either side; a single
    // blocked ray is enough.
    const bool blocked = !LookAheadInternal(p, h, d, flags, target) ||
                         !LookAheadInternal(p, gRotate(h, 45.0f), 2.0f * w, flags | 2, target) ||
                         !LookAheadInternal(p, gRotate(h, -45.0f), 2.0f * w, flags | 2, target);
    if (!blocked) return false;
    steerPoint = p + h * d + KedoVector3(0.0f, physics->GetMaxAltitude(), 0.0f);
    startPoint = p;
    speed = 0.5f * current;
    return true;
}

bool Rv_FlyAvoid::Update(const KedoVector3& toGoal, const KedoVector3& goal, int flags, GameObject* target) {
    Physics* physics = mUnit ? mUnit->GetPhysics() : nullptr;
    if (!physics || !mController) return false;
    // Between tests the last result stands.
    if (++updateCounter % kTestEvery == 0) obstacleAhead = IsObstacleAhead(flags, target);
    const KedoVector3 p = mUnit->GetPosition();
    switch (state) {
    case kClear:
        if (obstacleAhead) state = kClimbing;
        break;
    case kClimbing:
        // Rising far enough does not end the climb while the last test still saw an obstacle.
        if (!obstacleAhead && std::fabs(p.y - startPoint.y) > 0.5f * physics->GetSetAltitude()) {
            state = kCruising;
            KedoVector3 heading(goal.x - p.x, 0.0f, goal.z - p.z);
            float sq = heading.x * heading.x + heading.z * heading.z;
            // Straight above or below the goal there is no direction to it, so the unit's own
            // front is used, and the z axis if that is vertical.
            if (sq < 0.0001f) {
                const KedoMatrix m = mUnit->GetWorldMatrix();
                heading = Flattened(m.front);
                sq = heading.x * heading.x + heading.z * heading.z;
            }
            heading = sq > 0.0f ? heading * (1.0f / std::sqrt(sq)) : KedoVector3(0.0f, 0.0f, 1.0f);
            startPoint = p;
            speed = 0.5f * physics->GetTopSpeed();
            steerPoint = p + heading * kSteerAhead;
        }
        break;
    default:
        if (obstacleAhead) {
            state = kClimbing;
        } else {
            const float dx = p.x - startPoint.x, dz = p.z - startPoint.z;
            if (dx * dx + dz * dz > kCruiseSq) state = kClear;
        }
        break;
    }
    // A cruise that ended just now already hands control back in this update.
    if (state == kClear) return false;
    physics->CalcControlsFromDest(steerPoint, speed, toGoal, mController->throttle, mController->strafe,
                                  mController->pitch, mController->steer);
    return true;
}
