// The script API's orders: each call packs an order record and hands it to the controller of the
// unit or team, then marks what it ordered important (or, for the stopping orders, no longer).
#include "engine/core/KedoCRC.h"
#include "game/ai/CmdInfo.h"
#include "game/ai/Path.h"
#include "game/ai/PathPoint.h"
#include "game/ai/Rv_Controller.h"
#include "game/app/Controller.h"
#include "game/app/Team.h"
#include "game/missions/MissionUtility.h"
#include "game/missions/ScriptPoints.h"
#include "game/objects/GameObject.h"
#include "game/objects/Physics.h"

namespace {

// Added along the unit's own forward axis: a unit at (10, 0, 0) facing +z aims at (10, 0, 100).
constexpr float kFireDistance = 100.0f; // how far ahead of a unit `Fire` aims

// The unit the handle names or, when a team may take the order, the registered team.
KedoObject* Resolve(int h, bool teamAllowed) {
    // A live unit wins over a team of the same number.
    if (GameObject* unit = MissionUtility::GetPointer(h)) return unit;
    return teamAllowed ? MissionUtility::GetTeamPointer(h) : nullptr;
}

// Sends the order; the controller that received it, or null when there was none.
Controller* Send(KedoObject* object, int code, int target, Path* path, long flags) {
    // A null result tells the caller that nothing was ordered, so it must neither set a range nor
    // change the important flag.
    Controller* controller = MissionUtility::GetController(object);
    if (!controller) return nullptr;
    CmdInfo cmd;
    cmd.command = code;
    cmd.target = target;
    cmd.path = path;
    cmd.value = 0.0f;
    cmd.flags = flags;
    controller->SetCommand(cmd);
    return controller;
}

// An order that moves something: sent, then what received it is kept updated far from the camera.
void SendMoving(KedoObject* object, int code, int target, Path* path, long flags) {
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
    // The caller must release the path after sending it; a controller that keeps the order needs a
    // reference of its own.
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

// Turns a script's yes or no into one flag bit, so that flags can be joined with |.
long Bit(bool on, long bit) {
    return on ? bit : 0;
}

// On and off are separate bits for each weapon group. With both false the order says nothing about
// that group, which differs from switching it off.
long WeaponFlags(bool p1, bool p2, bool s1, bool s2) {
    return Bit(p1, CmdInfo::kPrimaryOn) | Bit(p2, CmdInfo::kPrimaryOff) | Bit(s1, CmdInfo::kSecondaryOn) |
           Bit(s2, CmdInfo::kSecondaryOff);
}

// Null for teams and for controllers of another type. The type test has to come before the cast,
// which checks nothing itself.
Rv_Controller* UnitAi(int h) {
    Controller* controller = MissionUtility::GetController(MissionUtility::GetPointer(h));
    return controller && controller->IsTypeID(Rv_Controller::rtti) ? static_cast<Rv_Controller*>(controller)
                                                                   : nullptr;
}

void PushInteger(MessagePort& port, unsigned int channel, int value) {
    // Goes out as unsigned bits, so -1 is sent as 4294967295.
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
    // The target must be a live unit; a team number is refused here, though a team may be the one
    // following.
    if (object && GetPointer(target)) SendMoving(object, CmdInfo::kFollow, target, nullptr, 0);
}

void MissionUtility::Goto(int h, int target) {
    sGoto(h, target, false, false, false, false);
}

void MissionUtility::sGoto(int h, int target, bool p1, bool p2, bool s1, bool s2) {
    KedoObject* object = Resolve(h, true);
    if (object && GetPointer(target))
        SendMoving(object, CmdInfo::kGoto, target, nullptr, WeaponFlags(p1, p2, s1, s2));
}

// The overloads that take a path name, a point or a position end up here. Two arguments are
// inverted into flags: not starting at the beginning sets kJoinClosest, and not following sets
// kLastPoint. So fromStart false, direct true and follow true give kJoinClosest and kTopSpeed,
// plus the weapon bits.
void MissionUtility::sGoto(int h, Path* path, bool fromStart, bool direct, bool follow, bool p1, bool p2,
                           bool s1, bool s2) {
    KedoObject* object = Resolve(h, true);
    if (!object || !path) return;
    const long flags = Bit(!fromStart, CmdInfo::kJoinClosest) | Bit(direct, CmdInfo::kTopSpeed) |
                       WeaponFlags(p1, p2, s1, s2) | Bit(!follow, CmdInfo::kLastPoint);
    SendMoving(object, CmdInfo::kGoto, 0, path, flags);
}

void MissionUtility::Goto(int h, const char* path, bool fromStart) {
    sGoto(h, path, fromStart, false, false, false, false);
}

void MissionUtility::sGoto(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1, bool s2) {
    // An unknown path name drops the order, so the unit carries on with what it was doing.
    if (Path* found = ScriptPoints::FindPath(path)) sGoto(h, found, fromStart, false, true, p1, p2, s1, s2);
}

void MissionUtility::GotoDirect(int h, const char* path, bool fromStart) {
    sGotoDirect(h, path, fromStart, false, false, false, false);
}

void MissionUtility::sGotoDirect(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1,
                                 bool s2) {
    // Differs from the plain call only in passing direct as true, which adds kTopSpeed.
    if (Path* found = ScriptPoints::FindPath(path)) sGoto(h, found, fromStart, true, true, p1, p2, s1, s2);
}

void MissionUtility::GotoFire(int h, const char* path, bool fromStart, bool p, bool s, bool t) {
    // With p and s true but t false, only kPrimaryOn is set: the secondary group is neither
    // switched on nor off. Without s it is switched off, whatever t says.
    sGoto(h, path, fromStart, p, !p, s && t, !s);
}

// The type of the third argument picks the overload: a bool says where to start on the path, an
// int picks one point of it. Passing the wrong type compiles and gives a different order.
void MissionUtility::Goto(int h, const char* path, int n) {
    sGoto(h, path, n, false, false, false, false);
}

void MissionUtility::sGoto(int h, const char* path, int n, bool p1, bool p2, bool s1, bool s2) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    // Only the position is passed on, so the turn of the designer's point is lost; Defend copies
    // the whole point and keeps it.
    if (point) sGoto(h, Vector{point->position.x, point->position.y, point->position.z}, p1, p2, s1, s2);
}

void MissionUtility::sGoto(int h, const Vector& position, bool p1, bool p2, bool s1, bool s2) {
    // Checked first so that no path is built for a handle that names nothing.
    if (!Resolve(h, true)) return;
    Path* path = TemporaryPath(PointAt(KedoVector3(position.x, position.y, position.z)));
    // With follow false the order carries kLastPoint. A null path is turned away inside the call,
    // hence the test before the release.
    sGoto(h, path, true, false, false, p1, p2, s1, s2);
    if (path) path->Release();
}

void MissionUtility::Patrol(int h, const char* path, float range, bool fromStart) {
    KedoObject* object = Resolve(h, true);
    Path* found = ScriptPoints::FindPath(path);
    if (!object || !found) return;
    // Uses Send rather than SendMoving because the range must go to the very controller that took
    // the order.
    Controller* controller = Send(object, CmdInfo::kPatrol, 0, found, Bit(!fromStart, CmdInfo::kJoinClosest));
    if (!controller) return;
    controller->SetPatrolRange(range);
    SetupImportantFlag(true, object);
}

void MissionUtility::Defend(int h, const char* path, int n, float range) {
    KedoObject* object = Resolve(h, true);
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!object || !point) return;
    // The order gets a copy of the point on its own path, not the designer's path.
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
    if (!object || !GetPointer(target)) return;
    Controller* controller = Send(object, CmdInfo::kDefend, target, nullptr, 0);
    if (!controller) return;
    controller->SetDefendRange(range);
    SetupImportantFlag(true, object);
}

