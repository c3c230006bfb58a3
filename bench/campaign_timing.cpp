// The game with the Tervo missions' scripts timed: each script's Execute is measured in the turns of
// its busiest stage (Tervo1's chase, Tervo2's second act with both convoys under way, Tervo3's act
// 1, the stage with the most units and flocks to watch), and at the end of the mission the script
// prints "execute <turns> <median ns> <max ns>" on standard error. Takes the game's command line; the
// campaign benchmark runs it on each victory scenario.
#include "game/missions/ScriptFeature.h"
#include "game/missions/campaign/Quilm1Script.h"
#include "game/missions/campaign/Tervo1Script.h"
#include "game/missions/campaign/Tervo2Script.h"
#include "game/missions/campaign/Tervo3Script.h"
#include "main/GameProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

namespace {

template <class Script, bool (*Busy)(const Script&)>
class Timed : public Script {
public:
    ~Timed() override {
        if (mTurns.empty()) {
            std::fprintf(stderr, "execute 0 0 0\n");
            return;
        }
        std::sort(mTurns.begin(), mTurns.end());
        std::fprintf(stderr, "execute %zu %lld %lld\n", mTurns.size(), mTurns[mTurns.size() / 2],
                     mTurns.back());
    }
    void Execute() override {
        const bool busy = Busy(*this);
        const auto start = std::chrono::steady_clock::now();
        Script::Execute();
        const auto end = std::chrono::steady_clock::now();
        if (busy) mTurns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
    }

private:
    std::vector<long long> mTurns;
};

// The chase: the opening over and the speeders still watched.
bool Tervo1Chase(const Tervo1Script& s) {
    return !s.mBools[8] && s.mBools[13];
}
// The second act from the convoys' start until both are destroyed.
bool Tervo2Convoys(const Tervo2Script& s) {
    return s.mBools[20] && !s.mBools[8];
}

// Act 1: the stage word at 2.
bool Tervo3ActOne(const Tervo3Script& s) {
    return s.mFurtherInts[0] == 2;
}
// The transports' departure: every standing system at work (spawners, fighters, armies, the carrier
// count) and the four carriers with their mortar tanks.
bool Quilm1Departure(const Quilm1Script& s) {
    return s.mInts[0] == 7;
}

DLLBase* BuildTervo1() {
    return new (std::nothrow) Timed<Tervo1Script, Tervo1Chase>;
}
DLLBase* BuildTervo2() {
    return new (std::nothrow) Timed<Tervo2Script, Tervo2Convoys>;
}
DLLBase* BuildTervo3() {
    return new (std::nothrow) Timed<Tervo3Script, Tervo3ActOne>;
}
DLLBase* BuildQuilm1() {
    return new (std::nothrow) Timed<Quilm1Script, Quilm1Departure>;
}

} // namespace

int main(int argc, char** argv) {
    ScriptFeature::InstallFactory("tervo1script", BuildTervo1);
    ScriptFeature::InstallFactory("tervo2script", BuildTervo2);
    ScriptFeature::InstallFactory("tervo3script", BuildTervo3);
    ScriptFeature::InstallFactory("quilm1script", BuildQuilm1);
    return GameProgramMain(argc, argv);
}
