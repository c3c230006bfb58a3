// The game as a player starts it, measured from outside: whole runs of the game program on the
// demo disc (process start to exit), the time from process start to the first lock-step turn,
// and peak resident memory. Each case runs the program many times and reports the minimum, the
// median and the maximum; `x_real_time` is the simulated time over the wall time of a run.
//
// The memory cases set the whole game beside a run of the graphics demo that only opens the
// offscreen context (or a window) and draws one frame: the driver's own share of the game's peak.
//
// `cpu_ms` is the program's own processor time (user and system), which a loaded machine
// inflates far less than wall time. KEDO_BENCH_GAME names another game program to measure (an
// older build, side by side with this one).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kFieldRate = 60000.0 / 1001.0; // NTSC fields a second

struct RunResult {
    bool ok = false;
    double seconds = 0;   // process start to exit (or to the kill after the first turn)
    double firstTurn = 0; // process start to the first "turn " line; 0 when none came
    double peakMiB = 0;
    double cpuMs = 0;
};

// Runs `args` with stdout on a pseudo-terminal (so the program's lines arrive as it prints them)
// and stderr discarded. With stopAtFirstTurn the program is killed once its first turn is seen.
RunResult RunProgram(const std::vector<std::string>& args, bool stopAtFirstTurn) {
    RunResult result;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return result;
    const char* slaveName = ptsname(master);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, slaveName, O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(master);
        return result;
    }
    std::string line;
    char buffer[4096];
    bool killed = false;
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break; // EIO once the program has closed the terminal
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            if (result.firstTurn == 0 && line.rfind("turn ", 0) == 0) {
                result.firstTurn = elapsed();
                if (stopAtFirstTurn) {
                    kill(pid, SIGKILL);
                    killed = true;
                }
            }
            line.clear();
        }
        if (killed) break;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.seconds = elapsed();
    close(master);
    result.peakMiB = double(usage.ru_maxrss) / 1024.0;
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    result.ok = killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return result;
}

