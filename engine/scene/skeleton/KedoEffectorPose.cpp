// Blending one effector's poses over the channels of a skeleton.
#include "engine/scene/skeleton/KedoEffectorPose.h"

// The base is the first channel's pose, so a first channel at full weight reproduces itself and an
// additive first channel lands on top of its own pose.
void KedoEffectorPose::BlendChannels() {
    const KedoEffectorPose* first = next;
    if (!first) return;
    position = first->position;
    rotation = first->rotation;
    for (const KedoEffectorPose* c = first; c; c = c->next) {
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
