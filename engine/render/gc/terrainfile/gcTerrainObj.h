// The console terrain: reads a whole ".gxw" terrain file (header, height grid, normal indices,
// colour, light and alpha maps, foliage and zone layers, quad tree) into a scene object.
//
// Header, 1152 bytes (words 32-bit big-endian):
//   4 bytes at 0x000: unused
//   4 bytes at 0x004: version (3 or more)
//   4 bytes at 0x008: world size in grid units
//   4 bytes at 0x00C: N, height samples per side (2 to 1024)
//   4 bytes at 0x010: foliage flag
//   4 bytes at 0x014: metres per grid (float)
//   4 bytes at 0x018: height granularity, metres per height unit (float)
//  16 bytes at 0x01C: extent words (min x, max x, min z, max z)
//  20 bytes at 0x02C: unused
//  64 bytes at 0x040: 16 tile texture scales (float, textures per metre)
// 512 bytes at 0x080: 16 tile texture names, 32 bytes each
// 512 bytes at 0x280: 16 tile detail texture names, 32 bytes each
// Body: N x N heights (signed 16-bit), section word, N x N normal indices, section word, colour
// map (CMPR, M x M, mip-mapped up to 10 levels; M = N rounded up to a power of two), section word,
// light map (CMPR, M/2 x M/2, one level), section word, alpha-map count and that many maps laid
// out like the colour map, section word, foliage layer (0x20000 bytes, only with the flag), no-go
// layer (0x40000), go layer (0x20000), the quad tree (TerrainQuadTree.h). Section words are
// little-endian and not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/KedoTerrain.h"
#include "engine/render/gc/terrainfile/TerrainQuadTree.h"

class gcNativeSurface;
class KedoSurface;
class KedoCamera;
class KedoLight;

class gcTerrainObj : public KedoTerrain {
public:
    KEDO_TYPE(gcTerrainObj, KedoTerrain)

    static constexpr int kHeaderBytes = 1152;
    static constexpr int kTiles = 16;
    static constexpr int kNameBytes = 32;
    static constexpr int kAlphaMaps = 2;
    static constexpr uint32_t kFoliageBytes = 0x20000;
    static constexpr uint32_t kNoGoBytes = 0x40000;
    static constexpr uint32_t kGoBytes = 0x20000;
    static constexpr int32_t kMinSamples = 2;
    static constexpr int32_t kMaxSamples = 1024;

    // Loads FileName(name). Ok() is false, with a message reported, when the file is missing or
    // malformed.
    gcTerrainObj(KedoVideo* video, const char* name);
    // The terrain file of a name: its last three characters replaced by "gxw", so a three-letter
    // extension becomes "gxw" (and "valley" becomes "valgxw").
    static std::string FileName(const char* name);
    // Loads a terrain file already in memory (tests and fuzzing).
    gcTerrainObj(KedoVideo* video, const uint8_t* bytes, std::size_t size);
    ~gcTerrainObj() override;

    // Whether the leaves of the files loaded next carry LOD index lists (the game's start-up switch).
    static void SetLodIndices(bool on) { sLodIndices = on; }
    static bool GetLodIndices() { return sLodIndices; }

    // The maps' side for N samples: N when it is a power of two, else the next power of two (at
    // least 2).
    static int32_t MapSize(int32_t n);

