/*
 * Runs an attack as a state machine: the unit closes in on its target and, once it has its aim
 * within half the attack range, works through a list of attack patterns in turn, starting again
 * after the last. On entry a pattern's Init method fixes its distances and timers; on later
 * updates a check decides whether to go on, begin the run anew, approach again or move to the next
 * pattern, and the Do method steers. The patterns share the goto point, the deadline of the
 * running pattern, the range within which that deadline counts down, and the time of the last good
 * aim.
 */
#include "game/ai/world/tasks/Rv_AttackTask.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/ai/world/AiQueries.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Avoid.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/weapons/WeaponClass.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Shared by the tasks of all units, so that units which start circling one after another get rings
// of different sizes.
int Rv_AttackTask::sStrafeDistFactor = 1;

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// Exact square root of a positive value; the value itself otherwise.
float RootOrSelf(float v) {
    // A zero or negative squared range passes through unchanged, which avoids a NaN; the bombard
    // code subtracts a margin from the result and clamps it at 0.
    return v > 0.0f ? std::sqrt(v) : v;
}

float Deadline(float now, float duration) {
    // A negative duration means no time limit: the clock cannot pass FLT_MAX. At time 12 a
    // duration of 5 gives 17.
    return duration >= 0.0f ? now + duration : FLT_MAX;
}

// A state left out here, such as TASK_FLEE, does not aim, so it neither fires nor renews the time
// of the last good aim.
bool Aims(int s) {
    switch (s) {
    case TASK_GOTO:
    case TASK_SHOOT:
    case TASK_KAMIKAZE:
    case TASK_BOMBARD:
    case TASK_BUZZ:
    case TASK_BULLRUSH:
    case TASK_ENCIRCLE:
    case TASK_RETREAT:
    case TASK_SIMPLE:
    case TASK_LAZY:
    case TASK_MELEE:
    case TASK_SECONDARY:
        return true;
    default:
        return false;
    }
}

// The circling, simple, lazy and melee patterns are missing on purpose: InRing keeps their
// deadline. The start and goto states have none, as no pattern is running in them yet.
bool RunsClock(int s) {
    switch (s) {
    case TASK_SHOOT:
    case TASK_KAMIKAZE:
    case TASK_BOMBARD:
    case TASK_BUZZ:
    case TASK_BULLRUSH:
    case TASK_RETREAT:
    case TASK_FLEE:
    case TASK_SECONDARY:
        return true;
    default:
        return false;
    }
}

} // namespace

Rv_AttackTask::Rv_AttackTask(Rv_Controller* owner, const AttackPatternDesc* list, int count, Team* team)
    : Rv_Task(owner, nullptr) {
    SetPatterns(list, count);
    attack.SetTeamTarget(team);
}

Rv_AttackTask::Rv_AttackTask(Rv_Controller* owner, const AttackPatternDesc* list, int count,
                             GameObject* target, KedoObject* subTarget)
    : Rv_Task(owner, nullptr) {
    SetPatterns(list, count);
    attack.SetPermanentTarget(target);
    if (subTarget) attack.SetPermanentSubTarget(subTarget);
}

void Rv_AttackTask::SetPatterns(const AttackPatternDesc* list, int count) {
    // Entries beyond kMaxPatterns are dropped, and a negative count becomes 0. An empty list
    // leaves the index at -1, so patternCount must be tested before the index is used; InitState
    // ends the task in that case.
    patternCount = std::clamp(count, 0, int(Rv_Controller::kMaxPatterns));
    for (int i = 0; i < patternCount; ++i) patterns[i] = list[i];
    // Left on the last entry, so that the first choice takes the first.
    patternIndex = patternCount - 1;
    subState = nextSubState = TASK_START;
}

float Rv_AttackTask::TopSpeed() const {
    const Physics* physics = owner->GetPhysics();
    return physics ? physics->GetTopSpeed() : 0.0f;
}

float Rv_AttackTask::Altitude() const {
    const Physics* physics = owner->GetPhysics();
    return physics ? physics->GetSetAltitude() : 0.0f;
}

KedoVector3 Rv_AttackTask::SubTargetPosition() const {
    const KedoObject* sub = attack.GetSubTarget();
    // Falls back from the sub-target to the target and then to the unit itself. Callers subtract
    // the unit's position, so the last case gives them a zero facing.
    return sub ? sub->GetWorldPosition()
               : (attack.GetTarget() ? attack.GetTarget()->GetWorldPosition() : GetMe()->GetWorldPosition());
}

