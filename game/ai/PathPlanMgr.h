// The path planner's time slice. (Stand-in: nothing to plan yet.)
#pragma once

class PathPlanMgr {
public:
    static void Update() {}
};
