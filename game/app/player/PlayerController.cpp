// The player controller's update: controls, landing, zoom, aim, the messages to the unit's ports,
// and the cargo drop, warnings and bounds check around them. Targeting is in
// PlayerControllerTargeting.cpp.
#include "game/app/player/PlayerController.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/AiData.h"
#include "game/ai/Region.h"
#include "game/ai/paths/Path.h"
#include "game/ai/records/LockOn.h"
#include "game/ai/world/LandingController.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/app/CmdInfo.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/PlayerPad.h"
#include "game/app/SoundList.h"
#include "game/app/SquadCommandSounds.h"
#include "game/app/Team.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/ZoneManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/TurretPhysics.h"
#include "game/views/ViewManager.h"
#include "game/views/player/ViewCockpit.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"

#include <algorithm>
#include <cmath>

// Turns a player's pad state into messages for the ports of the unit it controls, once per update.
// Update reads the controls and tries a cargo drop, then hands the unit to a landing manoeuvre if
// one is running. Otherwise it shapes the sticks for zoom and control scheme, runs targeting and
// pushes the results to the output ports. Squad orders, status warnings and the world bounds check
// follow. The methods share the current target and interest, plus timestamps in simulation time
// that space out cargo drops, squad orders and shield warnings.
KEDO_TYPE_DEFINE(PlayerController);

namespace {

// The type mask of the regions in which a carrier drops its cargo: the drop-off regions'.
constexpr unsigned int kCargoRegionMask = Region::kDropOff;
// In seconds of simulation time, like the shield warning interval below, since both are added to
// SimTime().
constexpr float kCargoInterval = 2.0f;
constexpr float kShieldWarningInterval = 20.0f;
constexpr float kBoundsMargin = 10.0f;
// Velocity added per second for each unit of depth past the margin. CheckBounds multiplies it by
// dt, so the push doesn't depend on the step length.
constexpr float kBoundsPush = 50.0f;

// Answers 0 while there is no simulation world, so callers can compare timestamps without testing
// for one.
float SimTime() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

// A sound of the interface, played once unpositioned at its drawn volume and registered with the
// visual world's sounds.
MessagePort::Value Flag(bool on) {
    return on ? 1u : 0u;
}

} // namespace

// Kill may have switched to the death view for the player's previous unit; taking control of a new
// one clears it.
PlayerController::PlayerController(KedoObject* unit, int playerIndex)
    : Controller(unit), mPlayerIndex(playerIndex) {
    SimClearCurrentView(kDeathView);
}

// Carries over the cargo and squad timers, the aim offset and the lock state, so a clone can't
// drop cargo or give orders sooner than its source could. The target, the landing controller and
// the warning latches are not in the list.
PlayerController::PlayerController(const PlayerController& other, KedoObject* unit)
    : Controller(other, unit), mPlayerIndex(other.mPlayerIndex), mNextCargoDrop(other.mNextCargoDrop),
      mLastSquadOrder(other.mLastSquadOrder), mAimOffsetX(other.mAimOffsetX), mAimOffsetY(other.mAimOffsetY),
      mLockOnTarget(other.mLockOnTarget), mLockFactor(other.mLockFactor) {
    SimClearCurrentView(kDeathView);
}

// Passing null to SetLandingController releases the reference held on a manoeuvre that is still
// running.
PlayerController::~PlayerController() {
    SetTarget(nullptr);
    ClearTargetList();
    SetLandingController(nullptr);
}

KedoUserData* PlayerController::CreateClone(KedoObject* unit, bool) {
    return new (true) PlayerController(*this, unit);
}

// The status is read before Controller::Kill, while the object is still at hand. The death view is
// shown in single player only, and only when the unit exploded; a controller removed for another
// reason leaves the view alone.
void PlayerController::Kill() {
    SetTarget(nullptr);
    mInterest = nullptr;
    // The list's units would otherwise stay referenced by a controller that no longer runs.
    ClearTargetList();
    if (!MultiplayerManager::IsEnabled()) {
        const StatusData* status = StatusData::Get(GetObject());
        if (status && status->IsExploded()) SimSetCurrentView(kDeathView);
    }
    Controller::Kill();
}

