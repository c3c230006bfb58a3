// The base of the tasks a formation controller runs for its whole flock: a small machine of
// sub-states (start, follow, attack, defend, done) and the slot computation that places every
// member around the leader along the formation's heading.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/app/FsmTask.h"

class FormationFlock;
class FormationFlockCtrl;
class GameObject;

class Rv_FormationFlockTask : public FsmTask {
public:
    enum SubState : int { START = 1, FOLLOW = 2, ATTACK = 3, DEFEND = 4, DONE = 5 };

    Rv_FormationFlockTask(FormationFlockCtrl* owner, GameObject* target);

    void Kill() override;
    void Execute() override;
    bool Done() const override { return state == DONE; }
    virtual void InitState() = 0;
    virtual void CleanState() = 0;
    virtual void DoState() = 0;

    FormationFlockCtrl* GetFormationController() const;
    FormationFlock* GetFormationFlock() const;
    GameObject* GetLeader() const;
    // Turns the heading toward the leader's direction and stores every member's slot.
    void CalculateFollowPositions(float dt);
    int GetSubState() const { return state; }
    float GetHeading() const { return heading; }
    void SetHeading(float h) { heading = h; }

protected:
    // The formation's heading from the leader's forward direction.
    void HeadingFromLeader();
    // Tells every follower the order (the leader excepted).
    void Broadcast(int code, int targetHandle = 0, class Path* path = nullptr, long flags = 0);

    int state = DONE;
    int pendingState = -1;
    int target = 0;
    bool leaderSlowed = false;
    float heading = 0.0f;
    bool hasTarget = false;
    KedoVector3 defendPosition{0.0f, 0.0f, 0.0f};
};
