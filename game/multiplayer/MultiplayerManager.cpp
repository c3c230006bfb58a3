#include "game/multiplayer/MultiplayerManager.h"

int MultiplayerManager::resets = 0;
