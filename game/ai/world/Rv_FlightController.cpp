/*
 * Adds landing, take-off and flying avoidance to the offensive controller. The Init steps start a
 * manoeuvre and mark the unit busy, the Do steps update the landing controller until it finishes
 * and then choose the next state, and the Clean steps drop it. That controller is shared by
 * reference count through SetLandingController.
 */
#include "game/ai/world/Rv_FlightController.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/LandingController.h"
#include "game/ai/world/Rv_FlyAvoid.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

KEDO_TYPE_DEFINE(Rv_FlightController);

Rv_FlightController::Rv_FlightController(GameObject* unit, const CraftAiParams* ai)
    : Rv_OffensiveController(unit, ai) {
    UseFlyingAvoidance();
}

Rv_FlightController::Rv_FlightController(const Rv_FlightController& other, KedoObject* object)
    : Rv_OffensiveController(other, object) {
    // A clone needs an avoidance object bound to itself, not to the controller it was copied from.
    UseFlyingAvoidance();
}

Rv_FlightController::~Rv_FlightController() {
    SetLandingController(nullptr);
}

void Rv_FlightController::UseFlyingAvoidance() {
    // The base class may already have installed an avoidance object, whose reference is given up
    // here.
    if (avoidance) avoidance->Release();
    avoidance = new (true) Rv_FlyAvoid(this);
}

KedoUserData* Rv_FlightController::CreateClone(KedoObject* owner, bool) {
    return new (true) Rv_FlightController(*this, owner);
}

void Rv_FlightController::SetLandingController(LandingController* controller) {
    // Taking the new reference first keeps the object alive when the same controller is set again.
    if (controller) controller->AddRef();
    if (landing) landing->Release();
    landing = controller;
}

void Rv_FlightController::InitLand() {
    KedoMatrix m = LandingController::GetSuitableLandMatrix(GetMe());
    // The first point of a path overrides the place found above.
    if (path && path->GetPointCount() > 0) {
        const PathPoint& p = path->GetPoint(0);
        m = KedoMatrix(p.orientation, p.position);
    }
    LandingController::LandObject(GetMe(), m, float(flagWord), -1.0f);
    busy = true;
}

void Rv_FlightController::DoLand() {
    if (!landing) return;
    const Physics* physics = GetPhysics();
    const bool landed = physics && physics->GetDeployState() == 2;
    // A deploy state of 2 ends the landing even if the landing controller would go on; ending
    // without it leads to WAIT instead of WAIT_LANDED.
    if (!landing->Update() || landed) {
        // Another order may have become current meanwhile, and that one must not be cleared.
        if (current.command == CmdInfo::kLand) ClearCommand();
        nextState = landed ? WAIT_LANDED : WAIT;
    }
}

void Rv_FlightController::CleanLand() {
    SetLandingController(nullptr);
}

void Rv_FlightController::InitTakeoff() {
    if (landing)
        landing->TakeOff();
    else
        LandingController::TakeOffObject(GetMe());
    busy = true;
}

void Rv_FlightController::DoTakeoff() {
    if (landing && !landing->Update()) {
        if (current.command == CmdInfo::kTakeoff) ClearCommand();
        nextState = WAIT;
    }
}

void Rv_FlightController::CleanTakeoff() {
    SetLandingController(nullptr);
}
