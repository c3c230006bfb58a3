// The status data of a unit: hull, shield, three ammunition kinds and an invincibility timer,
// attached to the object as user data. (Stand-in: the values and limits that the application core
// and the power-ups read and write; damage, regeneration and explosions come with the unit kinds.)
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class StatusData : public KedoUserData {
public:
    KEDO_TYPE(StatusData, KedoUserData)

    static constexpr unsigned int kUserDataId = 0xFBCD164A;
    enum AmmoKind { kPrimary = 0, kSecondary = 1, kSpecial = 2, kAmmoKinds = 3 };

    explicit StatusData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}
    // The status data attached to an object, or null. Inline, with the type id spelled out, so that
    // the application core's teams can ask it without linking the object model.
    static StatusData* Get(const KedoObject* object) {
        KedoUserData* data = object ? object->GetUserData(kUserDataId) : nullptr;
        return data && data->IsTypeID(CalcLowerCRC("StatusData", 0)) ? static_cast<StatusData*>(data)
                                                                     : nullptr;
    }

    KedoUserData* CreateClone(KedoObject* owner) override;
    using KedoUserData::CreateClone;

    void SetHull(float value) { hull = value; }
    float GetHull() const { return hull; }
    // The shield absorbs first, the rest comes off the hull; a hull below 0 sets the exploded flag.
    void ApplyDamage(float damage);
    bool IsExploded() const { return exploded; }

    float hull = 0.0f;
    float maxHull = 0.0f;
    float shield = 0.0f;
    float maxShield = 0.0f;
    float ammo[kAmmoKinds] = {};
    float maxAmmo[kAmmoKinds] = {};
    float invincibleTime = 0.0f;
    bool exploded = false;
};
