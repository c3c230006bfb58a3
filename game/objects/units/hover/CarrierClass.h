// The class of every carrier, labels "carrier" and "Rv_Carrier": a flyer class with the sound heard
// when it sets cargo down. Its template gets a CarrierPhysics.
#pragma once

#include "game/objects/units/hover/FlyerClass.h"

class CarrierClass : public FlyerClass {
public:
    KEDO_TYPE(CarrierClass, FlyerClass)

    explicit CarrierClass(const char* label) : FlyerClass(label) {}
    CarrierClass(const char* name, const CarrierClass& parent, const KedoFile& file);
    ~CarrierClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    SoundClass* dropoffSound = nullptr; // one reference; none on a prototype
};

extern CarrierClass gCarrierClass;
extern CarrierClass gRv_CarrierClass;
