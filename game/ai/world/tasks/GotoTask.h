// The task of the GOTO, FOLLOW and PATROL states: follows a given path leg by leg, goes to a point,
// or chases an object along a two-point path made anew when the object moves far from its goal. It
// can wait for a leader that must stay ahead on the path, and can end by standing and shooting.
#pragma once

#include "game/ai/world/tasks/Rv_Task.h"

class PathFollower;

class GotoTask : public Rv_Task {
public:
    // Along a path (GOTO, PATROL).
    GotoTask(Rv_Controller* owner, Path* path, bool startAtClosest, bool topSpeed);
    // Along a path behind a leader (FOLLOW with a path).
    GotoTask(Rv_Controller* owner, Path* path, GameObject* leader);
    // After an object (GOTO or FOLLOW an object); without one the task is done at once.
    GotoTask(Rv_Controller* owner, GameObject* target, bool shootAtEnd);
    // To a point.
    GotoTask(Rv_Controller* owner, const KedoVector3& point);
    ~GotoTask() override;

    bool IsTerminatingPoint() const override;
    PathFollower* GetFollower() const { return follower; }
    bool IsLeaderAhead() const;

protected:
    void InitState() override;
    void CleanState() override;
    void DoState() override;
    bool DoStateProlog() const { return subState != TASK_DONE; }

private:
    void GeneratePath();
    bool ProcessTargetObject();
    void StartLeg();
    float TopSpeed() const;

    PathFollower* follower = nullptr;
    KedoVector3 goal{0.0f, 0.0f, 0.0f};
    bool shootAtEnd = false;
    bool authoredPath = false;
    int leaderHandle = 0;
    bool topSpeed = false;
};
