/*
 * Runs a fight as a state machine: InitState prepares the substate being entered, and DoState then
 * refreshes the target, aims, checks the pattern clock, lets the substate steer and fires last.
 * Steps ask for a change through nextSubState; asking for the current attack run again makes its
 * Init method plan a new course. DetermineNextPattern picks the patterns, while Approach leads
 * back to the drive toward the target. Ranges are compared as squared horizontal distances, so a
 * threshold such as 10000 stands for 100 m.
 */
#include "game/ai/Rv_AttackTask.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/ai/AiQueries.h"
#include "game/ai/AiTargeting.h"
#include "game/ai/Rv_Avoid.h"
#include "game/app/GameWorlds.h"
#include "game/objects/GameObject.h"
#include "game/objects/Physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

KedoVector3 Flat(const KedoVector3& v) {
    return KedoVector3(v.x, 0.0f, v.z);
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// Exact square root of a positive value; the value itself otherwise.
float RootOrSelf(float v) {
    return v > 0.0f ? std::sqrt(v) : v;
}

// A negative duration means no time limit, since the clock never passes FLT_MAX; a duration of 0
// expires as soon as time moves on.
float Deadline(float now, float duration) {
    return duration >= 0.0f ? now + duration : FLT_MAX;
}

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

// Substates whose deadline DoState checks before their own step. TASK_ENCIRCLE, TASK_SIMPLE,
// TASK_LAZY and TASK_MELEE are left out because their step compares the deadline itself, after the
// range check.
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

// A count above kMaxPatterns is cut and a negative one counts as empty. An empty list leaves
// patternIndex at -1, so patternCount must be tested before patterns is indexed, as
// DetermineNextPattern does.
void Rv_AttackTask::SetPatterns(const AttackPatternDesc* list, int count) {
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
    return sub ? sub->GetWorldPosition()
               : (attack.GetTarget() ? attack.GetTarget()->GetWorldPosition() : GetMe()->GetWorldPosition());
}

void Rv_AttackTask::DetermineNextPattern() {
    if (patternCount == 0) {
        subState = TASK_DONE;
        return;
    }
    // With three patterns the index goes 2, 0, 1, 2. The deadline counts from this choice, not
    // from the later entry into the substate.
    patternIndex = patternIndex + 1 >= patternCount ? 0 : patternIndex + 1;
    nextSubState = patterns[patternIndex].subState;
    patternEndTime = Deadline(Now(), patterns[patternIndex].duration);
}

void Rv_AttackTask::Approach() {
    GameObject* target = attack.GetTarget();
    if (!target) return;
    approachPoint = target->GetWorldPosition();
    KedoVector3 destination = approachPoint;
    if (gOnGround(target)) destination.y += Altitude();
    SetGoto(destination, GetMe()->GetWorldPosition(), TopSpeed(), target, false);
    nextSubState = TASK_GOTO;
}

// When Update returns true the controls are left alone here; otherwise the physics works them out.
// Destination and facing are separate, so a unit can travel one way while pointing another, as the
// attack runs need.
void Rv_AttackTask::SteerTo(const KedoVector3& destination, const KedoVector3& facing) {
    if (owner->avoidance && owner->avoidance->Update(facing, destination, 0, nullptr)) return;
    if (Physics* physics = owner->GetPhysics()) {
        physics->CalcControlsFromDest(destination, TopSpeed(), facing, owner->throttle, owner->strafe,
                                      owner->pitch, owner->steer);
    }
}

void Rv_AttackTask::InitState() {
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
    case TASK_ENCIRCLE:
    case TASK_SIMPLE:
    case TASK_LAZY:
    case TASK_MELEE:
    case TASK_SECONDARY:
        // These patterns hold the unit in place for now, aiming and firing.
        InitAttack();
        InitWait();
        break;
    default:
        break;
    }
}

void Rv_AttackTask::CleanState() {
    if (subState == TASK_GOTO) CleanGoto();
    if (subState == TASK_KAMIKAZE || subState == TASK_ENCIRCLE) CleanAttack();
}

