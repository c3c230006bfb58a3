// The armies world's picture harness: the game on the demo disc, headless, with the armies world's
// mission script put in through the script table's factory hook in place of the demo's.
//
//   armies_harness DISC FRAMES FRAME:FILE...
//
// Writes the screenshots asked for; exit status 0 when all were written, 1 (with a message) when the
// display could not start or a screenshot is missing, 2 for a bad command line or disc.
#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcVideo.h"
#include "game/app/loop/GameMain.h"
#include "game/missions/ArmiesScript_test.h"
#include "game/missions/ScriptFeature.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

int gFrameLimit = 0;
int gFrames = 0;

void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
    if (++gFrames >= gFrameLimit) host::os::RequestQuit();
}

DLLBase* BuildArmies() {
    return new armiestest::ArmiesScript;
}

int Usage(const char* why) {
    std::fprintf(stderr, "armies_harness: %s\nusage: armies_harness DISC FRAMES FRAME:FILE...\n", why);
    return 2;
}

bool ParseCount(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage("a disc, a frame count and at least one screenshot are needed");
    host::os::Init();
    const std::string disc = argv[1];
    if (!ParseCount(argv[2], gFrameLimit)) return Usage("the frame count must be a whole number above 0");
    std::vector<std::string> shots;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t colon = arg.find(':');
        int frame = 0;
        if (colon == std::string_view::npos || colon + 1 == arg.size() ||
            !ParseCount(arg.substr(0, colon), frame))
            return Usage("a screenshot is FRAME:FILE");
        shots.emplace_back(arg.substr(colon + 1));
        host::gx::ScheduleScreenshot(frame, shots.back());
    }
    if (!host::dvd::Mount(disc, "")) {
        std::fprintf(stderr, "armies_harness: cannot read the disc folder '%s'\n", disc.c_str());
        return 2;
    }
    std::string error;
    if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
        std::fprintf(stderr, "armies_harness: no offscreen display: %s\n", error.c_str());
        return 1;
    }
    host::os::SetDeterministic(true);
    host::gx::DrawPicturesOnlyForScreenshots(true);
    host::audio::StartOutput(host::audio::Output::Discard, "", error);
    host::pad::StartDevices(false);
    KedoStartup::InitEngine();
    gcVideo::SetPresentHook(PresentFrame);
    ScriptFeature::InstallFactory("demoscript", BuildArmies);

    char program[] = "armies_harness";
    char mission[] = "armies.wld";
    char* gameArgs[] = {program, mission};
    int result = GameMain(2, gameArgs);

    host::pad::StopDevices();
    host::audio::StopOutput();
    host::gx::StopDisplay();
    const std::vector<std::string>& written = host::gx::WrittenScreenshots();
    for (const std::string& shot : shots) {
        if (std::find(written.begin(), written.end(), shot) == written.end()) {
            std::fprintf(stderr, "armies_harness: screenshot %s was not written\n", shot.c_str());
            result = 1;
        }
    }
    return result;
}
