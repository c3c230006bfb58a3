/*
 * Groups entities under a number and steers them through one controller attached to the group as
 * user data. A Team holds a reference to its listed members, and gives a newcomer not yet linked
 * to a team its number and the stored speed and health. TeamController prunes the list on each
 * update before the state machine runs, and TeamControllerManager keeps teams by number with
 * references of its own. The factories at the end pick a manager by the CRC of its name.
 */
#include "game/app/Team.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/AiData.h"
#include "game/app/ControllerClassInternal.inl"
#include "game/app/FactoryRegistry.h"
#include "game/app/GameWorlds.h"
#include "game/entity/GameEntity.h"

KEDO_TYPE_DEFINE(Team);
KEDO_TYPE_DEFINE(TeamController);

// A null or empty name gives the id 0. Constructing a team uses up a sequence number of the
// simulation world; without that world the number is 0, the value teamLink has for no team.
Team::Team(const char* name)
    : nameId(name && *name ? CalcStrID(name, 0) : 0),
      teamNumber(gameSimWorld ? int(gameSimWorld->GetObjectList().TakeSequence()) : 0) {
    if (name) SetName(name);
}

Team::~Team() {
    // Normally Kill has released the members already; a team dropped without Kill must not keep
    // them alive.
    RemoveAll();
}

Controller* Team::GetController() const {
    return static_cast<Controller*>(GetUserData(Controller::kUserDataId));
}

// Passes on only what a setter has stored, so a member of a team without settings keeps its own
// speed and hull.
void Team::ApplySettings(GameEntity* obj) {
    if (velocOn) obj->ApplyTeamSpeed(veloc);
    if (healthOn) obj->ApplyTeamHull(health);
}

void Team::AddMember(GameEntity* obj) {
    if (!obj) return;
    obj->AddRef();
    members.Append(obj);
    // A member already linked to a team stays listed and referenced here, but keeps its link and
    // gets neither the settings nor the repeated order.
    if (obj->aiData && obj->aiData->teamLink > 0) return;
    if (obj->aiData) obj->aiData->teamLink = teamNumber;
    ApplySettings(obj);
    // The cast holds only while the controller attached to the team is an FsmController.
    if (auto* fsm = static_cast<FsmController*>(GetController())) fsm->RepeatCommand();
}

bool Team::RemoveMember(GameEntity* obj) {
    if (!obj) return false;
    if (obj->aiData) obj->aiData->teamLink = 0;
    for (auto* node = members.GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue() == obj) {
            members.Remove(node);
            // Comes after the node is gone, since this may be the last reference; obj must not be
            // used afterwards.
            obj->Release();
            return true;
        }
    }
    return false;
}

void Team::RemoveAll() {
    while (members.GetCount() > 0) RemoveMember(members.GetFirst()->GetValue());
}

GameObject* Team::GetMember(int index) const {
    int i = 0;
    for (auto* node = members.GetFirst(); node; node = node->GetNext(), ++i) {
        if (i == index) return node->GetValue()->AsObject();
    }
    return nullptr;
}

int Team::GetMemberIndex(const GameEntity* obj) const {
    int i = 0;
    for (auto* node = members.GetFirst(); node; node = node->GetNext(), ++i) {
        if (node->GetValue() == obj) return i;
    }
    return -1;
}

void Team::SetVelocForward(float value) {
    velocOn = true;
    veloc = value;
    GameObject* player0 = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    for (auto* node = members.GetFirst(); node; node = node->GetNext()) {
        // The first player's object keeps its own values; with no world or no such player, player0
        // is null.
        if (node->GetValue()->AsObject() != player0) ApplySettings(node->GetValue());
    }
}

void Team::SetCurHealth(float value) {
    healthOn = true;
    health = value;
    GameObject* player0 = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    for (auto* node = members.GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue()->AsObject() != player0) ApplySettings(node->GetValue());
    }
}

void Team::Kill() {
    // The controller is killed while the team still has its members; only then are they released.
    if (Controller* controller = GetController()) controller->Kill();
    RemoveAll();
    KedoEntity::Kill();
}

