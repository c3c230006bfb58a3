// Puts an end effector's node where a pose asks, by the solve its link count calls for.
#pragma once

#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"

inline void SolveEffector(const KedoSkeletonEndEffectorNode& effector, const KedoEffectorPose& pose) {
    switch (effector.GetEffectorType()) {
    case KedoSkeletonEndEffectorNode::kSingleLink:
        effector.SolveSingleLinkNode(pose);
        break;
    case KedoSkeletonEndEffectorNode::kDoubleLink:
        effector.SolveDoubleLinkNode(pose);
        break;
    default:
        effector.SolveFreeNode(pose);
        break;
    }
}
