// The physics of lightning buildings: a building whose struck nodes join the sky lightning's target
// list for as long as the placed building lives. Templates register nothing.
#pragma once

#include "game/objects/units/structures/BuildingPhysics.h"

class LightningBuildingClass;

class LightningBuildingPhysics : public BuildingPhysics {
public:
    KEDO_TYPE(LightningBuildingPhysics, BuildingPhysics)

    static constexpr int kMaxNodes = 4;

    LightningBuildingPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc,
                             const LightningBuildingClass& cls);
    // The copy for a placed building registers each of its nodes while the list has room.
    LightningBuildingPhysics(const LightningBuildingPhysics& other, KedoObject* owner);
    // Takes its registered nodes out of the list.
    ~LightningBuildingPhysics() override;
    LightningBuildingPhysics& operator=(const LightningBuildingPhysics&) = delete;

    using BuildingPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    // Adds a node to the target list; false when the list is full.
    static bool Register(KedoObject* node);
    // Takes a node out by moving the last entry into its place; nothing for a node not listed.
    static void Unregister(KedoObject* node);

    unsigned int GetNode(int i) const { return mNodes[i]; }

private:
    unsigned int mNodes[kMaxNodes] = {};
    // The nodes this building put in the list, remembered rather than looked up again when it
    // goes: by then its tree may be taken apart, and a node not found would stay listed.
    KedoObject* mRegistered[kMaxNodes] = {};
};
