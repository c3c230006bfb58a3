/*
 * Kicks a node back along its own axis when a kick message arrives and slides it home at a
 * constant rate. Axis and rest point are taken once, at construction or cloning; each step
 * rebuilds the position from them and the remaining offset, so rounding does not accumulate.
 */
#include "game/weapons/RecoilPhysics.h"

#include "engine/core/KedoMatrix.h"
#include "engine/scene/objects/KedoObject.h"

KEDO_TYPE_DEFINE(RecoilPhysics);

RecoilPhysics::RecoilPhysics(KedoObject* node, const RecoilDesc& desc, const GameObjectClass& cls)
    : Physics(node, KedoRigidBodyDesc{1.0f}, cls, PORT_RECOIL), mDesc(desc) {
    TakeRest();
}

RecoilPhysics::RecoilPhysics(const RecoilPhysics& other, KedoObject* owner)
    : Physics(other, owner), mDesc(other.mDesc) {
    TakeRest();
}

void RecoilPhysics::TakeRest() {
    const KedoObject* node = GetOwner();
    if (!node) return;
    const KedoMatrix m = node->GetObjectMatrix();
    mAxis = KedoVector3(m.front.x, m.front.y, m.front.z);
    mRest = node->GetPosition();
}

KedoTransform* RecoilPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) RecoilPhysics(*this, owner);
}

void RecoilPhysics::ApplyDynamics(float dt) {
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    while (GetInputPort().Pop(channel, value))
        if (channel == kKickChannel) mOffset = mDesc.distance; // several kicks in one step count once
    // Placed before the offset shrinks, so the kick's own step shows the full distance: 0.5 at
    // recovery 2 and steps of 1/16 s gives 0.5, 0.375, 0.25.
    if (KedoObject* node = GetOwner()) node->SetPosition(mRest - mAxis * mOffset);
    mOffset -= dt * mDesc.recovery;
    if (mOffset < 0.0f) mOffset = 0.0f;
}
