// A recoil part: a node of a unit (a gun barrel) that jumps back along its own axis when a weapon
// fires from a fire point below it, then slides forward to rest at its recovery rate. Weapons kick
// it through its input port: any message on channel 5.
#pragma once

#include "game/app/ControlChannels.h"
#include "game/objects/model/Physics.h"

// How far a recoil part kicks back and how fast it returns, in distance units per second.
struct RecoilDesc {
    float distance = 0.0f;
    float recovery = 0.0f;
};

class RecoilPhysics : public Physics {
public:
    KEDO_TYPE(RecoilPhysics, Physics)

    static constexpr unsigned int kKickChannel = ControlChannel::kFirePrimary;

    // Takes its axis (the node's local z) and rest position from the node's placement now.
    RecoilPhysics(KedoObject* node, const RecoilDesc& desc, const GameObjectClass& cls);
    RecoilPhysics(const RecoilPhysics& other, KedoObject* owner);
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    // The part is placed by its own step; it never moves as a body.
    void ApplyKinematics(float) override {}

    const RecoilDesc& GetDesc() const { return mDesc; }
    float GetOffset() const { return mOffset; }

private:
    void TakeRest();

    RecoilDesc mDesc;
    KedoVector3 mAxis{0.0f, 0.0f, 1.0f};
    KedoVector3 mRest{0.0f, 0.0f, 0.0f};
    float mOffset = 0.0f;
};
