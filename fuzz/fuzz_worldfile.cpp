// The world-file reader over arbitrary bytes: parsed and every entry handled into both worlds, with
// one object class known so that object entries are built too. The worlds are flushed after each
// input, as after a mission.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/MissionHandler.h"
#include "game/app/loop/WorldFile.h"
#include "game/objects/GameObjectClass.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::StartEngine();
    static const bool worlds = [] {
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        gameSimWorld = new GameSimWorld("");
        return true;
    }();
    (void)worlds;
    static GameObjectClass unit("fuzzunit");
    if (!fuzzdisc::PutOnDisc("fuzz.wld", data, size)) return 0;
    version = 0;
    LoadGame("fuzz.wld");
    gameSimWorld->Flush();
    gameVisWorld->Flush();
    return 0;
}
