// Rain splats: three sets of short-lived sprites that go with the rain (vertical splashes on the
// ground, flat rings on water, drops on the cockpit's glass), each with a pool of 128 that grow and
// fade over their life and then wait a short random delay. Owned and driven by the rain; settings
// from the sky file's three "SplatInfo" blocks. Nothing gives a sprite life yet, so the sets only
// count down their delays.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class SkyWriter;

class SplatClass {
public:
    static constexpr int kPool = 128;
    enum Kind : int32_t { kGround = 0, kWater = 1, kScreen = 2 };

    struct SplatSprite {
        KedoColor color;
        float position[3];
        float width, height;
        float life;  // seconds left
        float delay; // seconds before the sprite may be used again
        float lifeInv;
    };

    struct SplatSet {
        int32_t count;   // sprites of the pool in use, at most kPool
        KedoColor color; // its alpha is a sprite's full alpha
        float size[4];   // min width, max width, min height, max height
        float velocity[3];
        char texture[32]; // empty: the material is not (re)built
        bool modulate;    // added rather than blended
        float lifeSpan;
        float right[3], up[3];
        bool centered;
        float distance[2]; // near, far: drawn only between these in front of the camera
        Kind kind;
        SplatSprite* pool;
    };

    SplatClass();
    ~SplatClass();
    SplatClass(const SplatClass&) = delete;
    SplatClass& operator=(const SplatClass&) = delete;

    void Build();
    void Render(KedoCamera* camera);
    void Update(KedoCamera* camera, float dt);
    void UpdateSplatSet(KedoCamera* camera, float dt, SplatSet& set);
    void RenderSplatSet(KedoCamera* camera, SplatSet& set, KedoMaterial* material);

    // A count above the pool is held to it, with a message.
    static int HeldCount(int count);

    static int has_splat;

    KedoMaterial* groundMaterial = nullptr;
    KedoMaterial* waterMaterial = nullptr;
    KedoMaterial* screenMaterial = nullptr;
    SplatSprite sprites[3 * kPool];
    SplatSet water, ground, screen;
    float blockSize = 25.0f;
};

void ProcessSplatInfo(FScope* key, SplatClass::SplatSet& set);
void ProcessWaterSplatInfo(FScope* key);
void ProcessGroundSplatInfo(FScope* key);
void ProcessScreenSplatInfo(FScope* key);
void SaveWaterSplatInfo(SkyWriter& file);
void SaveGroundSplatInfo(SkyWriter& file);
void SaveScreenSplatInfo(SkyWriter& file);
