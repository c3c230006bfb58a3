// The script API's orders, landings, cargo and the crane: each order packs an order record and hands it to
// the controller of the unit or team, then marks what it ordered important (or, for the stopping orders, no
// longer).
#include "engine/core/KedoCRC.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/app/CmdInfo.h"
#include "game/app/ControlChannels.h"
#include "game/app/Controller.h"
#include "game/app/Team.h"
#include "game/missions/Crane.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/hover/CarrierPhysics.h"

namespace {

// Script calls become orders along one route: Resolve turns the handle into a unit or a team, the
// path or point is looked up, and Send fills a CmdInfo for the controller. An unknown unit or
// target drops the order silently, and a missing path does so too except for landings. SendMoving
// and SendStopping tie the order to the important flag, which changes only if a controller was
// there to receive it. Single positions travel as one-point paths that the caller releases after
// sending. The queue flag is shared state that SendStopping reads and LandAndTakeOff changes for a
// moment. Ranges, animations and cargo bypass orders and act on the unit's parts directly.
constexpr float kFireDistance = 100.0f; // how far ahead of a unit `Fire` aims

// The unit the handle names or, when a team may take the order, the registered team.
KedoObject* Resolve(int h, bool teamAllowed) {
    // A unit is looked up first, so a team is considered only when the handle names no unit.
    if (GameObject* unit = MissionUtility::GetPointer(h)) return unit;
    return teamAllowed ? MissionUtility::GetTeamPointer(h) : nullptr;
}

// Sends the order; the controller that received it, or null when there was none.
Controller* Send(KedoObject* object, int code, int target, Path* path, long flags) {
    // The object may be null here, because SendStopping hands on the result of Resolve unchecked.
    Controller* controller = MissionUtility::GetController(object);
    if (!controller) return nullptr;
    CmdInfo cmd;
    cmd.command = code;
    cmd.target = target;
    // No reference is taken for the path. A controller that keeps the order has to add its own,
    // since callers release temporary paths right after sending.
    cmd.path = path;
    cmd.value = 0.0f;
    cmd.flags = flags;
    controller->SetCommand(cmd);
    return controller;
}

// An order that moves something: sent, then what received it is kept updated far from the camera.
void SendMoving(KedoObject* object, int code, int target, Path* path, long flags) {
    // Without a controller the flag stays untouched, so an object that cannot act on the order is
    // not kept updated for nothing.
    if (Send(object, code, target, path, flags)) MissionUtility::SetupImportantFlag(true, object);
}

// A stopping order lets what it stopped rest, unless it was queued behind another.
void SendStopping(int h, int code) {
    KedoObject* object = Resolve(h, true);
    if (!Send(object, code, 0, nullptr, 0)) return;
    if (!MissionUtility::GetQueueFlag()) MissionUtility::SetupImportantFlag(false, object);
}

// A path of its own holding one point; one reference for the caller.
Path* TemporaryPath(const PathPoint& point) {
    // The result can be null, and callers differ on it: sGoto, Defend and sAttackPoint send
    // nothing, while the landing orders are still sent, without a path.
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    if (path) path->Append(point);
    return path;
}

// A new point at the position, unturned.
PathPoint PointAt(const KedoVector3& position) {
    PathPoint point;
    point.position = position;
    point.orientation = KedoQuaternion();
    return point;
}

long Bit(bool on, long bit) {
    return on ? bit : 0;
}

// On and off are separate bits, so a weapon can also be left unmentioned by setting neither.
// Primary on alone gives 4, primary and secondary on give 20, and both off give 40.
long WeaponFlags(bool p1, bool p2, bool s1, bool s2) {
    return Bit(p1, CmdInfo::kPrimaryOn) | Bit(p2, CmdInfo::kPrimaryOff) | Bit(s1, CmdInfo::kSecondaryOn) |
           Bit(s2, CmdInfo::kSecondaryOff);
}

// Team handles are not accepted, and the type check has to come before the cast because a unit may
// have another kind of controller. Callers do nothing on null.
Rv_Controller* UnitAi(int h) {
    Controller* controller = MissionUtility::GetController(MissionUtility::GetPointer(h));
    return controller && controller->IsTypeID(Rv_Controller::rtti) ? static_cast<Rv_Controller*>(controller)
                                                                   : nullptr;
}

void PushInteger(MessagePort& port, unsigned int channel, int value) {
    // The cast lets negative numbers through by wrapping: -1 is sent as 4294967295.
    port.Push(channel, MessagePort::Value(uint32_t(value)), false);
}

} // namespace

