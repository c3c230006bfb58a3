// The three effector solvers: free, aimed and two-bone chain.
#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"

#include <cmath>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoTrig.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/skeleton/KedoEffectorPose.h"

namespace {

constexpr float kPi = 3.1415927f;

// The turn that aims the node's x axis at p: yaw a about z, then pitch b. Also gives a and b.
KedoQuaternion AimAt(const KedoVector3& p) {
    const float a = Kedo_atan2(p.y, p.x);
    const float h = p.x * Kedo_cos(a) + p.y * Kedo_sin(a);
    const float b = Kedo_atan2(-p.z, h);
    const float sb = Kedo_sin(b / 2.0f), cb = Kedo_cos(b / 2.0f);
    const float sa = Kedo_sin(a / 2.0f), ca = Kedo_cos(a / 2.0f);
    return {-sb * sa, sb * ca, cb * sa, cb * ca};
}

// A turn by angle about the z axis.
KedoQuaternion TurnZ(float angle) {
    return {0.0f, 0.0f, Kedo_sin(angle / 2.0f), Kedo_cos(angle / 2.0f)};
}

} // namespace

void KedoSkeletonEndEffectorNode::SolveSingleLinkNode(const KedoEffectorPose& pose) const {
    if (!object) return;
    object->SetRotation(pose.rotation * AimAt(pose.position));
    object->SetPosition({0.0f, 0.0f, 0.0f});
}

// The bound node is the chain's middle joint, its parent the root joint. The middle joint bends by c
// about its z axis so that the chain's end lies at the target's distance; the root joint aims at the
// target and turns back by s so that the bent chain still ends on it.
void KedoSkeletonEndEffectorNode::SolveDoubleLinkNode(const KedoEffectorPose& pose) const {
    if (!object) return;
    KedoObject* parent = object->GetParent();
    if (!parent) return;

    const KedoVector3& p = pose.position;
    const float l1 = offset.x;
    const float l2 = offset.y;
    const float k = offset.z;

    const float d2 = p.x * p.x + p.y * p.y + p.z * p.z;
    const float d = d2 > 0.0f ? std::sqrt(d2) : 0.0f;

    float c, s;
    if (d2 > (l1 + l2) * (l1 + l2)) {
        // Out of reach: stretched straight.
        c = 0.0f;
        s = Kedo_atan2(0.0f, d);
    } else if (d2 < (l1 - l2) * (l1 - l2)) {
        // Too close: folded back on itself.
        c = kPi;
        s = Kedo_atan2(0.0f, d);
    } else {
        // The law of cosines for the bend. A link of length 0 leaves no triangle to solve (and a
        // zero divisor): the chain is then taken as straight.
        const float divisor = 2.0f * l1 * l2;
        const float cosC = divisor != 0.0f ? (d2 - l1 * l1 - l2 * l2) / divisor : 1.0f;
        const float sinSq = 1.0f - cosC * cosC;
        const float sinC = sinSq > 0.0f ? std::sqrt(sinSq) : 0.0f;
        c = Kedo_atan2(k * sinC, cosC);
        s = Kedo_atan2(-l2 * k * sinC * d, (l1 + l2 * cosC) * d);
    }

    object->SetRotation(TurnZ(c));
    object->SetPosition({l1, 0.0f, 0.0f});
    parent->SetRotation((TurnZ(s) * pose.rotation) * AimAt(p));
    parent->SetPosition({0.0f, 0.0f, 0.0f});
}
