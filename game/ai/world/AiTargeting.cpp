/*
 * Picks targets for computer-driven units and turns a chosen target into steering and a decision
 * to fire. gChooseAttackTarget prefers a recent attacker from the AI record and otherwise falls
 * back on gGetClosestEnemy, which searches by a mask of enemy teams. gCalculateTargetInfo gives a
 * direction in an object's own frame, the form gAimAt expects, and gAbleToHit checks range before
 * asking the weapon class. Ranges are mostly compared as squares to save roots, so watch which
 * values are already squared. Handles are sequence numbers, with 0 for none.
 */
#include "game/ai/world/AiTargeting.h"

#include "engine/core/KedoMatrix.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/ai/AiData.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/weapons/WeaponClass.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kEnemySearch = 512;
// One buffer for every enemy search, overwritten by the next. Nothing called while its results are
// being read may start another search.
KedoObject* gFound[kEnemySearch];

const WeaponClass* WeaponClassOf(const KedoObject* weapon) {
    const GameObject* object = KedoCast<GameObject>(weapon);
    return object ? KedoCast<WeaponClass>(object->GetClass()) : nullptr;
}

bool IsMelee(const WeaponClass* cls) {
    return cls && cls->IsTypeID(CalcLowerCRC("MeleeClass", 0));
}

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

} // namespace

const WeaponClass* gGetWeaponClass(const KedoObject* weapon) {
    return WeaponClassOf(weapon);
}

// An object without physics counts as gone, just like a number that is no longer in the list, so
// callers must expect null from a handle that once worked.
GameObject* gGetPointer(int handle) {
    if (handle == 0 || !gameSimWorld) return nullptr;
    GameObject* object = gameSimWorld->GetObjectList().FindSequence(unsigned(handle));
    return object && object->GetPhysics() ? object : nullptr;
}

int gGetHandle(const GameObject* object) {
    return object ? int(object->GetSeqNo()) : 0;
}

Team* gGetTeamPointer(int number) {
    TeamControllerManager* teams = gameSimWorld ? gameSimWorld->GetTeamControllerManager() : nullptr;
    return teams && number != 0 ? teams->GetTeam(number) : nullptr;
}

// Goes by the teamLink of the AI record, not by GetTeam, which is the number the alliance table
// uses.
Team* gGetTeam(const KedoObject* object) {
    const Rv_AiData* ai = gGetAiData(object);
    return ai ? gGetTeamPointer(ai->teamLink) : nullptr;
}

uint32_t gEnemyTeams(int team) {
    static_assert(kTeamCount <= 32, "a team's bit must fit the mask");
    // IsMyEnemy(team, t) for every t: a team outside the table is no one's enemy.
    if (unsigned(team) >= unsigned(kTeamCount)) return 0;
    // Four entries of the team's row at a time: asked by every enemy search.
    static_assert(kTeamCount % 4 == 0, "the row is read four entries at a time");
    // Bit t of the result stands for team t. With the standard table, team 1's row holds kEnemy
    // only at entry 2: the first four entries give the mask 0100, the other groups give 0, and the
    // result is 4.
    const int* row = gTeamAlliances[team];
    const __m128i enemy = _mm_set1_epi32(kEnemy);
    uint32_t teams = 0;
    for (int t = 0; t < kTeamCount; t += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + t));
        teams |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, enemy)))) << t;
    }
    return teams;
}

GameObject* gGetClosestEnemy(Rv_Controller* controller) {
    GameObject* me = controller ? controller->GetMe() : nullptr;
    PhysicsManager* manager = PhysicsManager::Get();
    if (!me || !manager) return nullptr;
    const float rangeSq = controller->GetRangeSqToConsiderEnemies();
    // A range of zero or below is passed on as it is, because the root of a negative number would
    // be NaN.
    const float range = rangeSq > 0.0f ? std::sqrt(rangeSq) : rangeSq;
    const KedoVector3 mine = me->GetWorldPosition();
    // Only the enemies of the range's objects, in the same order: the rest were passed over.
    const int count = PhysicsQueries::GetTeamsInRange(*manager, gEnemyTeams(me->GetTeam()), me, mine, range,
                                                      gFound, kEnemySearch);
    GameObject* best = nullptr;
    float bestSq = 0.0f;
    for (int i = 0; i < count; ++i) {
        // A candidate no nearer than the best so far cannot win whatever the other test says, and
        // that test changes nothing: it is passed over before it.
        const float d = gDistSqXZ(gFound[i]->GetWorldPosition(), mine);
        // On equal distances the one found first stays, so the result depends on the order of the
        // search.
        if (best && !(d < bestSq)) continue;
        auto* other = static_cast<GameObject*>(gFound[i]);
        if (!controller->IsEnemySuitable(other)) continue;
        best = other, bestSq = d;
    }
    return best;
}

