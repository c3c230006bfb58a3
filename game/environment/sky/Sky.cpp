/*
 * Holds the sky's settings in one global record, skyInfo, and carries them between the sky file,
 * the renderer and the drawn layers. Init_Sky comes first, since it creates the mirror record that
 * parsing fills. Load_Sky resets the layers and parses the file through ProcessSky, then Build_Sky
 * turns skyInfo into textures, a material, the sun light and render states. Draw_Sky submits
 * layers according to skyInfo.enableBits, and Update_Light_Model overrides the light and ambient
 * colours while the camera is under water. Close_Sky drops the references that Build_Sky took.
 */
#include "game/environment/sky/Sky.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderItem.h"
#include "engine/render/KedoTextureOverlay.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/effects/HeatHazeManager.h"
#include "game/environment/sky/CoronaFeature.h"
#include "game/environment/sky/MirrorClass.h"
#include "game/environment/sky/SkyClouds.h"
#include "game/environment/sky/SkyCommand.h"
#include "game/environment/sky/SkyDome.h"
#include "game/environment/sky/SkyFlat.h"
#include "game/environment/sky/SkyFog.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyPointsClass.h"
#include "game/environment/sky/SkyPuff.h"
#include "game/environment/sky/SkySprites.h"
#include "game/environment/sky/SkyTerrainInfo.h"
#include "game/environment/sky/SkyTextureOverlay.h"
#include "game/environment/sky/SkyWorldTerrain.h"
#include "game/environment/sky/SkyWriter.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/environment/weather/SplatClass.h"
#include "game/environment/weather/WetInfo.h"
#include "game/views/GameCamera.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The values are positional and must follow the field order of SkyInfo; a field added in the
// middle of the struct shifts those after it.
SkyInfo skyInfo = {KedoColor(128, 128, 128, 255),
                   200.0f,
                   300.0f,
                   500.0f,
                   0.0f,
                   1.5707964f,
                   KedoColor(128, 128, 128, 255),
                   KedoColor(128, 128, 128, 255),
                   KedoColor(128, 128, 128, 255),
                   "",
                   SKY_ENABLE_DOME,
                   KEDO_FOG_LINEAR};
// Copies the values above, which works because globals of one source file are initialised in the
// order of their definitions.
SkyInfo skyOriginalInfo = skyInfo;
KedoVector3 Sun_Vector(0.0f, -1.0f, 0.0f);
KedoLight* Sun_Light = nullptr;
char envBitmapName[32] = "";
bool sHeatHazeFlag = false;
float gSkyDistance = 0.0f;

