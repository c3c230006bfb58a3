/*
 * Steers one follower through a small state machine: START stands, SLIDE drives straight at the
 * slot, GOTO follows a planned path and IN_FORMATION blends a pull toward the slot with the
 * leader's velocity. DoState looks up controller, leader and slot afresh on each update, handles
 * the timed pop and the change into formation, then lets the current state steer. A change of
 * state is asked for through nextSubState, while slideBlocked and gotoSlot carry a blocked slide
 * over into the path. Ground units are popped by probing the terrain, flyers by keeping the slot's
 * own height.
 */
#include "game/ai/world/formations/Rv_FollowLeaderTask.h"

#include "game/ai/AiData.h"
#include "game/ai/AiMap.h"
#include "game/ai/world/AiQueries.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Avoid.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/FlockQueries.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <cmath>

namespace {

// Beyond this horizontal distance (squared) the player cannot see a follower.
constexpr float kSightRangeSq = 160000.0f;
// The goto point counts as reached within 10, and a slot that moved 100 asks for a new plan.
constexpr float kGotoReachedSq = 100.0f;
constexpr float kReplanSq = 10000.0f;
// The downward probe of a snap, how far a probe that met nothing is raised for the next, and how
// many probes are made before a place with nothing below is given up.
constexpr float kProbeDepth = 1000.0f;
// The first probe starts at the place itself and the eighth 7 * 50 = 350 above it, so terrain
// lying less than that above the place can still be found.
constexpr float kProbeRaise = 50.0f;
constexpr int kMaxProbes = 8;

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

KedoVector3 Xyz(const KedoVector4& v) {
    return {v.x, v.y, v.z};
}

// The rigid matrix at position whose up is the normalised up and whose front is front turned
// square to it.
KedoMatrix UprightMatrix(const KedoVector3& front, const KedoVector3& up, const KedoVector3& position) {
    const KedoVector3 u = Normalize(up);
    // front must not be parallel to up, or this product is zero and has no direction. With up (0,
    // 1, 0) and front (0, 0, 1) it gives (1, 0, 0), and the next product gives front back
    // unchanged.
    const KedoVector3 r = Normalize(CrossProduct(u, front));
    const KedoVector3 f = CrossProduct(r, u);
    return {KedoVector4(r, 0.0f), KedoVector4(u, 0.0f), KedoVector4(f, 0.0f), KedoVector4(position, 1.0f)};
}

bool IsFlyer(const GameObject* unit) {
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    return physics && physics->IsTypeID(CalcLowerCRC("FlyerPhysics", 0));
}

} // namespace

Rv_FollowLeaderTask::Rv_FollowLeaderTask(Rv_Controller* owner) : Rv_Task(owner, nullptr) {
    subState = nextSubState = TASK_START;
}

// Inside a destructor the virtual call reaches this class's own CleanState, so a goto still under
// way is closed before the task goes.
Rv_FollowLeaderTask::~Rv_FollowLeaderTask() {
    if (subState != TASK_DONE) CleanState();
    subState = TASK_DONE;
}

// On failure slot keeps the caller's value and one of ctrl and leader may still be set, so callers
// must go by the result alone.
bool Rv_FollowLeaderTask::Resolve(FormationFlockCtrl*& ctrl, GameObject*& leader, KedoVector3& slot) const {
    const GameObject* me = GetMe();
    const Rv_AiData* ai = owner ? owner->GetAiData() : nullptr;
    const auto* flock = KedoCast<FormationFlock>(ai ? gGetTeamPointer(ai->teamLink) : nullptr);
    ctrl = flock ? flock->GetFormationController() : nullptr;
    leader = flock ? flock->GetLeader() : nullptr;
    if (!ctrl || !leader) return false;
    slot = ctrl->GetMemberPosition(me);
    return true;
}

void Rv_FollowLeaderTask::InitState() {
    switch (subState) {
    case TASK_START:
        InitStationary();
        // The unseen interval starts here, so a pop has to wait for a whole interval after the
        // task begins.
        lastCheck = Now();
        nextSubState = TASK_SLIDE;
        break;
    case TASK_GOTO: {
        // gotoSlot must already hold the slot; DoState fills it before it asks for TASK_GOTO.
        InitGoto();
        const Physics* physics = owner->GetPhysics();
        SetGoto(gotoSlot, GetMe()->GetWorldPosition(), physics ? physics->GetTopSpeed() : 0.0f, nullptr,
                false);
        break;
    }
    default:
        break;
    }
}