    bool Ok() const override { return mOk; }
    const KedoHeightMap* GetHeightMap() const override { return mOk ? &mHeightMap : nullptr; }
    // The terrain lighting answers this once it exists; until then the ground is white.
    KedoColor GetColor(const KedoVector3& position) const override;
    void SetEnvMapInfo(KedoVideo* video, bool enable, int index, KedoTerrainEnvMapCallback callback) override;
    void SetSpecularInfo(KedoVideo* video, bool enable, const char* texture, int count,
                         char** masks) override;
    // Darkens the ground under `object` with the shadow texture `shadowCamera` made of it, projected
    // from `light` (gcTerrainShadow.cpp).
    void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* object,
                          KedoLight* light) override;
    void EnableDetail(bool on) override { mDetailEnabled = on; }

    // ---- Drawing (gcTerrainRender.cpp) ---------------------------------------------------------
    // Draws the terrain and its eight mirrored copies for the camera; the matrix and flags are not
    // used.
    void Render(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    // The nine copies seen from a camera whose world matrix is `cameraMatrix`, with its near and far
    // distances and the near plane's width and height.
    void CRender(const KedoMatrix& cameraMatrix, float nearDistance, float farDistance, float nearWidth,
                 float nearHeight) const;
    // The quad-tree walk of one copy, nearest quadrant first.
    void RRender(_QTreeNode* node) const;
    // Whether the node's box (placed by the current copy's transform) lies wholly outside one of the
    // view planes.
    static bool FullyClipped(const _QTreeNode* node);
    // Draws a leaf as a near or a far patch; true when near.
    bool RenderPatch(_QTreeNode* node) const;
    void RenderNearPatch(_QTreeNode* node) const;
    void RenderFarPatch(_QTreeNode* node) const;
    // The shadow pass's quad-tree walk (gcTerrainShadow.cpp).
    void Shadow_RRender(_QTreeNode* node) const;
    bool ShadowScissor(const _QTreeNode* node, uint32_t out[4]) const;

    // The patch vertex cache and the shared patch display list, built once per run.
    static void VBuffer_Init();
    // Makes the leaf's vertices current, filling a buffer (the least recently drawn one) when the
    // leaf has none.
    void VBuffer_GetBuffer(_QTreeNode* node) const;
    // Records this terrain's texture matrices (tile and detail scales) into the matrix display list.
    void TEVMAN_Init();
    static void TEVMAN_NearPatchSetup(int layers);
    static void TEVMAN_FarPatchSetupNoOverlay(int layers);
    static void TEVMAN_SetSpecularPass(int stage, int coordinate, int map, float strength);

    // What Render and SetSpecularInfo keep (tests and tools read them).
    const KedoVector3& GetExtentMin() const { return mExtentMin; }
    const KedoVector3& GetExtentMax() const { return mExtentMax; }
    float GetSpecularValue() const { return mSpecularValue; }
    bool GetSpecularEnabled() const { return mSpecularEnabled; }
    KedoSurface* GetSpecularTexture() const { return mSpecularTexture; }
    KedoSurface* GetSpecularMask(int tile) const {
        return tile >= 0 && tile < kTiles ? mSpecularMasks[tile] : nullptr;
    }
    KedoSurface* GetEnvMapSurface() const { return mEnvMapSurface; }
    bool GetEnvMapEnabled() const { return mEnvMapEnabled; }
    int GetEnvMapIndex() const { return mEnvMapIndex; }
    KedoTerrainEnvMapCallback GetEnvMapCallback() const { return mEnvMapCallback; }
    KedoSurface* GetGreyRamp() const { return mGreyRamp; }

    gcNativeSurface* GetColorMap() const { return mOk ? mColorMap : nullptr; }
    gcNativeSurface* GetLightMap() const { return mOk ? mLightMap : nullptr; }
    gcNativeSurface* GetAlphaMap(int slot) const {
        return slot >= 0 && slot < kAlphaMaps ? mAlphaMaps[slot] : nullptr;
    }

    // What was read, for the renderer and for inspection.
    const std::string& GetError() const { return mError; }
    uint32_t GetVersion() const { return mVersion; }
    int32_t GetSamples() const { return mSamples; }
    int32_t GetMapSize() const { return mMapSize; }
    uint32_t GetAlphaMapCount() const { return mAlphaMapCount; } // as the file gives it
    const char* GetTileName(int tile) const { return mTileNames[tile]; }
    const char* GetDetailName(int tile) const { return mDetailNames[tile]; }
    KedoSurface* GetTileTexture(int tile) const { return mTileTextures[tile]; }
    KedoSurface* GetDetailTexture(int tile) const { return mDetailTextures[tile]; }
    const uint8_t* GetNormalIndices() const { return mNormals.data(); }
    uint8_t* const* GetNormalRows() const { return mNormalRows.data(); }
    const _QTreeNode* GetQuadTree() const { return mRoot; }
    bool GetDetailEnabled() const { return mDetailEnabled; }
    // Which alpha map (1-based, 0 for none) and channel (1 red, 2 green, 3 blue) holds each tile's
    // blend weight: the tiles with a texture name, taken in order, are k = 0, 1, 2...; tile k
    // reads map k / 3 + 1, channel k mod 3 + 1.
    int GetAlphaMapOfTile(int tile) const { return mAlphaLut[tile]; }
    int GetAlphaChannelOfTile(int tile) const { return mAlphaSwap[tile]; }

private:
    void Load(const uint8_t* bytes, std::size_t size);
    bool ReadHeader(const uint8_t* bytes, std::size_t size);
    bool ReadBody(const uint8_t* bytes, std::size_t size, std::size_t& offset);
    gcNativeSurface* ReadMap(const uint8_t* bytes, std::size_t size, std::size_t& offset, int32_t side,
                             bool mipmapped, uint32_t flags, const char* what);
    void FetchTextures();
    bool Fail(const std::string& message);

    static bool sLodIndices;

    bool mOk = false;
    std::string mError;
    KedoVideo* mVideo = nullptr;
    uint32_t mVersion = 0;
    int32_t mSamples = 0;
    int32_t mMapSize = 0;
    uint32_t mAlphaMapCount = 0;
    _QTreeNode* mRoot = nullptr;
    char mTileNames[kTiles][kNameBytes + 1] = {};
    char mDetailNames[kTiles][kNameBytes + 1] = {};
    KedoSurface* mTileTextures[kTiles] = {};
    KedoSurface* mDetailTextures[kTiles] = {};
    gcNativeSurface* mColorMap = nullptr;
    gcNativeSurface* mLightMap = nullptr;
    gcNativeSurface* mAlphaMaps[kAlphaMaps] = {};
    bool mDetailEnabled = true;
    KedoHeightMap mHeightMap;
    int mAlphaLut[kTiles] = {};
    int mAlphaSwap[kTiles] = {};

    std::vector<int16_t> mHeights;
    std::vector<int16_t*> mHeightRows;
    std::vector<uint8_t> mNormals;
    std::vector<uint8_t*> mNormalRows;
    // The foliage (when present), no-go and go layers, one after another as in the file.
    std::unique_ptr<uint8_t[]> mLayers;

    // Environment map and specular settings, kept for the terrain renderer.
    bool mEnvMapEnabled = false;
    int mEnvMapIndex = -1;
    KedoSurface* mEnvMapSurface = nullptr;
    KedoTerrainEnvMapCallback mEnvMapCallback = nullptr;
    bool mSpecularEnabled = false;
    KedoSurface* mSpecularTexture = nullptr;
    KedoSurface* mSpecularMasks[kTiles] = {};
    // The specular strength of the frame being drawn.
    mutable float mSpecularValue = 0.0f;
    KedoSurface* mGreyRamp = nullptr;
    KedoVector3 mExtentMin;
    KedoVector3 mExtentMax;
};
