/*
 * Turns console commands for the sky, sun, weather, water and lights into changes of shared
 * settings records. Init registers one handler, Process, for every command path and creates the
 * commands. A command reaches Process as the CRC of its full name, and the scope functions are
 * tried in turn until one claims it. A scope reads the arguments straight from the console, stores
 * those given, rebuilds what depends on them where needed and usually prints the value now held.
 * Many commands without arguments therefore act as queries. The sky.name variable exists only
 * between Init and Done.
 */
#include "game/environment/SkyCommand.h"

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/environment/MirrorClass.h"
#include "game/environment/RainClass.h"
#include "game/environment/Sky.h"
#include "game/environment/SkyDome.h"
#include "game/environment/SkyFlat.h"
#include "game/environment/SkyFog.h"
#include "game/environment/SkyKeys.h"
#include "game/environment/SkyLightning.h"
#include "game/environment/SkyPointsClass.h"
#include "game/environment/SkySprites.h"
#include "game/environment/SkyTerrainInfo.h"
#include "game/environment/SkyTextureOverlay.h"
#include "game/environment/SplatClass.h"
#include "game/environment/WetInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Zero-based number of the dome light that the dome.light commands edit. It is set by
// dome.light.select, and DomeScope clamps it before picking the light to change.
int SkyCommand::domeLightIndex = 0;
// The same kind of selection for the sprites commands, set by sprites.select.
int SkyCommand::skySpritesEditIndex = 0;