void MissionUtility::Stop(int h) {
    SendStopping(h, CmdInfo::kStop);
}

void MissionUtility::Wait(int h) {
    SendStopping(h, CmdInfo::kWait);
}

void MissionUtility::Follow(int h, int target) {
    KedoObject* object = Resolve(h, true);
    // The follower may be a team, but the target must be a unit; a team handle as target sends
    // nothing.
    if (object && GetPointer(target)) SendMoving(object, CmdInfo::kFollow, target, nullptr, 0);
}

void MissionUtility::Goto(int h, int target) {
    sGoto(h, target, false, false, false, false);
}

// With a target the flag word holds weapon bits only, as the path bits for joining and for the
// last point have no use without a path.
void MissionUtility::sGoto(int h, int target, bool p1, bool p2, bool s1, bool s2) {
    KedoObject* object = Resolve(h, true);
    if (object && GetPointer(target))
        SendMoving(object, CmdInfo::kGoto, target, nullptr, WeaponFlags(p1, p2, s1, s2));
}

void MissionUtility::sGoto(int h, Path* path, bool fromStart, bool direct, bool follow, bool p1, bool p2,
                           bool s1, bool s2) {
    KedoObject* object = Resolve(h, true);
    if (!object || !path) return;
    // Two of the arguments are stored inverted: not starting at the beginning sets kJoinClosest
    // (1), and not following sets kLastPoint (64). A one-point path sent with fromStart true,
    // follow false and no weapon choice therefore gives 64.
    const long flags = Bit(!fromStart, CmdInfo::kJoinClosest) | Bit(direct, CmdInfo::kTopSpeed) |
                       WeaponFlags(p1, p2, s1, s2) | Bit(!follow, CmdInfo::kLastPoint);
    SendMoving(object, CmdInfo::kGoto, 0, path, flags);
}

void MissionUtility::Goto(int h, const char* path, bool fromStart) {
    sGoto(h, path, fromStart, false, false, false, false);
}

void MissionUtility::sGoto(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1, bool s2) {
    // A named path is passed with follow true, so kLastPoint stays clear; the single-point orders
    // pass false.
    if (Path* found = ScriptPoints::FindPath(path)) sGoto(h, found, fromStart, false, true, p1, p2, s1, s2);
}

void MissionUtility::GotoDirect(int h, const char* path, bool fromStart) {
    sGotoDirect(h, path, fromStart, false, false, false, false);
}

void MissionUtility::sGotoDirect(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1,
                                 bool s2) {
    // Differs from sGoto on a named path only in the direct argument, which adds kTopSpeed (2).
    if (Path* found = ScriptPoints::FindPath(path)) sGoto(h, found, fromStart, true, true, p1, p2, s1, s2);
}

void MissionUtility::GotoFire(int h, const char* path, bool fromStart, bool p, bool s, bool t) {
    // The primary weapon always gets an on or an off bit. The secondary gets on only if s and t
    // are both set, off if s is not, and neither for s without t. So p and s without t give 4, and
    // all three false give 40.
    sGoto(h, path, fromStart, p, !p, s && t, !s);
}

void MissionUtility::Goto(int h, const char* path, int n) {
    // The type of the third argument picks the overload: an int is a point index, a bool says
    // whether to begin at the start. Changing the type of n would silently send the whole path
    // instead.
    sGoto(h, path, n, false, false, false, false);
}

void MissionUtility::sGoto(int h, const char* path, int n, bool p1, bool p2, bool s1, bool s2) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    // Only the position is taken over, so the point's orientation is lost here; Defend and
    // SendLanding pass the whole point.
    if (point) sGoto(h, Vector{point->position.x, point->position.y, point->position.z}, p1, p2, s1, s2);
}

