// The Tervo missions' victory scenarios, measured from outside as whole processes:
//   CampaignExecute: one Execute of the script in its busiest stage (the timed game reports the
//     median and the slowest turn of that stage; target 50 us for the median);
//   CampaignScenario: the game headless without drawing, driven through the scenario to its victory
//     (game time over wall time; target at least 100 times real time).
// `x_target` at most 1 meets the target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = -1.0; // wall time, negative when the program could not run or failed
    std::string out, err;
};

std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Run RunProgram(const std::vector<std::string>& args) {
    const fs::path dir = fs::temp_directory_path();
    const fs::path out = dir / ("kedo-bench-campaign-" + std::to_string(getpid()) + ".out");
    const fs::path err = dir / ("kedo-bench-campaign-" + std::to_string(getpid()) + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) run.seconds = seconds;
        run.out = Slurp(out);
        run.err = Slurp(err);
    }
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(err, ec);
    return run;
}

// The game's command line for a scenario, as the scenario runner builds it.
std::vector<std::string> GameLine(const char* game, const std::string& mission) {
    const fs::path scenario = fs::path(KEDO_CAMPAIGN_TESTS) / mission / "win.scn";
    std::ifstream in(scenario);
    std::string line, world, frames;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "world") words >> world;
        if (word == "frames") words >> frames;
    }
    return {game,       "--headless", "--no-gpu", "--trace-events",  "--disc", KEDO_DEMO_DISC,
            "--frames", frames,       "--drive",  scenario.string(), world};
}

// The turn of the run's last "drive <turn> quit" line: the turns the game simulated.
long QuitTurn(const std::string& out) {
    long turn = -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        long t = 0;
        char action[16] = {};
        if (std::sscanf(line.c_str(), "drive %ld %15s", &t, action) == 2 && std::string(action) == "quit")
            turn = t;
    }
    return turn;
}

void CampaignExecute(benchmark::State& state, const std::string& mission) {
    const std::vector<std::string> line = GameLine(KEDO_TIMED_GAME, mission);
    long long turns = 0, median = 0, slowest = 0;
    for (auto _ : state) {
        const Run run = RunProgram(line);
        const size_t at = run.err.rfind("execute ");
        if (run.seconds < 0 || at == std::string::npos ||
            std::sscanf(run.err.c_str() + at, "execute %lld %lld %lld", &turns, &median, &slowest) != 3 ||
            turns == 0) {
            state.SkipWithError("the timed game failed or timed no turn");
            return;
        }
        state.SetIterationTime(double(median) * 1e-9);
    }
    state.counters["turns"] = double(turns);
    state.counters["median_us"] = double(median) * 1e-3;
    state.counters["max_us"] = double(slowest) * 1e-3;
    state.counters["x_target"] = double(median) * 1e-3 / 50.0;
}

void CampaignScenario(benchmark::State& state, const std::string& mission) {
    const std::vector<std::string> line = GameLine(KEDO_GAME, mission);
    double realTime = 0.0;
    for (auto _ : state) {
        const Run run = RunProgram(line);
        const long turns = QuitTurn(run.out);
        if (run.seconds < 0 || turns <= 0) {
            state.SkipWithError("the game failed or never reached the scenario's end");
            return;
        }
        realTime = turns / 60.0 / run.seconds;
        state.SetIterationTime(run.seconds);
    }
    state.counters["x_realtime"] = realTime;
    state.counters["x_target"] = 100.0 / realTime;
}

// Each mission with a victory scenario: one Execute in its busiest stage, then the whole scenario.
const bool kRegistered = [] {
    const char* const missions[] = {"tervo1", "tervo2", "tervo3"};
    for (const char* mission : missions)
        benchmark::RegisterBenchmark((std::string("CampaignExecute/") + mission).c_str(), CampaignExecute,
                                     std::string(mission))
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    for (const char* mission : missions)
        benchmark::RegisterBenchmark((std::string("CampaignScenario/") + mission).c_str(), CampaignScenario,
                                     std::string(mission))
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
