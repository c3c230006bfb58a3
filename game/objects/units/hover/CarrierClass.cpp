/*
 * Defines the two carrier prototypes and builds further carrier classes from a parent and a file,
 * each owning its drop-off sound until destruction.
 */
#include "game/objects/units/hover/CarrierClass.h"

#include "game/objects/model/GameObject.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/hover/CarrierPhysics.h"

KEDO_TYPE_DEFINE(CarrierClass);

CarrierClass gCarrierClass("carrier");
CarrierClass gRv_CarrierClass("Rv_Carrier");

CarrierClass::CarrierClass(const char* name, const CarrierClass& parent, const KedoFile& file)
    : FlyerClass(name, parent, file) {
    // The parent's sound is null when the parent is a prototype.
    dropoffSound = new SoundClass(name, parent.dropoffSound, "dropoffSound", file);
    // Without a mesh there is no object to own the physics, so none is made.
    if (GetMesh()) EquipTemplate(new (true) CarrierPhysics(GetMesh(), KedoRigidBodyDesc{1.0f}, *this));
}

CarrierClass::~CarrierClass() {
    if (dropoffSound) dropoffSound->Release();
    dropoffSound = nullptr;
}

GameObjectClass* CarrierClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new CarrierClass(name, *this, file);
}
