// The sky commands of the weather (lightning, rain and splats), the mirror settings, the lights list
// and the texture overlay.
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

// Prints the shared lightning values after sky.bolt.enable. The two effect names are not in this
// list; their own commands below show them.
void BoltSettings() {
    const BoltInfo& b = boltInfo;
    Console::Message("    bolts=%d", b.count);
    Console::Message("    start width = %f", double(b.startWidth));
    Console::Message("    min delay = %f", double(b.delay[0]));
    Console::Message("    max delay = %f", double(b.delay[1]));
    Console::Message("    duration = %f", double(b.duration));
    Console::Message("    distance = %f", double(b.distance));
    Console::Message("    sound = %s", A::Shown(b.sound));
    Console::Message("    texture = %s", A::Shown(b.texture));
}

// Returns true once it has recognised the command, even when no argument was read, and false so
// that WeatherCommand can try the next scope. The cases record in changed whether a value was
// read, and the common tail then rebuilds once.
bool BoltScope(unsigned int crc) {
    BoltInfo& b = boltInfo;
    bool changed = false;
    switch (crc) {
    // Returns before the rebuild at the end, so switching lightning on or off keeps the loaded
    // resources and the emitters' timers. While it is off, SkyLightning::Simulate returns before
    // counting those timers down, so they go on from where they stopped.
    case A::C("sky.bolt.enable"): {
        int v;
        if (A::Int(1, v)) b.enabled = v != 0;
        Console::Message("    lightning bolts %s", A::OnOff(b.enabled));
        BoltSettings();
        return true;
    }
    case A::C("sky.bolt.bolts"): {
        int v;
        // The count bounds loops over emitterList, so it is clamped to the array's size: 9 becomes
        // 4 and -1 becomes 0. The assignment inside the condition also sets changed.
        if ((changed = A::Int(1, v))) b.count = std::clamp(v, 0, SkyLightning::kEmitters);
        Console::Message("    bolts=%d", b.count);
        break;
    }
    case A::C("sky.bolt.startWidth"):
        changed = A::Float(1, b.startWidth);
        Console::Message("    start width = %f", double(b.startWidth));
        break;
    // The minimum is not checked against the maximum. The delay is taken as min + (max - min) *
    // random, so with 10 and 5 it becomes 10 - 5 * random.
    case A::C("sky.bolt.minDelay"):
        changed = A::Float(1, b.delay[0]);
        Console::Message("    min delay = %f", double(b.delay[0]));
        break;
    case A::C("sky.bolt.maxDelay"):
        changed = A::Float(1, b.delay[1]);
        Console::Message("    max delay = %f", double(b.delay[1]));
        break;
    case A::C("sky.bolt.duration"):
        changed = A::Float(1, b.duration);
        Console::Message("    duration = %f", double(b.duration));
        break;
    case A::C("sky.bolt.distance"):
        changed = A::Float(1, b.distance);
        Console::Message("    distance = %f", double(b.distance));
        break;
    // Storing a new name does not swap the sound by itself, because the bolts play the Sound that
    // Build fetched. The same holds for the texture and the two effects, which is why these cases
    // set changed.
    case A::C("sky.bolt.sound"):
        changed = A::NullableName(1, b.sound, "bolt sound");
        Console::Message("    sound = %s", A::Shown(b.sound));
        break;
    case A::C("sky.bolt.texture"):
        changed = A::NullableName(1, b.texture, "bolt texture");
        Console::Message("    texture = %s", A::Shown(b.texture));
        break;
    case A::C("sky.bolt.skyeffect"):
        changed = A::NullableName(1, b.skyEffect, "bolt sky effect");
        Console::Message("    sky effect = %s", A::Shown(b.skyEffect));
        break;
    case A::C("sky.bolt.hiteffect"):
        changed = A::NullableName(1, b.hitEffect, "bolt hit effect");
        Console::Message("    hit effect = %s", A::Shown(b.hitEffect));
        break;
    default:
        return false;
    }
    // Build fetches the material, effects and sound again and ends in Reset, which sets every
    // active emitter's timeLeft to 0 and draws a new delay. Changing a value therefore cuts off a
    // flash in progress.
    if (changed) SkyLightning::Build();
    return true;
}