void Rv_AttackTask::DoState() {
    owner->strafe = 0.0f;
    if (subState == TASK_DONE) return;
    attack.UpdateTarget();
    GameObject* target = attack.GetTarget();
    if (!target) {
        nextSubState = TASK_DONE;
        return;
    }
    const float now = Now();
    aimed = false;
    if (Aims(subState)) {
        aimed = attack.Aim();
        if (aimed) lastAimedTime = now;
    }
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 theirs = target->GetWorldPosition();
    const float dist2 = gDistSqXZ(mine, theirs);
    // attackRange already holds a square, so it compares directly with dist2.
    const float engage2 = owner->attackRange;
    bool changed = false;
    if (RunsClock(subState)) {
        if (now > patternEndTime) {
            DetermineNextPattern();
            changed = true;
        }
        // Out of clock range the deadline is renewed on every update: a 5 s pattern gets deadline
        // 25 at time 20 and 27 at time 22. The countdown therefore starts over, rather than
        // resuming, once the unit is back in range.
        if (dist2 > clockRangeSq) patternEndTime = Deadline(now, patterns[patternIndex].duration);
    }
    // After a pattern change the old substate's step is skipped, since it could overwrite the
    // nextSubState just chosen, for example through Approach.
    if (!changed) {
        switch (subState) {
        case TASK_START: {
            const Physics* physics = owner->GetPhysics();
            if (physics && physics->IsTypeID(CalcLowerCRC("StationaryPhysics", 0)))
                DetermineNextPattern();
            else
                Approach();
            break;
        }
        case TASK_GOTO:
            // A quarter of the squared range is half the range: 800 m gives 640000, a quarter is
            // 160000, so attacks begin inside 400 m.
            if (aimed && dist2 < 0.25f * engage2) {
                DetermineNextPattern();
            } else if (gDistSqXZ(mine, GetGotoPoint()) < 100.0f ||
                       gDistSqXZ(approachPoint, theirs) > std::min(10000.0f, engage2)) {
                // Plans a new route within 10 m of the goto point, or once the target is more than
                // 100 m, or the engage range if shorter, from where it stood at the last plan.
                Approach();
            } else {
                DoGoto();
            }
            break;
        case TASK_SHOOT:
        case TASK_BULLRUSH:
        case TASK_RETREAT:
        case TASK_FLEE:
        case TASK_SECONDARY:
            DoWait();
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
        case TASK_SIMPLE:
        case TASK_LAZY:
        case TASK_MELEE:
            // Range and aim are tested before the deadline, so a unit that has not been on target
            // for over 4 s approaches again even when the pattern's time is up.
            if (dist2 > engage2 || now - lastAimedTime > 4.0f)
                Approach();
            else if (now > patternEndTime)
                DetermineNextPattern();
            else
                DoWait();
            break;
        default:
            break;
        }
    }
    if (aimed) attack.Fire();
}

// ---- Attack runs --------------------------------------------------------------------------------

float Rv_AttackTask::GetKamikazeDist() {
    // The unit's own half width counts five times, and the random factor runs from 1.5 to 2. Half
    // widths of 3 for the target and 2 for the unit give 3 + 10 = 13, hence 19.5 to 26 m.
    const float widths = gGetEffectiveHalfWidth(attack.GetTarget()) + 5.0f * gGetEffectiveHalfWidth(GetMe());
    return widths * (1.5f + 0.5f * KedoRandFloat());
}

void Rv_AttackTask::InitKamikaze() {
    GameObject* target = attack.GetTarget();
    GameObject* me = GetMe();
    const float k = GetKamikazeDist();
    clockRangeSq = (2.0f * k) * (2.0f * k);
    float side = 0.5f * k, runOut = k;
    if (Altitude() > 15.0f) side = k, runOut = 3.5f * k;
    const KedoVector3 t = target->GetWorldPosition();
    const KedoVector3 mine = me->GetWorldPosition();
    recordedTarget = t;
    const KedoVector3 d = Flat(t - mine);
    const float dLength = Length(d);
    if (dLength > 0.0f) {
        // Horizontal perpendicular to the line to the target: d = (0, 0, 100) gives (-1, 0, 0). It
        // stays in a member so that a later plan made right above the target can reuse it.
        sideDirection = KedoVector3(-d.z, 0.0f, d.x) * (1.0f / dLength);
        hasSide = true;
    } else if (!hasSide) {
        // Straight above or below the target: pass along the unit's own right.
        sideDirection = Flat(me->GetWorldDirection(KedoVector3(1.0f, 0.0f, 0.0f)));
        const float l = Length(sideDirection);
        sideDirection = l > 0.0f ? sideDirection * (1.0f / l) : KedoVector3(1.0f, 0.0f, 0.0f);
        hasSide = true;
    }
    const KedoVector3 pass = KedoRandFloat() > 0.5f ? t + sideDirection * side : t - sideDirection * side;
    // The course is a straight line from the unit through the pass point and runOut beyond it.
    // With k = 20 at low altitude and the target 100 m away, the pass point is 10 m to the side,
    // about 100.5 m off, and the run ends about 120.5 m from the unit.
    KedoVector3 v = Flat(pass - mine);
    const float vLength = Length(v);
    // A pass point right above the unit runs out along the side direction.
    const KedoVector3 out = vLength > 0.0f ? v * (runOut / vLength) : sideDirection * runOut;
    KedoVector3 destination = pass + out;
    destination.y = t.y;
    if (gOnGround(target)) destination.y += Altitude();
    SetGoto(destination, mine, TopSpeed(), target, false);
    const float now = Now();
    runStart = now;
    runLimit = 10.0f + 8.0f * KedoRandFloat();
    progressCheckTime = now;
    nearGotoPoint = false;
    nearSince = -1.0f;
}