void Rv_AttackTask::DetermineNextPattern() {
    if (patternCount == 0) {
        subState = TASK_DONE;
        return;
    }
    // Steps round the list: with three patterns the index goes 0, 1, 2, 0. The new pattern's time
    // starts now, although its state is only asked for here and is entered later.
    patternIndex = patternIndex + 1 >= patternCount ? 0 : patternIndex + 1;
    nextSubState = patterns[patternIndex].subState;
    patternEndTime = Deadline(Now(), patterns[patternIndex].duration);
}

void Rv_AttackTask::Approach() {
    GameObject* target = attack.GetTarget();
    if (!target) return;
    // Kept without the altitude added below. The goto state compares it with the target's present
    // position to see how far the target has moved since this approach was laid out.
    approachPoint = target->GetWorldPosition();
    KedoVector3 destination = approachPoint;
    if (gOnGround(target)) destination.y += Altitude();
    SetGoto(destination, GetMe()->GetWorldPosition(), TopSpeed(), target, false);
    nextSubState = TASK_GOTO;
}

void Rv_AttackTask::SteerTo(const KedoVector3& destination, const KedoVector3& facing) {
    // When the avoidance returns true it has dealt with this update, and driving straight to the
    // destination would overwrite its controls.
    if (owner->avoidance && owner->avoidance->Update(facing, destination, 0, nullptr)) return;
    Drive(destination, TopSpeed(), facing);
}

void Rv_AttackTask::Drive(const KedoVector3& destination, float speed, const KedoVector3& facing) {
    if (Physics* physics = owner->GetPhysics()) {
        physics->CalcControlsFromDest(destination, speed, facing, owner->throttle, owner->strafe,
                                      owner->pitch, owner->steer);
    }
}

void Rv_AttackTask::InitState() {
    // The Init methods use the target without testing it, so it must be refreshed and checked
    // before the switch.
    attack.UpdateTarget();
    if (!attack.GetTarget() || patternCount == 0) {
        subState = TASK_DONE;
        return;
    }
    switch (subState) {
    case TASK_START:
        patternEndTime = -100.0f;
        InitStationary();
        break;
    case TASK_GOTO:
        InitGoto();
        break;
    case TASK_SHOOT:
        InitAttack();
        InitWait();
        break;
    case TASK_KAMIKAZE:
        InitAttack();
        InitKamikaze();
        break;
    case TASK_BOMBARD:
        InitAttack();
        InitBombard();
        break;
    case TASK_BUZZ:
        InitAttack();
        InitBuzz();
        break;
    case TASK_BULLRUSH:
        InitAttack();
        InitBullrush();
        break;
    case TASK_ENCIRCLE:
        InitAttack();
        InitCircleStrafe();
        break;
    case TASK_RETREAT:
        InitFlee();
        // Must follow InitFlee, which clears this flag. It is what sets a retreat apart from a
        // flight: the unit backs off facing its target.
        faceTargetWhileFleeing = true;
        break;
    case TASK_FLEE:
        InitFlee();
        break;
    case TASK_SIMPLE:
    case TASK_MELEE:
        InitAttack();
        break;
    case TASK_LAZY:
        InitAttack();
        InitLazy();
        break;
    case TASK_SECONDARY:
        InitAttack();
        InitSecondary();
        break;
    default:
        break;
    }
}

void Rv_AttackTask::CleanState() {
    if (subState == TASK_GOTO) CleanGoto();
    if (subState == TASK_KAMIKAZE || subState == TASK_ENCIRCLE) CleanAttack();
    if (subState == TASK_SECONDARY) CleanSecondary();
}

