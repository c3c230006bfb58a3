// The program's entry: applies the host options (display, sound output, memory card, pads,
// journal), mounts the disc and runs the game's own main with the rest of the command line.
#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/MissionHandler.h"
#include "game/objects/ObjectTrace.h"
#include "host/audio/Output.h"
#include "host/card/CARD.h"
#include "host/dvd/DVD.h"
#include "host/dvd/UserFolder.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"
#include "main/HostOptions.h"
#include "main/JournalFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int gFrameLimit = -1;
int gFrames = 0;

// One presented frame: wait for the retrace (which moves virtual time in a headless run) and
// count frames against --frames.
void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
    ++gFrames;
    if (gFrameLimit >= 0 && gFrames >= gFrameLimit) host::os::RequestQuit();
}

bool gPrintChecksums = false;
int gTraceObjects = 0;

// After each lock-step turn: its checksum, then every N-th turn the live objects.
void PrintTurn(unsigned int turn, int checksum) {
    if (gPrintChecksums) std::printf("turn %u checksum %08x\n", turn, unsigned(checksum));
    if (gTraceObjects > 0 && turn % unsigned(gTraceObjects) == 0) ObjectTrace::Print(stdout, turn);
}

} // namespace

int main(int argc, char** argv) {
    host::os::Init();

    host::main::HostOptions options;
    std::string error;
    if (!host::main::ParseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        return 2;
    }
    if (!host::dvd::Mount(options.disc, options.userDir)) {
        std::fprintf(stderr, "disc: cannot read folder '%s'\n", options.disc.c_str());
        return 2;
    }

    // The display: a window when one can be opened, else an offscreen context.
    bool headless = options.headless || options.noGpu;
    host::gx::Display display = host::gx::Display::None;
    if (!options.noGpu) {
        display = host::gx::Display::Headless;
        if (!options.headless && host::gx::DisplayAvailable()) {
            if (host::gx::StartDisplay(host::gx::Display::Window, error)) {
                display = host::gx::Display::Window;
            } else {
                std::printf("game: no window (%s); running headless\n", error.c_str());
                headless = true;
            }
        } else {
            headless = true;
        }
        if (display == host::gx::Display::Headless && !host::gx::StartDisplay(display, error)) {
            std::printf("game: no offscreen display (%s); nothing is drawn\n", error.c_str());
            display = host::gx::Display::None;
        }
    } else {
        host::gx::StartDisplay(host::gx::Display::None, error);
    }
    if (headless) {
        host::os::SetDeterministic(true);
        // A headless run without a frame count would never end.
        if (options.frames < 0) options.frames = 300;
        std::printf("game: running headless for %d frames\n", options.frames);
        if (options.screenshots.empty() && display != host::gx::Display::None) {
            options.screenshots.push_back({options.frames, "build/game-headless.png"});
        }
    }
    for (const auto& shot : options.screenshots) host::gx::ScheduleScreenshot(shot.frame, shot.file);
    gFrameLimit = options.frames;

    host::audio::Output output = host::audio::Output::Discard;
    if (!options.audioOut.empty())
        output = host::audio::Output::Wav;
    else if (display == host::gx::Display::Window)
        output = host::audio::Output::Device;
    if (!host::audio::StartOutput(output, options.audioOut, error)) {
        std::fprintf(stderr, "game: sound output: %s; sound is discarded\n", error.c_str());
        host::audio::StartOutput(host::audio::Output::Discard, "", error);
    }
    if (!options.cardDir.empty()) host::card::SetRootFolder(options.cardDir);
    host::dvd::SetUserFolder(options.userDir);
    host::pad::StartDevices(!headless);

    if (!options.journalRecord.empty() || !options.journalPlay.empty()) {
        bool record = !options.journalRecord.empty();
        if (!host::main::OpenJournal(record ? options.journalRecord : options.journalPlay, record, error)) {
            std::fprintf(stderr, "game: %s\n", error.c_str());
            return 2;
        }
    }

    KedoStartup::InitEngine();
    gcVideo::SetPresentHook(PresentFrame);
    gPrintChecksums = options.checksums;
    gTraceObjects = options.traceObjects;
    if (gPrintChecksums || gTraceObjects > 0) RunState::SetTurnHook(PrintTurn);

    int result = GameMain(argc, argv);

    host::pad::StopDevices();
    std::fflush(stdout);
    host::audio::StopOutput();
    host::gx::StopDisplay();
    if (headless && display != host::gx::Display::None) {
        for (const auto& shot : options.screenshots) std::printf("game: screenshot %s\n", shot.file.c_str());
    }
    return result;
}
