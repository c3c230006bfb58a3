#include "game/multiplayer/MultiplayerManager.h"

int MultiplayerManager::resets = 0;
std::vector<MultiplayerManager::SpawnPoint> MultiplayerManager::spawnPoints;
MultiplayerManager::Base MultiplayerManager::bases[kBases];

void MultiplayerManager::AddSpawnPoint(const KedoMatrix& m, int team) {
    SpawnPoint point;
    point.rotation = KedoQuaternion(m);
    point.position = KedoVector3(m.position.x, m.position.y + 5.0f, m.position.z);
    point.team = team;
    spawnPoints.push_back(point);
}

void MultiplayerManager::SetBase(const KedoMatrix& m, int team) {
    if (team < 1 || team > kBases) return;
    Base& base = bases[team - 1];
    base.present = true;
    base.rotation = KedoQuaternion(m);
    base.position = KedoVector3(m.position.x, m.position.y, m.position.z);
}

void MultiplayerManager::Release() {
    spawnPoints.clear();
    for (Base& base : bases) base = Base{};
}
