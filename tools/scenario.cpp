// scenario: runs the game once per scenario file and checks what it prints.
//
//   scenario [--game PATH] [--disc DIR] [--keep DIR] FILE...
//
// Each FILE (tools/ScenarioFile.h) runs
//   GAME --headless --no-gpu --trace-events --audit-names --disc DIR --frames N --drive FILE [options] WORLD
// and prints "PASS FILE" or "FAIL FILE: <why>" (a game exiting other than 0: "game exited with
// code C", 128 + the signal for a game killed by one). GAME defaults to the "game" beside this
// program and DIR to the "disc" folder beside that; --keep saves each failed run's output (its
// standard output, then its error output) as DIR/<stem>.out.
// Exit status 0 when every scenario passes, 1 when one fails, 2 for a bad scenario ("scenario
// FILE:LINE: MESSAGE"; then nothing runs) or command line.
#include "tools/DescriptionLineReader.h"
#include "tools/ScenarioFile.h"

#include "host/os/HostFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: scenario [--game PATH] [--disc DIR] [--keep DIR] FILE...\n");
    return 2;
}

// A temporary file for one of the game's outputs, removed when done with.
struct TempFile {
    std::string path;
    int fd = -1;
    TempFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "scenario-XXXXXX").string();
        fd = ::mkstemp(pattern.data());
        if (fd >= 0) path = pattern;
    }
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
    std::string Read() const {
        std::vector<uint8_t> bytes;
        std::string error;
        host::os::ReadHostFile(path, bytes, error);
        return std::string(bytes.begin(), bytes.end());
    }
};

// Runs the game with both outputs caught; its exit code (128 + the signal when killed), or -1 when
// it could not be started.
int RunGame(const std::vector<std::string>& args, std::string& out, std::string& err) {
    TempFile o, e;
    if (o.fd < 0 || e.fd < 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, o.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, e.fd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    out = o.Read();
    err = e.Read();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    std::string game, disc, keep;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--game" || a == "--disc" || a == "--keep") {
            if (i + 1 >= argc) return Usage();
            (a == "--game" ? game : a == "--disc" ? disc : keep) = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "scenario: unknown option %s\n", a.c_str());
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return Usage();
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    if (game.empty()) game = (self / "game").string();
    if (disc.empty()) disc = (self.parent_path() / "disc").string();

    // Every scenario is read before any runs: a bad one stops them all.
    std::vector<scenario::Scenario> scenarios(files.size());
    bool bad = false;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string text;
        if (!textdesc::ReadText("scenario", files[i], text)) return 2;
        const std::string folder = std::filesystem::absolute(files[i], ec).parent_path().string();
        if (!scenario::ReadScenario("scenario", files[i], text, folder, scenarios[i])) bad = true;
    }
    if (bad) return 2;

    int result = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const scenario::Scenario& s = scenarios[i];
        std::vector<std::string> args = {game,
                                         "--headless",
                                         "--no-gpu",
                                         "--trace-events",
                                         "--audit-names",
                                         "--disc",
                                         disc,
                                         "--frames",
                                         std::to_string(s.frames),
                                         "--drive",
                                         std::filesystem::absolute(files[i], ec).string()};
        args.insert(args.end(), s.options.begin(), s.options.end());
        args.push_back(s.world);
        std::string out, err;
        const int code = RunGame(args, out, err);
        std::string why;
        if (code < 0)
            why = "game " + game + " could not be run";
        else if (code != 0)
            why = "game exited with code " + std::to_string(code);
        else
            why = scenario::Judge(s, out);
        if (why.empty()) {
            std::printf("PASS %s\n", files[i].c_str());
            continue;
        }
        std::printf("FAIL %s: %s\n", files[i].c_str(), why.c_str());
        result = 1;
        if (!keep.empty()) {
            const std::string saved = keep + "/" + std::filesystem::path(files[i]).stem().string() + ".out";
            const std::string both = out + err;
            std::string error;
            std::filesystem::create_directories(keep, ec);
            if (!host::os::WriteHostFile(saved, both.data(), both.size(), error))
                std::fprintf(stderr, "scenario: %s\n", error.c_str());
        }
    }
    std::fflush(stdout);
    return result;
}
