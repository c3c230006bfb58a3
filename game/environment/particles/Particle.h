// One particle as rebuilt for a single draw, the fixed table of random numbers that makes every
// rebuild of a particle give the same values, and the alpha the current draw is faded by.
#pragma once

#include "engine/core/KedoVector.h"

// A plain record on the stack: nothing about a particle is kept from one draw to the next.
struct Particle {
    static constexpr int kRandCount = 512;

    KedoVector3 position; // world
    float color[4];       // r, g, b, a, 0..255
    KedoVector3 velocity; // world units per second
    float size;           // world units
    float angle;          // radians
    float spin;           // radians per second

    // Fills the table from the shared generator (once, before the first particle is drawn).
    static void FillRandArray();
    // The table entry at sRandSeed (wrapping) and then the next index.
    static float Rand() { return sRandArray[unsigned(sRandSeed++) % unsigned(kRandCount)]; }

    static float sRandArray[kRandCount];
    // Set by the caller before a particle is set up, so that it always draws the same numbers.
    static int sRandSeed;
};

// Normally 1; an emitter sets it for the time it draws (intensity and distance fades).
extern float gParticleRenderAlpha;

// What an emitter object's draw hands to the geometries of the particles it rebuilds; valid only
// while that object draws. A particle's detail class is its index modulo 4: classes above gMaxLod
// are not drawn and the class equal to it is faded by gLodFadeVal.
extern int gMaxLod;
extern float gLodFadeVal;
extern float gLodSizeMultiplier;         // quads grow with distance
extern float gMinParticleSize;           // smaller quads are not drawn
extern float gMinParticleFadeSizeAspect; // quads fade in over the band above the minimum size
extern float gEmitterTime;               // the drawing emitter's age
