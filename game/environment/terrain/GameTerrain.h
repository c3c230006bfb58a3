// The terrain used in play: heights, zones and drawing come from the renderer's terrain object,
// loaded from the mission's terrain file, whose grid constants it copies into the world grid. It
// hands the foliage map to the prop generator and the no-go layer to the AI's restriction map,
// starts the scorch decals, and decides which objects take the terrain's light and shadow.
#pragma once

#include <cstdint>
#include <vector>

#include "game/environment/terrain/Terrain.h"

class KedoLight;
class KedoObject;
class KedoTerrain;

class GameTerrain : public Terrain {
public:
    KEDO_TYPE(GameTerrain, Terrain)

    // Before a file is loaded the height bounds are those of a 512-cell square at the centre of
    // the 1024-cell grid.
    static constexpr int kDefaultLowBound = 256;
    static constexpr int kDefaultHighBound = 767;

    explicit GameTerrain(const GameObjectDescriptor& desc);
    ~GameTerrain() override;

    // The renderer terrain draws the ground, then the decals age by the frame step and draw.
    void RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    void SetEnvMapInfo(bool enable, int index, KedoTerrainEnvMapCallback callback) override;
    void SetSpecularInfo(bool enable, const char* texture, int count, char** masks) override;
    void EnableDetail(bool on) override;
    // The stored height of grid vertex (x, z): coordinates wrap around the grid, then clamp to the
    // stored square, so the ground continues flat-edged outside it. The default height when no
    // terrain file is loaded.
    int GetTerY(int x, int z) const final;
    using Terrain::GetColor;
    // The renderer terrain's ground colour; the default colour when no terrain file is loaded.
    KedoColor GetColor(const KedoVector3& position) const override;
    // Nothing is hidden (HidesNone).
    int GetHidden(int, int) const final { return 0; }
    // Loads the terrain file of the name (its last three characters become "gxw"). False, with
    // nothing loaded, when the file cannot be read or its grid does not hold together.
    bool LoadMesh(const char* name) override;
    // Projects a caster's shadow map onto the ground.
    virtual void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                                  KedoLight* light);

    // Whether the object is the world terrain.
    static bool IsTerrain(const KedoObject* object);
    // Whether a visible object takes the terrain's light map, respectively its shadow.
    static bool ReceiveTerrainLight(const KedoObject* object);
    static bool ReceiveTerrainShadow(const KedoObject* object);

    KedoTerrain* GetRendererTerrain() const { return mTerrain; }
    int GetLowBound() const { return mLowBound; }
    int GetHighBound() const { return mHighBound; }
    const uint8_t* GetFoliageMap() const { return mFoliage; }

private:
    // Lets go of the renderer terrain and everything read from it.
    void ReleaseTerrain();

    KedoTerrain* mTerrain = nullptr;
    int mLowBound = kDefaultLowBound;
    int mHighBound = kDefaultHighBound;
    int16_t** mHeightRows = nullptr;  // the renderer terrain's
    uint8_t* mFoliage = nullptr;      // the renderer terrain's, or null
    std::vector<int16_t> mBlockHighs; // the height table's block heights
};

// The world terrain: the game terrain the terrain class built last; null when there is none.
extern GameTerrain* g_GameTerrain;

// Draws a collected dynamic shadow onto the world terrain; nothing without one or when the caster
// is the world terrain itself.
void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster, KedoLight* light);
