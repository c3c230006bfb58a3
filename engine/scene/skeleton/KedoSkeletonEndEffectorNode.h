// One end effector of a skeleton: the node it drives (by name CRC, and once bound by pointer), how a
// pose is applied to that node, and the solvers that apply it.
#pragma once

#include "engine/core/KedoVector.h"

class KedoEffectorPose;
class KedoObject;

class KedoSkeletonEndEffectorNode {
public:
    // How a pose reaches the node: copied, aimed at a point, or solved as a two-bone chain.
    enum Kind { kFree = 0, kSingleLink = 1, kDoubleLink = 2 };

    // x: length of the upper link, y: length of the lower link, z: bend factor of the double-link
    // solver. Kept but unused by the other kinds.
    KedoVector3 offset{0.0f, 0.0f, 0.0f};
    unsigned int nameCRC = 0;
    KedoObject* object = nullptr; // the bound node; owned by its tree, no reference held
    int kind = kFree;

    int GetEffectorType() const { return kind; }

    // Each writes one pose into the bound node (a double link also into its parent, the chain's
    // root joint). An unbound effector, and a double link whose node has no parent, are left alone:
    // there is nothing to write into.
    void SolveFreeNode(const KedoEffectorPose& pose) const;
    void SolveSingleLinkNode(const KedoEffectorPose& pose) const;
    void SolveDoubleLinkNode(const KedoEffectorPose& pose) const;
};
