/*
 * Accepts the prop generator's start and stop calls without doing anything.
 */
#include "game/environment/PropGenerator.h"

void PropGenerator::Setup(Terrain*, unsigned char*, const char*) {}
void PropGenerator::Destroy() {}
