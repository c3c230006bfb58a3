// The world-file reader over arbitrary bytes: parsed and every entry handled into both worlds, with
// one class file on the disc so that object entries are built too, and an item descriptor file with
// a model so that item entries reach the item manager. Everything a mission leaves is cleaned up
// after each input.
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameSteps.h"
#include "game/app/loop/MissionHandler.h"
#include "game/app/loop/WorldFile.h"
#include "game/environment/sky/Sky.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/PhysicsManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool worlds = [] {
        // The managers' ends of a mission, which each input's clean-up below runs.
        RegisterGameSteps();
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        gameSimWorld = new GameSimWorld("");
        return true;
    }();
    (void)worlds;
    // The class file stays; only the world file takes each input's bytes.
    static const bool mounted = [] {
        static const char kUnit[] = "[GameObjectClass]\nclassLabel = \"gameobject\"\n";
        static const char kItemDesc[] = "ItemDesc(\"Powerup\") { Model(\"fuzzitem.msh\"); Type(0); "
                                        "Field(\"amount\", 0, 1.0); Field(\"name\", 1, \"x\"); }\n";
        static const char kModel[] = "not a mesh";
        auto bytes = [](const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); };
        return fuzzdisc::MountFiles({{"fuzzunit.odf", bytes(kUnit)},
                                     {"itemdesc.cfg", bytes(kItemDesc)},
                                     {"fuzzitem.gcm", bytes(kModel)},
                                     {"fuzz.wld", {}}});
    }();
    if (!mounted || !fuzzdisc::SetFile("fuzz.wld", data, size)) return 0;
    version = 0;
    LoadGame("fuzz.wld");
    // As after a mission: everything the world made goes (its sky and waves too), so that each input
    // frees what it allocated and the fuzzer's leak check stays quiet.
    gameSimWorld->Flush();
    PhysicsManager::Get()->RemoveAll();
    ClassLoader::GetLoader()->Flush();
    GameFeature::PostRunAll();
    Close_Sky();
    gCommonCleanUp(); // the visual world and the static geometry area
    return 0;
}