void MissionUtility::sGoto(int h, const Vector& position, bool p1, bool p2, bool s1, bool s2) {
    // Checked ahead of time so that no path is built for a handle that names nothing.
    if (!Resolve(h, true)) return;
    Path* path = TemporaryPath(PointAt(KedoVector3(position.x, position.y, position.z)));
    sGoto(h, path, true, false, false, p1, p2, s1, s2);
    // This gives back the creating reference, and the path then lives only as long as the
    // controller holds one.
    if (path) path->Release();
}

void MissionUtility::Patrol(int h, const char* path, float range, bool fromStart) {
    KedoObject* object = Resolve(h, true);
    Path* found = ScriptPoints::FindPath(path);
    if (!object || !found) return;
    // Send is used instead of SendMoving because the controller is needed afterwards to receive
    // the range. The range takes effect at once, even when the order itself is queued. It is
    // stored squared, so 25 becomes 625.
    Controller* controller = Send(object, CmdInfo::kPatrol, 0, found, Bit(!fromStart, CmdInfo::kJoinClosest));
    if (!controller) return;
    controller->SetPatrolRange(range);
    SetupImportantFlag(true, object);
}

void MissionUtility::Defend(int h, const char* path, int n, float range) {
    KedoObject* object = Resolve(h, true);
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!object || !point) return;
    Path* temporary = TemporaryPath(*point);
    if (!temporary) return;
    Controller* controller = Send(object, CmdInfo::kDefend, 0, temporary, 0);
    // The order holds the path from here on, when the controller kept it.
    temporary->Release();
    if (!controller) return;
    controller->SetDefendRange(range);
    SetupImportantFlag(true, object);
}

void MissionUtility::Defend(int h, int target, float range) {
    KedoObject* object = Resolve(h, true);
    // The target has to be a unit, but it may be the ordered unit itself.
    if (!object || !GetPointer(target)) return;
    Controller* controller = Send(object, CmdInfo::kDefend, target, nullptr, 0);
    if (!controller) return;
    controller->SetDefendRange(range);
    SetupImportantFlag(true, object);
}

void MissionUtility::AttackTarget(int h, int target, bool a, bool b, bool c, bool d) {
    KedoObject* object = Resolve(h, true);
    // Unlike Follow and Goto, an attack also accepts a registered team as its target.
    if (!object || (!GetPointer(target) && !GetTeamPointer(target))) return;
    // The pairs are a with c for the primary weapon and b with d for the secondary. All true gives
    // 4 + 16 = 20. With a and b false the result is 40 whatever c and d are, and a without c sets
    // neither primary bit.
    const long flags = Bit(a && c, CmdInfo::kPrimaryOn) | Bit(!a, CmdInfo::kPrimaryOff) |
                       Bit(b && d, CmdInfo::kSecondaryOn) | Bit(!b, CmdInfo::kSecondaryOff);
    SendMoving(object, CmdInfo::kAttackTarget, target, nullptr, flags);
}

void MissionUtility::sAttackPoint(KedoObject* object, const KedoVector3& point, bool a, bool b, bool c,
                                  bool d) {
    if (!object) return;
    Path* path = TemporaryPath(PointAt(point));
    if (!path) return;
    // The order shares its code with Stop and differs by carrying a path. The literal bits are
    // numbered for this order alone: 1 and 2 mean something else in a kGoto flag word. Fire with p
    // set and s and t clear gives 1 + 8 = 9.
    SendMoving(object, CmdInfo::kStop, 0, path, Bit(a, 1) | Bit(b, 2) | Bit(c, 4) | Bit(d, 8));
    path->Release();
}

void MissionUtility::Fire(int h, bool p, bool s, bool t) {
    // A unit shoots at the point ahead of it; each member of a team at the point ahead of itself.
    auto aim = [&](GameObject* unit) {
        const KedoVector3 ahead = unit->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        // The direction is the unit's local z axis in world space, so a unit at (10, 0, 0) facing
        // along z aims at (10, 0, 100).
        const KedoVector3 at = unit->GetWorldPosition() + ahead * kFireDistance;
        sAttackPoint(unit, at, p, !p, s && t, !s);
    };
    if (GameObject* unit = GetPointer(h)) {
        aim(unit);
        return;
    }
    const Team* team = GetTeamPointer(h);
    // The members get the order through their own controllers, not through the team's, because
    // each needs its own aiming point. Empty member slots are skipped.
    for (int i = 0; team && i < team->GetMemberCount(); ++i) {
        if (GameObject* member = team->GetMember(i)) aim(member);
    }
}

