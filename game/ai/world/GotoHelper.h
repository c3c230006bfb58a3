// Drives a unit to one destination: straight along a segment, straight at the goal, along a
// two-point line when the grid shows it clear, or along a route asked of the path planner, waited
// for while the unit stands still and re-planned when the way to the next point turns out blocked.
// The unit's obstacle avoidance has the first say each update; otherwise the unit physics turns
// the goal into vehicle controls.
#pragma once

#include "engine/core/KedoVector.h"

class GameObject;
class Path;
class PathFollower;
class PathRequest;
class Rv_Controller;

class GotoHelper {
public:
    enum State : int {
        NONE,
        START,
        DIRECT,
        PLAN,
        REQUEST,
        WAIT_ROUTE,
        TO_POINT,
        FOLLOW_ROUTE,
        SEGMENT,
        NO_ROUTE,
        DONE,
    };

    explicit GotoHelper(Rv_Controller* controller);
    ~GotoHelper();
    GotoHelper(const GotoHelper&) = delete;
    GotoHelper& operator=(const GotoHelper&) = delete;

    void Initialize(const KedoVector3& dest, const KedoVector3& start, float speed, GameObject* target,
                    bool direct, bool stopAtEnd);
    void Update();
    void ReleasePathing();
    // One steering step toward the goal; true when the avoidance took over this update.
    bool Move(int avoidanceFlags);

    Path* GetPath() const;
    const KedoVector3& GetGoal() const { return goal; }
    const KedoVector3& GetDestination() const { return destination; }
    int GetState() const { return state; }
    void SetSpeed(float s) { speed = s; }

private:
    void InitState();
    void DoState();
    void InitPlan();
    bool LineClear(const KedoVector3& from, const KedoVector3& to) const;
    GameObject* Unit() const;

    Rv_Controller* controller;
    KedoVector3 destination{0.0f, 0.0f, 0.0f};
    KedoVector3 start{0.0f, 0.0f, 0.0f};
    bool direct = false;
    bool stopAtEnd = false;
    int avoidanceFlags = 0;
    bool recheck = false;
    KedoVector3 goal{0.0f, 0.0f, 0.0f};
    KedoVector3 legStart{0.0f, 0.0f, 0.0f};
    int targetHandle = 0;
    float speed = 0.0f;
    PathRequest* request = nullptr;
    PathFollower* follower = nullptr;
    int state = START;
    int nextState = NONE;
};