std::string Scratch(const char* name) {
    return (std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kedo-bench-") + name +
           "-" + std::to_string(getpid()) + ".png";
}

std::vector<std::string> GameArgs(std::vector<std::string> options, const char* world = "demo.wld") {
    const char* game = std::getenv("KEDO_BENCH_GAME");
    std::vector<std::string> args = {game && *game ? game : KEDO_GAME, "--disc", KEDO_DEMO_DISC};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(world);
    return args;
}

// One timed run a benchmark iteration; a run that fails stops the case with an error.
bool Measure(benchmark::State& state, const std::vector<std::string>& args, bool stopAtFirstTurn,
             RunResult& run) {
    run = RunProgram(args, stopAtFirstTurn);
    if (!run.ok || (stopAtFirstTurn && run.firstTurn == 0)) {
        state.SkipWithError(("run failed: " + args[0]).c_str());
        return false;
    }
    return true;
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// Every case: one run an iteration, repeated; the minimum, median and maximum of the runs.
void Repeated(benchmark::internal::Benchmark* b, int runs) {
    b->Iterations(1)
        ->Repetitions(runs)
        ->UseManualTime()
        ->ComputeStatistics("min", Min)
        ->ComputeStatistics("max", Max)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
void Runs3(benchmark::internal::Benchmark* b) {
    Repeated(b, 3);
}
void Runs10(benchmark::internal::Benchmark* b) {
    Repeated(b, 10);
}
void Runs20(benchmark::internal::Benchmark* b) {
    Repeated(b, 20);
}

// Simulation speed: 3000 frames headless without drawing, the whole process.
void GameSimulation3000(benchmark::State& state) {
    RunResult run;
    for (auto _ : state) {
        if (!Measure(state, GameArgs({"--headless", "--no-gpu", "--frames", "3000"}), false, run)) return;
        state.SetIterationTime(run.seconds);
    }
    state.counters["x_real_time"] = 3000.0 / kFieldRate / run.seconds;
    state.counters["cpu_ms"] = run.cpuMs;
    state.counters["peak_MiB"] = run.peakMiB;
}
BENCHMARK(GameSimulation3000)->Apply(Runs10);

// What a simulation run pays besides its frames: start, mission load, one frame and exit.
void GameSimulationOneFrame(benchmark::State& state) {
    RunResult run;
    for (auto _ : state) {
        if (!Measure(state, GameArgs({"--headless", "--no-gpu", "--frames", "1"}), false, run)) return;
        state.SetIterationTime(run.seconds);
    }
    state.counters["cpu_ms"] = run.cpuMs;
    state.counters["peak_MiB"] = run.peakMiB;
}
BENCHMARK(GameSimulationOneFrame)->Apply(Runs20);

// One lock-step turn of the battle world (24 computer-driven units fighting) without drawing: the
// time from the first turn to the end of 3600 frames, divided by the frames.
void BattleTurn(benchmark::State& state) {
    constexpr int kFrames = 3600;
    RunResult run;
    for (auto _ : state) {
        const std::vector<std::string> args = GameArgs(
            {"--headless", "--no-gpu", "--checksums", "--frames", std::to_string(kFrames)}, "battle.wld");
        if (!Measure(state, args, false, run)) return;
        if (run.firstTurn == 0) {
            state.SkipWithError("the battle printed no turns");
            return;
        }
        state.SetIterationTime((run.seconds - run.firstTurn) / kFrames);
    }
}
BENCHMARK(BattleTurn)->Apply(Runs3);

// Start-up: process start to the first turn; arg 0 without drawing, 1 on the offscreen context.
void GameStartToFirstTurn(benchmark::State& state) {
    const bool gpu = state.range(0) != 0;
    std::vector<std::string> options = {"--headless", "--frames", "600", "--checksums"};
    if (!gpu) options.push_back("--no-gpu");
    RunResult run;
    for (auto _ : state) {
        if (!Measure(state, GameArgs(options), true, run)) return;
        state.SetIterationTime(run.firstTurn);
    }
    state.counters["cpu_ms"] = run.cpuMs; // to the kill just after the first turn
    state.SetLabel(gpu ? "offscreen context" : "no drawing");
}
BENCHMARK(GameStartToFirstTurn)->Arg(0)->Arg(1)->Apply(Runs20);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The start-up targets on the offscreen context, 20 runs in one iteration: the median against
// 0.2 s (`x_target` at most 1 meets it) and the slowest run against twice the median
// (`outlier_x_median` at most 2 meets it). Wall times, so a loaded machine misses both; `cpu_ms`
// (the median of the runs' own processor time) shows how much of a miss is ours.
void StartupTargets(benchmark::State& state) {
    constexpr double kTargetSeconds = 0.2;
    const std::vector<std::string> args = GameArgs({"--headless", "--frames", "600", "--checksums"});
    std::vector<double> firstTurn, cpu;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            RunResult run;
            if (!Measure(state, args, true, run)) return;
            firstTurn.push_back(run.firstTurn);
            cpu.push_back(run.cpuMs);
        }
        state.SetIterationTime(Median(firstTurn));
    }
    const double median = Median(firstTurn);
    state.counters["min_ms"] = Min(firstTurn) * 1e3;
    state.counters["median_ms"] = median * 1e3;
    state.counters["max_ms"] = Max(firstTurn) * 1e3;
    state.counters["x_target"] = median / kTargetSeconds;
    state.counters["outlier_x_median"] = Max(firstTurn) / median;
    state.counters["cpu_ms"] = Median(cpu);
}
BENCHMARK(StartupTargets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Our own share of the peak resident memory: the game's peak less the peak of the graphics demo
// that only opens the offscreen context and draws one frame (the driver's own), each the median of
// three runs, against the 80 MiB target (`x_target` at most 1 meets it). The driver keeps compiled
// shaders in its disk cache: a first run after the cache is emptied peaks higher than these.
void OursAgainstDriver(benchmark::State& state, const std::vector<std::string>& game) {
    constexpr double kTargetMiB = 80;
    const std::vector<std::string> driver = {KEDO_GXDEMO, "--headless", "--frames", "1"};
    std::vector<double> gamePeak, driverPeak, seconds;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            RunResult run;
            if (!Measure(state, game, false, run)) return;
            gamePeak.push_back(run.peakMiB);
            seconds.push_back(run.seconds);
            if (!Measure(state, driver, false, run)) return;
            driverPeak.push_back(run.peakMiB);
        }
        state.SetIterationTime(Median(seconds));
    }
    const double ours = Median(gamePeak) - Median(driverPeak);
    state.counters["game_MiB"] = Median(gamePeak);
    state.counters["driver_MiB"] = Median(driverPeak);
    state.counters["ours_MiB"] = ours;
    state.counters["x_target"] = ours / kTargetMiB;
}