// Handles take-off and landing orders only; other commands fall through to the default case and
// have no effect.
void PlayerController::SetCommand(const CmdInfo& cmd) {
    GameObject* unit = Unit();
    switch (cmd.command) {
    case CmdInfo::kTakeoff:
        // A manoeuvre already under way is told to take off itself; without one, the static call
        // starts from the unit alone.
        if (mLanding)
            mLanding->TakeOff();
        else
            LandingController::TakeOffObject(unit);
        break;
    case CmdInfo::kLand:
    case 11: {
        KedoMatrix matrix;
        // The first path point fixes where and in which orientation to land. A missing or empty
        // path falls back to a spot worked out from the unit.
        if (cmd.path && cmd.path->GetPointCount() > 0) {
            const PathPoint& first = cmd.path->GetPoint(0);
            matrix = KedoMatrix(first.orientation, first.position);
        } else {
            matrix = LandingController::GetSuitableLandMatrix(unit);
        }
        LandingController::LandObject(unit, matrix, float(cmd.flags),
                                      cmd.command == CmdInfo::kLand ? -1.0f : 0.0f);
        break;
    }
    default:
        break;
    }
}

// Keeps exactly one reference on the stored manoeuvre; null clears it. The new one is referenced
// before the old one is released, so that release can't take the new one down with it. Setting the
// same pointer again changes no count.
void PlayerController::SetLandingController(LandingController* landing) {
    if (landing == mLanding) return;
    if (landing) landing->AddRef();
    if (mLanding) mLanding->Release();
    mLanding = landing;
}

GameObject* PlayerController::Unit() const {
    return KedoCast<GameObject>(GetObject());
}

void PlayerController::ReadControls(SIM_CONTROLS& controls) const {
    // The single player's pad is the one the shell assigned; a pad outside 0 to 3 reads nothing.
    const int pad = PlayerPad::Of(mPlayerIndex);
    // With no pad state, the controls are reset to their defaults rather than left as the caller
    // had them, because Update passes in a struct it hasn't filled.
    if (const GamePad* packed = NetGame::Turns::GetPad(pad))
        Unpack(*packed, controls);
    else
        controls = SIM_CONTROLS{};
}

// Undoes the zoom in the cockpit view, camera and cross-hair together. Update calls this on each
// step of a landing, so the camera snaps only if it was still zoomed; otherwise it would snap on
// every step.
void PlayerController::ResetZoom() {
    GameCamera* camera = GameCamera::Instance(mPlayerIndex);
    if (!camera) return;
    ViewCockpit::SetZoom(1.0f);
    camera->zoom = 1.0f;
    if (CrossHairManager* crossHair = CrossHairManager::Instance(mPlayerIndex)) crossHair->SetZoomed(false);
    if (camera->zoomed) {
        camera->zoomed = false;
        camera->snap = true;
    }
}

// Picks the matrix that targeting and the cross-hair aim along: the first head turret among the
// outputs, else the unit's eye node, else the object itself. A default matrix comes back only when
// there is no object at all.
KedoMatrix PlayerController::AimMatrix() const {
    for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
        const MessagePort* port = node->GetValue();
        const KedoObject* part = port->GetType() == PORT_TURRET ? port->GetObject() : nullptr;
        // A head turret is the one that does not aim at targets of its own.
        const auto* turret = part ? KedoCast<TurretPhysics>(part->GetTransform()) : nullptr;
        if (turret && !turret->AimsAtTarget()) return part->GetWorldMatrix();
    }
    const GameObject* unit = Unit();
    const KedoObject* eye = unit && unit->GetEyeNode() ? unit->GetEyeNode() : GetObject();
    return eye ? eye->GetWorldMatrix() : KedoMatrix();
}

