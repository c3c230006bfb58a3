/*
 * Steers a ground unit around blocked map cells. Update first checks whether a wall lies within
 * braking distance, then asks AddCliffForce for a push away from the blocked cells around the
 * unit. That function matches the eight neighbours against wall patterns and falls back on
 * repulsion from single cells. The resulting force supplies a direction, and Update sets the speed
 * and writes the controller's controls. A false result leaves those controls untouched.
 */
#include "game/ai/world/Rv_GroundAvoid.h"

#include "game/ai/AiMap.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"

#include <cmath>

namespace {

// The steps that walk once round the eight cells about a cell, starting from its neighbour in a
// grid direction k at step 2k.
constexpr int kSquareWalk[8] = {1, 2, 2, 3, 3, 0, 0, 1};
// Grid directions 0 to 3 are +z, +x, -z and -x, so adding 1 turns right and adding 3 turns left.
constexpr int kStepX[4] = {0, 1, 0, -1};
constexpr int kStepZ[4] = {1, 0, -1, 0};
constexpr int kByMotion = -1;
constexpr int kPerson = 3;
// Wall force, and the repulsion's strength of a blocked cell one metre away.
constexpr float kWallForce = 20.0f;
// The push falls with the square of the distance: at 7 m it is 1960 / 49 = 40, as strong as the
// pull of the goal.
constexpr float kRepulsion = 1960.0f;
constexpr float kGoalPull = 40.0f;

// Bits in neither mask are ignored, and the first matching entry wins, so the order of the table
// matters. In the first entry, 0x83 asks for front, front-right and front-left to be blocked and
// 0x04 for the right to be clear, which turns the unit right. The turn is relative to the heading:
// 0 ahead, 1 right, 3 left.
struct WallPattern {
    unsigned int mustBeBlocked, mustBeClear;
    int turn;
    bool centring;
};
// Bits of the cells in walking order: front, front-right, right, back-right, back, back-left, left,
// front-left.
constexpr WallPattern kPatterns[8] = {
    {0x83, 0x04, 1, true}, {0x81, 0x46, kByMotion, true}, {0x03, 0xC4, kByMotion, true},
    {0x82, 0x01, 0, true}, {0x06, 0xC1, 3, false},        {0xC0, 0x07, 1, false},
    {0x80, 0x03, 0, true}, {0x02, 0x81, 0, true},
};

float HorizontalSq(const KedoVector3& v) {
    return v.x * v.x + v.z * v.z;
}

} // namespace

bool Rv_GroundAvoid::LookAheadStatic(const KedoVector3& position, const KedoVector3& direction,
                                     float distance, int flags, GameObject*) const {
    // With bit 1 of the flags static obstacles are disregarded and the way counts as clear.
    if (flags & 1) return true;
    float t = 1.0f;
    const int size = mController ? mController->footprint : 1;
    return !AiMap::RayCast(position.x, position.z, direction.x * distance, direction.z * distance, t, size);
}

// The force is written only on a match, and then just one of its components.
bool Rv_GroundAvoid::sDetermineWallForce(unsigned int blocked, unsigned int mustBeBlocked,
                                         unsigned int mustBeClear, DirType turn, DirType heading,
                                         const GameObject* unit, KedoVector3* force) {
    if ((blocked & mustBeBlocked) != mustBeBlocked || (blocked & mustBeClear) != 0) return false;
    if (turn == kByMotion) {
        // Toward the side the unit already drifts to (the negative side when it does not).
        const Physics* physics = unit ? unit->GetPhysics() : nullptr;
        const KedoVector3 u = physics ? physics->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
        if (heading == 0 || heading == 2)
            turn = u.x > 0.0f ? 1 : 3;
        else
            turn = u.z > 0.0f ? 3 : 1;
        // Left and right swap sides for the headings -z and -x. With heading 2 and a drift toward
        // +x, turn 1 becomes 3, and 2 + 3 gives direction 1, which is +x again.
        if (heading == 2 || heading == 3) turn = (turn + 2) % 4;
    }
    const int d = (turn == 1 ? heading + 1 : turn == 3 ? heading + 3 : heading) % 4;
    switch (d) {
    case 0:
        force->z = kWallForce;
        break;
    case 1:
        force->x = kWallForce;
        break;
    case 2:
        force->z = -kWallForce;
        break;
    default:
        force->x = -kWallForce;
        break;
    }
    return true;
}