void MissionUtility::Garbage(int h, const char* path, bool fromStart) {
    // Teams are refused for this order, so a team handle sends nothing.
    KedoObject* object = Resolve(h, false);
    Path* found = ScriptPoints::FindPath(path);
    if (object && found)
        SendMoving(object, CmdInfo::kGarbage, 0, found, Bit(!fromStart, CmdInfo::kJoinClosest));
}

void MissionUtility::SetFiringRange(int h, int range) {
    // This range is stored as given, while the attack range below is stored squared: 50 stays 50
    // here and becomes 2500 there.
    if (Rv_Controller* ai = UnitAi(h)) ai->firingRange = float(range);
}

void MissionUtility::SetAttackRange(int h, int range) {
    // Converting before multiplying avoids integer overflow, which would start at a range of 46341
    // with 32-bit ints.
    if (Rv_Controller* ai = UnitAi(h)) ai->attackRange = float(range) * float(range);
}

void MissionUtility::SetAnimation(int h, const char* name, float speed, int times) {
    GameObject* unit = GetPointer(h);
    if (!unit) return;
    MessagePort& port = unit->GetPhysics()->GetInputPort();
    if (!name || !name[0]) {
        // A null or empty name sends 0 on the name channel and nothing on the rate and count
        // channels.
        PushInteger(port, ControlChannel::kAnimName, 0);
        return;
    }
    // The checksum ignores case, so "Wave" and "wave" select the same animation. Name, rate and
    // count are pushed, and later popped, in this order.
    port.Push(ControlChannel::kAnimName, MessagePort::Value(CalcLowerCRC(name, 0)), false);
    port.Push(ControlChannel::kAnimRate, speed);
    PushInteger(port, ControlChannel::kAnimCount, times);
}

void MissionUtility::StopAnimation(int h) {
    // Channel 10 is the number of kAnimName, so this sends the same message as SetAnimation with
    // an empty name.
    if (GameObject* unit = GetPointer(h)) PushInteger(unit->GetPhysics()->GetInputPort(), 10, 0);
}

namespace {

// The landing parameter travels in the order's flag word as its integer part.
long LandingFlags(float p) {
    // The fraction is cut toward zero: 2.9 gives 2 and -1.5 gives -1. The number fills the whole
    // word, so no flag bits can be combined with it, and p must fit into a long.
    return long(p);
}

// A landing-kind order at point n of the named path. A missing path still sends the order (the
// flight AI then lands where the unit is); a point past the end sends nothing.
void SendLanding(GameObject* unit, int code, const char* path, int n, float p) {
    Path* temporary = nullptr;
    if (const Path* found = ScriptPoints::FindPath(path)) {
        const PathPoint* point = ScriptPoints::FindPoint(path, n);
        if (!point || found->GetPointCount() == 0) return;
        // The point is put in a path of its own so that the order carries just the landing place
        // and not the rest of the named path.
        temporary = TemporaryPath(*point);
    }
    SendMoving(unit, code, 0, temporary, LandingFlags(p));
    if (temporary) temporary->Release();
}

} // namespace

void MissionUtility::TakeOff(int h) {
    // Teams may take off, although the landing orders below accept units only.
    KedoObject* object = Resolve(h, true);
    if (object) SendMoving(object, CmdInfo::kTakeoff, 0, nullptr, 0);
}

void MissionUtility::Cargo(int h) {
    // This counts as a stopping order, so unless it is queued it clears the important flag.
    SendStopping(h, CmdInfo::kCargo);
}

