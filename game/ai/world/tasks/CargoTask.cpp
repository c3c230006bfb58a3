/*
 * Takes a unit through waiting for a carrier, walking to it and boarding, or through walking clear
 * of one after a drop. TASK_SHOOT is the waiting sub-state and TASK_GOTO the walk, and mPhase
 * decides whether the walk ends in boarding or in TASK_DONE. Search picks the carrier, and
 * Approach checks it again on each step of a boarding walk, since it can take off or vanish
 * meanwhile. Aiming and firing enclose both sub-states, so the unit goes on fighting as it waits
 * or walks.
 */
#include "game/ai/world/tasks/CargoTask.h"

#include "engine/core/KedoRand.h"
#include "game/ai/Region.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <cmath>

namespace {

constexpr int kLandedState = 2;
constexpr int kMaxNearby = 128;

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

// The larger horizontal half extent of the object's dimensions.
float VisualRadius(const GameObject* o) {
    const KedoVector4& d = o->GetDimensions();
    return d.x > d.z ? d.x : d.z;
}

bool Landed(const GameObject* o) {
    const Physics* physics = o ? o->GetPhysics() : nullptr;
    return physics && physics->GetDeployState() == kLandedState;
}

float HorizontalSq(const KedoVector3& a, const KedoVector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

CargoTask::CargoTask(Rv_Controller* owner, bool wait, int carrier) : Rv_Task(owner, nullptr) {
    subState = TASK_START;
    if (wait) {
        mCarrier = 0;
        mAboard = 0;
        nextSubState = TASK_SHOOT;
    } else {
        mCarrier = carrier;
        // The phase must be set before SetCargoGoto, which reads it to choose between the carrier
        // itself and a point beside it.
        mPhase = kLeaving;
        SetCargoGoto();
        nextSubState = TASK_GOTO;
    }
    // A time in the past makes the first waiting step search at once.
    mNextSearch = -100.0f;
    mRegion = 0;
}

// The carrier is looked up by sequence number on each use, so one that has gone yields null and
// not a stale pointer.
GameObject* CargoTask::CarrierObject() const {
    return mCarrier != 0 && gameSimWorld ? gameSimWorld->GetObjectList().FindSequence(unsigned(mCarrier))
                                         : nullptr;
}

void CargoTask::SetCargoGoto() {
    GameObject* me = GetMe();
    GameObject* carrier = CarrierObject();
    if (!me || !carrier) return;
    const Physics* physics = me->GetPhysics();
    const float speed = physics ? physics->GetTopSpeed() : 0.0f;
    const KedoVector3 from = me->GetWorldPosition();
    const KedoMatrix w = carrier->GetWorldMatrix();
    KedoVector3 dest(w.position.x, w.position.y, w.position.z);
    if (mPhase == kLeaving) {
        // Beside the carrier: its forward direction crossed with up.
        const KedoVector3 side(-w.front.z, 0.0f, w.front.x);
        // With radii of 1 and 4 the point lies 15 + 1 + 4 = 20 from the carrier's centre, if the
        // carrier stands level.
        dest = dest + side * (kSideGap + VisualRadius(me) + VisualRadius(carrier));
    }
    SetGoto(dest, from, speed, carrier, false);
}

void CargoTask::InitState() {
    if (subState == TASK_GOTO) {
        InitGoto();
    } else if (subState == TASK_SHOOT) {
        InitWait();
        // The region is taken anew each time waiting begins, from where the unit then stands; a
        // unit turned back halfway may therefore get another region, or 0 for none.
        if (!mAboard) {
            Region* region = nullptr;
            GameObject* me = GetMe();
            mRegion = me && Region::sInside(me->GetWorldPosition(), &region, Region::kPickUp) && region
                          ? region->GetNameCRC()
                          : 0;
        }
    }
}

void CargoTask::CleanState() {
    if (subState == TASK_GOTO) CleanGoto();
}

void CargoTask::Search() {
    GameObject* me = GetMe();
    // Forgetting the old carrier first means that a search without a result leaves none set.
    mCarrier = 0;
    // A unit in no pick-up region finds every carrier outside its region and waits on.
    const Region* region = mRegion != 0 ? Region::GetRegion(mRegion) : nullptr;
    if (me && region) {
        KedoObject* nearby[kMaxNearby];
        const int n = PhysicsManager::Get()->GetObjectsInRange(me, me->GetWorldPosition(), kSearchRange,
                                                               nearby, kMaxNearby);
        for (int i = 0; i < n; ++i) {
            auto* other = KedoCast<GameObject>(nearby[i]);
            // The first object to pass every test is taken, in the order the physics manager lists
            // them; distances are not compared.
            if (!other || IsMyEnemy(me, other) || !(other->GetObjectFlags() & OBJECT_FLAG_RESCUER) ||
                !Landed(other) || !region->Inside(other->GetWorldPosition()))
                continue;
            mCarrier = int(other->GetSeqNo());
            break;
        }
    }
    if (mCarrier != 0) {
        mPhase = kBoarding;
        SetCargoGoto();
        nextSubState = TASK_GOTO;
    } else {
        // The random part spreads out the searches of units that began waiting together.
        mNextSearch = Now() + 1.0f + KedoRandFloat();
    }
}

void CargoTask::Approach() {
    GameObject* me = GetMe();
    if (mPhase == kLeaving) {
        // Squared horizontal distances are compared, 25 for a reach of 5, so a difference in
        // height does not keep the unit walking.
        if (me && HorizontalSq(me->GetWorldPosition(), GetGotoPoint()) < kReached * kReached)
            nextSubState = TASK_DONE;
        else
            DoGoto();
        return;
    }
    GameObject* carrier = CarrierObject();
    // This comes before the distance test, so a unit already close enough still cannot board a
    // carrier that is no longer landed.
    if (!carrier || !carrier->IsLive() || !Landed(carrier)) {
        // The carrier left (or went) before the unit got there: wait again.
        mAboard = 0;
        nextSubState = TASK_SHOOT;
        return;
    }
    // The go-to point is the carrier's own position, which its body keeps the unit from reaching,
    // so both radii are added: radii of 3 and 1 give a reach of 9.
    const float reach = kReached + gGetCollisionRadius(carrier) + gGetCollisionRadius(me);
    if (me && HorizontalSq(me->GetWorldPosition(), GetGotoPoint()) < reach * reach) {
        if (CargoData* cargo = CargoData::Get(carrier)) {
            const GameObjectClass* cls = me->GetClass();
            cargo->Add(cls ? cls->GetNameCRC() : 0u, me->GetLabel(), me->GetTeam(), int(me->GetSeqNo()));
        }
        // Once set, this stops further searches and region lookups by the task.
        mAboard = 1;
        nextSubState = TASK_SHOOT;
        // Killing comes after the cargo entry is written, because the entry is filled from the
        // unit.
        me->Kill();
        return;
    }
    DoGoto();
}

void CargoTask::DoState() {
    attack.UpdateTarget();
    aimed = attack.Aim();
    if (subState == TASK_SHOOT) {
        if (!mAboard && Now() > mNextSearch) Search();
        // When the search has just chosen a carrier, the waiting step is skipped and the walk
        // starts with the next update.
        if (nextSubState != TASK_GOTO) DoWait();
    } else if (subState == TASK_GOTO) {
        Approach();
    }
    if (aimed) attack.Fire();
}
