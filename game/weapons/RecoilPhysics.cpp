#include "game/weapons/RecoilPhysics.h"

KEDO_TYPE_DEFINE(RecoilPhysics);

RecoilPhysics::RecoilPhysics(KedoObject* node, const RecoilDesc& desc, const GameObjectClass& cls)
    : Physics(node, KedoRigidBodyDesc{1.0f}, cls, PORT_RECOIL), mDesc(desc) {}

RecoilPhysics::RecoilPhysics(const RecoilPhysics& other, KedoObject* owner)
    : Physics(other, owner), mDesc(other.mDesc) {}

KedoTransform* RecoilPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) RecoilPhysics(*this, owner);
}
