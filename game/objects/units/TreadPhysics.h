// The physics of tread units: they move exactly as hover craft do; at full priority their treads'
// textures then follow the ground speed under each tread.
#pragma once

#include "game/objects/units/hover/HoverPhysics.h"

class TreadClass;
class TreadObject;

class TreadPhysics : public HoverPhysics {
public:
    KEDO_TYPE(TreadPhysics, HoverPhysics)

    static constexpr int kMaxTreads = 8;

    TreadPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const TreadClass& cls);
    // The treads are found again by the build of the unit the copy belongs to.
    TreadPhysics(const TreadPhysics& other, KedoObject* owner);
    ~TreadPhysics() override;
    TreadPhysics& operator=(const TreadPhysics&) = delete;

    using HoverPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;

    // Finds the tread objects named by the CRCs (0 for none) under the owner; a name it lacks
    // leaves that slot empty.
    void InitTreads(const unsigned int* nodeCrcs);
    // Scrolls each tread by the ground speed at the bottom of its box along the unit's forward axis.
    void UpdateTreads(float dt);

    TreadObject* GetTread(int i) const { return mTreads[i]; }

private:
    TreadObject* mTreads[kMaxTreads] = {}; // not referenced: they belong to the unit's tree
};
