// Tests only: a terrain whose heights and hidden cells come from functions, on the default world
// grid (1024 cells of 8 m, height steps of 0.1 m), counting the heights it is asked for.
#pragma once

#include <functional>

#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/Terrain.h"
#include "game/objects/model/GameObjectDescriptor.h"

namespace terraintest {

class FunctionTerrain : public Terrain {
public:
    FunctionTerrain() : Terrain(GameObjectDescriptor("test.ter")) {}

    int GetTerY(int x, int z) const override {
        ++reads;
        return height ? height(x, z) : 0;
    }
    int GetHidden(int x, int z) const override { return hidden ? hidden(x, z) : 0; }

    std::function<int(int, int)> height;
    std::function<int(int, int)> hidden;
    mutable int reads = 0;
};

} // namespace terraintest
