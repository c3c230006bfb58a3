// The benchmarks' main: Google Benchmark's own run, then a check that nothing was reported through
// the engine's message channel. A message there means a set-up that is incomplete (a missing file,
// a refused scene add, an exhausted heap), and the time measured includes that fault every
// iteration: such a run fails, naming the first message.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "host/os/ReportsHeard.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (const unsigned long count = host::os::ReportsMade()) {
        std::fprintf(stderr, "%s: %lu message%s reported during the run; the first: %s\n", argv[0], count,
                     count == 1 ? "" : "s", host::os::FirstReport());
        return 1;
    }
    return 0;
}
