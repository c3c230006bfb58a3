/*
 * Chooses what a controller attacks, keeps the aim on it and decides when its weapons fire.
 * UpdateTarget keeps, drops or replaces the target and picks a point on it as sub-target; Aim
 * tests whether that can be hit and works out the direction; Fire sets the owner's two fire flags.
 * The target is held as a handle and looked up again, so one that is gone reads as null. Aim
 * belongs before Fire in an update, because Fire then reuses the point Aim measured.
 */
#include "game/ai/world/AttackHelper.h"

#include "engine/core/KedoRand.h"
#include "game/ai/AiData.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/weapons/WeaponClass.h"

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

const WeaponClass* ClassOf(const KedoObject* weapon) {
    const GameObject* object = KedoCast<GameObject>(weapon);
    return object ? KedoCast<WeaponClass>(object->GetClass()) : nullptr;
}

// Height counts here, unlike in gDistSqXZ; sub-target choice and weapon ranges use this one.
float DistSq3(const KedoVector3& a, const KedoVector3& b) {
    const KedoVector3 d = a - b;
    return DotProduct(d, d);
}

bool IsMelee(const WeaponClass* cls) {
    return cls && cls->IsTypeID(CalcLowerCRC("MeleeClass", 0));
}

} // namespace

AttackHelper::AttackHelper(Rv_Controller* owner_) : owner(owner_) {
    Reset();
}

void AttackHelper::Reset() {
    permanentTarget = permanentSubTarget = false;
    targetHandle = targetTeam = 0;
    subTarget = nullptr;
    // A time before any game time, so the first evaluation, sub-target choice and hit test happen
    // at once.
    subTargetTime = nextEvaluation = lastShotReaction = nextHitTest = -100.0f;
    ableToHit = false;
    lastHittable = Now();
    hadTarget = true;
    aimVector = KedoVector3(0.0f, 0.0f, 0.0f);
    tolerance1 = 0.2f;
    // Read from the primary weapon mounted at this moment; after a change of weapon it takes
    // another Reset to follow.
    tolerance2 = owner && IsMelee(ClassOf(owner->primaryWeapon)) ? 0.8f : 0.2f;
    secondaryAllowed = !(owner && owner->explicitSecondary);
    primaryFired = false;
    neutralTarget = false;
}

GameObject* AttackHelper::Me() const {
    return owner ? owner->GetMe() : nullptr;
}

void AttackHelper::SetTeamTarget(const Team* team) {
    targetTeam = team ? team->GetTeamNumber() : 0;
}

void AttackHelper::SetPermanentTarget(const GameObject* object) {
    targetHandle = gGetHandle(object);
    // Set for null too: the handle is then 0 and UpdateTarget looks for no target of its own.
    permanentTarget = true;
    // Remembered because UpdateTarget drops targets that are not enemies; one that was neutral
    // when ordered is kept until it becomes a friend.
    if (object) neutralTarget = IsNeutralToMe(Me(), object);
}

void AttackHelper::SetPermanentSubTarget(KedoObject* object) {
    subTarget = object;
    permanentSubTarget = true;
}

GameObject* AttackHelper::LookUpTarget(unsigned int serial) const {
    GameObject* found = gGetPointer(targetHandle);
    // Serial 0 does not identify an update, so such a result is not remembered.
    if (serial != 0) {
        lookedUp = found;
        lookedUpHandle = targetHandle;
        lookedUpIn = serial;
    }
    return found;
}

KedoObject* AttackHelper::GetSubTarget() const {
    // Tied to the target, so a sub-target is not handed out once its target is gone.
    return GetTarget() ? subTarget : nullptr;
}