// Most cases write straight into RainClass::rainInfo and leave the rebuild to the common tail. The
// replies print the stored fields, so they show what was kept and not what was typed.
bool RainScope(unsigned int crc) {
    RainClass::RainInfo& r = RainClass::rainInfo;
    switch (crc) {
    // Calls Build itself, for on and off alike, and returns early so that the tail does not build
    // a second time. Without a value it is a plain status report.
    case A::C("rain.enable"): {
        int v;
        if (A::Int(1, v)) {
            RainClass::Enable(v != 0);
            RainClass::Build();
        }
        Console::Message("    rain is %d (%s)", r.enabled ? 1 : 0, A::OnOff(r.enabled));
        Console::Message("    blockSize = %5.0f %5.0f", double(r.blockSize[0]), double(r.blockSize[1]));
        Console::Message("    texture = %s", A::Shown(r.beadTexture));
        Console::Message("    texture mode = %s", A::AddOrBlend(r.beadModulate));
        Console::Message("    count = %dx%d grid with %d in each", r.stringGrids, r.stringGrids, r.beadCount);
        Console::Message("    size = %5.2fw x %5.2fh", double(r.beadSize[0]), double(r.beadSize[1]));
        Console::Message("    color = %d %d %d %d RGBA", r.beadColor.r, r.beadColor.g, r.beadColor.b,
                         r.beadColor.a);
        Console::Message("    speed = %5.2fm/s dir=%5.3fdeg", double(r.beadSpeed),
                         double(r.stringAngle * SkyKeys::kRadToDeg));
        return true;
    }
    case A::C("rain.blockSize"):
        A::FloatArgs(r.blockSize, 2);
        Console::Message("    blockSize = %5.2fw %5.2fh", double(r.blockSize[0]), double(r.blockSize[1]));
        break;
    case A::C("rain.texture"): {
        const char* name = nullptr;
        // The name goes through CreateMaterial and is not copied into rainInfo here; the reply
        // then reads beadTexture back.
        if (A::Text(1, name)) RainClass::CreateMaterial(name);
        Console::Message("    texture = %s", A::Shown(r.beadTexture));
        break;
    }
    case A::C("rain.modulate"): {
        int v;
        if (A::Int(1, v)) r.beadModulate = v != 0;
        Console::Message("    texture mode = %s", A::AddOrBlend(r.beadModulate));
        break;
    }
    case A::C("rain.count"):
        // The second value overwrites the first; both name the grid.
        A::Int(1, r.stringGrids);
        A::Int(2, r.stringGrids);
        A::Int(3, r.beadCount);
        // After "rain.count 8 12 50" this prints 12x12 with 50 in each, since stringGrids stands
        // for both sides of the grid.
        Console::Message("    count = %dx%d %d in each", r.stringGrids, r.stringGrids, r.beadCount);
        break;
    case A::C("rain.size"):
        A::FloatArgs(r.beadSize, 2);
        Console::Message("    size = %fx%f", double(r.beadSize[0]), double(r.beadSize[1]));
        break;
    case A::C("rain.color"):
        A::ColourArgs(r.beadColor, false);
        Console::Message("    color RGBA = %d %d %d %d", r.beadColor.r, r.beadColor.g, r.beadColor.b,
                         r.beadColor.a);
        break;
    case A::C("rain.speed"):
        A::FloatArgs(&r.beadSpeed, 1);
        Console::Message("    speed = %5.2fm/s", double(r.beadSpeed));
        break;
    case A::C("rain.direction"):
        // The angle is typed and shown in degrees but stored in radians: 90 is kept as about 1.571
        // and printed as 90.00. Code that writes stringAngle directly must use radians.
        A::FloatArgs(&r.stringAngle, 1, SkyKeys::kDegToRad);
        Console::Message("    direction = %5.2fdeg (0 down, 180 up)",
                         double(r.stringAngle * SkyKeys::kRadToDeg));
        break;
    default:
        return false;
    }
    // The test is for the presence of arguments, not for a successful read, so an argument that
    // could not be used still causes a rebuild. A bare command only reports.
    if (A::HasArgs()) RainClass::Build();
    return true;
}

// Ties the word used in the command to a printed title and to a pointer to member, so that one
// loop can handle all three splat sets of whichever SplatClass object it is given.
struct SplatKind {
    const char* name;
    const char* title;
    SplatClass::SplatSet SplatClass::*set;
};
// The ground entry has to stay first: SplatSetCommand recognises it by comparing addresses with
// element 0.
const SplatKind kSplatKinds[] = {{"ground", "Ground", &SplatClass::ground},
                                 {"water", "Water", &SplatClass::water},
                                 {"windshield", "Windshield", &SplatClass::screen}};

