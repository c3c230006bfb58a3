// The sky's lightning: up to four bolt emitters that at random intervals grow a jagged, branching
// bolt of camera-facing ribbons, flash it with a flickering alpha, start a particle effect at
// either end and play thunder at its origin. A bolt falls from a script-chosen source object to
// what lies below, onto a lightning rod a building registered, or from the ground up to the flat
// cloud layer ahead of the camera. Settings from the sky file's "BoltInfo" block.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class KedoObject;
class ParticleEmitterDesc;
class Sound;
class SkyWriter;

struct BoltInfo {
    bool enabled;
    int32_t count; // emitters in use, 0..4
    float startWidth;
    float delay[2]; // min, max seconds between a flash's end and the next bolt
    float duration;
    float distance; // strike distance ahead, ground-test height and default bolt length
    char sound[32];
    char texture[32];
    char skyEffect[32]; // started at the bolt's far end
    char hitEffect[32]; // started at its first point
};

extern BoltInfo boltInfo;

struct BoltStrip {
    int32_t first;
    int32_t last;
    float width;
};

struct BoltEmitter {
    static constexpr int kStrips = 32;
    static constexpr int kPoints = 1024;
    KedoVector3 origin;
    float length;
    float delay;
    float timeLeft; // visible while above 0
    KedoColor colour;
    BoltStrip strips[kStrips];
    int32_t stripCount;
    KedoVector3 points[kPoints];
    int32_t pointCount;
};

class SkyLightning {
public:
    static constexpr int kMaxTargets = 512;
    static constexpr int kEmitters = 4;

    // What the lightning asks of the physics world, which lives in a library above it. Without a
    // ray test nothing is ever hit.
    struct Links {
        // Fraction along start..end of the nearest physics hit, ignoring one object; 1 or more
        // when nothing is hit.
        float (*rayHit)(const KedoObject* ignore, const KedoVector3& start, const KedoVector3& end) = nullptr;
    };
    static void SetLinks(const Links& links);

    static void Init();
    static void Build();
    static void Reset();
    static void Simulate(float dt);
    static void Submit(KedoCamera* camera);
    static void PostRun();

    // Script control. A count outside 0..4 is held to it, as the file reader holds it.
    static void SetSource(KedoObject* object);
    static void SetDelay(float minimum, float maximum);
    static void SetCount(int count);

    static void GenerateBoltPos(BoltEmitter* e);
    static void GenerateBoltBranch(BoltEmitter* e, const KedoVector3& start, int segments, int side,
                                   int direction, int branches, int depth, float width, float segmentLength);
    static void RenderBoltSegs(KedoCamera* camera, BoltEmitter* e, KedoColor colour);

    // Nodes a bolt may strike, not referenced: each belongs to a building that takes it out of the
    // list before it goes. Only the first targetCount entries are in use.
    static KedoObject* targetList[kMaxTargets];
    static int targetCount;

    static BoltEmitter emitterList[kEmitters];
    static KedoObject* sourceObj;
    static KedoMaterial* material;
    static ParticleEmitterDesc* skyEffect;
    static ParticleEmitterDesc* hitEffect;
    static Sound* sound;
    // The main camera's horizontal heading, the horizontal vector across it and its position.
    static KedoVector3 front, right, posit;
};

void ProcessBoltInfo(FScope* key);
void SaveBoltInfo(SkyWriter& file);