void MissionUtility::AttackTarget(int h, int target, bool a, bool b, bool c, bool d) {
    KedoObject* object = Resolve(h, true);
    // Unlike Follow and Goto, a team is accepted as the target too.
    if (!object || (!GetPointer(target) && !GetTeamPointer(target))) return;
    // c and d decide only whether a wanted group is switched on: a true with c false sets no
    // primary bit, while a false sets kPrimaryOff whatever c is.
    const long flags = Bit(a && c, CmdInfo::kPrimaryOn) | Bit(!a, CmdInfo::kPrimaryOff) |
                       Bit(b && d, CmdInfo::kSecondaryOn) | Bit(!b, CmdInfo::kSecondaryOff);
    SendMoving(object, CmdInfo::kAttackTarget, target, nullptr, flags);
}

// Sent as a stop order carrying a one-point path, yet through SendMoving, so the object is marked
// important. The four switches become bits 1, 2, 4 and 8 in argument order; a and c alone give 5.
void MissionUtility::sAttackPoint(KedoObject* object, const KedoVector3& point, bool a, bool b, bool c,
                                  bool d) {
    if (!object) return;
    Path* path = TemporaryPath(PointAt(point));
    if (!path) return;
    SendMoving(object, CmdInfo::kStop, 0, path, Bit(a, 1) | Bit(b, 2) | Bit(c, 4) | Bit(d, 8));
    path->Release();
}

