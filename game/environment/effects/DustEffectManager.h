// Dust motes drifting and spinning in the air around the camera: at most 100 particles in a local
// 100 m box, built into one buffer of camera-facing quads per view and drawn as a grid of patches
// laid on the terrain ahead, so that a few dozen motes fill the view. Configured by the sky file's
// "DustEffect" block and the "sky.dusteffect." console commands; scripts fade it in and out.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class KedoMatrix;
class KedoRenderDescriptor;
class SkyWriter;

struct DustParticle {
    KedoVector3 position{0.0f, 0.0f, 0.0f}; // local to a patch
    float life = -1.0f;
    float fadeIn = 0.0f;
    KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float angle = 0.0f;
    float spin = 0.0f;
    KedoColor colour{0, 0, 0, 0};
};

class DustEffectManager {
public:
    static constexpr int kMaxParticles = 100;
    static constexpr int kPatchRows = 7;

    static void Initialize();
    static void Release();
    static void ProcessConfig(FScope* scope);
    static void Save(SkyWriter& file);
    static void SetTexture(const char* name);
    static void CreateMaterial();
    static void FadeIn(float seconds);
    static void FadeOut(float seconds);
    static void Update(float step);
    static void Render(KedoCamera* camera);
    static void RenderPatches(KedoCamera* camera, KedoRenderDescriptor& buffer, float scale);
    static void Process(unsigned int crc);

    // How many motes a view looking along `front` draws, and the alpha factor of mote i of them.
    static int DrawnCount(const KedoVector3& front);
    static float MoteFade(const DustParticle& p, int i, int n);
    // The corner of the centre patch for a camera placement, patches of `scale` x 50 m.
    static void PatchBase(const KedoMatrix& camera, float scale, float& x0, float& z0);
    // The mean ground height of a patch and whether it is drawn.
    static bool PatchDrawn(float x, float z, float patch, float& height);

    static void Spawn(DustParticle& p, bool first);
    static const DustParticle& GetParticle(int i) { return mParticles[i]; }

    static inline char mTextureName[64] = {};
    static inline KedoMaterial* mMaterial = nullptr;
    static inline KedoColor mColor{120, 70, 10, 255};
    static inline float mAlpha = 0.0f;
    static inline float mOrigAlpha = 0.0f;
    static inline float mAlphaVel = 0.0f;
    static inline float mAlphaTime = 0.0f;
    static inline float mMinVelocity[3] = {10.0f, 0.1f, 10.0f};
    static inline float mMaxVelocity[3] = {30.0f, 0.3f, 30.0f};
    static inline float mMinStartHeight = -1.0f, mMaxStartHeight = 1.0f;
    static inline float mMinHeight = -1000.0f, mMaxHeight = 1000.0f;
    static inline float mMinParticleSize = 6.0f, mMaxParticleSize = 12.0f;
    static inline float mStartRot = 1.0f;
    static inline float mRotSpeed = 4.0f;
    static inline float mColorRandomVal = 30.0f;
    static inline int mNumParticles = 50;
    static inline float mLifeTime = 5.0f;
    static inline float mStretchFactor = 1.0f;
    // The ground under a point; the terrain registers it (no ground, no patches, until then).
    static inline bool (*sGround)(float x, float z, float& height) = nullptr;

private:
    static inline DustParticle mParticles[kMaxParticles] = {};
};
