/*
 * Lands a unit at a given matrix, keeps it there for a time and lets it take off again. LandObject
 * and TakeOffObject build a controller and hand it to the unit's own Controller. Each Update
 * clears the controls, lets the current state fill them in and sends them on through Send. The
 * states run from approach through descent and landed to take-off, and Update answers false once
 * the unit flies again or is no longer live.
 */
#include "game/ai/world/LandingController.h"

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoScalar.h"
#include "engine/core/KedoTime.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/ControlChannels.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/MessagePort.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <cmath>

namespace {

constexpr int kFlying = 0;

float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

KedoVector3 Xyz(const KedoVector4& v) {
    return {v.x, v.y, v.z};
}

// A unit without physics counts as flying, so it starts with an approach and its take-off ends at
// once.
int DeployState(const GameObject* unit) {
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    return physics ? physics->GetDeployState() : kFlying;
}

// The cast is unchecked and relies on nothing but a Controller being stored under this id.
Controller* ControllerOf(const GameObject* unit) {
    return unit ? static_cast<Controller*>(unit->GetUserData(Controller::kUserDataId)) : nullptr;
}

} // namespace

// A unit already on the ground starts as landed, so it does not fly an approach to where it
// stands.
LandingController::LandingController(GameObject* unit)
    : mUnit(unit), mStateStart(Now()), mState(DeployState(unit) == kLanded ? kLanded : kApproach) {}

// Gives up the creating reference whether or not an owner took the controller, so callers must not
// use the pointer afterwards.
void LandingController::Hand(GameObject* unit, LandingController* controller) {
    if (Controller* owner = ControllerOf(unit)) owner->SetLandingController(controller);
    controller->Release();
}

void LandingController::LandObject(GameObject* unit, const KedoMatrix& matrix, float approachHeight,
                                   float stayTime) {
    if (!unit) return;
    auto* controller = new (true) LandingController(unit);
    controller->SetLanding(matrix, approachHeight, stayTime);
    Hand(unit, controller);
}

// A negative stay time keeps the unit down until TakeOff is called.
void LandingController::SetLanding(const KedoMatrix& matrix, float approachHeight, float stayTime) {
    mMatrix = matrix;
    mApproachHeight = approachHeight;
    mStayTime = stayTime;
}

void LandingController::TakeOffObject(GameObject* unit) {
    if (!unit) return;
    auto* controller = new (true) LandingController(unit);
    controller->TakeOff();
    Hand(unit, controller);
}

// Keeps the unit's own rotation and drops its position onto what a ray straight down meets. RayHit
// returns the fraction of the probe travelled: 0.25 lowers the position by a quarter of
// kProbeDepth, and 1 means nothing was hit, so the height stays.
KedoMatrix LandingController::GetSuitableLandMatrix(GameObject* unit) {
    if (!unit) return identityMatrix;
    KedoMatrix m(unit->GetRotation(), unit->GetPosition());
    const KedoVector3 p = unit->GetPosition();
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    const float t =
        PhysicsManager::Get()->RayHit(unit, &hit, p, p - KedoVector3(0.0f, kProbeDepth, 0.0f), normal);
    if (t < 1.0f) m.position.y -= kProbeDepth * t;
    return m;
}

void LandingController::TakeOff() {
    // A repeated call must not restart the state's clock.
    if (mState == kTakeOff) return;
    mState = kTakeOff;
    mStateStart = Now();
}

