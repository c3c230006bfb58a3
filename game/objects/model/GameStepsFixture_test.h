// Tests only: the game's steps that worlds of the object model need without the game's main (the
// main registers them all at start-up): the physics step, the physics queries' hook for bodies
// turned collidable, and which pad is a player's.
#pragma once

#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/shell/ShellState.h"

inline void RegisterObjectStepsForTests() {
    GameSimWorld::sPhysicsUpdate = PhysicsManager::StepWorld;
    KedoTransform::sBecameCollidable = PhysicsQueries::BecameCollidable;
    PlayerPad::SetSources({MultiplayerManager::IsEnabled, SinglePlayerPad});
}
