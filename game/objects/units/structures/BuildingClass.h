// The class of buildings, label "building": static structures (bases, towers, bunkers, gates) with
// status values, a skeleton named like their geometry and two animations, a loop and one played
// when a building is placed. Its template carries a BuildingPhysics and AI data; each building
// built gets its status and destruction data and the AI's target points among its nodes.
#pragma once

#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/StatusData.h"

class DestructionData;
class KedoAnimation;
class KedoSkeleton;

class BuildingClass : public GameObjectClass {
public:
    KEDO_TYPE(BuildingClass, GameObjectClass)

    // The prototype of a kind: static, important only when a file says so, immovable.
    explicit BuildingClass(const char* label);
    // A class read from its file: the generic keys, then "[Status]" and the two animations.
    BuildingClass(const char* name, const BuildingClass& parent, const KedoFile& file);
    ~BuildingClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    GameObject* Build(const GameObjectDescriptor& desc) const override;

    KedoSkeleton* skeleton = nullptr;           // one reference
    KedoAnimation* animLoop = nullptr;          // held by the animation cache
    KedoAnimation* animSpawn = nullptr;         // held by the animation cache
    DestructionData* destructionData = nullptr; // one reference
    StatusDesc statusDesc;
};

extern BuildingClass gBuildingClass;