namespace {

// The world file keeps a sky name of its own: this one is the manager's.
char skyName[32] = "";
// These three pointers own a reference each, which Build_Sky takes and ReleaseRef gives back.
KedoSurface* envTexture = nullptr;
KedoSurface* sunTexture = nullptr;
KedoMaterial* sunMaterial = nullptr;

// No length is passed along with a state list, so the closing zero pair has to stay last; the
// lists built further down end in {} for the same reason.
KedoRenderState SkyHorizon_renderStates[] = {{16u, 1}, {10u, 5}, {11u, 6}, {3u, 0}, {7u, 0},
                                             {1u, 1},  {38u, 0}, {17u, 0}, {0u, 0}};
KedoSurfaceStage SkyHorizon_surfaceStages[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                               {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                               {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};

constexpr uint32_t kFogColorState = 20, kFogModeState = 21, kFogStartState = 22, kFogEndState = 23,
                   kAmbientState = 39;

KedoVideo* Video() {
    return KedoCamera::mVideo;
}

KedoCamera* CurrentCamera() {
    return gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
}

void RecordCamera() {
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
}

// Copies the bits of the float rather than its value, for states that carry a float in an integer
// word: 1.0f becomes 0x3F800000, where a cast would give 1.
int32_t FloatWord(float f) {
    int32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Without a video device the states are dropped silently. The fog setters still store their values
// in skyInfo, so a later Build_Sky or RestoreSkyFog can send them.
void SetStates(KedoRenderState* list) {
    if (KedoVideo* video = Video()) video->SetRenderStates(list);
}

// Clears the pointer as well as releasing it, so Build_Sky and Close_Sky can both call this in any
// order without releasing twice.
template <class T>
void ReleaseRef(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The name without folders or extension, followed by ".sky", cut to fit the 32-byte field.
void SetSkyName(const char* path) {
    const char* start = path ? path : "";
    // Moves the start past each separator found, so the part after the last one remains:
    // "data\sky/dusk.sky" leaves "dusk.sky". The colon covers a bare drive prefix such as
    // "c:dusk".
    for (const char* p = start; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    char base[256];
    std::snprintf(base, sizeof base, "%s", start);
    // Cuts at the last dot only, so "dusk.v2.sky" keeps "dusk.v2" as its base name.
    if (char* dot = std::strrchr(base, '.')) *dot = '\0';
    // A base name of more than 27 characters is cut so that ".sky" still fits.
    constexpr size_t kBase = sizeof skyName - 5;
    if (std::strlen(base) > kBase) {
        host::os::Report("Sky: base name \"%s\" is longer than %zu characters; cut\n", base, kBase);
        base[kBase] = '\0';
    }
    std::snprintf(skyName, sizeof skyName, "%.27s.sky", base);
}

void ProcessKeys(FScope* block, void (*handler)(FScope*)) {
    ProcessScope(block, handler);
}

// Kill is called while this reference still holds the light; after Release the pointer may dangle,
// so it is cleared at once.
void KillSunLight() {
    if (!Sun_Light) return;
    Sun_Light->Kill();
    Sun_Light->Release();
    Sun_Light = nullptr;
}

// The sun light in the blend's colour: both colours of its descriptor take r, g and b, all else
// kept. The engine's light takes its descriptor when it is made, so a light of another colour is
// made in its place, with the same name, switches and placement.
void TintSunLight(const float c[3]) {
    // Sun_Light must not be null here; Update_Light_Model tests it before the call.
    const KedoLightDescriptor& old = Sun_Light->GetDescriptor();
    bool same = true;
    for (int i = 0; i < 3; ++i) same = same && old.color[i] == c[i] && old.secondColor[i] == c[i];
    KedoVideo* video = Video();
    // An exact match keeps the present light, so a steady blend does not create a new one each
    // frame. The same path serves when there is no device to create one with.
    if (same || !video) {
        Sun_Light->SetProperties();
        return;
    }
    // A full copy, so type, range and attenuation carry over and only the first three colour
    // components change.
    KedoLightDescriptor desc = old;
    for (int i = 0; i < 3; ++i) desc.color[i] = desc.secondColor[i] = c[i];
    KedoLight* light = video->CreateLight(desc);
    // If creation fails the old light stays in place with its previous colour.
    if (!light) return;
    light->SetName("sunlight");
    light->SetEnable(true);
    light->SetActive(true);
    light->SetRotation(Sun_Light->GetRotation());
    light->SetPosition(Sun_Light->GetPosition());
    light->SetProperties();
    // The old light goes only now, because the rotation and position were read from it just above.
    KillSunLight();
    Sun_Light = light;
}

} // namespace

// ---- The sky file ------------------------------------------------------------------------------

void ProcessSkyInfo(FScope* key) {
    // Key names are matched by their CRC, computed at compile time for the case labels. Two names
    // with the same CRC would be a duplicate label and fail to compile. A key absent from the file
    // leaves its field as it was, since Load_Sky does not reset skyInfo.
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("FogColor"):
        skyInfo.fogColor = SkyKeys::ReadColor(key);
        break;
    case SkyKeys::Crc("FogRange"):
        // Each NextArg call moves on to the next argument, so near must be read before far.
        skyInfo.fogNear = key->NextArgFloat();
        skyInfo.fogFar = key->NextArgFloat();
        break;
    case SkyKeys::Crc("VisibilityRange"):
        skyInfo.visibilityRange = key->NextArgFloat();
        break;
    case SkyKeys::Crc("AmbientColor"):
        skyInfo.ambientColor = SkyKeys::ReadColor(key);
        break;
    case SkyKeys::Crc("Enable"):
        // Replaces the whole set of layer switches; bits not given in the number are turned off.
        skyInfo.enableBits = uint32_t(key->NextArgInteger());
        break;
    case SkyKeys::Crc("FogRamp"): {
        const int mode = key->NextArgInteger();
        // Held to 0 to 5, the range of KedoFogMode, because Build_Sky casts the number to that
        // enum: -2 becomes 0 and 9 becomes 5.
        skyInfo.fogRamp = mode < 0 ? 0 : mode > 5 ? 5 : mode;
        break;
    }
    default:
        break;
    }
}

void SetSunAngle(float degrees) {
    // One great circle: 90 on the horizon at azimuth pi/2, 180 overhead, 270 on the horizon
    // opposite, 0 straight below.
    constexpr double kTwoPi = 6.2831854820251465;
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -90 degrees
    // becomes 270.
    double a = std::fmod(double(degrees * SkyKeys::kDegToRad), kTwoPi);
    if (a < 0.0) a += kTwoPi;
    constexpr double kPi = kTwoPi / 2.0;
    // Below half a turn the sun climbs on one side, beyond it the sun descends on the other. 135
    // degrees gives azimuth 90 and elevation 135 - 90 = 45; 225 gives azimuth -90 and elevation
    // 270 - 225 = 45. At exactly 180 both formulas give an elevation of 90.
    if (a < kPi) {
        skyInfo.sunAzimuth = float(kPi / 2.0);
        skyInfo.sunElevation = float(a - kPi / 2.0);
    } else {
        skyInfo.sunAzimuth = float(-kPi / 2.0);
        skyInfo.sunElevation = float(1.5 * kPi - a);
    }
}

// "Position" and "Angle" set the same two fields, so whichever comes later in the block wins.
// SaveSunInfo writes "Position" only, so an angle comes back from a save as azimuth and elevation.
void ProcessSunInfo(FScope* key) {
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Position"):
        skyInfo.sunAzimuth = key->NextArgFloat() * SkyKeys::kDegToRad;
        skyInfo.sunElevation = key->NextArgFloat() * SkyKeys::kDegToRad;
        break;
    case SkyKeys::Crc("Angle"):
        SetSunAngle(key->NextArgFloat());
        break;
    case SkyKeys::Crc("Color"):
        skyInfo.sunColor = SkyKeys::ReadColor(key);
        break;
    case SkyKeys::Crc("Texture"):
        SkyKeys::CopyName(skyInfo.sunTextureName, sizeof skyInfo.sunTextureName, key->NextArgString(),
                          "sun texture");
        break;
    default:
        break;
    }
}

// Called for each top-level entry of the file. Most entries are blocks whose keys go to a handler
// of their layer; "EnvTexture" and "Corona" carry their value as an argument of the entry itself.
// Unknown names are ignored.
void ProcessSky(FScope* block) {
    switch (block->GetNameCRC()) {
    case SkyKeys::Crc("SkyInfo"):
        ProcessKeys(block, ProcessSkyInfo);
        break;
    case SkyKeys::Crc("SunInfo"):
        ProcessKeys(block, ProcessSunInfo);
        break;
    case SkyKeys::Crc("DomeInfo"):
        ProcessKeys(block, ProcessDomeInfo);
        break;
    case SkyKeys::Crc("PuffInfo"):
        ProcessKeys(block, ProcessPuffInfo);
        break;
    case SkyKeys::Crc("FlatInfo"):
        ProcessKeys(block, ProcessFlatInfo);
        break;
    case SkyKeys::Crc("MirrorInfo"):
        ProcessKeys(block, ProcessMirrorInfo);
        break;
    case SkyKeys::Crc("WaterInfo"):
        ProcessKeys(block, ProcessWaterInfo);
        break;
    case SkyKeys::Crc("SkyTerrainInfo"):
        ProcessKeys(block, ProcessSkyTerrainInfo);
        break;
    case SkyKeys::Crc("TextureOverlay"):
        SkyTextureOverlay::ProcessConfig(block);
        break;
    case SkyKeys::Crc("DustEffect"):
        DustEffectManager::ProcessConfig(block);
        break;
    case SkyKeys::Crc("EnvTexture"):
        SkyKeys::CopyName(envBitmapName, sizeof envBitmapName, block->NextArgString(), "environment texture");
        break;
    case SkyKeys::Crc("Corona"):
        CoronaFeature::SetEnable(block->NextArgInteger() != 0);
        break;
    case SkyKeys::Crc("HeatHaze"):
        // The presence of the entry is the setting; nothing in the file can turn the flag off, so
        // Load_Sky clears it before parsing.
        sHeatHazeFlag = true;
        break;
    case SkyKeys::Crc("RainInfo"):
        ProcessKeys(block, ProcessRainInfo);
        break;
    case SkyKeys::Crc("SplatInfo"): {
        // The set is named by the block's argument; a block for none of the three is passed over.
        const char* kind = block->GetArgumentCount() >= 1 ? block->NextArgString() : "";
        // The argument is known only at run time, so its CRC is compared with if tests, and a null
        // string is hashed as an empty one.
        const unsigned int crc = SkyKeys::Crc(kind ? kind : "");
        if (crc == SkyKeys::Crc("Water"))
            ProcessKeys(block, ProcessWaterSplatInfo);
        else if (crc == SkyKeys::Crc("Ground"))
            ProcessKeys(block, ProcessGroundSplatInfo);
        else if (crc == SkyKeys::Crc("Screen"))
            ProcessKeys(block, ProcessScreenSplatInfo);
        break;
    }
    case SkyKeys::Crc("StarsInfo"):
        ProcessKeys(block, ProcessStarsInfo);
        break;
    case SkyKeys::Crc("SpritesInfo"):
        ProcessKeys(block, ProcessSpritesInfo);
        break;
    case SkyKeys::Crc("BoltInfo"):
        ProcessKeys(block, ProcessBoltInfo);
        break;
    default:
        break;
    }
}

// Writes the keys in the form ProcessSkyInfo reads, with arguments in the same order. Alpha is not
// written for the colours.
void SaveSkyInfo(SkyWriter& file) {
    const SkyInfo& s = skyInfo;
    file.Print("SkyInfo()\n{\n");
    file.Print("\tFogColor(%d, %d, %d);\n", s.fogColor.r, s.fogColor.g, s.fogColor.b);
    file.Print("\tFogRange(%f, %f);\n", double(s.fogNear), double(s.fogFar));
    file.Print("\tVisibilityRange(%f);\n", double(s.visibilityRange));
    file.Print("\tAmbientColor(%d, %d, %d);\n", s.ambientColor.r, s.ambientColor.g, s.ambientColor.b);
    file.Print("\tEnable(%d);\n", int(s.enableBits));
    file.Print("\tFogRamp(%d);\n", int(s.fogRamp));
    file.Print("}\n\n");
}

void SaveSunInfo(SkyWriter& file) {
    const SkyInfo& s = skyInfo;
    file.Print("SunInfo()\n{\n");
    // The fields are kept in radians while the file holds degrees, the reverse of the conversion
    // in ProcessSunInfo.
    file.Print("\tPosition(%f, %f);\n", double(s.sunAzimuth * SkyKeys::kRadToDeg),
               double(s.sunElevation * SkyKeys::kRadToDeg));
    file.Print("\tColor(%d, %d, %d);\n", s.sunColor.r, s.sunColor.g, s.sunColor.b);
    file.Print("\tTexture(\"%s\");\n", s.sunTextureName);
    file.Print("}\n\n");
}

// ---- Life of the sky ---------------------------------------------------------------------------

void Init_Sky() {
    const KedoColor grey(128, 128, 128, 255);
    skyInfo.fogColor = skyInfo.sunColor = skyInfo.ambientColor = skyInfo.flatColor = grey;
    skyInfo.fogNear = 200.0f;
    skyInfo.fogFar = 300.0f;
    skyInfo.visibilityRange = 500.0f;
    skyInfo.sunAzimuth = 0.0f;
    skyInfo.sunElevation = 1.5707964f;
    skyInfo.fogRamp = KEDO_FOG_LINEAR;
    // A previous Close_Sky released these; a reference still held here is dropped without a
    // release.
    envTexture = nullptr;
    std::memset(envBitmapName, 0, sizeof envBitmapName);
    sunMaterial = nullptr;
    SkyCommand::Init();
    SkyFlat::Init();
    RainClass::Init();
    SkyDome::Init();
    SkyFog::Init();
    SkyPuff::Init();
    skyPoints.Init();
    SkyClouds::Init();
    SkySprites::Init();
    SkyTerrainInit();
    // Deleting first keeps a repeated call from leaking the record; on the first call the pointer
    // is null and delete does nothing.
    delete mirrorClass;
    mirrorClass = new MirrorClass();
    skyInfo.enableBits = SKY_ENABLE_DOME;
}

// Works in three steps: reset the layers, parse the file over those defaults, then build the
// layers from the result. The values in skyInfo reach the renderer only when Build_Sky runs.
void Load_Sky(const char* name) {
    SetSkyName(name);
    // Stars and clouds are kept from the sky before.
    SkyFlat::Init();
    RainClass::Init();
    SkyDome::Init();
    SkyFog::Init();
    SkyPuff::Init();
    // The record is reset in place, not recreated, so mirrorClass stays the same pointer between
    // Init_Sky and Close_Sky.
    if (mirrorClass) mirrorClass->Init();
    Init_Underwater();
    SkySprites::Init();
    SkyLightning::Init();
    SkyTerrainInit();
    sHeatHazeFlag = false;
    // The file is optional: a sky that cannot be read leaves no message.
    if (!name || !ProcessConfig(name, ProcessSky, false)) skyName[0] = '\0';
    // Has to follow the parse, which is what sets the flag. This call and the builds below also
    // run after a failed load, using the defaults and whatever was parsed.
    HeatHazeManager::Enable(sHeatHazeFlag);
    SkyFlat::Build();
    RainClass::Build();
    if (RainClass::splatClass) RainClass::splatClass->Build();
    SkyDome::Build();
    SkyFog::Build();
    skyPoints.Build();
    SkySprites::Build();
    SkyLightning::Build();
}

// Applies skyInfo to the renderer. It can be called again after a change, since each object from
// the previous build is released before its replacement is made.
void Build_Sky() {
    KedoVideo* video = Video();
    ReleaseRef(sunTexture);
    const SURFACE_CONTEXT context = SkyKeys::Context(3, 0);
    // With an empty name or no device the pointer stays null after the release above, and the
    // material below is then given a null surface.
    if (video && skyInfo.sunTextureName[0]) sunTexture = video->UseSurface(skyInfo.sunTextureName, context);
    ReleaseRef(sunMaterial);
    sunMaterial = SkyKeys::FlexibleMaterial(video);
    if (sunMaterial) {
        sunMaterial->AttachRenderStates(SkyHorizon_renderStates);
        sunMaterial->AttachSurface(sunTexture, 0);
        sunMaterial->AttachSurfaceStages(SkyHorizon_surfaceStages, 0);
    }
    ReleaseRef(envTexture);
    if (video && envBitmapName[0]) envTexture = video->UseSurface(envBitmapName, context);

    // The added half turn reverses the heading from the stored azimuth. Sun_Vector and the light's
    // rotation both come from this one matrix, so they agree with each other.
    const KedoMatrix m =
        PitchYawMatrix(skyInfo.sunElevation, skyInfo.sunAzimuth + 3.1415927f, KedoVector3(0.0f, 0.0f, 0.0f));
    Sun_Vector = KedoVector3(m.front.x, m.front.y, m.front.z);

    KillSunLight();
    const KedoColor sun = skyInfo.sunColor;
    // Red takes no part in the test: a sun of pure red, alpha 0, makes no light.
    if (video && (sun.g || sun.b || sun.a)) {
        // The braces zero the whole descriptor, so fields not set below are 0.
        KedoLightDescriptor desc{};
        desc.type = KEDO_LIGHT_DIRECTIONAL;
        desc.range = 1.0e10f;
        // Scales each byte to 0 to 1, so 128 becomes about 0.502; the fourth component is fixed at
        // 0, whatever the alpha of the colour.
        const float colour[4] = {sun.r / 255.0f, sun.g / 255.0f, sun.b / 255.0f, 0.0f};
        std::memcpy(desc.color, colour, sizeof colour);
        std::memcpy(desc.secondColor, colour, sizeof colour);
        desc.constantAttenuation = 1.0f;
        Sun_Light = video->CreateLight(desc);
        if (Sun_Light) {
            Sun_Light->SetName("sunlight");
            Sun_Light->SetEnable(true);
            Sun_Light->SetActive(true);
            Sun_Light->SetRotation(KedoQuaternion(m));
            Sun_Light->SetPosition(KedoVector3(m.position.x, m.position.y, m.position.z));
            Sun_Light->SetProperties();
        }
    }

    KedoRenderState ambient[] = {{kAmbientState, SkyColorWord(skyInfo.ambientColor)}, {}};
    SetStates(ambient);
    // These setters store back the values they are given, so skyInfo is unchanged by them; they
    // are called for the camera and render-state side of their work.
    SetTerrainVisibilityRange(skyInfo.visibilityRange);
    SetTerrainFogRange(skyInfo.fogNear, skyInfo.fogFar);
    SetTerrainFogColor(skyInfo.fogColor);
    SetTerrainFogRamp(KedoFogMode(skyInfo.fogRamp));
    // Taken last, so the copy holds what was just applied and later changes to skyInfo can be told
    // from it.
    skyOriginalInfo = skyInfo;
}

void Save_Sky(const char* name) {
    // A name too short to hold an extension is given one: the test four places before the end
    // only looks inside the name.
    char path[256];
    std::snprintf(path, sizeof path, "%s", name ? name : "");
    const size_t n = std::strlen(path);
    // A dot four places from the end marks a three-letter extension, which is replaced: "dusk.txt"
    // becomes "dusk.sky". Other names get the extension appended, so "dusk" becomes "dusk.sky" and
    // "dusk.json" becomes "dusk.json.sky".
    if (n >= 4 && path[n - 4] == '.')
        std::memcpy(path + n - 3, "sky", 3);
    else if (n + 4 < sizeof path)
        std::memcpy(path + n, ".sky", 5);
    // The current name changes before the file is opened, so it stays changed even when opening
    // fails and nothing is written.
    SetSkyName(path);

    SkyWriter file(path);
    if (!file.IsOpen()) return;
    SaveSkyInfo(file);
    SaveSunInfo(file);
    SaveFlatInfo(file);
    SaveDomeInfo(file);
    SavePuffInfo(file);
    SaveRainInfo(file);
    SaveWaterSplatInfo(file);
    SaveGroundSplatInfo(file);
    SaveScreenSplatInfo(file);
    if (mirrorClass) SaveMirrorInfo(file);
    SaveStarsInfo(file);
    SaveSpritesInfo(file);
    SaveWaterInfo(file);
    SaveBoltInfo(file);
    SkyTextureOverlay::Save(file);
    DustEffectManager::Save(file);
    file.Print("EnvTexture(\"%s\");\n", envBitmapName);
    file.Print("Corona(%d);\n", CoronaFeature::IsEnabled() ? 1 : 0);
    // Written only when set, since ProcessSky takes the mere presence of this entry as on.
    if (sHeatHazeFlag) file.Print("HeatHaze();\n");
    SaveSkyTerrainInfo(file);
    file.Close();
}

// Only makes this the current sky name; no file is read or written.
void Export_Sky(const char* name) {
    SetSkyName(name);
}
void Import_Sky(const char* name) {
    SetSkyName(name);
}
const char* Load_SkyFile() {
    return nullptr;
}
const char* Save_SkyFile() {
    return nullptr;
}
const char* Export_SkyFile() {
    return nullptr;
}
const char* Import_SkyFile() {
    return nullptr;
}

// Undoes Init_Sky, Load_Sky and Build_Sky. The pointers held here are nulled as they are released,
// and with mirrorClass null a later ProcessMirrorInfo returns without storing anything.
void Close_Sky() {
    KillSunLight();
    SkyFlat::Close();
    RainClass::Done();
    SkyDome::Close();
    SkyFog::Close();
    SkyPuff::Close();
    skyPoints.Done();
    SkyClouds::Close();
    SkySprites::Close();
    delete mirrorClass;
    mirrorClass = nullptr;
    SkyCommand::Done();
    ReleaseRef(sunTexture);
    ReleaseRef(sunMaterial);
    ReleaseRef(envTexture);
}

void Draw_Sky(KedoCamera* camera, int) {
    KedoTextureOverlay* overlay = KedoTextureOverlay::m_Instance;
    const bool overlayOn = overlay && KedoTextureOverlay::m_Enabled;
    // The texture overlay is switched off while the layers are submitted and switched back on at
    // the end, but only if it was on at the start. A return added in between would leave it off.
    if (overlayOn) KedoTextureOverlay::m_Enabled = false;
    const uint32_t bits = skyInfo.enableBits;
    // The puffs have no switch of their own and follow the dome's.
    if (bits & SKY_ENABLE_DOME) {
        SkyDome::Submit(camera);
        SkyPuff::Submit(camera);
    }
    if (bits & SKY_ENABLE_STARS) skyPoints.Render(camera);
    if (bits & SKY_ENABLE_SPRITES) SkySprites::Submit(camera);
    if (bits & SKY_ENABLE_FLAT) SkyFlat::Submit(camera);
    if (bits & SKY_ENABLE_CLOUDS) SkyClouds::Submit(camera);
    if (bits & SKY_ENABLE_FOGSKY) SkyFog::Submit(camera);
    if (overlayOn && KedoTextureOverlay::m_Instance) KedoTextureOverlay::m_Enabled = true;
}

// Sets the under-water flag afresh on each call from the camera's height, then blends the two
// water colours into the sun light and the ambient state. Without a camera the test is made at the
// origin.
void Update_Light_Model(float) {
    RecordCamera();
    KedoCamera* camera = CurrentCamera();
    const KedoVector3 p = camera ? camera->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
    wetInfo.flags &= ~UNDERWATER_IS_ON;
    float level = 0.0f;
    // The level is used only when WaterLevel reports success, so the order of the two tests
    // matters. A camera exactly at the water's height counts as under water.
    if (SkyWorldTerrain::WaterLevel(p.x, p.z, level) && p.y <= level) wetInfo.flags |= UNDERWATER_IS_ON;
    if (wetInfo.flags & UNDERWATER_IS_ON) {
        RecordCamera();
        // Runs before wetState is read below, so a change it makes to the blend shows in the same
        // frame.
        Simulate_Underwater(camera);
    }
    if ((wetInfo.flags & UNDERWATER_IS_ON) && (wetInfo.flags & UNDERWATER_ENABLED)) {
        // The weight runs from 0 for the bottom colour to 1 for the top one. With t = 0.25, a top
        // red of 200 and a bottom red of 100 give 50 + 75 = 125, stored as about 0.49.
        const float t = wetState;
        const KedoColor top = wetInfo.topColor, bottom = wetInfo.bottomColor;
        const float c[3] = {(t * top.r + (1.0f - t) * bottom.r) / 255.0f,
                            (t * top.g + (1.0f - t) * bottom.g) / 255.0f,
                            (t * top.b + (1.0f - t) * bottom.b) / 255.0f};
        if (Sun_Light) TintSunLight(c);
        // The product is cut to a whole number and then to a byte, so the blend must stay within 0
        // to 1; a larger value would wrap round.
        const KedoColor tint(uint8_t(int(255.0f * c[0])), uint8_t(int(255.0f * c[1])),
                             uint8_t(int(255.0f * c[2])), 255);
        // The tint goes to the renderer only; skyInfo.ambientColor keeps the value from the sky.
        KedoRenderState ambient[] = {{kAmbientState, SkyColorWord(tint)}, {}};
        SetStates(ambient);
    }
}

// ---- Fog and visibility ------------------------------------------------------------------------

void GetTerrainFogColor(KedoColor& out) {
    out = skyInfo.fogColor;
}
void GetTerrainFogColorValue(KedoColorValue& out) {
    // This is 1/255, which maps a byte of 255 to 1.0. Alpha is returned as 1 regardless of the
    // stored one.
    const float k = 0.003921569f;
    out = KedoColorValue{skyInfo.fogColor.r * k, skyInfo.fogColor.g * k, skyInfo.fogColor.b * k, 1.0f};
}
void GetTerrainFogRange(float& fogNear, float& fogFar) {
    fogNear = skyInfo.fogNear;
    fogFar = skyInfo.fogFar;
}
void GetTerrainVisibilityRange(float& out) {
    out = skyInfo.visibilityRange;
}

// Sends the colour to the renderer and records it in skyInfo, so that RestoreSkyFog can send the
// same value again later.
void SetTerrainFogColor(KedoColor colour) {
    KedoRenderState list[] = {{kFogColorState, SkyColorWord(colour)}, {}};
    SetStates(list);
    skyInfo.fogColor = colour;
}

// Expects components from 0 to 1 and drops the fraction: 0.5 becomes 127. Alpha is set to 255,
// whatever was passed.
void SetTerrainFogColorValue(const KedoColorValue& colour) {
    SetTerrainFogColor(KedoColor(uint8_t(int(colour.r * 255.0f)), uint8_t(int(colour.g * 255.0f)),
                                 uint8_t(int(colour.b * 255.0f)), 255));
}

void SetTerrainFogRange(float fogNear, float fogFar) {
    // Both distances go in one list as raw float bits, since the state value is an integer.
    KedoRenderState list[] = {{kFogStartState, FloatWord(fogNear)}, {kFogEndState, FloatWord(fogFar)}, {}};
    SetStates(list);
    skyInfo.fogNear = fogNear;
    skyInfo.fogFar = fogFar;
}

void SetTerrainFogRamp(KedoFogMode mode) {
    KedoRenderState list[] = {{kFogModeState, int32_t(mode)}, {}};
    SetStates(list);
    skyInfo.fogRamp = mode;
}

// The range becomes the camera's far distance; field of view, near plane and zoom are read from
// the camera and handed back unchanged. With no current camera only skyInfo takes the value.
void SetTerrainVisibilityRange(float range) {
    RecordCamera();
    if (KedoCamera* camera = CurrentCamera())
        camera->SetZoom(camera->GetFov(), camera->GetNearPlane(), range, camera->GetZoom());
    skyInfo.visibilityRange = range;
}

void RestoreSkyFog() {
    // Covers the colour and both distances but not the fog mode, so a view that changes the mode
    // has to put it back itself.
    KedoRenderState list[] = {{kFogColorState, SkyColorWord(skyInfo.fogColor)},
                              {kFogStartState, FloatWord(skyInfo.fogNear)},
                              {kFogEndState, FloatWord(skyInfo.fogFar)},
                              {}};
    SetStates(list);
}

// Points into a static buffer that the next load, save, export or import rewrites; copy the text
// to keep it.
const char* CurrentSkyName() {
    return skyName;
}

int32_t SkyColorWord(KedoColor c) {
    // The widening to uint32_t comes before the shift, as a red of 128 or more shifted by 24 would
    // not fit a signed int. The default grey (128, 128, 128, 255) gives 0x808080FF.
    return int32_t(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a));
}
