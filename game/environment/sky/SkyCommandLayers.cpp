// The sky commands of the terrain's sky settings, the stars, the sky sprites, the dome, its lights
// and the fog dome, and the underwater fog.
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

namespace {

using A = SkyCommandArgs;

// These commands write skyTerrainInfo and report it; no build is started from here.
bool TerrainScope(unsigned int crc) {
    SkyTerrainInfo& t = skyTerrainInfo;
    switch (crc) {
    case A::C("sky.terrain.envmap.type"): {
        A::Int(1, t.envMapType);
        static const char* const kTypes[] = {"NONE", "REALTIME", "SPHERICAL", "PARABOLOID", "CUBIC"};
        // The type is stored as typed, so the table is indexed only after this test, and a value
        // such as 7 prints UNKNOWN.
        const bool known = t.envMapType >= 0 && t.envMapType < 5;
        Console::Message("    EnvMap Type = %s", known ? kTypes[t.envMapType] : "UNKNOWN");
        return true;
    }
    case A::C("sky.terrain.envmap.layerid"):
        A::Int(1, t.envMapLayer);
        Console::Message("    EnvMap Layerid = %d", t.envMapLayer);
        return true;
    case A::C("sky.terrain.envmap.textures"): {
        int stored = 0;
        // Takes names from argument 1 on until one is missing. The bound is tested first, so a
        // surplus name is not written past the array.
        while (stored < SkyTerrainInfo::kEnvTextures &&
               A::Name(unsigned(stored + 1), t.envTextures[stored], "environment-map texture"))
            ++stored;
        // A bare command keeps the old count. Two names make the count 2, even if it was higher,
        // and the later entries stay in the array uncounted.
        if (stored > 0) t.envTextureCount = stored;
        for (int i = 0; i < stored; ++i) Console::Message("    %s", t.envTextures[i]);
        return true;
    }
    case A::C("sky.terrain.specular.enable"): {
        int v;
        if (A::Int(1, v)) t.specularEnable = v != 0;
        Console::Message("    terrain specular %s", A::OnOff(t.specularEnable));
        return true;
    }
    case A::C("sky.terrain.specular.fadeTexture"):
        A::Name(1, t.specularFadeTexture, "specular fade texture");
        Console::Message("    fade texture name %s", t.specularFadeTexture);
        return true;
    case A::C("sky.terrain.specular.texture"): {
        int i;
        const char* text = nullptr;
        // The layer counts from 0. Both the index and the name must be there before anything is
        // written; otherwise the command just lists the layers that have a texture.
        if (A::Int(1, i) && i >= 0 && i < SkyTerrainInfo::kSpecularTextures && A::Text(2, text))
            SkyKeys::CopyName(t.specularTextures[i], sizeof t.specularTextures[i], text, "specular texture");
        for (int k = 0; k < SkyTerrainInfo::kSpecularTextures; ++k)
            if (t.specularTextures[k][0])
                Console::Message("    Specular Texture: layer: %d  name: %s", k, t.specularTextures[k]);
        return true;
    }
    default:
        return false;
    }
}

// Tests the CRC twice, first to store the argument and then to reply, with the build in between.
// An unknown CRC leaves before the build.
bool StarsScope(unsigned int crc) {
    SkyPointsInfo& s = skyPointsInfo;
    if (crc == A::C("stars.color"))
        A::ColourArgs(s.color, false);
    else if (crc == A::C("stars.count"))
        A::Int(1, s.count);
    else if (crc == A::C("stars.modulate"))
        A::Int(1, s.modulate);
    else
        return false;
    // Built before the reply: a count the stars cannot hold is shown as held.
    if (A::HasArgs()) skyPoints.Build();
    // The last branch can only be stars.modulate, because other CRCs have already returned.
    if (crc == A::C("stars.color"))
        Console::Message("    star color = %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
    else if (crc == A::C("stars.count"))
        Console::Message("    star count = %d along circumference", s.count);
    else
        Console::Message("    texture type = %s", A::AddOrBlend(s.modulate != 0));
    return true;
}

// Sizes are stored in radians and shown in degrees. Shared by sprites.size and the full listing of
// sprites.select.
void SpriteSize(const SKY_SPRITE& s) {
    Console::Message("    sprite size = %f x %f degrees", double(s.size[0] * SkyKeys::kRadToDeg),
                     double(s.size[1] * SkyKeys::kRadToDeg));
}
void SpriteColour(const SKY_SPRITE& s) {
    Console::Message("    sprite color = %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
}

// Edits the selected sprite. Cases that change a sprite break out of the switch to the shared
// rebuild at the end, while sprites.select returns, since choosing a sprite alters nothing that is
// drawn.
bool SpritesScope(unsigned int crc) {
    // A reference, so that sprites.select changes the selection kept between commands.
    int& index = SkyCommand::skySpritesEditIndex;
    // Bound before the switch, so it still means the old sprite after sprites.select has moved the
    // index.
    SKY_SPRITE& s = skySpritesInfo.sprites[std::clamp(index, 0, SkySpritesInfo::kSprites - 1)];
    const float k = SkyKeys::kRadToDeg;
    switch (crc) {
    case A::C("sprites.select"): {
        int i;
        // A number outside the array leaves the selection where it was, and the reply shows which
        // sprite that is.
        if (A::Int(1, i) && i >= 0 && i < SkySpritesInfo::kSprites) index = i;
        // Looked up again, since s was taken with the index from before the selection.
        const SKY_SPRITE& t = skySpritesInfo.sprites[index];
        Console::Message("    index = %d", index);
        Console::Message("    %s %s", A::Shown(t.texture), A::AddOrBlend(t.modulate != 0));
        SpriteColour(t);
        Console::Message("    azim=%f elev=%f roll=%f", double(t.position[0] * k), double(t.position[1] * k),
                         double(t.rotation * k));
        SpriteSize(t);
        return true;
    }
    case A::C("sprites.texture"):
        A::Name(1, s.texture, "sprite texture");
        Console::Message("    %s", A::Shown(s.texture));
        break;
    case A::C("sprites.modulate"):
        A::Int(1, s.modulate);
        Console::Message("    texture type = %s", A::AddOrBlend(s.modulate != 0));
        break;
    case A::C("sprites.color"):
        A::ColourArgs(s.color, false);
        SpriteColour(s);
        break;
    case A::C("sprites.size"):
        // A single argument changes the first size alone: "sprites.size 10" leaves the second as
        // it was.
        A::FloatArgs(s.size, 2, SkyKeys::kDegToRad);
        SpriteSize(s);
        break;
    case A::C("sprites.azim"):
        A::FloatArgs(&s.position[0], 1, SkyKeys::kDegToRad);
        Console::Message("    sprite azim = %f degrees", double(s.position[0] * k));
        break;
    case A::C("sprites.elev"):
        A::FloatArgs(&s.position[1], 1, SkyKeys::kDegToRad);
        Console::Message("    sprite elevation = %f degrees", double(s.position[1] * k));
        break;
    case A::C("sprites.roll"):
        A::FloatArgs(&s.rotation, 1, SkyKeys::kDegToRad);
        Console::Message("    sprite roll = %f degrees", double(s.rotation * k));
        break;
    default:
        return false;
    }
    // A query changes nothing, so it does not pay for a rebuild.
    if (A::HasArgs()) SkySprites::Build();
    return true;
}

// Expects an index already in range, as it is used on the array directly. A light has no switch of
// its own: a range above 0 is what counts as enabled. Colours are held on a 0..1 scale and shown
// times 255.
void LightLines(int i) {
    const SkyLight& l = skyDomeInfo.lights[i];
    const float* a = skyDomeInfo.ambient;
    Console::Message("    ambient: %f %f %f", double(a[0] * 255.0f), double(a[1] * 255.0f),
                     double(a[2] * 255.0f));
    Console::Message("    CURRENTLY SELECTED LIGHT = %d", i);
    Console::Message("    light: %s", A::OnOff(l.range > 0.0f));
    Console::Message("    azim: %f", double(l.azimuth * SkyKeys::kRadToDeg));
    Console::Message("    elev: %f", double(l.elevation * SkyKeys::kRadToDeg));
    Console::Message("    color: %f %f %f", double(l.color[0] * 255.0f), double(l.color[1] * 255.0f),
                     double(l.color[2] * 255.0f));
    Console::Message("    range: %f", double(l.range));
    Console::Message("    attenuation: %f", double(l.attenuation));
}

// Covers the dome, its lights and the fog dome in one switch; the fog flag picks which of the two
// builds runs at the end.
bool DomeScope(unsigned int crc) {
    SkyDomeInfo& d = skyDomeInfo;
    int& index = SkyCommand::domeLightIndex;
    // The clamped copy picks the light to edit, while index stays a reference for
    // dome.light.select to write.
    const int i = std::clamp(index, 0, SkyDomeInfo::kLights - 1);
    SkyLight& l = d.lights[i];
    const float k = SkyKeys::kRadToDeg;
    bool fog = false;
    switch (crc) {
    case A::C("dome.ambient"):
        // Typed on a 0..255 scale and stored divided by 255: 51 is held as 0.2 and shown as 51
        // again. The values are floats and not clamped, so more than 255 is kept as more than 1.
        A::FloatArgs(d.ambient, 3, 1.0f / 255.0f);
        Console::Message("    ambient: %f %f %f", double(d.ambient[0] * 255.0f),
                         double(d.ambient[1] * 255.0f), double(d.ambient[2] * 255.0f));
        break;
    case A::C("dome.texture"):
        A::Name(1, d.texture, "dome texture");
        Console::Message("    texture: %s", A::Shown(d.texture));
        break;
    case A::C("dome.angle"):
        // Held as a fraction of a turn, not in radians like the light angles: 90 degrees is stored
        // as 0.25.
        A::FloatArgs(&d.angle, 1, 1.0f / 360.0f);
        Console::Message("    angle: %f", double(d.angle * 360.0f));
        break;
    case A::C("dome.light.select"): {
        int v;
        // An index outside the array is ignored, and the lines that follow describe the light
        // still selected. Returning here skips the dome build, as no light has changed.
        if (A::Int(1, v) && v >= 0 && v < SkyDomeInfo::kLights) index = v;
        LightLines(index);
        return true;
    }
    case A::C("dome.light.azim"):
        A::FloatArgs(&l.azimuth, 1, SkyKeys::kDegToRad);
        Console::Message("    azim %d: %f", i, double(l.azimuth * k));
        break;
    case A::C("dome.light.elev"):
        A::FloatArgs(&l.elevation, 1, SkyKeys::kDegToRad);
        Console::Message("    elev %d: %f", i, double(l.elevation * k));
        break;
    case A::C("dome.light.color"):
        A::FloatArgs(l.color, 3, 1.0f / 255.0f);
        Console::Message("    color %d: %f %f %f", i, double(l.color[0] * 255.0f),
                         double(l.color[1] * 255.0f), double(l.color[2] * 255.0f));
        break;
    case A::C("dome.light.range"):
        // A range of 0 or less makes LightLines report the light as disabled.
        A::FloatArgs(&l.range, 1);
        Console::Message("    range %d: %f", i, double(l.range));
        break;
    case A::C("dome.light.attenuation"):
        A::FloatArgs(&l.attenuation, 1);
        Console::Message("    attenuation %d: %f", i, double(l.attenuation));
        break;
    case A::C("dome.fog.texture"):
        // The fog dome's settings live in skyFogInfo, not in skyDomeInfo, so these cases set the
        // flag that sends the rebuild to SkyFog.
        A::Name(1, skyFogInfo.texture, "fog dome texture");
        Console::Message("    dome fog texture: %s", A::Shown(skyFogInfo.texture));
        fog = true;
        break;
    case A::C("dome.fog.height"):
        // The height is an angle, typed in degrees and stored in radians, whereas dome.fog.angle
        // below is stored as a fraction of a turn.
        A::FloatArgs(&skyFogInfo.height, 1, SkyKeys::kDegToRad);
        Console::Message("    dome fog height: %f", double(skyFogInfo.height * k));
        fog = true;
        break;
    case A::C("dome.fog.angle"):
        A::FloatArgs(&skyFogInfo.angle, 1, 1.0f / 360.0f);
        Console::Message("    dome fog angle: %f", double(skyFogInfo.angle * 360.0f));
        fog = true;
        break;
    default:
        return false;
    }
    // One build per command, and none for a query. A new fog case that forgot the flag would
    // rebuild the dome and leave the fog dome stale.
    if (A::HasArgs()) {
        if (fog)
            SkyFog::Build();
        else
            SkyDome::Build();
    }
    return true;
}

// Writes wetInfo directly, and no build follows.
bool UnderwaterScope(unsigned int crc) {
    WetInfo& w = wetInfo;
    switch (crc) {
    case A::C("underwater.color"): {
        // Arguments 1 to 3 are the top colour and 4 to 6 the bottom one, so three arguments change
        // the top alone.
        uint8_t* channels[6] = {&w.topColor.r,    &w.topColor.g,    &w.topColor.b,
                                &w.bottomColor.r, &w.bottomColor.g, &w.bottomColor.b};
        for (unsigned int i = 0; i < 6; ++i) {
            int v;
            // Not clamped: the cast keeps the low byte, so 256 is stored as 0.
            if (A::Int(i + 1, v)) *channels[i] = uint8_t(v);
        }
        Console::Message("    top RGB=%d %d %d, bottom RGB=%d %d %d", w.topColor.r, w.topColor.g,
                         w.topColor.b, w.bottomColor.r, w.bottomColor.g, w.bottomColor.b);
        return true;
    }
    case A::C("underwater.visibility"):
        // Each range is read on its own straight into the setting, so with one argument the bottom
        // range stays as it was.
        A::Float(1, w.topRange);
        A::Float(2, w.bottomRange);
        Console::Message("    top fog end = %fm", double(w.topRange));
        Console::Message("    bottom fog end = %fm", double(w.bottomRange));
        return true;
    case A::C("underwater.depth"):
        A::Float(1, w.bottomDrop);
        Console::Message("    bottom %fm below water level", double(w.bottomDrop));
        return true;
    case A::C("underwater.enable"): {
        int v;
        if (A::Int(1, v)) {
            // Sets or clears the one bit and keeps the rest of the flags; any nonzero argument
            // means on.
            if (v)
                w.flags |= UNDERWATER_ENABLED;
            else
                w.flags &= ~uint32_t(UNDERWATER_ENABLED);
        }
        const bool on = w.flags & UNDERWATER_ENABLED;
        Console::Message("    underwater fog is %d (%s)", on ? 1 : 0, A::OnOff(on));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Asks the scopes in turn and stops at the first that knows the CRC. The scopes do their own
// rebuilds and replies, so false means that nothing was changed or printed and the caller may try
// elsewhere.
bool SkyCommand::LayerCommand(unsigned int crc) {
    return TerrainScope(crc) || StarsScope(crc) || SpritesScope(crc) || DomeScope(crc) ||
           UnderwaterScope(crc);
}
