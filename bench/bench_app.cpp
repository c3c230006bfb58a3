// The application core's hot paths: one lock-step turn of an empty world (hooks, live-object pass,
// checksum), packing and unpacking a move, and loading a world file of 5,000 entries.
#include "bench/BenchWorlds.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoStartup.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/loop/MissionHandler.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Hook(float) {}

// A class of plain game objects without a mesh.
constexpr const char* kPlainClass = "[GameObjectClass]\nclassLabel = \"gameobject\"\n";

// What the end of a mission empties: the objects, physics, the scene and the classes read.
void FlushWorlds() {
    gameSimWorld->Flush();
    PhysicsManager::Get()->RemoveAll();
    gameVisWorld->Flush();
    ClassLoader::GetLoader()->Flush();
}

// The turn loop of a running frame, without the frame's reading of pads and drawing.
void EmptyWorldTurn(benchmark::State& state) {
    BenchDisc disc("app-turn");
    BenchWorlds worlds(disc);
    for (int key = 1; key <= 8; ++key) GameFeature::SimulateAdd(1000 + key, Hook);
    NetGame::Move move{};
    for (auto _ : state) {
        NetGame::Turns::Submit(move);
        while (NetGame::Turns::LoadNext()) {
            KedoValue::SetCheckSum(gameSimWorld->turnChecksum);
            gameSimWorld->turnNumber += 1;
            KedoValue::Record(gameSimWorld->turnNumber, KedoValue::kTurn);
            KedoValue::Record(0.05f, KedoValue::kTurnExtra);
            gameSimWorld->TeamControlUpdate(0.05f);
            KedoValue::Record(1021, KedoValue::kTurnExtra);
            GameFeature::ControlAll(0.05f);
            KedoValue::Record(1022, KedoValue::kTurnExtra);
            gameSimWorld->PhysicsUpdate(0.05f);
            KedoValue::Record(1023, KedoValue::kTurnExtra);
            gameSimWorld->GetObjectList().Simulate();
            GameFeature::SimulateAll(0.05f);
            gameSimWorld->turnChecksum = KedoValue::GetCheckSum();
            KedoValue::Record(gameSimWorld->turnChecksum, KedoValue::kTurn);
        }
        benchmark::DoNotOptimize(gameSimWorld->turnChecksum);
    }
    for (int key = 1; key <= 8; ++key) GameFeature::SimulateDel(1000 + key);
}
BENCHMARK(EmptyWorldTurn);

void PackUnpackMove(benchmark::State& state) {
    SIM_CONTROLS in{};
    in.throttle = 0.7f;
    in.steer = -0.3f;
    in.menu_y = 0.5f;
    in.fire_primary = true;
    SIM_CONTROLS out{};
    GamePad pad{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&in);
        Pack(in, pad);
        Unpack(pad, out);
        benchmark::DoNotOptimize(&out);
        in.throttle = out.throttle; // keeps the loop carried through both calls
    }
}
BENCHMARK(PackUnpackMove);

// 5,000 entries: objects of a known class with positions and orientations, regions, lights and
// numbers, as a large mission lays them out.
std::string LargeWorld() {
    std::string text = "Version(2);\nNextSequence(1);\nTeamControllerManager(\"StandardTeamCtrlMgr\");\n";
    char line[256];
    for (int i = 0; i < 4997; ++i) {
        switch (i % 4) {
        case 0:
        case 1:
            std::snprintf(line, sizeof line,
                          "Object(\"unit%d\", \"benchunit\")\n{\n  Team(%d);\n  Position(%d.5, 0.0, %d.25);\n"
                          "  Rotation(1.0, 0.0, 0.0, 0.0);\n}\n",
                          i, i % 3, i % 500, i / 500);
            break;
        case 2:
            std::snprintf(line, sizeof line,
                          "Region(\"r%d\", 0)\n{\n  Size(10.0, 5.0, 10.0);\n  Position(%d.0, 0.0, 0.0);\n}\n",
                          i, i);
            break;
        default:
            std::snprintf(line, sizeof line,
                          "Light(\"l%d\")\n{\n  Type(1);\n  range(20.0);\n  Position(0.0, %d.0, 0.0);\n}\n",
                          i, i % 100);
            break;
        }
        text += line;
    }
    return text;
}

void WorldFileLoad5000(benchmark::State& state) {
    BenchDisc disc("app-world");
    const std::string text = LargeWorld();
    disc.Put("large.wld", text.data(), text.size());
    disc.Put("benchunit.odf", kPlainClass, std::strlen(kPlainClass));
    BenchWorlds worlds(disc);
    for (auto _ : state) {
        LoadGame("large.wld");
        state.PauseTiming();
        FlushWorlds();
        state.ResumeTiming();
    }
    state.SetLabel("5000 entries");
}
BENCHMARK(WorldFileLoad5000)->Unit(benchmark::kMillisecond);

// A world of 1,000 objects of 20 classes, each class read from its file on its first object, as at
// the start of a mission.
void WorldLoad1000Objects20Classes(benchmark::State& state) {
    BenchDisc disc("app-world-classes");
    std::string text = "Version(2);\n";
    for (int c = 0; c < 20; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "benchclass%d.odf", c);
        char body[256];
        std::snprintf(body, sizeof body,
                      "[GameObjectClass]\nclassLabel = \"gameobject\"\npointValue = %d\nflagStatic = 1\n"
                      "[Physics]\ncollisionSize = 1.0 2.0 1.0 3.0\n",
                      c);
        disc.Put(name, body, std::strlen(body));
    }
    for (int i = 0; i < 1000; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Object(\"o%d\", \"benchclass%d\")\n{\n  Team(%d);\n  Position(%d.0, 0.0, %d.0);\n}\n",
                      i, i % 20, i % 3, i % 40, i / 40);
        text += line;
    }
    disc.Put("classes.wld", text.data(), text.size());
    BenchWorlds worlds(disc);
    for (auto _ : state) {
        LoadGame("classes.wld");
        state.PauseTiming();
        FlushWorlds();
        state.ResumeTiming();
    }
    state.SetLabel("1000 objects, 20 classes");
}
BENCHMARK(WorldLoad1000Objects20Classes)->Unit(benchmark::kMillisecond);

} // namespace
