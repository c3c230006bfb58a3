// A skeleton drives the nodes of an object tree from animation poses. It is loaded from a skeleton
// file listing end effectors, each naming a node by its name CRC; AttachObject binds them to the
// nodes of a tree. The primary channel holds one pose per effector; channels fill the poses and
// SolvePose writes them into the bound nodes.
//
// Per step a user advances the channels (KedoEffectorChannel::AdvanceTime), mixes them when there
// are several (KedoMultiChannelSkeleton::MixChannels), then calls SolvePose. The skeleton holds plain
// pointers to the bound nodes and must not outlive the tree it is bound to.
#pragma once

#include "engine/core/KedoArray.h"
#include "engine/core/KedoUnknown.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"

class KedoFile;
class KedoObject;

using KedoEffectorList = KedoArray<KedoSkeletonEndEffectorNode>;

class KedoSkeleton : public KedoUnknown {
public:
    KEDO_TYPE(KedoSkeleton, KedoUnknown)

    // Loads a skeleton file. One that cannot be opened or read gives a skeleton without effectors,
    // after a message naming the file.
    explicit KedoSkeleton(const char* fileName);
    // The same from an open file; the name is for messages.
    KedoSkeleton(const KedoFile& file, const char* fileName);
    // Copies the version and the effectors (bindings included, until AttachObject is called on the
    // copy) and the primary channel's id; the fresh primary channel copies each pose's flags,
    // position and rotation, with weights 1, no animation, unlimited plays and zero root deltas.
    KedoSkeleton(const KedoSkeleton& other);
    KedoSkeleton& operator=(const KedoSkeleton&) = delete;
    ~KedoSkeleton() override;

    // Binds the effectors to the nodes of the tree below and including root (see the source for
    // the rule of each version). Effectors whose name occurs nowhere keep their binding.
    void AttachObject(KedoObject* root);
    // The first effector in file order with that name CRC, or null.
    KedoSkeletonEndEffectorNode* FindEffectorByNameCRC(unsigned int crc) const;
    // The solve pass: each primary pose through its effector's solver, in effector order, but for
    // the primary channel's unread poses (KedoEffectorChannel::SetUnread).
    void SolvePose();

    // 0 when the effectors came from a "SKEL" chunk, 1 from "SKL2".
    int GetVersion() const { return mVersion; }
    const KedoEffectorList& GetEffectors() const { return mEffectors; }
    int GetEffectorCount() const { return mEffectors.GetCount(); }
    KedoSkeletonEndEffectorNode& GetEffector(int i) const { return mEffectors[i]; }
    KedoEffectorChannel& GetPrimaryChannel() { return mPrimaryChannel; }
    const KedoEffectorChannel& GetPrimaryChannel() const { return mPrimaryChannel; }

protected:
    // One pose through its effector's solver; nothing without an effector.
    static void SolveOne(const KedoEffectorPose& pose) {
        const KedoSkeletonEndEffectorNode* e = pose.effector;
        if (!e) return;
        switch (e->GetEffectorType()) {
        case KedoSkeletonEndEffectorNode::kFree:
            e->SolveFreeNode(pose);
            break;
        case KedoSkeletonEndEffectorNode::kSingleLink:
            e->SolveSingleLinkNode(pose);
            break;
        case KedoSkeletonEndEffectorNode::kDoubleLink:
            e->SolveDoubleLinkNode(pose);
            break;
        default:
            break;
        }
    }

private:
    void Load(const KedoFile& file, const char* fileName);

    unsigned char mVersion = 0;
    KedoEffectorList mEffectors;
    KedoEffectorChannel mPrimaryChannel;
};
