/*
 * Drives a unit once per update by turning queued orders into a state, the state into a task, and
 * the task's choices into messages on the unit's output ports. Update resets the controls, applies
 * a state change left pending, takes an order if it is forced or the unit is not busy, runs the
 * state and then sends. The parts meet in shared fields: tasks write the controls, triggers and
 * target, while nextState, busy and forced decide when a state or an order may change. State
 * changes follow a fixed order: CleanState, then the new state, then InitState, which makes the
 * new task.
 */
#include "game/ai/world/Rv_Controller.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoPrefetch.h"
#include "game/ai/AiData.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/records/LockOn.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/CraftAiParams.h"
#include "game/ai/world/Rv_GroundAvoid.h"
#include "game/ai/world/formations/Rv_FollowLeaderTask.h"
#include "game/ai/world/tasks/CargoTask.h"
#include "game/ai/world/tasks/GarbageTask.h"
#include "game/ai/world/tasks/GotoTask.h"
#include "game/ai/world/tasks/Rv_AttackTask.h"
#include "game/ai/world/tasks/Rv_DefenseTask.h"
#include "game/ai/world/tasks/Rv_Task.h"
#include "game/ai/world/tasks/SitFireTask.h"
#include "game/ai/world/tasks/SitTask.h"
#include "game/app/CmdInfoRecord.h"
#include "game/app/ControlChannels.h"
#include "game/app/EventTrace.h"
#include "game/app/FsmController.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"
#include "game/weapons/WeaponPhysics.h"

KEDO_TYPE_DEFINE(Rv_Controller);

Rv_Controller::QueueFlagFunction Rv_Controller::sGetQueueFlag = nullptr;
// Shared by all controllers. It is incremented before use, so the first update is numbered 1.
unsigned int Rv_Controller::sLastUpdateSerial = 0;

namespace {

// Indexed by the State value, so the names must stay in the enum's order. DONE is 16, which gives
// 17 entries; a state added to the enum without a name here would shift or empty a slot that
// StateNameCRC hashes.
const char* const kStateNames[Rv_Controller::DONE + 1] = {
    "NO_STATE", "START",   "WAIT",   "WAIT_LANDED", "STOP",          "GOTO",
    "FOLLOW",   "PATROL",  "ATTACK", "DEFEND",      "FOLLOW_LEADER", "SUBATTACK",
    "LAND",     "TAKEOFF", "CARGO",  "GARBAGE",     "DONE",
};

// Looks at the first waiting order without removing it; TakeOrder pops it separately. Callers must
// allow for null when nothing is queued.
const CmdInfoRecord* Head(const MessagePort& port) {
    return CmdInfoRecord::Queued(port);
}

// A unit without physics counts as not being the hero, so its weapon ports get the full trigger
// set.
bool IsHero(const Physics* physics) {
    return physics && physics->IsTypeID(CalcLowerCRC("VaelPhysics", 0));
}

MessagePort::Value Flag(bool on) {
    return on ? 1 : 0;
}

// A null or empty path yields the world origin rather than an error. InitDefense can pass null;
// InitStop calls this only with a path, so there only an empty one gives the origin.
KedoVector3 FirstPoint(const Path* path) {
    return path && path->GetPointCount() > 0 ? path->GetPoint(0).position : KedoVector3(0.0f, 0.0f, 0.0f);
}

} // namespace

unsigned int Rv_Controller::CommandNameCRC(int code) {
    return CmdInfoRecord::NameCRC(code);
}

// Values outside the enum give 0 instead of reading past the table: 16 hashes "DONE", 17 returns
// 0.
unsigned int Rv_Controller::StateNameCRC(int s) {
    return s >= 0 && s <= DONE ? CalcLowerCRC(kStateNames[s], 0) : 0;
}

// Gives the unit a single attack pattern whose negative duration keeps it running until something
// changes it. The footprint passed in holds until the first Update, where FirstUpdate works it out
// from the collision radius.
Rv_Controller::Rv_Controller(KedoObject* object, int footprint_) : Controller(object), footprint(footprint_) {
    avoidance = new (true) Rv_GroundAvoid(this);
    patterns[0] = AttackPatternDesc{TASK_KAMIKAZE, -1.0f, 0};
    patternCount = 1;
}