void PlayerController::Update(float dt) {
    GameObject* unit = Unit();
    if (!unit) return;
    SIM_CONTROLS controls;
    ReadControls(controls);

    // Runs before the landing check, so a carrier can unload even while a manoeuvre has control of
    // it.
    CargoDrop();

    if (mLanding) {
        // A false result means the manoeuvre is over: it is released and the player has control
        // again within this same update. While it is true, the return also skips the warnings, the
        // bounds check and Controller::Update.
        if (mLanding->Update()) {
            // The manoeuvre has the unit: no control, no zoom, no messages.
            ResetZoom();
            return;
        }
        SetLandingController(nullptr);
    }

    const bool locked = MultiplayerManager::LockedControl();
    if (locked) controls.fire_primary = controls.fire_secondary = controls.fire_special = false;

    const GameObjectClass* cls = unit->GetClass();
    const float factor = cls ? cls->GetZoomFactor() : 1.0f;
    // A zoom factor of 1 marks a class without zoom, so the button is ignored and the camera never
    // enters its zoomed state.
    if (factor == 1.0f) controls.zoom = false;
    const bool zoomed = controls.zoom;
    const float zoom = zoomed ? factor : 1.0f;

    float throttle = controls.throttle;
    float strafe = controls.strafe;
    // Turning slows by the magnification so that aiming stays as fine on screen: at factor 4, a
    // full steer of 1 becomes 0.25. Throttle and strafe are not scaled.
    float pitch = controls.pitch / zoom;
    float steer = controls.steer / zoom;
    if (locked) throttle = strafe = pitch = 0.0f;

    const KedoMatrix M = AimMatrix();
    const float range = cls ? cls->GetLockRange(zoomed) : 0.0f;
    // Without a lock volume of the class every plane lets everything in (n = 0, d = 0).
    KedoPlane lockVolume[4];
    for (KedoPlane& p : lockVolume) p.x = p.y = p.z = 0.0f;
    if (const KedoPlane* local = LockVolumeOf(cls, zoomed)) PlanesToWorld(local, M, lockVolume);

    if (GameCamera* camera = GameCamera::Instance(mPlayerIndex)) {
        ViewCockpit::SetZoom(zoom);
        camera->zoom = zoom;
        if (CrossHairManager* crossHair = CrossHairManager::Instance(mPlayerIndex)) {
            crossHair->SetAim(M, range);
            crossHair->SetZoomed(zoomed);
        }
        // Snaps only on the step where the zoom state changes, not for as long as the button is
        // held.
        if (camera->zoomed != zoomed) {
            camera->zoomed = zoomed;
            camera->snap = true;
        }
    }

    // Needs the aim matrix, range and world-space lock planes worked out above. The lock-on and
    // the port messages below read mInterest and mTarget, so they have to come after it.
    UpdateTargeting(controls, M, range, lockVolume);

    const unsigned int flags = unit->GetObjectFlags();
    if (flags & OBJECT_FLAG_FLYERCONTROLS) {
        // Order matters: throttle must be saved into pitch before strafe overwrites it. A throttle
        // of 1 with strafe 0.5 becomes pitch 1, throttle 0.5 and strafe 0; the pitch computed
        // earlier is dropped.
        pitch = throttle;
        throttle = strafe;
        strafe = 0.0f;
    }
    if ((flags & OBJECT_FLAG_DIRECTCONTROLS) && mPlayerIndex >= 0 && mPlayerIndex <= 3 &&
        (std::fabs(controls.steer) > 0.1f || std::fabs(controls.throttle) > 0.1f)) {
        // The stick points where to go on screen: turn towards that direction and drive when it lies
        // roughly ahead.
        const KedoMatrix world = unit->GetWorldMatrix();
        const KedoTransform* body = unit->GetTransform();
        // Uses the heading the unit will have after this step at its present spin, which keeps the
        // steering below from overshooting. The stick's angle is relative to the camera, hence the
        // added yaw.
        float h = std::atan2(world.front.x, world.front.z) + (body ? body->GetOmega().y * dt : 0.0f);
        float s = std::atan2(controls.steer, controls.throttle) + GameCamera::Instance(mPlayerIndex)->yaw;
        CropAngle(h);
        CropAngle(s);
        float e = s - h;
        CropAngleDiff(e);
        // Drives only when the wanted direction lies within 0.8 rad, about 46 degrees, of the
        // heading; beyond that the unit turns on the spot. Steering grows with the error: 0.3 rad
        // gives 4 x 0.3 + 0.05 = 1.25, 0.5 rad would give 2.05 and is capped at 2, and within 0.1
        // rad it is 0, so the unit doesn't hunt around its course.
        throttle = e > -0.8f && e < 0.8f ? 1.0f : 0.0f;
        if (e > 0.1f)
            steer = std::min(4.0f * e + 0.05f, 2.0f);
        else if (e < -0.1f)
            steer = std::max(4.0f * e - 0.05f, -2.0f);
        else
            steer = 0.0f;
    }

    // Runs on every update, firing or not, because it keeps its target and factor in members
    // between calls. The result scales the aim offset: 0.5 halves it, 0 removes it.
    const float lockOn = gCalculateLockOn(unit, mInterest, &mLockOnTarget, &mLockFactor);
    unsigned int packedOffset = 0;
    if (controls.fire_primary || controls.fire_secondary) {
        gCalculateAimOffset(&mAimOffsetX, &mAimOffsetY);
        mAimOffsetX *= lockOn;
        mAimOffsetY *= lockOn;
        packedOffset = gGenerateCompressedOffset(mAimOffsetX, mAimOffsetY);
    }

    bool ready = true;
    if (flags & OBJECT_FLAG_WAITFORTURRET) {
        // One turret that isn't ready holds back the fire of all weapon ports. The physics and
        // turret ports still get the fire buttons as pressed.
        for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
            const MessagePort* port = node->GetValue();
            if (port->GetType() != PORT_TURRET) continue;
            const Physics* turret = KedoCast<Physics>(port->GetOwner());
            if (turret && !turret->IsReady()) ready = false;
        }
    }

    const Physics* physics = unit->GetPhysics();
    const bool hero = physics && physics->IsTypeID(CalcLowerCRC("VaelPhysics", 0));
    const bool anyFire = controls.fire_primary || controls.fire_secondary || controls.fire_special;
    for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
        MessagePort* port = node->GetValue();
        switch (port->GetType()) {
        case PORT_CONTROLLER:
            port->PushObj(ControlChannel::kTarget, mInterest);
            break;
        case PORT_PHYSICS:
            port->Push(ControlChannel::kThrottle, throttle);
            port->Push(ControlChannel::kStrafe, strafe);
            port->Push(ControlChannel::kPitch, pitch);
            port->Push(ControlChannel::kSteer, steer);
            port->Push(ControlChannel::kFirePrimary, Flag(controls.fire_primary), false);
            port->Push(ControlChannel::kFireSecondary, Flag(controls.fire_secondary), false);
            port->Push(ControlChannel::kFireSpecial, Flag(controls.fire_special), false);
            port->PushObj(ControlChannel::kTarget, mInterest);
            break;
        case PORT_WEAPON:
            // For this physics type the weapon ports get the target and aim offset but no fire
            // messages; its fire buttons arrive through the physics port.
            if (!hero) {
                port->Push(ControlChannel::kFirePrimary, Flag(controls.fire_primary && ready), false);
                port->Push(ControlChannel::kFireSecondary, Flag(controls.fire_secondary && ready), false);
                port->Push(ControlChannel::kFireSpecial, Flag(controls.fire_special && ready), false);
            }
            port->PushObj(ControlChannel::kTarget, mInterest);
            port->Push(ControlChannel::kAim, MessagePort::Value(packedOffset), false);
            break;
        case PORT_TURRET:
            port->Push(ControlChannel::kStrafe, strafe);
            port->Push(ControlChannel::kTurretFire, Flag(anyFire), false);
            // A turret prefers the selected target and falls back to the object of interest; the
            // other ports are sent the interest only.
            port->PushObj(ControlChannel::kTarget, mTarget ? mTarget : mInterest);
            break;
        default:
            break;
        }
    }

    SquadCommands(controls.squad_regroup, controls.squad_break, controls.squad_attack, controls.squad_hold);
    if (ViewManager::GetCurrentView() != VIEW_CINEMATIC) HealthWarning();
    CheckBounds(dt);
    Controller::Update(dt);
}