void Rv_FollowLeaderTask::CleanState() {
    if (subState == TASK_GOTO) CleanGoto();
}

// Sight is the whole half-space ahead of the unit, out to 400 on the ground plane; walls and the
// camera play no part. Straight ahead, 300 away gives 90000 and is seen, while 450 gives 202500
// and is not.
bool Rv_FollowLeaderTask::Seen() const {
    const GameObject* viewer = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (!viewer) return true;
    const KedoVector3 forward = Xyz(viewer->GetWorldMatrix().front);
    KedoVector3 offset = GetMe()->GetWorldPosition() - viewer->GetWorldPosition();
    offset.y = 0.0f;
    return DotProduct(forward, offset) > 0.0f && DotProduct(offset, offset) < kSightRangeSq;
}

void Rv_FollowLeaderTask::DoState() {
    // Aiming comes before the flock lookup because the path without a flock fires on the same
    // result.
    attack.UpdateTarget();
    aimed = attack.Aim();
    FormationFlockCtrl* ctrl = nullptr;
    GameObject* leader = nullptr;
    KedoVector3 slot{0.0f, 0.0f, 0.0f};
    if (!Resolve(ctrl, leader, slot)) {
        // Out of every flock there is no slot to go to: the unit stands and still defends itself.
        DoStationary();
        if (aimed) attack.Fire();
        return;
    }
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const float allowed = ctrl->GetOutOfFormationSeparation();
    if (subState == TASK_SLIDE || subState == TASK_GOTO) {
        const float interval = leader->GetPlayerIndex() < 0 ? kAiCheckInterval : kPlayerCheckInterval;
        if (Now() > lastCheck + interval) {
            if (!Seen() && PopPosition()) {
                attack.Reset();
                // The return also skips this update's shot, since aimed was judged from the place
                // the unit has just left.
                nextSubState = TASK_IN_FORMATION;
                return;
            }
            // Restarted when the unit was seen or no place was free too, so a failed pop is tried
            // again only after another full interval.
            lastCheck = Now();
        }
        // Strictly less, so with a spacing of zero this never holds and the unit goes on sliding
        // even while it stands on its slot.
        if (gDistSqXZ(mine, slot) < allowed * allowed) {
            nextSubState = TASK_IN_FORMATION;
            return;
        }
    }
    switch (subState) {
    case TASK_START:
        DoStationary();
        break;
    case TASK_SLIDE:
        if (slideBlocked) {
            gotoSlot = slot;
            nextSubState = TASK_GOTO;
            // Cleared on the way out, or the return from the path to TASK_SLIDE would start
            // another path at once without trying the straight way.
            slideBlocked = false;
        } else {
            DoSlide(leader, slot);
        }
        break;
    case TASK_GOTO:
        if (gDistSqXZ(mine, GetGotoPoint()) < kGotoReachedSq) {
            // Goes back to sliding rather than into formation, because the slot may have moved up
            // to 100 from the planned point.
            nextSubState = TASK_SLIDE;
        } else if (gDistSqXZ(slot, gotoSlot) > kReplanSq) {
            // Left and entered again, so that the path is planned afresh to where the slot is now.
            gotoSlot = slot;
            nextSubState = TASK_GOTO;
        } else {
            DoGoto();
        }
        break;
    case TASK_IN_FORMATION:
        if (gDistSqXZ(mine, slot) > allowed * allowed) {
            // The unseen interval counts from the moment the unit falls behind, not from some
            // check made before it was in formation.
            lastCheck = Now();
            nextSubState = TASK_SLIDE;
            return;
        }
        DoFormation(ctrl, leader, slot);
        break;
    default:
        break;
    }
    if (aimed) attack.Fire();
}