TeamController::TeamController(Team* team) : FsmController(team) {}

Team* TeamController::GetTeam() const {
    return static_cast<Team*>(GetObject());
}

void TeamController::Update(float dt) {
    Team* team = GetTeam();
    // The members are walked along the list; after a removal (rare) the walk finds its place again
    // by index, as the removal may have changed the list in any way.
    const auto* node = team ? team->GetMembers().GetFirst() : nullptr;
    for (int i = 0; node;) {
        GameEntity* member = node->GetValue();
        if (!member->IsLive() || !member->GetUserData(Controller::kUserDataId)) {
            team->RemoveMember(member);
            node = team->GetMembers().GetFirst();
            // With members a, b, c and b dead, b is met at i = 1; the walk restarts at a, steps
            // once and lands on c, which now has index 1.
            for (int j = 0; node && j < i; ++j) node = node->GetNext();
        } else {
            node = node->GetNext();
            ++i;
        }
    }
    // Runs after the pruning, so the orders meet only members that are live and have a controller.
    FsmController::Update(dt);
}

template class ControllerClassInternal<TeamController>;

TeamControllerManager::~TeamControllerManager() {
    ReleaseTeams();
    RemoveEveryController();
}

Team* TeamControllerManager::GetTeam(int number) const {
    auto* node = teams.Find(number);
    return node ? node->GetValue() : nullptr;
}

void TeamControllerManager::AddTeam(Team* team) {
    // The reference is taken only if the insert succeeds, so it matches one stored entry.
    if (team && teams.Insert(team, team->GetTeamNumber())) team->AddRef();
}

void TeamControllerManager::RemoveTeam(Team* team) {
    if (!team) return;
    if (auto* node = teams.Find(team->GetTeamNumber())) {
        Team* held = node->GetValue();
        teams.Remove(node);
        held->Release();
    }
}

void TeamControllerManager::ReleaseTeams() {
    while (auto* node = teams.GetFirst()) {
        Team* team = node->GetValue();
        teams.Remove(node);
        team->Release();
    }
}

void TeamControllerManager::Cleanup() {
    ReleaseTeams();
    RemoveEveryController();
}

namespace {

class StandardTeamControllerManagerWrapper : public TeamControllerManagerWrapper {
public:
    StandardTeamControllerManagerWrapper() : TeamControllerManagerWrapper("StandardTeamCtrlMgr") {}
    TeamControllerManager* Build() override { return new TeamControllerManager; }
};

constinit FactoryRegistry<TeamControllerManagerWrapper, 16>
    gManagerFactories("team controller manager loader");

// Registers at start-up; lives for the whole program.
StandardTeamControllerManagerWrapper gStandardTeamCtrlMgr;

} // namespace

TeamControllerManagerWrapper::TeamControllerManagerWrapper(const char* name) {
    // The reference taken here stands for the registry's entry; Flush gives it back for factories
    // made on demand.
    if (gManagerFactories.Add(CalcLowerCRC(name, 0), this, name)) AddRef();
}

TeamControllerManagerWrapper::~TeamControllerManagerWrapper() {
    gManagerFactories.Remove(this);
}

TeamControllerManagerWrapper* TeamControllerManagerLoader::UseItem(const char* name) {
    unsigned int crc = CalcLowerCRC(name, 0);
    if (TeamControllerManagerWrapper* w = gManagerFactories.Find(crc)) return w;
    auto* made = new TeamControllerManagerWrapper(name);
    // Looked up again instead of returning made: if the registry refused it, Release drops the
    // only reference and the result is null.
    TeamControllerManagerWrapper* w = gManagerFactories.Find(crc);
    made->Release();
    return w;
}

void TeamControllerManagerLoader::Flush() {
    // The standard factory is a static object: only factories made on demand are dropped.
    for (int i = gManagerFactories.Count() - 1; i >= 0; --i) {
        // The walk runs down from the last index so that a removal does not make it skip an entry.
        TeamControllerManagerWrapper* w = gManagerFactories.At(i);
        if (w == &gStandardTeamCtrlMgr) continue;
        gManagerFactories.Remove(w);
        w->Release();
    }
}