void MissionUtility::Fire(int h, bool p, bool s, bool t) {
    // A unit shoots at the point ahead of it; each member of a team at the point ahead of itself.
    auto aim = [&](GameObject* unit) {
        const KedoVector3 ahead = unit->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        const KedoVector3 at = unit->GetWorldPosition() + ahead * kFireDistance;
        sAttackPoint(unit, at, p, !p, s && t, !s);
    };
    // Does not use Resolve, since a team gets one order per member, each with its own aim point,
    // rather than one order for the team.
    if (GameObject* unit = GetPointer(h)) {
        aim(unit);
        return;
    }
    const Team* team = GetTeamPointer(h);
    // The team is tested in the loop condition, so a handle that names nothing runs no pass; empty
    // member places are skipped.
    for (int i = 0; team && i < team->GetMemberCount(); ++i) {
        if (GameObject* member = team->GetMember(i)) aim(member);
    }
}

void MissionUtility::Garbage(int h, const char* path, bool fromStart) {
    // Units only: a team number gives null here and the order is dropped.
    KedoObject* object = Resolve(h, false);
    Path* found = ScriptPoints::FindPath(path);
    if (object && found)
        SendMoving(object, CmdInfo::kGarbage, 0, found, Bit(!fromStart, CmdInfo::kJoinClosest));
}

void MissionUtility::SetFiringRange(int h, int range) {
    if (Rv_Controller* ai = UnitAi(h)) ai->firingRange = float(range);
}

void MissionUtility::SetAttackRange(int h, int range) {
    // Stored squared, unlike the firing range: 200 becomes 40000. Multiplying as floats keeps a
    // large range, such as 50000, from overflowing an int.
    if (Rv_Controller* ai = UnitAi(h)) ai->attackRange = float(range) * float(range);
}

void MissionUtility::SetAnimation(int h, const char* name, float speed, int times) {
    GameObject* unit = GetPointer(h);
    if (!unit) return;
    MessagePort& port = unit->GetPhysics()->GetInputPort();
    // No name means stop: 0 goes to channel 10, as in StopAnimation, and channels 11 and 12 get
    // nothing.
    if (!name || !name[0]) {
        PushInteger(port, 10, 0);
        return;
    }
    // The name travels as its CalcLowerCRC value, so the receiver must compare against the same
    // hash.
    port.Push(10, MessagePort::Value(CalcLowerCRC(name, 0)), false);
    port.Push(11, speed);
    PushInteger(port, 12, times);
}

void MissionUtility::StopAnimation(int h) {
    if (GameObject* unit = GetPointer(h)) PushInteger(unit->GetPhysics()->GetInputPort(), 10, 0);
}