GameObject* gChooseAttackTarget(Rv_Controller* controller) {
    GameObject* me = controller ? controller->GetMe() : nullptr;
    const Rv_AiData* ai = controller ? controller->GetAiData() : nullptr;
    // A hit by an enemy is answered for less than a second: after one at 12.5, the attacker is
    // preferred until just before 13.5.
    if (ai && Now() - ai->lastEnemyHitTime < 1.0f) {
        GameObject* attacker = gGetPointer(ai->lastAttacker);
        // lastAttacker may be newer than lastEnemyHitTime, since a neutral unit's damage replaces
        // the first and not the second. So the affiliation is asked again, and the range too, as
        // both sides may have moved.
        if (attacker && IsMyEnemy(me, attacker) &&
            gDistSqXZ(attacker->GetWorldPosition(), me->GetWorldPosition()) <=
                controller->GetRangeSqToConsiderEnemies()) {
            return attacker;
        }
    }
    return gGetClosestEnemy(controller);
}

// Compares distances on the ground plane and skips empty member slots; on a tie the earlier member
// wins. Null when either argument is null or the team has no members.
GameObject* gChooseClosest(const GameObject* me, const Team* team) {
    if (!me || !team) return nullptr;
    GameObject* best = nullptr;
    float bestSq = 0.0f;
    const KedoVector3 mine = me->GetWorldPosition();
    for (int i = 0; i < team->GetMemberCount(); ++i) {
        GameObject* member = team->GetMember(i);
        if (!member) continue;
        const float d = gDistSqXZ(member->GetWorldPosition(), mine);
        if (!best || d < bestSq) best = member, bestSq = d;
    }
    return best;
}

float gGetMaxAttackRangeSq(const GameObject*, const Rv_Controller* controller) {
    const WeaponClass* primary = controller ? WeaponClassOf(controller->primaryWeapon) : nullptr;
    if (!primary) return 0.0f;
    const float r = primary->GetWeaponRange();
    // The result is a squared distance. attackRange enters as it stands, so it has to hold a
    // square already, while the other two are squared here: 2500, 40 and 60 give the least of
    // 2500, 1600 and 3600, which is 1600.
    return std::min({controller->attackRange, controller->firingRange * controller->firingRange, r * r});
}

// Writes a unit vector with x to the object's right and z ahead of it. Without an object it
// returns false and leaves out untouched.
bool gCalculateTargetInfo(const KedoObject* object, const KedoVector3& point, KedoVector3& out) {
    if (!object) return false;
    // The point in the object's frame: the rigid inverse of its world matrix applied to the point,
    // with the inverse's products and sums worked out in place rather than the inverse built.
    const KedoMatrix m = object->GetWorldMatrix();
    // Holds only while the matrix is a rotation and a shift without scale. For an unturned object
    // at (10, 0, 0) and the point (10, 0, 5), x is 10 - 10 = 0 and z is 5 - 0 = 5, which becomes
    // (0, 0, 1).
    const KedoVector3 local(
        point.x * m.right.x + point.y * m.right.y + point.z * m.right.z - DotProduct(m.position, m.right),
        point.x * m.up.x + point.y * m.up.y + point.z * m.up.z - DotProduct(m.position, m.up),
        point.x * m.front.x + point.y * m.front.y + point.z * m.front.z - DotProduct(m.position, m.front));
    const float lengthSq = local.x * local.x + local.y * local.y + local.z * local.z;
    // A point on the origin has no direction; straight ahead is given instead, which avoids a
    // division by zero.
    if (!(lengthSq > 0.0f)) {
        out = KedoVector3(0.0f, 0.0f, 1.0f);
        return true;
    }
    const float scale = 1.0f / std::sqrt(lengthSq);
    out = KedoVector3(local.x * scale, local.y * scale, local.z * scale);
    return true;
}

bool gCalculateWeaponTargetInfo(const GameObject* me, const KedoObject* weapon, const KedoVector3& point,
                                KedoVector3& out) {
    // A melee weapon is aimed with the whole unit, others with the part that carries them. A
    // weapon without a parent has no frame to measure in, and the call returns false.
    const KedoObject* from = IsMelee(WeaponClassOf(weapon)) ? me : (weapon ? weapon->GetParent() : nullptr);
    return gCalculateTargetInfo(from, point, out);
}

