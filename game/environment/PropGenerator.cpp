#include "game/environment/PropGenerator.h"

void PropGenerator::Setup() {}
void PropGenerator::Destroy() {}
