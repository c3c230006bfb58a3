// One end effector of a skeleton: the node it drives (by name CRC, and once bound by pointer), how a
// pose is applied to that node, and the solvers that apply it.
#pragma once

#include <cstring>

#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoEffectorPose.h"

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
    // The free solve is inline: every step solves most of a skeleton's poses with it.
    void SolveFreeNode(const KedoEffectorPose& pose) const;
    void SolveSingleLinkNode(const KedoEffectorPose& pose) const;
    void SolveDoubleLinkNode(const KedoEffectorPose& pose) const;
};

inline void KedoSkeletonEndEffectorNode::SolveFreeNode(const KedoEffectorPose& pose) const {
    if (!object) return;
    // A pose part that holds still is not written again: setting the same rotation would only work
    // the same matrix rows out once more. A position watcher is told of every write, as always.
    if (std::memcmp(&object->GetRotation(), &pose.rotation, sizeof(KedoQuaternion)) != 0)
        object->SetRotation(pose.rotation);
    if (std::memcmp(&object->GetPosition(), &pose.position, sizeof(KedoVector3)) != 0 ||
        object->GetPositionWatcher())
        object->SetPosition(pose.position);
}