// Without AI parameters the ranges keep their class defaults and patternCount stays 0, so an
// attack task is then handed an empty pattern list.
Rv_Controller::Rv_Controller(GameObject* unit, const CraftAiParams* ai) : Controller(unit) {
    avoidance = new (true) Rv_GroundAvoid(this);
    if (ai) ReadAiParams(*ai);
}

// Target, weapons, task and the per-update caches are left at their defaults, because they belong
// to the source unit or to an update in progress.
Rv_Controller::Rv_Controller(const Rv_Controller& other, KedoObject* object)
    : Controller(other, object), steer(other.steer), pitch(other.pitch), strafe(other.strafe),
      throttle(other.throttle), firePrimary(other.firePrimary), fireSecondary(other.fireSecondary),
      fireSpecialTrigger(other.fireSpecialTrigger), deploy(other.deploy), footprint(other.footprint),
      firstUpdate(other.firstUpdate), aimOffsetX(other.aimOffsetX), aimOffsetY(other.aimOffsetY),
      lockOnObject(other.lockOnObject), lockTime(other.lockTime), forced(other.forced), busy(other.busy),
      subCommand(other.subCommand), subCommandStep(other.subCommandStep), attackRange(other.attackRange),
      defendRange(other.defendRange), patrolRange(other.patrolRange), patternCount(other.patternCount),
      primaryOn(other.primaryOn), primaryOff(other.primaryOff), secondaryOn(other.secondaryOn),
      secondaryOff(other.secondaryOff), minPrimaryRange(other.minPrimaryRange),
      firingRange(other.firingRange), minSecondaryRange(other.minSecondaryRange),
      maxSecondaryRange(other.maxSecondaryRange), explicitSecondary(other.explicitSecondary),
      fireSpecial(other.fireSpecial), state(other.state), nextState(other.nextState) {
    for (int i = 0; i < kMaxPatterns; ++i) patterns[i] = other.patterns[i];
    CmdInfoRecord::Assign(current, other.current);
    // The avoidance helper is built around its controller, so the copy needs its own instead of
    // sharing the source's.
    avoidance = new (true) Rv_GroundAvoid(this);
}

// The task goes first: it was built with a pointer to this controller, and its Kill still finds
// the avoidance helper and the current order in place.
Rv_Controller::~Rv_Controller() {
    ReleaseTask();
    if (avoidance) avoidance->Release();
    CmdInfoRecord::Clear(current);
}

KedoUserData* Rv_Controller::CreateClone(KedoObject* owner, bool) {
    return new (true) Rv_Controller(*this, owner);
}

// Engage and defend ranges are stored squared, so 300 becomes 90000 and can be compared with
// squared distances, while the four firing ranges stay plain. The patrol range is not read here
// and keeps its value.
void Rv_Controller::ReadAiParams(const CraftAiParams& ai) {
    attackRange = float(ai.engageRange) * float(ai.engageRange);
    defendRange = float(ai.defendRange) * float(ai.defendRange);
    minPrimaryRange = float(ai.minPrimaryFiringRange);
    firingRange = float(ai.maxPrimaryFiringRange);
    minSecondaryRange = float(ai.minSecondaryFiringRange);
    maxSecondaryRange = float(ai.maxSecondaryFiringRange);
    explicitSecondary = ai.explicitSecondary != 0;
    patternCount = 0;
    // Unnamed slots and names that match no sub-task are skipped and the rest packed together, so
    // entries 0 to patternCount - 1 are usable. Slots holding a known name, an empty one and
    // another known name give a count of 2. The second loop test keeps the list within
    // kMaxPatterns.
    for (int i = 0; i < CraftAiParams::kMaxAttackPatterns && patternCount < kMaxPatterns; ++i) {
        if (ai.attackPatternNames[i] == 0) continue;
        const int sub = gFindSubTask(ai.attackPatternNames[i]);
        if (sub == TASK_NO_STATE) continue;
        patterns[patternCount++] =
            AttackPatternDesc{sub, ai.attackPatternValues[i], ai.attackPatternCounts[i]};
    }
}

