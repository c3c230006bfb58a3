// cinplay: loads a world headless as the game does and plays one of its described cut-scenes, as a
// mission script's RunCin would (interruptible, the inputs disabled), printing the camera of every
// frame the cut-scene is on screen:
//
//   cinplay [--disc DIR] WORLD NAME [--frames N] [--screenshot FRAME:FILE]...
//       frame F time T pos X Y Z yaw Y pitch P cover C
//       ...
//       end F
//
// F counts the program's presented frames from 0 (the frames --screenshot names); T is the time
// the cut-scene has played, yaw and pitch (radians, pitch positive looking down) give the camera's
// forward axis, cover the screen transition's coverage (0 clear, 1 black). Numbers are printed with
// %.3f. "end F" is printed on the frame the cut-scene stops. --frames stops the run after N frames
// whatever the cut-scene does. The disc is build/disc unless --disc names one. Only a run with a
// screenshot draws its frames.
// Exit status: 0 played, 1 the world or the description did not load or a screenshot was not
// written, 2 a wrong command line.
#include "engine/core/KedoFile.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/GameFeature.h"
#include "game/app/loop/GameMain.h"
#include "game/shell/ShellState.h"
#include "game/views/ScreenTrans.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/CinematicDescList.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "host/audio/Output.h"
#include "host/card/CARD.h"
#include "host/dvd/DVD.h"
#include "host/dvd/UserFolder.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kHookKey = 0x43494E; // after the game's own simulation hooks

int Usage() {
    std::fprintf(stderr,
                 "usage: cinplay [--disc DIR] WORLD NAME [--frames N] [--screenshot FRAME:FILE]...\n");
    return 2;
}

bool ParseCount(const char* text, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || errno || value < 0 || value > 1000000000L) return false;
    out = int(value);
    return true;
}

const char* gName = "";
Cinematic* gScene = nullptr;
bool gStarted = false;
bool gEnded = false;
bool gFailed = false;
int gFrames = 0;
int gFrameLimit = -1;

// Adding 0 turns -0 into 0.
double Number(float v) {
    return double(v + 0.0f);
}

// The first simulated turn of the mission starts the cut-scene, as a script's first turn would.
void StartScene(float) {
    if (gStarted) return;
    gStarted = true;
    if (!CinematicDescList::Mission().Find(gName)) {
        std::fprintf(stderr, "cinplay: the world has no cut-scene '%s'\n", gName);
        gFailed = true;
        host::os::RequestQuit();
        return;
    }
    gScene = new Cinematic;
    gScene->Initialize(gName);
    gScene->Run(true);
    ViewCinematic::SetInteruptableFlag(true);
}

void PrintFrame(int frame) {
    if (!gScene || gEnded) return;
    if (!gScene->IsRunning()) {
        std::printf("end %d\n", frame);
        gEnded = true;
        host::os::RequestQuit();
        return;
    }
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera) return;
    const KedoMatrix m(camera->GetRotation(), camera->GetPosition());
    const float level = std::sqrt(m.front.x * m.front.x + m.front.z * m.front.z);
    const float yaw = std::atan2(m.front.x, m.front.z);
    const float pitch = std::atan2(-m.front.y, level);
    std::printf("frame %d time %.3f pos %.3f %.3f %.3f yaw %.3f pitch %.3f cover %.3f\n", frame,
                Number(gScene->GetElapsed()), Number(m.position.x), Number(m.position.y),
                Number(m.position.z), Number(yaw), Number(pitch),
                Number(std::fmin(std::fmax(ScreenTrans::mTimer, 0.0f), 1.0f)));
}

void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
    // The run stops a few frames after the limit; what comes after it is not part of the run.
    if (gFrameLimit < 0 || gFrames < gFrameLimit) PrintFrame(gFrames);
    ++gFrames;
    if (gFrameLimit >= 0 && gFrames >= gFrameLimit) host::os::RequestQuit();
}

bool ParseScreenshot(const char* text, std::pair<int, std::string>& shot) {
    const char* colon = std::strchr(text, ':');
    if (!colon || !colon[1]) return false;
    const std::string frame(text, colon);
    return ParseCount(frame.c_str(), shot.first) && (shot.second = colon + 1, true);
}

} // namespace

