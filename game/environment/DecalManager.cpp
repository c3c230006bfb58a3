#include "game/environment/DecalManager.h"

void DecalManager::AddScorchMark(const KedoVector3&, float) {}