void Rv_AttackTask::DoKamikazeChecks(float dist2) {
    const float now = Now();
    if (dist2 > owner->attackRange || now - lastAimedTime > 4.0f) {
        Approach();
        return;
    }
    if (now - progressCheckTime > 3.0f) {
        if (gDistSqXZ(attack.GetTarget()->GetWorldPosition(), recordedTarget) > 10000.0f) {
            nextSubState = TASK_KAMIKAZE;
            return;
        }
        progressCheckTime = now;
    }
    if (gDistSqXZ(GetGotoPoint(), GetMe()->GetWorldPosition()) < 100.0f) {
        // Arriving does not restart the run at once: the unit must stay within 10 m for over 2 s
        // without a break, since leaving that circle clears nearGotoPoint.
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
    // A range of 100 m gives a stand-off of 75 m. Ranges below 25 m are clamped to 0, which puts
    // the goto point on the target.
    const float r = std::max(RootOrSelf(clockRangeSq) - 25.0f, 0.0f);
    KedoVector3 n = Flat(mine - t);
    const float l = Length(n);
    n = l > 0.0f ? n * (1.0f / l) : KedoVector3(0.0f, 0.0f, 0.0f);
    SetGoto(t + n * r, mine, TopSpeed(), target, false);
    runStart = Now();
}

void Rv_AttackTask::DoBombardChecks(float dist2) {
    // The band runs from 50 to 10 m inside the range, so 50 to 90 m for a range of 100 m, and
    // contains the 75 m stand-off point. Without the 1 s delay after each plan, a unit still on
    // its way there would plan again on every update.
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

// buzzActive is 1 until the target has been passed and 0 on the way out. buzzDirection keeps the
// line of entry, against which DoBuzzChecks detects the pass.
void Rv_AttackTask::InitBuzz() {
    clockRangeSq = 160000.0f;
    buzzActive = 1.0f;
    buzzDirection = attack.GetTarget()->GetWorldPosition() - GetMe()->GetWorldPosition();
}

void Rv_AttackTask::DoBuzzChecks() {
    GameObject* target = attack.GetTarget();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 t = target->GetWorldPosition();
    const KedoVector3 d = Flat(t - mine);
    if (buzzActive == 0.0f) {
        if (Now() > patternTimer) {
            nextSubState = TASK_BUZZ;
            return;
        }
    } else if (DotProduct(buzzDirection, d) < 0.0f) {
        // A negative dot product means the target now lies behind, seen along the line of entry.
        // SetGoto is not called here, so the last inbound point stays the destination for the 4 s
        // outbound leg.
        buzzActive = 0.0f;
        patternTimer = Now() + 4.0f;
    } else {
        const Physics* physics = owner->GetPhysics();
        const float braking = physics ? physics->GetBrakingDist(TopSpeed()) : 0.0f;
        const float l = Length(d);
        // Twice the braking distance beyond the target, so that braking for the goto point need
        // not begin before the pass. It is recomputed on each inbound update to follow a moving
        // target.
        const KedoVector3 ahead = l > 0.0f ? d * (2.0f * braking / l) : KedoVector3(0.0f, 0.0f, 0.0f);
        SetGoto(t + ahead + KedoVector3(0.0f, 1.5f * Altitude(), 0.0f), mine, TopSpeed(), target, false);
    }
    DoBuzz();
}

void Rv_AttackTask::DoBuzz() {
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 facing = buzzActive != 0.0f ? SubTargetPosition() - mine : GetGotoPoint() - mine;
    SteerTo(GetGotoPoint(), facing);
}