void Rv_AttackTask::DoState() {
    // Clears the sideways control left from the last update, so that a state which does not set it
    // does not keep sliding.
    owner->strafe = 0.0f;
    if (subState == TASK_DONE) return;
    attack.UpdateTarget();
    GameObject* target = attack.GetTarget();
    if (!target) {
        nextSubState = TASK_DONE;
        return;
    }
    const float now = Now();
    // Reset first, so that a state that does not aim cannot fire on the result of an earlier
    // update.
    aimed = false;
    if (Aims(subState)) {
        aimed = attack.Aim();
        if (aimed) lastAimedTime = now;
    }
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 theirs = target->GetWorldPosition();
    const float dist2 = gDistSqXZ(mine, theirs);
    // attackRange holds a squared distance, as it is compared with dist2 here and in the pattern
    // checks. A range of 200 is stored as 40000.
    const float engage2 = owner->attackRange;
    bool changed = false;
    // When time is up the next pattern is asked for and the rest of the old one is skipped for
    // this update. Beyond the clock range the deadline is pushed back, so a pattern's time counts
    // down only near the target: with a duration of 10, being too far away at time 50 moves the
    // deadline to 60.
    if (RunsClock(subState)) {
        if (now > patternEndTime) {
            DetermineNextPattern();
            changed = true;
        }
        if (dist2 > clockRangeSq) patternEndTime = Deadline(now, patterns[patternIndex].duration);
    }
    if (!changed) {
        switch (subState) {
        case TASK_START: {
            const Physics* physics = owner->GetPhysics();
            // A stationary unit cannot close in, so it goes straight to its first pattern.
            if (physics && physics->IsTypeID(CalcLowerCRC("StationaryPhysics", 0)))
                DetermineNextPattern();
            else
                Approach();
            break;
        }
        case TASK_GOTO:
            // A quarter of the squared range is half the range: for 40000 the limit is 10000, or
            // 100. Without an aim the unit keeps closing in, however near it is.
            if (aimed && dist2 < 0.25f * engage2) {
                DetermineNextPattern();
            } else if (gDistSqXZ(mine, GetGotoPoint()) < 100.0f ||
                       gDistSqXZ(approachPoint, theirs) > std::min(10000.0f, engage2)) {
                // Plans again when the unit is within 10 of its goto point, or when the target has
                // moved from where the approach was laid by more than 100 or the attack range,
                // whichever is less.
                Approach();
            } else {
                DoGoto();
            }
            break;
        case TASK_SHOOT:
            DoWait();
            break;
        case TASK_BULLRUSH:
            DoBullrushChecks(dist2);
            break;
        case TASK_RETREAT:
        case TASK_FLEE:
            DoFlee();
            break;
        case TASK_SECONDARY:
            DoSecondary();
            break;
        case TASK_KAMIKAZE:
            DoKamikazeChecks(dist2);
            break;
        case TASK_BOMBARD:
            DoBombardChecks(dist2);
            break;
        case TASK_BUZZ:
            DoBuzzChecks();
            break;
        case TASK_ENCIRCLE:
            // When InRing returns false it has already asked for another state, so the pattern
            // must not steer in this update. The same holds for the three cases below.
            if (InRing(dist2, GetCircleStrafeDist())) DoCircleStrafe();
            break;
        case TASK_SIMPLE:
            if (InRing(dist2, GetSimpleDist())) DoSimple();
            break;
        case TASK_LAZY:
            if (InRing(dist2, GetLazyDist())) DoLazy();
            break;
        case TASK_MELEE:
            if (InRing(dist2, GetMeleeDist())) DoMelee();
            break;
        default:
            break;
        }
    }
    // Comes after the state's own step because DoMelee may still withdraw the aim and DoSecondary
    // sets which weapons may fire.
    if (aimed) attack.Fire();
}

// ---- Attack runs --------------------------------------------------------------------------------

float Rv_AttackTask::GetKamikazeDist() {
    // With half widths of 4 for the target and 2 for the unit the sum is 14, and the random factor
    // makes it 21 to 28. Repeated calls differ, so InitKamikaze draws the distance once and uses
    // that value throughout.
    const float widths = gGetEffectiveHalfWidth(attack.GetTarget()) + 5.0f * gGetEffectiveHalfWidth(GetMe());
    return widths * (1.5f + 0.5f * KedoRandFloat());
}