GameObject* Rv_Controller::FindMe() const {
    return KedoCast<GameObject>(GetObject());
}

Rv_AiData* Rv_Controller::FindAiData() const {
    return gGetAiData(FindMe());
}

Physics* Rv_Controller::FindPhysics() const {
    const GameObject* me = FindMe();
    return me ? me->GetPhysics() : nullptr;
}

// ---- Orders -------------------------------------------------------------------------------------

void Rv_Controller::QueueCommand(const CmdInfo& cmd) {
    auto* record = new (true) CmdInfoRecord(cmd);
    if (!record) return;
    GetPort().PushObj(0, record); // a full port loses the order
    // Ends the reference held since creation; from here on the record lives only as long as the
    // port holds it.
    record->Release();
}

// Flushing first makes the new order the head of the queue and leaves room for it. The forced flag
// then makes the next Update take it even while the unit is busy; the running task is not stopped
// until that update.
void Rv_Controller::ForceCommand(const CmdInfo& cmd) {
    GetPort().Flush();
    QueueCommand(cmd);
    forced = true;
}

void Rv_Controller::SetCommand(const CmdInfo& cmd) {
    if (sGetQueueFlag && sGetQueueFlag())
        QueueCommand(cmd);
    else
        ForceCommand(cmd);
}

// Compares name CRCs, first with the current order and then with the waiting one. A CRC of 0 means
// the code has no name, so it must not count as a match; hence the tests against none.
bool Rv_Controller::IsCurCmd(const char* name) const {
    const unsigned int crc = CalcLowerCRC(name ? name : "", 0);
    const unsigned int none = 0;
    const unsigned int cur = CommandNameCRC(current.command);
    if (cur != none && crc == cur) return true;
    const CmdInfoRecord* waiting = Head(const_cast<Rv_Controller*>(this)->GetPort());
    // Mirrors the test by which Update decides to take an order. The two must change together, or
    // scripts would be told of an order that is not about to start.
    if (waiting && (forced || (!busy && waiting->Get().command != 0))) {
        const unsigned int next = CommandNameCRC(waiting->Get().command);
        return next != none && crc == next;
    }
    return false;
}

void Rv_Controller::ClearCommand() {
    CmdInfoRecord::Clear(current);
}

// Also true while an order merely waits in the port, so an idle unit counts as occupied from the
// moment it is given one. A waiting record with code 0 does not count, just as Update does not
// take it unless forced.
bool Rv_Controller::IsExecutingPriorityTask() const {
    const CmdInfoRecord* waiting = Head(const_cast<Rv_Controller*>(this)->GetPort());
    return busy || forced || (waiting && waiting->Get().command != 0);
}

// Only records the state to enter; the caller must still move nextState into state and run
// InitState, as TakeOrder does. The route's unitKeeps bits choose which fields of the current
// order are copied for the Init methods, so current must already hold the order.
void Rv_Controller::ChangeState(int code) {
    subCommand = subCommandStep = 0;
    // No command, land-and-take-off and unknown codes leave the unit stateless.
    const FsmController::CommandRoute& route = FsmController::RouteOf(code);
    nextState = State(route.unitState);
    if (route.unitKeeps & FsmController::kKeepsTarget) targetHandle = current.target;
    if (route.unitKeeps & FsmController::kKeepsPath) path = current.path;
    if (route.unitKeeps & FsmController::kKeepsFlags) flagWord = current.flags;
}

// ---- Update -------------------------------------------------------------------------------------

