// The class of every flyer, labels "flyer" and "Rv_Flyer": the hover class plus a second band of
// speeds and turn rates, landing and take-off heights, deploy and undeploy animations and the sound
// heard at take-off and landing. Its template gets a FlyerPhysics and a cargo record.
#pragma once

#include "game/objects/units/hover/FlyerTuning.h"
#include "game/objects/units/hover/HoverCraftClass.h"

class FlyerClass : public HoverCraftClass {
public:
    KEDO_TYPE(FlyerClass, HoverCraftClass)

    // The take-off sound comes first, the landing sound second; both read the one key.
    enum FlyerSound { kTakeoffSound, kLandingSound, kFlyerSounds };
    static constexpr const char* kSoundKey = "takeoffSound";

    explicit FlyerClass(const char* label);
    FlyerClass(const char* name, const FlyerClass& parent, const KedoFile& file);
    ~FlyerClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    FlyerTuning flight;
    KedoAnimation* animDeploy = nullptr; // one reference each
    KedoAnimation* animUndeploy = nullptr;
    SoundClass* flyerSounds[kFlyerSounds] = {}; // one reference each; none on a prototype

protected:
    // Puts a flyer physics built from this class, with a cargo record, on the template; the carrier
    // calls it with its own physics.
    void EquipTemplate(class FlyerPhysics* physics);

private:
    void ReadFlight(const KedoFile& file);
    void ReadDeployAnimations(const KedoFile& file);
};

extern FlyerClass gFlyerClass;
extern FlyerClass gRv_FlyerClass;
