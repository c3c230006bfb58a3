// The terrain's environment-map and specular settings, kept with the sky (its "SkyTerrainInfo"
// block) and handed to the world terrain once a mission.
#pragma once

#include <cstdint>

class FScope;
class SkyWriter;

struct SkyTerrainInfo {
    static constexpr int kEnvTextures = 6;
    static constexpr int kSpecularTextures = 16;
    int32_t envMapType;
    int32_t envMapLayer;
    int32_t envTextureCount;
    char envTextures[kEnvTextures][32];
    bool specularEnable;
    char specularFadeTexture[32];
    char specularTextures[kSpecularTextures][32];
};

extern SkyTerrainInfo skyTerrainInfo;

void SkyTerrainInit();
void ProcessSkyTerrainInfo(FScope* block);
void ProcessEnvMapInfo(FScope* key);
void ProcessTerrainSpecularInfo(FScope* key);
void SaveSkyTerrainInfo(SkyWriter& file);
// Once a mission, after the world terrain exists; a sky loaded later does not reach the terrain.
void SkyTerrainInitializeTerrain();