// 300 frames of the demo world.
void OwnPeakMemory(benchmark::State& state) {
    OursAgainstDriver(state, GameArgs({"--headless", "--frames", "300"}));
}
BENCHMARK(OwnPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A player's longer run: 3600 frames of the demo world (arg 0), and the same driven along the demo
// drive's pad script (arg 1), which visits more of the world and so builds more shader programs;
// each ends with a screenshot, written to a scratch file.
void LongPeakMemory(benchmark::State& state) {
    const bool drive = state.range(0) != 0;
    const std::string shot = Scratch(drive ? "drive" : "long");
    std::vector<std::string> options = {"--headless", "--frames", "3600", "--screenshot", "3600:" + shot};
    if (drive) options.insert(options.end(), {"--pad-script", KEDO_DRIVE_PAD});
    OursAgainstDriver(state, GameArgs(options));
    std::remove(shot.c_str());
    state.SetLabel(drive ? "the demo drive, 3600 frames" : "3600 frames");
}
BENCHMARK(LongPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Peak resident memory of 600 frames on the offscreen context (the picture goes to a scratch
// file), and of the graphics demo drawing one frame there: what the driver takes by itself.
void GamePeakMemory(benchmark::State& state) {
    const bool driverOnly = state.range(0) != 0;
    const std::string shot = Scratch(driverOnly ? "driver" : "game");
    std::vector<std::string> args =
        driverOnly ? std::vector<std::string>{KEDO_GXDEMO, "--headless", "--frames", "1"}
                   : GameArgs({"--headless", "--frames", "600", "--screenshot", "600:" + shot});
    RunResult run;
    for (auto _ : state) {
        if (!Measure(state, args, false, run)) break;
        state.SetIterationTime(run.seconds);
    }
    std::remove(shot.c_str());
    state.counters["peak_MiB"] = run.peakMiB;
    state.SetLabel(driverOnly ? "context and one frame only" : "game, 600 frames");
}
BENCHMARK(GamePeakMemory)->Arg(0)->Arg(1)->Apply(Runs3);

// The same two in a window, which needs a display (run the program under xvfb-run for these):
// 120 frames of the game, whose peak the first frames' shader builds set, beside the graphics
// demo drawing one frame.
void WindowPeakMemory(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display: run under xvfb-run to measure the window");
        return;
    }
    const bool driverOnly = state.range(0) != 0;
    std::vector<std::string> args =
        driverOnly ? std::vector<std::string>{KEDO_GXDEMO, "--frames", "1"} : GameArgs({"--frames", "120"});
    RunResult run;
    for (auto _ : state) {
        if (!Measure(state, args, false, run)) break;
        state.SetIterationTime(run.seconds);
    }
    state.counters["peak_MiB"] = run.peakMiB;
    state.SetLabel(driverOnly ? "window, context and one frame only" : "window, game, 120 frames");
}
BENCHMARK(WindowPeakMemory)->Arg(0)->Arg(1)->Apply(Runs3);

} // namespace
