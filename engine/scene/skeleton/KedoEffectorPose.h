// The pose of one effector in one channel, and the blend of an effector's poses over all channels
// into the primary channel's pose.
#pragma once

#include <cstdint>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoSkeletonEndEffectorNode;

class KedoEffectorPose {
public:
    // The node's local position (free), the point to aim at (single link) or the chain's end point
    // (double link).
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoQuaternion rotation;
    float weight = 1.0f;          // blend weight of the channel for this effector
    float animationWeight = 1.0f; // what the channel's animation gives this effector
    uint8_t enabled = 1;          // a disabled pose takes no part in blending
    uint8_t additive = 0;         // blend on top of the poses before it instead of towards this one
    uint32_t freeFlag = 0;        // 1 when the effector is free
    KedoSkeletonEndEffectorNode* effector = nullptr;
    // The same effector's pose in the next opened channel. Starting from a primary pose, the chain
    // visits that effector's pose in every channel in opening order.
    KedoEffectorPose* next = nullptr;

    // On a primary pose: replaces its position and rotation by the blend of its chain, each enabled
    // channel pose in turn weighted by weight times animation weight. Without a chain nothing
    // changes.
    void BlendChannels();
};