namespace {

// Null before Init and after Done. The loading functions test it, so a sky can also be loaded
// without the variable.
VarSys::VarItemString* varSkyName = nullptr;

// Being constexpr, it can form the case labels below, and two names in one switch that hashed
// alike would be rejected by the compiler as duplicate labels. The CRC folds case, so the capitals
// in a name such as sky.fogColor play no part in the match.
constexpr unsigned int C(const char* name) {
    return CalcLowerCRC(name, 0);
}

// ---- Arguments ------------------------------------------------------------------------------------

bool HasArgs() {
    // Argument 0 is the command itself, so a count of 1 means nothing was typed after it.
    return Console::ArgCount() > 1;
}
// True when argument n, counted from 1, was read. Callers pass live settings, or variables preset
// to a default, and often ignore the result; they depend on v keeping its value when the argument
// is absent. The same holds for Float and Text.
bool Int(unsigned int n, int& v) {
    return Console::GetArgInteger(n, v);
}
bool Float(unsigned int n, float& v) {
    return Console::GetArgFloat(n, v);
}
bool Text(unsigned int n, const char*& v) {
    return Console::GetArgString(n, v);
}
// A name argument into a 32-byte field, cut to 31 characters with a message; false when absent.
bool Name(unsigned int n, char (&field)[32], const char* what) {
    const char* text = nullptr;
    if (!Text(n, text)) return false;
    SkyKeys::CopyName(field, sizeof field, text, what);
    return true;
}
// The same, the word NULL (any case) emptying the field.
bool NullableName(unsigned int n, char (&field)[32], const char* what) {
    const char* text = nullptr;
    if (!Text(n, text)) return false;
    // Emptying the field counts as a given name: the result is still true, so a caller that
    // rebuilds on a change does so here too.
    if (strcasecmp(text, "NULL") == 0)
        field[0] = '\0';
    else
        SkyKeys::CopyName(field, sizeof field, text, what);
    return true;
}
// Colour arguments 1..4 over a colour: given channels held to 0..255, or stored as bytes.
void ColourArgs(KedoColor& c, bool clamp) {
    // Channels are taken one by one, so "10 20" changes red and green and leaves blue and alpha
    // alone. A value of 300 becomes 255 with clamp and 44 without, because the cast keeps the low
    // 8 bits.
    uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    for (unsigned int i = 0; i < 4; ++i) {
        int v;
        if (Int(i + 1, v)) *channels[i] = uint8_t(clamp ? std::clamp(v, 0, 255) : v);
    }
}
// Reads arguments 1 to n into out, multiplying each given value by scale; an absent argument
// leaves its element untouched. Scale turns typed units into stored ones, such as 90 degrees into
// about 1.5708 radians, and the callers undo it in their replies.
void FloatArgs(float* out, int n, float scale = 1.0f) {
    for (int i = 0; i < n; ++i) {
        float v;
        if (Float(unsigned(i + 1), v)) out[i] = v * scale;
    }
}

// An empty or null name is shown as the same word that NullableName accepts for clearing a field.
const char* Shown(const char* name) {
    return name && name[0] ? name : "NULL";
}
const char* AddOrBlend(bool add) {
    return add ? "ADD" : "BLEND";
}
const char* OnOff(bool on) {
    return on ? "ENABLED" : "DISABLED";
}

// ---- Sky and sun -----------------------------------------------------------------------------------

const char* const kFogModes[] = {"none",   "exponential",         "exponential squared",
                                 "linear", "reverse exponential", "reverse exponential squared"};

void SetAmbientState() {
    // The empty second entry ends the list, since SetRenderStates is given no length. Without a
    // video device the colour simply stays in skyInfo.
    KedoRenderState list[] = {{39u, SkyColorWord(skyInfo.ambientColor)}, {}};
    if (KedoVideo* video = KedoCamera::mVideo) video->SetRenderStates(list);
}

void LoadNamed(const char* value) {
    if (!value || !value[0] || strcasecmp(value, CurrentSkyName()) == 0) return;
    Load_Sky(value);
    Build_Sky();
    if (varSkyName) varSkyName->SetString(CurrentSkyName());
}

// Handles sky.load with or without a name. The reply goes by the name of the sky that is current
// afterwards, and an empty current name is reported as not found.
void SkyLoad() {
    const char* name = nullptr;
    const bool named = Text(1, name);
    if (named) {
        // Setting the variable does the loading by way of its callback, Process and LoadNamed, so
        // the variable and the sky stay in step. Without the variable LoadNamed is called
        // directly.
        if (varSkyName)
            varSkyName->SetString(name);
        else
            LoadNamed(name);
    } else {
        Load_SkyFile();
        // No sky is loaded and no name given: there is nothing to load, and the reply names nothing.
        if (varSkyName && CurrentSkyName()[0]) varSkyName->SetString(CurrentSkyName());
    }
    // Runs for both branches, in addition to the build that LoadNamed does when it takes a new
    // name.
    Build_Sky();
    if (!CurrentSkyName()[0])
        Console::Message("    Couldn't find %s", named ? name : "");
    else
        Console::Message("    Loaded %s", CurrentSkyName());
}

// Handles the general sky commands and the callback of the sky.name variable. It returns true for
// each CRC it claims, even when the arguments were missing, because the result only tells Process
// to stop looking.
bool SkyCommandScope(unsigned int crc) {
    SkyFlatInfo& flat = skyFlatInfo;
    const char* name = nullptr;
    switch (crc) {
    case C("sky.name"):
        // Reached through the string variable made in Init; kSky lists no command of this name.
        if (varSkyName) LoadNamed(varSkyName->GetString());
        return true;
    case C("sky.save"):
        // The argument only chooses which function runs. The reply prints the current sky's name,
        // not the argument; export and import follow the same pattern.
        if (Text(1, name))
            Save_Sky(name);
        else
            Save_SkyFile();
        Console::Message("    Saved %s", CurrentSkyName());
        return true;
    case C("sky.load"):
        SkyLoad();
        return true;
    case C("sky.export"):
        if (Text(1, name))
            Export_Sky(name);
        else
            Export_SkyFile();
        Console::Message("    Exported %s", CurrentSkyName());
        return true;
    case C("sky.import"):
        if (Text(1, name))
            Import_Sky(name);
        else
            Import_SkyFile();
        // Unlike save and export, an import is followed by a full build before the reply.
        Build_Sky();
        Console::Message("    Imported %s", CurrentSkyName());
        return true;
    case C("sky.fogColor"): {
        KedoColor c = skyInfo.fogColor;
        // The channels are edited in a copy that starts from the current colour, so omitted ones
        // survive. The terrain gets the colour only when something was typed, while the fog is
        // rebuilt after a plain query as well.
        ColourArgs(c, true);
        skyInfo.fogColor = c;
        if (HasArgs()) SetTerrainFogColor(c);
        Console::Message("    fogColor = %d %d %d %d RGB", c.r, c.g, c.b, c.a);
        SkyFog::Build();
        return true;
    }
    case C("sky.fogRange"): {
        // Starting from the current pair lets a single argument move the near distance and keep
        // the far one.
        float r[2] = {skyInfo.fogNear, skyInfo.fogFar};
        FloatArgs(r, 2);
        skyInfo.fogNear = r[0];
        skyInfo.fogFar = r[1];
        if (HasArgs()) SetTerrainFogRange(r[0], r[1]);
        Console::Message("    fogRange = %5.0f -> %5.0f", double(skyInfo.fogNear), double(skyInfo.fogFar));
        return true;
    }
    case C("sky.fogRamp"): {
        int mode;
        // The six modes are numbered 0 to 5 in the order of kFogModes, so 3 is linear and a typed
        // 9 is taken as 5.
        if (Int(1, mode)) SetTerrainFogRamp(KedoFogMode(std::clamp(mode, 0, 5)));
        // Clamping again keeps the index inside the six names whatever skyInfo.fogRamp holds.
        Console::Message("    fogRamp is %s", kFogModes[std::clamp(int(skyInfo.fogRamp), 0, 5)]);
        return true;
    }
    case C("sky.visibilityRange"): {
        float v;
        if (Float(1, v)) {
            // The value is both kept in skyInfo, which the reply prints, and passed on to the
            // terrain.
            skyInfo.visibilityRange = v;
            SetTerrainVisibilityRange(v);
        }
        Console::Message("    visibilityRange = %5.0f", double(skyInfo.visibilityRange));
        return true;
    }
    case C("sky.ambientColor"): {
        ColourArgs(skyInfo.ambientColor, true);
        // The colour has already been edited in place; this sends it to the renderer, which a
        // plain query does not need.
        if (HasArgs()) SetAmbientState();
        const KedoColor c = skyInfo.ambientColor;
        Console::Message("     ambientColor = %d %d %d %d", c.r, c.g, c.b, c.a);
        return true;
    }
    case C("sky.height"): {
        float v;
        // The first value sets both heights and the second then replaces the second one, so "100"
        // gives 100 and 100, and "100 300" gives 100 and 300. Swapping these two lines would lose
        // the second argument.
        if (Float(1, v)) flat.height[0] = flat.height[1] = v;
        if (Float(2, v)) flat.height[1] = v;
        if (HasArgs()) SkyFlat::Build();
        Console::Message("    sky height = %f %f", double(flat.height[0]), double(flat.height[1]));
        return true;
    }
    case C("sky.texture"):
        // Name reports whether a texture was typed, so a query prints the current one without a
        // rebuild.
        if (Name(1, flat.texture, "flat layer texture")) SkyFlat::Build();
        Console::Message("    %s", Shown(flat.texture));
        return true;
    case C("sky.envmap"):
        // The environment texture takes a build of the whole sky, where the flat layer's own
        // settings need only SkyFlat::Build.
        if (Name(1, envBitmapName, "environment texture")) Build_Sky();
        Console::Message("    %s", Shown(envBitmapName));
        return true;
    case C("sky.modulate"):
        // Int writes straight into the setting; zero is reported as BLEND and anything else as
        // ADD.
        if (Int(1, flat.modulate)) SkyFlat::Build();
        Console::Message("    sky texture type = %s", AddOrBlend(flat.modulate != 0));
        return true;
    case C("sky.color"): {
        ColourArgs(skyInfo.flatColor, true);
        if (HasArgs()) SkyFlat::Build();
        const KedoColor c = skyInfo.flatColor;
        Console::Message("    sky color = %d %d %d %d RGBA", c.r, c.g, c.b, c.a);
        return true;
    }
    case C("sky.uvspeed"):
        // The scroll speeds, and the tile size below, are stored without a rebuild, unlike the
        // flat layer's height, texture, mode and colour.
        FloatArgs(flat.textureSpeed, 2);
        Console::Message("    sky uv speed = %f %f", double(flat.textureSpeed[0]),
                         double(flat.textureSpeed[1]));
        return true;
    case C("sky.tileSize"):
        FloatArgs(&flat.tileSize, 1);
        Console::Message("    sky tile size = %f", double(flat.tileSize));
        return true;
    default:
        return false;
    }
}

// One on/off switch of the sky: the full command name, its mask in skyInfo.enableBits and the
// reply. The reply is used as a format string with a single int, so it must contain exactly one
// %d.
struct EnableBit {
    const char* command;
    uint32_t bit;
    const char* reply;
};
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

// Finds the switch by hashing each table name in turn, so a new switch needs a row in kEnableBits
// and its name in kEnable, but no new case here.
bool EnableScope(unsigned int crc) {
    for (const EnableBit& e : kEnableBits) {
        if (crc != C(e.command)) continue;
        int v;
        const bool given = Int(1, v);
        if (given) {
            // Any value other than 0 turns the bit on; the other bits of the word are kept.
            if (v)
                skyInfo.enableBits |= e.bit;
            else
                skyInfo.enableBits &= ~e.bit;
        }
        Console::Message(e.reply, (skyInfo.enableBits & e.bit) ? 1 : 0);
        // This is the one switch in the table that rebuilds anything: the dome and its fog are
        // made again whenever a value was typed, even if the bit did not change. The other
        // switches only alter the flag word.
        if (given && e.bit == SKY_ENABLE_FULLSPHERE) {
            SkyDome::Build();
            SkyFog::Build();
        }
        return true;
    }
    return false;
}

// The listing printed after sky.bolt.enable; the other bolt commands print just their own line.
void BoltSettings() {
    const BoltInfo& b = boltInfo;
    Console::Message("    bolts=%d", b.count);
    Console::Message("    start width = %f", double(b.startWidth));
    Console::Message("    min delay = %f", double(b.delay[0]));
    Console::Message("    max delay = %f", double(b.delay[1]));
    Console::Message("    duration = %f", double(b.duration));
    Console::Message("    distance = %f", double(b.distance));
    Console::Message("    sound = %s", Shown(b.sound));
    Console::Message("    texture = %s", Shown(b.texture));
}

// Each case edits one field of boltInfo and notes in changed whether an argument was really read.
// Cases that break share the rebuild at the end, so a query leaves the running lightning as it is.
bool BoltScope(unsigned int crc) {
    BoltInfo& b = boltInfo;
    bool changed = false;
    switch (crc) {
    case C("sky.bolt.enable"): {
        int v;
        // Returns without the shared rebuild, because only the flag is touched; the settings are
        // listed either way.
        if (Int(1, v)) b.enabled = v != 0;
        Console::Message("    lightning bolts %s", OnOff(b.enabled));
        BoltSettings();
        return true;
    }
    case C("sky.bolt.bolts"): {
        int v;
        // The assignment inside the condition is intended: changed records that a number was read,
        // and only then is v valid. The count is held between 0 and the number of emitters that
        // SkyLightning has.
        if ((changed = Int(1, v))) b.count = std::clamp(v, 0, SkyLightning::kEmitters);
        Console::Message("    bolts=%d", b.count);
        break;
    }
    case C("sky.bolt.startWidth"):
        // Float writes directly into the field, and its result doubles as the sign that a rebuild
        // is due.
        changed = Float(1, b.startWidth);
        Console::Message("    start width = %f", double(b.startWidth));
        break;
    case C("sky.bolt.minDelay"):
        changed = Float(1, b.delay[0]);
        Console::Message("    min delay = %f", double(b.delay[0]));
        break;
    case C("sky.bolt.maxDelay"):
        changed = Float(1, b.delay[1]);
        Console::Message("    max delay = %f", double(b.delay[1]));
        break;
    case C("sky.bolt.duration"):
        changed = Float(1, b.duration);
        Console::Message("    duration = %f", double(b.duration));
        break;
    case C("sky.bolt.distance"):
        changed = Float(1, b.distance);
        Console::Message("    distance = %f", double(b.distance));
        break;
    case C("sky.bolt.sound"):
        // Typing NULL empties the name and still sets changed, so a cleared sound also reaches the
        // rebuild. The texture and the two effects work alike.
        changed = NullableName(1, b.sound, "bolt sound");
        Console::Message("    sound = %s", Shown(b.sound));
        break;
    case C("sky.bolt.texture"):
        changed = NullableName(1, b.texture, "bolt texture");
        Console::Message("    texture = %s", Shown(b.texture));
        break;
    case C("sky.bolt.skyeffect"):
        changed = NullableName(1, b.skyEffect, "bolt sky effect");
        Console::Message("    sky effect = %s", Shown(b.skyEffect));
        break;
    case C("sky.bolt.hiteffect"):
        changed = NullableName(1, b.hitEffect, "bolt hit effect");
        Console::Message("    hit effect = %s", Shown(b.hitEffect));
        break;
    default:
        return false;
    }
    // Comes after the field has been stored, so the rebuild sees the new value.
    if (changed) SkyLightning::Build();
    return true;
}

// Handles the sun's direction, colour and texture. Angles are typed and shown in degrees but kept
// in radians, and each change is followed by a build of the whole sky.
bool SunScope(unsigned int crc) {
    constexpr float kPi = 3.1415927f;
    float v;
    switch (crc) {
    case C("sun.angle"): {
        if (Float(1, v)) {
            SetSunAngle(v);
            Build_Sky();
        }
        // Joins azimuth and elevation into one angle over the day. With a positive azimuth, an
        // elevation of 45 degrees gives 90 + 45 = 135 degrees; otherwise it gives 270 - 45 = 225.
        // At 90 degrees both branches meet at 180.
        const float a =
            skyInfo.sunAzimuth > 0.0f ? kPi / 2.0f + skyInfo.sunElevation : 1.5f * kPi - skyInfo.sunElevation;
        // A full turn stands for the 86400 seconds of a day, so 180 degrees is 12h and 135 degrees
        // about 9h. The remainder by 24 in the reply brings a full turn back to 0h.
        const int seconds = int(a / (2.0f * kPi) * 86400.0f);
        Console::Message("    sun angle = %.3fdeg (%dh:%dm:%ds)", double(a * SkyKeys::kRadToDeg),
                         (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
        return true;
    }
    case C("sun.azim"):
        if (Float(1, v)) {
            // The angle is stored before the build that uses it; the reply converts the stored
            // radians back to degrees.
            skyInfo.sunAzimuth = v * SkyKeys::kDegToRad;
            Build_Sky();
        }
        Console::Message("    sun azim = %f degrees", double(skyInfo.sunAzimuth * SkyKeys::kRadToDeg));
        return true;
    case C("sun.elev"):
        if (Float(1, v)) {
            skyInfo.sunElevation = v * SkyKeys::kDegToRad;
            Build_Sky();
        }
        Console::Message("    sun elevation = %f degrees", double(skyInfo.sunElevation * SkyKeys::kRadToDeg));
        return true;
    case C("sun.color"): {
        int r;
        // Red decides between the two uses: without it the colour is only printed, and with it the
        // whole colour is replaced and no reply is given.
        if (!Int(1, r)) {
            const KedoColor c = skyInfo.sunColor;
            Console::Message("    sun color = %d %d %d %d", c.r, c.g, c.b, c.a);
            return true;
        }
        // Defaults for the arguments left out: "200" alone gives the grey 200 200 200 with alpha
        // 255. This differs from ColourArgs, where omitted channels keep their old values. The
        // calls below overwrite only what was typed.
        int g = r, b = r, a = 255;
        Int(2, g);
        Int(3, b);
        Int(4, a);
        skyInfo.sunColor = KedoColor(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                     uint8_t(std::clamp(b, 0, 255)), uint8_t(std::clamp(a, 0, 255)));
        Build_Sky();
        return true;
    }
    case C("sun.texture"):
        // The result is not looked at, so the sky is rebuilt for a query as well.
        Name(1, skyInfo.sunTextureName, "sun texture");
        Build_Sky();
        Console::Message("    %s", Shown(skyInfo.sunTextureName));
        return true;
    default:
        return false;
    }
}

// Handles the terrain's environment map and specular settings. The cases only store values and
// print them; none of them starts a rebuild.
bool TerrainScope(unsigned int crc) {
    SkyTerrainInfo& t = skyTerrainInfo;
    switch (crc) {
    case C("sky.terrain.envmap.type"): {
        Int(1, t.envMapType);
        static const char* const kTypes[] = {"NONE", "REALTIME", "SPHERICAL", "PARABOLOID", "CUBIC"};
        // The type is stored as typed, without a range check, so it must be tested before it can
        // index the five names; 7 is reported as UNKNOWN.
        const bool known = t.envMapType >= 0 && t.envMapType < 5;
        Console::Message("    EnvMap Type = %s", known ? kTypes[t.envMapType] : "UNKNOWN");
        return true;
    }
    case C("sky.terrain.envmap.layerid"):
        Int(1, t.envMapLayer);
        Console::Message("    EnvMap Layerid = %d", t.envMapLayer);
        return true;
    case C("sky.terrain.envmap.textures"): {
        int stored = 0;
        // Reads names from argument 1 on until one is missing or the array is full. The bound is
        // tested first, so envTextures is never indexed past its end.
        while (stored < SkyTerrainInfo::kEnvTextures &&
               Name(unsigned(stored + 1), t.envTextures[stored], "environment-map texture"))
            ++stored;
        // With no names the old count stays. With fewer names than before the count shrinks, and
        // the entries beyond it keep their text. The reply lists only the names just typed.
        if (stored > 0) t.envTextureCount = stored;
        for (int i = 0; i < stored; ++i) Console::Message("    %s", t.envTextures[i]);
        return true;
    }
    case C("sky.terrain.specular.enable"): {
        int v;
        if (Int(1, v)) t.specularEnable = v != 0;
        Console::Message("    terrain specular %s", OnOff(t.specularEnable));
        return true;
    }
    case C("sky.terrain.specular.fadeTexture"):
        Name(1, t.specularFadeTexture, "specular fade texture");
        Console::Message("    fade texture name %s", t.specularFadeTexture);
        return true;
    case C("sky.terrain.specular.texture"): {
        int i;
        const char* text = nullptr;
        // Takes a layer number and a name, and both must be present. The order of the tests
        // matters: i has no value until Int succeeds, and the range test then protects the array
        // index.
        if (Int(1, i) && i >= 0 && i < SkyTerrainInfo::kSpecularTextures && Text(2, text))
            SkyKeys::CopyName(t.specularTextures[i], sizeof t.specularTextures[i], text, "specular texture");
        // Lists each layer that has a texture, whatever was typed, so a refused layer number shows
        // up as an unchanged list.
        for (int k = 0; k < SkyTerrainInfo::kSpecularTextures; ++k)
            if (t.specularTextures[k][0])
                Console::Message("    Specular Texture: layer: %d  name: %s", k, t.specularTextures[k]);
        return true;
    }
    default:
        return false;
    }
}

// Works in three steps: store the arguments, rebuild the stars, then print. The CRC is compared a
// second time for the reply because the build sits between storing and printing.
bool StarsScope(unsigned int crc) {
    SkyPointsInfo& s = skyPointsInfo;
    if (crc == C("stars.color"))
        ColourArgs(s.color, false);
    else if (crc == C("stars.count"))
        Int(1, s.count);
    else if (crc == C("stars.modulate"))
        Int(1, s.modulate);
    else
        return false;
    // Built before the reply: a count the stars cannot hold is shown as held.
    if (HasArgs()) skyPoints.Build();
    if (crc == C("stars.color"))
        Console::Message("    star color = %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
    else if (crc == C("stars.count"))
        Console::Message("    star count = %d along circumference", s.count);
    else
        Console::Message("    texture type = %s", AddOrBlend(s.modulate != 0));
    return true;
}

// Sizes are kept in radians as angles seen in the sky, and are shown in degrees.
void SpriteSize(const SKY_SPRITE& s) {
    Console::Message("    sprite size = %f x %f degrees", double(s.size[0] * SkyKeys::kRadToDeg),
                     double(s.size[1] * SkyKeys::kRadToDeg));
}
void SpriteColour(const SKY_SPRITE& s) {
    Console::Message("    sprite color = %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
}

// Edits the sprite chosen by sprites.select. Every case but the selection ends in the shared
// rebuild, which runs when anything was typed.
bool SpritesScope(unsigned int crc) {
    int& index = SkyCommand::skySpritesEditIndex;
    // The index is a static that code outside this function can write, so it is clamped before a
    // sprite is bound for editing.
    SKY_SPRITE& s = skySpritesInfo.sprites[std::clamp(index, 0, SkySpritesInfo::kSprites - 1)];
    const float k = SkyKeys::kRadToDeg;
    switch (crc) {
    case C("sprites.select"): {
        int i;
        // A number outside the array is ignored, and the reply then describes the sprite that was
        // selected before.
        if (Int(1, i) && i >= 0 && i < SkySpritesInfo::kSprites) index = i;
        // Looked up afresh, because s was bound before the index could change and may still be the
        // previous sprite.
        const SKY_SPRITE& t = skySpritesInfo.sprites[index];
        Console::Message("    index = %d", index);
        Console::Message("    %s %s", Shown(t.texture), AddOrBlend(t.modulate != 0));
        SpriteColour(t);
        Console::Message("    azim=%f elev=%f roll=%f", double(t.position[0] * k), double(t.position[1] * k),
                         double(t.rotation * k));
        SpriteSize(t);
        return true;
    }
    case C("sprites.texture"):
        Name(1, s.texture, "sprite texture");
        Console::Message("    %s", Shown(s.texture));
        break;
    case C("sprites.modulate"):
        Int(1, s.modulate);
        Console::Message("    texture type = %s", AddOrBlend(s.modulate != 0));
        break;
    case C("sprites.color"):
        ColourArgs(s.color, false);
        SpriteColour(s);
        break;
    case C("sprites.size"):
        // Both sizes are typed in degrees; with one argument only size[0] changes.
        FloatArgs(s.size, 2, SkyKeys::kDegToRad);
        SpriteSize(s);
        break;
    case C("sprites.azim"):
        // The address of a single element lets FloatArgs serve one value, here the azimuth;
        // position[1] below is the elevation.
        FloatArgs(&s.position[0], 1, SkyKeys::kDegToRad);
        Console::Message("    sprite azim = %f degrees", double(s.position[0] * k));
        break;
    case C("sprites.elev"):
        FloatArgs(&s.position[1], 1, SkyKeys::kDegToRad);
        Console::Message("    sprite elevation = %f degrees", double(s.position[1] * k));
        break;
    case C("sprites.roll"):
        FloatArgs(&s.rotation, 1, SkyKeys::kDegToRad);
        Console::Message("    sprite roll = %f degrees", double(s.rotation * k));
        break;
    default:
        return false;
    }
    // Left out for a query, and never reached by sprites.select, which returns early as it changes
    // no sprite.
    if (HasArgs()) SkySprites::Build();
    return true;
}

// Prints the ambient colour and one dome light in typed units: colours are kept as fractions and
// shown times 255, angles are kept in radians and shown in degrees. A light counts as enabled when
// its range is above 0.
void LightLines(int i) {
    const SkyLight& l = skyDomeInfo.lights[i];
    const float* a = skyDomeInfo.ambient;
    Console::Message("    ambient: %f %f %f", double(a[0] * 255.0f), double(a[1] * 255.0f),
                     double(a[2] * 255.0f));
    Console::Message("    CURRENTLY SELECTED LIGHT = %d", i);
    Console::Message("    light: %s", OnOff(l.range > 0.0f));
    Console::Message("    azim: %f", double(l.azimuth * SkyKeys::kRadToDeg));
    Console::Message("    elev: %f", double(l.elevation * SkyKeys::kRadToDeg));
    Console::Message("    color: %f %f %f", double(l.color[0] * 255.0f), double(l.color[1] * 255.0f),
                     double(l.color[2] * 255.0f));
    Console::Message("    range: %f", double(l.range));
    Console::Message("    attenuation: %f", double(l.attenuation));
}

// Edits the dome, its selected light and its fog. The fog flag, set by the three dome.fog cases,
// decides which of the two builds runs at the end.
bool DomeScope(unsigned int crc) {
    SkyDomeInfo& d = skyDomeInfo;
    int& index = SkyCommand::domeLightIndex;
    // The clamped copy keeps the light lookup in range whatever the shared index holds, and the
    // replies for a single light print it.
    const int i = std::clamp(index, 0, SkyDomeInfo::kLights - 1);
    SkyLight& l = d.lights[i];
    const float k = SkyKeys::kRadToDeg;
    bool fog = false;
    switch (crc) {
    case C("dome.ambient"):
        // Colours are typed on a scale of 255 and kept as fractions, so 255 becomes 1.0 and 51
        // becomes 0.2. No limit is applied, so a larger number gives a fraction above 1.
        FloatArgs(d.ambient, 3, 1.0f / 255.0f);
        Console::Message("    ambient: %f %f %f", double(d.ambient[0] * 255.0f),
                         double(d.ambient[1] * 255.0f), double(d.ambient[2] * 255.0f));
        break;
    case C("dome.texture"):
        Name(1, d.texture, "dome texture");
        Console::Message("    texture: %s", Shown(d.texture));
        break;
    case C("dome.angle"):
        // The dome's angle is kept as a part of a full turn, so 90 degrees is stored as 0.25; the
        // light angles below are radians instead.
        FloatArgs(&d.angle, 1, 1.0f / 360.0f);
        Console::Message("    angle: %f", double(d.angle * 360.0f));
        break;
    case C("dome.light.select"): {
        int v;
        // Only a valid number changes the selection. LightLines is given the index rather than l,
        // which was bound to the earlier light, and the return skips the rebuild because no light
        // was edited.
        if (Int(1, v) && v >= 0 && v < SkyDomeInfo::kLights) index = v;
        LightLines(index);
        return true;
    }
    case C("dome.light.azim"):
        FloatArgs(&l.azimuth, 1, SkyKeys::kDegToRad);
        Console::Message("    azim %d: %f", i, double(l.azimuth * k));
        break;
    case C("dome.light.elev"):
        FloatArgs(&l.elevation, 1, SkyKeys::kDegToRad);
        Console::Message("    elev %d: %f", i, double(l.elevation * k));
        break;
    case C("dome.light.color"):
        FloatArgs(l.color, 3, 1.0f / 255.0f);
        Console::Message("    color %d: %f %f %f", i, double(l.color[0] * 255.0f),
                         double(l.color[1] * 255.0f), double(l.color[2] * 255.0f));
        break;
    case C("dome.light.range"):
        // Needs no scale. Since LightLines reports a light as enabled only for a range above 0,
        // typing 0 is also the way to show it as off.
        FloatArgs(&l.range, 1);
        Console::Message("    range %d: %f", i, double(l.range));
        break;
    case C("dome.light.attenuation"):
        FloatArgs(&l.attenuation, 1);
        Console::Message("    attenuation %d: %f", i, double(l.attenuation));
        break;
    case C("dome.fog.texture"):
        Name(1, skyFogInfo.texture, "fog dome texture");
        Console::Message("    dome fog texture: %s", Shown(skyFogInfo.texture));
        fog = true;
        break;
    case C("dome.fog.height"):
        // The fog height is an angle, typed in degrees and kept in radians, whereas the fog angle
        // in the next case is kept as a part of a turn.
        FloatArgs(&skyFogInfo.height, 1, SkyKeys::kDegToRad);
        Console::Message("    dome fog height: %f", double(skyFogInfo.height * k));
        fog = true;
        break;
    case C("dome.fog.angle"):
        FloatArgs(&skyFogInfo.angle, 1, 1.0f / 360.0f);
        Console::Message("    dome fog angle: %f", double(skyFogInfo.angle * 360.0f));
        fog = true;
        break;
    default:
        return false;
    }
    // Tested once for all editing cases, so a query rebuilds nothing.
    if (HasArgs()) {
        if (fog)
            SkyFog::Build();
        else
            SkyDome::Build();
    }
    return true;
}

// Edits wetInfo in place. No build follows in any case; the values are only stored and printed.
bool UnderwaterScope(unsigned int crc) {
    WetInfo& w = wetInfo;
    switch (crc) {
    case C("underwater.color"): {
        // Six numbers fill the top colour first and then the bottom one, so the fourth argument is
        // the bottom red. The alphas cannot be reached from here. Values keep their low 8 bits, so
        // 256 becomes 0.
        uint8_t* channels[6] = {&w.topColor.r,    &w.topColor.g,    &w.topColor.b,
                                &w.bottomColor.r, &w.bottomColor.g, &w.bottomColor.b};
        for (unsigned int i = 0; i < 6; ++i) {
            int v;
            if (Int(i + 1, v)) *channels[i] = uint8_t(v);
        }
        Console::Message("    top RGB=%d %d %d, bottom RGB=%d %d %d", w.topColor.r, w.topColor.g,
                         w.topColor.b, w.bottomColor.r, w.bottomColor.g, w.bottomColor.b);
        return true;
    }
    case C("underwater.visibility"):
        // The two distances are independent: with one argument only the top range changes.
        Float(1, w.topRange);
        Float(2, w.bottomRange);
        Console::Message("    top fog end = %fm", double(w.topRange));
        Console::Message("    bottom fog end = %fm", double(w.bottomRange));
        return true;
    case C("underwater.depth"):
        // Given as metres below the water level, so a larger number puts the bottom deeper.
        Float(1, w.bottomDrop);
        Console::Message("    bottom %fm below water level", double(w.bottomDrop));
        return true;
    case C("underwater.enable"): {
        int v;
        if (Int(1, v)) {
            // Only the one flag is switched, leaving other bits of flags intact.
            if (v)
                w.flags |= UNDERWATER_ENABLED;
            else
                w.flags &= ~uint32_t(UNDERWATER_ENABLED);
        }
        const bool on = w.flags & UNDERWATER_ENABLED;
        Console::Message("    underwater fog is %d (%s)", on ? 1 : 0, OnOff(on));
        return true;
    }
    default:
        return false;
    }
}

// Edits the settings in RainClass::rainInfo. Apart from rain.enable, which builds for itself and
// returns, the cases share the rebuild after the switch.
bool RainScope(unsigned int crc) {
    RainClass::RainInfo& r = RainClass::rainInfo;
    switch (crc) {
    case C("rain.enable"): {
        int v;
        if (Int(1, v)) {
            // The switch goes through Enable instead of writing the flag, and the build comes
            // after it. The reply then reads the flag back and lists the main rain settings.
            RainClass::Enable(v != 0);
            RainClass::Build();
        }
        Console::Message("    rain is %d (%s)", r.enabled ? 1 : 0, OnOff(r.enabled));
        Console::Message("    blockSize = %5.0f %5.0f", double(r.blockSize[0]), double(r.blockSize[1]));
        Console::Message("    texture = %s", Shown(r.beadTexture));
        Console::Message("    texture mode = %s", AddOrBlend(r.beadModulate));
        Console::Message("    count = %dx%d grid with %d in each", r.stringGrids, r.stringGrids, r.beadCount);
        Console::Message("    size = %5.2fw x %5.2fh", double(r.beadSize[0]), double(r.beadSize[1]));
        Console::Message("    color = %d %d %d %d RGBA", r.beadColor.r, r.beadColor.g, r.beadColor.b,
                         r.beadColor.a);
        Console::Message("    speed = %5.2fm/s dir=%5.3fdeg", double(r.beadSpeed),
                         double(r.stringAngle * SkyKeys::kRadToDeg));
        return true;
    }
    case C("rain.blockSize"):
        FloatArgs(r.blockSize, 2);
        Console::Message("    blockSize = %5.2fw %5.2fh", double(r.blockSize[0]), double(r.blockSize[1]));
        break;
    case C("rain.texture"): {
        const char* name = nullptr;
        // The name is handed to CreateMaterial rather than copied here; the reply prints the
        // texture name found in rainInfo afterwards.
        if (Text(1, name)) RainClass::CreateMaterial(name);
        Console::Message("    texture = %s", Shown(r.beadTexture));
        break;
    }
    case C("rain.modulate"): {
        int v;
        // Through a local int because the setting is used as a flag: any number but 0 means ADD.
        if (Int(1, v)) r.beadModulate = v != 0;
        Console::Message("    texture mode = %s", AddOrBlend(r.beadModulate));
        break;
    }
    case C("rain.count"):
        // The second value overwrites the first; both name the grid.
        Int(1, r.stringGrids);
        Int(2, r.stringGrids);
        // The number of beads in each string is the third argument, so changing it means typing
        // the grid values as well.
        Int(3, r.beadCount);
        Console::Message("    count = %dx%d %d in each", r.stringGrids, r.stringGrids, r.beadCount);
        break;
    case C("rain.size"):
        FloatArgs(r.beadSize, 2);
        Console::Message("    size = %fx%f", double(r.beadSize[0]), double(r.beadSize[1]));
        break;
    case C("rain.color"):
        ColourArgs(r.beadColor, false);
        Console::Message("    color RGBA = %d %d %d %d", r.beadColor.r, r.beadColor.g, r.beadColor.b,
                         r.beadColor.a);
        break;
    case C("rain.speed"):
        FloatArgs(&r.beadSpeed, 1);
        Console::Message("    speed = %5.2fm/s", double(r.beadSpeed));
        break;
    case C("rain.direction"):
        // Typed in degrees and kept in radians, with 0 pointing straight down as the reply says.
        FloatArgs(&r.stringAngle, 1, SkyKeys::kDegToRad);
        Console::Message("    direction = %5.2fdeg (0 down, 180 up)",
                         double(r.stringAngle * SkyKeys::kRadToDeg));
        break;
    default:
        return false;
    }
    // Any typed argument leads here, after the new value is in place.
    if (HasArgs()) RainClass::Build();
    return true;
}

// Describes one of the three splat sets. The pointer to member lets the same code edit or list
// whichever set of a SplatClass the row names; name is the middle part of the command and title is
// used in the listing.
struct SplatKind {
    const char* name;
    const char* title;
    SplatClass::SplatSet SplatClass::*set;
};
// Ground must stay first, because SplatSetCommand recognises it by its place in the table.
const SplatKind kSplatKinds[] = {{"ground", "Ground", &SplatClass::ground},
                                 {"water", "Water", &SplatClass::water},
                                 {"windshield", "Windshield", &SplatClass::screen}};

// Handles the commands of the form splat.<kind>.<leaf> for all three sets. Each row of kSplatKinds
// is tried with each leaf until the hash matches, and false means that no combination did.
bool SplatSetCommand(SplatClass& splats, unsigned int crc) {
    char path[64];
    for (const SplatKind& kind : kSplatKinds) {
        SplatClass::SplatSet& s = splats.*kind.set;
        // Builds the full name in path and hashes it at run time. The longest one,
        // splat.windshield.lifetime, has 25 characters and fits the 64 easily.
        const auto is = [&](const char* leaf) {
            std::snprintf(path, sizeof path, "splat.%s.%s", kind.name, leaf);
            return crc == CalcLowerCRC(path, 0);
        };
        // The ground set follows different rules for texture and modulate below, so it is told
        // apart here.
        const bool ground = &kind == &kSplatKinds[0];
        if (is("count")) {
            int v;
            // Counts above the pool are refused; the reply shows the count kept.
            if (Int(1, v) && v <= SplatClass::kPool) s.count = v;
            Console::Message("    block size %d", s.count);
        } else if (is("color")) {
            ColourArgs(s.color, false);
            Console::Message("    %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
        } else if (is("lifetime")) {
            Float(1, s.lifeSpan);
            Console::Message("    life time %.3fs", double(s.lifeSpan));
        } else if (is("size")) {
            // The arguments come as start width, start height, end width, end height, but the
            // array holds both widths and then both heights. Typing "1 2 3 4" stores 1, 3, 2, 4.
            Float(1, s.size[0]);
            Float(2, s.size[2]);
            Float(3, s.size[1]);
            Float(4, s.size[3]);
            Console::Message("    start w=%.3f h=%.3f", double(s.size[0]), double(s.size[2]));
            Console::Message("    end w=%.3f h=%.3f", double(s.size[1]), double(s.size[3]));
        } else if (is("texture")) {
            Name(1, s.texture, "splat texture");
            // A texture query rebuilds nothing for the ground set, while the water and windshield
            // sets are built each time.
            if (!ground || HasArgs()) splats.Build();
            Console::Message("    %s", Shown(s.texture));
        } else if (is("modulate")) {
            // The ground set takes a value and rebuilds only when one is given. The other two flip
            // their mode on each call, ignore any argument and are not rebuilt here.
            if (ground) {
                int v;
                if (Int(1, v)) {
                    s.modulate = v != 0;
                    splats.Build();
                }
            } else {
                s.modulate = !s.modulate;
            }
            Console::Message("    texture mode = %s", AddOrBlend(s.modulate));
        } else {
            // No leaf fitted this kind, so the next row is tried; a match leaves the loop through
            // the return below.
            continue;
        }
        return true;
    }
    return false;
}

// Handles the two commands for splats as a whole and passes the rest to SplatSetCommand. The splat
// object may be null, so each path tests it before use.
bool SplatScope(unsigned int crc) {
    SplatClass* splats = RainClass::splatClass;
    if (crc == C("splat.toggle")) {
        // Flips a static switch, so it works without a splat object; the listing that follows
        // needs one.
        SplatClass::has_splat = !SplatClass::has_splat;
        Console::Message("    %s", OnOff(SplatClass::has_splat));
        if (!splats) return true;
        Console::Message("    block size=%.0f", double(splats->blockSize));
        for (const SplatKind& kind : kSplatKinds) {
            const SplatClass::SplatSet& s = splats->*kind.set;
            Console::Message("%s count = %d life time=%.3fs", kind.title, s.count, double(s.lifeSpan));
            Console::Message("    RGBA=%d %d %d %d", s.color.r, s.color.g, s.color.b, s.color.a);
            Console::Message("    size start w=%.3f h=%.3f", double(s.size[0]), double(s.size[2]));
            Console::Message("         end w=%.3f h=%.3f", double(s.size[1]), double(s.size[3]));
            Console::Message("    %s %s", Shown(s.texture), AddOrBlend(s.modulate));
        }
        return true;
    }
    if (crc == C("splat.blocksize")) {
        // Without a splat object the command is still claimed, but it changes and prints nothing.
        if (splats) {
            Float(1, splats->blockSize);
            Console::Message("    block size %.0f", double(splats->blockSize));
        }
        return true;
    }
    // A null object gives false here, and Process goes on to the remaining scopes.
    return splats && SplatSetCommand(*splats, crc);
}

// Handles the mirror commands. The offset and texture cases claim their command even when there is
// no mirror object, and then do nothing.
bool MirrorScope(unsigned int crc) {
    switch (crc) {
    case C("mirror.enable"): {
        int v;
        if (Int(1, v)) {
            // The stored bit means that mirrors are off, so the sense is reversed: 0 sets it and
            // any other number clears it. The reply negates it again for the same reason.
            if (v == 0)
                skyInfo.enableBits |= SKY_ENABLE_NO_MIRRORS;
            else
                skyInfo.enableBits &= ~uint32_t(SKY_ENABLE_NO_MIRRORS);
        }
        Console::Message("    mirrors %s", OnOff(!(skyInfo.enableBits & SKY_ENABLE_NO_MIRRORS)));
        return true;
    }
    case C("mirror.texture"):
        if (mirrorClass) {
            // A toggle that takes no argument: each call switches between drawing with and without
            // the water texture.
            mirrorClass->useTexture = mirrorClass->useTexture ? 0 : 1;
            Console::Message("    draw mirror with %s",
                             mirrorClass->useTexture ? "WATER TEXTURE" : "NO TEXTURE");
        }
        return true;
    case C("mirror.offset"):
        if (mirrorClass) {
            // The offset is written directly into the mirror object, so no rebuild call follows.
            Float(1, mirrorClass->offset);
            Console::Message("Mirror surface offset = %f", double(mirrorClass->offset));
        }
        return true;
    default:
        return false;
    }
}

// Prints the lights enabled on the video device, one line each with type, position, front
// direction, range and colour. Without a device the command is claimed and prints nothing.
bool LightsScope(unsigned int crc) {
    if (crc != C("lights.list")) return false;
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return true;
    KedoLight* lights[256];
    // The array size is passed along as the limit, so at most 256 lights are listed; n is how many
    // entries were filled.
    const int n = video->GetEnabledLights(lights, 256);
    for (int i = 0; i < n; ++i) {
        KedoLight* l = lights[i];
        const KedoMatrix m = l->GetWorldMatrix();
        const KedoLightDescriptor& d = l->GetDescriptor();
        Console::Message("%d: T(%d) P(%.3f %.3f %.3f) F(%.3f %.3f %.3f) R(%.3f) C(%.3f %.3f %.3f)\n", i,
                         int(l->GetType()), double(m.position.x), double(m.position.y), double(m.position.z),
                         double(m.front.x), double(m.front.y), double(m.front.z), double(d.range),
                         double(d.color[0]), double(d.color[1]), double(d.color[2]));
    }
    return true;
}

// Sets the texture laid over the sky. These commands neither print a reply nor start a build, so a
// call without arguments has no effect.
bool OverlayScope(unsigned int crc) {
    const char* name = nullptr;
    switch (crc) {
    case C("sky.textureoverlay.texture"):
        if (Text(1, name)) SkyTextureOverlay::SetTexture(name);
        return true;
    case C("sky.textureoverlay.scale"):
        Float(1, SkyTextureOverlay::mScale);
        return true;
    case C("sky.textureoverlay.movement"):
        // X comes first and Z second; with one argument Z keeps its value. Wave speed and wave
        // size follow the same order.
        Float(1, SkyTextureOverlay::mMovementX);
        Float(2, SkyTextureOverlay::mMovementZ);
        return true;
    case C("sky.textureoverlay.wavespeed"):
        Float(1, SkyTextureOverlay::mWaveSpeedX);
        Float(2, SkyTextureOverlay::mWaveSpeedZ);
        return true;
    case C("sky.textureoverlay.wavesize"):
        Float(1, SkyTextureOverlay::mWaveSizeX);
        Float(2, SkyTextureOverlay::mWaveSizeZ);
        return true;
    default:
        return false;
    }
}

// ---- Registration ----------------------------------------------------------------------------------

struct Scope {
    // The path that gets the handler, followed by its full command names in an array that must end
    // with a null pointer.
    const char* path;
    const char* const* commands;
};

// The name sky.name is missing here on purpose of the design: Init creates it as a string
// variable, not as a command.
const char* const kSky[] = {
    "sky.save",     "sky.load",    "sky.export",          "sky.import",       "sky.fogColor",
    "sky.fogRange", "sky.fogRamp", "sky.visibilityRange", "sky.ambientColor", "sky.height",
    "sky.texture",  "sky.envmap",  "sky.modulate",        "sky.color",        "sky.uvspeed",
    "sky.tileSize", nullptr};
// These names have to match the rows of kEnableBits, which EnableScope searches.
const char* const kEnable[] = {
    "sky.enable.dome", "sky.enable.stars", "sky.enable.flat",   "sky.enable.clouds",     "sky.enable.sprites",
    "sky.enable.sun",  "sky.enable.fixed", "sky.enable.fogsky", "sky.enable.fullsphere", nullptr};
const char* const kBolt[] = {"sky.bolt.enable",    "sky.bolt.bolts",     "sky.bolt.startWidth",
                             "sky.bolt.minDelay",  "sky.bolt.maxDelay",  "sky.bolt.duration",
                             "sky.bolt.distance",  "sky.bolt.sound",     "sky.bolt.texture",
                             "sky.bolt.skyeffect", "sky.bolt.hiteffect", nullptr};
const char* const kSun[] = {"sun.angle", "sun.azim", "sun.elev", "sun.color", "sun.texture", nullptr};
const char* const kEnvMap[] = {"sky.terrain.envmap.type", "sky.terrain.envmap.layerid",
                               "sky.terrain.envmap.textures", nullptr};
const char* const kSpecular[] = {"sky.terrain.specular.enable", "sky.terrain.specular.fadeTexture",
                                 "sky.terrain.specular.texture", nullptr};
const char* const kStars[] = {"stars.color", "stars.count", "stars.modulate", nullptr};
const char* const kSprites[] = {"sprites.select", "sprites.texture", "sprites.modulate",
                                "sprites.color",  "sprites.size",    "sprites.azim",
                                "sprites.elev",   "sprites.roll",    nullptr};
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
// The middle and last parts must agree with the names in kSplatKinds and the leaves tested in
// SplatSetCommand, since the match is made on the hash of the whole name. The water and windshield
// lists below are bound in the same way.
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

// Each nested path has its own row, so dome, dome.light and dome.fog are registered separately.
// The plain sky path is absent because Init handles it before walking this table.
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

// Stops at the null entry, so a list without one would be read past its end.
void CreateCommands(const char* const* commands) {
    for (; *commands; ++commands) VarSys::CreateCmd(*commands, 0);
}

} // namespace

// Registers Process for the sky path, creates the sky.name variable and the sky commands, and then
// does the same for each scope of the table. Every path shares the one handler, which tells
// commands apart by CRC alone.
void SkyCommand::Init() {
    VarSys::RegisterHandler("sky", Process, 0);
    // The kCallBack flag is what lets SkyLoad load a sky just by setting this variable.
    varSkyName = VarSys::CreateString("sky.name", "", VarSys::kCallBack);
    CreateCommands(kSky);
    for (const Scope& s : kScopes) {
        VarSys::RegisterHandler(s.path, Process, 0);
        CreateCommands(s.commands);
    }
}

void SkyCommand::Done() {
    // Names the upper paths but not nested ones such as dome.light or splat.water, so it depends
    // on DeleteItem removing what lies below a path.
    for (const char* path : {"sky", "sun", "sky.terrain.envmap", "sky.terrain.specular", "stars", "sprites",
                             "dome", "underwater", "rain", "splat", "mirror", "lights"})
        VarSys::DeleteItem(path);
    // The item has gone with the sky path, and the loading functions test this pointer before
    // using it.
    varSkyName = nullptr;
}

// The || chain stops at the first scope that returns true, and its final value is not used. A CRC
// that no scope claims is dropped without a message. A new scope function must be added to this
// chain as well as to kScopes.
void SkyCommand::Process(unsigned int crc) {
    SkyCommandScope(crc) || EnableScope(crc) || BoltScope(crc) || SunScope(crc) || TerrainScope(crc) ||
        StarsScope(crc) || SpritesScope(crc) || DomeScope(crc) || UnderwaterScope(crc) || RainScope(crc) ||
        SplatScope(crc) || MirrorScope(crc) || LightsScope(crc) || OverlayScope(crc);
}
