// AI data of a unit: the user data that makes a unit visible to the AI. (Stand-in: the team link
// and the list of target points; the AI's records of shots and orders come with the AI.)
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class Rv_AiData : public KedoUserData {
public:
    static constexpr int kMaxTargetPoints = 16;
    // The record's user-data id and type id.
    static constexpr unsigned int kUserDataId = CalcLowerCRC("Rv_AiData", 0);

    explicit Rv_AiData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}

    bool IsTypeID(unsigned int id) const override { return id == kUserDataId || KedoUserData::IsTypeID(id); }
    unsigned int GetTypeID() const override { return kUserDataId; }
    using KedoUserData::CreateClone;
    // A fresh record for a copy of the unit: the unit's own target points are added when it is built.
    KedoUserData* CreateClone(KedoObject* owner, bool) override { return new (true) Rv_AiData(owner); }

    // Appends a target point; false when the list is full.
    bool AddTargetPoint(KedoObject* node) {
        if (targetCount >= kMaxTargetPoints) return false;
        targets[targetCount++] = node;
        return true;
    }

    // Whether a player shot at the unit lately. (Stand-in: set by whoever records the shot.)
    bool GetPlayerShotMe() const { return playerShotMe; }
    bool playerShotMe = false;
    // The handle of the last object that shot the unit, 0 for none.
    int whoShotMe = 0;

    // The number of the group that claims the unit; 0 or less when none.
    int teamLink = 0;
    // The unit's team number, 0 when unset.
    int team = 0;
    // Nodes of the unit that aimers pick from (not referenced: they belong to the unit's tree).
    KedoObject* targets[kMaxTargetPoints] = {};
    int targetCount = 0;
};

// The AI data of an object, or null.
inline Rv_AiData* gGetAiData(const KedoObject* object) {
    KedoUserData* data = object ? object->GetUserData(Rv_AiData::kUserDataId) : nullptr;
    return data && data->IsTypeID(Rv_AiData::kUserDataId) ? static_cast<Rv_AiData*>(data) : nullptr;
}

// Whether the object's group is a formation flock that holds it in formation. (Stand-in: there are
// no formation flocks yet, so no object is in formation.)
inline bool gIsInFormation(const KedoObject*) {
    return false;
}