// Flies toward the point at the approach height until a straight sinking path would meet it, then
// switches to the descent.
void LandingController::Approach() {
    const KedoMatrix W = mUnit->GetWorldMatrix();
    const KedoVector3 P = Xyz(mMatrix.position);
    const float dx = P.x - W.position.x, dz = P.z - W.position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    Physics::FlightValues f;
    const Physics* physics = mUnit->GetPhysics();
    if (physics) physics->GetFlightValues(f);
    const float h = (W.position.y - P.y) - 0.5f * f.landAltitude;
    const float covered = d * f.velocVerticalFly;
    // Asks whether the forward speed needed to arrive just as the height is used up lies between
    // the unit's limits, multiplied out so that nothing is divided by h. Sinking at 5 from a
    // height of 20 takes 4 s, so 40 units of distance need a speed of 10. On the switch this
    // update's controls stay at zero.
    if (d < kDescentReach && f.velocMinimum * h < covered && covered < f.velocMaximum * h) {
        mState = kDescent;
        mStateStart = Now();
        return;
    }
    // Grows by 0.01 per unit of height error up to 0.5, and fades to zero over the last 10 units
    // before the descent reach. An error of 30 gives 0.3, or 0.15 when 5 units remain.
    pitch = Clamp(0.01f * (W.position.y - (P.y + mApproachHeight)), -0.5f, 0.5f) *
            Clamp(0.1f * (d - kDescentReach), 0.0f, 1.0f);
    // The small addend keeps the division finite when the unit is straight above the point.
    const KedoVector3 n = KedoVector3(dx, 0.0f, dz) * (1.0f / (d + 0.0001f));
    if (DotProduct(Xyz(W.front), n) > 0.0f) {
        // The part of the direction that lies to the unit's right: zero when it points straight at
        // the goal, growing as it points further aside.
        steer = DotProduct(Xyz(W.right), n);
        const float s = physics ? DotProduct(physics->GetVelocity(), n) : 0.0f;
        // The time to arrive at this closing speed, the unit aiming at about 2 s. A unit moving
        // away from the point would read a negative time and reverse ever faster, away from it:
        // it closes in at full throttle instead.
        const float t = s > 0.0f ? d / s : s < 0.0f ? kAwayTime : 1.0f;
        // Blends in 80 percent of the new value to soften jumps. An arrival time of 2.5 s asks for
        // 0.5, so from zero the throttle goes to 0.4 and then to 0.48.
        mThrottleMemory = 0.2f * mThrottleMemory + 0.8f * Clamp(t - 2.0f, -1.0f, 1.0f);
        throttle = mThrottleMemory;
    } else if (d > kTurnBackRange) {
        steer = 1.0f;
        throttle = -1.0f;
    } else {
        // Fly on to gain room before turning back.
        steer = 0.0f;
        throttle = 1.0f;
    }
}

void LandingController::Descend() {
    land = true;
    const KedoMatrix W = mUnit->GetWorldMatrix();
    const KedoVector3 d = Xyz(mMatrix.position) - Xyz(W.position);
    // The offset to the point in the unit's own axes: x to the right, y up, z ahead. While the
    // unit is above the point, L.y is negative.
    const KedoVector3 L(DotProduct(d, Xyz(W.right)), DotProduct(d, Xyz(W.up)), DotProduct(d, Xyz(W.front)));
    Physics::FlightValues f;
    const Physics* physics = mUnit->GetPhysics();
    if (physics) physics->GetFlightValues(f);
    // The side and forward speeds close the offsets while the unit sinks by -L.y; level with the
    // point there is no sinking to share them over, and the last commands are held instead of
    // dividing by nothing.
    if (L.y != 0.0f) {
        // One over the time left to sink. At a vertical speed of 4 and 20 units up it is 0.2, so a
        // side offset of 10 asks for a side speed of 2.
        const float sink = f.verticalHybrid / -L.y;
        mLastStrafe = Clamp(L.x * sink / (f.strafeHybrid + 0.0001f), -1.0f, 1.0f);
        const float forward = L.z * sink;
        const float vneu = f.neutralHybrid;
        // Zero throttle means the neutral speed, with a scale of its own on either side. With
        // neutral 2, maximum 10 and minimum -4, a wanted speed of 6 gives 0.5 and one of -1 gives
        // -0.5.
        mLastThrottle = forward > vneu
                            ? Clamp((forward - vneu) / (f.maximumHybrid - vneu + 0.0001f), -1.0f, 1.0f)
                            : Clamp((forward - vneu) / (vneu - f.minimumHybrid + 0.0001f), -1.0f, 1.0f);
    }
    strafe = mLastStrafe;
    throttle = mLastThrottle;
    const KedoVector3 heading = Xyz(mMatrix.front);
    const KedoVector3 m(DotProduct(heading, Xyz(W.right)), DotProduct(heading, Xyz(W.up)),
                        DotProduct(heading, Xyz(W.front)));
    // The angle, about the unit's up axis, from its nose to the landing heading; positive is to
    // the right.
    const float a = std::atan2(m.x, m.z);
    const float dt = KedoTime::GetStep();
    const KedoVector3 omega = physics ? physics->GetOmega() : KedoVector3(0.0f, 0.0f, 0.0f);
    // The first term asks for the spin that would close the angle within one step, and the second
    // takes off the spin the unit already has, so that it does not swing past. The addends cover a
    // step of zero length.
    steer = Clamp(a / (dt * f.omegaSpinHybrid + 0.0001f) - omega.y / (dt * f.alphaSteerHybrid + 0.0001f),
                  -1.0f, 1.0f);
    pitch = 0.0f;
    // Touchdown is taken from the physics, not from the distance to the point; until it reports a
    // landing the descent goes on.
    if (DeployState(mUnit) == kLanded) {
        mState = kLanded;
        mStateStart = Now();
    }
}

