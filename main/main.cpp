// The program's entry: applies the host options (display, sound output, memory card, pads,
// journal), mounts the disc and runs the game's own main with the rest of the command line.
#include "engine/core/HeapReport.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/MissionHandler.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/ObjectTrace.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "host/audio/Output.h"
#include "host/card/CARD.h"
#include "host/dvd/DVD.h"
#include "host/dvd/UserFolder.h"
#include "host/gx/GLBackend.h"
#include "host/os/HeapPages.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"
#include "main/DriveRunner.h"
#include "main/DriveScript.h"
#include "main/GameProgram.h"
#include "main/HostOptions.h"
#include "main/JournalFile.h"
#include "main/PadScript.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int gFrameLimit = -1;
int gFrames = 0;
bool gChecksums = false;
host::main::PadScript gPadScript;
int gPadReads = 0;
host::main::DriveScript gDrive;

// Before every pad read: the pad script's lines for that read reach the ports.
void PadRead() {
    gPadScript.Apply(gPadReads++);
}

// --draw-before-shots: the screenshots' frames and how many before each are drawn (-1: all).
std::vector<int> gShotFrames;
int gDrawBeforeShots = -1;

// Whether frame `frame` (counted as --screenshot counts them) is drawn.
bool FrameDrawn(int frame) {
    return std::any_of(gShotFrames.begin(), gShotFrames.end(),
                       [frame](int shot) { return frame <= shot && frame >= shot - gDrawBeforeShots; });
}

// The scene walk's drawing and the display's: a frame left undrawn costs neither.
void DrawNextFrame(bool on) {
    KedoVideo::SetDrawing(on);
    host::gx::SetDrawing(on);
}

// One presented frame: wait for the retrace (which moves virtual time in a headless run) and count
// frames against --frames.
void PresentFrame() {
    // This frame is presented as the display's next; the scene of the one after it is drawn or not.
    if (gDrawBeforeShots >= 0) DrawNextFrame(FrameDrawn(host::gx::PresentedFrames() + 2));
    host::vi::Flush();
    host::vi::WaitForRetrace();
    ++gFrames;
    if (gFrameLimit >= 0 && gFrames >= gFrameLimit) host::os::RequestQuit();
    // Once the outcome shows no turn comes: what the drive holds for after it runs by frames.
    static const unsigned int kSuccess = CalcLowerCRC("SUCCESS", 0);
    static const unsigned int kFailure = CalcLowerCRC("FAILURE", 0);
    const unsigned int state = MissionHandler::CurrentState();
    if (host::main::DriveRunner::IsOn() && (state == kSuccess || state == kFailure))
        host::main::DriveRunner::AfterEnd();
}

int gTraceObjects = 0;

// After each lock-step turn: the journal's turn, its checksum, then every N-th turn the live objects.
void OnTurn(unsigned int turn, int checksum) {
    host::main::SetJournalTurn(turn);
    if (gChecksums) std::printf("turn %u checksum %08x\n", turn, unsigned(checksum));
    if (gTraceObjects > 0 && turn % unsigned(gTraceObjects) == 0) ObjectTrace::Print(stdout, turn);
}

// Before the first mission loads: ties a journal to the mission and world file it was recorded on.
void BindJournal() {
    uint32_t hash = 0;
    if (loadFilename[0] && KedoFile::FindCookie(loadFilename) >= 0) {
        KedoFile world(loadFilename, "rb");
        if (world.GetData()) hash = host::main::HashWorld(world.GetData(), size_t(world.Size()));
    }
    std::string error;
    if (!host::main::BindJournalMission(loadFilename, hash, error)) {
        std::fprintf(stderr, "game: %s\n", error.c_str());
        std::fflush(stdout);
        std::exit(1);
    }
}

// The host hook that runs before every other pre-load hook.
constexpr int kJournalHookKey = INT_MIN;

// About what the demo's missions allocate from the C heap as they load.
constexpr uint32_t kPresentHeapBytes = 8u << 20;

} // namespace