void Rv_AttackTask::InitKamikaze() {
    GameObject* target = attack.GetTarget();
    GameObject* me = GetMe();
    const float k = GetKamikazeDist();
    clockRangeSq = (2.0f * k) * (2.0f * k);
    float side = 0.5f * k, runOut = k;
    // A unit that flies higher than 15 passes wider and runs out farther. For a distance of 20, a
    // low unit passes 10 to the side and runs 20 on, a high one passes at 20 and runs 70 on.
    if (Altitude() > 15.0f) side = k, runOut = 3.5f * k;
    const KedoVector3 t = target->GetWorldPosition();
    const KedoVector3 mine = me->GetWorldPosition();
    recordedTarget = t;
    const KedoVector3 d = Flattened(t - mine);
    const float dLength = Length(d);
    if (dLength > 0.0f) {
        // The flat direction to the target turned by a right angle: for a target straight ahead on
        // +z it is (-1, 0, 0). It is kept, so a later run that starts right above the target can
        // use it again.
        sideDirection = KedoVector3(-d.z, 0.0f, d.x) * (1.0f / dLength);
        hasSide = true;
    } else if (!hasSide) {
        // Straight above or below the target: pass along the unit's own right.
        sideDirection = NormalizeSafe(Flattened(me->GetWorldDirection(KedoVector3(1.0f, 0.0f, 0.0f))),
                                      KedoVector3(1.0f, 0.0f, 0.0f));
        hasSide = true;
    }
    // An even chance picks the side on which the run passes the target.
    const KedoVector3 pass = KedoRandFloat() > 0.5f ? t + sideDirection * side : t - sideDirection * side;
    KedoVector3 v = Flattened(pass - mine);
    const float vLength = Length(v);
    // A pass point right above the unit runs out along the side direction.
    const KedoVector3 out = vLength > 0.0f ? v * (runOut / vLength) : sideDirection * runOut;
    KedoVector3 destination = pass + out;
    destination.y = t.y;
    if (gOnGround(target)) destination.y += Altitude();
    SetGoto(destination, mine, TopSpeed(), target, false);
    const float now = Now();
    runStart = now;
    // Gives a run 10 to 18 seconds before DoKamikazeChecks asks for a new one.
    runLimit = 10.0f + 8.0f * KedoRandFloat();
    progressCheckTime = now;
    nearGotoPoint = false;
    nearSince = -1.0f;
}

void Rv_AttackTask::DoKamikazeChecks(float dist2) {
    const float now = Now();
    // Out of attack range, or more than four seconds without an aim, the run is given up and the
    // unit approaches again.
    if (dist2 > owner->attackRange || now - lastAimedTime > 4.0f) {
        Approach();
        return;
    }
    // Looks about every three seconds whether the target has moved more than 100 from where it was
    // when the run was planned; the old pass point would then miss it.
    if (now - progressCheckTime > 3.0f) {
        if (gDistSqXZ(attack.GetTarget()->GetWorldPosition(), recordedTarget) > 10000.0f) {
            nextSubState = TASK_KAMIKAZE;
            return;
        }
        progressCheckTime = now;
    }
    // Being near the end of the run must last more than two seconds before a new run is asked for.
    // Leaving the circle of 10 resets this, so a unit that merely flies through it does not start
    // over here.
    if (gDistSqXZ(GetGotoPoint(), GetMe()->GetWorldPosition()) < 100.0f) {
        if (nearGotoPoint && now - nearSince > 2.0f) {
            nextSubState = TASK_KAMIKAZE;
            return;
        }
        if (!nearGotoPoint) {
            nearGotoPoint = true;
            nearSince = now;
        }
    } else {
        nearGotoPoint = false;
    }
    if (now - runStart > runLimit) {
        nextSubState = TASK_KAMIKAZE;
        return;
    }
    DoKamikaze();
}

void Rv_AttackTask::DoKamikaze() {
    SteerTo(GetGotoPoint(), SubTargetPosition() - GetMe()->GetWorldPosition());
}

void Rv_AttackTask::InitBombard() {
    GameObject* target = attack.GetTarget();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 t = target->GetWorldPosition();
    clockRangeSq = gGetMaxAttackRangeSq(GetMe(), owner);
    // Aims for 25 inside the greatest range on the unit's own side of the target, which lies
    // within the band that DoBombardChecks accepts. A range of 300 gives 275, and a range under 25
    // gives 0.
    const float r = std::max(RootOrSelf(clockRangeSq) - 25.0f, 0.0f);
    const KedoVector3 n = NormalizeSafe(Flattened(mine - t));
    SetGoto(t + n * r, mine, TopSpeed(), target, false);
    runStart = Now();
}

void Rv_AttackTask::DoBombardChecks(float dist2) {
    // The first second is free, so that a run just laid out is not replaced at once. After that
    // the unit must be between 50 and 10 inside its range, for a range of 300 between 250 and 290,
    // or the point is planned again.
    if (Now() - runStart > 1.0f) {
        const float range = RootOrSelf(gGetMaxAttackRangeSq(GetMe(), owner));
        const float inner = std::max(range - 50.0f, 0.0f), outer = std::max(range - 10.0f, 0.0f);
        if (dist2 < inner * inner || dist2 > outer * outer) {
            nextSubState = TASK_BOMBARD;
            return;
        }
    }
    DoBombard();
}