// Only the hash of the command arrives here, so the function spells out "splat.<name>.<leaf>" for
// each set and setting and compares hashes until one fits. A command that fits none costs 18
// hashes, three sets times six settings.
bool SplatSetCommand(SplatClass& splats, unsigned int crc) {
    // The longest path built today, "splat.windshield.lifetime", has 25 characters. A name too
    // long for the buffer would be cut by snprintf and its hash would no longer match.
    char path[64];
    for (const SplatKind& kind : kSplatKinds) {
        SplatClass::SplatSet& s = splats.*kind.set;
        const auto is = [&](const char* leaf) {
            std::snprintf(path, sizeof path, "splat.%s.%s", kind.name, leaf);
            return crc == CalcLowerCRC(path, 0);
        };
        const bool ground = &kind == &kSplatKinds[0];
        if (is("count")) {
            int v;
            // Counts above the pool are refused; the reply shows the count kept.
            if (A::Int(1, v) && v <= SplatClass::kPool) s.count = v;
            Console::Message("    block size %d", s.count);
        } else if (is("color")) {
            A::ColourArgs(s.color, false);
            Console::Message("    %d %d %d %d RGBA", s.color.r, s.color.g, s.color.b, s.color.a);
        } else if (is("lifetime")) {
            A::Float(1, s.lifeSpan);
            Console::Message("    life time %.3fs", double(s.lifeSpan));
        } else if (is("size")) {
            // Arguments come as start width, start height, end width, end height, while the array
            // holds both widths before both heights. "splat.ground.size 1 2 3 4" therefore stores
            // {1, 3, 2, 4} and reports start 1 by 2, end 3 by 4.
            A::Float(1, s.size[0]);
            A::Float(2, s.size[2]);
            A::Float(3, s.size[1]);
            A::Float(4, s.size[3]);
            Console::Message("    start w=%.3f h=%.3f", double(s.size[0]), double(s.size[2]));
            Console::Message("    end w=%.3f h=%.3f", double(s.size[1]), double(s.size[3]));
        } else if (is("texture")) {
            A::Name(1, s.texture, "splat texture");
            // For water and windshield a bare query rebuilds as well; the ground set rebuilds only
            // when an argument was given.
            if (!ground || A::HasArgs()) splats.Build();
            Console::Message("    %s", A::Shown(s.texture));
        } else if (is("modulate")) {
            // The ground set takes a value and rebuilds if one was read. The other two ignore
            // arguments and flip the mode on each call, so repeating the command undoes it.
            if (ground) {
                int v;
                if (A::Int(1, v)) {
                    s.modulate = v != 0;
                    splats.Build();
                }
            } else {
                s.modulate = !s.modulate;
            }
            Console::Message("    texture mode = %s", A::AddOrBlend(s.modulate));
        } else {
            continue;
        }
        return true;
    }
    return false;
}

// The splat object may be absent. The on/off flag is static and can be flipped without it, whereas
// the settings live in the object and need it.
bool SplatScope(unsigned int crc) {
    SplatClass* splats = RainClass::splatClass;
    if (crc == A::C("splat.toggle")) {
        SplatClass::has_splat = !SplatClass::has_splat;
        Console::Message("    %s", A::OnOff(SplatClass::has_splat));
        if (!splats) return true;
        Console::Message("    block size=%.0f", double(splats->blockSize));
        for (const SplatKind& kind : kSplatKinds) {
            const SplatClass::SplatSet& s = splats->*kind.set;
            Console::Message("%s count = %d life time=%.3fs", kind.title, s.count, double(s.lifeSpan));
            Console::Message("    RGBA=%d %d %d %d", s.color.r, s.color.g, s.color.b, s.color.a);
            Console::Message("    size start w=%.3f h=%.3f", double(s.size[0]), double(s.size[2]));
            Console::Message("         end w=%.3f h=%.3f", double(s.size[1]), double(s.size[3]));
            Console::Message("    %s %s", A::Shown(s.texture), A::AddOrBlend(s.modulate));
        }
        return true;
    }
    if (crc == A::C("splat.blocksize")) {
        // With no object the command still counts as handled, but prints nothing.
        if (splats) {
            A::Float(1, splats->blockSize);
            Console::Message("    block size %.0f", double(splats->blockSize));
        }
        return true;
    }
    // Without an object the per-set commands are reported as unknown, unlike the two above.
    return splats && SplatSetCommand(*splats, crc);
}

