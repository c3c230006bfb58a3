// Blending one effector's poses over the channels of a skeleton.
#include "engine/scene/skeleton/KedoEffectorPose.h"

#include <cmath>

namespace {

// Interpolate(q, q, 1), the first channel's rotation blended onto itself at full weight, without the
// blend's arithmetic where it cannot change q: for a finite q near unit length the linear blend
// 0 * q + 1 * q is q itself, bit for bit, and its squared length is the dot product already taken.
// Anything else goes the general way.
KedoQuaternion OntoItself(const KedoQuaternion& q) {
    const float c = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!std::isfinite(c) || !(1.0f - c < 0.01f)) return Interpolate(q, q, 1.0f);
    if (!(std::fabs(c - 1.0f) > 0.0001f)) return q;
    const float k = rsqrt(c);
    return {q.x * k, q.y * k, q.z * k, q.w * k};
}

} // namespace

// The base is the first channel's pose, so a first channel at full weight reproduces itself and an
// additive first channel lands on top of its own pose.
void KedoEffectorPose::BlendChannels() {
    const KedoEffectorPose* first = next;
    if (!first) return;
    position = first->position;
    rotation = first->rotation;
    const KedoEffectorPose* c = first;
    if (c->enabled && !c->additive && c->weight * c->animationWeight == 1.0f) {
        // The usual base channel: its own pose at full weight.
        const float w = c->weight * c->animationWeight;
        position = position * (1.0f - w) + c->position * w;
        rotation = OntoItself(rotation);
        c = c->next;
    }
    for (; c; c = c->next) {
        if (!c->enabled) continue;
        const float w = c->weight * c->animationWeight;
        if (c->additive) {
            position = position * (1.0f - w) + (position + c->position) * w;
            rotation = Interpolate(rotation, rotation * c->rotation, w);
        } else {
            position = position * (1.0f - w) + c->position * w;
            rotation = Interpolate(rotation, c->rotation, w);
        }
    }
}