bool Rv_GroundAvoid::AddCliffForce(const KedoVector3& goal, float goalDistanceSq, const KedoVector3& pull,
                                   KedoVector3* force) const {
    if (!mUnit) return false;
    const KedoVector3 p(mUnit->GetPosition().x, 0.0f, mUnit->GetPosition().z);
    long cx, cz;
    AiMap::GetGridCoord(p, &cx, &cz);
    const KedoVector3 c = AiMap::GetWorldCoord(cx, cz);
    KedoVector3 a(0.0f, 0.0f, 0.0f);
    const float dx = goal.x - p.x, dz = goal.z - p.z;
    // The heading is the grid direction nearest to the goal, not the way the unit faces; equal
    // distances fall to the z axis.
    const DirType k = std::fabs(dx) > std::fabs(dz) ? (dx > 0.0f ? 1 : 3) : (dz > 0.0f ? 0 : 2);

    const int size = mController ? mController->footprint : 1;
    long cells[8][2];
    unsigned int m = 0;
    long x = cx + kStepX[k], z = cz + kStepZ[k];
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            // Starting the walk at 2k keeps bit 0 in front for any heading. For k = 1 the first
            // step is entry 2, -z, which leads to the front-right cell.
            const int step = kSquareWalk[(2 * k + i - 1) % 8];
            x += kStepX[step];
            z += kStepZ[step];
        }
        cells[i][0] = x;
        cells[i][1] = z;
        if (AiMap::IsCellBlocked(x, z, size)) m |= 1u << i;
    }

    // Within 15 m of the goal the unit is no longer drawn to the centre of its cell, so that the
    // goal's pull can bring it in.
    const bool near = goalDistanceSq < 225.0f;
    bool applied = false, centring = false;
    if (m != 0) {
        for (const WallPattern& w : kPatterns) {
            if (sDetermineWallForce(m, w.mustBeBlocked, w.mustBeClear, w.turn, k, mUnit, &a)) {
                applied = true;
                centring = w.centring;
                break;
            }
        }
        // No pattern fits, so blocked cells push one by one, except those farther away than the
        // goal.
        if (!applied) {
            for (int i = 0; i < 8; ++i) {
                if (!(m & (1u << i))) continue;
                const KedoVector3 q = AiMap::GetWorldCoord(cells[i][0], cells[i][1]);
                const KedoVector3 away = p - q;
                const float d2 = HorizontalSq(away);
                // A clamped cell on the unit's own centre has no direction to push in.
                if (d2 <= 0.0f || d2 > goalDistanceSq) continue;
                // The offset is not normalised, hence the third power of the distance in the
                // divisor.
                a = a + away * (kRepulsion / (d2 * std::sqrt(d2)));
                applied = true;
            }
        }
    }
    *force = centring && !near ? a + (c - p) : pull + a;
    return applied;
}

bool Rv_GroundAvoid::Update(const KedoVector3& toGoal, const KedoVector3& goal, int flags,
                            GameObject* target) {
    if (flags == 15 || (flags & 1)) return false;
    Physics* physics = mUnit ? mUnit->GetPhysics() : nullptr;
    if (!physics || !mController) return false;
    const KedoVector3 p = mUnit->GetPosition();
    KedoVector3 s = goal;
    KedoVector3 w(0.0f, 0.0f, 0.0f);
    bool handled = false;
    const float top = physics->GetTopSpeed();
    float cap = top;

    const KedoVector3 v = physics->GetVelocity();
    if (HorizontalSq(v) > 1.0f) {
        const float speed = std::sqrt(HorizontalSq(v));
        const KedoVector3 h(v.x / speed, 0.0f, v.z / speed);
        // Heading for a wall within braking distance slows the unit to three quarters of its
        // speed, straight on: 20 becomes 15.
        if (!LookAheadStatic(p, h, physics->GetBrakingDist(speed), flags, target)) {
            handled = true;
            cap = 0.75f * speed;
            w = h * cap;
        }
    }

    const KedoVector3 toward(goal.x - p.x, 0.0f, goal.z - p.z);
    const float goalSq = HorizontalSq(toward);
    const float goalDistance = std::sqrt(goalSq);
    const KedoVector3 pull =
        goalDistance > 0.0001f ? toward * (kGoalPull / goalDistance) : KedoVector3(0.0f, 0.0f, 0.0f);
    KedoVector3 f;
    if (AddCliffForce(goal, goalSq, pull, &f)) {
        handled = true;
        // Half the top speed unless the braking cap is lower: with a top of 20 and a cap of 7.5,
        // the unit goes at 7.5.
        float speed = 0.5f * top < cap ? 0.5f * top : cap;
        const GameObjectClass* cls = mUnit->GetClass();
        if (cls && cls->GetCategory() == kPerson) speed = top;
        const float length = std::sqrt(HorizontalSq(f));
        // Only the direction of the force is used; forces that cancel out stop the unit.
        w = length > 0.0f ? f * (speed / length) : KedoVector3(0.0f, 0.0f, 0.0f);
        // The aim moves to where the push leads; when braking alone applies it stays on the goal.
        s = p + w;
    }
    if (!handled) return false;
    physics->CalcControls(w, toGoal, s, mController->throttle, mController->strafe, mController->pitch,
                          mController->steer);
    return true;
}