KedoObject* AttackHelper::ChooseSubTarget(GameObject* t) const {
    const GameObject* me = Me();
    const Rv_AiData* ai = gGetAiData(t);
    const KedoVector3 mine = me->GetWorldPosition();
    // The nearest point the unit is able to hit (of equal ones the first listed). Each hit test
    // casts a ray, so the points are asked nearest first and the first that passes is the answer.
    struct Point {
        KedoObject* object;
        float distSq;
    };
    Point points[Rv_AiData::kMaxTargetPoints];
    int n = 0;
    bool ordered = true;
    for (int i = 0; ai && i < ai->targetCount; ++i) {
        KedoObject* point = ai->targets[i];
        if (!point) continue;
        const float d = DistSq3(point->GetCollisionWorldPosition(), mine);
        if (d != d) ordered = false; // NaN has no place in the order: ask in list order
        points[n++] = {point, d};
    }
    if (!ordered) {
        KedoObject* best = nullptr;
        float bestSq = 0.0f;
        for (int i = 0; i < n; ++i) {
            if (!gAbleToHit(me, points[i].object)) continue;
            if (!best || points[i].distSq < bestSq) best = points[i].object, bestSq = points[i].distSq;
        }
        // With no point that can be hit, the target itself is the sub-target.
        return best ? best : t;
    }
    // For squared distances 9, 4, 4 the second point is asked first, then the third, then the
    // first.
    for (int left = n; left > 0; --left) {
        int nearest = 0;
        for (int i = 1; i < left; ++i) {
            if (points[i].distSq < points[nearest].distSq) nearest = i;
        }
        KedoObject* point = points[nearest].object;
        if (gAbleToHit(me, point)) return point;
        // The rest keep their order, so that of equal distances the first listed still comes first.
        for (int i = nearest; i + 1 < left; ++i) points[i] = points[i + 1];
    }
    return t;
}

void AttackHelper::UpdateTarget() {
    GameObject* me = Me();
    if (!me) return;
    const float now = Now();
    GameObject* t = GetTarget();
    // A target lost since the last update is replaced now instead of at the next planned
    // evaluation.
    if (hadTarget && !t) nextEvaluation = -100.0f;
    if (t && !IsMyEnemy(me, t) && (!neutralTarget || IsMyFriend(me, t))) {
        targetHandle = 0;
        subTarget = nullptr;
        t = nullptr;
    }
    const Rv_AiData* mine = owner->GetAiData();
    // A unit without a target that was hit within the last second looks for one at once, but
    // reacts this way at most once a second.
    if (!t && !permanentTarget && mine && now - mine->lastEnemyHitTime < 1.0f &&
        now - lastShotReaction > 1.0f) {
        nextEvaluation = now - 1.0f;
        lastShotReaction = now;
    }
    if (now > nextEvaluation) t = Reevaluate(me, t, now);
    // A new target has its sub-target time set back to -100, so it gets a point at once; after
    // that the choice is renewed about every two seconds.
    if (t && !permanentSubTarget && now - subTargetTime > 2.0f) {
        subTarget = ChooseSubTarget(t);
        subTargetTime = now;
    }
    hadTarget = t != nullptr;
}

GameObject* AttackHelper::Reevaluate(GameObject* me, GameObject* t, float now) {
    if (t && !permanentTarget &&
        (!owner->IsEnemySuitable(t) ||
         gDistSqXZ(t->GetWorldPosition(), me->GetWorldPosition()) > owner->attackRange ||
         now - lastHittable > 4.0f)) {
        t = nullptr;
    }
    if (!t && !permanentTarget) {
        if (const Team* team = gGetTeamPointer(targetTeam)) {
            const Team* myTeam = gGetTeam(me);
            const auto* controller = myTeam ? KedoCast<TeamController>(myTeam->GetController()) : nullptr;
            // A unit with a team leaves the choice to its team controller and gets no target if
            // there is none; only a unit without a team takes the nearest member.
            if (myTeam)
                t = controller ? controller->GetAttackTarget(me, const_cast<Team*>(team)) : nullptr;
            else
                t = gChooseClosest(me, team);
        } else {
            t = gChooseAttackTarget(owner);
        }
        targetHandle = gGetHandle(t);
        // Restarts the four seconds, or a fresh choice could be dropped for the time its
        // predecessor could not be hit.
        lastHittable = now;
        subTarget = nullptr;
        subTargetTime = -100.0f;
    }
    // With a target the next look is two seconds plus a random part away, without one only the
    // random part, which also spreads the units' evaluations over different updates.
    nextEvaluation = now + (t ? 2.0f : 0.0f) + KedoRandFloat();
    return t;
}

