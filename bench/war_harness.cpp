// The war world run as `game --headless --no-gpu` runs it (no display, sound mixed and discarded,
// virtual time), with the war world's mission script put in through the script table's factory
// hook, for measuring a battle turn from outside.
//
//   war_harness DISC TURNS [--checksums]
//
// Runs the game until TURNS lock-step turns have run (more than 60), then prints one line:
//
//   war turns N wall_ms W cpu_ms C units U blue B red R
//
// N: the turns timed (those after the 60th, when the flocks have formed and the armies close);
// W and C: wall and processor time per timed turn, whole frames included (the simulation, the
// drawing done on the processor, the sound mix); U, B, R: the units alive at the end, all and per
// army. With --checksums every turn's checksum is printed first, as the game prints them. Exit
// status 0 after a full run, 1 (with a message) when the run ended early, 2 for a bad command line
// or disc.
#include "bench/WarWorld.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr unsigned int kWarmTurns = 60;

unsigned int gTurnLimit = 0;
unsigned int gLastTurn = 0;
bool gChecksums = false;
std::chrono::steady_clock::time_point gWallStart;
double gCpuStart = 0.0;
double gWallMs = 0.0;
double gCpuMs = 0.0;
int gUnits[3] = {}; // all, team 1, team 2

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The units alive now: live objects that a controller drives.
void CountUnits() {
    gUnits[0] = gUnits[1] = gUnits[2] = 0;
    if (!gameSimWorld) return;
    for (auto* node = gameSimWorld->GetObjectList().GetFirst(); node; node = node->Next()) {
        const GameEntity* o = node->GetValue();
        if (!o->IsLive() || !o->GetUserData(Controller::kUserDataId)) continue;
        ++gUnits[0];
        if (o->GetTeam() == 1 || o->GetTeam() == 2) ++gUnits[o->GetTeam()];
    }
}

void OnTurn(unsigned int turn, int checksum) {
    if (gChecksums) std::printf("turn %u checksum %08x\n", turn, unsigned(checksum));
    gLastTurn = turn;
    if (turn == kWarmTurns) {
        gWallStart = std::chrono::steady_clock::now();
        gCpuStart = CpuMs();
    }
    if (turn == gTurnLimit) {
        gWallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gWallStart).count();
        gCpuMs = CpuMs() - gCpuStart;
        CountUnits();
        host::os::RequestQuit();
    }
}

void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
}

int Usage(const char* why) {
    std::fprintf(stderr, "war_harness: %s\nusage: war_harness DISC TURNS [--checksums]\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Usage("a disc and a turn count are needed");
    const std::string_view turns = argv[2];
    auto [end, ec] = std::from_chars(turns.data(), turns.data() + turns.size(), gTurnLimit);
    if (ec != std::errc() || end != turns.data() + turns.size() || gTurnLimit <= kWarmTurns)
        return Usage("the turn count must be a whole number above 60");
    if (argc == 4) {
        if (std::strcmp(argv[3], "--checksums") != 0) return Usage("the only option is --checksums");
        gChecksums = true;
    }
    int result = 0;
    if (!PlayWarWorld("war_harness", argv[1], PresentFrame, OnTurn, result)) return 2;
    if (gLastTurn < gTurnLimit) {
        std::fprintf(stderr, "war_harness: the battle ended after %u of %u turns\n", gLastTurn, gTurnLimit);
        return 1;
    }
    std::printf("war turns %u wall_ms %.4f cpu_ms %.4f units %d blue %d red %d\n", gTurnLimit - kWarmTurns,
                gWallMs / double(gTurnLimit - kWarmTurns), gCpuMs / double(gTurnLimit - kWarmTurns),
                gUnits[0], gUnits[1], gUnits[2]);
    return result;
}