void PlayerController::CargoDrop() {
    GameObject* unit = Unit();
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    if (!physics || !(unit->GetObjectFlags() & OBJECT_FLAG_RESCUER) || physics->GetDeployState() != 2) return;
    const float now = SimTime();
    // The time is set at the end of each check, whether or not anything was dropped. A carrier
    // checked at 10.0 s outside a drop-off region is next checked after 12.0 s, even if it enters
    // one at 10.5 s. Cargo therefore leaves one unit at a time, at least 2 s apart.
    if (now <= mNextCargoDrop) return;
    const KedoMatrix world = unit->GetWorldMatrix();
    const KedoVector3 position(world.position.x, world.position.y, world.position.z);
    CargoData* cargo = CargoData::Get(unit);
    if (Region::sInside(position, nullptr, kCargoRegionMask) && cargo && cargo->GetCount() > 0) {
        // The stored names are CRCs, and a null result is passed on as an empty string. All the
        // front entries must be read before Pop removes them.
        const char* classFile = InvertCRC(cargo->classNames.front());
        const char* label = InvertCRC(cargo->labels.front());
        const int handle = MissionUtility::CreateObjectInternal(
            classFile ? classFile : "", unit->GetRotation(), position, label ? label : "",
            cargo->teams.front(), -1, cargo->handles.front(), 0);
        cargo->Pop();
        // The rebuilt unit walks clear of the carrier, then waits.
        GameObject* dropped = MissionUtility::GetPointer(handle);
        if (auto* controller =
                dropped ? static_cast<Controller*>(dropped->GetUserData(Controller::kUserDataId)) : nullptr) {
            CmdInfo order;
            order.command = CmdInfo::kCargo;
            order.target = int(unit->GetSeqNo());
            order.flags = 1;
            controller->SetCommand(order);
        }
    }
    mNextCargoDrop = now + kCargoInterval;
}