void Rv_FollowLeaderTask::DoSlide(GameObject* leader, const KedoVector3& slot) {
    GameObject* me = GetMe();
    const KedoVector3 mine = me->GetWorldPosition();
    const KedoVector3 t(slot.x - mine.x, 0.0f, slot.z - mine.z);
    Physics* physics = owner->GetPhysics();
    const float v = physics ? physics->GetTopSpeed() : 0.0f;
    KedoVector3 destination = slot;
    // Fast means above half the unit's own top speed: with a top of 20 the limit is 0.25 * 400 =
    // 100, so a leader at 15 (225) counts and one at 9 (81) does not. A unit at z -300 with its
    // slot at z -30 then aims at z 70.
    const KedoVector3 lead = leader->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    const float length = std::sqrt(DotProduct(t, t));
    // Behind a fast leader the unit aims past its slot so that it keeps its speed through it; on the
    // slot itself there is no way to extend.
    if (lead.x * lead.x + lead.z * lead.z > 0.25f * v * v && length > 0.0f)
        destination = slot + t * (kOvershoot / length);
    gFlyerAdjustSlotPos(me, leader, &destination);
    // A blocked way sets no controls here; the flag makes the next DoState switch to a planned
    // path.
    slideBlocked = owner->avoidance && owner->avoidance->Update(t, destination, 4, nullptr);
    if (!slideBlocked && physics)
        physics->CalcControlsFromDest(destination, v, t, owner->throttle, owner->strafe, owner->pitch,
                                      owner->steer);
}

void Rv_FollowLeaderTask::DoFormation(FormationFlockCtrl* ctrl, GameObject* leader, const KedoVector3& slot) {
    GameObject* me = GetMe();
    const KedoVector3 mine = me->GetWorldPosition();
    const KedoVector3 d(slot.x - mine.x, 0.0f, slot.z - mine.z);
    Physics* physics = owner->GetPhysics();
    const float v = physics ? physics->GetTopSpeed() : 0.0f;
    KedoVector3 lead = leader->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    lead.y = 0.0f;
    const float dd = DotProduct(d, d);
    const float length = std::sqrt(dd);
    // The pull has the length of the unit's top speed. The threshold keeps a unit standing on its
    // slot from dividing by zero.
    const KedoVector3 pull = dd > 1e-8f ? d * (v / length) : KedoVector3(0.0f, 0.0f, 0.0f);
    // The pull toward the slot grows with the square of the excess distance; at half a spacing
    // beyond the unit's half width it drives into the slot at full speed.
    const float h = gGetEffectiveHalfWidth(me);
    const float half = 0.5f * ctrl->GetFormationSeparation();
    float w = 0.0f;
    if (length > h) w = half > 0.0f ? std::fmin(std::fmax((length - h) / half, 0.0f), 1.0f) : 1.0f;
    // With a half width of 1 and a spacing of 8, a unit 3 from its slot gets (3 - 1) / 4 = 0.5,
    // squared 0.25: a quarter of the pull and three quarters of the leader's velocity. From 5 on
    // it is all pull.
    w *= w;
    const KedoVector3 desired = pull * w + lead * (1.0f - w);
    KedoVector3 destination = mine + desired;
    // With next to no pull the unit keeps its present heading, as behind a standing leader desired
    // is about zero and gives no direction to face.
    const KedoVector3 direction = w < 0.0001f ? Xyz(me->GetWorldMatrix().front) : desired;
    gFlyerAdjustSlotPos(me, leader, &destination);
    if (owner->avoidance && owner->avoidance->Update(direction, destination, 4, nullptr)) return;
    if (physics)
        physics->CalcControls(desired, direction, destination, owner->throttle, owner->strafe, owner->pitch,
                              owner->steer);
}

