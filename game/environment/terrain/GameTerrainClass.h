// The class of the game terrain: its prototype is registered under the label "gterrain", and its
// Build makes the world terrain, loads the terrain file named by the placement record and adds the
// terrain to physics, the scene and the simulation world's terrain slot.
#pragma once

#include "game/objects/model/GameObjectClass.h"

class GameTerrainClass : public GameObjectClass {
public:
    // The prototype constructor; terrain classes are of category 5.
    explicit GameTerrainClass(const char* label);
    GameTerrainClass(const char* name, const GameObjectClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // A new game terrain (with one reference for the caller), now the world terrain. A terrain
    // file that cannot be loaded is reported and leaves the ground flat at the default height.
    GameObject* Build(const GameObjectDescriptor& desc) const override;
};

// The prototype.
extern GameTerrainClass gameTerrainClass;
