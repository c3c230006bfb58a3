// A recoil part: a node of a unit that kicks back when a weapon under it fires and returns.
// (Stand-in: the part and its description; the kick and its recovery come with the weapons.)
#pragma once

#include "game/objects/Physics.h"

// How far a recoil part kicks back and how fast it returns.
struct RecoilDesc {
    float distance = 0.0f;
    float recovery = 0.0f;
};

class RecoilPhysics : public Physics {
public:
    KEDO_TYPE(RecoilPhysics, Physics)

    RecoilPhysics(KedoObject* node, const RecoilDesc& desc, const GameObjectClass& cls);
    RecoilPhysics(const RecoilPhysics& other, KedoObject* owner);
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    const RecoilDesc& GetDesc() const { return mDesc; }

private:
    RecoilDesc mDesc;
};
