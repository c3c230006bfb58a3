/*
 * Passes one request at a time to PathPlanner and records the outcome in it. FindPath takes a
 * reference and starts the forward search, and Update runs a slice per call, switching once to the
 * reverse search if the limit is passed. Finish or TerminateCurrentRequest then gives the
 * reference back.
 */
#include "game/ai/paths/PathPlanMgr.h"

#include "game/ai/AiMap.h"
#include "game/ai/GridSpace.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/ai/paths/PathRequest.h"

PathRequest* PathPlanMgr::sPathRequest = nullptr;
bool PathPlanMgr::sSearchingForward = false;
KedoVector3 PathPlanMgr::sSrcPt{0.0f, 0.0f, 0.0f};
KedoVector3 PathPlanMgr::sDestPt{0.0f, 0.0f, 0.0f};

void PathPlanMgr::Finish(bool succeeded) {
    PathRequest* request = sPathRequest;
    sPathRequest = nullptr;
    // The flags are set before Release, which may drop the last reference.
    request->done = true;
    request->succeeded = succeeded;
    request->Release();
}

bool PathPlanMgr::FindPath(KedoVector3& src, KedoVector3& dest, int unitSize, PathRequest* request,
                           float radius) {
    // A requester that did not wait would otherwise leave the earlier one waiting for ever.
    if (sPathRequest && sPathRequest != request) Finish(false);
    // Adding before releasing keeps a request alive when it is passed again while still pending.
    if (request) request->AddRef();
    if (sPathRequest) sPathRequest->Release();
    sPathRequest = request;
    if (!request) {
        PathPlanner::Reset();
        return true;
    }
    request->done = false;
    request->succeeded = false;
    sSearchingForward = true;
    sSrcPt = src;
    sDestPt = dest;
    int start = AiMap::GetCellIndex(src.x, src.z);
    int goal = AiMap::GetCellIndex(dest.x, dest.z);
    PathPlanner::FindPath(&GridSpace::sGridSpace, start, goal, unitSize, request, radius);
    return true;
}

void PathPlanMgr::Update() {
    if (!sPathRequest) return;
    const bool done = PathPlanner::Update(kSliceSteps);
    if (done) {
        // A search that is done without a route leaves the request with no points.
        const bool succeeded = sPathRequest->GetPointCount() > 0;
        if (succeeded && !sSearchingForward) sReverseNodes(sPathRequest);
        Finish(succeeded);
        return;
    }
    // At 76 expansions a slice, 44 slices make 3,344, within the limit; the 45th makes 3,420.
    if (PathPlanner::GetNodesExplored() <= kExpansionLimit) return;
    if (sSearchingForward) {
        sSearchingForward = false;
        PathPlanner::FindReversePath();
    } else {
        Finish(false);
    }
}

void PathPlanMgr::TerminateCurrentRequest() {
    if (!sPathRequest) return;
    sPathRequest->Release();
    sPathRequest = nullptr;
    PathPlanner::Reset();
}

void PathPlanMgr::sReverseNodes(Path* path) {
    if (!path || path->GetPointCount() < 2) return;
    // Each point from the second on is moved to the head in turn.
    auto& list = path->points;
    auto* node = list.GetFirst()->GetNext();
    while (node) {
        // Read before the node is removed. Points 0 1 2 become 1 0 2, then 2 1 0.
        auto* next = node->GetNext();
        list.Prepend(node->GetValue());
        list.Remove(node);
        node = next;
    }
}
