// Teams: named groups of game objects steered as a whole by one team controller. A team's number
// comes from the live-object registry's sequence counter, so a handle names either an object or a
// team, never both. The team-controller manager owns a mission's teams by number.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoTree.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/Controller.h"
#include "game/app/FsmController.h"

class GameEntity;
class GameObject;

class Team : public KedoEntity {
public:
    KEDO_TYPE(Team, KedoEntity)

    explicit Team(const char* name);
    ~Team() override;
    const char* GetTypeName() const override { return "Team"; }

    virtual void AddMember(GameEntity* obj);
    virtual void AddMemberWithOffset(GameObject*, const KedoVector3&) {}
    virtual bool RemoveMember(GameEntity* obj);
    virtual void RemoveAll();
    virtual GameObject* GetMember(int index) const;
    virtual void SetVelocForward(float value);
    virtual void SetCurHealth(float value);
    // The member a formation keeps its slots around; teams without a formation have none.
    virtual GameObject* GetFormationLeader() const { return nullptr; }
    void Kill() override;

    int GetMemberIndex(const GameEntity* obj) const;
    // The members in order, for a walk over all of them (GetMember walks from the first each time).
    const KedoSimList<GameEntity*>& GetMembers() const { return members; }
    int GetMemberCount() const { return members.GetCount(); }
    int GetTeamNumber() const { return teamNumber; }
    unsigned int GetNameId() const { return nameId; }
    Controller* GetController() const;

private:
    void ApplySettings(GameEntity* obj);

    KedoSimList<GameEntity*> members;
    unsigned int nameId;
    int teamNumber;
    bool velocOn = false;
    float veloc = 0.0f;
    bool healthOn = false;
    float health = 0.0f;
};

class TeamController : public FsmController {
public:
    KEDO_TYPE(TeamController, FsmController)

    explicit TeamController(Team* team);
    Team* GetTeam() const;
    void Update(float dt) override;
    // A plain team controller maps no order to a state: its orders are only kept.
    void ChangeState(int) override {}
    void InitState() override {}
    void CleanState() override {}
    void DoState() override {}
    virtual GameObject* GetAttackTarget(GameObject*, Team*) const { return nullptr; }
};

class TeamControllerManager : public ControllerClassInternal<TeamController> {
public:
    TeamControllerManager() = default;
    ~TeamControllerManager() override;

    Team* GetTeam(int number) const;
    void AddTeam(Team* team);
    void RemoveTeam(Team* team);
    void Cleanup() override;
    int GetTeamCount() const { return teams.GetCount(); }

private:
    void ReleaseTeams();
    KedoSimTree<Team*, int> teams;
};

// A named factory of team-controller managers.
class TeamControllerManagerWrapper : public KedoSimUnknown {
public:
    explicit TeamControllerManagerWrapper(const char* name);
    ~TeamControllerManagerWrapper() override;
    virtual TeamControllerManager* Build() { return nullptr; }
};

class TeamControllerManagerLoader {
public:
    // The factory registered under the name; one that builds nothing is registered when absent.
    static TeamControllerManagerWrapper* UseItem(const char* name);
    static void Flush();
};