void Rv_Controller::FirstUpdate() {
    const float r = gGetCollisionRadius(GetMe());
    // Sizes the unit from its collision radius: below 2.1 gives 1, below 8.1 gives 2, anything
    // else 4. A radius of 5 therefore gives 2.
    footprint = r < 2.1f ? 1 : r < 8.1f ? 2 : 4;
    firstUpdate = false;
    for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
        const MessagePort* port = node->GetValue();
        if (port->GetType() != PORT_WEAPON) continue;
        const auto* weapon = KedoCast<WeaponPhysics>(port->GetOwner());
        if (!weapon) continue;
        // The first weapon found in output order wins for each group; later ones in groups 0 and
        // 1, and those in other groups, are not recorded here. What is kept is the port's object,
        // not its WeaponPhysics.
        if (weapon->triggerGroup == 0 && !primaryWeapon) primaryWeapon = port->GetObject();
        if (weapon->triggerGroup == 1 && !secondaryWeapon) secondaryWeapon = port->GetObject();
    }
}

// Starts from the controls the physics holds now, so an axis no task writes keeps its value.
// Triggers, deploy and target start cleared instead, which means a task has to ask for them again
// in every update in which it wants them.
void Rv_Controller::CopyVehicleControls() {
    const Physics* physics = GetPhysics();
    const Physics::DriveControls controls = physics ? physics->GetDriveControls() : Physics::DriveControls{};
    steer = controls.steer;
    pitch = controls.pitch;
    strafe = controls.strafe;
    throttle = controls.throttle;
    firePrimary = fireSecondary = fireSpecialTrigger = deploy = false;
    target = nullptr;
}

void Rv_Controller::TakeOrder() {
    // The old task is ended while current still holds the order it was made from; assigning the
    // new order first would take that order away beneath it.
    CleanState();
    // Not every Init method sets the fire overrides. Without this reset a follow order would
    // inherit the triggers forced on or off by the order before it.
    primaryOn = primaryOff = secondaryOn = secondaryOff = false;
    int code = 0;
    if (const CmdInfoRecord* head = Head(GetPort())) {
        // The order is copied out before Pop below, since head points at a record that only the
        // queue is known to keep.
        CmdInfoRecord::Assign(current, head->Get());
        code = current.command;
        if (const GameObject* me = GetMe()) EventTrace::Order(me->GetSeqNo(), code);
    }
    unsigned int channel;
    MessagePort::Value value;
    GetPort().Pop(channel, value);
    ChangeState(code);
    // The state is entered at once, within the same update. nextState is emptied before InitState
    // so that a value found there afterwards can only be a new request made by the Init method,
    // which Update checks for.
    state = nextState;
    nextState = NO_STATE;
    InitState();
}

void Rv_Controller::Update(float dt) {
    // Looks up the unit, its physics and its AI record once for the whole update; the getters
    // return these while updatingMe is set. Being a scope guard, it clears them on the early
    // return as well, after which the getters search afresh. The unit must be stored first,
    // because the two lookups after it use it.
    struct Updating {
        Rv_Controller& c;
        explicit Updating(Rv_Controller& c_) : c(c_) {
            c.updatingMe = c.FindMe();
            c.updatingPhysics = c.updatingMe ? c.updatingMe->GetPhysics() : nullptr;
            c.updatingAi = c.keptAi.Get([&] { return gGetAiData(c.updatingMe); });
            if (++sLastUpdateSerial == 0) ++sLastUpdateSerial; // 0 names no update
            c.updateSerial = sLastUpdateSerial;
        }
        ~Updating() {
            c.updatingMe = nullptr;
            c.updatingPhysics = nullptr;
            c.updatingAi = nullptr;
            c.updateSerial = 0;
        }
    } updating(*this);
    step = dt;
    // The ports the controls go out on at the end are asked for now, while the update works: a
    // turn's other work has pushed them out of the cache since the last.
    for (MessagePort* port : GetOutputList()) KedoPrefetchLines<3>(port);
    if (firstUpdate) FirstUpdate();
    // Has to come before any InitState call: InitWaitLanded raises deploy, and a later reset would
    // wipe it.
    CopyVehicleControls();
    // Applies a change requested in the previous update, or the initial WAIT. When a task ends in
    // one update, the next one enters WAIT here, InitWait clears busy, and a queued order can be
    // taken a few lines below in that same update.
    if (nextState != NO_STATE) {
        CleanState();
        state = nextState;
        nextState = NO_STATE;
        InitState();
    }
    bool take = false;
    // A forced order ignores busy and is taken whatever its code, so code 0 can be used to leave
    // the unit stateless. The flag is spent here, so it works once.
    if (forced) {
        forced = false;
        take = true;
    } else if (!busy) {
        const CmdInfoRecord* head = Head(GetPort());
        take = head && head->Get().command != 0;
    }
    // Turns false when the new state already asks for another one, or when a subclass's DoSubTask
    // reports that it handled the update. In both cases the state step is skipped and nothing goes
    // out on the ports.
    bool send = true;
    if (take) {
        TakeOrder();
        if (nextState != NO_STATE) send = false;
    }
    if (send && DoSubTask()) send = false;
    if (send) {
        DoState();
        // Applied after the task has run, so the order's overrides beat its choice. With neither
        // flag set the task's choice stands; with both set, on wins over off.
        if (primaryOn)
            firePrimary = true;
        else if (primaryOff)
            firePrimary = false;
        if (secondaryOn)
            fireSecondary = true;
        else if (secondaryOff)
            fireSecondary = false;
    }
    if (!send) return;
    if (target && !target->IsLive()) target = nullptr;
    // Runs whether or not the unit fires, since lockOnObject and lockTime carry the lock from one
    // update to the next. The result scales the aim error: a factor of 0.5 turns an offset of 4
    // into 2.
    const float f = gCalculateLockOn(GetMe(), target, &lockOnObject, &lockTime);
    unsigned int packed = 0;
    // An update without primary or secondary fire sends a packed offset of 0 and leaves the stored
    // offsets alone.
    if (firePrimary || fireSecondary) {
        gCalculateAimOffset(&aimOffsetX, &aimOffsetY);
        aimOffsetX *= f;
        aimOffsetY *= f;
        packed = gGenerateCompressedOffset(aimOffsetX, aimOffsetY);
    }
    SendVehicleControls(packed);
}

