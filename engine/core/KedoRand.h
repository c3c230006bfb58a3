// The one shared random generator of the program. The order of draws is part of the simulation:
// every seed and every recorded draw passes through the value stream as an unchecked value.
#pragma once

// The generator state: 0 until the game seeds it.
extern unsigned int randSeed;

// Advances the state and returns it; records nothing.
unsigned int KedoRand();
// Advances the state, records it and returns it scaled to [0, 1]. Beware: states within 128 of
// 2^32 round to exactly 1.0, so a caller that indexes with the result must clamp. The value is
// kept as it is because recordings and checksums depend on it.
float KedoRandFloat();
// Records the seed, then sets the state to it.
void KedoSeed(unsigned int seed);
// A normally distributed value by the polar method (two recorded draws per attempt).
float KedoRandNormal(float mean, float deviation);
