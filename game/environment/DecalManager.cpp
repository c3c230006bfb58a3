/*
 * Every function body is empty, so calls change and draw nothing.
 */
#include "game/environment/DecalManager.h"

void DecalManager::AddScorchMark(const KedoVector3&, float) {}
void DecalManager::Create() {}
void DecalManager::Destroy() {}
void DecalManager::Update(float) {}
void DecalManager::Render(KedoCamera*) {}
