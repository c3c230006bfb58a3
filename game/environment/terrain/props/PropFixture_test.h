// Tests only: a prop generator started on a flat (or shaped) terrain with a foliage map of the
// test's choosing, the ".prp" file put on the disc first.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/config/VarSys.h"
#include "game/app/AppTestFixture_test.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/TerrainTestWorld_test.h"
#include "game/environment/terrain/props/PropCluster.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropLayer.h"
#include "game/environment/terrain/props/PropModelMesh.h"
#include "game/environment/terrain/props/PropObject.h"
#include "game/objects/model/PhysicsManager.h"

namespace proptest {

class PropTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ResetWorldGrid();
        foliage.assign(131072, 0);
    }
    void TearDown() override {
        PropGenerator::Destroy();
        if (terrain) terrain->Release();
        terrain = nullptr;
        PhysicsManager::Get()->RemoveAll();
        AppTest::TearDown();
        ResetWorldGrid();
    }
    // Sets the foliage nibble of cell (lx, lz).
    void SetFoliage(int lx, int lz, int nibble) {
        unsigned char& byte = foliage[lx * 256 + (lz >> 1)];
        byte = (lz & 1) ? (unsigned char)((byte & 0x0F) | (nibble << 4))
                        : (unsigned char)((byte & 0xF0) | nibble);
    }
    // Fills every foliage cell of cluster cell (cx, cz) with the nibble.
    void SetClusterFoliage(int cx, int cz, int nibble) {
        for (int lz = 8 * cz; lz < 8 * cz + 8; ++lz)
            for (int lx = 8 * cx; lx < 8 * cx + 8; ++lx) SetFoliage(lx, lz, nibble);
    }
    // Starts the worlds with the ".prp" text (none when empty) and the generator on "valley".
    void Start(const std::string& prp) {
        if (!prp.empty()) Put("valley.prp", prp);
        StartWorlds();
        terrain = new (true) terraintest::FunctionTerrain;
        PropGenerator::Setup(terrain, foliage.data(), "data/terrain/valley.ter");
    }
    static KedoMatrix LookingNorth(float x, float z) {
        KedoMatrix m;
        m.position = KedoVector4(x, 10.0f, z, 1.0f);
        return m;
    }
    // Starts with one layer of mesh props of the shape filling cluster cell (32, 32) and the view
    // at the eye; answers that cell's cluster.
    PropCluster* StartShapedCluster(KedoCollision* shape, const KedoMatrix& eye);
    static int BoundClusters() {
        int n = 0;
        for (int i = 0; i < PropGenerator::GetClusterCount(); ++i)
            n += PropGenerator::GetCluster(i)->GetCell() >= 0;
        return n;
    }

    std::vector<unsigned char> foliage;
    terraintest::FunctionTerrain* terrain = nullptr;
};

// A mesh model made in place, without files: a shape when asked, drawn to 300 m.
inline PropModelMesh* ShapedModel(KedoCollision* shape) {
    auto* model = new PropModelMesh;
    model->mMaxDist = 300.0f;
    model->mCollision = shape;
    return model;
}

inline PropCluster* PropTest::StartShapedCluster(KedoCollision* shape, const KedoMatrix& eye) {
    SetClusterFoliage(32, 32, 1);
    Start("");
    PropGenerator::GetLayer(0).AddModel(ShapedModel(shape));
    PropGenerator::GetLayer(0).NormaliseFrequencies();
    PropGenerator::UpdateView(eye);
    return PropGenerator::GetCluster(PropGenerator::GetBinding(32 * 64 + 32) - 1);
}

} // namespace proptest
