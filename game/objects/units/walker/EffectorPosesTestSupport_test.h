#pragma once
// The poses of a craft's effector nodes, for tests that compare a craft that draws with one that
// does not, bit for bit.
#include <cstring>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/objects/units/CraftPhysics.h"

struct EffectorNodePose {
    KedoQuaternion rotation;
    KedoVector3 position;
};

// Every effector node's rotation and position, in the skeleton's effector order.
inline std::vector<EffectorNodePose> EffectorNodePoses(const CraftPhysics* p) {
    std::vector<EffectorNodePose> out;
    const KedoMultiChannelSkeleton* s = p->GetSkeleton();
    for (int i = 0; i < s->GetEffectorCount(); ++i) {
        const KedoObject* node = s->GetEffector(i).object;
        out.push_back({node->GetRotation(), node->GetPosition()});
    }
    return out;
}

inline bool SameBits(const EffectorNodePose& a, const EffectorNodePose& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The index of the effector of that name, or -1.
inline int EffectorIndex(const CraftPhysics* p, const char* name) {
    const KedoMultiChannelSkeleton* s = p->GetSkeleton();
    for (int i = 0; i < s->GetEffectorCount(); ++i)
        if (s->GetEffector(i).nameCRC == CalcStrID(name, 0)) return i;
    return -1;
}
