/*
 * Puts the sky's settings on the console. Init registers Process as the handler of each command
 * path and creates the commands, and Process offers an arriving CRC to one scope function after
 * another until one returns true. A scope reads the arguments over the live settings, rebuilds or
 * pushes what depends on them and prints the result, so a setting's command given bare usually
 * just reports it. sky.name is a variable rather than a command, and LoadNamed writes the current
 * sky's name back to it after a load. CRCs with no case here go on to LayerCommand and
 * WeatherCommand.
 */
#include "game/environment/sky/SkyCommand.h"

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/sky/MirrorClass.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyCommandArgs.h"
#include "game/environment/sky/SkyDome.h"
#include "game/environment/sky/SkyFlat.h"
#include "game/environment/sky/SkyFog.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyPointsClass.h"
#include "game/environment/sky/SkySprites.h"
#include "game/environment/sky/SkyTerrainInfo.h"
#include "game/environment/sky/SkyTextureOverlay.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/environment/weather/SplatClass.h"
#include "game/environment/weather/WetInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Both selections start at entry 0. They are plain public indices, so the sprite and dome scopes
// clamp them before picking the entry to edit.
int SkyCommand::domeLightIndex = 0;
int SkyCommand::skySpritesEditIndex = 0;

namespace {

using A = SkyCommandArgs;

// Null until Init creates it and again after Done, so the load path tests it before use.
VarSys::VarItemString* varSkyName = nullptr;

// ---- Sky and sun -----------------------------------------------------------------------------------

const char* const kFogModes[] = {"none",   "exponential",         "exponential squared",
                                 "linear", "reverse exponential", "reverse exponential squared"};

// SetRenderStates is given no count, so the empty entry closes the list. Without a video device
// the push is skipped and the colour just stays in skyInfo.
void SetAmbientState() {
    KedoRenderState list[] = {{39u, SkyColorWord(skyInfo.ambientColor)}, {}};
    if (KedoVideo* video = KedoCamera::mVideo) video->SetRenderStates(list);
}

// The name test does two jobs: it spares a reload of the sky that is already current, whatever the
// case of its letters, and it ends the round trip if the write-back below comes back here as
// sky.name.
void LoadNamed(const char* value) {
    if (!value || !value[0] || strcasecmp(value, CurrentSkyName()) == 0) return;
    Load_Sky(value);
    Build_Sky();
    // Takes the name from the loaded state, so the variable follows the sky that is current rather
    // than the text that was asked for.
    if (varSkyName) varSkyName->SetString(CurrentSkyName());
}

// A name goes through the variable, so that sky.name and sky.load agree on the current sky;
// without the variable LoadNamed is called directly.
void SkyLoad() {
    const char* name = nullptr;
    const bool named = A::Text(1, name);
    if (named) {
        if (varSkyName)
            varSkyName->SetString(name);
        else
            LoadNamed(name);
    } else {
        // With no name the choice of file is left to Load_SkyFile, and the name that results is
        // then copied into the variable.
        Load_SkyFile();
        // No sky is loaded and no name given: there is nothing to load, and the reply names nothing.
        if (varSkyName && CurrentSkyName()[0]) varSkyName->SetString(CurrentSkyName());
    }
    // Covers the unnamed load, for which SkyLoad has not yet asked for a build, and a name equal
    // to the current one, where LoadNamed returns before its own build.
    Build_Sky();
    // Success is judged by whether any sky is current now, and the reply names that sky, not the
    // argument.
    if (!CurrentSkyName()[0])
        Console::Message("    Couldn't find %s", named ? name : "");
    else
        Console::Message("    Loaded %s", CurrentSkyName());
}

// Returns true once the CRC is recognised, even when no argument was given, which tells Process to
// stop looking. The names are hashed at compile time so they can be case labels; two commands
// whose CRCs collided in this switch would not compile.
bool SkyCommandScope(unsigned int crc) {
    SkyFlatInfo& flat = skyFlatInfo;
    const char* name = nullptr;
    switch (crc) {
    case A::C("sky.name"):
        if (varSkyName) LoadNamed(varSkyName->GetString());
        return true;
    case A::C("sky.save"):
        if (A::Text(1, name))
            Save_Sky(name);
        else
            Save_SkyFile();
        Console::Message("    Saved %s", CurrentSkyName());
        return true;
    case A::C("sky.load"):
        SkyLoad();
        return true;
    case A::C("sky.export"):
        if (A::Text(1, name))
            Export_Sky(name);
        else
            Export_SkyFile();
        Console::Message("    Exported %s", CurrentSkyName());
        return true;
    case A::C("sky.import"):
        if (A::Text(1, name))
            Import_Sky(name);
        else
            Import_SkyFile();
        // Import needs the rebuild that save and export do without, since it replaces the settings
        // the layers are built from.
        Build_Sky();
        Console::Message("    Imported %s", CurrentSkyName());
        return true;
    case A::C("sky.fogColor"): {
        KedoColor c = skyInfo.fogColor;
        // The copy starts as the current colour, so missing channels keep their value: with 10 20
        // 30 255 set, "sky.fogColor 50" gives 50 20 30 255.
        A::ColourArgs(c, true);
        skyInfo.fogColor = c;
        // The terrain is told separately, and just when an argument came, so a query leaves its
        // fog alone.
        if (A::HasArgs()) SetTerrainFogColor(c);
        Console::Message("    fogColor = %d %d %d %d RGB", c.r, c.g, c.b, c.a);
        SkyFog::Build();
        return true;
    }
    case A::C("sky.fogRange"): {
        // Seeded with the current range, so a single argument moves the near end alone: with 100
        // -> 900 set, "sky.fogRange 200" gives 200 -> 900.
        float r[2] = {skyInfo.fogNear, skyInfo.fogFar};
        A::FloatArgs(r, 2);
        skyInfo.fogNear = r[0];
        skyInfo.fogFar = r[1];
        if (A::HasArgs()) SetTerrainFogRange(r[0], r[1]);
        Console::Message("    fogRange = %5.0f -> %5.0f", double(skyInfo.fogNear), double(skyInfo.fogFar));
        return true;
    }
    case A::C("sky.fogRamp"): {
        int mode;
        // The mode is held to the six entries of kFogModes, whose order must match KedoFogMode: 9
        // becomes 5, reverse exponential squared.
        if (A::Int(1, mode)) SetTerrainFogRamp(KedoFogMode(std::clamp(mode, 0, 5)));
        // Reads the stored setting, not the argument, so it serves the query too. The second clamp
        // keeps whatever is stored inside the table.
        Console::Message("    fogRamp is %s", kFogModes[std::clamp(int(skyInfo.fogRamp), 0, 5)]);
        return true;
    }
    case A::C("sky.visibilityRange"): {
        float v;
        if (A::Float(1, v)) {
            skyInfo.visibilityRange = v;
            SetTerrainVisibilityRange(v);
        }
        Console::Message("    visibilityRange = %5.0f", double(skyInfo.visibilityRange));
        return true;
    }
    case A::C("sky.ambientColor"): {
        A::ColourArgs(skyInfo.ambientColor, true);
        // Storing the colour does not reach the device, so a changed one is pushed as a render
        // state as well.
        if (A::HasArgs()) SetAmbientState();
        const KedoColor c = skyInfo.ambientColor;
        Console::Message("     ambientColor = %d %d %d %d", c.r, c.g, c.b, c.a);
        return true;
    }
    case A::C("sky.height"): {
        float v;
        // One argument sets both heights and a second argument then replaces the second height:
        // "sky.height 500" gives 500 and 500, "sky.height 500 800" gives 500 and 800.
        if (A::Float(1, v)) flat.height[0] = flat.height[1] = v;
        if (A::Float(2, v)) flat.height[1] = v;
        if (A::HasArgs()) SkyFlat::Build();
        Console::Message("    sky height = %f %f", double(flat.height[0]), double(flat.height[1]));
        return true;
    }
    case A::C("sky.texture"):
        // Name returns false when no argument came, so a query skips the rebuild.
        if (A::Name(1, flat.texture, "flat layer texture")) SkyFlat::Build();
        Console::Message("    %s", A::Shown(flat.texture));
        return true;
    case A::C("sky.envmap"):
        if (A::Name(1, envBitmapName, "environment texture")) Build_Sky();
        Console::Message("    %s", A::Shown(envBitmapName));
        return true;
    case A::C("sky.modulate"):
        // Int writes straight into the setting, and any nonzero value is reported as ADD.
        if (A::Int(1, flat.modulate)) SkyFlat::Build();
        Console::Message("    sky texture type = %s", A::AddOrBlend(flat.modulate != 0));
        return true;
    case A::C("sky.color"): {
        A::ColourArgs(skyInfo.flatColor, true);
        if (A::HasArgs()) SkyFlat::Build();
        const KedoColor c = skyInfo.flatColor;
        Console::Message("    sky color = %d %d %d %d RGBA", c.r, c.g, c.b, c.a);
        return true;
    }
    case A::C("sky.uvspeed"):
        A::FloatArgs(flat.textureSpeed, 2);
        Console::Message("    sky uv speed = %f %f", double(flat.textureSpeed[0]),
                         double(flat.textureSpeed[1]));
        return true;
    case A::C("sky.tileSize"):
        A::FloatArgs(&flat.tileSize, 1);
        Console::Message("    sky tile size = %f", double(flat.tileSize));
        return true;
    default:
        return false;
    }
}

// One on/off command and its bit in skyInfo.enableBits. The reply is used as the format string, so
// it must take exactly one integer.
struct EnableBit {
    const char* command;
    uint32_t bit;
    const char* reply;
};
// Has to name the same commands as kEnable below: a name missing there is not created on the
// console, and one missing here is created but finds no match in EnableScope.
const EnableBit kEnableBits[] = {
    {"sky.enable.dome", SKY_ENABLE_DOME, "    DOME=%d"},
    {"sky.enable.stars", SKY_ENABLE_STARS, "    STARS=%d"},
    {"sky.enable.flat", SKY_ENABLE_FLAT, "    FLAT=%d"},
    {"sky.enable.clouds", SKY_ENABLE_CLOUDS, "    CLOUDS=%d"},
    {"sky.enable.sprites", SKY_ENABLE_SPRITES, "    SPRITES=%d"},
    {"sky.enable.sun", SKY_ENABLE_SUN, "    SUN=%d"},
    {"sky.enable.fixed", SKY_ENABLE_FIXED, "    FIXED=%d"},
    {"sky.enable.fogsky", SKY_ENABLE_FOGSKY, "    FOGSKY=%d"},
    {"sky.enable.fullsphere", SKY_ENABLE_FULLSPHERE, "    FULLSPHERE=%d"},
};

// Walks the table instead of switching, so a new bit needs a row rather than a case.
bool EnableScope(unsigned int crc) {
    for (const EnableBit& e : kEnableBits) {
        if (crc != A::C(e.command)) continue;
        int v;
        const bool given = A::Int(1, v);
        if (given) {
            // Any nonzero argument turns the bit on; the masks leave the other bits as they were.
            if (v)
                skyInfo.enableBits |= e.bit;
            else
                skyInfo.enableBits &= ~e.bit;
        }
        // Reduced to 0 or 1 because the masked value is the bit itself, which need not be 1.
        Console::Message(e.reply, (skyInfo.enableBits & e.bit) ? 1 : 0);
        // The full-sphere bit is followed by a rebuild of both the dome and the fog dome. For the
        // other bits, changing the flag is all that is done here.
        if (given && e.bit == SKY_ENABLE_FULLSPHERE) {
            SkyDome::Build();
            SkyFog::Build();
        }
        return true;
    }
    return false;
}

// Angles are typed and shown in degrees but stored in radians. A change rebuilds the whole sky,
// not a single layer.
bool SunScope(unsigned int crc) {
    constexpr float kPi = 3.1415927f;
    float v;
    switch (crc) {
    case A::C("sun.angle"): {
        if (A::Float(1, v)) {
            SetSunAngle(v);
            Build_Sky();
        }
        // Turns azimuth and elevation back into one angle around the day. A positive azimuth
        // counts up from 90 degrees, and zero or a negative one counts down from 270: elevation 0
        // on the positive side gives 90 degrees, elevation 30 on the other side gives 240.
        const float a =
            skyInfo.sunAzimuth > 0.0f ? kPi / 2.0f + skyInfo.sunElevation : 1.5f * kPi - skyInfo.sunElevation;
        // A full turn is 86400 seconds, so 90 degrees is 21600 s, shown as 6h:0m:0s, and 180
        // degrees is noon. Fractions of a second are cut off, and the modulo 24 below brings a
        // full turn or more back into one day.
        const int seconds = int(a / (2.0f * kPi) * 86400.0f);
        Console::Message("    sun angle = %.3fdeg (%dh:%dm:%ds)", double(a * SkyKeys::kRadToDeg),
                         (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
        return true;
    }
    case A::C("sun.azim"):
        if (A::Float(1, v)) {
            skyInfo.sunAzimuth = v * SkyKeys::kDegToRad;
            Build_Sky();
        }
        Console::Message("    sun azim = %f degrees", double(skyInfo.sunAzimuth * SkyKeys::kRadToDeg));
        return true;
    case A::C("sun.elev"):
        if (A::Float(1, v)) {
            skyInfo.sunElevation = v * SkyKeys::kDegToRad;
            Build_Sky();
        }
        Console::Message("    sun elevation = %f degrees", double(skyInfo.sunElevation * SkyKeys::kRadToDeg));
        return true;
    case A::C("sun.color"): {
        int r;
        // Without a first integer this is a query; with one, the colour is set and nothing is
        // printed.
        if (!A::Int(1, r)) {
            const KedoColor c = skyInfo.sunColor;
            Console::Message("    sun color = %d %d %d %d", c.r, c.g, c.b, c.a);
            return true;
        }
        // Missing channels do not keep their old values as they do in ColourArgs: green and blue
        // follow red and alpha is opaque, so "sun.color 200" gives 200 200 200 255.
        int g = r, b = r, a = 255;
        A::Int(2, g);
        A::Int(3, b);
        A::Int(4, a);
        // Clamped before narrowing, as 300 would otherwise wrap to 44 in a byte.
        skyInfo.sunColor = KedoColor(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                     uint8_t(std::clamp(b, 0, 255)), uint8_t(std::clamp(a, 0, 255)));
        Build_Sky();
        return true;
    }
    case A::C("sun.texture"):
        A::Name(1, skyInfo.sunTextureName, "sun texture");
        Build_Sky();
        Console::Message("    %s", A::Shown(skyInfo.sunTextureName));
        return true;
    default:
        return false;
    }
}

// ---- Registration ----------------------------------------------------------------------------------

struct Scope {
    const char* path;
    // Ends with nullptr: the pointer carries no length, and CreateCommands would run off a list
    // without one.
    const char* const* commands;
};

// Kept out of kScopes because Init handles the "sky" path itself. sky.name is not listed, as Init
// creates it as a string variable. Apart from letter case, a name must be spelled as in its case
// label, or its CRC matches nothing.
const char* const kSky[] = {
    "sky.save",     "sky.load",    "sky.export",          "sky.import",       "sky.fogColor",
    "sky.fogRange", "sky.fogRamp", "sky.visibilityRange", "sky.ambientColor", "sky.height",
    "sky.texture",  "sky.envmap",  "sky.modulate",        "sky.color",        "sky.uvspeed",
    "sky.tileSize", nullptr};
// Must stay in step with kEnableBits, which holds the bit and the reply for these names.
const char* const kEnable[] = {
    "sky.enable.dome", "sky.enable.stars", "sky.enable.flat",   "sky.enable.clouds",     "sky.enable.sprites",
    "sky.enable.sun",  "sky.enable.fixed", "sky.enable.fogsky", "sky.enable.fullsphere", nullptr};
// No scope in this file or in LayerCommand claims these, so their CRCs fall through to
// WeatherCommand.
const char* const kBolt[] = {"sky.bolt.enable",    "sky.bolt.bolts",     "sky.bolt.startWidth",
                             "sky.bolt.minDelay",  "sky.bolt.maxDelay",  "sky.bolt.duration",
                             "sky.bolt.distance",  "sky.bolt.sound",     "sky.bolt.texture",
                             "sky.bolt.skyeffect", "sky.bolt.hiteffect", nullptr};
const char* const kSun[] = {"sun.angle", "sun.azim", "sun.elev", "sun.color", "sun.texture", nullptr};
// The environment-map and specular commands are answered by the terrain scope behind LayerCommand.
const char* const kEnvMap[] = {"sky.terrain.envmap.type", "sky.terrain.envmap.layerid",
                               "sky.terrain.envmap.textures", nullptr};
const char* const kSpecular[] = {"sky.terrain.specular.enable", "sky.terrain.specular.fadeTexture",
                                 "sky.terrain.specular.texture", nullptr};
const char* const kStars[] = {"stars.color", "stars.count", "stars.modulate", nullptr};
const char* const kSprites[] = {"sprites.select", "sprites.texture", "sprites.modulate",
                                "sprites.color",  "sprites.size",    "sprites.azim",
                                "sprites.elev",   "sprites.roll",    nullptr};
// The lists for the dome, its lights and its fog are registered under three paths but answered by
// one switch, DomeScope.
const char* const kDome[] = {"dome.ambient", "dome.texture", "dome.angle", nullptr};
const char* const kDomeLight[] = {"dome.light.select",
                                  "dome.light.azim",
                                  "dome.light.elev",
                                  "dome.light.color",
                                  "dome.light.range",
                                  "dome.light.attenuation",
                                  nullptr};
const char* const kDomeFog[] = {"dome.fog.texture", "dome.fog.height", "dome.fog.angle", nullptr};
const char* const kUnderwater[] = {"underwater.color", "underwater.visibility", "underwater.depth",
                                   "underwater.enable", nullptr};
const char* const kRain[] = {"rain.enable",    "rain.blockSize", "rain.texture",   "rain.modulate",
                             "rain.count",     "rain.size",      "rain.color",     "rain.speed",
                             "rain.direction", "rain.onPeriod",  "rain.offPeriod", "rain.tranPeriod",
                             nullptr};
const char* const kSplat[] = {"splat.toggle", "splat.blocksize", nullptr};
// The ground, water and windshield lists carry the same six settings under different prefixes, so
// a setting meant for all three has to be added three times.
const char* const kSplatGround[] = {"splat.ground.count",
                                    "splat.ground.color",
                                    "splat.ground.lifetime",
                                    "splat.ground.size",
                                    "splat.ground.texture",
                                    "splat.ground.modulate",
                                    nullptr};
const char* const kSplatWater[] = {"splat.water.count",
                                   "splat.water.color",
                                   "splat.water.lifetime",
                                   "splat.water.size",
                                   "splat.water.texture",
                                   "splat.water.modulate",
                                   nullptr};
const char* const kSplatScreen[] = {"splat.windshield.count",
                                    "splat.windshield.color",
                                    "splat.windshield.lifetime",
                                    "splat.windshield.size",
                                    "splat.windshield.texture",
                                    "splat.windshield.modulate",
                                    nullptr};
const char* const kMirror[] = {"mirror.enable", "mirror.texture", "mirror.offset", nullptr};
const char* const kLights[] = {"lights.list", nullptr};
const char* const kOverlay[] = {"sky.textureoverlay.texture",  "sky.textureoverlay.scale",
                                "sky.textureoverlay.movement", "sky.textureoverlay.wavespeed",
                                "sky.textureoverlay.wavesize", nullptr};

// A nested path such as dome.light has a row of its own beside dome, so it gets its own handler.
// Row order does not affect dispatch: the handler is Process throughout, and the CRC covers the
// full name.
const Scope kScopes[] = {{"sky.enable", kEnable},
                         {"sky.bolt", kBolt},
                         {"sun", kSun},
                         {"sky.terrain.envmap", kEnvMap},
                         {"sky.terrain.specular", kSpecular},
                         {"stars", kStars},
                         {"sprites", kSprites},
                         {"dome", kDome},
                         {"dome.light", kDomeLight},
                         {"dome.fog", kDomeFog},
                         {"underwater", kUnderwater},
                         {"rain", kRain},
                         {"splat", kSplat},
                         {"splat.ground", kSplatGround},
                         {"splat.water", kSplatWater},
                         {"splat.windshield", kSplatScreen},
                         {"mirror", kMirror},
                         {"lights", kLights},
                         {"sky.textureoverlay", kOverlay}};

void CreateCommands(const char* const* commands) {
    for (; *commands; ++commands) VarSys::CreateCmd(*commands, 0);
}

} // namespace

// Registers a path's handler before creating the commands under it. A new command needs both a
// name in its list and a case in the scope that answers it.
void SkyCommand::Init() {
    VarSys::RegisterHandler("sky", Process, 0);
    // Starts empty, and LoadNamed ignores an empty name, so creating the variable cannot start a
    // load.
    varSkyName = VarSys::CreateString("sky.name", "", VarSys::kCallBack);
    CreateCommands(kSky);
    for (const Scope& s : kScopes) {
        VarSys::RegisterHandler(s.path, Process, 0);
        CreateCommands(s.commands);
    }
}

// Removes what Init registered, by path. The paths are written out by hand, apart from kScopes, so
// a new root added there has to be added here too.
void SkyCommand::Done() {
    for (const char* path : {"sky", "sun", "sky.terrain.envmap", "sky.terrain.specular", "stars", "sprites",
                             "dome", "underwater", "rain", "splat", "mirror", "lights"})
        VarSys::DeleteItem(path);
    // With the pointer cleared, SkyLoad falls back to calling LoadNamed directly, and a late
    // sky.name does nothing.
    varSkyName = nullptr;
}

// The chain stops at the first scope that returns true, so a scope must decline a foreign CRC
// without changing anything. A CRC that all five decline is dropped here without a message.
void SkyCommand::Process(unsigned int crc) {
    SkyCommandScope(crc) || EnableScope(crc) || SunScope(crc) || LayerCommand(crc) || WeatherCommand(crc);
}