int main(int argc, char** argv) {
    host::os::Init();
    std::string disc = "build/disc";
    std::vector<std::pair<int, std::string>> screenshots;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--disc") == 0 && hasValue) {
            disc = argv[++i];
        } else if (std::strcmp(arg, "--frames") == 0 && hasValue) {
            if (!ParseCount(argv[++i], gFrameLimit)) {
                std::fprintf(stderr, "cinplay: --frames takes a whole number, not '%s'\n", argv[i]);
                return Usage();
            }
        } else if (std::strcmp(arg, "--screenshot") == 0 && hasValue) {
            std::pair<int, std::string> shot;
            if (!ParseScreenshot(argv[++i], shot)) {
                std::fprintf(stderr, "cinplay: --screenshot takes FRAME:FILE, not '%s'\n", argv[i]);
                return Usage();
            }
            screenshots.push_back(shot);
        } else if (arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "cinplay: unknown option '%s'%s\n", arg,
                         hasValue ? "" : " (or it needs a value)");
            return Usage();
        } else {
            names.push_back(arg);
        }
    }
    if (names.size() != 2) return Usage();
    const char* world = names[0];
    gName = names[1];

    if (!host::dvd::Mount(disc)) {
        std::fprintf(stderr, "cinplay: cannot read disc folder '%s'\n", disc.c_str());
        return 1;
    }
    KedoStartup::InitEngine();
    // The game searches the disc as it will: the add-on and data folders, then the root.
    KedoFile::AddPath("Addon", true);
    KedoFile::AddPath("Data", true);
    KedoFile::AddPath(".", false);
    const bool found = KedoFile::FindCookie(world) >= 0;
    KedoFile::ClearPaths();
    if (!found) {
        std::fprintf(stderr, "cinplay: no world '%s' on the disc\n", world);
        return 1;
    }

    std::string error;
    // The camera lines need no pictures: a run without a screenshot to write draws nothing, and
    // plays as it would drawn.
    if (screenshots.empty()) {
        host::gx::StartDisplay(host::gx::Display::None, error);
        KedoVideo::SetDrawing(false);
    } else {
        host::gx::StartDisplay(host::gx::Display::Headless, error);
    }
    host::os::SetDeterministic(true);
    for (const auto& shot : screenshots) host::gx::ScheduleScreenshot(shot.first, shot.second);
    host::gx::DrawPicturesOnlyForScreenshots(true);
    host::audio::StartOutput(host::audio::Output::Discard, "", error);
    // The game may write to a memory card; the tool keeps it away from the player's.
    // A folder made new for this run, so that removing it afterwards removes nothing of anyone else's.
    std::string cardTemplate = (std::filesystem::temp_directory_path() / "cinplay-card-XXXXXX").string();
    if (!::mkdtemp(cardTemplate.data())) {
        std::fprintf(stderr, "cinplay: cannot make a memory card folder in %s\n", cardTemplate.c_str());
        return 1;
    }
    const std::filesystem::path card = cardTemplate;
    host::card::SetRootFolder(card.string());
    host::dvd::SetUserFolder((card / "user").string());
    host::pad::StartDevices(false);

    gcVideo::SetPresentHook(PresentFrame);
    GameFeature::SimulateAdd(kHookKey, StartScene);
    char program[] = "cinplay";
    std::vector<char*> gameArgs = {program, const_cast<char*>(world), nullptr};
    int result = GameMain(2, gameArgs.data());
    if (ShellState::nothingToRun) result = 1;
    if (gFailed) result = 1;
    if (!gStarted) {
        std::fprintf(stderr, "cinplay: the world '%s' did not load\n", world);
        result = 1;
    }
    if (gScene) gScene->Release();

    host::pad::StopDevices();
    std::fflush(stdout);
    host::audio::StopOutput();
    host::gx::StopDisplay();
    std::error_code ignored;
    std::filesystem::remove_all(card, ignored);
    const std::vector<std::string>& written = host::gx::WrittenScreenshots();
    for (const auto& shot : screenshots) {
        if (std::find(written.begin(), written.end(), shot.second) == written.end()) {
            std::fprintf(stderr, "cinplay: no screenshot %s\n", shot.second.c_str());
            result = 1;
        }
    }
    return result;
}