void Rv_AttackTask::DoBombard() {
    DoKamikaze();
}

void Rv_AttackTask::InitBuzz() {
    // The square of 400, the distance beyond which the pattern's time does not count down.
    clockRangeSq = 160000.0f;
    buzzActive = 1.0f;
    // The heading of the run at its start. DoBuzzChecks compares it with the present direction to
    // the target to tell when the unit has flown past.
    buzzDirection = attack.GetTarget()->GetWorldPosition() - GetMe()->GetWorldPosition();
}

void Rv_AttackTask::DoBuzzChecks() {
    GameObject* target = attack.GetTarget();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 t = target->GetWorldPosition();
    const KedoVector3 d = Flattened(t - mine);
    if (buzzActive == 0.0f) {
        if (Now() > patternTimer) {
            nextSubState = TASK_BUZZ;
            return;
        }
    } else if (DotProduct(buzzDirection, d) < 0.0f) {
        // The target now lies behind the first heading: starting along (0, 0, 100) and ending 10
        // past it gives a product of -1000. The goto point then stays as it was, so the unit runs
        // on beyond the target for four seconds before a new run.
        buzzActive = 0.0f;
        patternTimer = Now() + 4.0f;
    } else {
        const Physics* physics = owner->GetPhysics();
        const float braking = physics ? physics->GetBrakingDist(TopSpeed()) : 0.0f;
        const float l = Length(d);
        // Leads the goto point past the target by twice the braking distance, so that the unit
        // does not slow down over it. Right above the target there is no direction to extend, and
        // the lead is zero.
        const KedoVector3 ahead = l > 0.0f ? d * (2.0f * braking / l) : KedoVector3(0.0f, 0.0f, 0.0f);
        SetGoto(t + ahead + KedoVector3(0.0f, 1.5f * Altitude(), 0.0f), mine, TopSpeed(), target, false);
    }
    DoBuzz();
}

void Rv_AttackTask::DoBuzz() {
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    // Faces the target on the way in and the goto point once past it, so the unit does not turn
    // back while it runs out.
    const KedoVector3 facing = buzzActive != 0.0f ? SubTargetPosition() - mine : GetGotoPoint() - mine;
    SteerTo(GetGotoPoint(), facing);
}

// ---- Charge and circle --------------------------------------------------------------------------

float Rv_AttackTask::BrakingDist() const {
    const Physics* physics = owner->GetPhysics();
    return physics ? physics->GetBrakingDist(TopSpeed()) : 0.0f;
}

void Rv_AttackTask::InitBullrush() {
    const float b = BrakingDist();
    // The square of six braking distances, beyond which the pattern's time is held.
    clockRangeSq = 36.0f * b * b;
    bullrushPhase = 0;
    stuck = false;
}

void Rv_AttackTask::DoBullrushChecks(float dist2) {
    GameObject* target = attack.GetTarget();
    GameObject* me = GetMe();
    const KedoVector3 mine = me->GetWorldPosition();
    const KedoVector3 t = target->GetWorldPosition();
    const float b = BrakingDist();
    const KedoVector3 lift(0.0f, 1.5f * Altitude(), 0.0f);
    const KedoVector3 n = NormalizeSafe(Flattened(t - mine));
    const float now = Now();
    if (bullrushPhase == 0) {
        const float r = std::max(gGetCollisionRadius(me), gGetCollisionRadius(target));
        // Aims beside the target by the larger of the two collision radii, so that the charge goes
        // past the target's centre, not through it.
        const KedoVector3 beside = t + KedoVector3(-n.z, 0.0f, n.x) * r;
        const KedoVector3 v = beside - mine;
        const float flat = Length(Flattened(v));
        const float w = flat > 0.0f ? 1.0f / flat : 0.0f;
        KedoVector3 destination;
        // Within two braking distances the charge begins. With a braking distance of 15 that is
        // 30, and the point charged at lies 150 beyond the target; farther out the unit heads for
        // a point 30 beyond it.
        if (dist2 < 4.0f * b * b) {
            // Close enough: charge through to a point well beyond the target.
            destination = t + v * (w * 10.0f * b) + lift;
            bullrushPhase = 1;
            patternTimer = now + 8.0f;
        } else {
            destination = t + v * (w * 2.0f * b) + lift;
        }
        SetGoto(destination, mine, TopSpeed(), target, false);
    } else {
        // Beyond two and a half braking distances, 37.5 in that example, the pattern starts over.
        // The limit is wider than the one that begins the charge, so a charge is not ended as soon
        // as it starts.
        if (dist2 > 6.25f * b * b) {
            nextSubState = TASK_BULLRUSH;
            return;
        }
        if (bullrushPhase == 1) {
            if (now > patternTimer) bullrushPhase = 2; // backs off from the next update on
        } else {
            SetGoto(mine - n * (2.0f * b) + lift, mine, TopSpeed(), target, false);
        }
    }
    DoBullrush();
}

