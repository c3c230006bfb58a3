// Benchmarks only: both worlds of a mission over a disc that holds only what the benchmark writes,
// for as long as the value lives.
#pragma once

#include "bench/BenchDisc.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "game/app/GameWorlds.h"

struct BenchWorlds {
    explicit BenchWorlds(BenchDisc& disc) {
        KedoStartup::InitEngine();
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