// Gives one order per call; when several buttons are down, the first of regroup, break, attack and
// hold wins. Orders closer together than kSquadOrderInterval are ignored. The timestamp is set
// only once a button is pressed and the player has a squad, so idle updates don't use up the
// interval.
void PlayerController::SquadCommands(bool regroup, bool breakOut, bool attack, bool hold) {
    GameObject* unit = Unit();
    if (!unit) return;
    const float now = SimTime();
    const bool throttled = now <= mLastSquadOrder + kSquadOrderInterval;
    if (MultiplayerManager::IsEnabled() && MultiplayerManager::GetGameMode() == kZoneMode) {
        // In zone matches the buttons belong to the zone rules.
        if (!throttled && unit->GetTeam() > 0 && (regroup || breakOut || attack || hold)) {
            mLastSquadOrder = now;
            ZoneManager::SquadCommands(mPlayerIndex, unit->GetTeam(), regroup, breakOut, attack, hold);
        }
        return;
    }
    const int squadNumber = unit->aiData ? unit->aiData->teamLink : 0;
    if (squadNumber <= 0 || throttled) return;
    if (!(regroup || breakOut || attack || hold)) return;
    mLastSquadOrder = now;
    const Team* squad = MissionUtility::GetTeamPointer(squadNumber);
    Controller* squadController = squad ? squad->GetController() : nullptr;
    // A player without squad mates still orders, but hears and sees nothing of it.
    const bool mates = squad && squad->GetMemberCount() > 1;
    SquadCommandSounds* sounds = SquadCommandSounds::Get();
    BarHandler* bars = BarHandler::Instance(mPlayerIndex);
    const auto acknowledge = [&](int sound, int order) {
        if (!mates) return;
        if (sounds) sounds->Play(sound);
        if (bars && order >= 0) bars->SetSquadOrder(char(order), true);
    };
    CmdInfo cmd;
    Path* holdPath = nullptr;
    if (regroup) {
        acknowledge(SquadCommandSounds::kRegroup, kSquadOrderRegroup);
        cmd.command = CmdInfo::kFollow;
    } else if (breakOut) {
        acknowledge(SquadCommandSounds::kBreak, kSquadOrderBreak);
        // No target is set here, which is what tells this order apart from the attack order below,
        // where the target is the interest's sequence number.
        cmd.command = CmdInfo::kAttackTarget;
    } else if (attack) {
        const GameObject* interest = RootOf(mInterest);
        // Attacking with nothing of interest plays the refusal sound and sends no order. The -1
        // leaves the squad bar unchanged, but the interval has already started.
        if (!interest) {
            acknowledge(SquadCommandSounds::kInvalid, -1);
            return;
        }
        acknowledge(SquadCommandSounds::kAttack, kSquadOrderAttack);
        cmd.command = CmdInfo::kAttackTarget;
        cmd.target = int(interest->GetSeqNo());
    } else {
        acknowledge(SquadCommandSounds::kHold, kSquadOrderHold);
        cmd.command = CmdInfo::kDefend;
        // The squad holds where the player stands; the order keeps its own reference on the path.
        holdPath = new (true) Path(0u, 0, 0, 0, 0.0f);
        if (holdPath) {
            const KedoMatrix world = unit->GetWorldMatrix();
            holdPath->Append(PathPoint(KedoVector3(world.position.x, world.position.y, world.position.z),
                                       0.0f, 0, 1.0f, 0.0f, KedoQuaternion()));
        }
        cmd.path = holdPath;
    }
    if (squadController) squadController->SetCommand(cmd);
    // Drops the reference made here; it must come after SetCommand, which still needs the path.
    if (holdPath) holdPath->Release();
}

