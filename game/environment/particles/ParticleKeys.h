// Keys of particle description files, by the case-folded CRC of their names, and the readers of
// their argument forms, shared by descriptions and their stages.
#pragma once

#include "engine/core/KedoCRC.h"

class FScope;
struct KedoVector3;

namespace particlekeys {

constexpr unsigned int Key(const char* name) {
    return CalcLowerCRC(name, 0);
}

// Top-level scope of a file.
constexpr unsigned int kParticleEmitter = Key("ParticleEmitter");

// Keys of a description body.
constexpr unsigned int kTexture = Key("Texture");
constexpr unsigned int kStreak = Key("Streak");
constexpr unsigned int kMesh = Key("Mesh");
constexpr unsigned int kGeometryLight = 0x83142549;       // string, not kept
constexpr unsigned int kGeometryEmitterName = 0x1ae1f1a3; // a description by name
constexpr unsigned int kGeometryEmitter = Key("GeometryEmitter");
constexpr unsigned int kBlendMode = Key("BlendMode");
constexpr unsigned int kEmitRate = 0x1b39b973; // particles per second [, maximum rate]
constexpr unsigned int kMaxParticles = Key("MaxParticles");
constexpr unsigned int kLifeTime = Key("LifeTime");
constexpr unsigned int kDelay = Key("Delay");
constexpr unsigned int kMaintainMatrix = Key("MaintainMatrix");
constexpr unsigned int kType = Key("Type");
constexpr unsigned int kPosition = Key("Position");
constexpr unsigned int kDirection = Key("Direction");
constexpr unsigned int kVelocity = Key("Velocity");
constexpr unsigned int kSize = Key("Size");
constexpr unsigned int kColor = Key("Color");
constexpr unsigned int kColorIsHSV = 0x8299bcb7;
constexpr unsigned int kStartRotation = Key("startrotation");
constexpr unsigned int kRotation = Key("Rotation");
constexpr unsigned int kParticleState = Key("ParticleState");
constexpr unsigned int kParticleEmitterName = 0xa2f624c1;
constexpr unsigned int kParticleEmitterInline = 0x29b1876b;
constexpr unsigned int kNextEmitterName = 0x287557a9;
constexpr unsigned int kNextEmitterInline = 0x91e30afd;
constexpr unsigned int kBoundingBox = Key("BoundingBox");
constexpr unsigned int kVisOffset = 0x6d895c8d;
constexpr unsigned int kCullDistance = 0xda1d509d;
constexpr unsigned int kNoLod = 0xb78f0dc5;
constexpr unsigned int kUnusedFloat = 0xc9accf2d;

// Keys only a stage body has.
constexpr unsigned int kAcceleration = Key("Acceleration");
constexpr unsigned int kVelocityScale = 0x959897be;

// "value [, other]": the minimum, and when the other is given and differs, the range up to it and
// the flag. A later key replaces the whole of an earlier one.
void ReadRange(FScope* key, float& min, float& range, bool& random);
void ReadRange(FScope* key, int& min, int& range, bool& random);
// Six floats (minimum and maximum per axis, the flag set unless every range is 0), else three
// (x, y, z, no range).
void ReadVector(FScope* key, KedoVector3& min, KedoVector3& range, bool& random);
// Eight floats (minimum and maximum of r, g, b, a), else four (r, g, b, a, no range).
void ReadColor(FScope* key, float min[4], float range[4], bool& random);

} // namespace particlekeys