bool AttackHelper::Aim() {
    GameObject* me = Me();
    KedoObject* sub = GetSubTarget();
    if (me && sub) {
        const float now = Now();
        // The hit test casts a ray, so its answer stands for at least 0.6 seconds; the direction
        // below is worked out on every call while that answer is yes.
        if (now > nextHitTest) {
            ableToHit = gAbleToHit(me, sub);
            nextHitTest = now + 0.6f + 0.2f * KedoRandFloat();
        }
        if (ableToHit) {
            const KedoVector3 point = sub->GetCollisionWorldPosition();
            aimPoint = point;
            aimPointOf = sub;
            aimPointIn = owner->GetUpdateSerial();
            ableToHit = gCalculateTargetInfo(me, point, aimVector);
        }
        if (ableToHit) lastHittable = now;
        owner->target = sub;
    }
    return ableToHit;
}

void AttackHelper::Fire() {
    GameObject* me = Me();
    KedoObject* sub = GetSubTarget();
    if (me && sub) {
        owner->firePrimary = false;
        owner->fireSecondary = false;
        bool fire = true;
        const Rv_AiData* ai = owner->GetAiData();
        const int group = ai ? ai->teamLink : 0;
        if (group > 0) {
            const WeaponClass* primary = ClassOf(owner->primaryWeapon);
            const WeaponClass* secondary = ClassOf(owner->secondaryWeapon);
            if ((primary && primary->IsChargeWeapon()) || (secondary && secondary->IsChargeWeapon())) {
                // A charge once begun is held.
                if (!primaryFired) fire = KedoRandFloat() > 0.96f;
            } else {
                const Team* team = gGetTeamPointer(group);
                const int members = team ? team->GetMemberCount() : 1;
                // Members take turns by chance: with four the draw must reach 1 - 1/4 = 0.75,
                // while a lone member has a threshold of 0 and is not held back.
                fire = KedoRandFloat() >= 1.0f - 1.0f / float(members > 0 ? members : 1);
            }
        }
        if (fire) {
            // Aim found the point in this same update, and nothing has moved since.
            const unsigned int serial = owner->GetUpdateSerial();
            // The stored point counts only for the same update and the same sub-target; otherwise
            // it is measured again.
            const KedoVector3 p = serial != 0 && serial == aimPointIn && sub == aimPointOf
                                      ? aimPoint
                                      : sub->GetCollisionWorldPosition();
            const float d2 = DistSq3(me->GetWorldPosition(), p);
            // The range is asked first: it is cheap, and the aim point's frame change is not.
            const auto linedUp = [&](KedoObject* weapon, float lo, float hi) {
                const WeaponClass* cls = ClassOf(weapon);
                KedoVector3 info;
                return cls && lo * lo <= d2 && d2 <= hi * hi &&
                       gCalculateWeaponTargetInfo(me, weapon, p, info) &&
                       cls->IsLinedUp(info, d2, tolerance1, tolerance2);
            };
            if (linedUp(owner->primaryWeapon, owner->minPrimaryRange, owner->firingRange))
                owner->firePrimary = true;
            if (secondaryAllowed && owner->secondaryWeapon &&
                linedUp(owner->secondaryWeapon, owner->minSecondaryRange, owner->maxSecondaryRange)) {
                owner->fireSecondary = true;
            }
        }
    }
    // Kept for the next call, where a charge weapon that was firing skips the draw.
    primaryFired = owner->firePrimary;
}
