// The planner's front end: one request at a time in world coordinates, one slice per simulation
// turn. A forward search that grows past its limit gives way to a search from the goal back to the
// start; when that one grows past the limit too, the request fails.
#pragma once

#include "engine/core/KedoVector.h"

class Path;
class PathRequest;

class PathPlanMgr {
public:
    // Expansions per slice are kSliceSteps + 1; the limit is tested between slices.
    static constexpr int kSliceSteps = 75;
    static constexpr int kExpansionLimit = 3375;

    // Starts planning for a unit of that size class; radius in metres, negative for the goal cell
    // itself. A request still pending is ended as failed. Always true.
    static bool FindPath(KedoVector3& src, KedoVector3& dest, int unitSize, PathRequest* request,
                         float radius);
    // One slice; once per simulation turn.
    static void Update();
    static bool IsBusy() { return sPathRequest != nullptr; }
    // Abandons the pending request (its done flag stays false) and frees the planner.
    static void TerminateCurrentRequest();
    static void sReverseNodes(Path* path);

    static PathRequest* sPathRequest;
    static bool sSearchingForward;
    static KedoVector3 sSrcPt, sDestPt;

private:
    static void Finish(bool succeeded);
};