void Rv_Controller::SendVehicleControls(unsigned int packedAim) {
    if (target && !target->IsLive()) target = nullptr;
    // Only weapon ports ask whether the unit is the hero.
    int hero = -1;
    auto* object = static_cast<KedoRef*>(target);
    for (MessagePort* port : GetOutputList()) {
        switch (port->GetType()) {
        case PORT_CONTROLLER:
            port->PushObj(ControlChannel::kTarget, object);
            break;
        case PORT_PHYSICS:
            // Reserves room for the full set in one step. The count, the indices 0 to 8 and the
            // list in PushPhysicsControls describe the same messages, so a channel added to one
            // must be added to the others.
            if (MessagePort::Message* m = port->Reserve(9)) {
                MessagePort::Fill(m[0], ControlChannel::kThrottle, throttle);
                MessagePort::Fill(m[1], ControlChannel::kStrafe, strafe);
                MessagePort::Fill(m[2], ControlChannel::kPitch, pitch);
                MessagePort::Fill(m[3], ControlChannel::kSteer, steer);
                MessagePort::Fill(m[4], ControlChannel::kFirePrimary, Flag(firePrimary));
                MessagePort::Fill(m[5], ControlChannel::kFireSecondary, Flag(fireSecondary));
                MessagePort::Fill(m[6], ControlChannel::kFireSpecial, Flag(fireSpecialTrigger));
                MessagePort::Fill(m[7], ControlChannel::kLand, Flag(deploy));
                MessagePort::FillObj(m[8], ControlChannel::kTarget, object);
                break;
            }
            PushPhysicsControls(*port, object);
            break;
        case PORT_WEAPON:
            // -1 means not yet asked; the answer is then kept as 0 or 1, so several weapon ports
            // cost one type check.
            if (hero < 0) hero = IsHero(GetPhysics()) ? 1 : 0;
            if (!hero) {
                if (MessagePort::Message* m = port->Reserve(5)) {
                    MessagePort::Fill(m[0], ControlChannel::kFirePrimary, Flag(firePrimary));
                    MessagePort::Fill(m[1], ControlChannel::kFireSecondary, Flag(fireSecondary));
                    MessagePort::Fill(m[2], ControlChannel::kFireSpecial, Flag(fireSpecialTrigger));
                    MessagePort::FillObj(m[3], ControlChannel::kTarget, object);
                    MessagePort::Fill(m[4], ControlChannel::kAim, MessagePort::Value(packedAim));
                    break;
                }
            }
            // Reached both for the hero, whose weapon ports get only target and aim from here, and
            // for other units when five slots could not be reserved.
            PushWeaponControls(*port, hero != 0, object, packedAim);
            break;
        case PORT_TURRET:
            // A turret has one fire channel, so any of the three triggers sets it off.
            port->Push(ControlChannel::kTurretFire, Flag(firePrimary || fireSecondary || fireSpecialTrigger),
                       false);
            port->PushObj(ControlChannel::kTarget, object);
            break;
        case PORT_RECOIL:
            break;
        default:
            port->Push(ControlChannel::kStrafe, strafe);
            break;
        }
    }
}

