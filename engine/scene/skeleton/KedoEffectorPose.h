// The pose of one effector in one channel, and the blend of an effector's poses over all channels
// into the primary channel's pose.
#pragma once

#include <cmath>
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
    // changes. Inline: a mix calls it for every pose of every step.
    void BlendChannels();
};

namespace InternalPose {

// Interpolate(q, q, 1), for the rotations OntoItself does not take itself.
[[gnu::cold]] KedoQuaternion OntoItselfInFull(const KedoQuaternion& q);

// Interpolate(q, q, 1), the first channel's rotation blended onto itself at full weight, without the
// blend's arithmetic where it cannot change q: for a finite q near unit length the linear blend
// 0 * q + 1 * q is q itself, bit for bit, and its squared length is the dot product already taken.
// Anything else goes the general way.
inline KedoQuaternion OntoItself(const KedoQuaternion& q) {
    const float c = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!std::isfinite(c) || !(1.0f - c < 0.01f)) return OntoItselfInFull(q);
    if (!(std::fabs(c - 1.0f) > 0.0001f)) return q;
    const float k = rsqrt(c);
    return {q.x * k, q.y * k, q.z * k, q.w * k};
}

// An additive channel pose c at weight w blended onto the position p and rotation q so far. Out of
// line: few channels add.
[[gnu::cold]] void AddOnto(KedoVector3& p, KedoQuaternion& q, const KedoEffectorPose& c, float w);

} // namespace InternalPose

// The base is the first channel's pose, so a first channel at full weight reproduces itself and an
// additive first channel lands on top of its own pose.
inline void KedoEffectorPose::BlendChannels() {
    const KedoEffectorPose* first = next;
    if (!first) return;
    position = first->position;
    rotation = first->rotation;
    const KedoEffectorPose* c = first;
    if (c->enabled && !c->additive && c->weight * c->animationWeight == 1.0f) {
        // The usual base channel: its own pose at full weight.
        const float w = c->weight * c->animationWeight;
        position = position * (1.0f - w) + c->position * w;
        rotation = InternalPose::OntoItself(rotation);
        c = c->next;
    }
    for (; c; c = c->next) {
        if (!c->enabled) continue;
        const float w = c->weight * c->animationWeight;
        if (c->additive) {
            InternalPose::AddOnto(position, rotation, *c, w);
        } else {
            position = position * (1.0f - w) + c->position * w;
            rotation = Interpolate(rotation, c->rotation, w);
        }
    }
}
