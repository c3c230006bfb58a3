// The path file reader over arbitrary bytes, read as the world loader reads it ("fuzz.wld" names
// "fuzz.PTH"), twice (the second time adding to the first load): every listed path and point must be
// reachable, and emptying the list must free every path.
#include "fuzz/FuzzDisc.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("fuzz.PTH", data, size)) return 0;
    PathList list;
    list.Load("fuzz.wld", true);
    list.Load("fuzz.wld", false);
    float sum = 0.0f;
    for (int i = 0; i < list.GetCount(); ++i) {
        const Path* p = list.Get(i);
        if (!p || list.FindCRC(p->GetNameCRC()) != p) __builtin_trap();
        for (auto* n = p->points.GetFirst(); n; n = n->GetNext()) sum += n->GetValue().travel;
    }
    (void)sum;
    list.RemoveAll();
    if (list.GetCount() != 0) __builtin_trap();
    return 0;
}