// A port without room for the whole set at once takes the messages one by one, as many as fit: a
// rare case, kept out of the loop above, which runs for every unit every turn.
void Rv_Controller::PushPhysicsControls(MessagePort& port, KedoRef* object) const {
    // Follows the order of the reserved slots, so a receiver sees the same sequence either way.
    port.Push(ControlChannel::kThrottle, throttle);
    port.Push(ControlChannel::kStrafe, strafe);
    port.Push(ControlChannel::kPitch, pitch);
    port.Push(ControlChannel::kSteer, steer);
    port.Push(ControlChannel::kFirePrimary, Flag(firePrimary), false);
    port.Push(ControlChannel::kFireSecondary, Flag(fireSecondary), false);
    port.Push(ControlChannel::kFireSpecial, Flag(fireSpecialTrigger), false);
    port.Push(ControlChannel::kLand, Flag(deploy), false);
    port.PushObj(ControlChannel::kTarget, object);
}

void Rv_Controller::PushWeaponControls(MessagePort& port, bool hero, KedoRef* object,
                                       unsigned int packedAim) const {
    if (!hero) {
        port.Push(ControlChannel::kFirePrimary, Flag(firePrimary), false);
        port.Push(ControlChannel::kFireSecondary, Flag(fireSecondary), false);
        port.Push(ControlChannel::kFireSpecial, Flag(fireSpecialTrigger), false);
    }
    port.PushObj(ControlChannel::kTarget, object);
    port.Push(ControlChannel::kAim, MessagePort::Value(packedAim), false);
}

// Ends the task and drops the orders, then tells weapons, turrets and other controllers to cease
// fire or forget the target, so that they do not go on acting on this unit's last message. Physics
// ports are sent nothing. The base class's Kill comes last, after the outputs have been used.
void Rv_Controller::Kill() {
    CleanState();
    ClearCommand();
    GetPort().Flush();
    const bool hero = IsHero(GetPhysics());
    for (auto* node = GetOutputs().GetFirst(); node; node = node->Next()) {
        MessagePort* port = node->GetValue();
        switch (port->GetType()) {
        case PORT_WEAPON:
            if (!hero) {
                port->Push(ControlChannel::kFirePrimary, Flag(false), false);
                port->Push(ControlChannel::kFireSecondary, Flag(false), false);
                port->Push(ControlChannel::kFireSpecial, Flag(false), false);
            }
            port->PushObj(ControlChannel::kTarget, nullptr);
            break;
        case PORT_CONTROLLER:
            port->PushObj(ControlChannel::kTarget, nullptr);
            break;
        case PORT_TURRET:
            port->PushObj(ControlChannel::kTurretFire, nullptr);
            port->PushObj(ControlChannel::kTarget, nullptr);
            break;
        default:
            break;
        }
    }
    Controller::Kill();
}

// ---- States -------------------------------------------------------------------------------------

void Rv_Controller::SetTask(Rv_Task* newTask) {
    // Takes over the reference the caller got from new. The old task is ended before the new one
    // is stored; a null task is accepted, which DoOrdered treats as finished and DoWait replaces.
    ReleaseTask();
    task = newTask;
}