void Rv_AttackTask::DoBullrush() {
    GameObject* me = GetMe();
    const KedoVector3 mine = me->GetWorldPosition();
    const KedoVector3 t = attack.GetTarget()->GetWorldPosition();
    const KedoVector3 g = GetGotoPoint();
    const float b = BrakingDist();
    const KedoVector3 facing = bullrushPhase == 1 ? g - mine : SubTargetPosition() - mine;
    if (!owner->avoidance || !owner->avoidance->Update(facing, g, 0, nullptr)) {
        Drive(g, TopSpeed(), facing);
        // The special trigger is pulled only when the avoidance has not taken over, the unit is
        // not backing off, and the target is within two and a half braking distances.
        if (bullrushPhase != 2 && gDistSqXZ(t, mine) < 6.25f * b * b) owner->fireSpecialTrigger = true;
        // Overrides the throttle that Drive worked out: full reverse while backing off, otherwise
        // at least 0.6 to keep the charge going.
        owner->throttle = bullrushPhase == 2 ? -1.0f : std::max(owner->throttle, 0.6f);
    }
    const Physics* physics = owner->GetPhysics();
    const KedoVector3 velocity = physics ? physics->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    const float now = Now();
    if (velocity.x * velocity.x + velocity.z * velocity.z > 0.0001f && !stuck && owner->avoidance &&
        !owner->avoidance->LookAheadStatic(mine, NormalizeSafe(Flattened(velocity)), 20.0f, 0, nullptr)) {
        // Blocked ahead: back out the way it came for a while, then run in again.
        stuck = true;
        unstickTime = now + 3.0f;
        const KedoVector3 f = me->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        // Opposes the present motion: a unit moving the way it faces gets reverse, one moving
        // backwards gets forward throttle.
        unstickThrottle = velocity.x * f.x + velocity.z * f.z > 0.0f ? -1.0f : 1.0f;
    }
    if (stuck) {
        if (now >= unstickTime) {
            stuck = false;
            nextSubState = TASK_BULLRUSH;
        } else {
            // Written last, over what Drive or the avoidance has set, so that for three seconds
            // the unit backs out, turning slightly, without the special trigger.
            owner->throttle = unstickThrottle;
            owner->steer = 0.1f;
            owner->strafe = 0.0f;
            owner->fireSpecialTrigger = false;
        }
    }
}

void Rv_AttackTask::InitCircleStrafe() {
    circleDirection = KedoRandFloat() > 0.5f ? 1 : -1;
    // Takes the present factor and moves the shared one on, so that successive circles use 1, 2,
    // 3, 4 and then 1 again.
    ringFactor = sStrafeDistFactor;
    if (++sStrafeDistFactor > 4) sStrafeDistFactor = 1;
}

float Rv_AttackTask::GetCircleStrafeDist() {
    // With half widths of 4 for the target and 2 for the unit, a factor of 3 gives 4 + 3 x 5 x 2 =
    // 34.
    return gGetEffectiveHalfWidth(attack.GetTarget()) +
           float(ringFactor) * 5.0f * gGetEffectiveHalfWidth(GetMe());
}

// Gate for the patterns that hold a distance: true lets the pattern steer, false means another
// state has been asked for. It approaches when the target is out of range or has not been aimed at
// for four seconds, holds the clock while the unit is beyond twice the pattern's distance, and
// moves to the next pattern when time is up.
bool Rv_AttackTask::InRing(float dist2, float distance) {
    const float now = Now();
    if (dist2 > owner->attackRange || now - lastAimedTime > 4.0f) {
        Approach();
        return false;
    }
    const float r = 2.0f * distance;
    if (dist2 > r * r) patternEndTime = Deadline(now, Running()->duration);
    if (now > patternEndTime) {
        DetermineNextPattern();
        return false;
    }
    return true;
}

