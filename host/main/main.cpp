// The program's entry: applies the host options, mounts the disc and brings the engine up.
#include "engine/core/KedoStartup.h"
#include "host/dvd/DVD.h"
#include "host/main/HostOptions.h"
#include "host/os/OS.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    host::os::Init();

    host::main::HostOptions options;
    std::string error;
    if (!host::main::ParseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        return 2;
    }
    if (options.headless) host::os::SetDeterministic(true);
    if (!host::dvd::Mount(options.disc)) {
        std::fprintf(stderr, "disc: cannot read folder '%s'\n", options.disc.c_str());
        return 2;
    }

    // Usually already done by the static initialisers; the first call does the work.
    KedoStartup::InitEngine();

    std::printf("disc: %d files, %d folders\n", host::dvd::FileCount(), host::dvd::FolderCount());
    std::printf("disc: game code %s, maker code %s\n", host::dvd::GameCode(), host::dvd::MakerCode());
    return 0;
}
