// The script's flocks and squads: teams made here are handed to the team-controller manager,
// which owns them by number until the script dissolves them or the mission ends.
#include "game/missions/utility/MissionUtility.h"

#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/ai/world/formations/Group.h"
#include "game/app/CmdInfo.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/app/SquadCommandSounds.h"
#include "game/app/Team.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/views/player/hud/BarHandler.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

namespace {

// Looked up anew on every call, since the manager belongs to the simulation world; null while
// there is no such world, so callers test the result.
TeamControllerManager* Manager() {
    return gameSimWorld ? gameSimWorld->GetTeamControllerManager() : nullptr;
}

// Hands a new team to the manager and drops the creating reference; its number, 0 when there is
// no team or no manager to keep it.
int Register(Team* team) {
    if (!team) return 0;
    TeamControllerManager* manager = Manager();
    // The number is read after the manager has the team and before the creating reference goes.
    // Without a manager that reference is the one dropped here, so the team pointer must not be
    // used after this function.
    if (manager) manager->AddTeam(team);
    const int number = manager ? team->GetTeamNumber() : 0;
    team->Release();
    return number;
}

// The leader joins a formation of offsets at the offsets' origin.
void AddLeader(Team* team, GameObject* leader, Formation kind) {
    if (kind == FORMATION_OFFSETS)
        team->AddMemberWithOffset(leader, KedoVector3(0.0f, 0.0f, 0.0f));
    else
        team->AddMember(leader);
}

// Kill runs while the manager still lists the team. Callers must not touch the pointer afterwards,
// as the manager may have held the last reference.
void Dissolve(Team* team) {
    team->Kill();
    if (TeamControllerManager* manager = Manager()) manager->RemoveTeam(team);
}

void SquadDisplay(bool on) {
    BarHandler* bars = BarHandler::Instance(0);
    if (!bars) return;
    if (on)
        bars->EnableSquadInterface();
    else
        bars->DisableSquadInterface();
}

// Takes member 0 out of the team; its handle, 0 when the team is empty or will not let it go.
int TakeFirst(Team* team) {
    GameObject* member = team->GetMember(0);
    if (!member) return 0;
    // Read before the removal, so the caller can still name the unit once it is out of the team.
    const int handle = int(member->GetSeqNo());
    return team->RemoveMember(member) ? handle : 0;
}

// A null name or a sound that can't be found leaves the slot as it was. The reference from the
// lookup is dropped only after the table has been given the sound.
void SetSquadSound(int slot, const char* name) {
    SquadCommandSounds* table = SquadCommandSounds::Get();
    Sound* sound = table && name ? SoundEngine::GetSound(name, false, true) : nullptr;
    if (!sound) return;
    table->Set(slot, sound);
    sound->Release();
}

} // namespace

int MissionUtility::CreateFlock() {
    return Register(new (true) Group(nullptr));
}

// FORMATION_NONE gives a plain Group, any other kind a FormationFlock. An unknown leader gives 0
// before anything is created.
int MissionUtility::CreateFlock(int leader, Formation kind) {
    GameObject* unit = GetPointer(leader);
    if (!unit) return 0;
    Team* team = kind == FORMATION_NONE ? static_cast<Team*>(new (true) Group(nullptr))
                                        : new (true) FormationFlock(false, kind);
    if (!team) return 0;
    // The leader joins before Register, which gives up the reference this function holds.
    AddLeader(team, unit, kind);
    return Register(team);
}

void MissionUtility::AddFlockMember(int team, int unit) {
    Team* flock = GetTeamPointer(team);
    GameObject* member = GetPointer(unit);
    if (flock && member) flock->AddMember(member);
}

// The offset counts from the same origin at which AddLeader puts the leader of a FORMATION_OFFSETS
// team, (0, 0, 0).
void MissionUtility::AddFlockMember(int team, int unit, Vector offset) {
    Team* flock = GetTeamPointer(team);
    GameObject* member = GetPointer(unit);
    if (flock && member) flock->AddMemberWithOffset(member, KedoVector3(offset.x, offset.y, offset.z));
}

void MissionUtility::DisbandFlockMember(int team, int unit) {
    Team* flock = GetTeamPointer(team);
    GameObject* member = GetPointer(unit);
    // Only a unit that really left the team is told to wait; if the removal is refused, its orders
    // stay untouched.
    if (!flock || !member || !flock->RemoveMember(member)) return;
    // A unit without a controller of its own has nobody to tell.
    if (Controller* controller = GetController(member)) {
        CmdInfo wait;
        wait.command = CmdInfo::kWait;
        controller->SetCommand(wait);
    }
}

