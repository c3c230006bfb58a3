// Synthetic worlds, measured from outside as whole processes: worldgen writing a world of 400
// objects, 150 paths and 40 regions (target 0.3 s), and the game loading that world without drawing
// (start, load, one frame and exit; target 150 ms). Each case reports the minimum, median and
// maximum of its runs; `x_target` at most 1 meets the target with the median.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with its outputs discarded: its wall time in seconds, or a negative number when
// it could not run or failed.
double RunProgram(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// The benchmark's description: 400 objects of three template classes (placed at points, on paths,
// in regions and near each other), 150 paths of eight points and 40 regions, one of two shapes.
std::string LargeDescription() {
    std::string d = "world big\nscript DemoScript\n";
    for (int i = 0; i < 150; ++i) {
        d += "path p" + std::to_string(i) + (i % 2 ? " type 2 " : " ");
        if (i % 3 == 0) {
            d += "line " + std::to_string(i * 4 - 300) + ",0,-200 0,0,25 8\n";
        } else {
            for (int k = 0; k < 8; ++k)
                d += std::to_string(i * 4 - 300) + ",0," + std::to_string(k * 25 - 100) + " ";
            d += "\n";
        }
    }
    for (int i = 0; i < 40; ++i) {
        d += "region r" + std::to_string(i) + " box " + std::to_string(i * 20 - 400) + ",0,300 8,5,8 yaw " +
             std::to_string(i * 9) + "\n";
    }
    d += "region r0 sphere 0,0,-300 20\n";
    const char* classes[] = {"walker", "raider", "prop"};
    for (int i = 0; i < 400; ++i) {
        const std::string label = "u" + std::to_string(i);
        d += "object " + label + " " + classes[i % 3] + " ";
        switch (i % 4) {
        case 0:
            d += "at " + std::to_string(i % 20 * 10 - 100) + ",0," + std::to_string(i / 20 * 10 - 100);
            break;
        case 1:
            d += "on p" + std::to_string(i % 150) + " " + std::to_string(i % 8);
            break;
        case 2:
            d += "in r" + std::to_string(i % 40);
            break;
        default:
            d += "near u" + std::to_string(i - 1) + " 3,0,3";
            break;
        }
        d += " yaw " + std::to_string(i % 360) + " team " + std::to_string(1 + i % 2) + "\n";
    }
    return d;
}

// A folder of the benchmark's own, holding the description, removed at exit.
struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("kedo-bench-worldgen-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "big.wdesc") << LargeDescription();
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Scratch& Folder() {
    static Scratch scratch;
    return scratch;
}

std::vector<std::string> Worldgen(const fs::path& out) {
    return {KEDO_WORLDGEN, "--out",        out.string(),
            "--classes",   KEDO_TEMPLATES, (Folder().dir / "big.wdesc").string()};
}

void Report(benchmark::State& state, std::vector<double>& runs, double target) {
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    state.counters["min_ms"] = runs.front() * 1e3;
    state.counters["median_ms"] = median * 1e3;
    state.counters["max_ms"] = runs.back() * 1e3;
    state.counters["x_target"] = median / target;
}

// worldgen as the build runs it, into a fresh folder each run.
void WorldgenLargeWorld(benchmark::State& state) {
    std::vector<double> runs;
    const fs::path out = Folder().dir / "out";
    for (auto _ : state) {
        fs::remove_all(out);
        const double seconds = RunProgram(Worldgen(out));
        if (seconds < 0) {
            state.SkipWithError("worldgen failed");
            return;
        }
        runs.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    fs::remove_all(out);
    Report(state, runs, 0.3);
}
BENCHMARK(WorldgenLargeWorld)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game loading that world from a user folder laid over the demo disc (its paths and AI grid
// packed as the disc's build packs them): start, load, one frame, exit.
void GameLoadsLargeWorld(benchmark::State& state) {
    const fs::path user = Folder().dir / "user";
    const fs::path data = user / "Data" / "bench";
    fs::remove_all(user);
    fs::create_directories(data);
    if (RunProgram(Worldgen(data)) < 0 ||
        RunProgram({KEDO_PTHPACK, (data / "big.pth.txt").string(), (data / "big.PTH").string()}) < 0 ||
        RunProgram({KEDO_AIMPACK, KEDO_FREE_GRID, (data / "big.AIM").string()}) < 0) {
        state.SkipWithError("the world could not be made");
        return;
    }
    const std::vector<std::string> game = {KEDO_GAME,     "--disc",     KEDO_DEMO_DISC, "--user-dir",
                                           user.string(), "--headless", "--no-gpu",     "--frames",
                                           "1",           "big.wld"};
    std::vector<double> runs;
    for (auto _ : state) {
        const double seconds = RunProgram(game);
        if (seconds < 0) {
            state.SkipWithError("the game failed");
            return;
        }
        runs.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    fs::remove_all(user);
    Report(state, runs, 0.15);
}
BENCHMARK(GameLoadsLargeWorld)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