bool MirrorScope(unsigned int crc) {
    switch (crc) {
    case A::C("mirror.enable"): {
        int v;
        if (A::Int(1, v)) {
            // The bit has the opposite sense of the command: 0 sets SKY_ENABLE_NO_MIRRORS and any
            // other value clears it. The mask leaves the remaining bits of enableBits, which the
            // rest of the sky shares, as they were.
            if (v == 0)
                skyInfo.enableBits |= SKY_ENABLE_NO_MIRRORS;
            else
                skyInfo.enableBits &= ~uint32_t(SKY_ENABLE_NO_MIRRORS);
        }
        Console::Message("    mirrors %s", A::OnOff(!(skyInfo.enableBits & SKY_ENABLE_NO_MIRRORS)));
        return true;
    }
    case A::C("mirror.texture"):
        if (mirrorClass) {
            // Takes no value; each call flips the setting between 0 and 1.
            mirrorClass->useTexture = mirrorClass->useTexture ? 0 : 1;
            Console::Message("    draw mirror with %s",
                             mirrorClass->useTexture ? "WATER TEXTURE" : "NO TEXTURE");
        }
        return true;
    case A::C("mirror.offset"):
        if (mirrorClass) {
            A::Float(1, mirrorClass->offset);
            Console::Message("Mirror surface offset = %f", double(mirrorClass->offset));
        }
        return true;
    default:
        return false;
    }
}

bool LightsScope(unsigned int crc) {
    if (crc != A::C("lights.list")) return false;
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return true;
    KedoLight* lights[256];
    // The array's capacity is passed along, so at most 256 lights can be listed. The loop trusts
    // the returned count to stay within it.
    const int n = video->GetEnabledLights(lights, 256);
    for (int i = 0; i < n; ++i) {
        KedoLight* l = lights[i];
        const KedoMatrix m = l->GetWorldMatrix();
        const KedoLightDescriptor& d = l->GetDescriptor();
        // T is the light's type, P its world position, F its front axis and R its range; the last
        // three numbers are the descriptor's colour.
        Console::Message("%d: T(%d) P(%.3f %.3f %.3f) F(%.3f %.3f %.3f) R(%.3f) A::C(%.3f %.3f %.3f)\n", i,
                         int(l->GetType()), double(m.position.x), double(m.position.y), double(m.position.z),
                         double(m.front.x), double(m.front.y), double(m.front.z), double(d.range),
                         double(d.color[0]), double(d.color[1]), double(d.color[2]));
    }
    return true;
}

// These commands print no reply. The numbers go straight into SkyTextureOverlay's static fields, X
// from the first argument and Z from the second, while the texture goes through its setter and
// only when a name was given.
bool OverlayScope(unsigned int crc) {
    const char* name = nullptr;
    switch (crc) {
    case A::C("sky.textureoverlay.texture"):
        if (A::Text(1, name)) SkyTextureOverlay::SetTexture(name);
        return true;
    case A::C("sky.textureoverlay.scale"):
        A::Float(1, SkyTextureOverlay::mScale);
        return true;
    case A::C("sky.textureoverlay.movement"):
        A::Float(1, SkyTextureOverlay::mMovementX);
        A::Float(2, SkyTextureOverlay::mMovementZ);
        return true;
    case A::C("sky.textureoverlay.wavespeed"):
        A::Float(1, SkyTextureOverlay::mWaveSpeedX);
        A::Float(2, SkyTextureOverlay::mWaveSpeedZ);
        return true;
    case A::C("sky.textureoverlay.wavesize"):
        A::Float(1, SkyTextureOverlay::mWaveSizeX);
        A::Float(2, SkyTextureOverlay::mWaveSizeZ);
        return true;
    default:
        return false;
    }
}

} // namespace

// The chain stops at the first scope that returns true, so a command is carried out once. False
// means that no scope here knew it. The splat names, hashed at run time, are tried only after the
// bolt and rain scopes have declined.
bool SkyCommand::WeatherCommand(unsigned int crc) {
    return BoltScope(crc) || RainScope(crc) || SplatScope(crc) || MirrorScope(crc) || LightsScope(crc) ||
           OverlayScope(crc);
}
