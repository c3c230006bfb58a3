// Benchmarks only: both worlds of a mission over a disc that holds only what the benchmark writes,
// for as long as the value lives, with the game's steps a world of the object model needs (the
// game's main registers them at start-up): the physics step, the physics queries' hook for bodies
// turned collidable, and which pad is a player's.
#pragma once

#include "bench/BenchDisc.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/shell/ShellState.h"

struct BenchWorlds {
    explicit BenchWorlds(BenchDisc& disc) {
        KedoStartup::InitEngine();
        GameSimWorld::sPhysicsUpdate = PhysicsManager::StepWorld;
        KedoTransform::sBecameCollidable = PhysicsQueries::BecameCollidable;
        PlayerPad::SetSources({MultiplayerManager::IsEnabled, SinglePlayerPad});
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        gameSimWorld = new GameSimWorld("");
    }
    BenchWorlds(const BenchWorlds&) = delete;
    BenchWorlds& operator=(const BenchWorlds&) = delete;
    ~BenchWorlds() {
        gameSimWorld->Release();
        gameSimWorld = nullptr;
        gameVisWorld->Release();
        gameVisWorld = nullptr;
        VarSys::Done();
    }
};