void Rv_Controller::ReleaseTask() {
    if (!task) return;
    // Kill ends the task's work even if something else still holds a reference; Release then drops
    // only this controller's.
    task->Kill();
    task->Release();
    task = nullptr;
}

// The masks are parameters because orders lay out their flag words differently: goto and attack
// pass the CmdInfo bits, stop passes 1, 2, 4 and 8.
void Rv_Controller::FireOverrides(long word, long pOn, long pOff, long sOn, long sOff) {
    primaryOn = (word & pOn) != 0;
    primaryOff = (word & pOff) != 0;
    secondaryOn = (word & sOn) != 0;
    secondaryOff = (word & sOff) != 0;
}

// Expects the previous state to have been cleaned and the order's fields copied. States without a
// case here, such as START and DONE, get no task.
void Rv_Controller::InitState() {
    switch (state) {
    case WAIT:
        InitWait();
        break;
    case WAIT_LANDED:
        InitWaitLanded();
        break;
    case STOP:
        InitStop();
        break;
    case GOTO:
        InitGoto();
        break;
    case FOLLOW:
        InitFollow();
        break;
    case PATROL:
        InitPatrol();
        break;
    case ATTACK:
        InitAttack();
        break;
    case SUBATTACK:
        InitSubAttack();
        break;
    case LAND:
        InitLand();
        break;
    case TAKEOFF:
        InitTakeoff();
        break;
    case CARGO:
        // An empty flag word waits for a carrier; otherwise the unit leaves the carrier it was
        // set down by.
        SetTask(new (true) CargoTask(this, flagWord == 0, targetHandle));
        break;
    case GARBAGE:
        // Compares the whole flag word with 1 rather than testing a bit, so a word of 3 gives
        // false.
        SetTask(new (true) GarbageTask(this, path, flagWord == 1, false));
        break;
    case DEFEND:
        InitDefense();
        break;
    case FOLLOW_LEADER:
        primaryOn = (flagWord & CmdInfo::kPrimaryOn) != 0;
        SetTask(new (true) Rv_FollowLeaderTask(this));
        busy = true;
        break;
    default:
        break;
    }
}

// The landing and take-off hooks run while their task still exists. Setting NO_STATE at the end
// makes a second call harmless, as when Update cleans up for a pending state and TakeOrder then
// does so again. It leaves busy, nextState and the current order alone.
void Rv_Controller::CleanState() {
    switch (state) {
    case LAND:
        CleanLand();
        break;
    case TAKEOFF:
        CleanTakeoff();
        break;
    default:
        break;
    }
    ReleaseTask();
    state = NO_STATE;
}

// Each ordered state passes the command code it belongs to, so that DoOrdered can tell whether the
// current order is the one its task has just finished. WAIT and STOP have no such end and simply
// keep their task running.
void Rv_Controller::DoState() {
    switch (state) {
    case WAIT:
    case STOP:
        DoWait();
        break;
    case WAIT_LANDED:
        DoWaitLanded();
        break;
    case GOTO:
        DoOrdered(CmdInfo::kGoto);
        break;
    case FOLLOW:
        DoOrdered(CmdInfo::kFollow);
        break;
    case PATROL:
        DoOrdered(CmdInfo::kPatrol);
        break;
    case ATTACK:
        DoOrdered(CmdInfo::kAttackTarget);
        break;
    case DEFEND:
        DoOrdered(CmdInfo::kDefend);
        break;
    case FOLLOW_LEADER:
        DoOrdered(CmdInfo::kFollowLeader);
        break;
    case SUBATTACK:
        DoSubAttack();
        break;
    case LAND:
        DoLand();
        break;
    case TAKEOFF:
        DoTakeoff();
        break;
    case CARGO:
        DoOrdered(CmdInfo::kCargo);
        break;
    case GARBAGE:
        DoOrdered(CmdInfo::kGarbage);
        break;
    default:
        break;
    }
}

void Rv_Controller::DoOrdered(int code) {
    if (!task || task->Done()) {
        if (current.command == code) ClearCommand();
        // Takes effect at the start of the next update. Until InitWait runs there, busy stays as
        // it was and this update's controls still go out.
        nextState = WAIT;
        return;
    }
    task->Execute();
}