const AttackPatternDesc* Rv_AttackTask::Running() const {
    return &patterns[patternIndex];
}

void Rv_AttackTask::DoCircleStrafe() {
    GameObject* target = attack.GetTarget();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 t = target->GetWorldPosition();
    const KedoVector3 n = NormalizeSafe(Flattened(t - mine));
    const float r = GetCircleStrafeDist();
    KedoVector3 ring = t - n * r;
    if (gOnGround(target)) ring.y += Altitude();
    const float c = float(circleDirection);
    const KedoVector3 tangent(-n.z * c, 0.0f, n.x * c);
    // Leads the unit along the circle from the ring point nearest to it. As both are worked out
    // anew in later updates, these short steps of 20 add up to a circle.
    const KedoVector3 destination = ring + tangent * 20.0f;
    const KedoVector3 facing = SubTargetPosition() - mine;
    if (owner->avoidance && owner->avoidance->Update(facing, destination, 0, nullptr)) return;
    const Physics* physics = owner->GetPhysics();
    if (physics && physics->CanStrafe()) {
        float speed = TopSpeed();
        if (aimed && gDistSqXZ(t, mine) < 4.0f * r * r) {
            const KedoVector3 v = physics->GetVelocity();
            const float s = std::sqrt(v.x * v.x + v.z * v.z);
            // Ahead of the aim it slows down to let the guns catch up, behind it speeds up.
            const float k = c * attack.GetAimVector().x > attack.GetTolerance1() ? 0.5f : 2.0f;
            // The lower bound lets a standing unit start: at speed 0 the product is 0, and with a
            // top speed of 40 it still gets 4. At speed 10 the factors give 5 or 20.
            speed = std::clamp(s * k, 0.1f * TopSpeed(), TopSpeed());
        }
        Drive(destination, speed, facing);
    } else if (GetMe()->GetCategory() == 2) {
        Drive(destination, TopSpeed(), tangent); // a walker walks the ring facing along it
    } else {
        // A unit that can neither strafe nor walk the ring just holds the ring point on its own
        // side, facing the target.
        Drive(ring, TopSpeed(), facing);
    }
}

// ---- Stand-off, melee, secondary and flight -----------------------------------------------------

KedoVector3 Rv_AttackTask::StandOffPoint(float distance) const {
    GameObject* target = attack.GetTarget();
    const KedoVector3 t = target->GetWorldPosition();
    // The point lies on the line to the target on the unit's own side, so the unit closes in or
    // backs away without going round.
    KedoVector3 point = t - NormalizeSafe(Flattened(t - GetMe()->GetWorldPosition())) * distance;
    point.y = t.y;
    if (gOnGround(target)) point.y += Altitude();
    return point;
}

void Rv_AttackTask::Stand() {
    gDoStationary(owner);
    if (attack.GetSubTarget()) AimAt();
}

float Rv_AttackTask::GetSimpleDist() {
    const int parameter = Running()->parameter;
    // A positive pattern parameter replaces the distance derived from the unit's size; the
    // target's half width is added in both cases. A parameter of 40 and a half width of 4 give 44.
    const float own = parameter > 0 ? float(parameter) : 5.0f * gGetEffectiveHalfWidth(GetMe());
    return own + gGetEffectiveHalfWidth(attack.GetTarget());
}

void Rv_AttackTask::DoSimple() {
    SteerTo(StandOffPoint(GetSimpleDist()), SubTargetPosition() - GetMe()->GetWorldPosition());
}

void Rv_AttackTask::InitLazy() {
    // Drawn once on entry, between 8 and 12, because GetLazyDist is called several times in an
    // update and must give the same distance to them all.
    lazyFactor = 4.0f * (2.0f + KedoRandFloat());
    lazyMoving = false;
}

float Rv_AttackTask::GetLazyDist() {
    return gGetEffectiveHalfWidth(attack.GetTarget()) + lazyFactor * gGetEffectiveHalfWidth(GetMe());
}

KedoVector3 Rv_AttackTask::GenerateLazyDest() {
    return StandOffPoint(GetLazyDist());
}