void gAimAt(GameObject* unit, const KedoVector3& dir) {
    auto* controller = KedoCast<Rv_Controller>(unit ? unit->GetUserData(Controller::kUserDataId) : nullptr);
    if (!controller) return;
    // The direction must be in the unit's own frame. Ahead, the steering grows with x; behind, x
    // shrinks again as the target nears dead astern, so full lock is used. A direction of (0.3, 0,
    // -0.95) steers 1, and one exactly behind steers -1.
    if (dir.z >= 0.0f)
        controller->steer = std::clamp(dir.x, -1.0f, 1.0f);
    else
        controller->steer = dir.x > 0.0f ? 1.0f : -1.0f;
}

bool gAbleToHit(const GameObject* me, const KedoObject* target) {
    const auto* controller = KedoCast<Rv_Controller>(me ? me->GetUserData(Controller::kUserDataId) : nullptr);
    if (!controller || !target || !controller->primaryWeapon) return false;
    const KedoVector3 t = target->GetCollisionWorldPosition();
    const KedoVector3 d = t - me->GetWorldPosition();
    // A cheap range test from the unit's origin, done before the weapon class is asked. The class
    // then gets the position of the unit for melee and of the weapon's parent otherwise.
    if (DotProduct(d, d) > controller->firingRange * controller->firingRange) return false;
    const WeaponClass* cls = WeaponClassOf(controller->primaryWeapon);
    const KedoObject* origin = IsMelee(cls) ? me : controller->primaryWeapon->GetParent();
    if (!cls || !origin) return false;
    return cls->AbleToHit(me, target, origin->GetWorldPosition(), t);
}

void gDoStationary(Rv_Controller* c) {
    if (!c) return;
    c->throttle = c->strafe = c->steer = 0.0f;
    // Pitch fades by a quarter with each call while the other controls drop to zero at once: 1
    // becomes 0.75, then 0.5625. How fast it levels depends on how often this is called.
    c->pitch *= 0.75f;
}

void gDoCoast(Rv_Controller* c) {
    gDoStationary(c);
}

float gGetCollisionRadius(const KedoObject* object) {
    const KedoCollision* shape = object ? object->GetCollision() : nullptr;
    if (!shape) return 0.0f;
    const KedoSphere& sphere = shape->GetSphere();
    // Height is left out because the radius is used on the ground plane: a tall narrow object
    // counts as narrow.
    return std::max(sphere.size.x, sphere.size.z);
}

float gGetApproachOffset(const GameObject* a, const GameObject* b) {
    if (!b) return 0.0f;
    // The full width of a and the half width of b, each radius with 1 of room. Radii of 2 and 3
    // give 2 × 3 + 4 = 10.
    return 2.0f * (gGetCollisionRadius(a) + 1.0f) + (gGetCollisionRadius(b) + 1.0f);
}

bool gOnGround(const GameObject* object) {
    if (!object) return true;
    const GameObjectClass* cls = object->GetClass();
    const int kind = cls ? cls->GetCategory() : 0;
    // Only categories 1 to 3 can be off the ground; others, and objects without class or physics,
    // count as standing on it. A fly ratio of 1 or more means airborne.
    if (kind < 1 || kind > 3) return true;
    const Physics* physics = object->GetPhysics();
    return !physics || physics->GetFlyRatio() < 1.0f;
}

KedoVector3 gGetClosestPointXZ(const KedoVector3& a, const KedoVector3& b, const KedoVector3& p) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float lengthSq = ex * ex + ez * ez;
    // t is the share of the way from a to b. From (0, 0, 0) to (10, 0, 0), the point (4, 7, 3)
    // gives 40 / 100 = 0.4 and so (4, 0, 0). Ends closer than 0.01 would make the division
    // unstable, so a is taken.
    const float t = lengthSq > 0.0001f ? ((p.x - a.x) * ex + (p.z - a.z) * ez) / lengthSq : 0.0f;
    if (t < 0.0f) return Flattened(a);
    if (t > 1.0f) return Flattened(b);
    return KedoVector3(a.x + t * ex, 0.0f, a.z + t * ez);
}

KedoVector3 gGetClosestPointXZ(const Path* path, const KedoVector3& p, int* index) {
    KedoVector3 best(0.0f, 0.0f, 0.0f);
    float bestSq = FLT_MAX;
    const int count = path ? path->GetPointCount() : 0;
    for (int i = 0; i < count; ++i) {
        // The path is treated as a closed loop, with a last segment from the final point back to
        // the first.
        const int next = i + 1 < count ? i + 1 : 0;
        const KedoVector3 c =
            gGetClosestPointXZ(path->GetPoint(i).position, path->GetPoint(next).position, p);
        const float d = gDistSqXZ(c, p);
        if (d < bestSq) {
            bestSq = d;
            best = c;
            // The index is the end of the nearest segment, the point to head for next: on the
            // closing segment of four points it is 0. With a null or empty path it is left
            // unwritten and the origin is returned.
            if (index) *index = next;
        }
    }
    return best;
}
