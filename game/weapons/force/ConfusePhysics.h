// The behaviour of the confuse power: always idle, a use happens in one instant: the cost, the
// start sound, the force effect (made on the first use and kept until the power goes), and a scan
// that selects the objects in its cone that it can see. Nothing is done to the selection.
#pragma once

#include "game/weapons/force/ForcePhysics.h"

class ConfuseClass;

class ConfusePhysics : public ForcePhysics {
public:
    KEDO_TYPE(ConfusePhysics, ForcePhysics)

    static constexpr int kMaxCandidates = 1024;

    ConfusePhysics(KedoObject* weaponObject, const ConfuseClass& c);
    ConfusePhysics(const ConfusePhysics& other, KedoObject* newObject);

    using ForcePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;

    // The scan from the weapon's position along its forward axis; how many objects it selected.
    int ApplyConfuse(float dt, const KedoVector3& origin, const KedoVector3& direction);
    int GetSelected() const { return mSelected; }

private:
    void AfterEffect() override;

    float mFireDelay = 0.0f;
    float mLifeSpan = 0.0f;
    float mRadius = 0.0f;
    float mAngle = 0.0f;
    int mSelected = 0;
    float mStep = 0.0f;
};
