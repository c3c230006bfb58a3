// AI data of a unit: the user data that makes a unit, building or mine visible to the AI. It lists
// the object's target points and keeps who shot whom and when, and the group the object belongs to.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class Rv_AiData : public KedoUserData {
public:
    static constexpr int kMaxTargetPoints = 16;
    // The record's user-data id and type id.
    static constexpr unsigned int kUserDataId = CalcLowerCRC("Rv_AiData", 0);
    // How long a player's shot counts as recent, in seconds.
    static constexpr float kPlayerShotMemory = 1.0f;

    explicit Rv_AiData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}

    bool IsTypeID(unsigned int id) const override { return id == kUserDataId || KedoUserData::IsTypeID(id); }
    unsigned int GetTypeID() const override { return kUserDataId; }
    using KedoUserData::CreateClone;
    // A record for a copy of the unit: everything copied but the target points, which belong to
    // the original's tree (the copy's own are added when it is built).
    KedoUserData* CreateClone(KedoObject* owner, bool) override {
        auto* copy = new (true) Rv_AiData(owner);
        if (copy) copy->CopyRecords(*this);
        return copy;
    }

    // Appends a target point; false when the list is full.
    bool AddTargetPoint(KedoObject* node) {
        if (targetCount >= kMaxTargetPoints) return false;
        targets[targetCount++] = node;
        return true;
    }

    // Whether a player's unit shot at this one within the last second of simulation time.
    bool GetPlayerShotMe(float now) const { return now - playerShotTime < kPlayerShotMemory; }

    // The handle of the last object whose shot damaged this one, 0 for none.
    int lastAttacker = 0;
    // Simulation time of the last damaging shot from an object whose team treats this one as enemy.
    float lastEnemyHitTime = -10.0f;
    // The handle of the last object this one damaged, and when.
    int lastVictim = 0;
    float lastFireTime = -10.0f;
    // Simulation time of the last shot of a player's unit that reached this one.
    float playerShotTime = -100.0f;
    // The name id of the class of the last shot that damaged this one.
    unsigned int lastShotClass = 0;
    // The number of the group (group, flock or squad) that claims the unit; 0 or less when none.
    int teamLink = 0;
    // The unit's team number, 0 when unset.
    int team = 0;
    // When and from where the unit was last popped to its formation slot (the radar eases its mark).
    float radarTime = -100.0f;
    KedoVector3 radarPosition;
    // Nodes of the unit that aimers pick from (not referenced: they belong to the unit's tree).
    KedoObject* targets[kMaxTargetPoints] = {};
    int targetCount = 0;

private:
    void CopyRecords(const Rv_AiData& other) {
        lastAttacker = other.lastAttacker;
        lastEnemyHitTime = other.lastEnemyHitTime;
        lastVictim = other.lastVictim;
        lastFireTime = other.lastFireTime;
        playerShotTime = other.playerShotTime;
        lastShotClass = other.lastShotClass;
        teamLink = other.teamLink;
        team = other.team;
        radarTime = other.radarTime;
        radarPosition = other.radarPosition;
    }
};

// The AI data of an object, or null.
inline Rv_AiData* gGetAiData(const KedoObject* object) {
    KedoUserData* data = object ? object->GetUserData(Rv_AiData::kUserDataId) : nullptr;
    return data && data->IsTypeID(Rv_AiData::kUserDataId) ? static_cast<Rv_AiData*>(data) : nullptr;
}