int GameProgramMain(int argc, char** argv) {
    host::os::Init();
    ReportHeapAtCreation(true);

    host::main::HostOptions options;
    std::string error;
    if (!host::main::ParseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), host::main::kHostOptionsHelp);
        return 2;
    }
    if (options.help) {
        std::fputs(host::main::kHostOptionsHelp, stdout);
        return 0;
    }
    host::main::CardFault cardFault;
    if (!options.cardFault.empty() && !host::main::ParseCardFault(options.cardFault, cardFault, error)) {
        std::fprintf(stderr, "card fault: %s: %s\n", options.cardFault.c_str(), error.c_str());
        return 2;
    }
    // An offscreen display is certain here: the graphics driver loads and starts on a thread of
    // its own while the disc is mounted.
    if (!options.noGpu && (options.headless || !host::gx::DisplayAvailable()))
        host::gx::PrepareHeadlessDisplay();
    if (!host::dvd::Mount(options.disc, options.userDir)) {
        std::fprintf(stderr, "disc: cannot read folder '%s'\n", options.disc.c_str());
        return 2;
    }
    if (host::dvd::FileCount() == 0) {
        std::fprintf(stderr, "disc: folder '%s' holds no files; a disc needs at least its mission files\n",
                     options.disc.c_str());
        return 1;
    }
    if (!options.padScript.empty() && !gPadScript.Load(options.padScript, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!options.drive.empty() && !gDrive.Load(options.drive, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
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
        KedoVideo::SetDrawing(false);
        // What a mission's load writes first, at once rather than a page fault at a time. Only
        // when nothing is drawn: the graphics driver sets the C heap up for itself.
        host::os::MakeHeapPresent(kPresentHeapBytes);
    }
    // Frames left undrawn play as drawn ones do: only the pictures are missing.
    if (options.drawBeforeShots >= 0 && display != host::gx::Display::None) {
        gDrawBeforeShots = options.drawBeforeShots;
        for (const auto& shot : options.screenshots) gShotFrames.push_back(shot.frame);
        DrawNextFrame(FrameDrawn(1));
    }
    if (headless || options.virtualTime) {
        host::os::SetDeterministic(true);
    }
    if (headless) {
        // A headless run without a frame count would never end.
        if (options.frames < 0) options.frames = 300;
        std::printf("game: running headless for %d frames\n", options.frames);
    }
    for (const auto& shot : options.screenshots) host::gx::ScheduleScreenshot(shot.frame, shot.file);
    // Offscreen, nobody looks at a picture but a screenshot: the others need not be drawn.
    host::gx::DrawPicturesOnlyForScreenshots(display == host::gx::Display::Headless);
    gFrameLimit = options.frames;

    // Sound the player asked to keep must be kept: a WAV file that cannot be made is an error. A
    // missing sound device only costs the sound.
    host::audio::Output output = host::audio::Output::Discard;
    if (!options.audioOut.empty())
        output = host::audio::Output::Wav;
    else if (display == host::gx::Display::Window)
        output = host::audio::Output::Device;
    if (!host::audio::StartOutput(output, options.audioOut, error)) {
        if (output == host::audio::Output::Wav) {
            std::fprintf(stderr, "game: --audio-out: %s\n", error.c_str());
            host::gx::StopDisplay();
            return 1;
        }
        std::fprintf(stderr, "game: sound output: %s; sound is discarded\n", error.c_str());
        host::audio::StartOutput(host::audio::Output::Discard, "", error);
    }
    if (!options.cardDir.empty()) host::card::SetRootFolder(options.cardDir);
    if (!options.cardFault.empty()) {
        if (cardFault.kill)
            host::card::SetTornWriteHook(cardFault.write, uint32_t(cardFault.bytes),
                                         host::card::TornMode::kReplace, [] { ::kill(::getpid(), SIGKILL); });
        else
            host::card::SetTornWriteHook(cardFault.write, uint32_t(cardFault.bytes),
                                         host::card::TornMode::kInPlace, nullptr);
    }
    host::dvd::SetUserFolder(options.userDir);
    host::pad::StartDevices(!headless);
    if (!options.padScript.empty()) {
        gPadScript.Start();
        host::pad::SetReadHook(PadRead);
    } else if (!options.drive.empty()) {
        // The drive's pad lines go through the pad script's overrides.
        host::pad::SetReadHook(PadRead);
    }

    if (!options.journalRecord.empty() || !options.journalPlay.empty()) {
        bool record = !options.journalRecord.empty();
        if (!host::main::OpenJournal(record ? options.journalRecord : options.journalPlay, record, error)) {
            std::fprintf(stderr, "game: %s\n", error.c_str());
            host::audio::StopOutput();
            host::gx::StopDisplay();
            return 2;
        }
        GameFeature::PreLoadAdd(kJournalHookKey, BindJournal);
    }

    KedoStartup::InitEngine();
    gcVideo::SetPresentHook(PresentFrame);
    gChecksums = options.checksums;
    gTraceObjects = options.traceObjects;
    if (options.traceEvents) EventTrace::SetOutput(stdout);
    if (options.traceShell) ShellTrace::SetOutput(stdout);
    RunState::SetTurnHook(OnTurn);
    if (options.auditNames) NameAudit::Start();
    if (!options.drive.empty())
        host::main::DriveRunner::Start(gDrive, stdout, &gPadScript, host::os::RequestQuit);

    int result = GameMain(argc, argv);
    if (ShellState::nothingToRun) result = 1;
    host::main::DriveRunner::Stop();
    if (options.auditNames) {
        NameAudit::Report(stdout);
        NameAudit::Stop();
    }

    host::pad::StopDevices();
    std::fflush(stdout);
    if (!host::audio::StopOutput()) {
        std::fprintf(stderr, "game: --audio-out: cannot write '%s'\n", options.audioOut.c_str());
        result = 1;
    }
    host::gx::StopDisplay();
    // Every screenshot asked for must exist; the display has said why one does not.
    const std::vector<std::string>& written = host::gx::WrittenScreenshots();
    for (const auto& shot : options.screenshots) {
        if (std::find(written.begin(), written.end(), shot.file) != written.end()) {
            std::printf("game: screenshot %s\n", shot.file.c_str());
        } else {
            if (display == host::gx::Display::None)
                std::fprintf(stderr, "game: no screenshot %s: nothing is drawn in this run\n",
                             shot.file.c_str());
            result = 1;
        }
    }
    return result;
}