bool Rv_FollowLeaderTask::sSnapObject(GameObject* unit, const KedoVector3& position, const KedoVector3& front,
                                      const KedoVector3& reference, KedoMatrix* out) {
    PhysicsManager* world = PhysicsManager::Get();
    if (!world || !unit || !out) return false;
    KedoVector3 p = position;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    bool ground = false;
    // A place with nothing below it (off the terrain) is given up after a few raised probes.
    for (int i = 0; i < kMaxProbes && !ground; ++i) {
        KedoObject* hit = nullptr;
        const float f = world->RayHit(unit, &hit, p, p - KedoVector3(0.0f, kProbeDepth, 0.0f), n);
        // A place 30 under the terrain with nothing beneath misses first; raised by 50 it starts
        // 20 above, hits at f = 0.02 and comes down 0.02 * 1000 = 20 onto the ground.
        if (!hit || f >= 1.0f) {
            p.y += kProbeRaise;
            continue;
        }
        if (!gameSimWorld || hit != gameSimWorld->terrain) return false;
        p.y -= f * kProbeDepth;
        ground = true;
    }
    if (!ground) return false;
    // Nothing may lie above the spot: no roof, bridge or overhang.
    if (world->RayTest(unit, p + KedoVector3(0.0f, kProbeDepth, 0.0f), p + KedoVector3(0.0f, 1.0f, 0.0f)))
        return false;
    const Physics* physics = unit->GetPhysics();
    // The matrix places the unit's centre, so the ground point is lifted along the slope's normal,
    // not straight up.
    p = p + Normalize(n) * (physics ? physics->GetCenterHeightAboveGround() : 0.0f);
    *out = UprightMatrix(front, n, p);
    // The height compared is that of the lifted centre. out has been written even when this is
    // false, so callers must not use it without checking the result.
    return std::fabs(p.y - reference.y) <= kMaxPopHeight;
}

bool Rv_FollowLeaderTask::PopPosition() {
    FormationFlockCtrl* ctrl = nullptr;
    GameObject* leader = nullptr;
    KedoVector3 slot{0.0f, 0.0f, 0.0f};
    if (!Resolve(ctrl, leader, slot)) return false;
    GameObject* me = GetMe();
    PhysicsManager* world = PhysicsManager::Get();
    if (!world) return false;
    const KedoVector3 leaderAt = leader->GetWorldPosition();
    const KedoVector3 away = NormalizeSafe(Flattened(slot - leaderAt));
    const KedoVector3 step = away * kPopStep;
    KedoVector3 front = Xyz(leader->GetWorldMatrix().front);
    front.y = 0.0f;
    const bool flyer = IsFlyer(me);
    const float radius = gGetCollisionRadius(me);
    KedoMatrix m;
    KedoVector3 candidate = slot;
    bool accepted = false;
    // The step runs after a continue as well, so each failure moves 20 outward: a slot 40 behind
    // the leader is followed by 60, 80 and so on. It also runs after a success, which is why the
    // accepted place is read from m and not from candidate.
    for (int i = 0; i < kPopTries && !accepted; ++i, candidate = candidate + step) {
        if (flyer) {
            m = UprightMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f), candidate);
        } else if (!sSnapObject(me, candidate, front, leaderAt, &m)) {
            continue;
        }
        const KedoVector3 at = Xyz(m.position);
        long x = 0, z = 0;
        AiMap::GetGridCoord(at, &x, &z);
        if (AiMap::IsCellBlocked(x, z, owner->footprint)) continue;
        const KedoVector3 arms[4] = {
            {radius, 0.0f, 0.0f}, {-radius, 0.0f, 0.0f}, {0.0f, 0.0f, radius}, {0.0f, 0.0f, -radius}};
        // The place stands only if all four level rays, each one collision radius long, meet
        // nothing.
        accepted = true;
        for (const KedoVector3& arm : arms) {
            if (world->RayTest(me, at, at + arm)) accepted = false;
        }
    }
    if (!accepted) return false;
    // Must come before PhysicsMove, because it records the position the unit is leaving.
    if (Rv_AiData* ai = gGetAiData(me)) {
        ai->radarTime = Now();
        ai->radarPosition = me->GetWorldPosition();
    }
    world->PhysicsMove(me, m);
    Physics* physics = me->GetPhysics();
    const Physics* leaderPhysics = leader->GetPhysics();
    // The unit takes on the leader's motion so that it does not fall behind at once, scaled to its
    // own top speed: a leader at 30 and a top of 20 give two thirds of the velocity in the same
    // direction.
    if (physics && physics->CanMoveFollowingPop() && leaderPhysics) {
        KedoVector3 velocity = leaderPhysics->GetVelocity();
        const float top = physics->GetTopSpeed();
        const float speed = std::sqrt(DotProduct(velocity, velocity));
        if (speed > top && speed > 0.0f) velocity = velocity * (top / speed);
        physics->SetVelocity(velocity);
        physics->SetOmega(leaderPhysics->GetOmega());
    } else if (physics) {
        physics->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
        physics->SetOmega(KedoVector3(0.0f, 0.0f, 0.0f));
    }
    return true;
}