void Rv_AttackTask::DoLazy() {
    GameObject* target = attack.GetTarget();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const float d = std::sqrt(gDistSqXZ(mine, target->GetWorldPosition()));
    const KedoVector3 destination = GenerateLazyDest();
    const float l = GetLazyDist();
    const bool tooClose = d < 0.7f * l;
    const bool tooFar = d > 1.35f * l;
    // Two bands keep the unit from starting and stopping at one limit. For a distance of 20 it
    // begins to move below 14 or above 27, and stops only between 18 and 22.
    lazyMoving = lazyMoving || tooClose || tooFar;
    if (lazyMoving && d > 0.9f * l && d < 1.1f * l) lazyMoving = false;
    if (!lazyMoving) {
        Stand();
        return;
    }
    const KedoVector3 facing = SubTargetPosition() - mine;
    const bool avoided = owner->avoidance && owner->avoidance->Update(facing, destination, 0, target);
    if (avoided && tooClose)
        Stand();
    else
        Drive(destination, TopSpeed(), facing);
}

float Rv_AttackTask::GetMeleeDist() {
    const WeaponClass* primary = gGetWeaponClass(owner->primaryWeapon);
    // Leaves a quarter of the weapon's range in hand. A range of 20 with collision radii of 3 and
    // 2 gives a distance of 3 + 15 + 2 = 20.
    const float reach = primary ? 0.75f * primary->GetWeaponRange() : 0.0f;
    return gGetCollisionRadius(attack.GetTarget()) + reach + gGetCollisionRadius(GetMe());
}

KedoVector3 Rv_AttackTask::GenerateMeleeDest() {
    return StandOffPoint(GetMeleeDist());
}

void Rv_AttackTask::DoMelee() {
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 destination = GenerateMeleeDest();
    // Without a primary weapon there is no reach to close to: the unit holds where it is.
    if (!gGetWeaponClass(owner->primaryWeapon) || std::sqrt(gDistSqXZ(mine, destination)) < 1.0f) {
        Stand();
    } else {
        const KedoVector3 facing = SubTargetPosition() - mine;
        if (!owner->avoidance || !owner->avoidance->Update(facing, destination, 0, attack.GetTarget()))
            Drive(destination, TopSpeed(), facing);
    }
    // Lets about 12 in 100 aimed updates through to the Fire call at the end of DoState, so the
    // blows come at irregular intervals.
    if (aimed) aimed = KedoRandFloat() < 0.12f;
}

void Rv_AttackTask::InitWait() {
    clockRangeSq = FLT_MAX; // standing and shooting is clocked wherever the target is
    Rv_Task::InitWait();
}

void Rv_AttackTask::InitSecondary() {
    // No distance exceeds this, so the pattern's time runs wherever the target is.
    clockRangeSq = FLT_MAX;
}

void Rv_AttackTask::DoSecondary() {
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 facing = SubTargetPosition() - mine;
    // The destination is the unit's own position at speed 0, so it turns to its target on the
    // spot.
    if (!owner->avoidance || !owner->avoidance->Update(facing, mine, 0, nullptr)) Drive(mine, 0.0f, facing);
    attack.secondaryAllowed = true;
}

void Rv_AttackTask::CleanSecondary() {
    // On leaving, secondary fire stays allowed unless the owner is set to use it only when told to
    // by a pattern.
    attack.secondaryAllowed = !owner->explicitSecondary;
}

void Rv_AttackTask::InitFlee() {
    clockRangeSq = FLT_MAX;
    faceTargetWhileFleeing = false;
    // A time already past, so the first DoFlee plans its point at once.
    fleeReplanTime = -1.0f;
}

void Rv_AttackTask::DoFlee() {
    const float now = Now();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    if (now > fleeReplanTime) {
        const KedoVector3 away = Flattened(mine - attack.GetTarget()->GetWorldPosition());
        // The point lies 200 from the unit, straight away from the target, and is planned again
        // after five seconds, so the course follows a target that moves.
        SetGoto(mine + NormalizeSafe(away) * 200.0f, mine, TopSpeed(), nullptr, false);
        // The facing is taken when the point is planned and held until the next plan: a retreat
        // keeps towards where the target was then, a flight faces away.
        fleeFacing = faceTargetWhileFleeing ? SubTargetPosition() - mine : away;
        fleeReplanTime = now + 5.0f;
    }
    SteerTo(GetGotoPoint(), fleeFacing);
}