void Rv_Controller::InitWait() {
    SetTask(new (true) SitTask(this));
    // This is where a finished order lets go of the unit: with busy cleared, Update may take the
    // next one from the queue.
    busy = false;
}

void Rv_Controller::DoWait() {
    // Makes up for a missing task, for example in a clone copied while waiting, which carries the
    // state but no task.
    if (!task) SetTask(new (true) SitTask(this));
    if (task) task->Execute();
}

void Rv_Controller::InitWaitLanded() {
    InitWait();
    deploy = true;
}

void Rv_Controller::DoWaitLanded() {
    DoWait();
    // Raised again in each update because CopyVehicleControls clears it; it goes out on the kLand
    // channel.
    deploy = true;
}

void Rv_Controller::InitStop() {
    // With a path the unit holds at its first point and counts as busy. Without one, stopping
    // equals waiting, and a queued order may follow at once.
    if (path) {
        SetTask(new (true) SitFireTask(this, FirstPoint(path)));
        // A flag word of 6 has bits 2 and 4 set, which holds the primary trigger off and the
        // secondary on.
        FireOverrides(flagWord, 1, 2, 4, 8);
        busy = true;
    } else {
        SetTask(new (true) SitTask(this));
        busy = false;
    }
}

void Rv_Controller::InitGoto() {
    FireOverrides(flagWord, CmdInfo::kPrimaryOn, CmdInfo::kPrimaryOff, CmdInfo::kSecondaryOn,
                  CmdInfo::kSecondaryOff);
    // The destination is chosen in order: a target handle beats the path, then kLastPoint goes
    // straight to the path's end (index 4 of 5 points), and otherwise the path itself is followed.
    // An empty path fails the count test, so its last point is not read.
    const int count = path ? path->GetPointCount() : 0;
    if (targetHandle != 0)
        SetTask(new (true) GotoTask(this, gGetPointer(targetHandle), false));
    else if ((flagWord & CmdInfo::kLastPoint) && count > 0)
        SetTask(new (true) GotoTask(this, path->GetPoint(count - 1).position));
    else
        SetTask(new (true) GotoTask(this, path, (flagWord & CmdInfo::kJoinClosest) != 0,
                                    (flagWord & CmdInfo::kTopSpeed) != 0));
    busy = true;
}

void Rv_Controller::InitFollow() {
    if (path)
        SetTask(new (true) GotoTask(this, path, gGetPointer(targetHandle)));
    else
        SetTask(new (true) GotoTask(this, gGetPointer(targetHandle), true));
    busy = true;
}

void Rv_Controller::InitPatrol() {
    SetTask(new (true) GotoTask(this, path, flagWord == 1, false));
    busy = true;
}

void Rv_Controller::InitAttack() {
    FireOverrides(flagWord, CmdInfo::kPrimaryOn, CmdInfo::kPrimaryOff, CmdInfo::kSecondaryOn,
                  CmdInfo::kSecondaryOff);
    // The handle may name a team or a single object; the team is tried first and the object lookup
    // is the fallback.
    if (Team* team = gGetTeamPointer(targetHandle))
        SetTask(new (true) Rv_AttackTask(this, patterns, patternCount, team));
    else
        SetTask(new (true) Rv_AttackTask(this, patterns, patternCount, gGetPointer(targetHandle), nullptr));
    busy = true;
}

void Rv_Controller::InitDefense() {
    // An object to guard takes precedence over a place. With neither target nor path, the point
    // defended is the world origin.
    if (targetHandle != 0)
        SetTask(new (true) Rv_DefenseTask(this, gGetPointer(targetHandle)));
    else
        SetTask(new (true) Rv_DefenseTask(this, FirstPoint(path)));
    busy = true;
}

void Rv_Controller::DoSubAttack() {
    // Differs from DoOrdered in two ways: a missing task is not taken as finished, so the state
    // persists without doing anything, and the current order is not cleared when the task ends.
    if (task && task->Done()) {
        nextState = WAIT;
        return;
    }
    if (task) task->Execute();
}