void PlayerController::HealthWarning() {
    const StatusData* status = StatusData::Get(GetObject());
    if (!status) return;
    if (status->hull < 0.2f * status->maxHull && !mLowHealthLatch) {
        // Once per controller: the latch is never cleared.
        mLowHealthLatch = true;
        SoundList::PlayInterfaceSound("Ifc_LowHealth");
    }
    if (status->maxShield > 0.0f) {
        const float now = SimTime();
        // Repeats every 20 s for as long as the shield stays under 1 percent. The flag clears only
        // above 10 percent: with a maximum of 100 it is set below 1 and cleared above 10, so a
        // shield hovering near the limit doesn't make it flicker.
        if (status->shield < 0.01f * status->maxShield && now > mLastShieldWarning + kShieldWarningInterval) {
            mShieldWarning = true;
            mLastShieldWarning = now;
            SoundList::PlayInterfaceSound("Ifc_LowShield");
        }
        if (status->shield > 0.1f * status->maxShield) mShieldWarning = false;
    }
    const float special = status->ammo[StatusData::kSpecial];
    // Sounds once when the special ammunition reaches its maximum; spending some re-arms it.
    if (special >= status->maxAmmo[StatusData::kSpecial]) {
        if (!mRechargeLatch) {
            mRechargeLatch = true;
            SoundList::PlayInterfaceSound("Ifc_WeapRecharge01");
        }
    } else {
        mRechargeLatch = false;
    }
}

// Pushes the unit back like a spring, harder the deeper it is past the margin. With a bound at
// 1000 the limit is 990: at 995, a step of 1/60 s adds -5 x 50 / 60, about -4.2, to that axis's
// velocity. The position itself is never changed, so a fast unit can still run some way past the
// limit before it turns back.
void PlayerController::CheckBounds(float dt) {
    GameObject* unit = Unit();
    KedoTransform* body = unit ? unit->GetTransform() : nullptr;
    if (!body || !gameSimWorld) return;
    const KedoMatrix world = unit->GetWorldMatrix();
    const float p[3] = {world.position.x, world.position.y, world.position.z};
    float push[3] = {0.0f, 0.0f, 0.0f};
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        const float low = gameSimWorld->boundsMin[i] + kBoundsMargin;
        const float high = gameSimWorld->boundsMax[i] - kBoundsMargin;
        // An axis on which the world is 20 units or less across (bounds never set are all 0) has no
        // inside to push towards; clamping to it would shove every unit to one side.
        if (low > high) continue;
        const float c = std::clamp(p[i], low, high);
        if (c != p[i]) outside = true;
        push[i] = (c - p[i]) * kBoundsPush * dt;
    }
    if (outside) body->SetVelocity(body->GetVelocity() + KedoVector3(push[0], push[1], push[2]));
}
