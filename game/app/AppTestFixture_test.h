// Tests only: a mounted disc with the variable system and both worlds, as a running program has them.
#pragma once

#include "engine/config/VarSys.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "game/app/GameGlobals.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"

class AppTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        ResetProgramSettings();
    }
    // Mounts the disc as written so far and brings up the variable system and both worlds.
    void StartWorlds() {
        Mount();
        KedoFile::AddPath(".", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        gameSimWorld = new GameSimWorld("");
    }
    void TearDown() override {
        if (gameSimWorld) gameSimWorld->Release();
        gameSimWorld = nullptr;
        if (gameVisWorld) gameVisWorld->Release();
        gameVisWorld = nullptr;
        if (VarSys::sysInit) VarSys::Done();
        NetGame::SetLagTurns(0);
        ResetProgramSettings();
        DiscTest::TearDown();
    }
};
