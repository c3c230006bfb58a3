// A frame of the war world (two armies of fifty computer-driven units: flocks in every formation,
// turrets, gunboats and every attack pattern) headless without drawing on the graphics processor,
// measured by running the war harness: its wall time per turn after the 60th (the simulation, the
// drawing done on the processor and the sound mix of a whole frame). `x_real_time` is 1/60 s over
// that time, `cpu_ms` the harness's processor time per turn, which a loaded machine inflates far
// less than wall time, and `units` the units still fighting at the end. Each case runs the harness
// a few times and reports the minimum, the median and the maximum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct WarRun {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    int units = 0;
};

WarRun RunWar(int turns) {
    WarRun run;
    const std::string command = std::string("'") + KEDO_WAR_HARNESS + "' '" + KEDO_DEMO_DISC + "' " +
                                std::to_string(turns) + " 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    char line[256];
    int timed = 0, blue = 0, red = 0;
    while (std::fgets(line, sizeof line, out)) {
        if (std::sscanf(line, "war turns %d wall_ms %lf cpu_ms %lf units %d blue %d red %d", &timed,
                        &run.wallMs, &run.cpuMs, &run.units, &blue, &red) == 6)
            run.ok = timed > 0;
    }
    run.ok = pclose(out) == 0 && run.ok;
    return run;
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// arg: the turns of a run (the first 60 are not timed).
void WarTurn(benchmark::State& state) {
    WarRun run;
    for (auto _ : state) {
        run = RunWar(int(state.range(0)));
        if (!run.ok) {
            state.SkipWithError("the war harness failed");
            return;
        }
        state.SetIterationTime(run.wallMs / 1e3);
    }
    state.counters["x_real_time"] = (1000.0 / 60.0) / run.wallMs;
    state.counters["cpu_ms"] = run.cpuMs;
    state.counters["units"] = run.units;
}
BENCHMARK(WarTurn)
    ->Arg(600)
    ->Arg(1800)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
