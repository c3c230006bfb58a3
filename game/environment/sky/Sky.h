// The sky manager: the fog, visibility, sun and ambient light of the running mission (and of the
// shell's background), read from and written to a ".sky" file, applied to the renderer, tinted
// under water once a frame, and the sky layers drawn before each view's scene. Free functions over
// global records; the layers live in their own files.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class FScope;
class KedoCamera;
class KedoLight;
class SkyWriter;
struct KedoColorValue;

// Layer switches of SkyInfo::enableBits.
enum : uint32_t {
    SKY_ENABLE_DOME = 0x1,
    SKY_ENABLE_STARS = 0x2,
    SKY_ENABLE_FLAT = 0x4,
    SKY_ENABLE_CLOUDS = 0x8,
    SKY_ENABLE_SPRITES = 0x10,
    SKY_ENABLE_SUN = 0x20,
    SKY_ENABLE_NO_MIRRORS = 0x40,
    SKY_ENABLE_FIXED = 0x200,
    SKY_ENABLE_FOGSKY = 0x400,
    SKY_ENABLE_FULLSPHERE = 0x1000,
};

// The renderer's fog modes.
enum KedoFogMode : int32_t {
    KEDO_FOG_NONE = 0,
    KEDO_FOG_EXP = 1,
    KEDO_FOG_EXP2 = 2,
    KEDO_FOG_LINEAR = 3,
    KEDO_FOG_REVEXP = 4,
    KEDO_FOG_REVEXP2 = 5,
};

struct SkyInfo {
    KedoColor fogColor;
    float fogNear;
    float fogFar;
    float visibilityRange;
    float sunAzimuth;   // radians
    float sunElevation; // radians
    KedoColor sunColor;
    KedoColor ambientColor;
    KedoColor flatColor;
    char sunTextureName[32];
    uint32_t enableBits;
    int32_t fogRamp;
};

extern SkyInfo skyInfo;
// skyInfo as the last Build_Sky applied it.
extern SkyInfo skyOriginalInfo;
// The sun's forward axis.
extern KedoVector3 Sun_Vector;
extern KedoLight* Sun_Light;
extern char envBitmapName[32];
extern bool sHeatHazeFlag;

void Init_Sky();
void Load_Sky(const char* name);
void Build_Sky();
void Save_Sky(const char* name);
void Export_Sky(const char* name);
void Import_Sky(const char* name);
const char* Load_SkyFile();
const char* Save_SkyFile();
const char* Export_SkyFile();
const char* Import_SkyFile();
void Close_Sky();
// Draws the enabled layers for a view, before its scene; the second argument is not read.
void Draw_Sky(KedoCamera* camera, int pass);
// Hands the sky's terrain settings to the world terrain once it exists (see SkyTerrainInfo.h).
void SkyTerrainInitializeTerrain();
// Once a frame after the turns: the under-water test and tint. The step is not read.
void Update_Light_Model(float dt);

void ProcessSky(FScope* block);
void ProcessSkyInfo(FScope* key);
void ProcessSunInfo(FScope* key);
// The sun on its great circle by one angle in degrees, as the sun block's "Angle" key sets it.
void SetSunAngle(float degrees);
void SaveSkyInfo(SkyWriter& file);
void SaveSunInfo(SkyWriter& file);

void GetTerrainFogColor(KedoColor& out);
void GetTerrainFogColorValue(KedoColorValue& out);
void GetTerrainFogRange(float& fogNear, float& fogFar);
void GetTerrainVisibilityRange(float& out);
void SetTerrainFogColor(KedoColor colour);
void SetTerrainFogColorValue(const KedoColorValue& colour);
void SetTerrainFogRange(float fogNear, float fogFar);
void SetTerrainFogRamp(KedoFogMode mode);
void SetTerrainVisibilityRange(float range);
// After a view: the fog render states again from skyInfo (the view may have changed them).
void RestoreSkyFog();

// The current sky file's base name followed by ".sky"; empty after a failed load.
const char* CurrentSkyName();
// The far distance the world file's camera entry gave.
extern float gSkyDistance;
// A colour as the renderer takes it in one render-state word: red in the top byte.
int32_t SkyColorWord(KedoColor c);
