// The AI grid reader over files of any length, for grids of several shapes: afterwards every cell
// query, the neighbours and a ray walk must stay inside the grid.
#include "fuzz/FuzzDisc.h"
#include "game/ai/AiMap.h"
#include "game/ai/GridSpace.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("fuzz.AIM", data, size)) return 0;
    // The first bytes pick the terrain's extents, so that too large and inverted grids come too.
    const int pick = size > 0 ? data[0] : 0;
    const int w = (pick & 0x0F) * 80 - 60, h = (pick >> 4) * 80 - 60;
    AiMap::Load(-60, w, -60, h, 8.0f + float(pick & 8), "fuzz.AIM");
    int child = 0;
    for (int n = 0; GridSpace::sGridSpace.GetNeighbor(AiMap::GetCellIndex(0.0f, 0.0f), n, 1, &child); ++n) {
        if (child < 0 || child >= AiMap::sCellCount) __builtin_trap();
    }
    float t = 1.0f;
    AiMap::RayCast(-500.0f, -400.0f, 1000.0f, 900.0f, t, 2);
    int index = AiMap::GetCellIndex(300.0f, -300.0f);
    AiMap::MoveToClosestValidLocation(index, 0, 4);
    AiMap::IsCellBlocked(100000, -100000, 1);
    return 0;
}
