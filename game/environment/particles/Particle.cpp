/*
 * Holds the random table and the globals a draw sets for its particles; until FillRandArray has
 * run, Rand returns only zeros.
 */
#include "game/environment/particles/Particle.h"

#include "engine/core/KedoRand.h"

float Particle::sRandArray[Particle::kRandCount];
int Particle::sRandSeed = 0;
float gParticleRenderAlpha = 1.0f;
int gMaxLod = 4;
float gLodFadeVal = 1.0f;
float gLodSizeMultiplier = 1.0f;
float gMinParticleSize = 0.0001f;
float gMinParticleFadeSizeAspect = 1.0f / (3.0f * 0.0001f);
float gEmitterTime = 0.0f;

void Particle::FillRandArray() {
    for (float& value : sRandArray) value = KedoRandFloat();
}
