// A game object: a scene entity that takes part in the simulation under a sequence number.
// (Stand-in: only what the application core needs until the object classes are built.)
#pragma once

#include "engine/scene/mesh/KedoEntity.h"

class GameObjectClass;
class Physics;
class StatusData;
struct Rv_AiData;

class GameObject : public KedoEntity {
public:
    KEDO_TYPE(GameObject, KedoEntity)

    GameObject() = default;
    const char* GetTypeName() const override { return "GameObject"; }

    void SetNameCRC(unsigned int crc) { mNameCRC = crc; }
    unsigned int GetSeqNo() const { return mSeqNo; }
    void SetSeqNo(unsigned int seq) { mSeqNo = seq; }
    int GetPlayerIndex() const { return mPlayerIndex; }
    void SetPlayerIndex(int player) { mPlayerIndex = player; }
    int GetTeam() const { return mTeam; }
    void SetTeam(int team) { mTeam = team; }
    GameObjectClass* GetClass() const { return mClass; }
    void SetClass(GameObjectClass* cls) { mClass = cls; }

    // Parts the object may carry (not owned here); null when it has none.
    Rv_AiData* aiData = nullptr;
    StatusData* statusData = nullptr;
    Physics* physics = nullptr;

private:
    unsigned int mSeqNo = 0;
    int mPlayerIndex = -1;
    int mTeam = 0;
    GameObjectClass* mClass = nullptr;
};
