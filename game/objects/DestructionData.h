// How a unit dies: the record its class attaches under its own user-data id, whose death sequence
// the status data starts once when the hull gives out. (Stand-in: no death effects, wrecks or
// death behaviours yet; the sequence removes the unit at once.)
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class GameObject;

class DestructionData : public KedoUserData {
public:
    KEDO_TYPE(DestructionData, KedoUserData)

    static constexpr unsigned int kUserDataId = 0x37D3A974;

    explicit DestructionData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}
    static DestructionData* Get(const KedoObject* object) {
        KedoUserData* data = object ? object->GetUserData(kUserDataId) : nullptr;
        return KedoCast<DestructionData>(data);
    }

    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    using KedoUserData::CreateClone;

    // The death sequence of a live unit.
    virtual void StartDeath(GameObject* object);

    // The end of every death: the object's controllers removed, its physics and itself killed.
    static void RemoveAtOnce(KedoObject* object);
};
