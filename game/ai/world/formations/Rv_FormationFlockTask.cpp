/*
 * Runs the sub-state machine shared by the flock tasks and computes where each member should
 * stand. Execute carries out a pending change first, leaving the old sub-state and entering the
 * new one, and then steps the sub-state now in force. The slot computation turns the stored
 * heading toward the leader's direction by a limited angle, derives forward and side axes from it
 * and stores one position per member with the controller. The heading lasts between calls, so the
 * formation swings round gradually and does not snap to the leader.
 */
#include "game/ai/world/formations/Rv_FormationFlockTask.h"

#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/CmdInfo.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDeadBand = 0.1f;

float Distance3(const KedoVector3& a, const KedoVector3& b) {
    const KedoVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

} // namespace

// The target is kept as a sequence number, with 0 for none, so the task holds no pointer that
// could outlive the object.
Rv_FormationFlockTask::Rv_FormationFlockTask(FormationFlockCtrl* owner, GameObject* targetObject)
    : FsmTask(owner), target(targetObject ? int(targetObject->GetSeqNo()) : 0) {}

FormationFlockCtrl* Rv_FormationFlockTask::GetFormationController() const {
    return static_cast<FormationFlockCtrl*>(GetOwnerController());
}

FormationFlock* Rv_FormationFlockTask::GetFormationFlock() const {
    return GetFormationController()->GetFormationFlock();
}

GameObject* Rv_FormationFlockTask::GetLeader() const {
    return GetFormationController()->GetLeader();
}

void Rv_FormationFlockTask::Kill() {
    // This runs in whatever sub-state is current, DONE included, so a derived CleanState must
    // accept them all.
    CleanState();
    FsmTask::Kill();
}

void Rv_FormationFlockTask::Execute() {
    if (state == DONE) return;
    if (pendingState != -1) {
        CleanState();
        state = pendingState;
        // Cleared before InitState, which may ask for a further change; that one is then carried
        // out by the next Execute, and DoState is skipped for this step.
        pendingState = -1;
        InitState();
        if (pendingState != -1 || state == DONE) return;
    }
    DoState();
}

void Rv_FormationFlockTask::Broadcast(int code, int targetHandle, Path* path, long flags) {
    CmdInfo cmd;
    cmd.command = code;
    cmd.target = targetHandle;
    cmd.path = path;
    cmd.flags = flags;
    BroadcastCommand(GetFormationController(), cmd);
}

void Rv_FormationFlockTask::HeadingFromLeader() {
    const GameObject* leader = GetLeader();
    if (!leader) return;
    const KedoVector3 d = leader->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    heading = std::atan2(d.z, d.x);
}

void Rv_FormationFlockTask::CalculateFollowPositions(float dt) {
    FormationFlockCtrl* ctrl = GetFormationController();
    // Cleared before the early return, so without a team or leader no old slots remain.
    ctrl->ClearMemberPositions();
    const Team* team = ctrl->GetTeam();
    const GameObject* leader = GetLeader();
    if (!team || !leader) return;
    const KedoVector3 p = leader->GetWorldPosition();
    const KedoVector3 d = leader->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
    const int count = team->GetMemberCount();
    // The members (and a flock's offsets) are walked in order along their lists.
    const auto* const first = team->GetMembers().GetFirst();

    // Starting at 1 keeps the division for omega away from zero when all members stand on the
    // leader.
    float spread = 1.0f;
    float v = 10000.0f;
    for (const auto* node = first; node; node = node->GetNext()) {
        const GameObject* m = node->GetValue()->AsObject();
        spread = std::max(spread, Distance3(m->GetWorldPosition(), p));
        if (const Physics* physics = m->GetPhysics()) v = std::min(v, physics->GetTopSpeed());
    }
    // The farthest member swings at three quarters of the slowest top speed: with a spread of 30
    // and a speed of 20, omega is 0.75 * 20 / 30 = 0.5 radians per second.
    const float omega = 0.75f * v / spread;
    // For a level direction this is the sine of the angle from the heading to the leader's
    // direction, so its sign gives the way to turn; within 0.1, about 6 degrees, the heading
    // rests.
    const float c = d.z * std::cos(heading) - d.x * std::sin(heading);
    if (c < -kDeadBand)
        heading -= omega * dt;
    else if (c > kDeadBand)
        heading += omega * dt;
    if (heading > kPi)
        heading -= kTwoPi;
    else if (heading < -kPi)
        heading += kTwoPi;

    const KedoVector3 forward(std::cos(heading), 0.0f, std::sin(heading));
    const KedoVector3 side(std::sin(heading), 0.0f, -std::cos(heading));
    const Formation kind = ctrl->GetFormation();
    float sx = ctrl->GetFormationSeparation();
    float sz = sx;
    if (kind == FORMATION_WEDGE && gameSimWorld && leader == gameSimWorld->GetPlayer(0)) {
        // A separation of 10 becomes 20 and 5 for a wedge led by the first player.
        sx *= 2.0f;
        sz *= 0.5f;
    }
    const FormationFlock* flock = ctrl->GetFormationFlock();
    const bool grounded = gOnGround(leader);
    const auto* offsetNode = flock ? flock->GetOffsets().GetFirst() : nullptr;
    int i = 0;
    for (const auto* node = first; node && i < count; node = node->GetNext(), ++i) {
        const GameObject* m = node->GetValue()->AsObject();
        // A member that joined without an offset has none.
        const KedoVector3 offset = offsetNode ? offsetNode->GetValue() : KedoVector3(0.0f, 0.0f, 0.0f);
        if (offsetNode) offsetNode = offsetNode->GetNext();
        float a = 0.0f, b = 0.0f;
        // A refused slot ends the whole walk, so later members get no position in this step
        // either.
        if (!FormationFlockCtrl::SlotOffset(kind, i, ctrl->GetRowWidth(), sx, sz, offset, a, b)) return;
        // With heading 0 forward is (1, 0, 0) and side is (0, 0, -1), so a = 5 and b = 10 place
        // the slot at (-10, 0, -5) from the leader.
        KedoVector3 slot = p - forward * b + side * a;
        slot.y = p.y;
        if (grounded) {
            if (const Physics* physics = m->GetPhysics()) slot.y += physics->GetSetAltitude();
        }
        ctrl->StoreMemberPosition(m, slot);
    }
}