// True means the landing still steers the unit. When it answers false nothing is sent in that
// update.
bool LandingController::Update() {
    // Cleared each time so that states which set nothing, such as landed and take-off, send
    // neutral controls and not those of the last update.
    throttle = strafe = pitch = steer = 0.0f;
    land = false;
    if (!mUnit || !mUnit->IsLive()) return false;
    switch (mState) {
    case kApproach:
        Approach();
        break;
    case kDescent:
        Descend();
        break;
    case kLanded:
        land = true;
        // This update still sends the land order; it is withdrawn from the next one on. The
        // comparison is strict, so even a stay of zero lasts until the clock has moved past the
        // touchdown.
        if (mStayTime >= 0.0f && Now() - mStateStart > mStayTime) TakeOff();
        break;
    case kTakeOff:
        if (DeployState(mUnit) == kFlying) return false;
        break;
    default:
        break;
    }
    Send();
    return true;
}

// An Rv_Controller takes the values in its fields. Any other controller is bypassed, and the
// values go straight to its output ports in the form each kind of port expects.
void LandingController::Send() const {
    Controller* owner = ControllerOf(mUnit);
    if (!owner) return;
    if (auto* unitController = KedoCast<Rv_Controller>(owner)) {
        unitController->throttle = throttle;
        unitController->strafe = strafe;
        unitController->pitch = pitch;
        unitController->steer = steer;
        unitController->deploy = land;
        return;
    }
    // A controller of another kind: the unit neither fires nor aims while it lands.
    auto flag = [](bool on) { return MessagePort::Value(on ? 1u : 0u); };
    for (auto* node = owner->GetOutputs().GetFirst(); node; node = node->Next()) {
        MessagePort* port = node->GetValue();
        switch (int(port->GetType())) {
        // Controllers further down the line just lose their target; the steering goes to the
        // physics port.
        case PORT_CONTROLLER:
            port->PushObj(ControlChannel::kTarget, nullptr);
            break;
        case PORT_PHYSICS:
            port->Push(ControlChannel::kThrottle, throttle);
            port->Push(ControlChannel::kStrafe, strafe);
            port->Push(ControlChannel::kPitch, pitch);
            port->Push(ControlChannel::kSteer, steer);
            for (unsigned int channel : {5u, 6u, 7u}) port->Push(channel, flag(false), false);
            port->PushObj(ControlChannel::kTarget, nullptr);
            port->Push(ControlChannel::kLand, flag(land), false);
            break;
        case PORT_WEAPON:
            for (unsigned int channel : {5u, 6u, 7u}) port->Push(channel, flag(false), false);
            port->PushObj(ControlChannel::kTarget, nullptr);
            port->Push(ControlChannel::kAim, flag(false), false);
            break;
        // The turret is stopped as well: no turning, no fire and no target.
        case PORT_TURRET:
            port->Push(ControlChannel::kStrafe, 0.0f);
            port->Push(ControlChannel::kTurretFire, flag(false), false);
            port->PushObj(ControlChannel::kTarget, nullptr);
            break;
        case 4:
            port->Push(2, 0.0f);
            port->Push(4, 0.0f);
            break;
        default:
            break;
        }
    }
}