void MissionUtility::Land(int h, Vector position, Quat orientation, float p) {
    GameObject* unit = GetPointer(h);
    if (!unit) return;
    PathPoint point = PointAt(KedoVector3(position.x, position.y, position.z));
    // The components are passed by name because the orders differ: KedoQuaternion takes w last,
    // Quat takes it first.
    point.orientation = KedoQuaternion(orientation.x, orientation.y, orientation.z, orientation.w);
    Path* path = TemporaryPath(point);
    SendMoving(unit, CmdInfo::kLand, 0, path, LandingFlags(p));
    if (path) path->Release();
}

void MissionUtility::Land(int h, const char* path, int n, float p) {
    if (GameObject* unit = GetPointer(h)) SendLanding(unit, CmdInfo::kLand, path, n, p);
}

void MissionUtility::LandAndTakeOff(int h, const char* path, int n, float p) {
    GameObject* unit = GetPointer(h);
    if (!unit) return;
    if (unit->GetPlayerIndex() >= 0) {
        // A player's controller flies the whole manoeuvre from one order.
        SendLanding(unit, CmdInfo::kLandAndTakeoff, path, n, p);
        return;
    }
    SendLanding(unit, CmdInfo::kLand, path, n, p);
    // The take-off must be queued or it would replace the landing just sent. The previous setting
    // is put back afterwards, so the script's own choice still applies to later orders. The
    // take-off goes out even if the landing point did not exist.
    const bool queued = GetQueueFlag();
    SetQueueFlag(true);
    SendMoving(unit, CmdInfo::kTakeoff, 0, nullptr, 0);
    SetQueueFlag(queued);
}

void MissionUtility::CarrierDropoff(int h, const char* path, int n, float p) {
    LandAndTakeOff(h, path, n, p);
}

void MissionUtility::CarrierAddCargo(int carrier, const char* carrierNode, int cargo, const char* cargoNode,
                                     bool flag) {
    GameObject* carrierUnit = GetPointer(carrier);
    Physics* physics = carrierUnit ? carrierUnit->GetPhysics() : nullptr;
    // The type check makes the cast to CarrierPhysics at the end valid; a unit with other physics
    // is left alone.
    if (!physics || !physics->IsTypeID(CarrierPhysics::rtti) || !carrierNode || !cargoNode) return;
    // Part names are matched without regard to case. The node found must be a KedoObject, as the
    // cast does not test it.
    auto* carrierPart = static_cast<KedoObject*>(carrierUnit->Find(CalcLowerCRC(carrierNode, 0)));
    if (!carrierPart) return;
    GameObject* cargoUnit = GetPointer(cargo);
    auto* cargoPart =
        cargoUnit ? static_cast<KedoObject*>(cargoUnit->Find(CalcLowerCRC(cargoNode, 0))) : nullptr;
    if (!cargoPart) return;
    static_cast<CarrierPhysics*>(physics)->AttachCargo(carrierPart, cargoUnit, cargoPart, flag);
}

void MissionUtility::RemoveCargo(int h) {
    if (CargoData* cargo = CargoData::Get(GetPointer(h))) cargo->RemoveAll();
}

bool MissionUtility::IsLoaded(int cargo, int carrier) {
    const CargoData* data = CargoData::Get(GetPointer(carrier));
    if (!data) return false;
    // Handles are compared by value, so the cargo's handle need not name a living unit.
    for (int handle : data->handles)
        if (handle == cargo) return true;
    return false;
}

bool MissionUtility::IsLanded(int h) {
    const GameObject* unit = GetPointer(h);
    const Physics* physics = unit ? unit->GetPhysics() : nullptr;
    // Only deploy state 2 counts as landed; an unknown handle or a unit without physics gives
    // false.
    return physics && physics->GetDeployState() == 2;
}

void MissionUtility::CraneOn(int crane, const char* path, const char* config) {
    GameObject* object = GetPointer(crane);
    Path* found = ScriptPoints::FindPath(path);
    if (object && object->GetPhysics() && found) Crane::Initialize(object, found, config);
}

bool MissionUtility::IsDropped(int h) {
    const GameObject* object = GetPointer(h);
    // An object counts as dropped whenever it is not frozen, so one that was never carried gives
    // true as well. An unknown handle gives false.
    return object && !PhysicsManager::Get()->GetFrozenFlag(object);
}
