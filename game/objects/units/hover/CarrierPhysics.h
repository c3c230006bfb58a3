// The physics of a carrier: a flyer that holds other units, each with one of its nodes kept at a
// node of the carrier every step, and sets them all down when it lands or dies. While cargo hangs
// under it the carrier's rest heights are raised, so that it lands on its cargo rather than
// through it.
#pragma once

#include "game/objects/units/hover/FlyerPhysics.h"

#include <vector>

class CarrierClass;

class CarrierPhysics : public FlyerPhysics {
public:
    KEDO_TYPE(CarrierPhysics, FlyerPhysics)

    // One carried unit.
    struct CargoData {
        KedoObject* carrierNode = nullptr; // the carrier's node it hangs from
        GameObject* cargo = nullptr;       // one reference
        KedoObject* cargoNode = nullptr;   // the cargo's node held at the carrier node
        bool destroyWithCarrier = false;
        bool wasRecipient = false; // the cargo's collision switch before it was attached
    };

    CarrierPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const CarrierClass& cls);
    CarrierPhysics(const CarrierPhysics& other, KedoObject* owner);
    ~CarrierPhysics() override;
    CarrierPhysics& operator=(const CarrierPhysics&) = delete;

    void Kill() override;
    using FlyerPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // The flyer's step; once landed, every cargo is set down in the order it was attached.
    void ApplyDynamics(float dt) override;
    void ApplyKinematics(float dt) override;
    void UpdateSounds() override;

    // Holds the cargo (frozen, out of collisions) with its node at the carrier's node. A null node
    // stands for the object itself.
    void AttachCargo(KedoObject* carrierNode, GameObject* cargo, KedoObject* cargoNode,
                     bool destroyWithCarrier);
    // Moves every live cargo under its node and lets go of the ones that died.
    void UpdateCargo();

    int GetCargoCount() const { return int(mCargo.size()); }
    const CargoData& GetCargo(int i) const { return mCargo[size_t(i)]; }
    float GetSavedTerrainRestHeight() const { return mSavedTerrainRest; }
    float GetSavedObjectRestHeight() const { return mSavedObjectRest; }

protected:
    SoundObject* mDropoffSound = nullptr; // one reference

private:
    void DropHead();
    void DropAll();

    std::vector<CargoData> mCargo; // in attach order
    float mSavedTerrainRest = 0.0f;
    float mSavedObjectRest = 0.0f;
};