// The units stay in the world; RemoveFlock is the call that removes them too.
void MissionUtility::DisbandFlock(int team) {
    if (Team* flock = GetTeamPointer(team)) Dissolve(flock);
}

void MissionUtility::RemoveFlock(int team, bool removeTeam) {
    Team* flock = GetTeamPointer(team);
    if (!flock) return;
    // Each pass takes member 0, so a team of three is emptied in three passes. A unit leaves the
    // team before its object is removed.
    while (flock->GetMemberCount() > 0) {
        const int handle = TakeFirst(flock);
        // A member that can't be taken out would keep the count above 0 and the loop would never
        // end.
        if (handle == 0) break;
        RemoveObject(handle);
    }
    // Without removeTeam the emptied team stays with the manager, and its number can be used
    // again.
    if (removeTeam) Dissolve(flock);
}

// An unknown team reads as 0, the same as an empty one.
int MissionUtility::GetFlockCount(int team) {
    const Team* flock = GetTeamPointer(team);
    return flock ? flock->GetMemberCount() : 0;
}

void MissionUtility::SetFlockSeparation(int team, float factor) {
    // The cast gives null for a plain Group, so flocks made without a formation ignore the factor.
    const auto* flock = KedoCast<FormationFlock>(GetTeamPointer(team));
    if (FormationFlockCtrl* ctrl = flock ? flock->GetFormationController() : nullptr)
        ctrl->SetFormationSeparationFactor(factor);
}

int MissionUtility::CreateSquad(int leader, Formation kind) {
    GameObject* unit = GetPointer(leader);
    if (!unit) return 0;
    // Unlike CreateFlock, this builds a FormationFlock for every kind, FORMATION_NONE included.
    auto* squad = new (true) FormationFlock(true, kind);
    if (!squad) return 0;
    AddLeader(squad, unit, kind);
    const int number = Register(squad);
    // The squad display comes on only for a squad the manager has taken.
    if (number != 0) SquadDisplay(true);
    return number;
}

void MissionUtility::AddSquadMember(int team, int unit) {
    GameObject* member = GetPointer(unit);
    if (!member) return;
    if (Team* squad = GetTeamPointer(team)) squad->AddMember(member);
    // The flag does not depend on the team lookup: it is set even when no squad has that number.
    if (PhysicsManager* physics = PhysicsManager::Get()) physics->SetImportantFlag(member, true);
}

void MissionUtility::RemoveSquadMember(int team, int unit) {
    Team* squad = GetTeamPointer(team);
    GameObject* member = GetPointer(unit);
    // Without its squad the unit stays where it is: the call names a member of a squad that exists.
    if (!squad || !member) return;
    // The result is not checked: the unit's object is removed below whether or not the squad let
    // it go.
    squad->RemoveMember(member);
    RemoveObject(unit);
}

void MissionUtility::DisbandSquadMember(int team, int unit) {
    DisbandFlockMember(team, unit);
}

// An unknown number returns early and leaves the squad display as it is.
void MissionUtility::DisbandSquad(int team) {
    Team* squad = GetTeamPointer(team);
    if (!squad) return;
    Dissolve(squad);
    SquadDisplay(false);
}

void MissionUtility::RemoveSquad(int team) {
    Team* squad = GetTeamPointer(team);
    if (!squad) return;
    const int player = GetPlayerHandle(0);
    while (squad->GetMemberCount() > 0) {
        const int handle = TakeFirst(squad);
        if (handle == 0) break;
        // The player leaves the squad like the others but keeps its object: of a squad of the
        // player and two more, three are taken out and two removed.
        if (handle != player) RemoveObject(handle);
    }
    Dissolve(squad);
    SquadDisplay(false);
}

// This and the four setters below differ only in the slot they fill through SetSquadSound.
void MissionUtility::SetSquadAttackSound(const char* name) {
    SetSquadSound(SquadCommandSounds::kAttack, name);
}
void MissionUtility::SetSquadBreakSound(const char* name) {
    SetSquadSound(SquadCommandSounds::kBreak, name);
}
void MissionUtility::SetSquadHoldSound(const char* name) {
    SetSquadSound(SquadCommandSounds::kHold, name);
}
void MissionUtility::SetSquadRegroupSound(const char* name) {
    SetSquadSound(SquadCommandSounds::kRegroup, name);
}
void MissionUtility::SetSquadInvalidSound(const char* name) {
    SetSquadSound(SquadCommandSounds::kInvalid, name);
}
