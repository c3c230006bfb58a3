// The name audit's bookkeeping per name a script asks for: the names of a large mission (objects,
// paths, points, regions, sounds; 600 about a large mission's), asked again and again as scripts ask
// them every step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/missions/utility/NameAudit.h"

static void BM_NameAuditAsk(benchmark::State& state) {
    const NameAudit::Kind kinds[] = {NameAudit::kObject, NameAudit::kPath, NameAudit::kRegion,
                                     NameAudit::kSound};
    std::vector<std::string> names;
    for (int i = 0; i < int(state.range(0)); ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "mission_name_%04d", i);
        names.push_back(name);
    }
    NameAudit::Start();
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ % names.size();
        NameAudit::Ask(kinds[n & 3], names[n].c_str(), (n & 7) != 0);
    }
    NameAudit::Stop();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NameAuditAsk)->Arg(64)->Arg(600);

// A path point: the name is made ("<path>:<n>") before it is kept.
static void BM_NameAuditAskPoint(benchmark::State& state) {
    NameAudit::Start();
    int n = 0;
    for (auto _ : state) NameAudit::AskPoint("patrol_route", n++ & 31, true);
    NameAudit::Stop();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NameAuditAskPoint);
