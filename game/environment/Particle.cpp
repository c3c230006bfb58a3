/*
 * Holds the random table shared by particles, which FillRandArray refills from KedoRandFloat.
 */
#include "game/environment/Particle.h"

#include "engine/core/KedoRand.h"

float Particle::sRandArray[Particle::kRandCount];
int Particle::sRandSeed = 0;
float gParticleRenderAlpha = 1.0f;

void Particle::FillRandArray() {
    for (float& value : sRandArray) value = KedoRandFloat();
}
